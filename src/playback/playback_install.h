#pragma once
// Registers every port of the lower layers that playback answers (called once at start-up by
// the SDK's composition root).
namespace melvo::platform {
class World;
}

namespace melvo {
void installPlayback(platform::World& world);
}  // namespace melvo
