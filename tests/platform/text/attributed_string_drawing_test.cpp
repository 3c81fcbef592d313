#include "platform/text/attributed_string_drawing.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(wide.textDraws()[1].origin, Point(30, 0));

  // Lines below a bounded rectangle are left out.
  DrawingContext clipped({40, 20}, false, 1);
  drawAttributedString(clipped, s, {0, 0, 40, 20}, kStringDrawingUsesLineFragmentOrigin, &m);
  EXPECT_EQ(clipped.textDraws().size(), 2u);
}

TEST(AttributedStringDrawingTest, GlyphsArePaintedInsideTheTextBox) {
  FontRegistry reg;
  TextAttributes a;
  a.font = reg.systemFont(20);
  a.foregroundColor = Color::fromInt(0xFF0000);
  RealTextMeasurer m;
  DrawingContext ctx({120, 40}, false, 2);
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
      if (c.alpha() < 0.5f) continue;
      float px = x / 2.0f, py = y / 2.0f;
      bool inBox = px >= 10 && px <= right + 1 && py >= 5 && py <= 5 + layout.size.height;
      (inBox ? inside : outside)++;
      if (inBox) {
        EXPECT_GT(c.red(), 0.9f);
      }
    }
  }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace melvo::platform
