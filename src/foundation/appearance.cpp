/*
 * Keeps the latest navigation bar and bar-button styling in one registry per World, where each
 * setter overwrites the previous value and each getter returns a copy. A single mutex guards all
 * the fields, so a reader never sees a half-written value, though two getter calls in a row may
 * straddle an update.
 */
#include "foundation/appearance.h"

#include "platform/runtime/world.h"

namespace melvo {

using Lock = std::lock_guard<std::mutex>;

AppearanceRegistry& AppearanceRegistry::shared() {
  return platform::World::current().service<AppearanceRegistry>();
}

void AppearanceRegistry::setNavigationBarTitleAttributes(AppearanceTitleAttributes attributes) {
  Lock l(mutex_);
  navTitle_ = std::move(attributes);
}
AppearanceTitleAttributes AppearanceRegistry::navigationBarTitleAttributes() const {
  Lock l(mutex_);
  return navTitle_;
}
void AppearanceRegistry::setBarButtonTitleAttributes(ControlState state, AppearanceTitleAttributes attributes) {
  Lock l(mutex_);
  barButtonTitles_[state] = std::move(attributes);
}
std::optional<AppearanceTitleAttributes> AppearanceRegistry::barButtonTitleAttributes(ControlState state) const {
  Lock l(mutex_);
  // Looks up with find because operator[] would insert an entry: a state that was never set has to
  // stay distinct from one set to empty attributes.
  auto it = barButtonTitles_.find(state);
  if (it == barButtonTitles_.end()) return std::nullopt;
  return it->second;
}
void AppearanceRegistry::setBackIndicatorImage(AppearanceImage image) {
  Lock l(mutex_);
  backIndicator_ = std::move(image);
}
AppearanceImage AppearanceRegistry::backIndicatorImage() const {
  Lock l(mutex_);
  return backIndicator_;
}
void AppearanceRegistry::setBackIndicatorTransitionMaskImage(AppearanceImage image) {
  Lock l(mutex_);
  backIndicatorMask_ = std::move(image);
}
AppearanceImage AppearanceRegistry::backIndicatorTransitionMaskImage() const {
  Lock l(mutex_);
  return backIndicatorMask_;
}

}  // namespace melvo
