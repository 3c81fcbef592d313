#pragma once
// The search tab's part of the composition. Called once per World by the SDK's start-up, after
// the player screens. Registers the search root slot (`SearchVC`, root tab 1, which the host's
// screen code 1 opens) and answers the search socket's SearchScreenPort: the screen on top is
// the search screen.
namespace melvo {

namespace platform {
class World;
}

void installSearch(platform::World& world);

}  // namespace melvo
