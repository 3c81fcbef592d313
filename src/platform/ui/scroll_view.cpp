#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/refresh_control.h"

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

}  // namespace

// The scroll view's pan: it begins only for a first movement along an axis its view scrolls.
class ScrollViewPanGestureRecognizer : public PanGestureRecognizer {
 public:
  explicit ScrollViewPanGestureRecognizer(const ScrollView* owner) : owner_(owner) {}
  const char* className() const override { return "ScrollViewPanGestureRecognizer"; }
  bool shouldBegin() override { return owner_->panMayBegin(translation(owner_)); }

 private:
  const ScrollView* owner_;  // the recogniser lives no longer than the view that owns it
};

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  // The recogniser may outlive the view (the touch delivery holds it during a sequence).
  if (pan_) pan_->removeAllTargets();
}

void ScrollView::setContentOffset(const Point& offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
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
  setContentOffset(moved);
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
  decelerating_ = false;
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
  Point target = pagingEnabled_ ? pagedTarget(dragStartOffset_, projected, velocity) : projected;
  target = clampedContentOffset(target);
  target = targetContentOffsetForProposed(target, velocity);
  if (auto d = scrollDelegate()) d->scrollViewWillEndDragging(*this, velocity, &target);
  bool willDecelerate = !(target == offset);
  if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
  dragging_ = false;
  if (willDecelerate) {
    decelerating_ = true;
    decelerationTarget_ = target;
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
  }
  return target;
}

void ScrollView::finishDecelerating() {
  if (!decelerating_) return;
  setContentOffset(decelerationTarget_);
  decelerating_ = false;
  if (auto d = scrollDelegate()) d->scrollViewDidEndDecelerating(*this);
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
      dragBy(panLast_);
      break;
    }
    case GestureRecognizerState::Changed: {
      Point t = pan_->translation(nullptr);
      dragBy(t - panLast_);
      panLast_ = t;
      break;
    }
    case GestureRecognizerState::Ended: {
      Point t = pan_->translation(nullptr);
      dragBy(t - panLast_);
      // The finger's velocity (points per second) moves the content the other way.
      Point v = pan_->velocity(nullptr);
      if (dragLock_ == DragLock::Horizontal) v.y = 0;
      if (dragLock_ == DragLock::Vertical) v.x = 0;
      endDragging({-v.x / 1000, -v.y / 1000});
      finishDecelerating();
      dragLock_ = DragLock::None;
      break;
    }
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      endDragging();
      finishDecelerating();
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
