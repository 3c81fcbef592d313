#pragma once
// The main run loop a host runs (World::mainLoop()), or drives from a loop of its own through
// host_loop (melvo/world.h).
#include <functional>

#include "melvo/export.h"
#include "melvo/time.h"

namespace melvo::platform {

class Timer;

// The main run loop. Everything that touches screens, the queue or notifications runs
// here. post() may be called from any thread. Work due at the same instant runs in
// posting order.
class MELVO_API RunLoop {
 public:
  using Task = std::function<void()>;
  virtual ~RunLoop() = default;

  virtual void post(Task task) = 0;
  // Runs the task `delay` later on this loop's clock (virtual in tests); a delay not above 0
  // runs it as soon as the work due now allows. `delay` is a Duration or any std::chrono
  // duration: loop.postAfter(std::chrono::milliseconds(30), task).
  virtual void postAfter(Duration delay, Task task) = 0;
  // True on the thread that runs (or drives) this loop.
  virtual bool isMainThread() const = 0;

  // Real mode: runs until stop(). Deterministic mode: not used.
  virtual void run() = 0;
  virtual void stop() = 0;
};

}  // namespace melvo::platform
