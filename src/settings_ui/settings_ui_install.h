#pragma once
// The settings screens' part of the composition. Called once per World by the SDK's start-up,
// after the player screens. Answers the feeds' LanguageSelectorPort with a SettingsSubviewVC
// language chooser (presented by the home banner, pushed by the channel page).
namespace melvo {

namespace platform {
class World;
}

void installSettingsUi(platform::World& world);

}  // namespace melvo
