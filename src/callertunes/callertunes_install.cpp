#include "callertunes/callertunes_install.h"

#include "platform/runtime/world.h"

namespace melvo {

void installCallerTunes(platform::World& world) { (void)world; }

}  // namespace melvo
