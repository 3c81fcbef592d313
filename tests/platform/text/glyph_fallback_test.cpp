// A character the chosen face lacks is drawn by the first installed face that has it (the app
// font, the system font, the icon font, the colour emoji face); one found nowhere is counted
// and logged once.
#include "platform/text/glyph_fallback.h"

#include <gtest/gtest.h>

#include "platform/graphics/drawing_context.h"
#include "platform/runtime/log.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"
#include "platform/text/glyph_image.h"
#include "platform/text/text_measurer.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

struct Ink {
  int covered = 0;   // pixels with some alpha
  int coloured = 0;  // pixels whose channels differ (not grey)
};

Ink inkOf(const Image& image) {
  Ink ink;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const Color c = image.pixelColor(x, y);
      if (c.alpha() < 0.3f) continue;
      ++ink.covered;
      if (std::fabs(c.red() - c.green()) > 0.2f || std::fabs(c.green() - c.blue()) > 0.2f) ++ink.coloured;
    }
  }
  return ink;
}

class GlyphFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installGlyphRenderer();
    lato = FontRegistry::loadFace(kAppRegularFontFile);
    ASSERT_TRUE(lato);
  }
  // The text drawn black in Lato at 20 points, 2 pixels a point.
  ImagePtr drawn(const char* text) {
    TextAttributes attributes;
    attributes.font = Font::make(lato, 20);
    attributes.foregroundColor = Color::blackColor();
    DrawingContext ctx({120, 40}, false, 2);
    drawAttributedString(ctx, AttributedString(text, attributes), {0, 0, 120, 40},
                         kStringDrawingUsesLineFragmentOrigin, &measurer);
    return ctx.image();
  }
  FontFacePtr lato;
  RealTextMeasurer measurer;
};

TEST_F(GlyphFallbackTest, CharactersTheFaceLacksAreDrawnByTheFallbackFaces) {
  struct Case {
    const char* text;
    const char* from;
    bool colour;
  };
  const Case cases[] = {
      {"\u05D0", "the system font", false},                        // alef
      {"\ue037", "the icon font", false},                          // play
      {"\U0001F634\U0001F44B", "the colour emoji face", true},     // sleeping face, waving hand
      // Emoji the system font also has as outlines still come from the colour face, so a row of
      // them keeps one style: an emoji by default, and a heart asked to show as one.
      {"\U0001F600", "the colour emoji face before the system font", true},  // grinning face
      {"\u2764\uFE0F", "the colour emoji face for the emoji variation", true},  // heart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    ASSERT_FALSE(lato->hasGlyph(static_cast<char32_t>(AttributedString::toUTF16(c.text)[0])));
    resetMissingGlyphs();
    const Ink ink = inkOf(*drawn(c.text));
    EXPECT_GT(ink.covered, 20);
    EXPECT_EQ(ink.coloured > 20, c.colour);
    EXPECT_EQ(missingGlyphs().count, 0u);
    EXPECT_GT(measurer.advance(c.text, *Font::make(lato, 20)), 5.f);
  }
}

TEST_F(GlyphFallbackTest, ACharacterFoundNowhereIsCountedAndLoggedOnce) {
  LogCapture log;
  resetMissingGlyphs();
  drawn("a\U00013000b");
  drawn("\U00013000");
  const MissingGlyphs missing = missingGlyphs();
  EXPECT_EQ(missing.count, 2u);
  EXPECT_EQ(missing.codePoints, std::vector<char32_t>{0x13000});
  int logged = 0;
  for (const auto& e : log.entries()) logged += e.message.find("U+13000") != std::string::npos;
  EXPECT_EQ(logged, 1);
  // Joiners and variation selectors draw nothing and are never missing.
  resetMissingGlyphs();
  drawn("x\u200D\uFE0Fy");
  EXPECT_EQ(missingGlyphs().count, 0u);
}

TEST_F(GlyphFallbackTest, AGlyphImageIsTheGlyphCentredAndNothingForAMissingOne) {
  auto icons = FontRegistry::loadFace(kIconFontFile);
  ASSERT_TRUE(icons);
  auto play = drawGlyphImage(*icons, 0xe037, {24, 24}, 24, 3, Color::blackColor());
  ASSERT_TRUE(play);
  EXPECT_EQ(play->pixelWidth(), 72);
  EXPECT_GT(inkOf(*play).covered, 300);
  EXPECT_GT(play->pixelColor(36, 36).alpha(), 0.5f);  // the triangle covers the middle
  EXPECT_EQ(drawGlyphImage(*icons, 0x13000, {24, 24}, 24, 3, Color::blackColor()), nullptr);
  auto emoji = FontRegistry::loadFace(kColorEmojiFile);
  ASSERT_TRUE(emoji);
  auto face = drawGlyphImage(*emoji, 0x1F634, {20, 20}, 20, 3, Color::blackColor());
  ASSERT_TRUE(face);
  EXPECT_GT(inkOf(*face).coloured, 100);
}

// A text drawn again in the same face is not shaped again, at any size; another face or another
// text is, and so is a text too long to keep (each time) or one drawn while shapes are made
// anew. The shapes kept stay within their bound: the oldest are let go first.
TEST_F(GlyphFallbackTest, ShapesAreKeptByTextAndFace) {
  const FontFacePtr otherLato = FontRegistry::loadFace(kAppRegularFontFile);
  ASSERT_TRUE(otherLato);
  const FontPtr small = Font::make(lato, 12), large = Font::make(lato, 30), other = Font::make(otherLato, 12);
  const std::string text = "Shapes kept by text and face \xF0\x9F\x8E\xB5";
  struct Ask {
    const char* what;
    std::string text;
    FontPtr font;
    bool shapedAnew;
  };
  const Ask asks[] = {
      {"a text first drawn", text, small, true},
      {"the same again", text, small, false},
      {"at another size", text, large, false},
      {"in another face", text, other, true},
      {"another text", text + "!", small, true},
      {"a text too long to keep", std::string(kLongestKeptShape + 1, 'a'), small, true},
      {"the same long text again", std::string(kLongestKeptShape + 1, 'a'), small, true},
  };
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.what);
    const std::uint64_t before = drawingShapeCount();
    const ShapedTextPtr shaped = shapedForDrawing(ask.text, *ask.font);
    ASSERT_TRUE(shaped);
    EXPECT_EQ(drawingShapeCount() - before, ask.shapedAnew ? 1u : 0u);
  }
  // Shaped anew, as when first drawn.
  const ShapedTextPtr kept = shapedForDrawing(text, *small);
  {
    const FreshShapes anew;
    const std::uint64_t before = drawingShapeCount();
    const ShapedTextPtr fresh = shapedForDrawing(text, *small);
    EXPECT_EQ(drawingShapeCount() - before, 1u);
    EXPECT_NE(fresh, kept);
    ASSERT_EQ(fresh->runs.size(), kept->runs.size());
    for (std::size_t i = 0; i < fresh->runs.size(); ++i) {
      EXPECT_EQ(fresh->runs[i].face, kept->runs[i].face);
      EXPECT_EQ(fresh->runs[i].glyphs.size(), kept->runs[i].glyphs.size());
    }
  }
  // Texts enough to fill the bound three times over: the table keeps at most twice the bound,
  // and the first of them is shaped again.
  const std::string filler(kLongestKeptShape - 16, 'x');
  const std::size_t texts = 3 * kKeptShapeBytes / (filler.size() * (1 + sizeof(ShapedGlyph)));
  for (std::size_t i = 0; i < texts; ++i) {
    shapedForDrawing(std::to_string(i) + filler, *small);
    EXPECT_LE(keptDrawingShapeBytes(), 2 * kKeptShapeBytes);
  }
  const std::uint64_t before = drawingShapeCount();
  shapedForDrawing("0" + filler, *small);
  EXPECT_EQ(drawingShapeCount() - before, 1u);
}

// A face keeps the glyphs it drew: one drawn again, at its size or at another, in a text or as
// a picture of its own, comes out as a face that never drew it draws it.
TEST_F(GlyphFallbackTest, GlyphsDrawnAgainAtAnySizeMatchAFreshFace) {
  auto samePixels = [](const ImagePtr& a, const ImagePtr& b) {
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    for (int y = 0; y < a->pixelHeight(); ++y) {
      for (int x = 0; x < a->pixelWidth(); ++x) {
        const Color p = a->pixelColor(x, y), q = b->pixelColor(x, y);
        if (p.red() != q.red() || p.green() != q.green() || p.blue() != q.blue() || p.alpha() != q.alpha()) {
          return false;
        }
      }
    }
    return true;
  };
  RealTextMeasurer measurer;
  auto drawText = [&](const FontFacePtr& face, float points, float scale) {
    TextAttributes attributes;
    attributes.font = Font::make(face, points);
    attributes.foregroundColor = Color::rgb(0.2f, 0.4f, 0.6f);
    DrawingContext ctx({260, 40}, false, scale);
    drawAttributedString(ctx, AttributedString("Hamburgefonstiv 0123", attributes), {2, 2, 256, 36},
                         kStringDrawingUsesLineFragmentOrigin, &measurer);
    return ctx.takeImage();
  };
  const std::string lato = std::string(FontRegistry::kAppFontDir) + "/Lato-Regular.ttf";
  const struct {
    const char* file;
    char32_t picture;  // 0: a line of text
    float points, scale;
  } cases[] = {
      {lato.c_str(), 0, 12, 2},         {lato.c_str(), 0, 24, 2},         {lato.c_str(), 0, 12, 2},
      {lato.c_str(), 0, 12, 3},         {lato.c_str(), 0, 12.5f, 2},      {lato.c_str(), 0, 12.25f, 2},
      {lato.c_str(), 0, 12.2f, 2},      {kIconFontFile, 0xe037, 24, 3},   {kIconFontFile, 0xe037, 18, 3},
      {kIconFontFile, 0xe037, 24, 3},   {kColorEmojiFile, 0x1F634, 20, 3}, {kColorEmojiFile, 0x1F634, 40, 2},
  };
  std::map<std::string, FontFacePtr> kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.points) + " x" + std::to_string(c.scale));
    FontFacePtr& face = kept[c.file];
    if (!face) face = FontRegistry::loadFace(c.file);
    const FontFacePtr fresh = FontRegistry::loadFace(c.file);
    ASSERT_TRUE(face && fresh);
    const Size canvas{c.points * 1.5f, c.points * 1.5f};
    const ImagePtr again = c.picture ? drawGlyphImage(*face, c.picture, canvas, c.points, c.scale, Color::blackColor())
                                     : drawText(face, c.points, c.scale);
    const ImagePtr first = c.picture ? drawGlyphImage(*fresh, c.picture, canvas, c.points, c.scale, Color::blackColor())
                                     : drawText(fresh, c.points, c.scale);
    ASSERT_TRUE(first);
    EXPECT_GT(inkOf(*first).covered, 20);
    EXPECT_TRUE(samePixels(again, first));
  }
}

}  // namespace
}  // namespace melvo::platform
