/*
 * Lets a host's own event loop drive a World's main loop, by forwarding each call to that loop's
 * core.
 */
#include "platform/runtime/host_loop.h"

#include "platform/runtime/loop_core.h"
#include "platform/runtime/world.h"

namespace melvo::platform::host_loop {

namespace {
// The cast is unchecked: the main loop must be a MainRunLoop. The reference does not keep the core
// alive.
detail::LoopCore& core(World& world) { return *static_cast<detail::MainRunLoop&>(world.mainLoop()).core(); }
}  // namespace

int wakeupFd(World& world) { return core(world).wakeupFd(); }

std::optional<Duration> secondsUntilNextTimer(World& world) { return core(world).secondsUntilNextTimer(); }

std::size_t runPending(World& world) { return core(world).runPending(); }

}  // namespace melvo::platform::host_loop
