/*
 * Draws attributed strings into small contexts and checks the result in two ways: through the list
 * of text draws the context recorded, or through the pixels of its image. The position test uses a
 * fake measurer, so its coordinates can be worked out by hand: at size 10 a character is 5 points
 * wide, a line is 12 high and the baseline lies 9 below its top. The glyph test uses real
 * measuring and a glyph renderer instead, and so checks bounds rather than exact places.
 */
#include "platform/text/attributed_string_drawing.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/text/font_registry.h"

namespace melvo::platform {
namespace {

TEST(AttributedStringDrawingTest, RunsAreDrawnAtTheirLinePositions) {
  FakeTextMeasurer m;
  auto font = Font::synthetic("Fake", 10);
  TextAttributes white, grey;
  white.font = grey.font = font;
  white.foregroundColor = Color::whiteColor();
  grey.foregroundColor = Color::grayColor();
  AttributedString s("Title ", white);
  s.append("meta text", grey);
  // 40 points wide: "Title meta " (55) does not fit, so: "Title " / "meta text".
  DrawingContext ctx({40, 100}, false, 2);
  auto layout = drawAttributedString(ctx, s, {5, 10, 40, 100}, kStringDrawingUsesLineFragmentOrigin, &m);
  // At 5 points a character "meta text" is 45 wide and does not fit into 40 either, so it breaks
  // again. The lines start at y = 10, 22 and 34, 12 points apart.
  ASSERT_EQ(layout.lines.size(), 3u) << "Title / meta / text";
  const auto& draws = ctx.textDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].text, "Title ");
  EXPECT_EQ(draws[0].origin, Point(5, 10));
  EXPECT_FLOAT_EQ(draws[0].baseline, 10 + 9);
  EXPECT_EQ(draws[0].color, Color::whiteColor());
  EXPECT_EQ(draws[1].text, "meta ");
  EXPECT_EQ(draws[1].origin, Point(5, 22));
  EXPECT_EQ(draws[1].color, Color::grayColor());
  EXPECT_EQ(draws[2].text, "text");
  EXPECT_EQ(draws[2].origin, Point(5, 34));
  EXPECT_EQ(draws[2].fontName, "Fake");
  EXPECT_FLOAT_EQ(draws[2].fontSize, 10);

  // A run that starts inside a line is placed after the text before it.
  DrawingContext wide({200, 20}, false, 1);
  drawAttributedString(wide, s, {0, 0, 200, 20}, kStringDrawingUsesLineFragmentOrigin, &m);
  ASSERT_EQ(wide.textDraws().size(), 2u);
  // "Title " has 6 characters of 5 points, so the grey run starts at x = 30 on the same line.
  EXPECT_EQ(wide.textDraws()[1].origin, Point(30, 0));

  // Lines below a bounded rectangle are left out.
  DrawingContext clipped({40, 20}, false, 1);
  drawAttributedString(clipped, s, {0, 0, 40, 20}, kStringDrawingUsesLineFragmentOrigin, &m);
  // The lines start at y = 0, 12 and 24. The second begins inside the height of 20 and is kept
  // although it ends at 24; the third begins below it and is dropped.
  EXPECT_EQ(clipped.textDraws().size(), 2u);
}

TEST(AttributedStringDrawingTest, GlyphsArePaintedInsideTheTextBox) {
  FontRegistry reg;
  TextAttributes a;
  a.font = reg.systemFont(20);
  a.foregroundColor = Color::fromInt(0xFF0000);
  RealTextMeasurer m;
  DrawingContext ctx({120, 40}, false, 2);
  // Must be set before drawing, since this test looks at painted pixels and not at recorded draws.
  ctx.setTextRenderer(renderGlyphs);
  auto layout = drawAttributedString(ctx, AttributedString("HHHH", a), {10, 5, 120, 40},
                                     kStringDrawingUsesLineFragmentOrigin, &m);
  auto img = ctx.image();
  ASSERT_TRUE(img);
  int inside = 0, outside = 0;
  float right = 10 + layout.size.width;
  for (int y = 0; y < img->pixelHeight(); ++y) {
    for (int x = 0; x < img->pixelWidth(); ++x) {
      Color c = img->pixelColor(x, y);
      // Faint pixels at the smoothed edges of glyphs are skipped, as they may reach slightly past
      // the box and have no full colour.
      if (c.alpha() < 0.5f) continue;
      // The context has scale 2, so pixel 20 lies at point 10, the left edge of the text.
      float px = x / 2.0f, py = y / 2.0f;
      // The right edge gets one point of slack; the other edges get none.
      bool inBox = px >= 10 && px <= right + 1 && py >= 5 && py <= 5 + layout.size.height;
      (inBox ? inside : outside)++;
      if (inBox) {
        EXPECT_GT(c.red(), 0.9f);
      }
    }
  }
  // Without a minimum, an image with nothing painted would also pass the check for pixels outside.
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

// A template image drawn into a line takes the colour of its place, as the line's text does
// (the explicit mark in a light meta line on a dark page); an image with colours of its own or a
// tint of its own keeps them.
TEST(AttributedStringDrawingTest, TemplateAttachmentsTakeTheColourOfTheirPlace) {
  FakeTextMeasurer m;
  const auto square = Image::filled(4, 4, Color::fromInt(0x000000));
  struct Case {
    const char* what;
    ImagePtr image;
    std::optional<Color> textColour;
    Color expected;
  };
  const Case cases[] = {
      {"template in white text", square->withRenderingMode(RenderingMode::AlwaysTemplate), Color::whiteColor(),
       Color::whiteColor()},
      {"template in red text", square->withRenderingMode(RenderingMode::AlwaysTemplate), Color::fromInt(0xFF0000),
       Color::fromInt(0xFF0000)},
      {"template without a text colour", square->withRenderingMode(RenderingMode::AlwaysTemplate), std::nullopt,
       Color::blackColor()},
      {"template with its own tint", square->withTintColor(Color::fromInt(0x00FF00)), Color::whiteColor(),
       Color::fromInt(0x00FF00)},
      {"original colours", square, Color::whiteColor(), Color::blackColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextAttributes a;
    a.font = Font::synthetic("Fake", 10);
    a.foregroundColor = c.textColour;
    a.attachment = TextAttachment{c.image, {0, 0, 4, 4}};
    DrawingContext ctx({20, 20}, false, 1);
    // Blue is none of the expected colours, so a pixel that is no longer blue was painted by the
    // attachment.
    ctx.fillRect({0, 0, 20, 20}, Color::fromInt(0x0000FF));
    // The attachment is drawn in place of this one character, which carries it as an attribute.
    drawAttributedString(ctx, AttributedString(std::string(kAttachmentCharacter), a), {0, 0, 20, 20},
                         kStringDrawingUsesLineFragmentOrigin, &m);
    const auto img = ctx.image();
    ASSERT_TRUE(img);
    int painted = 0;
    for (int y = 0; y < img->pixelHeight(); ++y) {
      for (int x = 0; x < img->pixelWidth(); ++x) {
        const Color px = img->pixelColor(x, y);
        if (px.isClose(Color::fromInt(0x0000FF), 0.01f)) continue;
        ++painted;
        EXPECT_TRUE(px.isClose(c.expected, 0.01f)) << px.description() << " at " << x << "," << y;
      }
    }
    // At scale 1 a point is one pixel, so 4 x 4 points make 16. The count also catches an image
    // that was not drawn, for which the colour check above would never run.
    EXPECT_EQ(painted, 16) << "the attachment's 4 x 4 points";
  }
}

}  // namespace
}  // namespace melvo::platform
