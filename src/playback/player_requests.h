#pragma once
// Shared by the play queue's station, fetch-and-play and control-action requests.
#include <string>

namespace melvo {
namespace platform {
class World;
}

// The "t" parameter: the current absolute time in seconds since 1 January 2001 UTC, "%f".
std::string playerRequestTime(platform::World& world);

}  // namespace melvo
