/*
 * Counts taps by following touches from first contact to last lift while the state stays Possible.
 * Beginning touches set the point movement is measured from and the peak finger count; the last
 * lift checks that count, then either ends the gesture or starts a wait for the next tap.
 * generation_ ties each wait to the lift that started it, so a new touch or a reset turns a
 * pending wait into a no-op.
 */
#include "platform/ui/tap_gesture_recognizer.h"

#include <algorithm>
#include <cmath>

namespace melvo::platform {

namespace {
CGFloat distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  if (state() != GestureRecognizerState::Possible) return;
  ++generation_;  // the wait for this tap is over
  // Equal counts mean no other finger was already down; one that joins later leaves the start
  // point alone.
  if (numberOfTouches() == touches.size()) start_ = centroidInWindow();
  maxTouches_ = std::max(maxTouches_, numberOfTouches());
  if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  if (state() != GestureRecognizerState::Possible) return;
  for (auto& t : touches_) {
    if (distance(t->locationInWindow(), start_) > kAllowableMovement) {
      setState(GestureRecognizerState::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  if (state() != GestureRecognizerState::Possible || numberOfTouches() > 0) return;
  if (static_cast<int>(maxTouches_) != numberOfTouchesRequired) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  maxTouches_ = 0;
  ++taps_;
  if (taps_ >= numberOfTapsRequired) {
    setState(GestureRecognizerState::Ended);
    return;
  }
  // With two taps required, the first lift captures, say, 6; a second touch in time raises
  // generation_ to 7, and the callback then does nothing.
  uint64_t generation = ++generation_;
  after(kMaximumTapInterval, [generation](GestureRecognizer& self) {
    auto& tap = static_cast<TapGestureRecognizer&>(self);
    if (tap.generation_ == generation && tap.state() == GestureRecognizerState::Possible) {
      tap.taps_ = 0;
      tap.setState(GestureRecognizerState::Failed);
    }
  });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
  if (state() == GestureRecognizerState::Possible) {
    taps_ = 0;
    setState(GestureRecognizerState::Failed);
  }
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  taps_ = 0;
  maxTouches_ = 0;
  ++generation_;
}

}  // namespace melvo::platform
