#pragma once
// The application object of the platform: status bar, key window, application state with its
// notifications, the idle timer, remote-control events and opening URLs (through the
// UrlOpener). A World service.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace melvo::platform {

class World;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

// The platform's notification names.
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

class Application {
 public:
  Application() = default;
  explicit Application(World&) {}
  static Application& shared();

  // --- windows ---
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  // Called by Window::makeKeyAndVisible.
  void setKeyWindow(const std::shared_ptr<Window>& window);
  std::vector<std::shared_ptr<Window>> windows() const;

  // --- status bar ---
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, bool animated = false);
  // Reads the style and hidden flag from the key window's controllers (following
  // childViewControllerForStatusBar* and the topmost full-screen presented controller).
  void updateStatusBarFromControllers();
  int statusBarUpdateCount() const { return statusBarUpdates_; }
  double statusBarHeight() const;
  // Whether the key window shows a status bar (Window::showsStatusBar; yes with no key window).
  bool keyWindowShowsStatusBar() const;

  // --- state ---
  ApplicationState applicationState() const { return state_; }
  // Moves to the state, posting the platform's notifications of the change.
  void setApplicationState(ApplicationState state);

  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  void beginReceivingRemoteControlEvents() { receivingRemoteControl_ = true; ++remoteControlBegins_; }
  void endReceivingRemoteControlEvents() { receivingRemoteControl_ = false; }
  bool isReceivingRemoteControlEvents() const { return receivingRemoteControl_; }
  int remoteControlBeginCount() const { return remoteControlBegins_; }
  long applicationIconBadgeNumber = 0;
  bool networkActivityIndicatorVisible = false;

  // --- URLs ---
  bool canOpenURL(std::string_view url) const;
  // Opens through the UrlOpener; the completion (if any) gets the outcome on the main loop.
  void openURL(std::string_view url, std::function<void(bool success)> completion = nullptr);

  // Hides the keyboard: the first responder resigns.
  bool sendResignFirstResponder();

 private:
  std::weak_ptr<Window> keyWindow_;
  std::vector<std::weak_ptr<Window>> windows_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  int statusBarUpdates_ = 0;
  ApplicationState state_ = ApplicationState::Active;
  bool idleTimerDisabled_ = false;
  bool receivingRemoteControl_ = false;
  int remoteControlBegins_ = 0;
};

}  // namespace melvo::platform
