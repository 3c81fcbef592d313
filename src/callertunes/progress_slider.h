#pragma once
// `ProgressSlider`: a slider whose track carries tick marks (`markPositions`, in the units of
// `durationLength`, `markWidth` wide, in `markColor`), drawn into its track images. Making one
// sets, on the slider appearance, the thumb images of every slider made afterwards (the
// "Player Progress Scrubber" images). The track images are drawn whenever the slider is laid
// out. Main thread only.
#include <memory>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/slider.h"

namespace melvo {

class ProgressSlider : public platform::Slider {
 public:
  static constexpr const char* kThumbImage = "Player Progress Scrubber";
  static constexpr const char* kThumbTapImage = "Player Progress Scrubber Tap";
  static constexpr const char* kAccessibilityLabel = "scrubber";
  static constexpr platform::CGFloat kTrackInset = 9.5f;
  static constexpr platform::CGFloat kCapInset = 10;

  explicit ProgressSlider(const platform::Rect& frame);
  static std::shared_ptr<ProgressSlider> create(const platform::Rect& frame);
  const char* className() const override { return "ProgressSlider"; }
  void initUI();
  void layoutSubviews() override;
  // Draws the two track images for the rectangle (the slider's bounds).
  void drawRect(const platform::Rect& rect);

  platform::Color markColor = platform::Color::clearColor();
  double markWidth = 3;
  double durationLength = 100;
  std::vector<double> markPositions;
};

}  // namespace melvo
