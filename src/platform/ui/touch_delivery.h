#pragma once
// Touch delivery: the window's one dispatch (Window::sendEvent) hands each pointer event here.
// Tests drive it as a host does, through the window (tests/support/touch_input.h).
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
  // --- the window's dispatch (Window::sendEvent), window coordinates ---
  // A finger goes down, stamped with the time (World clock) the window system gave the event;
  // the touch is returned with no view when the point hits none.
  static TouchPtr touchDown(Window& window, const Point& point, MonotonicTime time);
  static void touchMove(const TouchPtr& touch, const Point& point, MonotonicTime time);
  static void touchUp(const TouchPtr& touch, MonotonicTime time);
  static void touchCancel(const TouchPtr& touch, MonotonicTime time);
  // Cancelled now (the window let go of its pointers).
  static void touchCancel(const TouchPtr& touch);

  // The time of the event being delivered (the World clock's now outside a delivery).
  static MonotonicTime eventTime();
  // Runs `fn` at `time` on the events' clock (see above); dropped with the World.
  static void schedule(MonotonicTime time, std::function<void()> fn);

  // Called by a recogniser whenever its state changed (fails or cancels the others as the
  // rules above say, and cancels the touched views' touches).
  static void recognizerStateChanged(GestureRecognizer& recognizer, GestureRecognizerState oldState);
};

}  // namespace melvo::platform
