#include "library/library_install.h"

#include "platform/runtime/world.h"

namespace melvo {

void installLibrary(platform::World& /*world*/) {
  // No lower layer calls up into the library yet: the service layer's LibraryPort and
  // LibrarySessionPort belong to the sync and the user playlists, which are not part of it.
}

}  // namespace melvo
