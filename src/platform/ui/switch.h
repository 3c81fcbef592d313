#pragma once
// An on/off switch. Setting the state in code sends nothing; a tap flips it and sends
// valueChanged.
#include "platform/ui/control.h"

namespace melvo::platform {

class Switch : public Control {
 public:
  explicit Switch(const Rect& frame = Rect::zero());
  static std::shared_ptr<Switch> create(const Rect& frame = Rect::zero()) { return std::make_shared<Switch>(frame); }
  const char* className() const override { return "Switch"; }

  bool isOn() const { return on_; }
  // Animated changes are recorded with the animation machinery (the look slides over).
  void setOn(bool on, bool animated = false);
  // The track's colour while on and the thumb's (none: the kit's own); each setter marks the
  // switch when the value changes.
  const std::optional<Color>& onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> color) { setDrawn(onTint_, std::move(color)); }
  const std::optional<Color>& thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> color) { setDrawn(thumbTint_, std::move(color)); }

  // The platform's fixed switch size.
  static constexpr Size kSize{51, 31};
  Size sizeThatFits(const Size&) const override { return kSize; }
  Size intrinsicContentSize() const override { return kSize; }
  std::string descriptionDetails() const override;

 protected:
  void tapAction() override;

 private:
  std::optional<Color> onTint_;
  std::optional<Color> thumbTint_;
  bool on_ = false;
};

}  // namespace melvo::platform
