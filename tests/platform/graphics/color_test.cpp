/*
 * Checks how colors are parsed, converted, compared and mixed. Components are floats from 0 to 1
 * that are clamped on creation, and each color remembers whether it is grey or RGB. That space
 * takes part in equality but not in isClose, so the tests choose between the two on purpose.
 */
#include "platform/graphics/color.h"

#include <gtest/gtest.h>

namespace melvo::platform {
namespace {

struct HexCase {
  const char* text;
  bool ok;
  uint32_t value;
};

// Surrounding whitespace and a single leading # are optional; exactly six hex digits must remain.
// Short forms, an alpha pair, a 0x prefix and inner spaces are refused.
TEST(ColorTest, HexParsing) {
  const HexCase cases[] = {
      {"#2BC5B4", true, 0x2BC5B4}, {"2bc5b4", true, 0x2BC5B4}, {"  #121212 \n", true, 0x121212},
      {"#FFFFFF", true, 0xFFFFFF}, {"#FFF", false, 0},          {"", false, 0},
      {"#", false, 0},             {"#GGGGGG", false, 0},       {"#2BC5B4FF", false, 0},
      {"0x2BC5B4", false, 0},      {"##2BC5B4", false, 0},      {"2BC 5B4", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto color = Color::fromHex(c.text, 0.5f);
    ASSERT_EQ(color.has_value(), c.ok);
    // A refused text has no color to dereference, so the remaining checks apply to accepted rows.
    if (!c.ok) continue;
    EXPECT_EQ(color->rgbInt(), c.value);
    EXPECT_EQ(color->space(), ColorSpace::RGB);
    EXPECT_FLOAT_EQ(color->alpha(), 0.5f);
  }
}

TEST(ColorTest, IntegerAndStringForms) {
  Color c = Color::fromInt(0xFF2BC5B4);  // higher bits ignored
  EXPECT_FLOAT_EQ(c.red(), 0x2B / 255.0f);
  EXPECT_FLOAT_EQ(c.green(), 0xC5 / 255.0f);
  EXPECT_FLOAT_EQ(c.blue(), 0xB4 / 255.0f);
  EXPECT_EQ(c.hexString(), "#2BC5B4");
  EXPECT_EQ(Color::whiteColor().hexString(), "#FFFFFF");
  uint8_t px[4];
  // Scaling rounds to the nearest byte instead of cutting off: 0.5 gives 127.5 and becomes 128,
  // 0.25 gives 63.75 and becomes 64.
  Color::rgb(1, 0.5f, 0, 0.25f).toRGBA8(px);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 128);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[3], 64);
}

TEST(ColorTest, SpacesAreTellApart) {
  // The palette tells the grey white from the RGB #FFFFFF.
  EXPECT_NE(Color::whiteColor(), Color::fromInt(0xFFFFFF));
  EXPECT_EQ(Color::whiteColor(), Color::grey(1));
  EXPECT_EQ(Color::fromInt(0xFFFFFF), Color::rgb(1, 1, 1));
  EXPECT_TRUE(Color::whiteColor().isClose(Color::fromInt(0xFFFFFF)));
  EXPECT_FLOAT_EQ(Color::grey(0.4f).red(), 0.4f);
  EXPECT_FLOAT_EQ(Color::grey(0.4f).blue(), 0.4f);
  // The grey value of an RGB color is weighted by channel, not averaged; pure red shows the red
  // weight alone.
  EXPECT_NEAR(Color::rgb(1, 0, 0).white(), 0.299f, 1e-6);
  EXPECT_EQ(Color::rgb(2, -1, 0.5f, 3), Color::rgb(1, 0, 0.5f, 1)) << "components clamp";
}

TEST(ColorTest, LighterDarkerBlend) {
  Color c = Color::rgb(0.2f, 0.4f, 0.8f, 0.9f);
  Color l = c.lighter();
  // Lighter goes a quarter of the way to 1: red 0.2 becomes 0.4 and blue 0.8 becomes 0.85. Darker
  // keeps three quarters, so green 0.4 becomes 0.3.
  EXPECT_FLOAT_EQ(l.red(), 0.2f + 0.8f * 0.25f);
  EXPECT_FLOAT_EQ(l.blue(), 0.8f + 0.2f * 0.25f);
  EXPECT_FLOAT_EQ(l.alpha(), 0.9f);
  Color d = c.darker();
  EXPECT_FLOAT_EQ(d.green(), 0.3f);
  EXPECT_FLOAT_EQ(d.alpha(), 0.9f);
  EXPECT_EQ(Color::whiteColor().lighter(), Color::whiteColor());
  EXPECT_EQ(Color::blackColor().darker().space(), ColorSpace::Grey);

  Color base = Color::fromInt(0xE6E6E6);
  // Blending in 7 percent black leaves 93 percent of each channel, so 0.902 becomes about 0.839.
  Color b = base.blend(Color::blackColor(), 0.07f);
  EXPECT_NEAR(b.red(), 0xE6 / 255.0f * 0.93f, 1e-6);
  EXPECT_FLOAT_EQ(b.alpha(), 1);
  // An amount of 0 must return the base exactly, its color space included.
  EXPECT_EQ(base.blend(Color::blackColor(), 0), base);
  EXPECT_TRUE(base.blend(Color::blackColor(), 5).isClose(Color::rgb(0, 0, 0))) << "blend amount clamps to 1";
  // The result keeps the base's alpha of 0.3; the opaque white mixed in does not raise it.
  EXPECT_FLOAT_EQ(base.withAlpha(0.3f).blend(Color::whiteColor(), 0.5f).alpha(), 0.3f);
}

}  // namespace
}  // namespace melvo::platform
