#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace melvo::platform {

Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(float value, bool) {
  if (std::isnan(value)) return;
  value_ = std::clamp(value, min_, max_);
  setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
  if (std::isnan(value)) return;
  min_ = value;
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
    if (isContinuous && value_ != before) sendActions(kControlEventValueChanged);
  }
  if (!isContinuous && value_ != start) sendActions(kControlEventValueChanged);
  setHighlighted(false);
  sendActions(kControlEventTouchUpInside);
  return true;
}

std::string Slider::descriptionDetails() const {
  std::ostringstream out;
  out << "value=" << value_;
  return out.str();
}

}  // namespace melvo::platform
