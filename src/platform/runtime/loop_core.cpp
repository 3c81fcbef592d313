#include "platform/runtime/loop_core.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <climits>
#include <cmath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace melvo::platform::detail {

namespace {
// Scheduled times are sums of doubles; a timer due a rounding error after the target of an
// advance still belongs to it.
constexpr double kTimeEpsilon = 1e-9;
// How long runUntilIdle waits for busy worker queues that neither finish nor post anything
// before it gives up (a worker blocked on something only the caller can provide).
constexpr auto kWorkerStallLimit = std::chrono::seconds(5);
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// How often runUntil looks at its predicate while nothing wakes the loop: soon after the loop
// was last woken, then less often the longer it stays quiet (a long wait would otherwise wake
// the thread 500 times a second).
constexpr auto kPredicatePollFirst = std::chrono::milliseconds(2);
constexpr auto kPredicatePollLongest = std::chrono::milliseconds(20);
}  // namespace

void fatal(const char* message) {
  std::fprintf(stderr, "melvo runtime: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

void fatal(const std::string& message) { fatal(message.c_str()); }

LoopCore::LoopCore(bool deterministic)
    : deterministic_(deterministic),
      origin_(std::chrono::steady_clock::now()),
      mainThread_(std::this_thread::get_id()) {}

LoopCore::~LoopCore() {
  const int fd = wakeFd_.exchange(-1);
  if (fd >= 0) ::close(fd);
  if (epollFd_ >= 0) ::close(epollFd_);
}

void LoopCore::ensureDescriptorsLocked() {
  int fd = wakeFd_.load();
  if (fd < 0) {
    fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd_.store(fd);
    // Work posted before the host asked is waiting too.
    if (fd >= 0 && (!ready_.empty() || !timed_.empty())) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
    }
  }
  if (epollFd_ < 0 && fd >= 0) {
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = 0;  // watch ids start at 1: 0 is the wake-up counter
    if (::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(ep);
      return;
    }
    epollFd_ = ep;
  }
}

int LoopCore::wakeupFd() {
  std::lock_guard<std::mutex> lock(m_);
  ensureDescriptorsLocked();
  // The epoll set turns readable with the counter and with every watched descriptor that is
  // ready, so a host polling this one descriptor serves both.
  return epollFd_ >= 0 ? epollFd_ : wakeFd_.load();
}

LoopCore::WatchId LoopCore::watchFd(int fd, std::uint32_t events, std::function<void()> onReady) {
  if (fd < 0 || !onReady) return 0;
  WatchId id = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_) return 0;
    ensureDescriptorsLocked();
    if (epollFd_ < 0) return 0;
    id = nextWatchId_++;
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.u64 = id;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
    watches_[id] = Watch{fd, events, std::make_shared<std::function<void()>>(std::move(onReady))};
    watchCount_.fetch_add(1);
    // A waiter blocked on the condition variable goes back round and waits on the set instead.
    ++generation_;
  }
  cv_.notify_all();
  signalWakeup();
  return id;
}

void LoopCore::setWatchEvents(WatchId id, std::uint32_t events) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = watches_.find(id);
  if (it == watches_.end() || it->second.events == events) return;
  it->second.events = events;
  // A watch whose callback is queued is armed again when that has run.
  if (it->second.queued) return;
  epoll_event event{};
  event.events = events | EPOLLONESHOT;
  event.data.u64 = id;
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, it->second.fd, &event);
}

void LoopCore::unwatchFd(WatchId id) {
  std::shared_ptr<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    if (epollFd_ >= 0) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    dropped = std::move(it->second.onReady);
    watches_.erase(it);
    watchCount_.fetch_sub(1);
  }
}

void LoopCore::rearmWatch(WatchId id) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  it->second.queued = false;
  epoll_event event{};
  event.events = it->second.events | EPOLLONESHOT;
  event.data.u64 = id;
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, it->second.fd, &event);
}

bool LoopCore::harvestDescriptors(int timeoutMs) {
  int ep;
  {
    std::lock_guard<std::mutex> lock(m_);
    ep = epollFd_;
  }
  if (ep < 0) return false;
  epoll_event events[16];
  const int n = ::epoll_wait(ep, events, 16, timeoutMs);
  if (n <= 0) return false;
  {
    std::lock_guard<std::mutex> lock(m_);
    for (int i = 0; i < n; ++i) {
      const WatchId id = events[i].data.u64;
      if (id == 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto got = ::read(wakeFd_.load(), &count, sizeof count);
        continue;
      }
      auto it = watches_.find(id);
      if (it == watches_.end() || it->second.queued || closed_) continue;
      it->second.queued = true;  // one-shot: disarmed until the callback has run
      ready_.push_back([this, id] {
        std::shared_ptr<std::function<void()>> onReady;
        {
          std::lock_guard<std::mutex> inner(m_);
          auto found = watches_.find(id);
          if (found == watches_.end()) return;
          onReady = found->second.onReady;
        }
        (*onReady)();
        rearmWatch(id);
      });
      ++generation_;
    }
  }
  return true;
}

bool LoopCore::waitForDescriptors(std::chrono::steady_clock::time_point wake) {
  int timeoutMs = -1;
  if (wake != std::chrono::steady_clock::time_point::max()) {
    const auto left = std::chrono::duration<double, std::milli>(wake - std::chrono::steady_clock::now()).count();
    timeoutMs = left <= 0 ? 0 : static_cast<int>(std::min(std::ceil(left), static_cast<double>(INT_MAX)));
  }
  return harvestDescriptors(timeoutMs);
}

void LoopCore::signalWakeup() {
  const int fd = wakeFd_.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

std::optional<Duration> LoopCore::secondsUntilNextTimer() const {
  std::lock_guard<std::mutex> lock(m_);
  if (!ready_.empty()) return Duration();
  if (timed_.empty()) return std::nullopt;
  return Duration::seconds(std::max(timed_.begin()->first.first - now(), 0.0));
}

size_t LoopCore::runPending() {
  if (!deterministic_) setMainThread(std::this_thread::get_id());
  bool haveSet;
  {
    std::lock_guard<std::mutex> lock(m_);
    haveSet = epollFd_ >= 0;
  }
  if (haveSet) {
    harvestDescriptors(0);
  } else if (const int fd = wakeFd_.load(); fd >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = ::read(fd, &count, sizeof count);
  }
  size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

double LoopCore::now() const {
  if (deterministic_) return virtualNow_.load();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

void LoopCore::setVirtualNow(double t) {
  double cur = virtualNow_.load();
  while (t > cur && !virtualNow_.compare_exchange_weak(cur, t)) {
  }
}

bool LoopCore::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_) return false;
    ready_.push_back(std::move(task));
    ++generation_;
  }
  cv_.notify_all();
  signalWakeup();
  return true;
}

LoopCore::TimerId LoopCore::postAt(double due, Task task) {
  TimerId id;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_) return 0;
    id = nextId_++;
    // Most entries are due after every one waiting (the same delays asked one after another, and
    // ids grow): the end is tried first, so those go in without a walk down the tree, which holds
    // every timer not yet due (a screen's animations each leave theirs for their whole length).
    timed_.emplace_hint(timed_.end(), std::make_pair(due, id), std::move(task));
    dueById_.emplace(id, due);
    ++generation_;
  }
  cv_.notify_all();
  signalWakeup();
  return id;
}

bool LoopCore::cancel(TimerId id) {
  Task dropped;  // destroyed outside the lock: its captures may post or cancel
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return false;
    auto entry = timed_.find(std::make_pair(it->second, id));
    if (entry != timed_.end()) {
      dropped = std::move(entry->second);
      timed_.erase(entry);
    }
    dueById_.erase(it);
  }
  return true;
}

bool LoopCore::hasDueWorkLocked() const {
  if (closed_) return false;
  if (!ready_.empty()) return true;
  return !timed_.empty() && timed_.begin()->first.first <= now() + kTimeEpsilon;
}

bool LoopCore::runOne() {
  Task task;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_) return false;
    if (!ready_.empty()) {
      task = std::move(ready_.front());
      ready_.pop_front();
    } else if (!timed_.empty() && timed_.begin()->first.first <= now() + kTimeEpsilon) {
      auto it = timed_.begin();
      task = std::move(it->second);
      dueById_.erase(it->first.second);
      timed_.erase(it);
    } else {
      return false;
    }
  }
  tasksRun_.fetch_add(1, std::memory_order_relaxed);
  if (task) task();
  return true;
}

void LoopCore::workerAdded() {
  std::lock_guard<std::mutex> lock(m_);
  ++pendingWorkers_;
}

void LoopCore::workerDone() {
  {
    std::lock_guard<std::mutex> lock(m_);
    --pendingWorkers_;
    ++generation_;
  }
  cv_.notify_all();
  // A loop waiting on its descriptors learns of it through the counter.
  if (watchCount_.load() > 0) signalWakeup();
}

size_t LoopCore::drain(bool waitForWorkers) {
  size_t count = 0;
  for (;;) {
    if (runOne()) {
      ++count;
      continue;
    }
    if (!waitForWorkers) break;
    std::unique_lock<std::mutex> lock(m_);
    if (closed_) break;
    if (hasDueWorkLocked()) continue;
    if (pendingWorkers_ <= 0) break;
    const auto seen = generation_;
    if (!cv_.wait_for(lock, kWorkerStallLimit, [&] { return generation_ != seen || closed_; })) {
      std::fprintf(stderr,
                   "melvo runtime: runUntilIdle: worker queues still busy after %lld s with nothing "
                   "posted; returning\n",
                   static_cast<long long>(kWorkerStallLimit.count()));
      break;
    }
  }
  return count;
}

size_t LoopCore::runUntilIdle() {
  if (!deterministic_) setMainThread(std::this_thread::get_id());
  return drain(true);
}

void LoopCore::advance(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // also NaN
  if (!deterministic_) {
    setMainThread(std::this_thread::get_id());
    runUntil(nullptr, std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0)));
    return;
  }
  const double target = now() + seconds;
  drain(true);
  for (;;) {
    double due;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (closed_ || timed_.empty()) break;
      due = timed_.begin()->first.first;
      if (due > target + kTimeEpsilon) break;
    }
    setVirtualNow(due);
    drain(true);
  }
  setVirtualNow(target);
  drain(true);
}

bool LoopCore::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) {
  if (!deterministic_) setMainThread(std::this_thread::get_id());
  // Clamped so that "wait practically forever" does not overflow the clock.
  const auto timeout = std::min(std::max(realTimeout, std::chrono::milliseconds(0)),
                                std::chrono::milliseconds(std::chrono::hours(24 * 365)));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto poll = kPredicatePollFirst;
  for (;;) {
    if (pred && pred()) return true;
    if (runOne()) continue;
    std::unique_lock<std::mutex> lock(m_);
    if (hasDueWorkLocked()) continue;
    if (closed_ || std::chrono::steady_clock::now() >= deadline) break;
    auto wake = deadline;
    if (!deterministic_ && !timed_.empty()) {
      auto due = origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(timed_.begin()->first.first));
      if (due < wake) wake = due;
    }
    // The predicate may read what another thread changes without posting to this loop (a
    // server's record of requests, a flag set by a worker), so it is looked at again often
    // instead of only when the loop is woken or the deadline passes.
    if (pred) wake = std::min(wake, std::chrono::steady_clock::now() + poll);
    if (watchCount_.load() > 0) {
      // Watched descriptors: wait on the epoll set (posts write its counter) instead.
      lock.unlock();
      const bool woken = waitForDescriptors(wake);
      poll = woken ? kPredicatePollFirst : std::min(poll * 2, kPredicatePollLongest);
      continue;
    }
    const auto seen = generation_;
    const bool woken = cv_.wait_until(lock, wake, [&] { return generation_ != seen || closed_; });
    poll = woken ? kPredicatePollFirst : std::min(poll * 2, kPredicatePollLongest);
  }
  return pred ? pred() : false;
}

void LoopCore::run() {
  if (!deterministic_) setMainThread(std::this_thread::get_id());
  for (;;) {
    if (runOne()) {
      std::lock_guard<std::mutex> lock(m_);
      if (stopRequested_) break;
      continue;
    }
    std::unique_lock<std::mutex> lock(m_);
    if (stopRequested_ || closed_) break;
    if (hasDueWorkLocked()) continue;
    if (watchCount_.load() > 0) {
      auto wake = std::chrono::steady_clock::time_point::max();
      if (!deterministic_ && !timed_.empty()) {
        wake = origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(timed_.begin()->first.first));
      }
      lock.unlock();
      waitForDescriptors(wake);
      continue;
    }
    const auto seen = generation_;
    auto pred = [&] { return generation_ != seen || closed_ || stopRequested_; };
    if (!deterministic_ && !timed_.empty()) {
      auto due = origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(timed_.begin()->first.first));
      cv_.wait_until(lock, due, pred);
    } else {
      cv_.wait(lock, pred);
    }
  }
  std::lock_guard<std::mutex> lock(m_);
  stopRequested_ = false;
}

void LoopCore::stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopRequested_ = true;
    ++generation_;
  }
  cv_.notify_all();
  if (watchCount_.load() > 0) signalWakeup();
}

void LoopCore::close() {
  for (;;) {
    std::deque<Task> ready;
    std::map<std::pair<double, TimerId>, Task> timed;
    {
      std::lock_guard<std::mutex> lock(m_);
      closed_ = true;
      if (ready_.empty() && timed_.empty()) break;
      ready.swap(ready_);
      timed.swap(timed_);
      dueById_.clear();
    }
    cv_.notify_all();
    // The dropped tasks are destroyed here, outside the lock.
  }
  cv_.notify_all();
}

bool LoopCore::closed() const {
  std::lock_guard<std::mutex> lock(m_);
  return closed_;
}

double LoopCore::nextDue() const {
  std::lock_guard<std::mutex> lock(m_);
  return timed_.empty() ? kInfinity : timed_.begin()->first.first;
}

}  // namespace melvo::platform::detail
