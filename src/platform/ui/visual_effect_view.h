#pragma once
// A view behind a blur effect. The effect is stored (nothing is blurred headless); content
// goes into contentView, which always fills the view.
#include <optional>

#include "platform/ui/view.h"

namespace melvo::platform {

enum class BlurEffectStyle { ExtraLight, Light, Dark, Regular, Prominent };

class VisualEffectView : public View {
 public:
  explicit VisualEffectView(std::optional<BlurEffectStyle> effect = std::nullopt, const Rect& frame = Rect::zero());
  static std::shared_ptr<VisualEffectView> create(std::optional<BlurEffectStyle> effect = std::nullopt,
                                                  const Rect& frame = Rect::zero()) {
    return std::make_shared<VisualEffectView>(effect, frame);
  }
  const char* className() const override { return "VisualEffectView"; }

  const std::optional<BlurEffectStyle>& effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect) { effect_ = effect; }
  const ViewPtr& contentView() const { return contentView_; }
  std::string descriptionDetails() const override;

 private:
  std::optional<BlurEffectStyle> effect_;
  ViewPtr contentView_;
};

}  // namespace melvo::platform
