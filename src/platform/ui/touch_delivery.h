#pragma once
// Touch delivery and the test drivers that synthesise touches.
//
// A finger going down is hit-tested from the window; the touched view is the hit view. The
// gesture recognisers of the hit view and of its superviews (nearest first) that are enabled
// and whose delegate accepts the touch (shouldReceiveTouch, with the touched view) track it.
// The touched view gets touchesBegan/Moved/Ended, which by default go up the responder chain
// (views, then their controllers); when a recogniser that cancels touches in its view
// recognises, the touched view gets touchesCancelled instead and nothing more of the
// sequence. When one recogniser recognises, the others tracking the sequence that may not
// recognise with it fail (their delegates' shouldRecognizeSimultaneously decides).
//
// Every step carries the time of its event (the World clock's now when none is given): what a
// touch is (a tap, a long press, a swipe, a flick's velocity) is decided by those times, not by
// when the loop handled the events. A recogniser's wait (a long press held long enough, a
// double tap's second tap) is due at its event's time plus the wait: an event stamped at or
// after that time settles the wait first, and when the wait comes due on the loop the windows
// of the touches in progress first deliver the pointer events their host already holds stamped
// before it (Window::setPendingInputHandler).
//
// The drivers advance the World's virtual clock between steps, so timers (a long press)
// fire at their virtual times and velocities are in points per second of that clock.
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/clock.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace melvo::platform {

class TouchDelivery {
 public:
  // Time between a finger going down and lifting in a tap, and between the taps of a
  // multiple tap.
  static constexpr double kTapDuration = 0.05;
  static constexpr double kTapGap = 0.1;

  // --- single steps (window coordinates) ---
  // A finger goes down; nothing when the point hits no view (the touch is still returned,
  // with no view).
  static TouchPtr touchDown(Window& window, const Point& point);
  static void touchMove(const TouchPtr& touch, const Point& point);
  static void touchUp(const TouchPtr& touch);
  // The same, stamped with the time (World clock) the window system gave the event.
  static TouchPtr touchDown(Window& window, const Point& point, MonotonicTime time);
  static void touchMove(const TouchPtr& touch, const Point& point, MonotonicTime time);
  static void touchUp(const TouchPtr& touch, MonotonicTime time);
  static void touchCancel(const TouchPtr& touch, MonotonicTime time);
  // The finger presses with the force (a move without movement, as the platform reports a
  // change of pressure). Ignored on a screen without force sensing.
  static void touchPress(const TouchPtr& touch, double force);
  static void touchCancel(const TouchPtr& touch);

  // --- gestures, at virtual times (each advances the World's clock) ---
  // taps quick taps at the point.
  static void tap(Window& window, const Point& point, int taps = 1);
  // Taps the centre of the view (through its window's hit testing). False when the view is
  // not in a window.
  static bool tap(View& view);
  // A finger down for duration seconds, then lifted.
  static void longPress(Window& window, const Point& point, double duration);
  // A finger down at from, moved to `to` in `steps` equal moves over duration seconds, then
  // lifted (unless lift is false: the touch is returned still down).
  static TouchPtr pan(Window& window, const Point& from, const Point& to, double duration, int steps = 10,
                      bool lift = true);

  // The number of touch sequences in progress (for tests).
  static size_t activeSequences();

  // The time of the event being delivered (the World clock's now outside a delivery).
  static MonotonicTime eventTime();
  // Runs `fn` at `time` on the events' clock (see above); dropped with the World.
  static void schedule(MonotonicTime time, std::function<void()> fn);

  // Called by a recogniser whenever its state changed (fails or cancels the others as the
  // rules above say, and cancels the touched views' touches).
  static void recognizerStateChanged(GestureRecognizer& recognizer, GestureRecognizerState oldState);
};

}  // namespace melvo::platform
