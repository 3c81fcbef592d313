#pragma once
// The layer behind every view, and free-standing layers (gradients, shapes, masks). A view's
// geometry lives in its layer, as on the platform: bounds, position (the view's centre),
// anchorPoint and transform; the frame is derived from them. Changing the anchor point of a
// view's layer therefore moves the frame, and view code that wants to keep a view in place
// compensates by moving the position.
//
// Layers also hold keyed animations: the records the animation machinery and the system's
// own code (spinners, pulses) attach. Animations never change the model values; removing an
// animation before it ends reports finished = false to its owner.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "melvo/time.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

namespace melvo::platform {

class View;
class Layer;
class DrawingContext;
using LayerPtr = std::shared_ptr<Layer>;

// A value an animation moves between.
using AnimationValue = std::variant<std::monostate, double, Point, Size, Rect, Color, AffineTransform>;

enum class TimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };
enum class FillMode { Removed, Forwards, Backwards, Both };

// The part of a layer's look an animation's key path names (None: a key path the picture does
// not draw: a transition's, a group's, one of the app's own).
enum class LookPart {
  None,
  Position,
  PositionX,
  PositionY,
  Bounds,
  BoundsOrigin,
  BoundsSize,
  BoundsWidth,
  BoundsHeight,
  AnchorPoint,
  Transform,
  Rotation,
  Scale,
  ScaleX,
  ScaleY,
  TranslationX,
  TranslationY,
  Opacity,
  BackgroundColor,
};
// The part the key path names ("position.x", "transform.rotation.z", ...).
LookPart lookPartOf(std::string_view keyPath);

// A keyed layer animation (basic, spring, keyframe, transition or group, told by `kind`). Made for
// one key path, kept for its life: the part of the look it moves is read from the path once, when
// it is made, so a frame that draws it compares no strings.
struct LayerAnimation {
  enum class Kind { Basic, Spring, Keyframe, Transition, Group };
  explicit LayerAnimation(std::string keyPath = {});
  const std::string& keyPath() const { return keyPath_; }
  LookPart part() const { return part_; }

  Kind kind = Kind::Basic;
  AnimationValue fromValue;
  AnimationValue toValue;
  AnimationValue byValue;
  std::vector<AnimationValue> values;  // keyframes
  std::vector<double> keyTimes;
  double duration = 0.25;  // 0 means the default 0.25
  double beginTime = 0;    // offset after the moment it is added
  float repeatCount = 0;   // std::numeric_limits<float>::max() repeats for ever
  bool autoreverses = false;
  bool cumulative = false;
  bool additive = false;
  bool removedOnCompletion = true;
  FillMode fillMode = FillMode::Removed;
  TimingFunction timing = TimingFunction::Default;
  double damping = 0;          // spring
  double initialVelocity = 0;  // spring
  std::string transitionType;  // transition: "fade", "push", "moveIn", "reveal", a flip name
  std::string transitionSubtype;

  // Called once when the animation stops: finished = true when it ran to its end, false when it
  // was removed (or replaced under its key) first. Runs on the main loop.
  std::function<void(bool finished)> didStop;

  // The length of one pass, and of the whole run (infinite for endless repeats).
  double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
  double totalDuration() const;
  bool isEndless() const;

 private:
  std::string keyPath_;
  LookPart part_ = LookPart::None;
};
using LayerAnimationPtr = std::shared_ptr<LayerAnimation>;

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer();
  virtual ~Layer();
  static LayerPtr create() { return std::make_shared<Layer>(); }

  // The platform's class name, for descriptions ("Layer", "GradientLayer", "ShapeLayer").
  virtual const char* className() const { return "Layer"; }

  // --- geometry ---
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point position() const { return position_; }
  void setPosition(const Point& position);
  // Unit coordinates of the point of the bounds that sits at the position; default (0.5, 0.5).
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(const Point& anchorPoint);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);
  // Derived from bounds, position, anchorPoint and transform (the bounding box when transformed).
  Rect frame() const;
  // Sets bounds size and position so that frame() answers the rectangle (identity transform);
  // with a transform in force, only the position moves so that the frame's centre is kept.
  void setFrame(const Rect& frame);
  // The drawing order among siblings (higher on top; equal ones keep their order).
  float zPosition() const { return zPosition_; }
  void setZPosition(float z);

  // --- appearance ---
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  float opacity() const { return opacity_; }
  void setOpacity(float opacity);
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);

  // What the layer shows past its geometry. Each setter that changes a value marks the layer's
  // window (window_frames.h), as every setter of what a layer shows does.
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius);
  unsigned maskedCorners() const { return maskedCorners_; }  // RectCorner bits
  void setMaskedCorners(unsigned corners);
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat width);
  // None: opaque black, as on the platform.
  const std::optional<Color>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<Color> color);
  // None: opaque black.
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  CGFloat shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(CGFloat radius);
  float shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(float opacity);
  const std::optional<Path>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<Path> path);
  // The picture the layer shows in its bounds. Setting a picture marks even when it is the one
  // held: its maker may have drawn new pixels into it.
  const ImagePtr& contents() const { return contents_; }
  void setContents(ImagePtr contents);
  bool shouldRasterize = false;
  CGFloat rasterizationScale = 1;
  bool isOpaque = false;
  std::string name;

  // The layer whose alpha masks this one (a ShapeLayer path, a GradientLayer, or a layer
  // with an image as contents). Setting it detaches the mask from any superlayer. What a mask
  // changes marks the layer it masks.
  const LayerPtr& mask() const { return mask_; }
  void setMask(LayerPtr mask);

  // --- sublayers (in drawing order: last on top) ---
  const std::vector<LayerPtr>& sublayers() const { return sublayers_; }
  LayerPtr superlayer() const;
  // Removes the layer from its old superlayer first. Adding a layer to itself or to one of its
  // own sublayers is refused (nothing happens).
  void addSublayer(const LayerPtr& layer);
  // Index past the end appends.
  void insertSublayer(const LayerPtr& layer, size_t index);
  void insertSublayerBelow(const LayerPtr& layer, const LayerPtr& sibling);
  void insertSublayerAbove(const LayerPtr& layer, const LayerPtr& sibling);
  void removeFromSuperlayer();
  // The first direct sublayer with that name, or nullptr; and every one of them.
  LayerPtr sublayerNamed(const std::string& name) const;
  std::vector<LayerPtr> sublayersNamed(const std::string& name) const;
  // Removes the first direct sublayer with that name; false when there is none.
  bool removeSublayerNamed(const std::string& name);

  // The view whose layer this is, or nullptr for free-standing layers.
  View* owningView() const { return view_; }
  // The superlayer of a free-standing layer (a view's layer has none: its view's superview's
  // layer holds it), without a reference.
  Layer* superlayerPtr() const { return superlayer_; }

  // --- content a layer class draws itself (a player's video picture) ---
  // The renderer draws it after the contents image, in the bounds' space, clipped when the
  // layer masks to its bounds.
  virtual bool drawsOwnContent() const { return false; }
  virtual void drawOwnContent(DrawingContext& /*ctx*/, const Rect& /*bounds*/) const {}

 protected:
  // Called after the layer was put into a superlayer, moved or taken out of it (also when its
  // superlayer goes).
  virtual void superlayerChanged() {}
  // What the layer shows changed: its window's frame damages its place (window_frames.h).
  void pictureChanged() const;
  // Sets the field and marks the layer when the value changed.
  template <class T, class U>
  void setShown(T& field, U&& value) {
    if (field == value) return;
    field = std::forward<U>(value);
    pictureChanged();
  }

 public:

  // --- keyed animations ---
  // Adds (a copy of) the animation under the key, replacing (and stopping, finished = false) any
  // animation under the same key. An empty key gets a unique generated one. A finite animation
  // with removedOnCompletion ends by itself at now + beginTime + total duration on the World's
  // clock (finished = true).
  void addAnimation(const LayerAnimation& animation, const std::string& key);
  void addAnimation(LayerAnimationPtr animation, const std::string& key);
  LayerAnimationPtr animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  bool hasAnimations() const { return !animations_.empty(); }
  // The World's time at which the animation under the key was added (nothing when none is):
  // with its beginTime and duration, where it stands now.
  std::optional<MonotonicTime> animationAddedAt(const std::string& key) const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  // Visits each animation with the World's time it was added, in the order they were added.
  template <class Visit>
  void forEachAnimation(Visit&& visit) const {
    for (const Keyed& keyed : animations_) visit(*keyed.animation, keyed.addedAt);
  }

  // The value an animation key path reads from the model ("opacity", "position", "bounds",
  // "bounds.size", "transform", "backgroundColor", "cornerRadius", "shadowOpacity").
  AnimationValue valueForKeyPath(std::string_view keyPath) const;

 private:
  friend class View;
  struct Keyed {
    std::string key;
    LayerAnimationPtr animation;
    uint64_t serial = 0;
    MonotonicTime addedAt;  // the World's time when it was added
  };
  void geometryWillChange(Rect oldBounds);
  void stopAnimation(Keyed keyed, bool finished);
  void finishAnimation(uint64_t serial);
  bool isAncestorOrSelf(const Layer* other) const;

  // The layer a mask layer masks (its marks are that layer's).
  const Layer& markedAs() const;

  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5f, 0.5f};
  AffineTransform transform_;
  bool hidden_ = false;
  float opacity_ = 1;
  std::optional<Color> backgroundColor_;
  bool masksToBounds_ = false;
  float zPosition_ = 0;
  CGFloat cornerRadius_ = 0;
  unsigned maskedCorners_ = kAllCorners;
  CGFloat borderWidth_ = 0;
  std::optional<Color> borderColor_;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -3};
  CGFloat shadowRadius_ = 3;
  float shadowOpacity_ = 0;
  std::optional<Path> shadowPath_;
  ImagePtr contents_;
  LayerPtr mask_;
  Layer* masked_ = nullptr;  // the layer this one masks; cleared when it lets go
  std::vector<LayerPtr> sublayers_;
  Layer* superlayer_ = nullptr;  // cleared by the superlayer when it goes
  View* view_ = nullptr;         // set by the owning view, cleared when it goes
  std::vector<Keyed> animations_;
  uint64_t nextSerial_ = 1;
};

// An axial gradient: colours at locations (evenly spread when none are given), from
// startPoint to endPoint in unit coordinates of the bounds.
class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> create() { return std::make_shared<GradientLayer>(); }
  const char* className() const override { return "GradientLayer"; }
  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> colors) { setShown(colors_, std::move(colors)); }
  const std::vector<float>& locations() const { return locations_; }  // empty: evenly spread
  void setLocations(std::vector<float> locations) { setShown(locations_, std::move(locations)); }
  Point startPoint() const { return startPoint_; }
  void setStartPoint(Point point) { setShown(startPoint_, point); }
  Point endPoint() const { return endPoint_; }
  void setEndPoint(Point point) { setShown(endPoint_, point); }
  std::string type = "axial";
  // The colour at a unit position along the gradient axis (linear blend between stops).
  std::optional<Color> colorAt(float t) const;

 private:
  std::vector<Color> colors_;
  std::vector<float> locations_;
  Point startPoint_{0.5f, 0.0f};
  Point endPoint_{0.5f, 1.0f};
};

// A path drawn as a layer; as a mask, its fill decides what shows.
class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> create() { return std::make_shared<ShapeLayer>(); }
  const char* className() const override { return "ShapeLayer"; }
  const Path& path() const { return path_; }
  void setPath(Path path) { setShown(path_, std::move(path)); }
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color) { setShown(fillColor_, color); }
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> color) { setShown(strokeColor_, color); }
  CGFloat lineWidth() const { return lineWidth_; }
  void setLineWidth(CGFloat width) { setShown(lineWidth_, width); }
  // Kept, not drawn.
  std::string fillRule = "non-zero";
  float strokeStart = 0;
  float strokeEnd = 1;

 private:
  Path path_;
  std::optional<Color> fillColor_ = Color::blackColor();
  std::optional<Color> strokeColor_;
  CGFloat lineWidth_ = 1;
};

}  // namespace melvo::platform
