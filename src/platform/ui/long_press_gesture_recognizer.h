#pragma once
// The long press: begins when the fingers stay down for minimumPressDuration (0.5 s of the
// World's clock) without moving more than allowableMovement; then changes as they move and
// ends when they lift. Lifting or moving too far before that fails it.
#include "platform/ui/gesture_recognizer.h"

namespace melvo::platform {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr Duration kDefaultMinimumPressDuration = std::chrono::milliseconds(500);

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "LongPressGestureRecognizer"; }

  Duration minimumPressDuration = kDefaultMinimumPressDuration;
  CGFloat allowableMovement = 10;
  int numberOfTouchesRequired = 1;
  int numberOfTapsRequired = 0;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  void fire(uint64_t generation);
  Point start_;
  uint64_t generation_ = 0;
};

}  // namespace melvo::platform
