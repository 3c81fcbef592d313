// The framework's navigation controller: status-bar style by mode and forcing flags, and the
// back swipe decided after every change of the stack.
#include <gtest/gtest.h>

#include "platform/ui/bar_button_item.h"

#include "analytics/screen_names.h"
#include "foundation_ui/palette.h"
#include "foundation/view_type.h"
#include "platform/device/device_info.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/window.h"
#include "service/settings.h"
#include "shell/melvo_nc.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::StatusBarStyle;

// A screen that carries a screen code, as the framework's screens do.
class CodedScreen : public platform::ViewController, public TrackedScreen {
 public:
  explicit CodedScreen(int type) : type_(type) {}
  int viewType() const override { return type_; }

 private:
  int type_;
};

class MelvoNCTest : public test::WorldTest {};

TEST_F(MelvoNCTest, StatusBarStyleByModeAndFlags) {
  struct Case {
    const char* system;
    bool dark, forceLight, forceDark;
    StatusBarStyle expected;
  };
  const Case cases[] = {
      {"14.2", false, false, false, StatusBarStyle::DarkContent},
      {"14.2", true, false, false, StatusBarStyle::LightContent},
      {"14.2", false, true, false, StatusBarStyle::LightContent},
      {"14.2", true, true, true, StatusBarStyle::DarkContent},  // dark wins
      {"12.4", false, false, false, StatusBarStyle::Default},
      {"12.4", true, false, false, StatusBarStyle::LightContent},
      {"12.4", false, false, true, StatusBarStyle::Default},
      {"12.4", false, true, false, StatusBarStyle::LightContent},
  };
  // One controller serves all the rows, so a flag forced by one row lasts until resetStatusBar()
  // clears it at the start of the next.
  auto nc = MelvoNC::create(platform::ViewController::create());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.system) + (c.dark ? " dark" : " light"));
    // The version matters for dark ink: with no flag in light mode, 14.2 expects DarkContent while
    // 12.4 expects Default. LightContent is expected on both.
    world().service<platform::DeviceInfo>().setSystemVersion(c.system);
    Settings::singleton().setIsDarkMode(c.dark);
    nc->resetStatusBar();
    if (c.forceLight) nc->showLightStatusBar();
    // Called after the light call, so the row with both flags ends with both forced, and
    // DarkContent is expected there even though the mode is dark.
    if (c.forceDark) nc->showDarkStatusBar();
    EXPECT_EQ(nc->preferredStatusBarStyle(), c.expected);
  }
  // The last row left the light flag set, so both flags are now forced. With both on 14.2 in dark
  // mode, preferredStatusBarStyle() gave DarkContent in the fourth row; the root style must answer
  // LightContent instead.
  nc->showDarkStatusBar();
  Settings::singleton().setIsDarkMode(true);
  world().service<platform::DeviceInfo>().setSystemVersion("14.2");
  EXPECT_EQ(nc->preferredRootStatusBarStyle(), StatusBarStyle::LightContent);
  // With the flags cleared, the ordinary style follows the dark mode again and agrees with the
  // root style.
  nc->resetStatusBar();
  EXPECT_EQ(nc->preferredStatusBarStyle(), StatusBarStyle::LightContent);
}

TEST_F(MelvoNCTest, TheStatusBarTakesTheInkOfTheTopPagesBarItems) {
  // The light mode's black clock would stand on a dark header beside the page's white items.
  world().service<platform::DeviceInfo>().setSystemVersion("14.2");
  Settings::singleton().setIsDarkMode(false);
  auto page = platform::ViewController::create();
  auto back = std::make_shared<platform::BarButtonItem>();
  // The page holds the same item object as the test, so tinting back later changes what the
  // controller sees in the bar.
  page->navigationItem().setLeftBarButtonItems({back});
  auto nc = MelvoNC::create(page);
  nc->resetStatusBar();
  EXPECT_EQ(nc->preferredStatusBarStyle(), StatusBarStyle::DarkContent) << "items in the bar's own ink";
  // Nothing on nc is called between the tint and the next expectation: the style has to be worked
  // out from the items when it is asked for, not remembered from the answer before.
  back->setTintColor(platform::Color::whiteColor());
  EXPECT_EQ(nc->preferredStatusBarStyle(), StatusBarStyle::LightContent);
  Settings::singleton().setIsDarkMode(true);
  // The opposite pairing: dark mode alone would give LightContent, but black items call for
  // DarkContent.
  back->setTintColor(platform::Color::blackColor());
  EXPECT_EQ(nc->preferredStatusBarStyle(), StatusBarStyle::DarkContent);
  nc->showLightStatusBar();
  EXPECT_EQ(nc->preferredStatusBarStyle(), StatusBarStyle::LightContent) << "a forced style wins";
  // The mode lives in a singleton and not in nc, so light mode is put back before the test ends.
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(MelvoNCTest, BackSwipeOffOnTheRootAndOnCallerTuneScreens) {
  auto root = platform::ViewController::create();
  auto nc = MelvoNC::create(root);
  auto window = platform::Window::createForScreen();
  // The swipe is examined with the controller installed in a key window and the loop run until
  // idle, so its first decision, for the root alone, has been made.
  window->setRootViewController(nc);
  window->makeKeyAndVisible();
  world().runUntilIdle();
  auto& swipe = nc->interactivePopGestureRecognizer();
  EXPECT_FALSE(swipe.isEnabled());

  // Pushes and pops are not animated here, so that the recognizer can be read on the very next
  // line.
  nc->push(std::make_shared<CodedScreen>(ViewType::AlbumPage), false);
  EXPECT_TRUE(swipe.isEnabled());
  nc->pop(false);
  EXPECT_FALSE(swipe.isEnabled());

  // The same push that switched the swipe on for AlbumPage must leave it off for these two codes.
  // Popping after each one makes the next code the only page above the root.
  for (int type : {ViewType::CallerTunes, 110}) {
    nc->push(std::make_shared<CodedScreen>(type), false);
    EXPECT_FALSE(swipe.isEnabled()) << type;
    nc->pop(false);
  }
  EXPECT_EQ(nc->view()->backgroundColor(), Styles_n::bgColor());
}

}  // namespace
}  // namespace melvo
