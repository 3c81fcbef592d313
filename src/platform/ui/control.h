#pragma once
// The control base: states (enabled, selected, highlighted) and target-action per control
// event. Actions are either std::function blocks (capture owners weakly) or member functions
// of a target held weakly: a target that is gone is skipped, never called.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace melvo::platform {

enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1u << 0,
  kControlStateDisabled = 1u << 1,
  kControlStateSelected = 1u << 2,
  kControlStateFocused = 1u << 3,
};

enum ControlEvents : unsigned {
  kControlEventTouchDown = 1u << 0,
  kControlEventTouchDownRepeat = 1u << 1,
  kControlEventTouchDragInside = 1u << 2,
  kControlEventTouchDragOutside = 1u << 3,
  kControlEventTouchDragEnter = 1u << 4,
  kControlEventTouchDragExit = 1u << 5,
  kControlEventTouchUpInside = 1u << 6,
  kControlEventTouchUpOutside = 1u << 7,
  kControlEventTouchCancel = 1u << 8,
  kControlEventValueChanged = 1u << 12,
  kControlEventPrimaryActionTriggered = 1u << 13,
  kControlEventEditingDidBegin = 1u << 16,
  kControlEventEditingChanged = 1u << 17,
  kControlEventEditingDidEnd = 1u << 18,
  kControlEventEditingDidEndOnExit = 1u << 19,
  kControlEventAllTouchEvents = 0x00000FFFu,
  kControlEventAllEditingEvents = 0x000F0000u,
  kControlEventAllEvents = 0xFFFFFFFFu,
};

enum class ControlContentHorizontalAlignment { Center, Left, Right, Fill, Leading, Trailing };
enum class ControlContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  using ActionId = uint64_t;

  explicit Control(const Rect& frame = Rect::zero());
  static std::shared_ptr<Control> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<Control>(frame);
  }
  const char* className() const override { return "Control"; }

  // --- state ---
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // The ControlState bits in force.
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  ControlContentHorizontalAlignment contentHorizontalAlignment = ControlContentHorizontalAlignment::Center;
  ControlContentVerticalAlignment contentVerticalAlignment = ControlContentVerticalAlignment::Center;

  // --- target-action ---
  // A block for the events; answers an id for removeAction.
  ActionId addAction(Action action, unsigned events);
  // A member function of a target held weakly: void T::method(Control&) or void T::method().
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), unsigned events) {
    std::weak_ptr<T> weak = target;
    return addEntry(target.get(), [weak, method](Control& sender) {
      if (auto t = weak.lock()) ((*t).*method)(sender);
    }, [weak] { return weak.expired(); }, events);
  }
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
    std::weak_ptr<T> weak = target;
    return addEntry(target.get(), [weak, method](Control&) {
      if (auto t = weak.lock()) ((*t).*method)();
    }, [weak] { return weak.expired(); }, events);
  }
  // Removes the target's actions for the events (a null target: every action for them).
  void removeTarget(const void* target, unsigned events = kControlEventAllEvents);
  void removeAction(ActionId id);
  // Live targets (blocks not counted).
  size_t targetCount() const;
  // The number of live actions registered for any of the events.
  size_t actionCount(unsigned events) const;
  unsigned allControlEvents() const;

  // Calls every live action registered for any of the events, in the order they were added.
  // Actions added or removed by an action take effect from the next send.
  virtual void sendActions(unsigned events);

  // --- test drivers ---
  // True when a tap can reach the control: enabled, user interaction on, not hidden and alpha
  // at least 0.01, for it and every superview.
  bool canReceiveTap() const;
  // A finger down and up inside: touchDown, then the tap's own effect (tapAction), then
  // touchUpInside (and primaryActionTriggered). Does nothing and answers false when the
  // control cannot receive a tap.
  bool tap();

  // Touch tracking (from the event driver): highlight while the finger is inside, touchDown,
  // drag enter/exit, touchUpInside or touchUpOutside, touchCancel.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

 protected:
  // What a completed tap does before touchUpInside is sent (a switch flips, for example).
  virtual void tapAction() {}
  ActionId addEntry(const void* target, Action action, std::function<bool()> expired, unsigned events);

 private:
  struct Entry {
    ActionId id;
    const void* target;  // identity only, never dereferenced
    Action action;
    std::function<bool()> expired;  // null for blocks
    unsigned events;
  };
  std::vector<Entry> entries_;
  ActionId nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
};

}  // namespace melvo::platform
