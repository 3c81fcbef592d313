/*
 * Pairs a stored blur style with one content view that follows the view's size; the style is only
 * reported as text here.
 */
#include "platform/ui/visual_effect_view.h"

namespace melvo::platform {

VisualEffectView::VisualEffectView(std::optional<BlurEffectStyle> effect, const Rect& frame)
    : View(frame), effect_(effect), contentView_(std::make_shared<View>(Rect{{0, 0}, frame.size})) {
  // The content view starts at the full size with origin 0, 0, so the mask has only later resizes
  // to carry.
  contentView_->setAutoresizingMask(kAutoresizingFlexibleSize);
  addSubview(contentView_);
}

std::string VisualEffectView::descriptionDetails() const {
  if (!effect_) return "";
  switch (*effect_) {
    case BlurEffectStyle::ExtraLight: return "effect=extraLight";
    case BlurEffectStyle::Light: return "effect=light";
    case BlurEffectStyle::Dark: return "effect=dark";
    case BlurEffectStyle::Regular: return "effect=regular";
    case BlurEffectStyle::Prominent: return "effect=prominent";
  }
  return "";
}

}  // namespace melvo::platform
