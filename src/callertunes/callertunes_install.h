#pragma once
// The caller tunes' part of the composition. Called once per World by the SDK's start-up, after
// the module model: registers the ports of lower layers that the caller tunes answer.
namespace melvo {

namespace platform {
class World;
}

void installCallerTunes(platform::World& world);

}  // namespace melvo
