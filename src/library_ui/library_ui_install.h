#pragma once
// The library screens' part of the composition. Called once per World by the SDK's start-up,
// after the search tab. Registers the library root slot (`MyLibraryVC`, root tab 4, which the
// host's screen code 3 opens) and answers the player's `HistoryModalPort`: the empty player's
// history row presents the recent-history sheet.
namespace melvo {

namespace platform {
class World;
}

void installLibraryUi(platform::World& world);

}  // namespace melvo
