#pragma once
// The player screens' part of the composition. Called once per World by the SDK's start-up,
// after the detail pages. Registers the player root slot (the one `VideoPlayerVC`), the
// application's mini player and the detail pages' own bar, the "BufferSlider" nib, and answers
// playback's PlayerScreenPort, PlayerControlsPort and PlayerArtPort and analytics'
// PlayerScreenStatePort from the one player screen.
namespace melvo {

namespace platform {
class World;
}

void installPlayerUi(platform::World& world);

}  // namespace melvo
