#pragma once
// For a host with an event loop of its own (a real-mode World), instead of mainLoop().run():
//
// - wakeupFd(world): a file descriptor (an eventfd) that turns readable whenever work is posted
//   or scheduled on the main loop from any thread. It belongs to the loop: poll it, never
//   close it.
// - secondsUntilNextTimer(world): how long the host may sleep (0: work is ready, -1: nothing
//   is scheduled).
// - runPending(world): runs, on the calling thread (which becomes the main thread),
//   everything that is due now, clears the descriptor and returns how many tasks ran.
#include <cstddef>

namespace melvo::platform {

class World;

namespace host_loop {
int wakeupFd(World& world);
double secondsUntilNextTimer(World& world);
std::size_t runPending(World& world);
}  // namespace host_loop

}  // namespace melvo::platform
