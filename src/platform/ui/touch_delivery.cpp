/*
 * Turns a window's pointer events into calls on touches, gesture recognisers and the hit view. The
 * fingers down in one window share a sequence, which starts with the first finger and ends when
 * the last one lifts or is cancelled. Each event first runs the waits already due, then fixes its
 * own stamp as the current time. Recognisers hear it before the view, so one that recognises can
 * still keep the event from the view. They report back through recognizerStateChanged, which
 * settles who gives way. The state belongs to the World, so functions check for its absence.
 */
#include "platform/ui/touch_delivery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/runtime/world.h"
#include "platform/ui/screen.h"
#include "platform/ui/tap_gesture_recognizer.h"

namespace melvo::platform {

namespace {

// One finger with the recognisers that accepted it. The list is fixed at touch-down, so a
// recogniser added to a view later does not get this finger.
struct TrackedTouch {
  TouchPtr touch;
  std::vector<GestureRecognizerPtr> recognizers;
};

struct Sequence {
  std::weak_ptr<Window> window;
  std::vector<TrackedTouch> touches;
  // The union over the fingers, without duplicates. It keeps recognisers whose own finger has
  // already lifted, so that endSequence can reset them.
  std::vector<GestureRecognizerPtr> recognizers;
  // Stays set until the sequence ends, so views under fingers that come down later hear nothing
  // either.
  bool viewTouchesCancelled = false;
};

// A recogniser's wait, due at a time on the events' clock.
struct Wait {
  MonotonicTime due;
  uint64_t serial = 0;
  std::function<void()> fn;
};

struct DeliveryState {
  std::vector<std::shared_ptr<Sequence>> sequences;
  // Waits by due time (then order of asking).
  std::vector<Wait> waits;
  uint64_t nextWait = 0;
  // The time of the event being delivered; none outside a delivery.
  std::optional<MonotonicTime> eventTime;
  // The last lift, for tap counts.
  Point lastUpPoint;
  // Empty until a finger has lifted, which makes the first touch a tap count of 1.
  std::optional<MonotonicTime> lastUpTime;
  int lastTapCount = 0;
};

DeliveryState* state() {
  if (!World::exists()) return nullptr;
  return &World::current().service<DeliveryState>();
}

MonotonicTime clockNow() { return World::exists() ? World::current().clock().monotonicTime() : MonotonicTime(); }

MonotonicTime now() {
  auto* st = state();
  return st && st->eventTime ? *st->eventTime : clockNow();
}

// Runs the waits due at or before `until`, earliest first (each once; a wait may add others).
void settleWaits(MonotonicTime until) {
  for (;;) {
    // Fetched again on each round, because a wait's function may add waits or take the World away.
    auto* st = state();
    if (!st || st->waits.empty() || st->waits.front().due > until) return;
    // Taken off the list before it runs, so the function can schedule more without disturbing the
    // one being run, and it cannot run twice.
    Wait wait = std::move(st->waits.front());
    st->waits.erase(st->waits.begin());
    const std::optional<MonotonicTime> saved = st->eventTime;
    // The function sees its own due time as now, not the later event's. A wait due at 500 and
    // settled by an event at 700 sees 500; if it schedules another for 600, that one runs in this
    // same loop.
    st->eventTime = wait.due;
    wait.fn();
    if (auto* again = state()) again->eventTime = saved;
  }
}

// Delivery of one event stamped `time`: the waits due by then go first, and recognisers see
// that time as now.
class EventScope {
 public:
  explicit EventScope(MonotonicTime time) {
    // Comes before the new time is set, so that a hold which was long enough is decided before the
    // later event can move or lift the finger.
    settleWaits(time);
    if (auto* st = state()) {
      saved_ = st->eventTime;
      st->eventTime = time;
    }
  }
  ~EventScope() {
    // Puts back the time found on entry rather than clearing it, so an event delivered inside
    // another leaves the outer one's time intact.
    if (auto* st = state()) st->eventTime = saved_;
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  std::optional<MonotonicTime> saved_;
};

// A wait came due on the loop: the windows of the touches in progress hand over the pointer
// events their hosts hold stamped before it, then it runs unless one of them settled it.
void waitDue(uint64_t serial, MonotonicTime due) {
  auto* st = state();
  if (!st) return;
  // Looks the wait up by serial, since an event may have settled it already or may do so while the
  // windows hand over their input.
  const auto pending = [serial] {
    auto* now = state();
    if (!now) return false;
    for (const auto& w : now->waits) {
      if (w.serial == serial) return true;
    }
    return false;
  };
  if (!pending()) return;
  // Collected as strong references first, because delivering input can add or end sequences while
  // the windows are being visited.
  std::vector<std::shared_ptr<Window>> windows;
  for (const auto& seq : st->sequences) {
    if (auto w = seq->window.lock()) windows.push_back(w);
  }
  for (const auto& w : windows) w->deliverPendingInput(due);
  // Runs everything due by then in order, not just this wait. The loop callbacks of the others
  // then find nothing pending and return.
  if (pending()) settleWaits(due);
}

// The tracked pointer goes into the sequence's vector and is good only until that vector changes,
// so callers copy what they need before calling out.
std::shared_ptr<Sequence> sequenceOf(const Touch* touch, TrackedTouch** tracked = nullptr) {
  auto* st = state();
  if (!st) return nullptr;
  for (auto& seq : st->sequences) {
    for (auto& t : seq->touches) {
      if (t.touch.get() == touch) {
        if (tracked) *tracked = &t;
        return seq;
      }
    }
  }
  return nullptr;
}

Event makeEvent(const Sequence& seq) {
  Event ev;
  for (auto& t : seq.touches) ev.allTouches.push_back(t.touch);
  ev.timestamp = now();
  return ev;
}

// Asked again before each recogniser is called, because one earlier in the same loop may have
// recognised and made this one fail.
bool participating(const GestureRecognizer& gr) {
  auto s = gr.state();
  return gr.isEnabled() && s != GestureRecognizerState::Failed && s != GestureRecognizerState::Cancelled &&
         s != GestureRecognizerState::Ended;
}

void cancelViewTouches(Sequence& seq) {
  if (seq.viewTouchesCancelled) return;
  // Set before the views are told, so a view that triggers another cancel does not get a second
  // round. The touches stay in the sequence and recognisers go on receiving them.
  seq.viewTouchesCancelled = true;
  Event ev = makeEvent(seq);
  for (auto& t : seq.touches) {
    t.touch->phase = TouchPhase::Cancelled;
    if (auto v = t.touch->view()) v->touchesCancelled({t.touch}, &ev);
  }
}

void endSequence(const std::shared_ptr<Sequence>& seq) {
  auto* st = state();
  if (!st) return;
  auto& list = st->sequences;
  // Removed before the resets, so a recogniser that changes state meanwhile is no longer held to
  // be in this sequence.
  list.erase(std::remove(list.begin(), list.end(), seq), list.end());
  for (auto& gr : seq->recognizers) {
    auto s = gr->state();
    // One still Possible is left alone and keeps the progress it has made, such as waiting for a
    // second tap.
    if (s != GestureRecognizerState::Possible) gr->reset();
  }
}

bool inActiveSequence(const GestureRecognizer& gr) {
  auto* st = state();
  if (!st) return false;
  for (auto& seq : st->sequences) {
    for (auto& r : seq->recognizers) {
      if (r.get() == &gr) return true;
    }
  }
  return false;
}

}  // namespace

MonotonicTime TouchDelivery::eventTime() { return now(); }

void TouchDelivery::schedule(MonotonicTime time, std::function<void()> fn) {
  auto* st = state();
  if (!st || !fn) return;
  const uint64_t serial = ++st->nextWait;
  // Inserts after waits with the same due time, which keeps them in the order asked: with waits
  // due at 100 and 200, a new one for 100 goes between them.
  auto at = std::upper_bound(st->waits.begin(), st->waits.end(), time,
                             [](MonotonicTime t, const Wait& w) { return t < w.due; });
  st->waits.insert(at, Wait{time, serial, std::move(fn)});
  // The delay is counted from the real clock, not the event's stamp: a wait due at 580 and asked
  // for when the clock says 100 is posted 480 ahead.
  World::current().mainLoop().postAfter(time - clockNow(), [serial, time] { waitDue(serial, time); });
}

TouchPtr TouchDelivery::touchDown(Window& window, const Point& point, MonotonicTime time) {
  EventScope scope(time);
  auto* st = state();
  auto hit = window.hitTest(point);
  int tapCount = 1;
  // Measured from the last lift to this touch, by their stamps. An offset of 12 by 16 is a
  // distance of exactly 20 and still counts, so after a lift with count 2 this touch gets 3.
  if (st && st->lastUpTime && time - *st->lastUpTime <= TapGestureRecognizer::kMaximumTapInterval &&
      std::hypot(point.x - st->lastUpPoint.x, point.y - st->lastUpPoint.y) <= 20) {
    tapCount = st->lastTapCount + 1;
  }
  auto touch = std::make_shared<Touch>(hit, point, TouchPhase::Began, time, tapCount);
  if (Screen::main().forceTouchCapability == ForceTouchCapability::Available) {
    touch->maximumPossibleForce = Screen::kMaximumPossibleForce;
    touch->force = 1;
  }
  if (!st) return touch;

  auto win = std::static_pointer_cast<Window>(window.shared());
  std::shared_ptr<Sequence> seq;
  // A further finger in the same window joins the running sequence, so its events list all the
  // fingers.
  for (auto& s : st->sequences) {
    if (s->window.lock() == win) seq = s;
  }
  if (!seq) {
    seq = std::make_shared<Sequence>();
    seq->window = win;
    st->sequences.push_back(seq);
  }
  TrackedTouch tracked{touch, {}};
  for (View* v = hit.get(); v; v = v->superviewPtr()) {
    for (auto& gr : gestureRecognizers(v)) {
      // A recogniser that has already ended or failed in this sequence takes no new finger until
      // it is reset.
      if (!participating(*gr)) continue;
      if (auto d = gr->delegate.lock(); d && !d->shouldReceiveTouch(*gr, *touch)) continue;
      tracked.recognizers.push_back(gr);
      if (std::find(seq->recognizers.begin(), seq->recognizers.end(), gr) == seq->recognizers.end()) {
        seq->recognizers.push_back(gr);
      }
    }
  }
  // Added before the event is made, so that allTouches includes the new finger.
  seq->touches.push_back(tracked);
  auto keepSeq = seq;
  Event ev = makeEvent(*seq);
  for (auto& gr : tracked.recognizers) {
    if (participating(*gr)) gr->touchesBegan({touch}, ev);
  }
  // Checked after the recognisers ran, since one may just have cancelled the view's touches.
  if (!seq->viewTouchesCancelled && hit) hit->touchesBegan({touch}, &ev);
  return touch;
}

void TouchDelivery::touchMove(const TouchPtr& touch, const Point& point, MonotonicTime time) {
  if (!touch) return;
  EventScope scope(time);
  TrackedTouch* tracked = nullptr;
  auto seq = sequenceOf(touch.get(), &tracked);
  // Done even for a touch no longer tracked, so whoever holds it still reads its latest position.
  touch->moveTo(point, time);
  touch->phase = TouchPhase::Moved;
  if (!seq) return;
  // A copy, because a recogniser's callback may change the sequence's touches and leave the
  // tracked pointer dangling.
  auto recognizers = tracked->recognizers;
  Event ev = makeEvent(*seq);
  for (auto& gr : recognizers) {
    if (participating(*gr)) gr->touchesMoved({touch}, ev);
  }
  if (!seq->viewTouchesCancelled) {
    if (auto v = touch->view()) v->touchesMoved({touch}, &ev);
  }
}

// The common end of a finger, lifted or cancelled. It takes no point, so the touch ends where its
// last move left it.
static void lift(const TouchPtr& touch, bool cancelled, MonotonicTime time) {
  if (!touch) return;
  EventScope scope(time);
  TrackedTouch* tracked = nullptr;
  auto seq = sequenceOf(touch.get(), &tracked);
  touch->timestamp = time;
  touch->phase = cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
  if (!seq) return;
  auto recognizers = tracked->recognizers;
  Event ev = makeEvent(*seq);
  for (auto& gr : recognizers) {
    if (!participating(*gr)) continue;
    if (cancelled) {
      gr->touchesCancelled({touch}, ev);
    } else {
      gr->touchesEnded({touch}, ev);
    }
  }
  if (!seq->viewTouchesCancelled) {
    if (auto v = touch->view()) {
      if (cancelled) {
        v->touchesCancelled({touch}, &ev);
      } else {
        v->touchesEnded({touch}, &ev);
      }
    }
  }
  // Removed only after everyone was told, so the event still lists the finger that is leaving.
  auto& list = seq->touches;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const TrackedTouch& t) { return t.touch == touch; }),
             list.end());
  // A cancelled finger is not a tap, so the previous lift stays the one the next touch is compared
  // with.
  if (auto* st = state(); st && !cancelled) {
    st->lastUpPoint = touch->locationInWindow();
    st->lastUpTime = time;
    st->lastTapCount = touch->tapCount;
  }
  if (list.empty()) endSequence(seq);
}

void TouchDelivery::touchCancel(const TouchPtr& touch) { lift(touch, true, now()); }
void TouchDelivery::touchUp(const TouchPtr& touch, MonotonicTime time) { lift(touch, false, time); }
void TouchDelivery::touchCancel(const TouchPtr& touch, MonotonicTime time) { lift(touch, true, time); }

void TouchDelivery::recognizerStateChanged(GestureRecognizer& recognizer, GestureRecognizerState oldState) {
  auto* st = state();
  if (!st) return;
  auto keep = recognizer.weak_from_this().lock();
  auto s = recognizer.state();
  // Only leaving Possible counts as recognising. A continuous gesture going from Began to Ended
  // does not make the others give way a second time.
  bool recognised = oldState == GestureRecognizerState::Possible &&
                    (s == GestureRecognizerState::Began || s == GestureRecognizerState::Ended);
  if (recognised) {
    // Copies, because preventing a recogniser or cancelling touches calls out to code that may
    // change the lists being walked.
    auto sequences = st->sequences;
    for (auto& seq : sequences) {
      if (std::find(seq->recognizers.begin(), seq->recognizers.end(), keep) == seq->recognizers.end()) continue;
      auto others = seq->recognizers;
      for (auto& other : others) {
        if (other.get() == &recognizer || other->state() != GestureRecognizerState::Possible) continue;
        if (other->isWaitingForFailure()) continue;  // settled when this one's outcome reaches it
        if (recognizer.canRecognizeSimultaneouslyWith(*other)) continue;
        other->preventedBy(recognizer);
      }
      if (recognizer.cancelsTouchesInView) cancelViewTouches(*seq);
    }
  }
  // Waiting recognisers need both outcomes: a failure may free them to recognise, and a
  // recognition may make them fail.
  if (s == GestureRecognizerState::Failed || s == GestureRecognizerState::Cancelled || recognised) {
    for (auto& other : allGestureRecognizers()) {
      if (other.get() != &recognizer && other->isWaitingForFailure()) other->otherRecognizerChanged(recognizer);
    }
  }
  bool terminal = s == GestureRecognizerState::Failed || s == GestureRecognizerState::Cancelled ||
                  s == GestureRecognizerState::Ended;
  // During a sequence the reset is left to endSequence. Outside one, as when a wait runs out after
  // the finger lifted, nothing else here would do it.
  if (terminal && !inActiveSequence(recognizer)) recognizer.reset();
}

}  // namespace melvo::platform
