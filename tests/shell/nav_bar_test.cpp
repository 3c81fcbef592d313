// The framework's navigation bar: painted per mode and repainted on every switch, the fade mask
// and its touch threshold, the hidden shadow strip with its bevel, the status-bar heights, the
// forced dark paint and the status-bar fill.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base_screens_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "platform/text/font_registry.h"
#include "platform/ui/screen.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"

namespace melvo::test {
namespace {

using platform::Color;

// Checks the bar's look by switching the mode with toggleUIMode and reading the colours, fonts and
// images that the bar then holds. The bars are not told about a switch, so the tests depend on the
// repaint the switch itself sets off. Most state is reached through the bar, but the mode, the
// font registry and the delegate's window are shared, and steps within a test build on what
// earlier ones left there. The last test confirms that a MelvoNC is given this kind of bar.
TEST_F(BaseScreenTest, NavBarPaintsForTheModeAndRepaintsOnEverySwitch) {
  auto bar = MelvoNavBar::create({0, 0, 390, 44});
  EXPECT_EQ(platform::describeTree(bar),
            "MelvoNavBar (0, 0, 390, 44)\n"
            "  View (0, 0, 390, 44)\n"
            "  View (0, 44, 390, 2)\n"
            "    View (0, -0.5, 390, 0.5)\n");
  EXPECT_EQ(bar->fadeMask()->alpha(), 0);  // the fade mask and the shadow strip start clear
  EXPECT_EQ(bar->shadow()->alpha(), 0);
  struct Expect {
    Color background, tint, bevel;
  };
  // The two modes mirror each other: the light background is the dark tint and the other way
  // round, while the bevel has its own colour and opacity in each.
  const Expect light{Color::rgb(1, 1, 1), Color::fromInt(0x121212), Color::rgb(0, 0, 0, 0.17f)};
  const Expect dark{Color::fromInt(0x121212), Color::rgb(1, 1, 1), Color::rgb(1, 1, 1, 0.12f)};
  // Every pass checks the current mode and then switches. Two passes bring the bar back to light,
  // which the forced-dark part below starts from.
  for (const auto& [name, e] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(*bar->fadeMask()->backgroundColor(), e.background);
    EXPECT_EQ(bar->standardAppearance().backgroundColor, e.background);
    EXPECT_EQ(bar->tintColor(), e.tint);
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, e.tint);
    EXPECT_EQ(*bar->bevel()->backgroundColor(), e.bevel);
    EXPECT_EQ(bar->barTintColor(), Styles_n::navColor());
    EXPECT_FALSE(bar->standardAppearance().shadowColor.has_value());
    Styles_n::toggleUIMode();  // the bar repaints with no one asking it
  }

  // Forced dark, then a switch: the switch wins.
  bar->forceDarkBar();
  // The forced paint is a colour of its own, different from the 0x121212 of dark mode, so the
  // check after the switch can tell which of the two is showing.
  EXPECT_EQ(bar->barTintColor(), Color::rgb(24 / 255.0f, 27 / 255.0f, 37 / 255.0f));
  EXPECT_EQ(bar->backIndicatorImage(), nullptr);
  Styles_n::toggleUIMode();  // dark
  EXPECT_EQ(bar->barTintColor(), Color::fromInt(0x121212));
  // Forcing dark took the back indicator away; the repaint on a switch has to bring it back as
  // well as the colour.
  ASSERT_TRUE(bar->backIndicatorImage());
  EXPECT_EQ(bar->backIndicatorImage()->name(), MelvoNavBar::kBackIndicatorImage);
}

// The mode's look is kept, yet always what a fresh build would give: per mode, after switches
// back and forth, and with a face registered since it was built.
TEST_F(BaseScreenTest, NavBarLookForTheModeIsKeptUntilWhatItIsMadeOfChanges) {
  // Builds a look from the current colours and compares field by field. Fonts are compared by
  // value and face name, because a fresh build may hold different font objects. The fatal checks
  // come before the fonts are dereferenced, and they need this lambda to return void.
  const auto expectFresh = [](const platform::NavigationBarAppearance& look) {
    const auto fresh = MelvoNavBar::appearanceFor(Styles_n::bgColor(), Styles_n::fillColor());
    EXPECT_EQ(look.backgroundColor, fresh.backgroundColor);
    EXPECT_EQ(look.shadowColor, fresh.shadowColor);
    EXPECT_EQ(look.shadowImage, fresh.shadowImage);
    EXPECT_EQ(look.backgroundBlurred, fresh.backgroundBlurred);
    EXPECT_EQ(look.titleTextAttributes.foregroundColor, fresh.titleTextAttributes.foregroundColor);
    ASSERT_TRUE(look.titleTextAttributes.font);
    ASSERT_TRUE(look.buttonTitleTextAttributes.font);
    EXPECT_EQ(*look.titleTextAttributes.font, *fresh.titleTextAttributes.font);
    EXPECT_EQ(look.titleTextAttributes.font->faceName(), fresh.titleTextAttributes.font->faceName());
    EXPECT_EQ(*look.buttonTitleTextAttributes.font, *fresh.buttonTitleTextAttributes.font);
    EXPECT_EQ(look.buttonTitleTextAttributes.font->faceName(), fresh.buttonTitleTextAttributes.font->faceName());
    EXPECT_FALSE(look.buttonTitleTextAttributes.foregroundColor.has_value());
  };
  auto& registry = platform::FontRegistry::shared();
  const std::filesystem::path lato = platform::FontRegistry::kAppFontDir;
  // The steps are cumulative and their order counts: each starts from the mode and the registered
  // faces the previous one left. A kept look that missed a change would differ from the fresh
  // build at that step.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"first look", [] {}},
      {"asked again", [] {}},
      {"other mode", [] { Styles_n::toggleUIMode(); }},
      {"back", [] { Styles_n::toggleUIMode(); }},
      {"title face registered", [&] { registry.registerFontFile(lato / "Lato-Heavy.ttf"); }},
      {"other mode after it", [] { Styles_n::toggleUIMode(); }},
      {"button face asked in the background", [&] { registry.registerFontFileInBackground(lato / "Lato-Semibold.ttf"); }},
      {"back after it", [] { Styles_n::toggleUIMode(); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    expectFresh(MelvoNavBar::appearanceForMode());
    // A new bar has to take up the same current look, not only the static call.
    auto bar = MelvoNavBar::create({0, 0, 390, 44});
    expectFresh(bar->standardAppearance());
    // Here the pointers are compared: the bar's title uses the very font object held in its
    // standard appearance.
    EXPECT_EQ(bar->titleTextAttributes().font, bar->standardAppearance().titleTextAttributes.font);
  }
  // Shows that the registrations really had an effect. Without these two lines the kept and the
  // fresh look could agree on the same fallback face in every step.
  EXPECT_EQ(MelvoNavBar::appearanceForMode().titleTextAttributes.font->faceName(), "Lato-Heavy");
  EXPECT_EQ(MelvoNavBar::appearanceForMode().buttonTitleTextAttributes.font->faceName(), "Lato-Semibold");
  // Kept: asked twice in a mode, the same fonts come back.
  EXPECT_EQ(MelvoNavBar::appearanceForMode().titleTextAttributes.font,
            MelvoNavBar::appearanceForMode().titleTextAttributes.font);
}

TEST_F(BaseScreenTest, NavBarFadeTakesTouchesOnlyAboveTheThreshold) {
  auto bar = MelvoNavBar::create({0, 0, 390, 44});
  // The switch lies between 0.21 and 0.22: at 0.21 the mask is already partly visible but does not
  // take touches yet.
  for (const auto& [fade, touches] : {std::pair{0.0, false}, {0.21, false}, {0.22, true}, {1.0, true}}) {
    bar->setFade(fade);
    EXPECT_FLOAT_EQ(bar->fadeMask()->alpha(), static_cast<float>(fade));
    EXPECT_EQ(bar->fadeMask()->isUserInteractionEnabled(), touches) << fade;
  }
  bar->setShadowAlpha(0.5);
  EXPECT_DOUBLE_EQ(bar->getShadowAlpha(), 0.5);
}

TEST_F(BaseScreenTest, DefaultStatusBarHeightFollowsTheWindowsTopInset) {
  auto& app = MelvoSDKDelegate::doorway();
  // getDefaultStatusBarHeight() is given no window, so the one whose inset is to count is placed
  // on the shared delegate first.
  app.window = platform::Window::createForScreen();
  // The answer is one of two heights and not the inset itself: 47 and 21 both give 44, while
  // exactly 20 still gives 20, as does 0.
  for (const auto& [top, height] : {std::pair{47.0f, 44.0}, {21.0f, 44.0}, {20.0f, 20.0}, {0.0f, 20.0}}) {
    app.window->setWindowSafeAreaInsets({top, 0, 0, 0});
    EXPECT_EQ(MelvoNavBar::getDefaultStatusBarHeight(), height) << top;
  }
}

TEST_F(BaseScreenTest, StatusBarFillIsMadeOnceAndFollowsTheMode) {
  auto bar = MelvoNavBar::create({0, 0, 390, 44});
  auto screen = std::make_shared<ListScreen>();
  bar->showStatusBarFill(*screen);
  auto fill = bar->statusBarFill();
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->superview(), screen->view());
  // Asking again for the same screen must reuse the fill; a second view would cover the first and
  // leave it behind in the screen.
  bar->showStatusBarFill(*screen);
  EXPECT_EQ(bar->statusBarFill(), fill);
  // One switch from the light start leads to dark, and the existing fill is repainted without
  // another showStatusBarFill call.
  Styles_n::toggleUIMode();
  EXPECT_EQ(*fill->backgroundColor(), Color::fromInt(0x121212));
}

TEST_F(BaseScreenTest, RootNavigationControllersUseTheFrameworksBar) {
  auto nc = MelvoNC::create(std::make_shared<ListScreen>());
  // EXPECT_STREQ compares the characters; comparing the two C strings with EXPECT_EQ would compare
  // their addresses.
  EXPECT_STREQ(nc->navigationBar().className(), "MelvoNavBar");
}

}  // namespace
}  // namespace melvo::test
