#pragma once
// What the desktop host shows in its window, placed as a phone app places the SDK's screens: the
// root screens the doorway hands out in a tab bar (home, search, channels, library, caller tunes),
// with the SDK's mini player standing on the tab bar. The tab bar and its buttons are the host's
// own interface, made of the view kit; everything inside a tab is the SDK's.
#include <memory>
#include <string>
#include <vector>

#include "melvo/melvo.h"
#include "platform/ui/button.h"
#include "platform/ui/tab_bar_controller.h"

namespace melvo::desktop {

// The host's answers to the SDK's questions: no caller tune is known for the desktop user, and a
// screen that leaves (the caller-tune home's back button) takes the host back to the tab before it.
class DesktopHostDelegate;

class DesktopLayout : public platform::ViewController {
 public:
  static constexpr double kTabButtonFontSize = 11;

  // Asks the doorway (started) for its root screens and mini player and places them; nullptr
  // when the SDK gives no home screen (it has not started).
  static std::shared_ptr<DesktopLayout> make(bool dark);
  const char* className() const override { return "DesktopLayout"; }

  // The tab of the given index (0 home, 1 search, 2 channels, 3 library, 4 caller tunes), as a
  // click on its button chooses it.
  void selectTab(long index);
  long selectedTab() const;
  const std::shared_ptr<platform::TabBarController>& tabs() const { return tabs_; }
  const platform::ViewPtr& miniPlayer() const { return miniPlayer_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  // The status bar is the screen's on show (the SDK's screens choose it by theme).
  platform::ViewControllerPtr childViewControllerForStatusBarStyle() const override { return tabs_; }
  platform::ViewControllerPtr childViewControllerForStatusBarHidden() const override { return tabs_; }

 private:
  friend class DesktopHostDelegate;
  struct Tab {
    std::string title;
    platform::ViewControllerPtr screen;  // what the tab bar holds (a navigation controller)
  };
  void addTabButtons();
  void paintTabButtons();
  // The caller-tune home asks the host to hide its tab bar while it shows; its back button (the
  // host's dismiss) brings the bar back on the tab before it.
  void setTabBarHidden(bool hidden);
  void callerTunesLeft();

  bool dark_ = false;
  std::vector<Tab> tabList_;
  std::shared_ptr<platform::TabBarController> tabs_;
  std::vector<std::shared_ptr<platform::Button>> buttons_;
  platform::ViewPtr miniPlayer_;
  long tabBeforeCallerTunes_ = 0;
  std::shared_ptr<DesktopHostDelegate> host_;
  std::vector<platform::NotificationCenter::Token> observers_;
};

}  // namespace melvo::desktop
