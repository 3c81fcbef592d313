#pragma once
// `MelvoNC`, the framework's navigation controller: the root navigation controllers, the
// player's and the language chooser's are all made from it. It chooses the status-bar style
// for the light and dark modes while its bar shows (with the bar hidden, as under every screen
// drawing its own bar, the top screen chooses, as the platform asks it) and decides after every
// change of its stack whether the back swipe is allowed. It is its own navigation delegate.
#include <memory>

#include "platform/ui/navigation_controller.h"

namespace melvo {

class MelvoNC : public platform::NavigationController, public platform::NavigationControllerDelegate {
 public:
  // Systems older than this major version get the older status-bar answers.
  static constexpr int kCurrentStyleSystemVersion = 13;

  // Every MelvoNC gets the bar class of RootScreens (the framework's navigation bar once it
  // is registered) and is presented full screen. Use create(): the controller must be shared
  // before it can be its own delegate.
  MelvoNC();
  static std::shared_ptr<MelvoNC> create(const platform::ViewControllerPtr& root = nullptr);
  const char* className() const override { return "MelvoNC"; }

  void viewDidLoad() override;
  platform::StatusBarStyle preferredStatusBarStyle() const override;
  // The mode-based style, ignoring both forcing flags.
  platform::StatusBarStyle preferredRootStatusBarStyle() const;
  // The application's status-bar style as the platform reports it.
  static platform::StatusBarStyle currentStatusBarStyle();

  void showLightStatusBar() { forceLightStatusBar = true; }
  void showDarkStatusBar() { forceDarkStatusBar = true; }
  void resetStatusBar() { forceLightStatusBar = forceDarkStatusBar = false; }
  void showPlaylistBuilderBar() {}

  void didShow(platform::NavigationController& nav, const platform::ViewControllerPtr& vc, bool animated) override;

  bool forceLightStatusBar = false;
  bool forceDarkStatusBar = false;
};

using MelvoNCPtr = std::shared_ptr<MelvoNC>;

}  // namespace melvo
