/*
 * Reaches the shell's host delegates through the current World.
 */
#include "shell/host_protocols.h"

#include "platform/runtime/world.h"

namespace melvo {

// Looked up afresh each call, so it follows the current World.
HostDelegates& HostDelegates::current() { return platform::World::current().service<HostDelegates>(); }

}  // namespace melvo
