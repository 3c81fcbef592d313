#pragma once
// Dispatch queues in the platform's manner: the main queue (the main run loop), serial
// queues with a label, global concurrent queues by priority, groups, semaphores and
// once-only initialisation.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "melvo/time.h"

namespace melvo::platform {

class DispatchQueue {
 public:
  using Task = std::function<void()>;
  enum class Priority { High, Default, Low, Background };
  virtual ~DispatchQueue() = default;

  // The main queue: work runs on the main run loop.
  static DispatchQueue& main();
  // The World's global concurrent queue of a priority (one thread pool, up to 8 threads,
  // started on first use; higher priorities are taken first). sync() runs on the caller.
  static DispatchQueue& global(Priority priority = Priority::Default);
  // A new serial queue: tasks run one at a time, in submission order, on a worker thread
  // (its own, started on first use). sync() waits for everything queued before it and runs
  // the task on the caller's thread, like the platform. Destroying the queue finishes its
  // queued work first. A queue belongs to the World live at its creation: after that World is
  // gone it still runs async/sync work, but after() is dropped.
  static std::shared_ptr<DispatchQueue> serial(std::string label);

  virtual void async(Task task) = 0;
  // Runs the task and waits for it. sync onto the queue one is running on is a
  // programming error: it is caught and aborts with a message instead of deadlocking.
  virtual void sync(Task task) = 0;
  // Runs the task on this queue after the delay (virtual time in a deterministic World: a
  // timer on the main loop that then hands the task to the queue, which it keeps alive).
  virtual void after(Duration delay, Task task) = 0;
  virtual const std::string& label() const = 0;
  // True when called from a task of this queue.
  virtual bool isCurrent() const = 0;
};

class DispatchGroup {
 public:
  DispatchGroup();
  ~DispatchGroup();
  void enter();
  void leave();
  void async(DispatchQueue& queue, DispatchQueue::Task task);
  // Runs the task on the queue once the group is empty (at once if it already is).
  void notify(DispatchQueue& queue, DispatchQueue::Task task);
  // Waits until the group is empty, at most the timeout (none: as long as it takes); false on
  // timeout.
  bool wait(std::optional<Duration> timeout = std::nullopt);

 private:
  struct State;
  std::shared_ptr<State> s_;
};

class Semaphore {
 public:
  explicit Semaphore(long value = 0);
  ~Semaphore();
  void signal();
  // Waits for a signal, at most the timeout (none: as long as it takes); false on timeout.
  bool wait(std::optional<Duration> timeout = std::nullopt);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The threads that run the serial queues' work (one set for the process): how many were made,
// how many are parked now, and how often a parked one reached its idle limit (and gave the
// allocator's free pages back). For tests and benchmarks.
struct SerialWorkerStats {
  std::size_t made = 0;
  std::size_t parked = 0;
  std::size_t idleLimits = 0;
  std::size_t givenBack = 0;  // calls of giveFreedMemoryBack
};
SerialWorkerStats serialWorkerStats();
// Hands the allocator's free pages back to the system now, on the calling thread: for the
// thread that has just freed a large structure. The idle limit's trim does not follow it: the
// worker that went idle last is the first handed the next task, so with work every few seconds
// (a running host's timers) it never rests long enough, and the freed pages stay resident.
void giveFreedMemoryBack();
// The idle limit of a parked worker (kSerialWorkerIdleLimit); a test shortens it.
void setSerialWorkerIdleLimit(Duration limit);

// Once-only initialisation.
using OnceFlag = std::once_flag;
template <class F>
void dispatchOnce(OnceFlag& flag, F&& f) {
  std::call_once(flag, std::forward<F>(f));
}

}  // namespace melvo::platform
