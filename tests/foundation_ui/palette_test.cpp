/*
 * Checks the palette in both modes, the conversions between colours and hex values, the colours
 * derived for pressed states and artwork, and the appearance settings applied with a mode. The
 * fixture installs fake preferences, and the colour functions read their flag on each call, so a
 * test changes colours just by setting it. toggleUIMode goes further: it flips and stores the
 * flag, applies the appearance and posts a notification. Shared registries hold images and
 * appearance values, which the tests read back after the call under test.
 */
#include <gtest/gtest.h>

#include "support/fake_preferences.h"
#include "foundation_ui/appearance.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation/styles_preferences_port.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/appearance_registry.h"
#include "platform/ui/control.h"
#include "platform/ui/interface_style.h"
#include "support/test_world.h"

namespace melvo {
namespace {


class PaletteTest : public test::WorldTest {
 protected:
  void SetUp() override { world().setService<StylesPreferencesPort>(prefs); }
  // Kept here as well as in the world, so that a test can flip the flag and look at the stored
  // writes.
  std::shared_ptr<test::FakePreferences> prefs = std::make_shared<test::FakePreferences>();
};

// The text leaves out the alpha, which is why translucent colours get a separate alpha check.
std::string hexOf(const Color& c) { return Util_n::hexStringFromColor(c); }

// Background and fill trade places between the modes: white and #121212 in light, the reverse in
// dark. No refresh is needed after the flag changes.
TEST_F(PaletteTest, EveryCallReadsTheCurrentMode) {
  EXPECT_EQ(hexOf(Styles_n::bgColor()), "#FFFFFF");
  EXPECT_EQ(hexOf(Styles_n::fillColor()), "#121212");
  EXPECT_EQ(hexOf(Styles_n::subtleColor()), "#E6E6E6");
  EXPECT_EQ(Styles_n::menuActionColor(), Styles_n::highlightColor());
  EXPECT_EQ(Styles_n::menuBGColor(), Color::whiteColor());
  prefs->dark = true;
  EXPECT_EQ(hexOf(Styles_n::bgColor()), "#121212");
  EXPECT_EQ(hexOf(Styles_n::fillColor()), "#FFFFFF");
  EXPECT_EQ(Styles_n::headerTitleColor(), Color::whiteColor());
  EXPECT_FLOAT_EQ(Styles_n::navBtnColor().alpha(), 0.93f);
  EXPECT_FLOAT_EQ(Styles_n::switchBorders().alpha(), 0.21f);
  EXPECT_EQ(hexOf(Styles_n::switchBorders()), "#8B9DBF");
  EXPECT_FLOAT_EQ(Styles_n::unavailableColor().alpha(), 0.39f);
  EXPECT_EQ(hexOf(Styles_n::headerFillColor()), "#121212");
}

TEST_F(PaletteTest, HexTextToColour) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {" #2bc5b4 ", "#2BC5B4"}, {"0x2BC5B4", "#2BC5B4"}, {"2BC5B4", "#2BC5B4"}, {"##2B#C5B4", "#2BC5B4"},
      {"\n0X8b9dbf\t", "#8B9DBF"}, {"G0C5B4", "#00C5B4"},  // a pair starting with no hex digit reads 0
      {"2GC5B4", "#02C5B4"},                               // read as far as it holds hex digits
  };
  // Surrounding white space, a 0x prefix in either case and every # are dropped, even one in the
  // middle. The six characters left are read in pairs: "G0" gives 0 and "2G" gives 2.
  for (const auto& c : cases) EXPECT_EQ(hexOf(Util::colorFromHex(c.text)), c.expected) << c.text;
  EXPECT_FLOAT_EQ(Util::colorFromHex("#2BC5B4", 0.5).alpha(), 0.5f);
}

TEST_F(PaletteTest, MalformedHexGivesTheFallbackWithoutTheAlpha) {
  // The length is judged after the prefix is removed: "0x12345" leaves five characters and
  // "#FFFFFFFF" eight, and only six are accepted.
  for (const char* bad : {"#FFF", "", "12345", "1234567", "0x12345", "#FFFFFFFF"}) {
    const Color u = Util::colorFromHex(bad, 0.3);
    EXPECT_EQ(hexOf(u), "#3E3E3E") << bad;
    EXPECT_FLOAT_EQ(u.alpha(), 1.0f) << bad;
    // The two classes fall back differently: Util to a fixed grey, Util_n to the fill colour of
    // the current mode. Both ignore the requested alpha of 0.3.
    EXPECT_EQ(Util_n::colorFromHex(bad, 0.3), Styles_n::fillColor()) << bad;
  }
  prefs->dark = true;
  EXPECT_EQ(Util_n::colorFromHex("#FFF"), Styles_n::fillColor());
}

TEST_F(PaletteTest, ColourToIntegerAndText) {
  EXPECT_EQ(Util::hexIntFromColor(Styles_n::highlightColor()), 0x2BC5B4);
  // An integer has no room for alpha, so a colour that is not opaque gives -1, as does a missing
  // colour.
  EXPECT_EQ(Util_n::hexIntFromColor(Styles_n::navBtnColor()), -1);  // alpha 0.93
  EXPECT_EQ(Util::hexIntFromColor(Styles_n::getCustomColor(0x8B9DBF, 0.84)), -1);
  EXPECT_EQ(Util::hexIntFromColor(std::nullopt), -1);
  EXPECT_EQ(Util::hexIntFromColor(Color::whiteColor()), 0xFFFFFF);
  // Every palette component is an exact multiple of 1/255 and must read back exactly.
  for (std::uint32_t v : {0x121212u, 0x353841u, 0xF3464Au, 0xADFAF1u, 0x010203u, 0xFEFDFCu}) {
    // A component stored as n/255 in a float can come back just under n when multiplied by 255.
    // Merely cutting off the fraction would then give n - 1.
    EXPECT_EQ(Util::hexIntFromColor(Styles_n::getCustomColor(v)), static_cast<std::int64_t>(v));
  }
  prefs->dark = true;
  EXPECT_EQ(Util_n::hexStringFromColor(Styles_n::headerSubtitleColor()), "#8B9DBF");  // alpha ignored
  EXPECT_EQ(Util_n::hexStringFromColor(std::nullopt), "");
  // Truncated, not rounded: 0.5 * 255 = 127.5 gives 7F.
  EXPECT_EQ(Util_n::hexStringFromColor(Color::rgb(0.5f, 0.5f, 0.5f)), "#7F7F7F");
}

TEST_F(PaletteTest, PressedColours) {
  // White stays white, whichever of the two ways it is made.
  EXPECT_EQ(Styles_n::tapColor(Color::whiteColor()), Styles_n::getCustomColor(0xFFFFFF));
  EXPECT_EQ(Styles_n::tapColor(Styles_n::getCustomColor(0xFFFFFF)), Color::whiteColor());
  // A light grey is blended slightly with black instead of taking the darker() step used for the
  // highlight colour below.
  EXPECT_EQ(Styles_n::tapColor(Styles_n::getCustomColor(0xE6E6E6)),
            Styles_n::getCustomColor(0xE6E6E6).blend(Color::blackColor(), 0.07f));
  EXPECT_EQ(Styles_n::tapColor(Styles_n::getCustomColor(0x121212)), Styles_n::getCustomColor(0x121212).lighter());
  // This pair brackets the limit between dark and light: at about 0.48 a colour is still made
  // lighter, at about 0.58 it is made darker.
  EXPECT_EQ(Styles_n::tapColor(Styles_n::alertColor()), Styles_n::alertColor().lighter());          // luma ~0.48
  EXPECT_EQ(Styles_n::tapColor(Styles_n::highlightColor()), Styles_n::highlightColor().darker());   // luma ~0.58
  EXPECT_FALSE(Styles_n::tapColor(std::nullopt).has_value());
  EXPECT_FALSE(Styles_n::disabledColor(std::nullopt).has_value());
  EXPECT_FLOAT_EQ(Styles_n::disabledColor(Styles_n::alertColor())->alpha(), 0.21f);
  // A missing colour counts as not dark, so callers get a plain answer instead of an empty one.
  EXPECT_FALSE(Styles_n::isDarkColor(std::nullopt));
  EXPECT_TRUE(Styles_n::isDarkColor(Color::blackColor()));
  EXPECT_FALSE(Styles_n::isDarkColor(Color::whiteColor()));
}

TEST_F(PaletteTest, PrimaryColourOfArtwork) {
  EXPECT_EQ(hexOf(Styles_n::primaryColorFrom({Color::rgb(0.9f, 0.9f, 0.8f), Color::rgb(0.8f, 0.85f, 0.9f)})),
            "#121212");  // all light
  EXPECT_EQ(hexOf(Styles_n::primaryColorFrom({})), "#121212");
  // Light colours are passed over, and the first one that is dark enough is returned.
  EXPECT_EQ(Styles_n::primaryColorFrom({Color::rgb(0.9f, 0.9f, 0.9f), Styles_n::alertColor()}),
            Styles_n::alertColor());
  EXPECT_EQ(hexOf(Styles_n::getPrimaryColor(nullptr)), "#121212");

  // An image mostly of a dark red with a white border: the red comes out.
  platform::Image::Pixels px;
  px.width = 10;
  px.height = 10;
  // 10 x 10 pixels of four bytes each.
  px.rgba.resize(400);
  for (int i = 0; i < 100; ++i) {
    // The border is the left column and the top row: 10 + 10 - 1 = 19 white pixels against 81 red
    // ones. White is not the most frequent colour here, and it would be passed over as too light
    // in any case.
    const bool border = i % 10 == 0 || i < 10;
    px.rgba[i * 4 + 0] = border ? 255 : 0x80;
    px.rgba[i * 4 + 1] = border ? 255 : 0x10;
    px.rgba[i * 4 + 2] = border ? 255 : 0x10;
    px.rgba[i * 4 + 3] = 255;
  }
  const Color primary = Styles_n::getPrimaryColor(platform::Image::make(px));
  EXPECT_TRUE(primary.isClose(Color::fromInt(0x801010), 0.01f)) << hexOf(primary);
  EXPECT_EQ(hexOf(Styles_n::getPrimaryColor(platform::Image::filled(4, 4, Color::whiteColor()))), "#121212");

  // Colours of equal counts come in the order of their quantised values, whatever their order in
  // the picture: a blue (0x118) before a red (0x811).
  platform::Image::Pixels pair;
  pair.width = 2;
  pair.height = 1;
  // Each colour occurs once, and the red pixel comes first. Keeping the upper four bits of each
  // component turns 80 10 10 into 0x811 and 10 10 80 into 0x118, so the blue must be listed first.
  pair.rgba = {0x80, 0x10, 0x10, 255, 0x10, 0x10, 0x80, 255};
  const auto both = Styles_n::dominantColors(*platform::Image::make(pair), Styles_n::kPrimaryColorCount);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(both[0].isClose(Color::fromInt(0x101080), 0.01f)) << hexOf(both[0]);
  EXPECT_TRUE(both[1].isClose(Color::fromInt(0x801010), 0.01f)) << hexOf(both[1]);
}

// The back pictures are drawn in code: the appearance asks for them when they are first read,
// not when the mode is applied.
TEST_F(PaletteTest, BackPicturesAreDrawnWhenFirstRead) {
  auto& images = platform::ImageRegistry::shared();
  std::vector<std::string> drawn;
  for (const char* name : {"Icon Back Button", "Back Button Mask"}) {
    // The maker notes each drawing in a local vector held by reference, so it must not be run
    // after this test has ended.
    images.registerMaker(name, [&drawn, name] {
      drawn.push_back(name);
      return platform::Image::filled(2, 2, Color::whiteColor());
    });
  }
  Styles_n::updateUIMode();
  EXPECT_TRUE(drawn.empty());
  const auto& reg = platform::AppearanceRegistry::shared();
  auto back = reg.getAs<platform::ImagePtr>("NavigationBar", "backIndicatorImage");
  // Two checks in one: the optional says whether the entry exists, and the pointer inside it says
  // whether there is a picture.
  ASSERT_TRUE(back && *back);
  EXPECT_EQ((*back)->name(), "Icon Back Button");
  EXPECT_EQ((*back)->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  // Reading one picture must not draw the other, so the mask is still absent from the list.
  EXPECT_EQ(drawn, std::vector<std::string>{"Icon Back Button"});
  // Reads the same picture again. The final list still holds it once, which shows that the first
  // drawing was kept.
  reg.getAs<platform::ImagePtr>("NavigationBar", "backIndicatorImage");
  auto mask = reg.getAs<platform::ImagePtr>("NavigationBar", "backIndicatorTransitionMaskImage");
  ASSERT_TRUE(mask && *mask);
  EXPECT_EQ((*mask)->name(), "Back Button Mask");
  EXPECT_EQ(drawn, (std::vector<std::string>{"Icon Back Button", "Back Button Mask"}));
}

TEST_F(PaletteTest, ToggleFlipsStoresAppliesAndPostsOnce) {
  auto& nc = world().notifications();
  // Recording has to start before the toggle, or its notification would be missed.
  nc.startRecording();
  Styles_n::toggleUIMode();
  EXPECT_TRUE(prefs->dark);
  EXPECT_EQ(hexOf(Styles_n::bgColor()), "#121212");
  ASSERT_EQ(prefs->stored.size(), 1u);
  EXPECT_EQ(prefs->stored[0], std::make_pair(0, true));
  int posts = 0;
  // The comparison adds 1 for a match and 0 otherwise, so other notifications may be recorded
  // without upsetting the count.
  for (const auto& n : nc.recorded()) posts += n.name == "UI.modeUpdate";
  EXPECT_EQ(posts, 1);
  const auto& reg = platform::AppearanceRegistry::shared();
  auto title = reg.getAs<platform::TextAttributes>("NavigationBar", "titleTextAttributes");
  ASSERT_TRUE(title.has_value());
  EXPECT_TRUE(platform::sameFont(title->font, Font_n::navBarTitle()));
  EXPECT_EQ(title->foregroundColor, Styles_n::fillColor());  // the dark fill
  // The button font is registered per control state, so each state is read separately.
  for (unsigned state : {platform::kControlStateNormal, platform::kControlStateHighlighted,
                         platform::kControlStateDisabled}) {
    auto button = reg.getAs<platform::TextAttributes>("BarButtonItem", "titleTextAttributes", state);
    ASSERT_TRUE(button.has_value()) << state;
    EXPECT_TRUE(platform::sameFont(button->font, Font_n::navBarButton()));
    EXPECT_FALSE(button->foregroundColor.has_value()) << "the font only";
  }
  auto back = reg.getAs<platform::ImagePtr>("NavigationBar", "backIndicatorImage");
  auto mask = reg.getAs<platform::ImagePtr>("NavigationBar", "backIndicatorTransitionMaskImage");
  ASSERT_TRUE(back && *back && mask && *mask);
  EXPECT_EQ((*back)->name(), "Icon Back Button");
  EXPECT_EQ((*back)->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  EXPECT_EQ((*mask)->name(), "Back Button Mask");
  EXPECT_EQ((*mask)->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  // The kit draws its own colours (a field's fill, a cell's background, a text's default) in the mode.
  EXPECT_EQ(platform::userInterfaceStyle(), platform::UserInterfaceStyle::Dark);
  // A second switch re-applies the title colour of the new mode.
  Styles_n::toggleUIMode();
  // The value read earlier is a copy and does not follow the mode, so the entry has to be fetched
  // again.
  title = reg.getAs<platform::TextAttributes>("NavigationBar", "titleTextAttributes");
  EXPECT_EQ(hexOf(*title->foregroundColor), "#121212");
  EXPECT_EQ(platform::userInterfaceStyle(), platform::UserInterfaceStyle::Light);
}

// Uses a bare world instead of the fixture, so no preferences service is installed. The palette
// then stays light, even after a toggle.
TEST(PaletteWithoutPreferencesTest, LightModeAndNothingStored) {
  test::TestWorld tw;
  EXPECT_EQ(hexOf(Styles_n::bgColor()), "#FFFFFF");
  Styles_n::toggleUIMode();  // no preference store: nothing to flip, but nothing breaks
  EXPECT_EQ(hexOf(Styles_n::bgColor()), "#FFFFFF");
  EXPECT_EQ(Util_n::getColorsFor().size(), 2u);
  EXPECT_FLOAT_EQ(Util_n::getColorsFor()[0].alpha(), 0.12f);
}

}  // namespace
}  // namespace melvo
