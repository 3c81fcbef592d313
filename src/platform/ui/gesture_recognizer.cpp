/*
 * Keeps each view's recognisers in a registry held by the World, and runs the state machine that
 * recognisers share. Touch calls update touches_ and lastLocation_; setState then checks a
 * recognition and fails it, holds it in pendingState_ or passes it to applyState. applyState
 * stores the state, runs the actions and tells TouchDelivery. A held recognition is settled later
 * by otherRecognizerChanged or preventedBy. Outside applyState only reset writes state_, and it
 * does so silently.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>

#include "platform/runtime/world.h"
#include "platform/ui/touch_delivery.h"
#include "platform/ui/window.h"

namespace melvo::platform {

const char* toString(GestureRecognizerState state) {
  switch (state) {
    case GestureRecognizerState::Possible: return "possible";
    case GestureRecognizerState::Began: return "began";
    case GestureRecognizerState::Changed: return "changed";
    case GestureRecognizerState::Ended: return "ended";
    case GestureRecognizerState::Cancelled: return "cancelled";
    case GestureRecognizerState::Failed: return "failed";
  }
  // Reached only by a value outside the six enumerators.
  return "?";
}

// --- the views' recognisers ---

namespace {

// Entries are found by the view's address, but the weak pointer decides whether they count: an
// address may be reused after its view dies, and the new view must not inherit the old list.
struct GestureRegistry {
  struct Entry {
    const View* key = nullptr;
    std::weak_ptr<View> view;
    std::vector<GestureRecognizerPtr> list;
  };
  std::vector<Entry> entries;

  void purge() {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.view.expired(); }),
                  entries.end());
  }
  // The pointer leads into entries, so it holds only until an entry is added or purged.
  Entry* find(const View* view) {
    for (auto& e : entries) {
      if (e.key == view && !e.view.expired()) return &e;
    }
    return nullptr;
  }
};

GestureRegistry* registry() {
  if (!World::exists()) return nullptr;
  return &World::current().service<GestureRegistry>();
}

}  // namespace

void addGestureRecognizer(const ViewPtr& view, const GestureRecognizerPtr& recognizer) {
  auto* reg = registry();
  if (!reg || !view || !recognizer) return;
  // A recogniser has one view at a time, so it leaves the old one's list first. Adding it again to
  // the same view skips this, and the search below keeps it from being listed twice.
  if (auto old = recognizer->view(); old && old != view) removeGestureRecognizer(old, recognizer);
  reg->purge();
  auto* entry = reg->find(view.get());
  if (!entry) {
    reg->entries.push_back({view.get(), view, {}});
    entry = &reg->entries.back();
  }
  if (std::find(entry->list.begin(), entry->list.end(), recognizer) == entry->list.end()) {
    entry->list.push_back(recognizer);
  }
  recognizer->attachTo(view);
}

void removeGestureRecognizer(const ViewPtr& view, const GestureRecognizerPtr& recognizer) {
  auto* reg = registry();
  if (!reg || !view || !recognizer) return;
  if (auto* entry = reg->find(view.get())) {
    auto& list = entry->list;
    auto it = std::find(list.begin(), list.end(), recognizer);
    if (it == list.end()) return;
    // The argument may refer to the very list element being erased, so a copy keeps the recogniser
    // alive and reachable for the detach.
    auto keep = *it;
    list.erase(it);
    if (keep->view() == view) keep->detach();
  }
}

// Answers a copy, so a caller can walk it while recognisers are added or removed.
std::vector<GestureRecognizerPtr> gestureRecognizers(const View* view) {
  auto* reg = registry();
  if (!reg || !view) return {};
  if (auto* entry = reg->find(view)) return entry->list;
  return {};
}

// Every recogniser attached to a live view (for failure requirements across sequences).
std::vector<GestureRecognizerPtr> allGestureRecognizers() {
  std::vector<GestureRecognizerPtr> out;
  auto* reg = registry();
  if (!reg) return out;
  for (auto& e : reg->entries) {
    if (e.view.expired()) continue;
    out.insert(out.end(), e.list.begin(), e.list.end());
  }
  return out;
}

// --- GestureRecognizer ---

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) addTarget(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

GestureRecognizer::ActionId GestureRecognizer::addTarget(Action action) {
  // Ids count from 1, so 0 can mean that nothing was added.
  if (!action) return 0;
  ActionId id = nextId_++;
  actions_.push_back({id, std::move(action)});
  return id;
}

void GestureRecognizer::removeTarget(ActionId id) {
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [id](const Entry& e) { return e.id == id; }),
                 actions_.end());
}

// An active recogniser is cancelled, which runs its actions; one still possible with touches down
// fails, which runs none. Without touches a possible one keeps its state.
void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  if (!enabled) {
    if (isActive()) {
      setState(GestureRecognizerState::Cancelled);
    } else if (state_ == GestureRecognizerState::Possible && !touches_.empty()) {
      setState(GestureRecognizerState::Failed);
    }
  }
  enabled_ = enabled;
}

MonotonicTime GestureRecognizer::now() const { return TouchDelivery::eventTime(); }

// The mean of the tracked touches: (10, 20) and (30, 40) give (20, 30). With none left it answers
// the last stored point, which also avoids dividing by zero.
Point GestureRecognizer::centroidInWindow() const {
  if (touches_.empty()) return lastLocation_;
  CGFloat x = 0, y = 0;
  for (auto& t : touches_) {
    x += t->locationInWindow().x;
    y += t->locationInWindow().y;
  }
  auto n = static_cast<CGFloat>(touches_.size());
  return {x / n, y / n};
}

Point GestureRecognizer::locationIn(const View* view) const {
  Point p = centroidInWindow();
  return view ? view->convertPointFrom(p, nullptr) : p;
}

Point GestureRecognizer::locationOfTouch(size_t index, const View* view) const {
  if (index >= touches_.size()) return Point{};
  return touches_[index]->locationIn(view);
}

// Held weakly, so a requirement keeps no recogniser alive and two that require each other form no
// ownership cycle.
void GestureRecognizer::requireToFail(const GestureRecognizerPtr& other) {
  if (!other || other.get() == this) return;
  requiredToFail_.push_back(other);
}

void GestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
  for (auto& t : touches) {
    if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
  }
  lastLocation_ = centroidInWindow();
}

void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) { lastLocation_ = centroidInWindow(); }

void GestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
  // Taken before the touches are removed, so the lifted ones still count. A single touch lifted at
  // (12, 8) leaves (12, 8) as the location once touches_ is empty.
  lastLocation_ = centroidInWindow();
  for (auto& t : touches) touches_.erase(std::remove(touches_.begin(), touches_.end(), t), touches_.end());
}

// touchesEnded is virtual, so a subclass that overrides only that one gets cancelled touches there
// too.
void GestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) { touchesEnded(touches, event); }

void GestureRecognizer::reset() {
  state_ = GestureRecognizerState::Possible;
  pendingState_ = GestureRecognizerState::Possible;
  touches_.clear();
  // Makes blocks scheduled earlier by after() stale: one scheduled at generation 3 finds 4 and
  // does nothing.
  ++resetGeneration_;
}

void GestureRecognizer::after(Duration delay, std::function<void(GestureRecognizer&)> fn) {
  if (!World::exists()) return;
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  uint64_t generation = resetGeneration_;
  TouchDelivery::schedule(now() + delay, [weak, generation, fn = std::move(fn)] {
    auto self = weak.lock();
    if (self && self->resetGeneration_ == generation) fn(*self);
  });
}

// One delegate's consent is enough; each is asked with its own recogniser first.
bool GestureRecognizer::canRecognizeSimultaneouslyWith(GestureRecognizer& other) {
  if (auto d = delegate.lock(); d && d->shouldRecognizeSimultaneously(*this, other)) return true;
  if (auto d = other.delegate.lock(); d && d->shouldRecognizeSimultaneously(other, *this)) return true;
  return false;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  // An action may drop the last other reference, so this one lasts until the call returns. Locking
  // the weak pointer gives null, not an exception, when no shared_ptr owns the recogniser.
  auto keep = weak_from_this().lock();
  // Changed may repeat, so that each further move runs the actions again.
  if (state == state_ && state != GestureRecognizerState::Changed) return;
  if (!enabled_ && state != GestureRecognizerState::Cancelled && state != GestureRecognizerState::Failed) return;
  // Only a step out of Possible is checked; Ended after Began or Changed goes straight through.
  bool recognising = state_ == GestureRecognizerState::Possible &&
                     (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended);
  if (recognising) {
    if (!shouldBegin()) {
      applyState(GestureRecognizerState::Failed);
      return;
    }
    if (auto d = delegate.lock(); d && !d->gestureRecognizerShouldBegin(*this)) {
      applyState(GestureRecognizerState::Failed);
      return;
    }
    // The whole list is searched for a recognised one before any waiting, so it decides even when
    // an earlier entry is still possible.
    for (auto& weak : requiredToFail_) {
      auto other = weak.lock();
      if (!other) continue;
      if (other->hasRecognized()) {
        applyState(GestureRecognizerState::Failed);
        return;
      }
    }
    // Waits only for an attached recogniser that is in the middle of something; an idle one might
    // never fail and would hold this one up. Meanwhile state_ stays Possible and no action runs.
    for (auto& weak : requiredToFail_) {
      auto other = weak.lock();
      if (other && other->state() == GestureRecognizerState::Possible && other->view() &&
          (other->numberOfTouches() > 0 || other->isWaitingForFailure() || other->hasSequenceInProgress())) {
        pendingState_ = state;  // recognised once other fails
        return;
      }
    }
  }
  applyState(state);
}

bool GestureRecognizer::hasSequenceInProgress() const { return false; }

// The new state is stored before the actions run, so they read it through state(), and the
// delivery hears of the change after them.
void GestureRecognizer::applyState(GestureRecognizerState state) {
  auto old = state_;
  state_ = state;
  pendingState_ = GestureRecognizerState::Possible;
  if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed ||
      state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
    sendActions();
  }
  TouchDelivery::recognizerStateChanged(*this, old);
}

void GestureRecognizer::sendActions() {
  auto actions = actions_;  // an action may add or remove actions
  // An action removed by an earlier one still runs in this round; one added waits for the next.
  for (auto& e : actions) {
    if (e.action) e.action(*this);
  }
}

void GestureRecognizer::otherRecognizerChanged(GestureRecognizer& other) {
  if (pendingState_ == GestureRecognizerState::Possible) return;
  bool required = false;
  for (auto& weak : requiredToFail_) {
    if (weak.lock().get() == &other) required = true;
  }
  if (!required) return;
  if (other.hasRecognized()) {
    pendingState_ = GestureRecognizerState::Possible;
    applyState(GestureRecognizerState::Failed);
    return;
  }
  // Began, Changed and Ended were handled above, so only a failure or cancellation can release the
  // held recognition.
  if (other.state() != GestureRecognizerState::Failed && other.state() != GestureRecognizerState::Cancelled) return;
  for (auto& weak : requiredToFail_) {
    auto r = weak.lock();
    if (r && r.get() != &other && r->state() == GestureRecognizerState::Possible &&
        (r->numberOfTouches() > 0 || r->hasSequenceInProgress())) {
      return;  // still waiting for another one
    }
  }
  // Copied because applyState clears pendingState_. Going past setState means shouldBegin and the
  // delegate are not asked twice: a tap held at Ended moves to Ended and runs its actions once the
  // required double tap fails.
  auto pending = pendingState_;
  pendingState_ = GestureRecognizerState::Possible;
  applyState(pending);
}

void GestureRecognizer::preventedBy(GestureRecognizer& other) {
  (void)other;
  // One that has already begun carries on; a possible one fails and loses any held recognition.
  if (state_ != GestureRecognizerState::Possible) return;
  pendingState_ = GestureRecognizerState::Possible;
  applyState(GestureRecognizerState::Failed);
}

}  // namespace melvo::platform
