/*
 * Recognises a press held still by pairing a delayed callback with a generation counter.
 * touchesBegan starts the wait once the required number of fingers is down, and fire turns
 * Possible into Began only if the generation it captured is still current. Moving too far,
 * lifting, cancelling and resetting raise the counter, so a pending callback finds itself stale
 * and does nothing.
 */
#include "platform/ui/long_press_gesture_recognizer.h"

#include <cmath>

namespace melvo::platform {

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  if (state() != GestureRecognizerState::Possible) return;
  if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (static_cast<int>(numberOfTouches()) == numberOfTouchesRequired) {
    start_ = centroidInWindow();
    uint64_t generation = ++generation_;
    after(minimumPressDuration, [generation](GestureRecognizer& self) {
      static_cast<LongPressGestureRecognizer&>(self).fire(generation);
    });
  }
}

void LongPressGestureRecognizer::fire(uint64_t generation) {
  if (generation != generation_ || state() != GestureRecognizerState::Possible) return;
  if (static_cast<int>(numberOfTouches()) < numberOfTouchesRequired) return;
  setState(GestureRecognizerState::Began);
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  if (state() == GestureRecognizerState::Possible) {
    Point p = centroidInWindow();
    // Straight-line distance from where the wait began: with the default 10, a shift of (6, 8) is
    // exactly 10 and still passes, while (8, 8) is about 11.3 and fails.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement) {
      ++generation_;
      setState(GestureRecognizerState::Failed);
    }
  } else if (isActive()) {
    setState(GestureRecognizerState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  if (isActive()) {
    // A recognised press outlives single lifts and ends with the last finger; before recognition,
    // one lift already fails it.
    if (numberOfTouches() == 0) setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    ++generation_;
    setState(GestureRecognizerState::Failed);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
  ++generation_;
  if (isActive()) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  ++generation_;
}

}  // namespace melvo::platform
