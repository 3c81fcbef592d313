#pragma once
// The module cells' part of the composition. Called once per World by the SDK's start-up, after
// the module feeds and before the caller tunes: registers the nibs of the module cells, tiles,
// grid views, badge and general grid screen, draws the framework images they name that the
// bundle lacks, and answers the detail pages' GeneralGridPort (the grid of a "view more" tile).
namespace melvo {

namespace platform {
class World;
}

void installModules(platform::World& world);

}  // namespace melvo
