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
  std::optional<Color> onTintColor;
  std::optional<Color> thumbTintColor;

  // The platform's fixed switch size.
  static constexpr Size kSize{51, 31};
  Size sizeThatFits(const Size&) const override { return kSize; }
  Size intrinsicContentSize() const override { return kSize; }
  std::string descriptionDetails() const override;

 protected:
  void tapAction() override;

 private:
  bool on_ = false;
};

}  // namespace melvo::platform
