/*
 * Turns touch events into drag, screen-edge drag and swipe gestures by moving a recognizer through
 * its states. Each handler runs the base class handler first and then works from the updated
 * touches. The pan keeps its points in window coordinates and converts only when a caller asks for
 * a view's coordinates, so the same gesture can be read from several views. The edge variant
 * changes only which starting points are accepted. The swipe keeps a start point and time, and one
 * shared check decides its outcome.
 */
#include "platform/ui/pan_gesture_recognizer.h"

#include <cmath>

#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

// A movement (vector) in window coordinates expressed in the view's coordinates.
Point vectorIn(const View* view, const Point& from, const Point& to) {
  if (!view) return {to.x - from.x, to.y - from.y};
  // Converting both ends and subtracting cancels the view's position, leaving only its scale or
  // rotation. In a view shown at twice its size, a window movement of (20, 0) comes out as (10,
  // 0).
  Point a = view->convertPointFrom(from, nullptr);
  Point b = view->convertPointFrom(to, nullptr);
  return {b.x - a.x, b.y - a.y};
}

// The window-coordinate movement that appears as `vector` in the view.
Point vectorFrom(const View* view, const Point& vector) {
  if (!view) return vector;
  Point a = view->convertPointTo(Point{0, 0}, nullptr);
  Point b = view->convertPointTo(vector, nullptr);
  return {b.x - a.x, b.y - a.y};
}

// A pan whose finger rested this long before lifting ends with no speed.
constexpr double kRestBeforeLift = 0.1;

}  // namespace

Point PanGestureRecognizer::centroid() const { return centroidInWindow(); }

Point PanGestureRecognizer::translation(const View* view) const { return vectorIn(view, start_, current_); }

void PanGestureRecognizer::setTranslation(const Point& translation, const View* view) {
  Point w = vectorFrom(view, translation);
  // Moves the start rather than the finger, so translation() returns the given value now and later
  // moves add to it. With the finger at (150, 80), setting zero puts the start at (150, 80). The
  // velocity is untouched.
  start_ = {current_.x - w.x, current_.y - w.y};
}

Point PanGestureRecognizer::velocity(const View* view) const {
  if (!view) return velocity_;
  // A velocity is a movement per second: convert the movement of one second.
  return vectorIn(view, Point{0, 0}, velocity_);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  // Read before the base handler runs, while the set still tells whether fingers were down before
  // this event.
  bool first = touches_.empty();
  GestureRecognizer::touchesBegan(touches, event);
  if (state() != GestureRecognizerState::Possible) return;
  if (first) {
    start_ = current_ = previous_ = centroid();
    currentTime_ = previousTime_ = now();
    velocity_ = Point{0, 0};
    // A refusal is only remembered here; the first move turns it into Failed.
    refused_ = !acceptsStart(start_);
  } else {
    // Another finger: the centroid jumps; keep the translation continuous.
    Point c = centroid();
    // With start (10, 10) and current (14, 10), a jump of the centroid to (64, 10) shifts the
    // start to (60, 10), so the translation stays (4, 0).
    start_ = {start_.x + (c.x - current_.x), start_.y + (c.y - current_.y)};
    current_ = previous_ = c;
  }
  if (numberOfTouches() > maximumNumberOfTouches) setState(GestureRecognizerState::Failed);
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  previous_ = current_;
  previousTime_ = currentTime_;
  current_ = centroid();
  currentTime_ = now();
  double dt = (currentTime_ - previousTime_).inSeconds();
  // Two moves at the same clock time keep the earlier velocity instead of dividing by zero. Moving
  // 5 points in 0.02 s gives 250 points per second.
  if (dt > 0) velocity_ = {static_cast<CGFloat>((current_.x - previous_.x) / dt),
                           static_cast<CGFloat>((current_.y - previous_.y) / dt)};
  if (state() == GestureRecognizerState::Possible) {
    if (refused_) {
      setState(GestureRecognizerState::Failed);
      return;
    }
    if (numberOfTouches() < minimumNumberOfTouches || numberOfTouches() > maximumNumberOfTouches) return;
    // Straight-line distance: 6 across and 8 down is exactly 10 and begins the pan. The start
    // stays put, so the first translation reported already includes this distance.
    if (std::hypot(current_.x - start_.x, current_.y - start_.y) >= kMinimumDistance) {
      setState(GestureRecognizerState::Began);
    }
  } else if (isActive()) {
    setState(GestureRecognizerState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  if (isActive()) {
    // Lifting one finger of several keeps the pan going while enough remain. The second test lets
    // it end even when the minimum is set to 0.
    if (numberOfTouches() >= minimumNumberOfTouches && numberOfTouches() > 0) return;
    // Velocity changes only on moves, so a finger that stopped would otherwise end with its old
    // speed. This comes before the state change so that Ended is seen with the final value.
    if (now() - currentTime_ > Duration::seconds(kRestBeforeLift)) velocity_ = Point{0, 0};
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible && numberOfTouches() == 0) {
    setState(GestureRecognizerState::Failed);
  }
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
  if (isActive()) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state() == GestureRecognizerState::Possible && numberOfTouches() == 0) {
    setState(GestureRecognizerState::Failed);
  }
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  // The start, current point and times need no clearing, because the first touch of the next
  // sequence overwrites them.
  velocity_ = Point{0, 0};
  refused_ = false;
}

bool ScreenEdgePanGestureRecognizer::acceptsStart(const Point& p) const {
  auto v = view();
  Window* window = v ? v->windowPtr() : nullptr;
  // Edges are those of the window; without one, the view's own bounds stand in. In a window 390
  // points wide starting at 0, the right edge accepts x from 370 up. One matching edge in the mask
  // is enough.
  Rect b = window ? window->bounds() : (v ? v->convertRectTo(v->bounds(), nullptr) : Rect::zero());
  if ((edges & kEdgeLeft) && p.x <= b.minX() + kEdgeWidth) return true;
  if ((edges & kEdgeRight) && p.x >= b.minX() + b.width() - kEdgeWidth) return true;
  if ((edges & kEdgeTop) && p.y <= b.minY() + kEdgeWidth) return true;
  if ((edges & kEdgeBottom) && p.y >= b.minY() + b.height() - kEdgeWidth) return true;
  return false;
}

// --- swipe ---

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  bool first = touches_.empty();
  GestureRecognizer::touchesBegan(touches, event);
  if (state() != GestureRecognizerState::Possible) return;
  if (first) {
    start_ = centroidInWindow();
    startTime_ = now();
  }
  if (static_cast<int>(numberOfTouches()) > numberOfTouchesRequired) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  // A move can complete the swipe while the finger is still down, but falling short here leaves it
  // Possible.
  check(false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  check(numberOfTouches() == 0);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
  if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::check(bool final) {
  if (state() != GestureRecognizerState::Possible) return;
  // Elapsed time is tested only when a touch event arrives, and exactly the maximum still passes.
  if (now() - startTime_ > kMaximumDuration) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  Point p = lastLocation_;
  // Signed distances pick the direction, with y growing downwards. A right swipe with dx = 60
  // needs |dy| below 30.
  CGFloat dx = p.x - start_.x, dy = p.y - start_.y;
  // Mostly straight: the movement across the direction stays under half the movement along it.
  bool hit = ((direction & kSwipeRight) && dx >= kMinimumDistance && std::fabs(dy) < dx / 2) ||
             ((direction & kSwipeLeft) && -dx >= kMinimumDistance && std::fabs(dy) < -dx / 2) ||
             ((direction & kSwipeDown) && dy >= kMinimumDistance && std::fabs(dx) < dy / 2) ||
             ((direction & kSwipeUp) && -dy >= kMinimumDistance && std::fabs(dx) < -dy / 2);
  if (hit && static_cast<int>(std::max<size_t>(numberOfTouches(), 1)) <= numberOfTouchesRequired) {
    // The swipe goes straight from Possible to Ended, with no Began or Changed in between.
    setState(GestureRecognizerState::Ended);
  } else if (final) {
    setState(GestureRecognizerState::Failed);
  }
}

}  // namespace melvo::platform
