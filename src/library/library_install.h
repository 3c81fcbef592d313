#pragma once
// The library layer's part of the start-up composition.
namespace melvo {

namespace platform {
class World;
}

// Registers every port of a lower layer that the library answers. The library's facade
// (MyLibraryManager) and store (MyLibraryDB) are World services made on first use, so nothing
// has to be created here.
void installLibrary(platform::World& world);

}  // namespace melvo
