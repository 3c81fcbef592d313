#pragma once
// The content model's part of the start-up: registers in the World every port of a lower layer
// that the content model answers. installSdk calls it after installAnalytics.
namespace melvo {

namespace platform {
class World;
}

// Registers the foundation's ContentPort (the content model's record readers and refresh
// triggers). Replaces whatever was registered for it.
void installContent(platform::World& world);

}  // namespace melvo
