/*
 * Keeps the view tree, with each view's geometry stored in its layer, and derives layout,
 * coordinate conversion, safe areas, hit testing and a text description from it. A parent owns its
 * subviews through shared pointers, while superview_ is a raw link back that has to be cleared
 * whenever the two part. Layout is deferred: setNeedsLayout marks the view and its ancestors and
 * posts one pass per window, and layoutTree later walks down the marked branches only. Moving a
 * view between parents runs "will" callbacks on the old tree and "did" callbacks on the new one.
 * Subview lists are copied before walks that call overridable methods, since those may change the
 * tree.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <sstream>

#include "platform/runtime/world.h"
#include "platform/ui/constraint.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/ui/window_frames.h"

namespace melvo::platform {

namespace {

// Shares a size change among the flexible parts of one axis (margin, size, margin) in
// proportion to their current lengths, or evenly when they are all zero.
void distribute(float delta, bool flexA, float& a, bool flexB, float& b, bool flexC, float& c) {
  // With delta 100 and flexible parts of 50 and 150, the parts gain 25 and 75. Three flexible
  // parts that are all zero gain a third of delta each, which avoids dividing by zero.
  int count = (flexA ? 1 : 0) + (flexB ? 1 : 0) + (flexC ? 1 : 0);
  if (count == 0 || delta == 0) return;
  float sum = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
  auto share = [&](bool flex, float value) -> float {
    if (!flex) return 0;
    return sum != 0 ? delta * value / sum : delta / count;
  };
  float da = share(flexA, a), db = share(flexB, b), dc = share(flexC, c);
  a += da;
  b += db;
  c += dc;
}

// One level of the view tree: a point in the view's bounds coordinates to its superview's.
Point toSuper(const View& v, const Point& p) {
  // The anchor is the point of the bounds that lies on the layer's position, and the transform
  // turns around it. For bounds (0, 0, 100, 50), anchor (0.5, 0.5), position (60, 40) and no
  // transform, the point (0, 0) becomes (-50, -25) from the anchor and (10, 15) in the superview.
  const Layer& l = v.layer();
  Rect b = l.bounds();
  Point anchor{b.origin.x + l.anchorPoint().x * b.size.width, b.origin.y + l.anchorPoint().y * b.size.height};
  Point q = l.transform().apply(Point{p.x - anchor.x, p.y - anchor.y});
  return {l.position().x + q.x, l.position().y + q.y};
}

// Undoes toSuper step by step in reverse order; the two must change together or conversions stop
// round-tripping.
Point fromSuper(const View& v, const Point& p) {
  const Layer& l = v.layer();
  Rect b = l.bounds();
  Point anchor{b.origin.x + l.anchorPoint().x * b.size.width, b.origin.y + l.anchorPoint().y * b.size.height};
  Point q = l.transform().inverted().apply(Point{p.x - l.position().x, p.y - l.position().y});
  return {q.x + anchor.x, q.y + anchor.y};
}

const View* rootOf(const View* v) {
  while (v->superviewPtr()) v = v->superviewPtr();
  return v;
}

// A point in the view's bounds to its root's bounds (and, across trees, the roots' shared space).
Point upToRoot(const View* v, Point p, bool throughRoot) {
  // The loop ends in the root's own bounds. The extra step through the root's position and
  // transform is wanted only when the other view hangs from a different root.
  for (; v->superviewPtr(); v = v->superviewPtr()) p = toSuper(*v, p);
  return throughRoot ? toSuper(*v, p) : p;
}

Point downFromRoot(const View* v, Point p, bool throughRoot) {
  std::vector<const View*> chain;
  for (const View* c = v; c; c = c->superviewPtr()) chain.push_back(c);
  // chain.back() is the root.
  if (throughRoot) p = fromSuper(*chain.back(), p);
  // Starts just below the root, as the point is already in the root's bounds: for a chain of
  // three, i takes the values 1 and 0.
  for (size_t i = chain.size() - 1; i-- > 0;) p = fromSuper(*chain[i], p);
  return p;
}

std::string fmtNumber(float v) {
  std::ostringstream out;
  // Negative zero equals zero, so it prints as "0" and not "-0".
  out << (v == 0 ? 0.0f : v);
  return out.str();
}

}  // namespace

View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
  layer_->view_ = this;
  layer_->setFrame(frame);
}

// Subviews and the layer are shared and may outlive this view, so their raw pointers to it are
// cleared.
View::~View() {
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  layer_->view_ = nullptr;
}

// --- geometry ---

void View::setFrame(const Rect& frame) {
  // The old values are read first because the layer turns the one frame into both a position and
  // bounds. Afterwards only the parts that really changed are noted, each with its former value: a
  // plain move notes the position alone.
  Rect old = this->frame();
  Rect oldBounds = bounds();
  Point oldCenter = center();
  layer_->setFrame(frame);
  if (!(center() == oldCenter)) noteAnimatedChange("position", oldCenter);
  if (!(this->frame().size == old.size)) noteAnimatedChange("bounds", oldBounds);
}

void View::setBounds(const Rect& bounds) {
  Rect old = this->bounds();
  layer_->setBounds(bounds);
  if (!(old == bounds)) noteAnimatedChange("bounds", old);
}

void View::setCenter(const Point& c) {
  if (c == center()) return;
  Point old = center();
  layer_->setPosition(c);
  noteAnimatedChange("position", old);
}

// Computed from size, centre and anchor, so a rotation or scale has no effect: size 100 by 50
// centred on (60, 40) with a middle anchor gives (10, 15, 100, 50).
Rect View::untransformedFrame() const {
  const Rect b = bounds();
  const Point p = center();
  const Point a = layer_->anchorPoint();
  return {p.x - a.x * b.width(), p.y - a.y * b.height(), b.width(), b.height()};
}

// The inverse of untransformedFrame. The bounds origin is kept, so scrolled content stays where it
// is, and the centre is worked out from the new size: x 10 and width 100 give 10 + 0.5 * 100 = 60.
void View::setUntransformedFrame(const Rect& frame) {
  Rect b = bounds();
  if (!(b.size == frame.size)) {
    b.size = frame.size;
    setBounds(b);
  }
  const Point a = layer_->anchorPoint();
  setCenter({frame.minX() + a.x * frame.width(), frame.minY() + a.y * frame.height()});
}

void View::setTransform(const AffineTransform& t) {
  if (t == transform()) return;
  AffineTransform old = transform();
  layer_->setTransform(t);
  noteAnimatedChange("transform", old);
}

void View::setAlpha(CGFloat a) {
  float old = alpha();
  layer_->setOpacity(a);
  // Compared with the value read back, not with the argument, so an assignment that leaves the
  // stored opacity as it was notes nothing.
  if (old != alpha()) noteAnimatedChange("opacity", static_cast<double>(old));
}

void View::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  layer_->setHidden(hidden);
  if (superview_) superview_->subviewHiddenDidChange(this);
}

void View::setBackgroundColor(std::optional<Color> color) {
  if (color == backgroundColor()) return;
  AnimationValue old;
  if (backgroundColor()) old = *backgroundColor();
  layer_->setBackgroundColor(std::move(color));
  noteAnimatedChange("backgroundColor", old);
}

Color View::defaultTintColor() { return Color::rgb(0, 122.0f / 255.0f, 1.0f); }

// The nearest colour set on the way up wins, the view's own first. Nothing is cached, so moving a
// view to another parent can change the answer.
Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->tintColor_) return *v->tintColor_;
  }
  return defaultTintColor();
}

void View::setTintColor(std::optional<Color> color) {
  if (color == tintColor_) return;
  tintColor_ = std::move(color);
  pictureChanged();  // the subtree's templates and controls take it
}

// --- the tree ---

ViewPtr View::superview() const {
  if (!superview_) return nullptr;
  return superview_->shared();
}

// Walks to the root on each call; a tree whose root is not a window has none.
Window* View::windowPtr() const {
  const View* root = rootOf(this);
  if (!root->isWindow()) return nullptr;
  return static_cast<Window*>(const_cast<View*>(root));
}

std::shared_ptr<Window> View::window() const {
  Window* w = windowPtr();
  if (!w) return nullptr;
  return std::static_pointer_cast<Window>(w->shared());
}

bool View::isDescendantOf(const View* view) const {
  if (!view) return false;
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

// Runs twice for a move: with willPhase before the links change, when windowPtr still answers the
// old window, and without it once they have changed. A view is told before its subviews in both
// phases.
void View::windowDidChange(Window* oldWindow, Window* newWindow, bool willPhase) {
  (void)oldWindow;
  if (willPhase) {
    willMoveToWindow(newWindow);
  } else {
    if (!newWindow) layer_->removeAllAnimations();
    // A view leaving its window takes that window's focus with it (its controller's too),
    // without asking.
    if (oldWindow && oldWindow != newWindow) {
      auto current = oldWindow->focus().current.lock();
      if (current && (current.get() == this || current == viewDelegate_.lock())) clearFirstResponder(oldWindow->focus());
    }
    didMoveToWindow();
    // Outside a window the safe area is zero: a view that joins one learns its insets.
    if (newWindow) safeAreaInsetsDidChange();
    // A setNeedsLayout made outside a window could post no pass, so the pass is posted on arrival.
    if (newWindow && needsLayout_) scheduleLayoutPass();
  }
  auto subs = subviews_;
  for (auto& sub : subs) sub->windowDidChange(oldWindow, newWindow, willPhase);
}

void View::insertAt(const ViewPtr& view, size_t index) {
  // A view cannot be put into itself or into its own descendant; that would close a loop and the
  // walks up the tree would never end.
  if (!view || view.get() == this || isDescendantOf(view.get())) return;
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    size_t old = static_cast<size_t>(it - subviews_.begin());
    // The argument may be a reference to the very slot being erased, so a copy holds the view.
    ViewPtr keep = view;
    subviews_.erase(it);
    // The index is meant for the list before the erase. Moving A to 2 in [A, B, C] leaves [B, C],
    // so 2 becomes 1 and the result is [B, A, C], still just before C.
    if (index > old) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<long>(index), keep);
    if (index != old) keep->pictureChanged();  // drawn in another order
    return;
  }
  ViewPtr keep = view;
  // Both windows and the old parent are read while the old link stands; once superview_ changes,
  // windowPtr would answer the new window.
  Window* oldWindow = view->windowPtr();
  Window* newWindow = windowPtr();
  View* oldSuper = view->superview_;
  // Where it showed is drawn again without it.
  if (oldWindow && oldWindow->frames()) oldWindow->frames()->markLeaving(view->layer());
  if (oldSuper) oldSuper->willRemoveSubview(view.get());
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) view->windowDidChange(oldWindow, newWindow, true);
  if (oldSuper) {
    auto& subs = oldSuper->subviews_;
    subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
    oldSuper->setNeedsLayout();
  }
  // Clamped only now, because the callbacks above may have shortened the list since the caller
  // worked out the index.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), keep);
  keep->superview_ = this;
  // A view that arrives needing layout, or with views under it that do, is laid out in this
  // tree's next pass.
  if (keep->needsLayout_ || keep->layoutBelow_) layoutBelow_ = true;
  if (oldWindow != newWindow) keep->windowDidChange(oldWindow, newWindow, false);
  keep->didMoveToSuperview();
  didAddSubview(keep.get());
  if (newWindow && newWindow->frames()) newWindow->frames()->markJoined(keep->layer());
  setNeedsLayout();
}

// For a view that is already a subview here this is a move to the end of the list, which is the
// front.
void View::addSubview(const ViewPtr& view) {
  insertAt(view, view && view->superview_ == this ? subviews_.size() : subviews_.size());
}

void View::insertSubview(const ViewPtr& view, size_t index) { insertAt(view, index); }

// The sibling's index is taken before any move; insertAt corrects it when the view comes from an
// earlier place in the same list. Without a matching sibling the view goes to the front.
void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
  auto it = sibling ? std::find(subviews_.begin(), subviews_.end(), sibling) : subviews_.end();
  if (it == subviews_.end()) {
    addSubview(view);
    return;
  }
  insertAt(view, static_cast<size_t>(it - subviews_.begin()) + 1);
}

// A missing sibling also puts the view at the front here, not at the back.
void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
  auto it = sibling ? std::find(subviews_.begin(), subviews_.end(), sibling) : subviews_.end();
  if (it == subviews_.end()) {
    addSubview(view);
    return;
  }
  insertAt(view, static_cast<size_t>(it - subviews_.begin()));
}

void View::bringSubviewToFront(const ViewPtr& view) {
  if (view && view->superview_ == this) insertAt(view, subviews_.size());
}

void View::sendSubviewToBack(const ViewPtr& view) {
  if (view && view->superview_ == this) insertAt(view, 0);
}

// Only the order changes, so a redraw is asked for but no layout; an index out of range does
// nothing.
void View::exchangeSubview(size_t i, size_t j) {
  if (i >= subviews_.size() || j >= subviews_.size()) return;
  std::swap(subviews_[i], subviews_[j]);
  pictureChanged();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // The parent's list may hold the last reference, and the callbacks after the erase still run on
  // this view, so a copy keeps it alive until the end.
  ViewPtr keep;
  for (auto& sub : parent->subviews_) {
    if (sub.get() == this) keep = sub;
  }
  if (!keep) return;
  Window* oldWindow = windowPtr();
  if (oldWindow && oldWindow->frames()) oldWindow->frames()->markLeaving(layer());
  parent->willRemoveSubview(this);
  willMoveToSuperview(nullptr);
  if (oldWindow) windowDidChange(oldWindow, nullptr, true);
  auto& subs = parent->subviews_;
  subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
  // The link is cut before the second phase, so the did callbacks find no superview and no window.
  superview_ = nullptr;
  if (oldWindow) windowDidChange(oldWindow, nullptr, false);
  didMoveToSuperview();
  parent->setNeedsLayout();
}

// Depth first, this view before its subviews and earlier subviews before later ones; with
// duplicate tags the first one met is returned.
ViewPtr View::viewWithTag(long t) {
  if (tag_ == t) return shared();
  for (auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(t)) return found;
  }
  return nullptr;
}

// --- layout ---

void View::boundsSizeDidChange(Size oldSize, Size newSize) {
  // Layout is due even when autoresizing is off. With it on, subviews are resized at once, ahead
  // of the pass, so layoutSubviews starts from adjusted frames.
  setNeedsLayout();
  if (!autoresizesSubviews_) return;
  auto subs = subviews_;
  for (auto& sub : subs) sub->applyAutoresizing(oldSize, newSize);
}

void View::applyAutoresizing(Size oldSuper, Size newSuper) {
  unsigned m = autoresizingMask_;
  if (m == kAutoresizingNone) return;
  Rect f = frame();
  // The right margin is not stored anywhere; it is derived from the old superview size so that it
  // can take its share. With left 20, width 280 and a superview going from 320 to 480, a flexible
  // width alone becomes 440 and both margins stay 20. If the right margin were flexible too, it
  // would take part of the 160.
  float left = f.origin.x, width = f.size.width, right = oldSuper.width - f.origin.x - f.size.width;
  distribute(newSuper.width - oldSuper.width, m & kAutoresizingFlexibleLeftMargin, left,
             m & kAutoresizingFlexibleWidth, width, m & kAutoresizingFlexibleRightMargin, right);
  float top = f.origin.y, height = f.size.height, bottom = oldSuper.height - f.origin.y - f.size.height;
  distribute(newSuper.height - oldSuper.height, m & kAutoresizingFlexibleTopMargin, top,
             m & kAutoresizingFlexibleHeight, height, m & kAutoresizingFlexibleBottomMargin, bottom);
  Rect next{left, top, width, height};
  if (!(next == f)) setFrame(next);
}

// Sets the mark on this view and a path of layoutBelow_ marks above it. Without that path a pass
// from the window would not descend this far.
void View::setNeedsLayout() {
  needsLayout_ = true;
  markAncestorsForLayout();
  scheduleLayoutPass();
  // A frame follows the pass; what the pass moves marks its own place.
  if (Window* w = windowPtr(); w && w->frames()) w->frames()->requestFrame();
}

// Asks for a redraw of this view's layer only, with no layout; outside a window, or in one without
// frames, it does nothing.
void View::pictureChanged() const {
  const View* root = rootOf(this);
  if (!root->isWindow()) return;
  if (WindowFrames* frames = static_cast<const Window*>(root)->frames()) frames->markLayer(*layer_);
}

void View::markAncestorsForLayout() {
  // Every ancestor up to the root, not only up to the first one already marked: a pass that
  // began lower down clears marks on its own way only, so a mark above proves nothing here.
  for (View* v = superview_; v; v = v->superview_) v->layoutBelow_ = true;
}

void View::scheduleLayoutPass() {
  Window* w = windowPtr();
  // The flag folds many requests into a single posted pass.
  if (!w || !World::exists() || w->layoutPassPosted_) return;
  std::weak_ptr<View> weak = w->shared();
  // A window that no shared pointer owns cannot be watched by the task. Returning before the flag
  // is set lets a later request still post.
  if (weak.expired()) return;
  w->layoutPassPosted_ = true;
  World::current().mainLoop().post([weak] {
    if (auto win = weak.lock()) {
      // Cleared before the layout runs, so a view marked during the pass can post the next one.
      win->layoutPassPosted_ = false;
      win->layoutIfNeeded();
    }
  });
}

// Starts from the topmost ancestor that needs layout itself, since its layout may resize
// everything below. With A above B above C, and A and C marked, a call on C starts at A. Ancestors
// that carry only layoutBelow_ do not move the start.
void View::layoutIfNeeded() {
  View* start = this;
  for (View* v = superview_; v; v = v->superview_) {
    if (v->needsLayout_) start = v;
  }
  ViewPtr keep = start->shared();  // the pass may remove views from the tree
  start->layoutTree();
}

void View::layoutTree() {
  if (needsLayout_) {
    // Cleared before layoutSubviews, so a request made inside it survives for another pass.
    // Constraints come after and work on the frames that layoutSubviews has left.
    needsLayout_ = false;
    ++layoutCount_;
    layoutSubviews();
    if (hasConstraintsToApply()) Constraint::applyConstraints(*this);
  }
  // A subtree where nothing needs layout is left alone. The mark is cleared before the
  // subviews are walked, so a view marked during the walk marks this one again and the next
  // pass comes back for it.
  if (!layoutBelow_) return;
  layoutBelow_ = false;
  auto subs = subviews_;
  for (auto& sub : subs) {
    // Laying out an earlier sibling may have moved this one to another parent, whose own pass then
    // takes care of it.
    if (sub->superview_ == this && (sub->needsLayout_ || sub->layoutBelow_)) sub->layoutTree();
  }
}

CGFloat View::systemSideMargin() {
  CGFloat width = World::exists() ? Screen::main().bounds().width() : Screen::kDefaultWidth;
  return width < kWideScreenWidth ? kNarrowSideMargin : kWideSideMargin;
}

EdgeInsets View::defaultLayoutMargins() const {
  // A view with a live controller gets side margins only, chosen by screen width; other views get
  // 8 on each edge.
  if (!viewDelegate_.expired()) return {0, systemSideMargin(), 0, systemSideMargin()};
  return {8, 8, 8, 8};
}

EdgeInsets View::layoutMargins() const {
  EdgeInsets m = ownLayoutMargins();
  if (insetsLayoutMarginsFromSafeArea) {
    EdgeInsets safe = safeAreaInsets();
    m.top += safe.top;
    m.left += safe.left;
    m.bottom += safe.bottom;
    m.right += safe.right;
  }
  if (preservesSuperviewLayoutMargins && superview_) {
    EdgeInsets outer = superview_->layoutMargins();
    Rect sb = superview_->bounds();
    Rect r = convertRectTo(bounds(), superview_);
    // Only the part of the superview's margin that reaches into this view counts. If the outer
    // left margin is 16 and the view starts 10 in, 6 remain, and its own margin wins when larger.
    // Distances are measured from the superview's bounds origin, which need not be zero.
    m.left = std::max(m.left, outer.left - (r.minX() - sb.minX()));
    m.top = std::max(m.top, outer.top - (r.minY() - sb.minY()));
    m.right = std::max(m.right, outer.right - (sb.maxX() - r.maxX()));
    m.bottom = std::max(m.bottom, outer.bottom - (sb.maxY() - r.maxY()));
  }
  return m;
}

void View::setLayoutMargins(const EdgeInsets& margins) {
  // Only an explicitly set value is compared, so the first call counts as a change even if it
  // repeats the default.
  if (layoutMargins_ && margins == *layoutMargins_) return;
  layoutMargins_ = margins;
  layoutMarginsDidChange();
  setNeedsLayout();
}

namespace {

// The insets that the safe rectangle (window space) cuts from a view's rectangle there.
EdgeInsets safeAreaInsetsWithin(const Rect& safe, const Rect& r) {
  // Each inset stays between zero and the view's own extent. If the safe area ends at 780, a view
  // from 0 to 100 gets a bottom inset of 0, while one from 790 to 850 computes 70 and gets 60, its
  // whole height.
  auto clampTo = [](float v, float hi) { return std::clamp(v, 0.0f, std::max(0.0f, hi)); };
  return {clampTo(safe.minY() - r.minY(), r.height()), clampTo(safe.minX() - r.minX(), r.width()),
          clampTo(r.maxY() - safe.maxY(), r.height()), clampTo(r.maxX() - safe.maxX(), r.width())};
}

}  // namespace

EdgeInsets View::safeAreaInsets() const {
  Window* w = windowPtr();
  if (!w) return {};
  if (w == this) return w->windowSafeAreaInsets();
  // Top-down from the window: each ancestor whose controller adds insets grows the safe
  // rectangle's margins inside it (a navigation bar under the status bar adds its height to
  // the status bar's, as on the platform).
  Rect safe = w->bounds().inset(w->windowSafeAreaInsets());
  std::vector<const View*> growing;
  for (const View* v = this; v && v != w; v = v->superview_) {
    // An ancestor that does not pass the safe area on leaves zero insets for all below it,
    // whatever they add themselves; the view's own setting is not asked.
    if (v != this && !v->passesSafeAreaToContent()) return {};
    if (!(v->addedSafeArea_ == EdgeInsets{})) growing.push_back(v);
  }
  // Collected from the inside out, so walked in reverse to apply the outermost first. With a
  // window inset of 20 on top and a full-size ancestor adding 44, the safe rectangle starts at 64,
  // and inner views measure against that.
  for (auto it = growing.rbegin(); it != growing.rend(); ++it) {
    const View* v = *it;
    // Converting to nullptr gives the root's bounds, the same space as the safe rectangle.
    const Rect r = v->convertRectTo(v->bounds(), nullptr);
    EdgeInsets in = safeAreaInsetsWithin(safe, r);
    const EdgeInsets& add = v->addedSafeArea_;
    in = {in.top + add.top, in.left + add.left, in.bottom + add.bottom, in.right + add.right};
    safe = {r.minX() + in.left, r.minY() + in.top, std::max(0.0f, r.width() - in.horizontal()),
            std::max(0.0f, r.height() - in.vertical())};
  }
  return safeAreaInsetsWithin(safe, convertRectTo(bounds(), nullptr));
}

void View::setAddedSafeAreaInsets(const EdgeInsets& insets) {
  if (insets == addedSafeArea_) return;
  addedSafeArea_ = insets;
  // Outside a window the insets are zero whatever is added; windowDidChange tells the view when it
  // joins one.
  if (windowPtr()) safeAreaDidChangeInTree();
}

void View::safeAreaDidChangeInTree() {
  safeAreaInsetsDidChange();
  setNeedsLayout();
  auto subs = subviews_;
  for (auto& sub : subs) {
    // The callback may have taken the subview out of this view; it is then no longer this walk's
    // concern.
    if (sub->superview_ == this) sub->safeAreaDidChangeInTree();
  }
}

Size View::sizeThatFits(const Size&) const { return bounds().size; }

// The base sizeThatFits answers the current bounds size, so an untransformed view changes only if
// a subclass overrides that. The origin stays put.
void View::sizeToFit() {
  Rect f = frame();
  Size s = sizeThatFits(f.size);
  setFrame({f.origin, s});
}

// The superview places this view, so it is the one that has to lay out again.
void View::invalidateIntrinsicContentSize() {
  if (superview_) superview_->setNeedsLayout();
}

// The comparison serves as the index: 1 for vertical, 0 otherwise. The setters and getters here
// share that order.
float View::contentHuggingPriority(LayoutAxis axis) const { return hugging_[axis == LayoutAxis::Vertical]; }
void View::setContentHuggingPriority(float p, LayoutAxis axis) { hugging_[axis == LayoutAxis::Vertical] = p; }
float View::contentCompressionResistancePriority(LayoutAxis axis) const {
  return compression_[axis == LayoutAxis::Vertical];
}
void View::setContentCompressionResistancePriority(float p, LayoutAxis axis) {
  compression_[axis == LayoutAxis::Vertical] = p;
}

void View::addConstraint(const std::shared_ptr<Constraint>& constraint) {
  if (!constraint) return;
  // A constraint has one holder at a time. The old holder must let go first, because
  // removeConstraint clears owner_ and would wipe the new owner if it ran later.
  if (auto holder = constraint->owner(); holder && holder.get() != this) holder->removeConstraint(constraint);
  if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end()) {
    constraints_.push_back(constraint);
  }
  constraint->owner_ = std::static_pointer_cast<View>(weak_from_this().lock());
  constraint->ownerLayoutChanged();
}

// Constraints held by direct subviews count too. Those held deeper are found when layoutTree
// reaches the view directly above their holder.
bool View::hasConstraintsToApply() const {
  if (!constraints_.empty()) return true;
  for (const auto& sub : subviews_) {
    if (!sub->constraints_.empty()) return true;
  }
  return false;
}

void View::addConstraints(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (const auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<Constraint>& constraint) {
  auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
  if (it == constraints_.end()) return;
  constraints_.erase(it);
  // Announced while owner_ still names this view, before the link that leads back to it is
  // dropped.
  constraint->ownerLayoutChanged();
  constraint->owner_.reset();
}

// The replacement takes the old one's place in the list, so the order of the others is kept. An
// unknown old constraint or a null replacement changes nothing.
void View::replaceConstraint(const std::shared_ptr<Constraint>& old, const std::shared_ptr<Constraint>& replacement) {
  auto it = std::find(constraints_.begin(), constraints_.end(), old);
  if (it == constraints_.end() || !replacement) return;
  *it = replacement;
  old->owner_.reset();
  replacement->owner_ = std::static_pointer_cast<View>(weak_from_this().lock());
  replacement->ownerLayoutChanged();
}

// --- coordinates ---

Point View::convertPointTo(const Point& point, const View* view) const {
  if (view == this) return point;
  // No target view means the root's bounds, without the root's own position.
  if (!view) return upToRoot(this, point, false);
  // Within one tree the two paths meet in the root's bounds. Across trees they meet one level
  // above the roots: with plain roots at (0, 0) and (100, 0), the point (120, 10) of the first is
  // (20, 10) in the second.
  bool sameTree = rootOf(this) == rootOf(view);
  Point shared = upToRoot(this, point, !sameTree);
  return downFromRoot(view, shared, !sameTree);
}

Point View::convertPointFrom(const Point& point, const View* view) const {
  if (view == this) return point;
  if (!view) return downFromRoot(this, point, false);
  return view->convertPointTo(point, this);
}

namespace {
// All four corners are needed, since a rotation changes which of them is outermost. A slanted
// rectangle gets a box larger than itself, so converting there and back need not restore the
// original.
Rect boundingBox(const Point (&p)[4]) {
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const auto& q : p) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}
}  // namespace

Rect View::convertRectTo(const Rect& rect, const View* view) const {
  // A null rectangle stays null; taking its corners through the conversion would turn it into an
  // ordinary one.
  if (rect.isNull()) return rect;
  Rect r = rect.standardized();
  Point corners[4] = {convertPointTo(r.origin, view), convertPointTo({r.maxX(), r.minY()}, view),
                      convertPointTo({r.minX(), r.maxY()}, view), convertPointTo({r.maxX(), r.maxY()}, view)};
  return boundingBox(corners);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const {
  if (rect.isNull()) return rect;
  Rect r = rect.standardized();
  Point corners[4] = {convertPointFrom(r.origin, view), convertPointFrom({r.maxX(), r.minY()}, view),
                      convertPointFrom({r.minX(), r.maxY()}, view), convertPointFrom({r.maxX(), r.maxY()}, view)};
  return boundingBox(corners);
}

// --- hit testing ---

bool View::pointInside(const Point& point, const Event*) const { return bounds().contains(point); }

ViewPtr View::hitTest(const Point& point, const Event* event) {
  // Any of these rules out the whole subtree, not just this view.
  if (isHidden() || alpha() < 0.01f || !userInteractionEnabled_) return nullptr;
  // Checked before the subviews, so a part of a subview sticking out of this view cannot be hit
  // unless pointInside is overridden to accept it.
  if (!pointInside(point, event)) return nullptr;
  auto subs = subviews_;
  // Last to first, because later subviews lie in front. The point is converted one level for each,
  // and the view itself answers when none of them does.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    Point local = fromSuper(**it, point);
    if (auto hit = (*it)->hitTest(local, event)) return hit;
  }
  return shared();
}

// --- responder ---

std::shared_ptr<Responder> View::nextResponder() const {
  // The controller comes before the superview, so events pass it on their way up from its root
  // view.
  if (auto controller = viewDelegate_.lock()) return controller;
  if (superview_) return superview_->weak_from_this().lock();
  return nullptr;
}

bool View::endEditing(bool force) {
  auto first = firstResponderBeside();
  auto* view = dynamic_cast<View*>(first.get());
  // Nothing to end counts as success: no first responder, one that is not a view, or one outside
  // this subtree.
  if (!view || !view->isDescendantOf(this)) return true;
  if (view->resignFirstResponder()) return true;
  // A view that refuses to resign makes the call fail, unless force is set; then the focus is
  // cleared without its consent.
  if (!force) return false;
  if (FocusHolder* holder = focusHolderOf(*view)) clearFirstResponder(*holder);
  return true;
}

// --- Window ---

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

void Window::setWindowSafeAreaInsets(const EdgeInsets& insets) {
  if (insets == safeInsets_) return;
  safeInsets_ = insets;
  // Views compute their insets from the window on demand, so the whole tree has to be told to ask
  // again.
  safeAreaDidChangeInTree();
}

void Window::setShowsStatusBar(bool shows) {
  if (shows == showsStatusBar_) return;
  showsStatusBar_ = shows;
  safeAreaDidChangeInTree();
}

// --- description ---

namespace {
// Writes one line per view, indented two spaces a level, with subviews following their parent. At
// depth 1, a hidden view's line has two spaces, the class name, "(0, 0, 100, 50)", any details and
// then "hidden".
void describeInto(const View& view, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  Rect f = view.frame();
  out += view.className();
  out += " (" + fmtNumber(f.origin.x) + ", " + fmtNumber(f.origin.y) + ", " + fmtNumber(f.size.width) + ", " +
         fmtNumber(f.size.height) + ")";
  std::string details = view.descriptionDetails();
  if (!details.empty()) out += " " + details;
  if (view.isHidden()) out += " hidden";
  out += "\n";
  for (auto& sub : view.subviewsForDescription()) {
    if (sub) describeInto(*sub, depth + 1, out);
  }
}
}  // namespace

std::string describeTree(const View& view) {
  std::string out;
  describeInto(view, 0, out);
  return out;
}

std::string describeTree(const ViewPtr& view) { return view ? describeTree(*view) : std::string(); }

}  // namespace melvo::platform
