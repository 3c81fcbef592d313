/*
 * Keeps a tree of layers, tells the owning window's frames what to redraw, and runs the lifetime
 * of keyed animations. Setters compare, store and then call pictureChanged, which climbs
 * superlayers to the nearest view's layer and marks the change in that view's window; a mask marks
 * the layer it masks instead. Parents own sublayers and masks through shared pointers, while the
 * pointers back are raw, so whoever lets go must clear them. An animation leaves the list by its
 * timer, by removal, by replacement under its key or with the layer, and is taken out before its
 * didStop can run.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "platform/ui/window_frames.h"

namespace melvo::platform {

namespace {

// Without a World the task runs before this returns, so a caller must have finished its own
// changes to the layer first: the task may call back into it.
void postToMain(std::function<void()> task) {
  if (World::exists()) {
    World::current().mainLoop().post(std::move(task));
  } else {
    task();
  }
}

}  // namespace

// A repeatCount of 0 or less counts as one pass, and autoreversing doubles each pass. A duration
// of 0 with repeatCount 2 and autoreverses gives 0.25 * 2 * 2 = 1 second.
double LayerAnimation::totalDuration() const {
  if (isEndless()) return std::numeric_limits<double>::infinity();
  double passes = repeatCount > 0 ? repeatCount : 1;
  return effectiveDuration() * passes * (autoreverses ? 2 : 1);
}

bool LayerAnimation::isEndless() const {
  return repeatCount >= std::numeric_limits<float>::max() || std::isinf(repeatCount);
}

Layer::Layer() = default;

Layer::~Layer() {
  // The mask may have been given to another layer since, which then holds masked_; only a pointer
  // still naming this layer is cleared.
  if (mask_ && mask_->masked_ == this) mask_->masked_ = nullptr;
  for (auto& sub : sublayers_) {
    // Cleared before the hook runs: a sublayer asking for superlayer() there would otherwise call
    // shared_from_this on a layer already being destroyed, which throws.
    sub->superlayer_ = nullptr;
    sub->superlayerChanged();
  }
  // Animations still attached stop unfinished; their owners hear of it on the main loop.
  auto pending = std::move(animations_);
  animations_.clear();
  for (auto& keyed : pending) {
    if (keyed.animation->didStop) {
      auto stop = keyed.animation->didStop;
      // The task holds a copy of the callback and nothing of the layer, which is gone by the time
      // it runs. Without a World nothing is called here, unlike in postToMain.
      if (World::exists()) World::current().mainLoop().post([stop] { stop(false); });
    }
  }
}

Rect Layer::frame() const {
  Size size = bounds_.size;
  if (transform_.isIdentity()) {
    return {position_.x - anchorPoint_.x * size.width, position_.y - anchorPoint_.y * size.height, size.width,
            size.height};
  }
  // The rectangle is laid around the anchor point at (0, 0), so the transform turns and scales
  // about the anchor; the position is added afterwards. The origin of the bounds plays no part in
  // the frame.
  Rect local{-anchorPoint_.x * size.width, -anchorPoint_.y * size.height, size.width, size.height};
  Rect r = transform_.apply(local);
  return r.offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const Rect& frame) {
  Rect f = frame.standardized();
  if (!transform_.isIdentity()) {
    Rect current = this->frame();
    // The requested size is not used here: the position moves by the distance between the two
    // centres, and bounds and transform stay as they are.
    setPosition({position_.x + (f.midX() - current.midX()), position_.y + (f.midY() - current.midY())});
    return;
  }
  Rect newBounds{bounds_.origin, f.size};
  // The inverse of frame(): with anchor (0.5, 0.5), a frame at (10, 20) of 100 by 40 gives
  // position (60, 40). The position goes first, so that when setBounds tells the view of its new
  // size the frame is already final.
  setPosition({f.origin.x + anchorPoint_.x * f.size.width, f.origin.y + anchorPoint_.y * f.size.height});
  setBounds(newBounds);
}

void Layer::geometryWillChange(Rect) {}

namespace {

// The frames of the window the layer is in; nullptr when none keeps them.
WindowFrames* framesOf(const Layer& start) {
  // A free-standing layer has no view of its own, so the climb goes on to the first superlayer
  // that has one. A tree that hangs under no view has no frames, and its changes mark nothing.
  const Layer* layer = &start;
  while (layer && !layer->owningView()) layer = layer->superlayerPtr();
  if (!layer) return nullptr;
  Window* window = layer->owningView()->windowPtr();
  return window ? window->frames() : nullptr;
}

}  // namespace

const Layer& Layer::markedAs() const {
  const Layer* layer = this;
  // A mask can have a mask, so the walk follows the chain. The limit of 8 steps ends it when two
  // layers mask each other, which setMask does not refuse.
  for (int depth = 0; layer->masked_ && depth < 8; ++depth) layer = layer->masked_;
  return *layer;
}

void Layer::pictureChanged() const {
  const Layer& marked = markedAs();
  if (WindowFrames* frames = framesOf(marked)) frames->markLayer(marked);
}

void Layer::setBounds(const Rect& bounds) {
  Rect old = bounds_;
  bounds_ = bounds;
  if (!(old == bounds)) {
    // A mask has no pixels of its own to move, so even a change of origin alone marks the layer it
    // masks.
    if (masked_) {
      pictureChanged();
    } else if (WindowFrames* frames = framesOf(*this)) {
      // The origin alone moved: a scroll, whose pixels the frame may move.
      if (old.size == bounds.size) {
        frames->markScrolled(*this, old.origin);
      } else {
        frames->markLayer(*this);
      }
    }
  }
  // Told last, when bounds_ already holds the new value, and only for a new size: scrolling does
  // not reach the view here.
  if (view_ && !(old.size == bounds.size)) view_->boundsSizeDidChange(old.size, bounds.size);
}

// Every setter of what the layer shows tells its window, when it changed something.
template <class T>
static bool layerValueChanged(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

void Layer::setPosition(const Point& position) {
  if (layerValueChanged(position_, position)) pictureChanged();
}

void Layer::setAnchorPoint(const Point& anchorPoint) {
  if (layerValueChanged(anchorPoint_, anchorPoint)) pictureChanged();
}

void Layer::setTransform(const AffineTransform& transform) {
  if (layerValueChanged(transform_, transform)) pictureChanged();
}

void Layer::setHidden(bool hidden) {
  if (layerValueChanged(hidden_, hidden)) pictureChanged();
}

void Layer::setOpacity(float opacity) {
  // Clamped before the comparison, so setting 1.5 on a layer at 1 changes and marks nothing.
  if (layerValueChanged(opacity_, std::clamp(opacity, 0.0f, 1.0f))) pictureChanged();
}

void Layer::setBackgroundColor(std::optional<Color> color) {
  if (layerValueChanged(backgroundColor_, color)) pictureChanged();
}

void Layer::setMasksToBounds(bool masks) {
  if (layerValueChanged(masksToBounds_, masks)) pictureChanged();
}

void Layer::setZPosition(float z) { setShown(zPosition_, z); }
void Layer::setCornerRadius(CGFloat radius) { setShown(cornerRadius_, radius); }
void Layer::setMaskedCorners(unsigned corners) { setShown(maskedCorners_, corners); }
void Layer::setBorderWidth(CGFloat width) { setShown(borderWidth_, width); }
void Layer::setBorderColor(std::optional<Color> color) { setShown(borderColor_, color); }
void Layer::setShadowColor(std::optional<Color> color) { setShown(shadowColor_, color); }
void Layer::setShadowOffset(Size offset) { setShown(shadowOffset_, offset); }
void Layer::setShadowRadius(CGFloat radius) { setShown(shadowRadius_, radius); }
void Layer::setShadowOpacity(float opacity) { setShown(shadowOpacity_, opacity); }
void Layer::setShadowPath(std::optional<Path> path) { setShown(shadowPath_, std::move(path)); }

void Layer::setContents(ImagePtr contents) {
  if (!contents_ && !contents) return;
  contents_ = std::move(contents);
  pictureChanged();
}

void Layer::setMask(LayerPtr mask) {
  if (mask && mask.get() == this) return;
  // Done even when this is already the mask, since it may have been added as a sublayer in the
  // meantime.
  if (mask) mask->removeFromSuperlayer();
  if (mask_ == mask) return;
  if (mask_ && mask_->masked_ == this) mask_->masked_ = nullptr;
  mask_ = std::move(mask);
  if (mask_) mask_->masked_ = this;
  pictureChanged();
}

// Needs a superlayer owned by a shared_ptr, as create() makes it; shared_from_this throws
// otherwise.
LayerPtr Layer::superlayer() const { return superlayer_ ? superlayer_->shared_from_this() : nullptr; }

bool Layer::isAncestorOrSelf(const Layer* other) const {
  // True when `other` is this layer or one of its superlayers.
  for (const Layer* l = this; l; l = l->superlayer_) {
    if (l == other) return true;
  }
  return false;
}

void Layer::insertSublayer(const LayerPtr& layer, size_t index) {
  if (!layer) return;
  // Refuse cycles: the new sublayer may not be this layer or one of its ancestors.
  if (isAncestorOrSelf(layer.get())) return;
  // The argument may be a reference into sublayers_ itself, which the erase below would shift to
  // another layer or leave dangling; this copy also keeps the layer alive while no list holds it.
  LayerPtr keep = layer;
  if (layer->superlayer_ == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    size_t old = static_cast<size_t>(it - sublayers_.begin());
    sublayers_.erase(it);
    // The index was counted with the layer still in the list. Moving A to index 2 in A, B, C
    // leaves B, C after the erase, so index 1 puts it before C as asked.
    if (index > old) --index;
  } else {
    layer->removeFromSuperlayer();
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<long>(index), keep);
  keep->superlayer_ = this;
  keep->superlayerChanged();
  // Comes after superlayer_ is set, because framesOf finds the window by climbing it.
  if (WindowFrames* frames = framesOf(*keep)) frames->markJoined(*keep);
}

void Layer::addSublayer(const LayerPtr& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayerBelow(const LayerPtr& layer, const LayerPtr& sibling) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  // An unknown or null sibling puts the layer at the very bottom; insertSublayerAbove puts it on
  // top instead. A layer given as its own sibling keeps its place in both.
  if (it == sublayers_.end() || !sibling) {
    insertSublayer(layer, 0);
    return;
  }
  insertSublayer(layer, static_cast<size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const LayerPtr& layer, const LayerPtr& sibling) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  if (it == sublayers_.end() || !sibling) {
    addSublayer(layer);
    return;
  }
  insertSublayer(layer, static_cast<size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
  Layer* parent = superlayer_;
  if (!parent) return;
  // The parent's list may hold the last reference; without this one the erase would destroy the
  // layer while its fields are still being written.
  auto self = shared_from_this();
  // Marked while still linked, as the window can no longer be found once superlayer_ is cleared.
  if (WindowFrames* frames = framesOf(*this)) frames->markLeaving(*this);
  auto& subs = parent->sublayers_;
  subs.erase(std::remove(subs.begin(), subs.end(), self), subs.end());
  superlayer_ = nullptr;
  superlayerChanged();
}

LayerPtr Layer::sublayerNamed(const std::string& n) const {
  for (auto& sub : sublayers_) {
    if (sub->name == n) return sub;
  }
  return nullptr;
}

std::vector<LayerPtr> Layer::sublayersNamed(const std::string& n) const {
  std::vector<LayerPtr> out;
  for (auto& sub : sublayers_) {
    if (sub->name == n) out.push_back(sub);
  }
  return out;
}

bool Layer::removeSublayerNamed(const std::string& n) {
  auto sub = sublayerNamed(n);
  if (!sub) return false;
  sub->removeFromSuperlayer();
  return true;
}

// --- animations ---

void Layer::addAnimation(const LayerAnimation& animation, const std::string& key) {
  // The copy keeps the caller's record unchanged; the overload taking a pointer stores that very
  // record and may wrap its didStop.
  addAnimation(std::make_shared<LayerAnimation>(animation), key);
}

void Layer::addAnimation(LayerAnimationPtr animation, const std::string& key) {
  if (!animation) return;
  std::string k = key;
  if (k.empty()) k = "animation-" + std::to_string(nextSerial_);
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Keyed& e) { return e.key == k; });
  if (it != animations_.end()) {
    // Copied and erased before stopping, because without a World the old didStop runs at once and
    // must not find the replaced entry in the list.
    Keyed old = *it;
    animations_.erase(it);
    stopAnimation(old, false);
  }
  if (auto end = AnimationTransaction::track()) {
    // The earlier handler runs first, then the transaction's. Both hang on didStop, so the
    // transaction also hears of animations that are removed or replaced.
    animation->didStop = [previous = std::move(animation->didStop), end](bool finished) {
      if (previous) previous(finished);
      end();
    };
  }
  const bool world = World::exists();
  const uint64_t serial = nextSerial_++;
  const bool timed = animation->removedOnCompletion && !animation->isEndless() && world;
  // A negative beginTime counts as 0. With beginTime 0.1, duration 0.3, repeatCount 2 and
  // autoreverses, the end is due after 0.1 + 1.2 = 1.3 seconds. An animation that is not timed
  // stays until it is removed, replaced or the layer goes.
  const double due = timed ? std::max(0.0, animation->beginTime) + animation->totalDuration() : 0;
  const MonotonicTime addedAt = world ? World::current().clock().monotonicTime() : MonotonicTime();
  animations_.push_back(Keyed{std::move(k), std::move(animation), serial, addedAt});
  pictureChanged();
  if (timed) {
    // The serial alone names the entry: no two animations of a layer share one.
    std::weak_ptr<Layer> weak = weak_from_this();
    // The timer holds the layer weakly, so it does not prolong its life. It is not cancelled on
    // removal; finishAnimation then finds no such serial and does nothing.
    World::current().mainLoop().postAfter(Duration::seconds(due), [weak, serial] {
      if (auto layer = weak.lock()) layer->finishAnimation(serial);
    });
  }
}

std::optional<MonotonicTime> Layer::animationAddedAt(const std::string& key) const {
  for (const Keyed& keyed : animations_) {
    if (keyed.key == key) return keyed.addedAt;
  }
  return std::nullopt;
}

void Layer::finishAnimation(uint64_t serial) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Keyed& e) { return e.serial == serial; });
  if (it == animations_.end()) return;
  Keyed keyed = std::move(*it);
  animations_.erase(it);
  pictureChanged();
  // Called directly, as the timer already runs on the main loop. The entry is out of the list by
  // now, so the handler may add an animation under the same key.
  if (keyed.animation->didStop) keyed.animation->didStop(true);
}

// Expects an entry already taken out of animations_, and does not touch the list itself.
void Layer::stopAnimation(Keyed keyed, bool finished) {
  pictureChanged();
  if (!keyed.animation->didStop) return;
  auto stop = keyed.animation->didStop;
  postToMain([stop, finished] { stop(finished); });
}

LayerAnimationPtr Layer::animationForKey(const std::string& key) const {
  for (auto& e : animations_) {
    if (e.key == key) return e.animation;
  }
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& e : animations_) keys.push_back(e.key);
  return keys;
}

void Layer::removeAnimation(const std::string& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Keyed& e) { return e.key == key; });
  if (it == animations_.end()) return;
  Keyed keyed = *it;
  animations_.erase(it);
  stopAnimation(keyed, false);
}

void Layer::removeAllAnimations() {
  // The whole list is moved aside first, so a didStop that runs at once and adds an animation does
  // not disturb the loop, and what it adds stays.
  auto removed = std::move(animations_);
  animations_.clear();
  for (auto& keyed : removed) stopAnimation(keyed, false);
}

AnimationValue Layer::valueForKeyPath(std::string_view keyPath) const {
  if (keyPath == "opacity") return static_cast<double>(opacity_);
  if (keyPath == "position") return position_;
  if (keyPath == "bounds") return bounds_;
  if (keyPath == "bounds.size") return bounds_.size;
  if (keyPath == "bounds.origin") return bounds_.origin;
  if (keyPath == "transform") return transform_;
  if (keyPath == "anchorPoint") return anchorPoint_;
  if (keyPath == "cornerRadius") return static_cast<double>(cornerRadius_);
  if (keyPath == "borderWidth") return static_cast<double>(borderWidth_);
  if (keyPath == "shadowOpacity") return static_cast<double>(shadowOpacity_);
  if (keyPath == "shadowRadius") return static_cast<double>(shadowRadius_);
  if (keyPath == "backgroundColor" && backgroundColor_) return *backgroundColor_;
  if (keyPath == "borderColor" && borderColor_) return *borderColor_;
  // An empty value stands for an unknown key path as well as for a background or border colour
  // that is not set.
  return {};
}

std::optional<Color> GradientLayer::colorAt(float t) const {
  const std::vector<Color>& colors = colors_;
  if (colors.empty()) return std::nullopt;
  if (colors.size() == 1) return colors.front();
  std::vector<float> stops = locations_;
  // Locations whose count differs from the colours' are ignored as a whole, not padded: three
  // colours then sit at 0, 0.5 and 1.
  if (stops.size() != colors.size()) {
    stops.clear();
    for (size_t i = 0; i < colors.size(); ++i) stops.push_back(static_cast<float>(i) / (colors.size() - 1));
  }
  if (t <= stops.front()) return colors.front();
  if (t >= stops.back()) return colors.back();
  for (size_t i = 1; i < stops.size(); ++i) {
    // The first stop at or past t ends the search, so stops must ascend. With stops 0, 0.5, 1 and
    // t = 0.75, i is 2 and f is 0.5, halfway between the second and third colours. Where two stops
    // share a location, t exactly there gives the earlier colour and anything just past it blends
    // from the later one.
    if (t <= stops[i]) {
      float span = stops[i] - stops[i - 1];
      float f = span > 0 ? (t - stops[i - 1]) / span : 1.0f;
      const Color& a = colors[i - 1];
      const Color& b = colors[i];
      return Color::rgb(a.red() + (b.red() - a.red()) * f, a.green() + (b.green() - a.green()) * f,
                        a.blue() + (b.blue() - a.blue()) * f, a.alpha() + (b.alpha() - a.alpha()) * f);
    }
  }
  return colors.back();
}

}  // namespace melvo::platform
