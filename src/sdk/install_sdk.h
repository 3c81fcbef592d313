#pragma once
// The composition root: the one start-up function that installs every layer, lowest first, so
// every port a lower layer calls is answered by the layer above that owns the answer. The host
// (through the doorway), the demo and the tests of the whole call it once per World, before the
// application state starts.
namespace melvo {

namespace platform {
class World;
}

void installSdk(platform::World& world);
// Whether installSdk has run on the World: the doorway's start-up installs the layers only when
// nothing did before (a test that installed them and put fakes in keeps its fakes).
bool isSdkInstalled(platform::World& world);

}  // namespace melvo
