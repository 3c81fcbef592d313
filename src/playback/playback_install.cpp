#include "playback/playback_install.h"

#include "platform/runtime/world.h"

namespace melvo {

void installPlayback(platform::World& world) { (void)world; }

}  // namespace melvo
