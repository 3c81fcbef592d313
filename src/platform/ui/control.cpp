/*
 * Keeps a control's state flags and its list of registered actions, and turns touches into control
 * events. Entries pair an event mask with a callback; touch handlers and the tap driver update the
 * flags, then pass event bits to sendActions, which runs the matching entries. The tracking flag
 * links the touch handlers: touchesBegan sets it, and moves, ends and cancels are ignored without
 * it.
 */
#include "platform/ui/control.h"

#include <algorithm>

namespace melvo::platform {

Control::Control(const Rect& frame) : View(frame) {}

// Disabling in mid-touch ends the tracking, so the later moves and the end of that touch are
// ignored and send no events.
void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    highlighted_ = false;
    tracking_ = false;
  }
  setNeedsDisplay();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

// The flags combine: highlighted and selected together give 1 | 4 = 5.
unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

// An empty action or an empty mask is refused with id 0, which no entry carries since ids count up
// from 1.
Control::ActionId Control::addEntry(const void* target, Action action, std::function<bool()> expired,
                                    unsigned events) {
  if (!action || events == 0) return 0;
  ActionId id = nextId_++;
  entries_.push_back({id, target, std::move(action), std::move(expired), events});
  return id;
}

Control::ActionId Control::addAction(Action action, unsigned events) {
  return addEntry(nullptr, std::move(action), nullptr, events);
}

void Control::removeTarget(const void* target, unsigned events) {
  // Only the given bits are cleared, and an entry goes once its mask is empty: one registered for
  // touchDown and touchUpInside (1 | 64) keeps 64 after touchDown is removed. A null target
  // matches blocks too.
  for (auto& e : entries_) {
    if (target == nullptr || e.target == target) e.events &= ~events;
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.events == 0; }),
                 entries_.end());
}

void Control::removeAction(ActionId id) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                 entries_.end());
}

size_t Control::targetCount() const {
  std::vector<const void*> seen;
  for (auto& e : entries_) {
    if (!e.target || (e.expired && e.expired())) continue;
    // Targets are compared by address, so one object registered through several entries counts
    // once.
    if (std::find(seen.begin(), seen.end(), e.target) == seen.end()) seen.push_back(e.target);
  }
  return seen.size();
}

size_t Control::actionCount(unsigned events) const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [events](const Entry& e) {
    return (e.events & events) != 0 && !(e.expired && e.expired());
  }));
}

unsigned Control::allControlEvents() const {
  unsigned all = 0;
  for (auto& e : entries_) all |= e.events;
  return all;
}

void Control::sendActions(unsigned events) {
  // A snapshot: actions may add or remove actions, or release the control.
  auto keep = shared();
  std::vector<Entry> snapshot;
  for (auto& e : entries_) {
    // A match on several bits still adds the entry once, so an action registered for both events
    // of a combined send runs a single time.
    if (e.events & events) snapshot.push_back(e);
  }
  for (auto& e : snapshot) {
    // Expiry is tested just before each call, because an earlier action in the same send may have
    // released this target.
    if (e.expired && e.expired()) continue;
    e.action(*this);
  }
  // Forget targets that have gone.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.expired && e.expired(); }),
                 entries_.end());
}

bool Control::canReceiveTap() const {
  if (!enabled_) return false;
  for (const View* v = this; v; v = v->superviewPtr()) {
    if (v->isHidden() || v->alpha() < 0.01f || !v->isUserInteractionEnabled()) return false;
  }
  return true;
}

bool Control::tap() {
  if (!canReceiveTap()) return false;
  // Holds the control through both sends, as an action may drop the last outside reference.
  auto keep = shared();
  setHighlighted(true);
  sendActions(kControlEventTouchDown);
  setHighlighted(false);
  if (!canReceiveTap()) return false;  // a touch-down action may have disabled it
  tapAction();
  sendActions(kControlEventTouchUpInside | kControlEventPrimaryActionTriggered);
  return true;
}

namespace {
bool touchInside(const Control& control, const TouchSet& touches) {
  // Only the first touch decides; an empty set or a null touch counts as outside.
  if (touches.empty() || !touches.front()) return false;
  return control.pointInside(touches.front()->locationIn(&control));
}
}  // namespace

void Control::touchesBegan(const TouchSet& touches, const Event*) {
  if (!enabled_) return;
  tracking_ = true;
  touchInside_ = touchInside(*this, touches);
  setHighlighted(touchInside_);
  sendActions(kControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event*) {
  if (!tracking_) return;
  bool inside = touchInside(*this, touches);
  // Crossing the edge sends the enter or exit event first, and the inside or outside drag event
  // follows for the same move.
  if (inside != touchInside_) sendActions(inside ? kControlEventTouchDragEnter : kControlEventTouchDragExit);
  touchInside_ = inside;
  setHighlighted(inside);
  sendActions(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event*) {
  if (!tracking_) return;
  // Tracking is cleared before any action runs, so actions already see the touch as finished.
  tracking_ = false;
  bool inside = touchInside(*this, touches);
  touchInside_ = false;
  setHighlighted(false);
  if (inside && enabled_) {
    // The control's own effect comes first, so touchUpInside actions read the changed value.
    tapAction();
    sendActions(kControlEventTouchUpInside | kControlEventPrimaryActionTriggered);
  } else {
    sendActions(kControlEventTouchUpOutside);
  }
}

void Control::touchesCancelled(const TouchSet&, const Event*) {
  if (!tracking_) return;
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActions(kControlEventTouchCancel);
}

}  // namespace melvo::platform
