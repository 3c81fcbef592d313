#include "platform/av/media_backend.h"

#include "platform/av/decoding_backend.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"

namespace melvo::platform {

namespace {

// The World's own backend when none was set: simulated on a virtual clock, decoding otherwise,
// to the output the settings choose (read when the first item plays, so a host sets them any
// time before).
struct DefaultMediaBackend {
  explicit DefaultMediaBackend(World& world) {
    if (world.deterministic()) {
      backend = std::make_shared<SimulatedMediaBackend>(world);
    } else {
      backend = std::make_shared<DecodingMediaBackend>(world, decodingBackendOptionsFromSettings(world.service<Configuration>()));
    }
  }
  std::shared_ptr<MediaBackend> backend;
};

}  // namespace

MediaBackend& mediaBackend(World& world) {
  if (auto* chosen = world.find<MediaBackend>()) return *chosen;
  return *world.service<DefaultMediaBackend>().backend;
}

}  // namespace melvo::platform
