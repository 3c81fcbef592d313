#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {

// An offset this close to the top counts as resting there.
constexpr CGFloat kRestingTolerance = 0.5f;

// How far the content travels after the finger lifts: the velocity (points per millisecond)
// decays by `rate` every millisecond, so the distance is v * rate / (1 - rate), in whole points.
CGFloat projectedDistance(CGFloat velocity, CGFloat rate) {
  rate = std::clamp(rate, 0.0f, 0.9999f);
  return std::round(velocity * rate / (1 - rate));
}

// Rubber banding: x points of finger past an edge of a view `length` points long show as this
// much overscroll (the platform's curve), and its inverse.
constexpr double kBandConstant = 0.55;
double banded(double x, double length) {
  if (x <= 0 || length <= 0) return x;
  return (1 - 1 / (x * kBandConstant / length + 1)) * length;
}
double unbanded(double y, double length) {
  if (y <= 0 || length <= 0) return y;
  const double kept = std::min(y, length * 0.999);
  return length / kBandConstant * (1 / (1 - kept / length) - 1);
}

// The glide's figures, per millisecond. A decay towards a target a page or the delegate chose
// starts at the release's speed, but settles at least at kSettleDecay (the fast rate: about half
// a second) and at most at kFastestDecay.
const double kSettleDecay = -std::log(0.99);
const double kFastestDecay = -std::log(0.98);
// The spring back at an edge: about half a second from 150 points.
constexpr double kSpringOmega = 0.015;
// A glide rests when this close (points), and a spring when also this slow (points per ms).
constexpr double kRestDistance = 0.5;
constexpr double kRestSpeed = 0.02;

}  // namespace

// The scroll view's pan: it begins only for a first movement along an axis its view scrolls.
class ScrollViewPanGestureRecognizer : public PanGestureRecognizer {
 public:
  explicit ScrollViewPanGestureRecognizer(ScrollView* owner) : owner_(owner) {}
  const char* className() const override { return "ScrollViewPanGestureRecognizer"; }
  bool shouldBegin() override { return owner_->panMayBegin(translation(owner_)); }
  // A finger that lands on gliding content catches it: the pan begins at once (the drag stops
  // the glide where it is), so the touch is the scroll view's and taps nothing under it.
  void touchesBegan(const TouchSet& touches, const Event& event) override {
    PanGestureRecognizer::touchesBegan(touches, event);
    if (state() == GestureRecognizerState::Possible && owner_->isDecelerating()) {
      setState(GestureRecognizerState::Began);
    }
  }

 private:
  ScrollView* owner_;  // the recogniser lives no longer than the view that owns it
};

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  // The recogniser may outlive the view (the touch delivery holds it during a sequence).
  if (pan_) pan_->removeAllTargets();
}

void ScrollView::setContentOffset(const Point& offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  // Code that sets the offset (the one it has, too) takes it from a glide.
  if (decelerating_ && !glideStepping_) stopGlide();
  Rect b = bounds();
  if (b.origin == offset) return;
  restsAtTop_ = std::fabs(offset.y + adjustedContentInset().top) < kRestingTolerance;
  setBounds({offset, b.size});
  contentOffsetDidChange();
  if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  if (!animated || !View::areAnimationsEnabled()) {
    setContentOffset(offset);
    return;
  }
  if (offset == contentOffset()) return;
  std::weak_ptr<View> weak = shared();
  View::animate(kScrollAnimationDuration, 0, kAnimationCurveEaseInOut, [this, offset] { setContentOffset(offset); },
                [weak](bool finished) {
                  if (!finished) return;
                  auto view = std::dynamic_pointer_cast<ScrollView>(weak.lock());
                  if (!view) return;
                  if (auto d = view->scrollDelegate()) d->scrollViewDidEndScrollingAnimation(*view);
                });
}

void ScrollView::setContentSize(const Size& size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
  contentSize_ = {std::max(0.0f, size.width), std::max(0.0f, size.height)};
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
  if (insets == contentInset_) return;
  contentInset_ = insets;
  setNeedsLayout();
  EdgeInsets adjusted = adjustedContentInset();
  if (!(adjusted == lastAdjustedInset_)) {
    lastAdjustedInset_ = adjusted;
    if (auto d = scrollDelegate()) d->scrollViewDidChangeAdjustedContentInset(*this);
  }
}

void ScrollView::setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior) {
  if (behavior == adjustment_) return;
  adjustment_ = behavior;
  safeAreaDidChangeInTree();  // its content gets the safe area, or no longer does
}

EdgeInsets ScrollView::adjustedContentInset() const {
  EdgeInsets in = contentInset_;
  if (adjustment_ == ScrollViewContentInsetAdjustmentBehavior::Never) return in;
  EdgeInsets safe = safeAreaInsets();
  Size size = bounds().size;
  bool vertical = contentSize_.height + in.vertical() > size.height || alwaysBounceVertical;
  bool horizontal = contentSize_.width + in.horizontal() > size.width || alwaysBounceHorizontal;
  bool addVertical = false, addHorizontal = false;
  switch (adjustment_) {
    case ScrollViewContentInsetAdjustmentBehavior::Always:
      addVertical = addHorizontal = true;
      break;
    case ScrollViewContentInsetAdjustmentBehavior::Automatic:
      addVertical = true;
      addHorizontal = horizontal;
      break;
    case ScrollViewContentInsetAdjustmentBehavior::ScrollableAxes:
      addVertical = vertical;
      addHorizontal = horizontal;
      break;
    case ScrollViewContentInsetAdjustmentBehavior::Never:
      break;
  }
  if (addVertical) {
    in.top += safe.top;
    in.bottom += safe.bottom;
  }
  if (addHorizontal) {
    in.left += safe.left;
    in.right += safe.right;
  }
  return in;
}

void ScrollView::safeAreaInsetsDidChange() { followAdjustedInset(); }

void ScrollView::followAdjustedInset() {
  const EdgeInsets adjusted = adjustedContentInset();
  if (adjusted == lastAdjustedInset_) return;
  const EdgeInsets old = lastAdjustedInset_;
  lastAdjustedInset_ = adjusted;
  // Content resting at its top (or left edge) stays there when the bars over it change, so its
  // first row starts below them; content scrolled elsewhere keeps its offset.
  const Point offset = contentOffset();
  Point moved = offset;
  if (restsAtTop_) moved.y = -adjusted.top;
  if (old.left != adjusted.left && std::fabs(offset.x + old.left) < kRestingTolerance) moved.x = -adjusted.left;
  setNeedsLayout();
  if (!(moved == offset)) setContentOffset(moved);  // an offset it keeps leaves a glide going
  restsAtTop_ = restsAtTop_ || std::fabs(contentOffset().y + adjusted.top) < kRestingTolerance;
  if (auto d = scrollDelegate()) d->scrollViewDidChangeAdjustedContentInset(*this);
}

Point ScrollView::minimumContentOffset() const {
  EdgeInsets in = adjustedContentInset();
  return {0.0f - in.left, 0.0f - in.top};  // never -0
}

Point ScrollView::maximumContentOffset() const {
  EdgeInsets in = adjustedContentInset();
  Point lo = minimumContentOffset();
  Size size = bounds().size;
  return {std::max(lo.x, contentSize_.width + in.right - size.width),
          std::max(lo.y, contentSize_.height + in.bottom - size.height)};
}

Point ScrollView::clampedContentOffset(Point offset) const {
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
  if (control == refreshControl_) return;
  if (refreshControl_) refreshControl_->removeFromSuperview();
  refreshControl_ = std::move(control);
  if (refreshControl_) {
    insertSubview(refreshControl_, 0);
    setNeedsLayout();
  }
}

void ScrollView::layoutSubviews() {
  // A new frame may put the view under other parts of the bars.
  followAdjustedInset();
  if (refreshControl_) {
    EdgeInsets in = adjustedContentInset();
    refreshControl_->setFrame({0, -in.top - RefreshControl::kHeight, bounds().width(), RefreshControl::kHeight});
  }
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  if (rect.isNull()) return;
  Rect r = rect.standardized();
  Rect visible = bounds();
  Point target = visible.origin;
  auto axis = [](CGFloat rmin, CGFloat rmax, CGFloat vmin, CGFloat vsize) {
    if (rmax - rmin >= vsize || rmin < vmin) return rmin;
    if (rmax > vmin + vsize) return rmax - vsize;
    return vmin;
  };
  target.x = axis(r.minX(), r.maxX(), visible.minX(), visible.width());
  target.y = axis(r.minY(), r.maxY(), visible.minY(), visible.height());
  setContentOffset(clampedContentOffset(target), animated);
}

bool ScrollView::scrollToTop() {
  if (!scrollsToTop) return false;
  auto d = scrollDelegate();
  if (d && !d->scrollViewShouldScrollToTop(*this)) return false;
  setContentOffset({contentOffset().x, minimumContentOffset().y}, true);
  if (auto d2 = scrollDelegate()) d2->scrollViewDidScrollToTop(*this);
  return true;
}

bool ScrollView::beginDragging() {
  if (!scrollEnabled_) return false;
  stopGlide();
  tracking_ = true;
  dragging_ = true;
  dragStartOffset_ = contentOffset();
  if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
  return true;
}

bool ScrollView::canScrollHorizontally() const {
  return contentSize_.width + adjustedContentInset().horizontal() > bounds().width() || alwaysBounceHorizontal;
}

bool ScrollView::canScrollVertically() const {
  return contentSize_.height + adjustedContentInset().vertical() > bounds().height() || alwaysBounceVertical ||
         refreshControl_ != nullptr;
}

bool ScrollView::panMayBegin(Point t) const {
  CGFloat dx = std::fabs(t.x), dy = std::fabs(t.y);
  bool h = canScrollHorizontally(), v = canScrollVertically();
  if (dy > dx) return v;
  if (dx > dy) return h;
  return h || v;
}

void ScrollView::dragBy(Point translation) {
  if (!dragging_) return;
  Point offset = contentOffset();
  if (canScrollVertically() && dragLock_ != DragLock::Horizontal) offset.y -= translation.y;
  if (canScrollHorizontally() && dragLock_ != DragLock::Vertical) offset.x -= translation.x;
  if (!bounces) offset = clampedContentOffset(offset);
  setContentOffset(offset);
  if (refreshControl_ && !refreshControl_->isRefreshing() &&
      contentOffset().y < minimumContentOffset().y - kRefreshTriggerDistance) {
    refreshControl_->pull();
  }
}

namespace {

// Each axis of the offset past the view's edges mapped by `map` (the distance past the edge, the
// view's length along the axis); within the edges as it is.
template <class Map>
Point mappedPastEdges(const ScrollView& view, Point offset, Map map) {
  const Point lo = view.minimumContentOffset(), hi = view.maximumContentOffset();
  const Size size = view.bounds().size;
  const auto axis = [&](double o, double low, double high, double length) {
    if (o < low) return low - map(low - o, length);
    if (o > high) return high + map(o - high, length);
    return o;
  };
  return {static_cast<CGFloat>(axis(offset.x, lo.x, hi.x, size.width)),
          static_cast<CGFloat>(axis(offset.y, lo.y, hi.y, size.height))};
}

}  // namespace

Point ScrollView::bandedOffset(Point finger) const {
  return bounces ? mappedPastEdges(*this, finger, banded) : finger;
}

Point ScrollView::fingerOffset(Point shown) const {
  return bounces ? mappedPastEdges(*this, shown, unbanded) : shown;
}

void ScrollView::fingerDragBy(Point translation) {
  panFinger_ = {panFinger_.x - translation.x, panFinger_.y - translation.y};
  const Point shown = bandedOffset(panFinger_);
  const Point offset = contentOffset();
  dragBy({offset.x - shown.x, offset.y - shown.y});
}

Point ScrollView::pagedTarget(Point start, Point projected, Point velocity) const {
  Size page = bounds().size;
  Point current = contentOffset();
  auto axis = [](CGFloat startOffset, CGFloat offset, CGFloat v, CGFloat pageSize) {
    if (pageSize <= 0) return offset;
    CGFloat p = offset / pageSize;
    CGFloat startPage = std::round(startOffset / pageSize);
    CGFloat target;
    if (v > 0) {
      target = std::floor(p) + 1;
    } else if (v < 0) {
      target = std::ceil(p) - 1;
    } else {
      target = std::round(p);
    }
    target = std::clamp(target, startPage - 1, startPage + 1);
    return target * pageSize;
  };
  (void)projected;
  return {axis(start.x, current.x, velocity.x, page.width), axis(start.y, current.y, velocity.y, page.height)};
}

Point ScrollView::endDragging(Point velocity) {
  if (!dragging_) return contentOffset();
  tracking_ = false;
  Point offset = contentOffset();
  Point projected = {offset.x + projectedDistance(velocity.x, decelerationRate),
                     offset.y + projectedDistance(velocity.y, decelerationRate)};
  if (pagingEnabled_) projected = pagedTarget(dragStartOffset_, projected, velocity);
  const Point proposed = clampedContentOffset(projected);
  Point target = targetContentOffsetForProposed(proposed, velocity);
  if (auto d = scrollDelegate()) d->scrollViewWillEndDragging(*this, velocity, &target);
  bool willDecelerate = !(target == offset);
  if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
  dragging_ = false;
  if (willDecelerate) {
    decelerating_ = true;
    decelerationTarget_ = target;
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
    // The delegates above may have ended it (a drag begun, an offset set).
    if (decelerating_) startGlide(offset, projected, proposed, target, velocity);
  }
  return target;
}

void ScrollView::finishDecelerating() {
  if (!decelerating_) return;
  ++glideGeneration_;
  glideX_.mode = glideY_.mode = GlideAxis::Mode::Rest;
  glideStepping_ = true;
  setContentOffset(decelerationTarget_);
  glideStepping_ = false;
  endGlide();
}

void ScrollView::stopGlide() {
  ++glideGeneration_;
  glideX_.mode = glideY_.mode = GlideAxis::Mode::Rest;
  decelerating_ = false;
}

void ScrollView::endGlide() {
  if (!decelerating_) return;
  decelerating_ = false;
  if (auto d = scrollDelegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::startGlide(Point start, Point projected, Point proposed, Point target, Point velocity) {
  ++glideGeneration_;
  if (!World::exists()) return;  // no clock: finishDecelerating ends it
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  planGlideAxis(glideX_, start.x, projected.x, target.x, proposed.x != target.x, velocity.x, lo.x, hi.x,
                pagingEnabled_);
  planGlideAxis(glideY_, start.y, projected.y, target.y, proposed.y != target.y, velocity.y, lo.y, hi.y,
                pagingEnabled_);
  if (glideX_.mode == GlideAxis::Mode::Rest && glideY_.mode == GlideAxis::Mode::Rest) {
    // Nowhere to glide along either axis (a target off by less than the rest distance).
    finishDecelerating();
    return;
  }
  glideLastStep_ = World::current().clock().monotonicTime();
  scheduleGlideStep();
}

void ScrollView::planGlideAxis(GlideAxis& axis, double offset, double projected, double target, bool retargeted,
                               double velocity, double lo, double hi, bool paging) {
  axis = GlideAxis{};
  axis.position = offset;
  const bool outside = offset < lo - kRestDistance || offset > hi + kRestDistance;
  if (!retargeted && outside && ((offset < lo && projected <= lo) || (offset > hi && projected >= hi))) {
    // Pulled past an edge and let go towards it (or still): it springs back to the edge.
    axis.mode = GlideAxis::Mode::Spring;
    axis.lowEdge = offset < lo;
    axis.velocity = velocity;
    // Let go moving outwards, it goes at most kMaximumBounce further.
    axis.omega = std::max(kSpringOmega, std::fabs(velocity) / (std::exp(1.0) * kMaximumBounce));
    return;
  }
  if (!retargeted && !paging && bounces && (projected < lo || projected > hi) && !outside) {
    // A flick that runs past the edge: it decays towards where it would have gone and springs
    // back from the edge it passes.
    axis.mode = GlideAxis::Mode::Decay;
    axis.target = projected;
    axis.rate = -std::log(std::clamp(static_cast<double>(decelerationRate), 0.5, 0.9999));
    axis.bounce = true;
    return;
  }
  const double distance = target - offset;
  if (std::fabs(distance) < kRestDistance) return;  // rests
  axis.mode = GlideAxis::Mode::Decay;
  axis.target = target;
  if (!retargeted && !paging) {
    axis.rate = -std::log(std::clamp(static_cast<double>(decelerationRate), 0.5, 0.9999));
  } else {
    // A page, or the delegate's target: settled on in about half a second, sooner when the
    // release was faster.
    const double fromSpeed = velocity * distance > 0 ? std::fabs(velocity / distance) : 0;
    axis.rate = std::clamp(fromSpeed, kSettleDecay, kFastestDecay);
  }
}

bool ScrollView::stepGlideAxis(GlideAxis& axis, double ms, double lo, double hi) {
  switch (axis.mode) {
    case GlideAxis::Mode::Rest:
      return false;
    case GlideAxis::Mode::Decay: {
      const double left = (axis.target - axis.position) * std::exp(-axis.rate * ms);
      axis.position = axis.target - left;
      if (axis.bounce && (axis.position < lo || axis.position > hi)) {
        // Past the edge: the speed it has there carries it out, and a spring brings it back.
        const double speed = left * axis.rate;
        axis.mode = GlideAxis::Mode::Spring;
        axis.lowEdge = axis.position < lo;
        axis.velocity = speed;
        axis.omega = std::max(kSpringOmega, std::fabs(speed) / (std::exp(1.0) * kMaximumBounce));
        // The part of the step spent past the edge is not taken again: it starts at the edge.
        axis.position = axis.lowEdge ? lo : hi;
        return true;
      }
      if (std::fabs(left) < kRestDistance) {
        axis.position = axis.target;
        axis.mode = GlideAxis::Mode::Rest;
        return false;
      }
      return true;
    }
    case GlideAxis::Mode::Spring: {
      // Critically damped: x(t) = (x0 + (v0 + w x0) t) e^(-w t).
      const double edge = axis.lowEdge ? lo : hi;
      const double x0 = axis.position - edge, v0 = axis.velocity, w = axis.omega;
      const double fade = std::exp(-w * ms);
      const double x = (x0 + (v0 + w * x0) * ms) * fade;
      axis.velocity = (v0 - w * (v0 + w * x0) * ms) * fade;
      axis.position = edge + x;
      if (std::fabs(x) < kRestDistance && std::fabs(axis.velocity) < kRestSpeed) {
        axis.position = edge;
        axis.mode = GlideAxis::Mode::Rest;
        return false;
      }
      return true;
    }
  }
  return false;
}

void ScrollView::scheduleGlideStep() {
  std::weak_ptr<View> weak = shared();
  const uint64_t generation = glideGeneration_;
  World::current().mainLoop().postAfter(Duration::seconds(kGlideStepSeconds), [weak, generation] {
    if (auto view = std::dynamic_pointer_cast<ScrollView>(weak.lock())) view->glideStep(generation);
  });
}

void ScrollView::glideStep(uint64_t generation) {
  if (generation != glideGeneration_ || !decelerating_ || !World::exists()) return;
  auto keep = shared();
  const MonotonicTime now = World::current().clock().monotonicTime();
  const double ms = std::max(0.0, (now - glideLastStep_).inSeconds() * 1000);
  glideLastStep_ = now;
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  const bool movesX = stepGlideAxis(glideX_, ms, lo.x, hi.x);
  const bool movesY = stepGlideAxis(glideY_, ms, lo.y, hi.y);
  // On whole pixels: a scroll by whole pixels moves the pixels drawn instead of drawing anew.
  const double scale = std::max<double>(1, Screen::main().scale());
  const auto onPixels = [scale](double v) { return static_cast<CGFloat>(std::round(v * scale) / scale); };
  Point at = contentOffset();
  if (glideX_.mode != GlideAxis::Mode::Rest || movesX || glideX_.position != at.x) at.x = onPixels(glideX_.position);
  if (glideY_.mode != GlideAxis::Mode::Rest || movesY || glideY_.position != at.y) at.y = onPixels(glideY_.position);
  glideStepping_ = true;
  setContentOffset(at);
  glideStepping_ = false;
  // The delegate may have ended the glide (a drag begun) or set another offset.
  if (generation != glideGeneration_ || !decelerating_) return;
  if (!movesX && !movesY) {
    endGlide();
    return;
  }
  scheduleGlideStep();
}

Point ScrollView::drag(Point translation, Point velocity) {
  if (!beginDragging()) return contentOffset();
  dragBy(translation);
  endDragging(velocity);
  finishDecelerating();
  return contentOffset();
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (pan_) pan_->setEnabled(enabled);
}

const std::shared_ptr<PanGestureRecognizer>& ScrollView::panGestureRecognizer() {
  if (!pan_) {
    pan_ = std::make_shared<ScrollViewPanGestureRecognizer>(this);
    pan_->setEnabled(scrollEnabled_);
    ScrollView* self = this;  // the recogniser lives no longer than the view that owns it
    pan_->addTarget([self](GestureRecognizer&) { self->handlePan(); });
  }
  if (!panAttached_ && windowPtr()) {
    if (auto me = shared()) {
      addGestureRecognizer(me, pan_);
      panAttached_ = true;
    }
  }
  return pan_;
}

void ScrollView::didMoveToWindow() {
  if (windowPtr()) panGestureRecognizer();
}

bool ScrollView::passesSafeAreaToContent() const {
  return adjustment_ == ScrollViewContentInsetAdjustmentBehavior::Never;
}

void ScrollView::handlePan() {
  auto keep = shared();
  switch (pan_->state()) {
    case GestureRecognizerState::Began: {
      panLast_ = pan_->translation(nullptr);
      dragLock_ = DragLock::None;
      if (isDirectionalLockEnabled && canScrollHorizontally() && canScrollVertically()) {
        Point t = pan_->translation(this);
        if (std::fabs(t.x) > std::fabs(t.y)) dragLock_ = DragLock::Horizontal;
        if (std::fabs(t.y) > std::fabs(t.x)) dragLock_ = DragLock::Vertical;
      }
      beginDragging();
      panFinger_ = fingerOffset(contentOffset());
      fingerDragBy(panLast_);
      break;
    }
    case GestureRecognizerState::Changed: {
      Point t = pan_->translation(nullptr);
      fingerDragBy(t - panLast_);
      panLast_ = t;
      break;
    }
    case GestureRecognizerState::Ended: {
      Point t = pan_->translation(nullptr);
      fingerDragBy(t - panLast_);
      // The finger's velocity (points per second) moves the content the other way; the content
      // glides on from the lift.
      Point v = pan_->velocity(nullptr);
      if (dragLock_ == DragLock::Horizontal) v.y = 0;
      if (dragLock_ == DragLock::Vertical) v.x = 0;
      endDragging({-v.x / 1000, -v.y / 1000});
      dragLock_ = DragLock::None;
      break;
    }
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      // Content left past an edge springs back.
      endDragging();
      dragLock_ = DragLock::None;
      break;
    case GestureRecognizerState::Possible:
      break;
  }
}

void ScrollView::pullToRefresh() {
  Point offset = contentOffset();
  CGFloat pull = offset.y - minimumContentOffset().y + kRefreshTriggerDistance + 1;
  drag({0, pull});
}

}  // namespace melvo::platform
