#pragma once
// `LandscapeAnimation`, the rotate-to-landscape hint laid over the player's video: two arrows,
// a phone and a title over a dark gradient, animated once by an 11-second keyframe sequence in
// which the phone turns sideways. Hidden (alpha 0) except while the sequence runs. Its nib
// "LandscapeAnimation" is built in code and registered by installPlayerUi. Main thread only.
#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo {

class LandscapeAnimation : public platform::View {
 public:
  static constexpr const char* kNibName = "LandscapeAnimation";
  static constexpr double kDuration = 11;
  static constexpr double kDelay = 0.5;
  static constexpr double kSteps = 22;

  explicit LandscapeAnimation(const platform::Rect& frame = platform::Rect::zero()) : View(frame) {}
  const char* className() const override { return "LandscapeAnimation"; }
  // The first top-level view of the nib (nullptr when the nib is not registered).
  static std::shared_ptr<LandscapeAnimation> nibInstance();
  static void registerNib();

  void awakeFromNib() override;
  // Runs the hint sequence once.
  void animate();
  // Stops the sequence and hides everything.
  void disappear();

  std::shared_ptr<platform::ImageView> leftArrow, rightArrow, centre;
  std::shared_ptr<platform::Label> title;

 private:
  void resetAndHideAll();
};

}  // namespace melvo
