#pragma once
// The production composition started through the application object against the local
// service, on a 375 x 667 point screen with the fixed-metric text measurer, its window key and
// visible: the dialogs of every test present over the home screen (a base screen) as a user
// sees them. Time is virtual: animations and toast lifetimes move only with advance().
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/app_alert.h"
#include "dialogs/modal_probe.h"
#include "dialogs/modal_vc.h"
#include "foundation/view_type.h"
#include "foundation_ui/current_vc.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "service/data_manager.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "shell/shell_fixture.h"

namespace melvo::test {

// The home tab's screen: a base screen.
class HomeScreen : public MelvoVC_n {
 public:
  const char* className() const override { return "HomeScreen"; }
  int viewType() const override { return code; }
  int code = ViewType::Home;
};

// The player screen: open while it is on screen.
class PlayerScreen final : public MelvoVC_n {
 public:
  PlayerScreen() { isPlayer = true; }
  const char* className() const override { return "PlayerScreen"; }
  void viewDidAppear(bool animated) override {
    MelvoVC_n::viewDidAppear(animated);
    MelvoSDKDelegate::doorway().playerOpen = true;
  }
  void viewDidDisappear(bool animated) override {
    MelvoVC_n::viewDidDisappear(animated);
    MelvoSDKDelegate::doorway().playerOpen = false;
  }
};

class DialogsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    platform::Screen::main().setBounds(375, 667);
    RootScreens::current().registerScreen(RootTabHome, [] { return std::make_shared<HomeScreen>(); });
    RootScreens::current().registerScreen(RootTabPlayer, [] { return std::make_shared<PlayerScreen>(); });
    app().initializeDelegate(false);
    ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
    ASSERT_TRUE(settle());
    app().window->makeKeyAndVisible();
    app().window->layoutIfNeeded();
    world().runUntilIdle();
    ASSERT_NE(home(), nullptr);
    ASSERT_EQ(Util_n::currentVC(), home());
    ASSERT_EQ(home()->view()->bounds().height(), 667) << home()->view()->bounds().width();
  }

  MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }
  std::shared_ptr<HomeScreen> home() { return std::dynamic_pointer_cast<HomeScreen>(app().getRootVC(RootTabHome)); }
  AppAlert& alerts() { return AppAlert::getSingleton(); }

  // Lets the animations (and any timer) due within the time run.
  void advance(double seconds) {
    world().advance(seconds);
    world().runUntilIdle();
  }
  // The modal on top of the home screen, or nullptr.
  std::shared_ptr<ModalVC> shownModal() { return test::shownModal(); }
  // Presents the modal from the home screen and lets its entrance finish.
  void present(const std::shared_ptr<ModalVC>& modal) {
    home()->present(modal, true);
    advance(1);
  }
  // Taps the dialog button with the title, then lets the dismissal finish.
  bool tap(const std::shared_ptr<ModalVC>& modal, const std::string& label) {
    if (!test::tapDialogButton(modal, label)) return false;
    advance(1);
    return true;
  }
  // The title and message of the modal on top ("title|message"), "" when none.
  std::string shownDialog() { return test::describeDialog(shownModal()); }
  std::vector<std::string> shownButtons() {
    std::vector<std::string> out;
    if (auto modal = shownModal()) {
      for (const auto& button : modal->getDialogButtons()) out.push_back(button->currentTitle().value_or(""));
    }
    return out;
  }
};

}  // namespace melvo::test
