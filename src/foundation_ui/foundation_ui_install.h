#pragma once
// Registers every port the view helpers answer for the layers below them.
namespace melvo {
namespace platform {
class World;
}

void installFoundationUi(platform::World& world);

}  // namespace melvo
