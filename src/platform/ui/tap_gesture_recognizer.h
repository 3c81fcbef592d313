#pragma once
// The tap: recognised when the required number of taps (each with the required number of
// fingers) ends without the fingers moving away. A tap sequence fails when the next tap does
// not start within kMaximumTapInterval, or a finger moves more than kAllowableMovement.
#include "platform/ui/gesture_recognizer.h"

namespace melvo::platform {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr Duration kMaximumTapInterval = std::chrono::milliseconds(350);
  static constexpr CGFloat kAllowableMovement = 10;

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "TapGestureRecognizer"; }

  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;
  bool hasSequenceInProgress() const override { return taps_ > 0; }

 private:
  int taps_ = 0;
  size_t maxTouches_ = 0;
  Point start_;
  uint64_t generation_ = 0;
};

}  // namespace melvo::platform
