#pragma once
// The foundation's part of the start-up. The foundation is the lowest layer of the system's own
// code: the platform stand-ins below it call nothing above them, so it answers no port today;
// the function exists so that every layer starts the same way and installSdk stays one list.
namespace melvo {

namespace platform {
class World;
}

void installFoundation(platform::World& world);

}  // namespace melvo
