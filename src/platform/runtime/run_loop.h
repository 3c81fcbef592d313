#pragma once
// The main run loop: the host's part is declared in the public header (melvo/run_loop.h); the
// drivers below are for tests and the demo, which drive the loop themselves instead of running it.
#include <chrono>
#include <cstddef>
#include <functional>

#include "melvo/run_loop.h"

namespace melvo::platform {

// The World's main loop with its drivers (drivenLoop(world), platform/runtime/world_internals.h).
class DrivenLoop : public RunLoop {
 public:
  // Runs posted work that is due now, including work posted meanwhile, until none is
  // left. Returns the number of tasks run. Never moves virtual time.
  // The World's loop also waits for work already queued on the World's serial and global
  // queues to finish (such work often posts back), so a test sees its results. It gives up
  // with a warning on stderr when those queues stay busy for 5 s without posting anything
  // (a worker blocked on something only the caller would provide later).
  virtual size_t runUntilIdle() = 0;
  // Deterministic: moves the virtual clock forward by `seconds`, firing every timer and
  // delayed task at its due time in order (and running idle work, as runUntilIdle does,
  // after each). Real: runs the loop for that long.
  virtual void advance(double seconds) = 0;
  // Runs the loop (posted work, and in real mode timers) until pred() holds or the real
  // timeout passes; for waiting on real I/O that posts back. Returns pred()'s last value.
  virtual bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) = 0;
};

// The drivers of a main loop (every RunLoop a World hands out has them). Aborts for any other.
DrivenLoop& drivenLoop(RunLoop& loop);

}  // namespace melvo::platform
