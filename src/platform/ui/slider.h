#pragma once
// A slider between a minimum and a maximum value. Setting the value in code sends nothing;
// the drag helper sends valueChanged as a finger would (each step when continuous, once at
// the end otherwise).
//
// Touches delivered to the slider track it as the platform's does: a finger down anywhere on
// it begins tracking (touchDown) without moving the value; every move sets the value from the
// finger's x (the thumb's centre runs from kThumbWidth / 2 to width - kThumbWidth / 2, so
// positions past either end clamp), inside or outside the slider (drag inside/outside and
// enter/exit as any control), with valueChanged after each change when continuous; the lift
// sends valueChanged once first when not continuous and the value changed, then touchUpInside
// or touchUpOutside; a cancelled touch keeps the value it reached and sends touchCancel only.
#include <map>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/control.h"

namespace melvo::platform {

class Slider : public Control {
 public:
  // The appearance values a slider takes when it is made: its thumb image per control state
  // (AppearanceRegistry, class kAppearanceClass, property kThumbImageProperty).
  static constexpr const char* kAppearanceClass = "Slider";
  static constexpr const char* kThumbImageProperty = "thumbImage";

  explicit Slider(const Rect& frame = Rect::zero());
  static std::shared_ptr<Slider> create(const Rect& frame = Rect::zero()) { return std::make_shared<Slider>(frame); }
  const char* className() const override { return "Slider"; }

  float value() const { return value_; }
  // Clamped to [minimumValue, maximumValue]; a value that is not a number is ignored.
  void setValue(float value, bool animated = false);
  float minimumValue() const { return min_; }
  // Raises the maximum when needed and clamps the value.
  void setMinimumValue(float value);
  float maximumValue() const { return max_; }
  // Lowers the minimum when needed and clamps the value.
  void setMaximumValue(float value);
  bool isContinuous = true;

  void setThumbImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr thumbImageForState(unsigned state) const;
  void setMinimumTrackImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr minimumTrackImageForState(unsigned state) const;
  void setMaximumTrackImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr maximumTrackImageForState(unsigned state) const;
  // The tints of the track before and after the thumb and of the thumb (none: the kit's own);
  // each setter marks the slider when the value changes.
  const std::optional<Color>& minimumTrackTintColor() const { return minimumTrackTint_; }
  void setMinimumTrackTintColor(std::optional<Color> color) { setDrawn(minimumTrackTint_, std::move(color)); }
  const std::optional<Color>& maximumTrackTintColor() const { return maximumTrackTint_; }
  void setMaximumTrackTintColor(std::optional<Color> color) { setDrawn(maximumTrackTint_, std::move(color)); }
  const std::optional<Color>& thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> color) { setDrawn(thumbTint_, std::move(color)); }
  ImagePtr minimumValueImage;
  ImagePtr maximumValueImage;

  // --- test drivers ---
  // A finger drags the thumb through the values: touchDown, the values (valueChanged after
  // each when continuous, once at the end otherwise, and only when the value changed), then
  // touchUpInside. Nothing happens when the slider cannot receive a touch.
  bool drag(const std::vector<float>& values);
  // Where the thumb's centre sits for the value, in the slider's coordinates (vertically
  // centred), and the value for an x position.
  Point locationForValue(float value) const;
  float valueForX(CGFloat x) const;
  static constexpr CGFloat kThumbWidth = 31;

  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

  Size intrinsicContentSize() const override { return {kNoIntrinsicMetric, 31}; }
  std::string descriptionDetails() const override;

 private:
  std::optional<Color> minimumTrackTint_;
  std::optional<Color> maximumTrackTint_;
  std::optional<Color> thumbTint_;
  static ImagePtr lookup(const std::map<unsigned, ImagePtr>& images, unsigned state);
  float value_ = 0;
  float min_ = 0;
  float max_ = 1;
  float trackingStart_ = 0;  // the value when the finger went down
  std::map<unsigned, ImagePtr> thumbImages_;
  std::map<unsigned, ImagePtr> minTrackImages_;
  std::map<unsigned, ImagePtr> maxTrackImages_;
};

}  // namespace melvo::platform
