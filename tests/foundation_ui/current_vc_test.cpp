// The current-screen lookups over the controller hierarchy.
#include "foundation_ui/current_vc.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::NavigationController;
using platform::ViewController;
using platform::ViewControllerPtr;

// Stand-ins for the system's screen base class and navigation controller class.
class Screen : public ViewController {};
// A type of its own, so that the lookups can tell the system's stacks from a plain
// NavigationController.
class SystemNC : public NavigationController {};

std::shared_ptr<Screen> screen(const std::string& title) {
  auto s = std::make_shared<Screen>();
  s->setTitle(title);
  return s;
}

// Sets the root without animation, so the stack is already in place when it is returned.
std::shared_ptr<SystemNC> systemNC(const ViewControllerPtr& root) {
  auto nav = std::make_shared<SystemNC>();
  nav->setViewControllers({root}, false);
  return nav;
}

// Answers from public fields, so a test can rearrange the app after the port is registered and the
// next lookup sees it.
class FakeApp : public AppDelegatePort {
 public:
  ViewControllerPtr getCurrentNC() override { return currentNC; }
  ViewControllerPtr getPlayerVC() override { return player; }
  bool playerOpen() override { return isPlayerOpen; }
  long getCurrentTab() override { return tab; }
  void setCurrentTab(long index) override { tab = index; }
  // Only tab 0 has a root stack; other indexes answer null.
  ViewControllerPtr getRootNC(long index) override { return index == 0 ? homeNC : nullptr; }
  ViewControllerPtr getHomeViewController() override { return home; }
  ViewControllerPtr getSearchViewController() override { return search; }
  ViewControllerPtr getLibraryViewController() override { return library; }
  ViewControllerPtr getBrowseViewController() override { return browse; }
  // Judged by the object's real class, so a plain ViewController is no system screen and serves in
  // the tests as a container or an unknown top.
  bool isSystemScreen(const ViewController& vc) override { return dynamic_cast<const Screen*>(&vc) != nullptr; }
  bool isSystemNavigationController(const ViewController& vc) override {
    return dynamic_cast<const SystemNC*>(&vc) != nullptr;
  }

  ViewControllerPtr currentNC, player, homeNC;
  std::shared_ptr<Screen> home = screen("home"), search = screen("search"), library = screen("library"),
                          browse = screen("browse");
  bool isPlayerOpen = false;
  long tab = 0;
};

class CurrentVCTest : public test::WorldTest {
 protected:
  // The starting point of each test: one stack holding the home screen, recorded both as the
  // current one and as the root of tab 0, with the player closed.
  void SetUp() override {
    app = std::make_shared<FakeApp>();
    world().setService<AppDelegatePort>(app);
    homeNC = systemNC(app->home);
    app->homeNC = homeNC;
    app->currentNC = homeNC;
  }
  std::shared_ptr<FakeApp> app;
  // Kept with its own type because the port's fields hold plain controllers, which would need a
  // cast before a push.
  std::shared_ptr<SystemNC> homeNC;
};

TEST_F(CurrentVCTest, TopScreenOfTheCurrentStack) {
  auto detail = screen("detail");
  homeNC->push(detail, false);
  EXPECT_EQ(Util_n::currentVC(), detail);
  EXPECT_EQ(Util::getCurrentViewController(), detail);
  EXPECT_EQ(Util_n::currentPresentedVC(), detail);
  EXPECT_EQ(Util_n::appDel(), app.get());
}

TEST_F(CurrentVCTest, OpenPlayerWinsEvenOverADialog) {
  auto player = screen("player");
  app->player = player;
  app->isPlayerOpen = true;
  homeNC->present(screen("dialog"), false);
  EXPECT_EQ(Util_n::currentVC(), player);
  // Neither the player nor the dialog counts here: the dialog is no navigation stack, so the top
  // of the current stack is still the answer.
  EXPECT_EQ(Util_n::currentNonPlayerVC(), app->home);
}

// The presented stack's top screen is the answer, "settings" and not "modal root", so the lookup
// goes on into the stack it finds.
TEST_F(CurrentVCTest, PresentedSystemNavigationControllerStandsInForTheStack) {
  auto settings = screen("settings");
  auto modal = systemNC(screen("modal root"));
  modal->push(settings, false);
  app->home->present(modal, false);
  EXPECT_EQ(Util_n::currentNonPlayerVC(), settings);
  EXPECT_EQ(Util_n::currentPresentedVC(), settings);

  // A plain navigation controller presented over the stack is not followed; a presented
  // screen is what currentPresentedVC answers.
  app->home->dismiss(false);
  auto plain = NavigationController::create(screen("plain root"));
  app->home->present(plain, false);
  EXPECT_EQ(Util_n::currentNonPlayerVC(), app->home);
  EXPECT_EQ(Util_n::currentPresentedVC(), app->home);
  app->home->dismiss(false);
  auto sheet = screen("sheet");
  app->home->present(sheet, false);
  EXPECT_EQ(Util_n::currentPresentedVC(), sheet);
}

// The first child is no system screen and is skipped, so the search goes by class and not merely
// by position.
TEST_F(CurrentVCTest, ContainerOnTopAnswersItsFirstScreenChild) {
  auto container = std::make_shared<ViewController>();
  auto first = std::make_shared<ViewController>();
  auto second = screen("second");
  container->addChild(first);
  container->addChild(second);
  homeNC->push(container, false);
  EXPECT_EQ(Util_n::currentNonPlayerVC(), second);
  // currentPresentedVC does not look into containers.
  EXPECT_EQ(Util_n::currentPresentedVC(), nullptr);
}

// The pushed controller is no system screen and has no children, which leaves the selected tab to
// decide: 1 is search, 3 browse, 4 library, and other values give home.
TEST_F(CurrentVCTest, FallsBackToTheRootScreenOfTheTab) {
  homeNC->push(std::make_shared<ViewController>(), false);
  struct Case {
    long tab;
    // A pointer to member, so a row can name one of the app's screens without holding it.
    std::shared_ptr<Screen> FakeApp::*expected;
  };
  for (auto c : {Case{1, &FakeApp::search}, Case{3, &FakeApp::browse}, Case{4, &FakeApp::library},
                 Case{0, &FakeApp::home}, Case{2, &FakeApp::home}, Case{7, &FakeApp::home}}) {
    app->tab = c.tab;
    EXPECT_EQ(Util_n::currentNonPlayerVC(), (*app).*c.expected) << c.tab;
  }
  // Without a current navigation controller: home; with one that is no navigation
  // controller: nothing.
  app->tab = 4;
  app->currentNC = nullptr;
  EXPECT_EQ(Util_n::currentNonPlayerVC(), app->home);
  app->currentNC = std::make_shared<ViewController>();
  EXPECT_EQ(Util_n::currentNonPlayerVC(), nullptr);
}

// The second answer is null although the app still has a home screen: this lookup falls back to
// the stack of tab 0, not to the screen itself.
TEST_F(CurrentVCTest, PresentedLookupUsesTheHomeStackWithoutACurrentOne) {
  app->currentNC = nullptr;
  EXPECT_EQ(Util_n::currentPresentedVC(), app->home);
  app->homeNC = nullptr;
  EXPECT_EQ(Util_n::currentPresentedVC(), nullptr);
}

// The walk starts at the key window's root and goes on through both presentations, first and then
// second; without a key window there is nowhere to start.
TEST_F(CurrentVCTest, TopMostControllerFollowsThePresentedLinks) {
  EXPECT_EQ(Util_n::topMostController(), nullptr);  // no key window
  auto window = platform::Window::createForScreen();
  window->setRootViewController(homeNC);
  window->makeKeyAndVisible();
  EXPECT_EQ(Util_n::topMostController(), homeNC);
  auto first = screen("first");
  auto second = screen("second");
  homeNC->present(first, false);
  first->present(second, false);
  EXPECT_EQ(Util_n::topMostController(), second);
}

// A host that places the system's stacks itself (in a tab bar of its own, inside a screen of its
// own): the recorded navigation controller is empty or another tab's; the screen the key window
// shows on top is what the lookups answer.
TEST_F(CurrentVCTest, TheStackTheWindowShowsWhenTheRecordedOneIsNotOnShow) {
  // The host screen contains the tab bar, which contains the two stacks, so the stack on show lies
  // two levels below the window's root.
  auto searchNC = systemNC(app->search);
  auto tabs = std::make_shared<platform::TabBarController>();
  tabs->setViewControllers({homeNC, searchNC});
  auto hostScreen = std::make_shared<ViewController>();
  hostScreen->addChild(tabs);
  hostScreen->view()->addSubview(tabs->view());
  // Completes the containment, after the child has been added and its view is in place.
  tabs->didMoveToParent(hostScreen.get());
  auto window = platform::Window::createForScreen();
  window->setRootViewController(hostScreen);
  window->makeKeyAndVisible();
  world().runUntilIdle();
  // Brings the search stack on show while the app's own tab stays 0 and its recorded stack is
  // still home, which is the mismatch under test.
  tabs->setSelectedIndex(1);
  auto detail = screen("detail");
  searchNC->push(detail, false);
  world().runUntilIdle();

  struct Case {
    const char* name;
    ViewControllerPtr recorded;
  };
  // An empty record and a wrong one must give the same answer, the screen on show.
  for (const Case& c : {Case{"none recorded", nullptr}, Case{"another tab's", homeNC}}) {
    SCOPED_TRACE(c.name);
    app->currentNC = c.recorded;
    EXPECT_EQ(Util_n::currentVC(), detail);
    EXPECT_EQ(Util_n::currentPresentedVC(), detail);
  }
  // The recorded stack on show is kept.
  app->currentNC = searchNC;
  EXPECT_EQ(Util_n::currentVC(), detail);

  // A system stack presented over the host's screens is on top.
  app->currentNC = homeNC;
  auto settings = screen("settings");
  hostScreen->present(systemNC(settings), false);
  world().runUntilIdle();
  EXPECT_EQ(Util_n::currentVC(), settings);
  hostScreen->dismiss(false);
  world().runUntilIdle();
  // Once the presentation is gone the answer returns to the stack underneath, so nothing of it is
  // remembered.
  EXPECT_EQ(Util_n::currentVC(), detail);

  // A screen of no stack presented on top (an alert): the stack under it is still the current.
  hostScreen->present(screen("alert"), false);
  world().runUntilIdle();
  EXPECT_EQ(Util_n::currentVC(), detail);
  // The two lookups part here: the topmost controller is the alert itself, while the current
  // screen stays the one under it.
  EXPECT_EQ(Util_n::topMostController(), hostScreen->presentedViewController());
  hostScreen->dismiss(false);
  world().runUntilIdle();
}

// The state is 0 while no state port is registered, and the port's own value afterwards.
TEST_F(CurrentVCTest, TabAndStateGoThroughThePorts) {
  Util_n::setCurrentTab(3);
  EXPECT_EQ(app->tab, 3);
  EXPECT_EQ(Util_n::appState(), 0);
  class State : public AppStatePort {
   public:
    long melvoAppState() override { return 2; }
  };
  world().setService<AppStatePort>(std::make_shared<State>());
  EXPECT_EQ(Util::appState(), 2);
}

// Uses a bare world instead of the fixture, whose SetUp would register an app port. Each lookup
// must then answer null, and setting the tab must do nothing.
TEST(CurrentVCWithoutPorts, AnswersNothing) {
  test::TestWorld tw;
  EXPECT_EQ(Util_n::appDel(), nullptr);
  EXPECT_EQ(Util_n::currentVC(), nullptr);
  EXPECT_EQ(Util_n::currentNonPlayerVC(), nullptr);
  EXPECT_EQ(Util_n::currentPresentedVC(), nullptr);
  Util_n::setCurrentTab(1);  // nothing to ask: no crash
}

}  // namespace
}  // namespace melvo
