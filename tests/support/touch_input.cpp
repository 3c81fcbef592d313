/*
 * Plays touches into a window as pointer events and remembers which pointer belongs to each touch.
 * touchDown() registers a finger, moves look it up by its touch, and lifting or cancelling removes
 * it. The gestures are built from these steps, with the virtual clock advanced in between so that
 * events carry realistic times. Outside deterministic mode the clock is not advanced, and the
 * steps follow each other at once.
 */
#include "support/touch_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/runtime/world.h"
#include "platform/runtime/world_internals.h"
#include "platform/ui/touch_delivery.h"

namespace melvo::test {

namespace pf = platform;

namespace {

// A finger of these helpers: the window's touch for one pointer.
struct Finger {
  std::weak_ptr<pf::Touch> touch;
  std::weak_ptr<pf::Window> window;
  int pointer = 0;
};

// Pointer ids of their own, clear of a test's own pointers (0, 1, ...).
constexpr int kFirstPointer = 1000;

std::vector<Finger>& fingers() {
  static std::vector<Finger> list;
  return list;
}

int nextPointer() {
  static int next = kFirstPointer;
  return next++;
}

pf::MonotonicTime now() {
  return pf::World::exists() ? pf::World::current().clock().monotonicTime() : pf::MonotonicTime();
}

void advance(double seconds) {
  if (seconds <= 0 || !pf::World::exists() || !pf::World::current().deterministic()) return;
  pf::drivenLoop(pf::World::current()).advance(seconds);
}

// The finger of the touch, forgetting fingers whose touch or window is gone.
Finger* fingerOf(const pf::TouchPtr& touch) {
  // Pruning here means every lookup also cleans the list. The returned pointer is good only until
  // the list next changes.
  auto& list = fingers();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const Finger& f) { return f.touch.expired() || f.window.expired(); }),
             list.end());
  for (auto& f : list) {
    if (touch && f.touch.lock() == touch) return &f;
  }
  return nullptr;
}

bool send(const Finger& finger, pf::WindowEvent::Type type, const pf::Point& point) {
  auto window = finger.window.lock();
  if (!window) return false;
  pf::WindowEvent event;
  event.type = type;
  event.point = point;
  event.pointer = finger.pointer;
  event.time = now();
  return window->sendEvent(event);
}

void lift(const pf::TouchPtr& touch, pf::WindowEvent::Type type) {
  Finger* finger = fingerOf(touch);
  if (!finger) return;
  // Copied and erased before the event goes out, because the erase invalidates the pointer and
  // handlers of the event may use these helpers again.
  const Finger gone = *finger;
  auto& list = fingers();
  list.erase(list.begin() + (finger - list.data()));
  send(gone, type, touch->locationInWindow());
}

}  // namespace

pf::TouchPtr touchDown(pf::Window& window, const pf::Point& point) {
  Finger finger{{}, std::static_pointer_cast<pf::Window>(window.shared()), nextPointer()};
  send(finger, pf::WindowEvent::Type::PointerDown, point);
  // The window creates the touch while handling the down event, so it can be asked for only after
  // the send. If there is none, no finger is registered and later moves or lifts do nothing.
  auto touch = window.touchOfPointer(finger.pointer);
  finger.touch = touch;
  if (touch) fingers().push_back(finger);
  return touch;
}

void touchMove(const pf::TouchPtr& touch, const pf::Point& point) {
  if (Finger* finger = fingerOf(touch)) send(*finger, pf::WindowEvent::Type::PointerMove, point);
}

void touchUp(const pf::TouchPtr& touch) { lift(touch, pf::WindowEvent::Type::PointerUp); }

void touchCancel(const pf::TouchPtr& touch) { lift(touch, pf::WindowEvent::Type::PointerCancel); }

void touchPress(const pf::TouchPtr& touch, double force) {
  if (!touch || touch->maximumPossibleForce <= 0 || !fingerOf(touch)) return;
  // Force is kept between 0 and the touch's maximum, then delivered as a move on the spot. It
  // bypasses send(), whose event is given no force.
  touch->force = std::clamp(force, 0.0, touch->maximumPossibleForce);
  pf::TouchDelivery::touchMove(touch, touch->locationInWindow(), now());
}

void tap(pf::Window& window, const pf::Point& point, int taps) {
  for (int i = 0; i < std::max(1, taps); ++i) {
    // The gap falls between taps only: two taps advance the clock by two tap durations and one
    // gap.
    if (i > 0) advance(kTapGap);
    auto touch = touchDown(window, point);
    advance(kTapDuration);
    touchUp(touch);
  }
}

bool tap(pf::View& view) {
  auto window = view.window();
  if (!window) {
    // A tap that reaches nothing would let a test pass on what it never did.
    ADD_FAILURE() << "tap: the view is in no window";
    return false;
  }
  const pf::Rect b = view.bounds();
  tap(*window, view.convertPointTo(pf::Point{b.minX() + b.width() / 2, b.minY() + b.height() / 2}, nullptr));
  return true;
}

void longPress(pf::Window& window, const pf::Point& point, pf::Duration duration) {
  auto touch = touchDown(window, point);
  advance(duration.inSeconds());
  touchUp(touch);
}

pf::TouchPtr pan(pf::Window& window, const pf::Point& from, const pf::Point& to, double duration, int steps,
                 bool lift) {
  steps = std::max(1, steps);
  auto touch = touchDown(window, from);
  for (int i = 1; i <= steps; ++i) {
    advance(duration / steps);
    const double f = static_cast<double>(i) / steps;
    // Positions are worked out from the start point, so rounding does not build up. With 4 steps
    // from x 0 to 100 the moves land on 25, 50, 75 and 100.
    touchMove(touch, pf::Point{static_cast<pf::CGFloat>(from.x + (to.x - from.x) * f),
                               static_cast<pf::CGFloat>(from.y + (to.y - from.y) * f)});
  }
  if (lift) touchUp(touch);
  return touch;
}

std::size_t fingersDown() {
  // Called with no touch just to drop expired fingers before counting.
  fingerOf(nullptr);
  return fingers().size();
}

}  // namespace melvo::test
