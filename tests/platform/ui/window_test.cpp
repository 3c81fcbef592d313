// Window, screen, application and the URL opener; the tab bar controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/device/device_info.h"
#include "platform/graphics/drawing_context.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/url_opener.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window.h"

namespace melvo::platform {
namespace {

using test_ui::RecordingVC;
using Lines = std::vector<std::string>;

class WindowTest : public test_ui::ControllerTest {};

// Bounds are in points and native bounds in pixels, so the second is the first times the scale:
// 390 × 3 = 1170 and 844 × 3 = 2532 at the start, then 375 × 2 = 750 and 812 × 2 = 1624.
TEST_F(WindowTest, ScreenDefaultsAndConfiguration) {
  Screen& screen = Screen::main();
  DeviceInfo& device = world().service<DeviceInfo>();
  // The screen is the device's: the same default size, and a change on either side is seen by both.
  EXPECT_EQ(screen.bounds(), Rect(0, 0, 390, 844));
  EXPECT_EQ(screen.bounds(), Rect(0, 0, static_cast<CGFloat>(device.screenWidth()),
                                  static_cast<CGFloat>(device.screenHeight())));
  EXPECT_FLOAT_EQ(screen.scale(), 3);
  EXPECT_EQ(screen.nativeBounds(), Rect(0, 0, 1170, 2532));
  // This change goes in through the device and is read from the screen. The later ones go in
  // through the screen and are read from the device, so a copy kept on either side would show.
  device.setScreen(375, 812, 2);
  EXPECT_EQ(screen.nativeBounds(), Rect(0, 0, 750, 1624));
  screen.setScale(3);
  screen.setBounds(414, 896);
  // One bad dimension refuses the whole call: the height stays 896 and does not become 100.
  screen.setBounds(0, 100);  // refused
  screen.setScale(-1);       // refused
  EXPECT_EQ(screen.bounds(), Rect(0, 0, 414, 896));
  EXPECT_FLOAT_EQ(screen.scale(), 3);
  EXPECT_DOUBLE_EQ(device.screenWidth(), 414);
  EXPECT_DOUBLE_EQ(device.screenScale(), 3);
  // Created after the resize, the window has to take the current 414 by 896 and not the default
  // size.
  auto window = Window::createForScreen();
  EXPECT_EQ(window->frame(), Rect(0, 0, 414, 896));
  EXPECT_EQ(window->windowSafeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
}

TEST_F(WindowTest, RootViewFollowsTheWindowSizeAndHidingMakesItDisappear) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto window = show(a);
  window->setFrame({0, 0, 320, 568});
  // The root view is measured only once the loop is idle, which leaves room for a layout pass that
  // runs after setFrame has returned.
  world().runUntilIdle();
  EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 568));
  log->clear();
  // The loop is not run after this call, so both disappear callbacks must have arrived by the time
  // it returns. The log was cleared just before to drop the lines from showing the window.
  window->resignVisible();
  EXPECT_EQ(log->lines, (Lines{"A.willDisappear", "A.didDisappear"}));
  EXPECT_TRUE(window->isHidden());
}

TEST_F(WindowTest, ApplicationStateChangesPostThePlatformNotifications) {
  auto& app = Application::shared();
  // The observers hold this vector by reference, so it must outlive the posting. It is declared
  // before the tokens and is therefore destroyed after them.
  std::vector<std::string> names;
  auto& center = world().notifications();
  std::vector<NotificationCenter::Token> tokens;
  for (const char* name : {kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                           kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification}) {
    // The lambda keeps its own copy of the name it was registered for, so the record shows which
    // observer ran.
    std::string n = name;
    tokens.push_back(center.addObserver(name, nullptr, [&names, n](const Notification&) { names.push_back(n); }));
  }
  // One change of state posts two notifications: going to the background first resigns active, and
  // coming back first enters the foreground. Two real changes therefore give four names.
  app.setApplicationState(ApplicationState::Background);
  app.setApplicationState(ApplicationState::Background);  // no change: nothing posted
  app.setApplicationState(ApplicationState::Active);
  world().runUntilIdle();
  EXPECT_EQ(names, (Lines{kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                          kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification}));
  EXPECT_EQ(app.applicationState(), ApplicationState::Active);
}

TEST_F(WindowTest, ApplicationFlags) {
  auto& app = Application::shared();
  EXPECT_FALSE(app.isIdleTimerDisabled());
  app.setIdleTimerDisabled(true);
  EXPECT_TRUE(app.isIdleTimerDisabled());
  app.beginReceivingRemoteControlEvents();
  EXPECT_TRUE(app.isReceivingRemoteControlEvents());
  app.endReceivingRemoteControlEvents();
  EXPECT_FALSE(app.isReceivingRemoteControlEvents());
  // The count is of begins and is not lowered by the end, so it stays 1 after receiving has
  // stopped.
  EXPECT_EQ(app.remoteControlBeginCount(), 1);
  app.setStatusBarStyle(StatusBarStyle::LightContent);
  // Setting the style it already has is not an update, hence a count of 1 after two calls.
  app.setStatusBarStyle(StatusBarStyle::LightContent);
  EXPECT_EQ(app.statusBarUpdateCount(), 1);
}

TEST_F(WindowTest, UrlOpenerAcceptsOnlyWebLinksAndTheSystemsSchemes) {
  struct Case {
    const char* url;
    bool opens;
  };
  for (auto c : {Case{"https://example.com/a?b=1", true}, Case{"HTTP://example.com", true},
                 Case{"https://user@host:8443/x", true}, Case{"tel:+15551234", true},
                 Case{"mailto:someone@example.com", true}, Case{"app-settings:", true},
                 Case{"itms-apps://apps.example.com/app/id1", true}, Case{"https://", false},
                 Case{"https:///path", false}, Case{"http:example.com", false}, Case{"file:///etc/passwd", false},
                 Case{"javascript:alert(1)", false}, Case{"melvo://play/song/1", false},
                 Case{"https://example.com/a b", false}, Case{"https://exa\nmple.com", false}, Case{"", false},
                 Case{"no scheme", false}, Case{"1abc:x", false}}) {
    EXPECT_EQ(Application::shared().canOpenURL(c.url), c.opens) << c.url;
  }
  // The application's own schemes open once it declares them.
  UrlOpener::current().registerScheme("Melvo");
  // The same link was refused in the table above, so the registration has to stay below the loop.
  // It was declared as "Melvo" and matches "melvo", so case is ignored here too.
  EXPECT_TRUE(Application::shared().canOpenURL("melvo://play/song/1"));
}

TEST_F(WindowTest, OpenURLRecordsEveryRequestAndReportsTheOutcomeLater) {
  std::vector<bool> outcomes;
  Application::shared().openURL("https://example.com", [&](bool ok) { outcomes.push_back(ok); });
  Application::shared().openURL("ftp://example.com", [&](bool ok) { outcomes.push_back(ok); });
  // Neither callback may run inside openURL, not even for the refused link. Both wait for the loop
  // and then arrive in the order of the requests.
  EXPECT_TRUE(outcomes.empty());
  world().runUntilIdle();
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
  auto& opener = UrlOpener::current();
  // A refused request is recorded as well, with its opened flag false; openedURLs leaves it out.
  ASSERT_EQ(opener.requests().size(), 2u);
  EXPECT_FALSE(opener.requests()[1].opened);
  EXPECT_EQ(opener.openedURLs(), (Lines{"https://example.com"}));
}

TEST_F(WindowTest, TabsShowOnlyTheSelectedChild) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<RecordingVC>("B", log);
  auto tabs = std::make_shared<TabBarController>();
  // The null entry is dropped, so three entries give two tabs and B sits at index 1.
  tabs->setViewControllers({a, nullptr, b});
  EXPECT_EQ(tabs->viewControllers().size(), 2u);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  show(tabs);
  // B has no line here: its view is not loaded until its tab is first selected.
  EXPECT_EQ(log->lines, (Lines{"A.didLoad", "A.willAppear", "A.didAppear"}));
  EXPECT_EQ(a->tabBarController(), tabs);
  log->clear();
  EXPECT_TRUE(tabs->tapTab(1));
  // The two transitions interleave: both "will" calls come before both "did" calls, and B loads
  // just before it is told that it will appear.
  EXPECT_EQ(log->lines, (Lines{"A.willDisappear", "B.didLoad", "B.willAppear", "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(tabs->selectedViewController(), b);
  // An index outside the tabs leaves the selection alone. tapTab reports it with false, while
  // setSelectedIndex(-1) is ignored without a result, so B stays selected at 1.
  EXPECT_FALSE(tabs->tapTab(5));
  tabs->setSelectedIndex(-1);
  EXPECT_EQ(tabs->selectedIndex(), 1);
  // The bar sits at the bottom, over the home indicator.
  EXPECT_FLOAT_EQ(tabs->tabBar().frame().maxY(), tabs->view()->bounds().height());
  // The 34 is the bottom safe area, added to the bar's own height so that the bar reaches the
  // lower edge of the view.
  EXPECT_FLOAT_EQ(tabs->tabBar().frame().height(), TabBar::kDefaultHeight + 34);
}

}  // namespace
}  // namespace melvo::platform
