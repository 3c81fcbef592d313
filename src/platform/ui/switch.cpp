/*
 * Keeps an on/off state at a fixed size; taps use the same setter as code, and only a tap sends
 * valueChanged.
 */
#include "platform/ui/switch.h"

namespace melvo::platform {

namespace {
constexpr double kSwitchAnimationDuration = 0.25;
}

Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, kSize}) {}

void Switch::setOn(bool on, bool animated) {
  // An unchanged state ends here, so neither an animation nor a redraw starts.
  if (on == on_) return;
  if (animated) {
    View::animate(kSwitchAnimationDuration, [this, on] { on_ = on; });
  } else {
    on_ = on;
  }
  setNeedsDisplay();
}

void Switch::tapAction() {
  setOn(!on_, true);
  sendActions(kControlEventValueChanged);
}

std::string Switch::descriptionDetails() const {
  std::string out = on_ ? "on" : "off";
  if (!isEnabled()) out += " disabled";
  return out;
}

}  // namespace melvo::platform
