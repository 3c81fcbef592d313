#pragma once
// Internal to the runtime: the state behind the main run loop, shared (by shared_ptr) with the
// queues and timers that post into it, so that a post arriving after the World is gone is
// dropped instead of touching freed memory.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/runtime/run_loop.h"

namespace melvo::platform::detail {

// Prints "melvo runtime: <message>" to stderr and aborts. For programming errors that would
// otherwise deadlock or corrupt state.
[[noreturn]] void fatal(const char* message);
[[noreturn]] void fatal(const std::string& message);

class LoopCore {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  explicit LoopCore(bool deterministic);
  ~LoopCore();
  LoopCore(const LoopCore&) = delete;
  LoopCore& operator=(const LoopCore&) = delete;

  bool deterministic() const { return deterministic_; }

  // The loop's clock in seconds: virtual elapsed time, or the steady clock since creation.
  double now() const;
  // Deterministic only: moves the virtual clock (never backwards).
  void setVirtualNow(double t);

  // False when the loop is closed (its World is gone); the task is then dropped.
  bool post(Task task);
  // Schedules at an absolute loop time. Returns 0 when closed.
  TimerId postAt(double due, Task task);
  TimerId postAfter(Duration delay, Task task) {
    return postAt(now() + std::max(delay.inSeconds(), 0.0), std::move(task));
  }
  // Removes a scheduled entry that has not started; the task is destroyed. True when found.
  bool cancel(TimerId id);

  // Runs one piece of work that is due now (posted work first). False when none.
  bool runOne();
  // How many pieces of work ran so far (each a wake-up of the loop in real time): a test on
  // the virtual clock sees what runs at rest.
  std::uint64_t tasksRun() const { return tasksRun_.load(std::memory_order_relaxed); }
  // Work counted on the World's worker queues, so runUntilIdle can wait for it to settle.
  void workerAdded();
  void workerDone();

  // Drivers (see RunLoop).
  size_t runUntilIdle();
  void advance(double seconds);
  bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout);
  void run();
  void stop();

  std::thread::id mainThread() const { return mainThread_.load(); }
  void setMainThread(std::thread::id id) { mainThread_.store(id); }

  // Stops accepting work and destroys what is pending (on the calling thread).
  void close();
  bool closed() const;

  // Next due time of a scheduled entry, or +inf.
  double nextDue() const;

  // Descriptor watches (see platform/runtime/fd_watch.h). `onReady` runs on the loop when `fd`
  // is ready for `events` (EPOLLIN/EPOLLOUT); the watch is armed again after it ran.
  using WatchId = std::uint64_t;
  WatchId watchFd(int fd, std::uint32_t events, std::function<void()> onReady);
  void setWatchEvents(WatchId id, std::uint32_t events);
  void unwatchFd(WatchId id);

  // The host-driven loop (see platform/runtime/host_loop.h).
  int wakeupFd();
  std::optional<Duration> secondsUntilNextTimer() const;
  size_t runPending();

 private:
  bool hasDueWorkLocked() const;
  // Makes the wake-up eventfd and the epoll set that holds it and the watched descriptors.
  void ensureDescriptorsLocked();
  // Waits until `wake` (steady clock) for a post or a watched descriptor; called without m_.
  // Ready watches are queued as tasks. Only used while a descriptor is watched. True when woken.
  bool waitForDescriptors(std::chrono::steady_clock::time_point wake);
  // Queues the callbacks of the watches that are ready now (epoll wait with `timeoutMs`) and
  // clears the wake-up counter. Returns true when anything (a watch or the counter) was ready.
  bool harvestDescriptors(int timeoutMs);
  void rearmWatch(WatchId id);
  // Runs everything due now; waits (real time) for counted worker work to finish and runs what
  // it posts. Returns tasks run.
  size_t drain(bool waitForWorkers);

  const bool deterministic_;
  const std::chrono::steady_clock::time_point origin_;
  std::atomic<double> virtualNow_{0.0};
  std::atomic<std::uint64_t> tasksRun_{0};
  std::atomic<std::thread::id> mainThread_;

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<Task> ready_;
  std::map<std::pair<double, TimerId>, Task> timed_;
  std::unordered_map<TimerId, double> dueById_;
  TimerId nextId_ = 1;
  long pendingWorkers_ = 0;
  bool closed_ = false;
  bool stopRequested_ = false;
  std::uint64_t generation_ = 0;  // bumped on every post and worker completion
  std::atomic<int> wakeFd_{-1};    // made on first request; written on every post
  int epollFd_ = -1;               // holds wakeFd_ and the watched descriptors; the host's fd
  struct Watch {
    int fd = -1;
    std::uint32_t events = 0;
    std::shared_ptr<std::function<void()>> onReady;
    bool queued = false;  // its callback is waiting on the loop; the descriptor is disarmed
  };
  std::unordered_map<WatchId, Watch> watches_;
  WatchId nextWatchId_ = 1;
  std::atomic<std::size_t> watchCount_{0};
  void signalWakeup();
};

// The RunLoop the World hands out.
class MainRunLoop final : public DrivenLoop {
 public:
  explicit MainRunLoop(std::shared_ptr<LoopCore> core) : core_(std::move(core)) {}

  void post(Task task) override { core_->post(std::move(task)); }
  void postAfter(Duration delay, Task task) override { core_->postAfter(delay, std::move(task)); }
  bool isMainThread() const override { return std::this_thread::get_id() == core_->mainThread(); }
  void run() override { core_->run(); }
  void stop() override { core_->stop(); }
  size_t runUntilIdle() override { return core_->runUntilIdle(); }
  void advance(double seconds) override { core_->advance(seconds); }
  bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) override {
    return core_->runUntil(pred, realTimeout);
  }

  const std::shared_ptr<LoopCore>& core() const { return core_; }

 private:
  std::shared_ptr<LoopCore> core_;
};

}  // namespace melvo::platform::detail
