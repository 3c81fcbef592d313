#pragma once
// `AppAlert`: the one alert layer of the process (a World service). It shows toasts over the
// key window one at a time (a new toast flips in place of the one on screen; while a toast
// leaves, one request waits, the latest), the centred action alert over a veil (a second one
// while one is up is dropped), and the download bar. Toast lifetimes are timers on the main
// loop (virtual time in tests); one cancel ends every scheduled dismissal of the layer.
//
// Action-alert buttons may name a method of `parentVC`: only names the screen registered in
// its fixed table (`AlertSelectorTarget`) are called; any other name dismisses the alert.
// Main thread only; laid out for the phone idiom, and not following rotation.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "service/app_data_ports.h"

namespace melvo::platform {
class World;
}

namespace melvo {

// Kinds of pending entry.
extern const char* const alertGroup_simple;
extern const char* const alertGroup_playerBadge;

// A screen whose methods action-alert buttons may call by name: a fixed table it fills.
class AlertSelectorTarget {
 public:
  virtual ~AlertSelectorTarget() = default;
  void registerAlertSelector(const std::string& name, std::function<void()> method) {
    alertSelectors_[name] = std::move(method);
  }
  // The method registered under the name, or an empty function.
  std::function<void()> alertSelector(const std::string& name) const {
    auto it = alertSelectors_.find(name);
    return it == alertSelectors_.end() ? std::function<void()>() : it->second;
  }

 private:
  std::map<std::string, std::function<void()>> alertSelectors_;
};

class AppAlert {
 public:
  static constexpr double kDefaultLifetime = 3.0;
  static constexpr float kToastTop = 500;
  static constexpr float kToastMaxTextWidth = 218;
  static constexpr float kActionAlertWidth = 260;
  static constexpr const char* kOkayLabel = "Okay";
  static constexpr const char* kCacheBarPrefix = "Download In Progress...";
  static constexpr const char* kCacheBarFormat = "Download In Progress... %i Songs Remaining";

  AppAlert() = default;
  explicit AppAlert(platform::World&) {}
  ~AppAlert();
  static AppAlert& getSingleton();

  // --- toasts ---
  // Shows or queues a toast; the screen is not used (every toast goes to the key window). A
  // toast without text is skipped.
  void simpleAlert(const std::string& text, int type);
  void simpleAlert(const std::string& text, int type, const platform::ViewControllerPtr& vc);
  void setTimer(double seconds) { timer = seconds; }
  void dismissAlert();
  void showSimpleAlert();
  // Shows a pending entry ({"group", "title", "type"} or {"group", "count"}).
  void doNextAnimation(const Value& entry);

  // --- action alerts ---
  // `buttons`: an array of {"label", "highlight" ("0"/"1"), optional "selector"}; absent or
  // empty gives one "Okay".
  void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type);
  void dismissActionAlert();

  // --- player badge (shows nothing) and download bar ---
  void showPlayerBadge(int count) { (void)count; }
  void showCacheBar();
  void hideCacheBar();
  void updateCacheBar(int songsRemaining);
  void blockCacheDisplay(bool block) { blockCache = block; }
  bool isCacheBlocked() const { return blockCache; }

  // --- state (tests read it) ---
  float simpleAlertStartY = 0;
  std::optional<Value> nextAlert;
  std::optional<Value> nextBadge;
  platform::AttributedString titleStr;
  platform::ViewPtr actionAlertView;
  platform::ViewPtr actionFill;
  bool blockCache = false;
  platform::AffineTransform scale;
  bool simpleAlertShowing = false;
  bool simpleAlertAnimating = false;
  bool playerBadgeShowing = false;
  bool playerBadgeAnimating = false;
  double timer = 0;
  platform::ViewPtr simpleAlertView;
  std::shared_ptr<platform::Label> simpleAlertLabel;
  platform::ViewPtr playerBadge;
  std::shared_ptr<platform::Label> playerBadgeLabel;
  platform::ViewPtr cacheBar;
  std::shared_ptr<platform::Label> cacheBarLabel;
  std::weak_ptr<platform::ViewController> parentVC;
  // The buttons of the action alert on screen, in order.
  std::vector<std::shared_ptr<platform::Button>> actionButtons;
  // Scheduled automatic dismissals still pending.
  std::size_t scheduledDismissals() const;

 private:
  void scheduleDismiss();
  void cancelDismissals();
  std::shared_ptr<platform::Label> makeToastLabel(float w, float h) const;
  platform::AttributedString cacheBarText(int songsRemaining) const;
  // The vertical room kept for the status bar: 44 on the tall phones, else 20.
  static float statusGap();

  std::vector<std::shared_ptr<platform::Timer>> dismissTimers_;
  std::uint64_t slideGeneration_ = 0;
};

}  // namespace melvo
