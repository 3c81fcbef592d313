#pragma once
// The local service's catalogue streams as simulated media on the virtual clock: each stream of
// the given kinds is registered, a video's with a video stream (as the service's own video
// files have). Header only: the test programs that use it link the local service.
#include <initializer_list>
#include <string>
#include <string_view>

#include "melvo/localservice/catalogue.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/world.h"

namespace melvo::test {

inline void registerCatalogueMedia(platform::World& world, const localservice::Catalogue& catalogue,
                                   std::initializer_list<const char*> kinds = {"song", "episode", "video"}) {
  for (const char* kind : kinds) {
    for (const Value* record : catalogue.ofType(kind)) {
      const auto url = catalogue.clearStreamUrl(record->value("id", std::string()));
      if (!url) continue;
      platform::SimulatedMedia media;
      if (std::string_view(kind) == "video") {
        media.hasVideo = true;
        media.frameRate = 30;
      }
      world.service<platform::SimulatedMediaRegistry>().add(*url, media);
    }
  }
}

}  // namespace melvo::test
