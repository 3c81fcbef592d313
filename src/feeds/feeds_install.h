#pragma once
// The module feeds' part of the composition. Called once per World by the SDK's start-up,
// after the feed geometry. The rows and headers need no port: the rows are found by the base
// screens through shell's MediaRow, and the search screen (above) answers the recent-search
// cross through RecentSearchesEditor on itself.
namespace melvo {

namespace platform {
class World;
}

void installFeeds(platform::World& world);

}  // namespace melvo
