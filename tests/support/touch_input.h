#pragma once
// Touch input as a host gives it: pointer events through the window's one dispatch
// (Window::sendEvent), stamped with the World's clock. The gestures advance a deterministic
// World's virtual clock between their steps, so timers (a long press) fire at their virtual
// times and velocities are in points per second of that clock.
//
// Each touchDown is a pointer of its own (a fresh pointer id), so several fingers may be down at
// once; the touch it answers is the one the window made for that pointer, and the steps that
// take a touch send that pointer's events.
#include <cstddef>

#include "platform/graphics/geometry.h"
#include "platform/runtime/clock.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace melvo::test {

// Time between a finger going down and lifting in a tap, and between the taps of a multiple tap.
inline constexpr double kTapDuration = 0.05;
inline constexpr double kTapGap = 0.1;

// --- single steps (window coordinates), stamped now ---
// A finger goes down: the window's touch for it (with no view when the point hits none).
platform::TouchPtr touchDown(platform::Window& window, const platform::Point& point);
// The finger moves (nothing when it is where it was: a window sends no move then).
void touchMove(const platform::TouchPtr& touch, const platform::Point& point);
// The finger lifts where it is, or the window system takes it away.
void touchUp(const platform::TouchPtr& touch);
void touchCancel(const platform::TouchPtr& touch);
// The finger presses with the force: no pointer event carries a pressure, so the change is
// delivered as the platform reports one, a move without movement. Nothing on a screen without
// force sensing.
void touchPress(const platform::TouchPtr& touch, double force);

// --- gestures, each advancing the World's virtual clock ---
// `taps` quick taps at the point.
void tap(platform::Window& window, const platform::Point& point, int taps = 1);
// Taps the centre of the view through its window. A view in no window fails the test (false).
bool tap(platform::View& view);
// A finger down for `duration`, then lifted.
void longPress(platform::Window& window, const platform::Point& point, platform::Duration duration);
// A finger down at `from`, moved to `to` in `steps` equal moves over `duration` seconds, then
// lifted (unless `lift` is false: the touch is answered still down).
platform::TouchPtr pan(platform::Window& window, const platform::Point& from, const platform::Point& to,
                       double duration, int steps = 10, bool lift = true);

// The fingers of these helpers still down.
std::size_t fingersDown();

}  // namespace melvo::test
