#pragma once
// The headless view: a rectangle in a tree of views, with the platform's geometry,
// autoresizing, layout pass, hit testing and coordinate conversion, behaving for real so that
// the screens' layout code can be tested without a display.
//
// Views are shared: create them with View::create(frame), std::make_shared<T>(...) or
// View::make<T>(...) (which also runs didCreate(), for subclasses that build their content
// with virtual calls). A superview holds its subviews strongly; a subview knows its superview
// and window only weakly.
//
// Geometry lives in the view's layer (bounds, position = center, anchorPoint, transform); the
// frame is derived. A change of the bounds size marks the view as needing layout and resizes
// the subviews by their autoresizing masks.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/layer.h"
#include "platform/ui/responder.h"

namespace melvo::platform {

class View;
class Window;
class Constraint;
class DrawingContext;
using ViewPtr = std::shared_ptr<View>;

enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kAutoresizingFlexibleLeftMargin = 1u << 0,
  kAutoresizingFlexibleWidth = 1u << 1,
  kAutoresizingFlexibleRightMargin = 1u << 2,
  kAutoresizingFlexibleTopMargin = 1u << 3,
  kAutoresizingFlexibleHeight = 1u << 4,
  kAutoresizingFlexibleBottomMargin = 1u << 5,
  kAutoresizingFlexibleSize = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight,
};

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

enum class LayoutAxis { Horizontal, Vertical };

// The platform's "no intrinsic size in this dimension".
inline constexpr CGFloat kNoIntrinsicMetric = -1;
// Layout priorities (only the stack view reads them: no constraint solver).
inline constexpr float kLayoutPriorityRequired = 1000;
inline constexpr float kLayoutPriorityDefaultHigh = 750;
inline constexpr float kLayoutPriorityDefaultLow = 250;

// Animation options: the platform's bit layout.
enum AnimationOptions : unsigned {
  kAnimationLayoutSubviews = 1u << 0,
  kAnimationAllowUserInteraction = 1u << 1,
  kAnimationBeginFromCurrentState = 1u << 2,
  kAnimationRepeat = 1u << 3,
  kAnimationAutoreverse = 1u << 4,
  kAnimationOverrideInheritedDuration = 1u << 5,
  kAnimationOverrideInheritedCurve = 1u << 6,
  kAnimationAllowAnimatedContent = 1u << 7,
  kAnimationShowHideTransitionViews = 1u << 8,
  kAnimationOverrideInheritedOptions = 1u << 9,
  kAnimationCurveEaseInOut = 0u << 16,
  kAnimationCurveEaseIn = 1u << 16,
  kAnimationCurveEaseOut = 2u << 16,
  kAnimationCurveLinear = 3u << 16,
  kAnimationCurveMask = 0xFu << 16,
  kAnimationTransitionNone = 0u << 20,
  kAnimationTransitionFlipFromLeft = 1u << 20,
  kAnimationTransitionFlipFromRight = 2u << 20,
  kAnimationTransitionCurlUp = 3u << 20,
  kAnimationTransitionCurlDown = 4u << 20,
  kAnimationTransitionCrossDissolve = 5u << 20,
  kAnimationTransitionFlipFromTop = 6u << 20,
  kAnimationTransitionFlipFromBottom = 7u << 20,
  kAnimationTransitionMask = 0xFu << 20,
  kKeyframeCalculationLinear = 0u << 10,
  kKeyframeCalculationDiscrete = 1u << 10,
  kKeyframeCalculationPaced = 2u << 10,
  kKeyframeCalculationCubic = 3u << 10,
  kKeyframeCalculationCubicPaced = 4u << 10,
};

using AnimationBlock = std::function<void()>;
using AnimationCompletion = std::function<void(bool finished)>;

class View : public Responder {
 public:
  explicit View(const Rect& frame = Rect::zero());
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  static ViewPtr create(const Rect& frame = Rect::zero()) { return std::make_shared<View>(frame); }
  // make_shared<T>(args...) followed by didCreate().
  template <class T, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto view = std::make_shared<T>(std::forward<Args>(args)...);
    view->didCreate();
    return view;
  }

  // The platform's class name, used by describeTree and the appearance registry.
  virtual const char* className() const { return "View"; }
  // This view as a shared pointer (nullptr while it is being constructed or when it is not
  // owned by a shared_ptr).
  ViewPtr shared() { return std::static_pointer_cast<View>(weak_from_this().lock()); }
  std::shared_ptr<const View> shared() const {
    return std::static_pointer_cast<const View>(weak_from_this().lock());
  }

  // --- geometry ---
  Rect frame() const { return layer_->frame(); }
  void setFrame(const Rect& frame);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& bounds);
  Point center() const { return layer_->position(); }
  void setCenter(const Point& center);
  // The frame the view has without its transform: its bounds' size placed at its centre by its
  // layer's anchor point.
  Rect untransformedFrame() const;
  // Places the view at `frame` whatever its transform and anchor, by its bounds' size (their
  // origin kept) and its centre: a frame set on a transformed view (one sliding, lifted or
  // stretched for a moment) would keep the transform's offset or stretch once it ends.
  void setUntransformedFrame(const Rect& frame);
  AffineTransform transform() const { return layer_->transform(); }
  void setTransform(const AffineTransform& transform);

  // --- appearance ---
  CGFloat alpha() const { return layer_->opacity(); }
  void setAlpha(CGFloat alpha);
  bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool hidden);
  const std::optional<Color>& backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<Color> color);
  // The tint: the view's own, else its superview's, else the platform's default blue.
  Color tintColor() const;
  const std::optional<Color>& ownTintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  static Color defaultTintColor();
  ContentMode contentMode() const { return contentMode_; }
  virtual void setContentMode(ContentMode mode) { contentMode_ = mode; }
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  bool isOpaque() const { return layer_->isOpaque; }
  void setOpaque(bool opaque) { layer_->isOpaque = opaque; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  Layer& layer() const { return *layer_; }
  const LayerPtr& layerPtr() const { return layer_; }

  // --- accessibility ---
  bool isAccessibilityElement() const { return accessibilityElement_; }
  void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }
  std::string accessibilityLabel;
  std::string accessibilityValue;
  std::string accessibilityIdentifier;
  std::string accessibilityHint;
  unsigned accessibilityTraits = 0;
  bool accessibilityElementsHidden = false;

  // --- the tree ---
  const std::vector<ViewPtr>& subviews() const { return subviews_; }
  ViewPtr superview() const;
  View* superviewPtr() const { return superview_; }
  // The window the view is in (the root of its tree when that is a Window), or nullptr.
  std::shared_ptr<Window> window() const;
  Window* windowPtr() const;
  // Adds the view on top (moving it to the top when it is already a subview; taking it out of
  // its old superview otherwise). Adding the view to itself or to one of its own subviews is
  // refused: nothing happens.
  void addSubview(const ViewPtr& view);
  // Index past the end appends.
  void insertSubview(const ViewPtr& view, size_t index);
  // When sibling is not a subview, the view is added on top.
  void insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling);
  void insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling);
  void bringSubviewToFront(const ViewPtr& view);
  void sendSubviewToBack(const ViewPtr& view);
  void exchangeSubview(size_t index1, size_t index2);
  void removeFromSuperview();
  bool isDescendantOf(const View* view) const;
  // Depth first, the view itself first; nullptr when none has the tag.
  ViewPtr viewWithTag(long tag);

  // --- hooks for subclasses ---
  virtual void didCreate() {}
  virtual void awakeFromNib() {}
  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) { (void)subview; }
  virtual void willRemoveSubview(View* subview) { (void)subview; }
  // A subview was hidden or shown.
  virtual void subviewHiddenDidChange(View* subview) { (void)subview; }
  virtual bool isWindow() const { return false; }

  // --- layout ---
  // Lays out the subviews; the default does nothing (autoresizing has already been applied).
  virtual void layoutSubviews() {}
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Runs the layout pass now: from the topmost ancestor that needs layout, layoutSubviews()
  // of every view that needs it, top-down.
  void layoutIfNeeded();
  void setNeedsDisplay() {
    ++displayRequests_;
    pictureChanged();
  }
  // What the view shows may have changed: its window needs a frame (window_host.h). Cheap
  // while no window has a frame handler.
  void pictureChanged() const;
  // Sets a field the view draws, marking its picture when the value changed.
  template <class T, class U>
  void setDrawn(T& field, U&& value) {
    if (field == value) return;
    field = std::forward<U>(value);
    pictureChanged();
  }
  int displayRequests() const { return displayRequests_; }
  // Counts layoutSubviews() calls made by the layout pass (for tests).
  int layoutCount() const { return layoutCount_; }

  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }
  bool translatesAutoresizingMaskIntoConstraints = true;

  // The margins in force: the view's own (setLayoutMargins) or its kind's default, measured
  // from the safe area with insetsLayoutMarginsFromSafeArea (the default: the safe-area insets
  // are added edge by edge); then, with preservesSuperviewLayoutMargins, on each edge at least
  // the part of the superview's margin that reaches into this view.
  EdgeInsets layoutMargins() const;
  void setLayoutMargins(const EdgeInsets& margins);
  // The margins set on the view, else its kind's default (no inheritance, no safe area).
  EdgeInsets ownLayoutMargins() const { return layoutMargins_ ? *layoutMargins_ : defaultLayoutMargins(); }
  // Every view: 8 on each side; a controller's root view: 0 at the top and bottom and the
  // system side margin on the left and right; tables and collection views: 8 at the top and
  // bottom and the side margin (they override this).
  virtual EdgeInsets defaultLayoutMargins() const;
  // The platform's side margin of full-width views: 16 points on screens narrower than 414
  // points, 20 from 414 on (the main screen's width).
  static CGFloat systemSideMargin();
  // 8 at the top and bottom, the side margin left and right (tables, collections, cells).
  static EdgeInsets fullWidthLayoutMargins() { return {8, systemSideMargin(), 8, systemSideMargin()}; }
  static constexpr CGFloat kNarrowSideMargin = 16;
  static constexpr CGFloat kWideSideMargin = 20;
  static constexpr CGFloat kWideScreenWidth = 414;
  bool preservesSuperviewLayoutMargins = false;
  bool insetsLayoutMarginsFromSafeArea = true;
  virtual void layoutMarginsDidChange() {}
  // The part of the unsafe edges that overlaps this view (zero outside a window): the window's
  // (status bar, home indicator), grown on each ancestor (and this view) by the insets its
  // controller adds to its root view (the bars of its containers, additionalSafeAreaInsets).
  EdgeInsets safeAreaInsets() const;
  Rect safeAreaLayoutFrame() const { return bounds().inset(safeAreaInsets()); }
  // Called on every view of the tree when the safe area may have changed: the window's insets,
  // a controller's added insets, or the view joining a window.
  virtual void safeAreaInsetsDidChange() {}
  // Whether the views under this one get a safe area (scroll views that adjust their insets
  // to it keep it).
  virtual bool passesSafeAreaToContent() const { return true; }
  // A bar that stands over a screen's content (navigation and tab bars, a mini player): what
  // it covers of a text or picture at rest is cut off (see picture_faults.h).
  bool coversContentAsBar = false;
  // The insets a view controller adds to its root view's safe area (ViewController keeps it:
  // its containers' bars plus its additionalSafeAreaInsets). A change tells the tree.
  EdgeInsets addedSafeAreaInsets() const { return addedSafeArea_; }
  void setAddedSafeAreaInsets(const EdgeInsets& insets);

  // The size that fits in the given space; the default answers the current bounds size.
  virtual Size sizeThatFits(const Size& size) const;
  // Sets the size to sizeThatFits(current size), keeping the frame's origin.
  virtual void sizeToFit();
  // The natural size, or kNoIntrinsicMetric in a dimension without one.
  virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
  void invalidateIntrinsicContentSize();
  // The first and last baselines of the view at the size, from its top (stack views align
  // on them). A view without text answers its bottom edge for both.
  virtual CGFloat firstBaselineFromTop(const Size& size) const { return size.height; }
  virtual CGFloat lastBaselineFromTop(const Size& size) const { return size.height; }
  float contentHuggingPriority(LayoutAxis axis) const;
  void setContentHuggingPriority(float priority, LayoutAxis axis);
  float contentCompressionResistancePriority(LayoutAxis axis) const;
  void setContentCompressionResistancePriority(float priority, LayoutAxis axis);

  // Constraints held by this view (see constraint.h: evaluated in the layout pass after
  // layoutSubviews). Adding or removing one lays the view out again.
  const std::vector<std::shared_ptr<Constraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<Constraint>& constraint);
  void addConstraints(const std::vector<std::shared_ptr<Constraint>>& constraints);
  void removeConstraint(const std::shared_ptr<Constraint>& constraint);
  // Puts replacement where old was (nothing when old is not held here).
  void replaceConstraint(const std::shared_ptr<Constraint>& old, const std::shared_ptr<Constraint>& replacement);

  // --- coordinates ---
  // Between this view's bounds and another view's (nullptr: the window, or the root of this
  // view's tree when it is not in a window). Views of different trees meet in their roots'
  // coordinates.
  Point convertPointTo(const Point& point, const View* view) const;
  Point convertPointFrom(const Point& point, const View* view) const;
  Rect convertRectTo(const Rect& rect, const View* view) const;
  Rect convertRectFrom(const Rect& rect, const View* view) const;
  Point convert(const Point& point, const View* to) const { return convertPointTo(point, to); }
  Rect convert(const Rect& rect, const View* to) const { return convertRectTo(rect, to); }

  // --- hit testing ---
  // The deepest visible, interactive view under the point (in this view's coordinates):
  // hidden views, views with alpha below 0.01 and views with user interaction off are skipped
  // with their subviews; subviews are tried from the top (last) down.
  virtual ViewPtr hitTest(const Point& point, const Event* event = nullptr);
  virtual bool pointInside(const Point& point, const Event* event = nullptr) const;

  // --- responder ---
  std::shared_ptr<Responder> nextResponder() const override;
  Window* responderWindow() const override { return windowPtr(); }
  // A view controller sets itself here for its root view so that it joins the responder chain.
  void setViewDelegate(const std::weak_ptr<Responder>& controller) { viewDelegate_ = controller; }
  std::shared_ptr<Responder> viewDelegate() const { return viewDelegate_.lock(); }
  // Resigns the first responder found in this view's subtree; force ignores refusals.
  bool endEditing(bool force);

  // --- drawing (see view_renderer.h) ---
  // Draws the view's own content in its bounds' coordinates, as the platform's drawRect: does:
  // after the background and the kit's own content of the view's class, before its sublayers
  // and subviews. `rect` is the part of the bounds being drawn. The default draws nothing.
  virtual void draw(DrawingContext& ctx, const Rect& rect) const {
    (void)ctx;
    (void)rect;
  }
  // Whether the class draws in `draw` (a class that overrides it says so here): what it draws
  // may reach a little past its bounds (text, strokes), and a frame's damage reaches that far.
  virtual bool hasOwnDrawing() const { return false; }

  // --- description ---
  // Extra words describeTree() writes after the class name and frame (texts, image names).
  virtual std::string descriptionDetails() const { return ""; }
  // The views describeTree() descends into (the subviews by default).
  virtual std::vector<ViewPtr> subviewsForDescription() const { return subviews_; }

  // --- animations (see animation.h: AnimationRecorder) ---
  // The changes run at once, so the final values are in place when these return. The
  // completion runs on the main loop at now + delay + duration of the World's clock with
  // finished = true, or earlier with finished = false when an animation of the block is
  // removed first (the layer's animations removed, the view taken out of its window, another
  // animation of the same property replacing it). Each call is recorded.
  static void animate(double duration, const AnimationBlock& changes, AnimationCompletion completion = nullptr);
  static void animate(double duration, double delay, unsigned options, const AnimationBlock& changes,
                      AnimationCompletion completion = nullptr);
  // Spring: damping ratio (0..1) and initial velocity.
  static void animate(double duration, double delay, double damping, double velocity, unsigned options,
                      const AnimationBlock& changes, AnimationCompletion completion = nullptr);
  // Keyframes: the changes call addKeyframe() (whose own changes also run at once).
  static void animateKeyframes(double duration, double delay, unsigned options, const AnimationBlock& changes,
                               AnimationCompletion completion = nullptr);
  static void addKeyframe(double relativeStartTime, double relativeDuration, const AnimationBlock& changes);
  // A transition of the view's content (options pick the kind, e.g. cross dissolve).
  static void transition(const ViewPtr& view, double duration, unsigned options, const AnimationBlock& changes,
                         AnimationCompletion completion = nullptr);
  // Replaces fromView by toView in fromView's superview (or, with kAnimationShowHideTransitionViews,
  // hides fromView and shows toView).
  static void transition(const ViewPtr& fromView, const ViewPtr& toView, double duration, unsigned options,
                         AnimationCompletion completion = nullptr);
  // Runs the changes with no animation, even inside an animation block.
  static void performWithoutAnimation(const AnimationBlock& changes);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  // The duration of the animation block being run, 0 outside one.
  static double inheritedAnimationDuration();

  // Registers a change of an animatable property inside an animation block (the setters of
  // frame, bounds, center, transform, alpha and backgroundColor call it; subclasses with
  // animatable properties of their own may too). `from`, the value before the change, lets
  // the renderer draw the property part way while the animation runs.
  void noteAnimatedChange(const char* keyPath, const AnimationValue& from = {});

 protected:
  // safeAreaInsetsDidChange on the view and every view under it, each laid out again.
  void safeAreaDidChangeInTree();

 private:
  friend class Layer;
  void boundsSizeDidChange(Size oldSize, Size newSize);
  void applyAutoresizing(Size oldSuperSize, Size newSuperSize);
  void insertAt(const ViewPtr& view, size_t index);
  void detachFromSuperview(bool notify);
  void windowDidChange(Window* oldWindow, Window* newWindow, bool willPhase);
  void layoutTree();
  void markAncestorsForLayout();
  void scheduleLayoutPass();
  bool hasConstraintsToApply() const;

  LayerPtr layer_;
  std::vector<ViewPtr> subviews_;
  View* superview_ = nullptr;  // the superview clears it when it goes
  std::weak_ptr<Responder> viewDelegate_;
  std::optional<Color> tintColor_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  bool accessibilityElement_ = false;
  long tag_ = 0;
  unsigned autoresizingMask_ = kAutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  bool layoutBelow_ = false;  // a view under this one may need layout
  bool layoutPassPosted_ = false;  // windows: a layout pass is waiting on the main loop
  int layoutCount_ = 0;
  int displayRequests_ = 0;
  std::optional<EdgeInsets> layoutMargins_;
  EdgeInsets addedSafeArea_;
  float hugging_[2] = {kLayoutPriorityDefaultLow, kLayoutPriorityDefaultLow};
  float compression_[2] = {kLayoutPriorityDefaultHigh, kLayoutPriorityDefaultHigh};
  std::vector<std::shared_ptr<Constraint>> constraints_;
};

// Indented lines, one per view: class name, frame, the details of labels, buttons, fields and
// images, and "hidden" for hidden views. Indent: two spaces per level.
std::string describeTree(const View& view);
std::string describeTree(const ViewPtr& view);

}  // namespace melvo::platform
