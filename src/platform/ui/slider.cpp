/*
 * Holds a value within a range and turns finger positions into values and back. Code and touches
 * both change the value through setValue, which clamps but sends no action; the touch methods and
 * drag compare the value before and after and send valueChanged themselves. Every setter of the
 * range keeps min_ at or below max_, which the clamping relies on.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/runtime/world.h"
#include "platform/ui/appearance_registry.h"

namespace melvo::platform {

Slider::Slider(const Rect& frame) : Control(frame) {
  // Without a world the registry is left alone and the slider starts with no thumb images.
  if (!World::exists()) return;
  const auto& appearance = AppearanceRegistry::shared();
  for (unsigned state : {kControlStateNormal, kControlStateHighlighted, kControlStateDisabled, kControlStateSelected}) {
    if (auto image = appearance.getAs<ImagePtr>(kAppearanceClass, kThumbImageProperty, state)) {
      // Copied once at creation, so an appearance registered later does not reach this slider.
      thumbImages_[state] = *image;
    }
  }
}

void Slider::setValue(float value, bool) {
  // Clamping would let NaN through, because each comparison with it is false.
  if (std::isnan(value)) return;
  value_ = std::clamp(value, min_, max_);
  setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
  if (std::isnan(value)) return;
  min_ = value;
  // The maximum is moved before the value is clamped, as std::clamp needs ordered bounds. Setting
  // a minimum of 5 on the range 0 to 1 leaves 5 for the minimum, the maximum and the value.
  if (max_ < min_) max_ = min_;
  value_ = std::clamp(value_, min_, max_);
}

void Slider::setMaximumValue(float value) {
  if (std::isnan(value)) return;
  max_ = value;
  if (min_ > max_) min_ = max_;
  value_ = std::clamp(value_, min_, max_);
}

ImagePtr Slider::lookup(const std::map<unsigned, ImagePtr>& images, unsigned state) {
  auto it = images.find(state);
  // Falls back to the normal image only when the state has no entry; a null stored for the state
  // is returned as it is.
  if (it == images.end()) it = images.find(kControlStateNormal);
  return it == images.end() ? nullptr : it->second;
}

void Slider::setThumbImage(ImagePtr image, unsigned state) { thumbImages_[state] = std::move(image); }
ImagePtr Slider::thumbImageForState(unsigned state) const { return lookup(thumbImages_, state); }
void Slider::setMinimumTrackImage(ImagePtr image, unsigned state) { minTrackImages_[state] = std::move(image); }
ImagePtr Slider::minimumTrackImageForState(unsigned state) const { return lookup(minTrackImages_, state); }
void Slider::setMaximumTrackImage(ImagePtr image, unsigned state) { maxTrackImages_[state] = std::move(image); }
ImagePtr Slider::maximumTrackImageForState(unsigned state) const { return lookup(maxTrackImages_, state); }

bool Slider::drag(const std::vector<float>& values) {
  if (!canReceiveTap()) return false;
  auto keep = shared();
  float start = value_;
  setHighlighted(true);
  sendActions(kControlEventTouchDown);
  for (float v : values) {
    float before = value_;
    setValue(v);
    // Compared after clamping: in the range 0 to 1, dragging from 0.5 through 1 and 2 sends one
    // change, not two.
    if (isContinuous && value_ != before) sendActions(kControlEventValueChanged);
  }
  // Only the two ends count here, so a drag that returns to its starting value sends nothing.
  if (!isContinuous && value_ != start) sendActions(kControlEventValueChanged);
  setHighlighted(false);
  sendActions(kControlEventTouchUpInside);
  return true;
}

Point Slider::locationForValue(float value) const {
  Rect b = bounds();
  float span = max_ - min_;
  // An empty range puts the thumb at the left end and avoids dividing by zero.
  float f = span > 0 ? (std::clamp(value, min_, max_) - min_) / span : 0;
  // The centre travels the width less one thumb: at a width of 231 that is 200, so a quarter of
  // the range sits at 15.5 + 50 = 65.5. valueForX reverses this.
  CGFloat travel = std::max<CGFloat>(0, b.width() - kThumbWidth);
  return {b.minX() + kThumbWidth / 2 + travel * f, b.minY() + b.height() / 2};
}

float Slider::valueForX(CGFloat x) const {
  Rect b = bounds();
  CGFloat travel = b.width() - kThumbWidth;
  // A slider no wider than its thumb has no travel to divide by, so any position means the
  // minimum.
  if (travel <= 0) return min_;
  float f = std::clamp(static_cast<float>((x - b.minX() - kThumbWidth / 2) / travel), 0.0f, 1.0f);
  return min_ + f * (max_ - min_);
}

void Slider::touchesBegan(const TouchSet& touches, const Event* event) {
  // Taken before Control handles the touch and sends touchDown, so a change made by a touchDown
  // handler still counts as one when the finger lifts.
  trackingStart_ = value_;
  Control::touchesBegan(touches, event);
}

void Slider::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!isTracking() || touches.empty()) return;
  auto keep = shared();
  float before = value_;
  setValue(valueForX(touches.front()->locationIn(this).x));
  if (isContinuous && value_ != before) sendActions(kControlEventValueChanged);
  Control::touchesMoved(touches, event);
}

void Slider::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!isTracking()) return;
  auto keep = shared();
  // Sent before Control ends the touch, so handlers of the touch-up action come after the final
  // valueChanged.
  if (!isContinuous && value_ != trackingStart_) sendActions(kControlEventValueChanged);
  Control::touchesEnded(touches, event);
}

void Slider::touchesCancelled(const TouchSet& touches, const Event* event) {
  Control::touchesCancelled(touches, event);
}

std::string Slider::descriptionDetails() const {
  std::ostringstream out;
  out << "value=" << value_;
  return out.str();
}

}  // namespace melvo::platform
