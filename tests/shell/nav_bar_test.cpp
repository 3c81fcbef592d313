// The framework's navigation bar: painted per mode and repainted on every switch, the fade mask
// and its touch threshold, the hidden shadow strip with its bevel, the status-bar heights, the
// forced dark paint and the status-bar fill.
#include <gtest/gtest.h>

#include "base_screens_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "platform/ui/screen.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"

namespace melvo::test {
namespace {

using platform::Color;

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
  const Expect light{Color::rgb(1, 1, 1), Color::fromInt(0x121212), Color::rgb(0, 0, 0, 0.17f)};
  const Expect dark{Color::fromInt(0x121212), Color::rgb(1, 1, 1), Color::rgb(1, 1, 1, 0.12f)};
  for (const auto& [name, e] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(*bar->fadeMask()->backgroundColor(), e.background);
    EXPECT_EQ(bar->standardAppearance.backgroundColor, e.background);
    EXPECT_EQ(bar->tintColor(), e.tint);
    EXPECT_EQ(bar->titleTextAttributes.foregroundColor, e.tint);
    EXPECT_EQ(*bar->bevel()->backgroundColor(), e.bevel);
    EXPECT_EQ(bar->barTintColor, Styles_n::navColor());
    EXPECT_FALSE(bar->standardAppearance.shadowColor.has_value());
    Styles_n::toggleUIMode();  // the bar repaints with no one asking it
  }

  // Forced dark, then a switch: the switch wins.
  bar->forceDarkBar();
  EXPECT_EQ(bar->barTintColor, Color::rgb(24 / 255.0f, 27 / 255.0f, 37 / 255.0f));
  EXPECT_EQ(bar->backIndicatorImage, nullptr);
  Styles_n::toggleUIMode();  // dark
  EXPECT_EQ(bar->barTintColor, Color::fromInt(0x121212));
  ASSERT_TRUE(bar->backIndicatorImage);
  EXPECT_EQ(bar->backIndicatorImage->name(), MelvoNavBar::kBackIndicatorImage);
}

TEST_F(BaseScreenTest, NavBarFadeTakesTouchesOnlyAboveTheThreshold) {
  auto bar = MelvoNavBar::create({0, 0, 390, 44});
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
  app.window = platform::Window::createForScreen();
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
  bar->showStatusBarFill(*screen);
  EXPECT_EQ(bar->statusBarFill(), fill);
  Styles_n::toggleUIMode();
  EXPECT_EQ(*fill->backgroundColor(), Color::fromInt(0x121212));
}

TEST_F(BaseScreenTest, RootNavigationControllersUseTheFrameworksBar) {
  auto nc = MelvoNC::create(std::make_shared<ListScreen>());
  EXPECT_STREQ(nc->navigationBar().className(), "MelvoNavBar");
}

}  // namespace
}  // namespace melvo::test
