/*
 * Keeps a spinner's hidden flag in step with its animating flag, and takes its natural size from
 * its style.
 */
#include "platform/ui/activity_indicator.h"

namespace melvo::platform {

namespace {
Size sizeFor(ActivityIndicatorStyle style) {
  return style == ActivityIndicatorStyle::WhiteLarge || style == ActivityIndicatorStyle::Large ? Size{37, 37}
                                                                                                : Size{20, 20};
}
}  // namespace

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect{{0, 0}, sizeFor(style)}), style_(style) {
  setHidden(true);
  setUserInteractionEnabled(false);
}

ActivityIndicator::ActivityIndicator(const Rect& frame) : View(frame), style_(ActivityIndicatorStyle::White) {
  setHidden(true);
  setUserInteractionEnabled(false);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While it animates the choice is only stored, for stopAnimating to read; while stopped, false
  // shows the still spinner at once.
  if (!animating_) setHidden(hides);
}

void ActivityIndicator::startAnimating() {
  // A repeated start returns before setHidden, so a spinner hidden by hand while animating stays
  // hidden.
  if (animating_) return;
  setDrawn(animating_, true);
  setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  if (!animating_) return;
  setDrawn(animating_, false);
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicator::intrinsicContentSize() const { return sizeFor(style_); }

}  // namespace melvo::platform
