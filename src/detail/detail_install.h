#pragma once
// The detail pages' part of the composition. Called once per World by the SDK's start-up,
// after the module feeds. Registers the page factory for the layers below (shell's
// PageFactoryPort and EntityPagePort, playback's DetailPagePort).
namespace melvo {

namespace platform {
class World;
}

void installDetail(platform::World& world);

}  // namespace melvo
