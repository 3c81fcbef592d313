#pragma once
// The scroll view: a view whose bounds origin is the content offset. Setting the offset calls
// the delegate's scrollViewDidScroll; the drag helpers (beginDragging, dragBy, endDragging,
// finishDecelerating, or drag for the whole gesture) call the delegate in the platform's
// order so that screens' scrolling code can be tested headless:
//   willBeginDragging, didScroll (per move), willEndDragging(velocity, &target),
//   didEndDragging(willDecelerate), [willBeginDecelerating, didScroll..., didEndDecelerating].
// Velocities are in points per millisecond, as the platform gives them.
//
// The glide. A drag that ends with somewhere to go (endDragging answers a target other than
// the offset) decelerates frame by frame on the World's clock: a step every 1/60 s moves the
// offset (didScroll each time, so the window is marked and asks for a frame, and tables tile as
// they pass) until the content comes to rest and didEndDecelerating is called. A flick's speed
// falls by decelerationRate every millisecond (0.998: 0.2 % of it a millisecond), so the content
// comes to rest at the target endDragging projected; a target a page or the delegate chose is
// reached from the release's speed; a flick that runs past an edge goes on past it and springs
// back, and content pulled past an edge springs back to it (to where the edge is at each step:
// an inset changed at the release, as a refresh that opens, is followed). A finger that lands
// stops the glide where it is (the pan begins at once, so that touch selects nothing); a code
// setContentOffset stops it too. finishDecelerating ends a glide at once at its target.
// A finger that drags the content past an edge meets a growing resistance (rubber banding:
// the overscroll is (1 - 1 / (x * 0.55 / d + 1)) * d for x points of finger over a view d points
// long); the dragBy helper (the wheel, tests) moves the offset as it is told.
#include <cstdint>
#include <memory>

#include "platform/ui/view.h"

namespace melvo::platform {

class ScrollView;
class RefreshControl;
class PanGestureRecognizer;

// Every method is optional: the defaults do nothing (scrollViewShouldScrollToTop agrees).
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // targetContentOffset may be changed to where the deceleration should stop.
  virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point* targetContentOffset) {
    (void)velocity;
    (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView&) {}
  virtual void scrollViewDidChangeAdjustedContentInset(ScrollView&) {}
};

enum class ScrollViewIndicatorStyle { Default, Black, White };
enum class ScrollViewKeyboardDismissMode { None, OnDrag, Interactive };
enum class ScrollViewContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };

// Deceleration rates (the fraction of velocity kept per millisecond).
inline constexpr CGFloat kScrollViewDecelerationRateNormal = 0.998f;
inline constexpr CGFloat kScrollViewDecelerationRateFast = 0.99f;

class ScrollView : public View {
 public:
  explicit ScrollView(const Rect& frame = Rect::zero());
  ~ScrollView() override;
  static std::shared_ptr<ScrollView> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<ScrollView>(frame);
  }
  const char* className() const override { return "ScrollView"; }

  // --- content ---
  Point contentOffset() const { return bounds().origin; }
  // Moves the bounds origin; when it changed, contentOffsetDidChange() runs and the delegate's
  // scrollViewDidScroll is called. Any offset is accepted (code may overscroll).
  void setContentOffset(const Point& offset);
  // Animated: the final value applies at once, the change is recorded by the
  // AnimationRecorder (0.3 s) and scrollViewDidEndScrollingAnimation is called when it
  // completes. Nothing happens when the offset does not change.
  void setContentOffset(const Point& offset, bool animated);
  Size contentSize() const { return contentSize_; }
  void setContentSize(const Size& size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets);
  // contentInset plus the safe-area insets the adjustment behaviour adds (the platform's
  // default, Automatic: the bars over the view, the status bar and the home indicator, so the
  // content starts below them; Never opts out). When the safe area changes (bars shown or
  // hidden, the view joining a window, a new frame) content resting at its top (never scrolled,
  // or scrolled back there) moves to the new top, -adjustedContentInset().top; a new
  // contentInset keeps the offset, as on the platform.
  EdgeInsets adjustedContentInset() const;
  ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustment_; }
  void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior);
  // The offsets the content can rest at: -adjustedInset.top/left up to
  // contentSize + adjustedInset.bottom/right - bounds size (never less than the minimum).
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // The offset moved into [minimum, maximum].
  Point clampedContentOffset(Point offset) const;

  // --- behaviour flags ---
  bool bounces = true;
  bool alwaysBounceVertical = false;
  bool alwaysBounceHorizontal = false;
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  // Also enables or disables the pan gesture recogniser.
  void setScrollEnabled(bool enabled);
  bool showsVerticalScrollIndicator = true;
  bool showsHorizontalScrollIndicator = true;
  // With the lock, a drag that starts mostly along one axis moves the content along that axis
  // only (for views that can scroll both ways).
  bool isDirectionalLockEnabled = false;
  bool scrollsToTop = true;
  bool delaysContentTouches = true;
  bool canCancelContentTouches = true;
  CGFloat decelerationRate = kScrollViewDecelerationRateNormal;
  EdgeInsets scrollIndicatorInsets;
  ScrollViewIndicatorStyle indicatorStyle = ScrollViewIndicatorStyle::Default;
  ScrollViewKeyboardDismissMode keyboardDismissMode = ScrollViewKeyboardDismissMode::None;
  CGFloat minimumZoomScale = 1;
  CGFloat maximumZoomScale = 1;
  CGFloat zoomScale = 1;
  void flashScrollIndicators() { ++indicatorFlashes_; }
  int indicatorFlashCount() const { return indicatorFlashes_; }

  // --- state ---
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  // --- delegate (held weakly) ---
  std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<ScrollViewDelegate>& delegate) { setScrollDelegate(delegate); }

  // --- refresh control (owned, shown as a subview) ---
  const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
  void setRefreshControl(std::shared_ptr<RefreshControl> control);

  // --- scrolling ---
  // Scrolls the least amount that makes the rectangle (in content coordinates) visible,
  // within the allowed offsets.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // A tap on the status bar: when scrollsToTop and the delegate agrees, scrolls to the top
  // (animated) and calls scrollViewDidScrollToTop. Answers whether it scrolled.
  bool scrollToTop();

  // --- drag helpers (test drivers; also what the pan gesture calls) ---
  // A finger lands: isTracking and isDragging, willBeginDragging. Stops any glide where it is.
  // Does nothing (false) when scrolling is off.
  bool beginDragging();
  // The finger moves the content by the translation (the offset moves the opposite way).
  // Past the edges the offset moves only when bounces allows it (rubber banding is not
  // simulated: the overscroll is taken as is). A refresh control is triggered when the pull
  // passes kRefreshTriggerDistance above the top.
  void dragBy(Point translation);
  // The finger lifts with the velocity: the target offset (paging, the layout's target
  // offset, deceleration projected with decelerationRate, clamped) goes to willEndDragging,
  // then didEndDragging(willDecelerate); when decelerating, willBeginDecelerating and the glide
  // begins (with a World; without one the content stays until finishDecelerating). Answers
  // the target.
  Point endDragging(Point velocity = Point::zero());
  // Ends a deceleration at once: the offset moves to the target (didScroll) and
  // didEndDecelerating is called. Does nothing when not decelerating.
  void finishDecelerating();
  // The whole gesture: beginDragging, dragBy(translation), endDragging(velocity) and, when it
  // decelerates, finishDecelerating. Answers the resting offset.
  Point drag(Point translation, Point velocity = Point::zero());
  // Pull to refresh: a drag from the top that passes the trigger distance and lets go.
  void pullToRefresh();

  // Whether the content can move along an axis: larger than the view (less its insets), or
  // bouncing always along it (vertically also with a refresh control).
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;

  // The scroll view's own pan recogniser: a finger that moves over the view drags the content
  // through the helpers above (with resistance past the edges; the lift's velocity, converted to
  // points per ms, ends the drag and the content glides on). It is attached when the view first enters a
  // window, so touches delivered there scroll it. It fails when the finger's first movement
  // (the 10 points that begin a pan) runs along an axis the view cannot scroll: mostly
  // vertical for a view that scrolls only sideways, and the other way round; a movement as
  // much across as along needs either axis. So a vertical drag that starts on a sideways
  // strip inside a table scrolls the table, and a sideways one the strip.
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer();

  static constexpr double kScrollAnimationDuration = 0.3;
  // The glide's step (a display's frame).
  static constexpr double kGlideStepSeconds = 1.0 / 60;
  // How far content springing back from a flick goes past the edge, at most.
  static constexpr CGFloat kMaximumBounce = 60;
  static constexpr CGFloat kRefreshTriggerDistance = 80;

  void layoutSubviews() override;

 protected:
  // Runs after the offset changed, before scrollViewDidScroll (tables and collections tile
  // their cells here).
  virtual void contentOffsetDidChange() {}
  // The offset a drag that ends with the velocity should come to rest at, before the
  // delegate sees it (collections ask their layout here). Proposed is already projected and,
  // with paging, on a page boundary.
  virtual Point targetContentOffsetForProposed(Point proposed, Point velocity) {
    (void)velocity;
    return proposed;
  }
  void setScrollDelegate(const std::weak_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }
  void safeAreaInsetsDidChange() override;
  void didMoveToWindow() override;
  // A view that adjusts its insets to the safe area keeps it from its content (rows and their
  // views get none), as on the platform.
  bool passesSafeAreaToContent() const override;

 private:
  Point pagedTarget(Point start, Point projected, Point velocity) const;
  // Takes a new adjusted inset into account: the delegate hears of it and content resting at
  // its top moves to the new top (-adjustedContentInset.top).
  void followAdjustedInset();
  void handlePan();
  friend class ScrollViewPanGestureRecognizer;
  bool panMayBegin(Point translation) const;
  // The offset a finger at `finger` (the offset it would give without edges) shows: past an
  // edge, rubber banded; and its inverse.
  Point bandedOffset(Point finger) const;
  Point fingerOffset(Point banded) const;
  // The pan's move: the finger's offset moves by the translation, the content shows it banded.
  void fingerDragBy(Point translation);

  // --- the glide (see the top of the file) ---
  struct GlideAxis {
    enum class Mode { Rest, Decay, Spring };
    Mode mode = Mode::Rest;
    double position = 0;  // unrounded
    // Decay: the distance left to `target` shrinks by exp(-rate) a millisecond; with `bounce`,
    // passing an edge turns it into a spring at that edge.
    double target = 0;
    double rate = 0;
    bool bounce = false;
    // Spring (critically damped) towards the low or high edge, as it is at each step.
    bool lowEdge = true;
    double velocity = 0;  // points per ms
    double omega = 0;     // per ms
  };
  void startGlide(Point start, Point projected, Point proposed, Point target, Point velocity);
  void planGlideAxis(GlideAxis& axis, double offset, double projected, double target, bool retargeted,
                     double velocity, double lo, double hi, bool paging);
  // Moves an axis by `ms`; false once it rests.
  bool stepGlideAxis(GlideAxis& axis, double ms, double lo, double hi);
  void glideStep(uint64_t generation);
  void scheduleGlideStep();
  void stopGlide();
  void endGlide();

  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<RefreshControl> refreshControl_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets lastAdjustedInset_;
  // The content rests at its top (-adjustedContentInset().top): true until something scrolls
  // it elsewhere, so a new safe area moves it to the new top.
  bool restsAtTop_ = true;
  ScrollViewContentInsetAdjustmentBehavior adjustment_ = ScrollViewContentInsetAdjustmentBehavior::Automatic;
  bool pagingEnabled_ = false;
  bool scrollEnabled_ = true;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  Point dragStartOffset_;
  Point decelerationTarget_;
  int indicatorFlashes_ = 0;
  std::shared_ptr<PanGestureRecognizer> pan_;
  bool panAttached_ = false;
  Point panLast_;  // the pan's translation (window coordinates) at the last move
  Point panFinger_;  // where the finger would have the offset, edges aside
  GlideAxis glideX_, glideY_;
  MonotonicTime glideLastStep_;  // the World's time of the last step
  uint64_t glideGeneration_ = 0;  // a new glide, or one stopped, drops the steps scheduled
  bool glideStepping_ = false;    // the glide is moving the offset (not code)
  enum class DragLock { None, Horizontal, Vertical };
  DragLock dragLock_ = DragLock::None;
};

}  // namespace melvo::platform
