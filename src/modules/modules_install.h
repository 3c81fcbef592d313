#pragma once
// The module cells' part of the composition. Called once per World by the SDK's start-up, after
// the module feeds and before the caller tunes: registers the nibs of the module cells, tiles,
// grid views and badge, and draws the framework images they name that the bundle lacks. No port:
// the rows and grids above reach the cells by their nib names.
namespace melvo {

namespace platform {
class World;
}

void installModules(platform::World& world);

}  // namespace melvo
