#pragma once
// `MelvoRefresh`, the pull-to-refresh control of the base screens. It lives inside the screen's
// scroll view above the content: pulling opens a band with an icon that fades in with the pull,
// a ring pops (with a heavy haptic tap) once the pull passes the trigger, and letting go past
// the trigger runs the screen's action while the icon spins and the content stays pushed down
// by 75 points. The screen calls endRefreshing when its reload is done.
#include <functional>
#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoVC_n;

class MelvoRefresh : public platform::View {
 public:
  static constexpr const char* kPullImage = "Icon Refresh Pull";
  static constexpr const char* kReadyImage = "Icon Refresh Ready";
  static constexpr double kDefaultTrigger = 90;
  static constexpr platform::CGFloat kRefreshingInset = 75;
  static constexpr platform::CGFloat kIconSide = 39;
  static constexpr platform::CGFloat kRingHiddenScale = 0.21f;
  static constexpr double kSpinTurnDuration = 0.1575;

  MelvoRefresh();
  static std::shared_ptr<MelvoRefresh> create() { return std::make_shared<MelvoRefresh>(); }
  const char* className() const override { return "MelvoRefresh"; }

  // Attaches to the screen's child scroll view; nothing without the screen, its scroll view or
  // the action.
  void addRefreshTo(const std::shared_ptr<MelvoVC_n>& screen, std::function<void()> action);
  void initUI();
  void updateUIMode();
  void enableRefresh(bool enabled);
  void setRefreshThreshold(double trigger) { refreshTrigger_ = trigger; }

  void scrollViewDidScroll(platform::ScrollView& scrollView);
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView);
  void scrollViewDidEndDragging(platform::ScrollView& scrollView);

  void prepareForRefresh();
  void cancelPreppedRefresh();
  void startRefreshing();
  void endRefreshing();
  void doneRefreshing();
  void startSpinner();
  void stopSpinner();
  void spin(unsigned curve);

  std::function<void()> action;
  bool isRefreshing = false;
  bool isEnabled = false;

  bool isDragging() const { return isDragging_; }
  bool shouldRefresh() const { return shouldRefresh_; }
  bool preppedForRefresh() const { return prepped_; }
  bool isSpinning() const { return isSpinning_; }
  double refreshTrigger() const { return refreshTrigger_; }
  platform::EdgeInsets originalInsets() const { return originalInsets_; }
  const platform::ViewPtr& icon() const { return icon_; }
  const std::shared_ptr<platform::ImageView>& iconPull() const { return iconPull_; }
  const std::shared_ptr<platform::ImageView>& iconReady() const { return iconReady_; }
  const platform::ViewPtr& iconBorder() const { return iconBorder_; }

 private:
  bool isDragging_ = false;
  bool shouldRefresh_ = false;
  bool isEndingRefresh_ = false;
  bool prepped_ = false;
  bool isSpinning_ = false;
  std::weak_ptr<MelvoVC_n> targetVC_;
  std::weak_ptr<platform::ScrollView> container_;
  double refreshTrigger_ = 0;
  double navBarH_ = 0;
  platform::EdgeInsets originalInsets_;
  platform::ViewPtr icon_;
  std::shared_ptr<platform::ImageView> iconPull_;
  std::shared_ptr<platform::ImageView> iconReady_;
  platform::ViewPtr iconBorder_;
  platform::AffineTransform iconBorderHide_ = platform::AffineTransform::scale(kRingHiddenScale, kRingHiddenScale);
};

}  // namespace melvo
