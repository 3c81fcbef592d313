#pragma once
// The main run loop a host runs (World::mainLoop()), or drives from a loop of its own through
// host_loop (melvo/world.h).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace melvo::platform {

class Timer;

// The main run loop. Everything that touches screens, the queue or notifications runs
// here. post() may be called from any thread. Work due at the same instant runs in
// posting order.
class RunLoop {
 public:
  using Task = std::function<void()>;
  virtual ~RunLoop() = default;

  virtual void post(Task task) = 0;
  // Runs the task `delaySeconds` later on this loop's clock (virtual in tests).
  virtual void postAfter(double delaySeconds, Task task) = 0;
  // True on the thread that runs (or drives) this loop.
  virtual bool isMainThread() const = 0;

  // Real mode: runs until stop(). Deterministic mode: not used.
  virtual void run() = 0;
  virtual void stop() = 0;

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

}  // namespace melvo::platform
