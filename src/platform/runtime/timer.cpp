#include "platform/runtime/timer.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "platform/runtime/loop_core.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {
// As on the platform, a non-positive interval becomes 0.1 ms (a repeating timer with interval 0
// would otherwise fire forever at one instant).
constexpr double kMinimumInterval = 0.0001;
}  // namespace

struct Timer::Private {
  std::mutex m;
  bool valid = true;
  std::weak_ptr<detail::LoopCore> core;  // null for a RunLoop that is not the runtime's
  detail::LoopCore::TimerId pending = 0;
  std::uint64_t generation = 0;  // for other RunLoops: stale firings are ignored
  double anchor = 0;             // loop time of scheduling; firing k is due at anchor + k * interval
  std::uint64_t fired = 0;
};

Timer::Timer(RunLoop& loop, double interval, bool repeats, Callback callback)
    : loop_(loop),
      interval_(interval > 0 ? interval : kMinimumInterval),
      repeats_(repeats),
      callback_(std::move(callback)),
      p_(std::make_shared<Private>()) {
  if (auto* main = dynamic_cast<detail::MainRunLoop*>(&loop)) p_->core = main->core();
}

Timer::~Timer() {
  detail::LoopCore::TimerId pending = 0;
  {
    std::lock_guard<std::mutex> lock(p_->m);
    pending = p_->pending;
    p_->pending = 0;
  }
  if (pending != 0) {
    if (auto core = p_->core.lock()) core->cancel(pending);
  }
}

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, Callback callback) {
  return scheduled(World::current().mainLoop(), intervalSeconds, repeats, std::move(callback));
}

std::shared_ptr<Timer> Timer::scheduled(RunLoop& loop, double intervalSeconds, bool repeats, Callback callback) {
  auto timer = std::make_shared<Timer>(loop, intervalSeconds, repeats, std::move(callback));
  timer->schedule();
  return timer;
}

void Timer::schedule() {
  auto self = shared_from_this();
  std::unique_lock<std::mutex> lock(p_->m);
  if (!p_->valid) return;
  p_->fired = 0;
  if (auto core = p_->core.lock()) {
    p_->anchor = core->now();
    const double due = p_->anchor + interval_;
    lock.unlock();
    // The entry holds the timer: the loop keeps a scheduled timer alive.
    auto id = core->postAt(due, [self] { self->onDue(); });
    lock.lock();
    if (p_->valid) {
      p_->pending = id;
    } else {
      lock.unlock();
      core->cancel(id);
    }
    return;
  }
  const auto generation = ++p_->generation;
  lock.unlock();
  loop_.postAfter(Duration::seconds(interval_), [self, generation] { self->onDueFallback(generation); });
}

void Timer::onDue() {
  auto self = shared_from_this();
  auto core = p_->core.lock();
  {
    std::lock_guard<std::mutex> lock(p_->m);
    if (!p_->valid || !core) return;
    p_->pending = 0;
    ++p_->fired;
  }
  if (repeats_) {
    std::unique_lock<std::mutex> lock(p_->m);
    // In real time a slow loop may miss firings; like the platform, skip them rather than
    // firing a burst (virtual time never skips: advance visits every due time).
    const double now = core->now();
    double due = p_->anchor + static_cast<double>(p_->fired + 1) * interval_;
    if (!core->deterministic() && due <= now) {
      p_->fired = static_cast<std::uint64_t>(std::floor((now - p_->anchor) / interval_));
      due = p_->anchor + static_cast<double>(p_->fired + 1) * interval_;
    }
    lock.unlock();
    auto id = core->postAt(due, [self] { self->onDue(); });
    lock.lock();
    if (p_->valid) {
      p_->pending = id;
    } else {
      lock.unlock();
      core->cancel(id);
    }
  }
  if (callback_) callback_(*this);
  if (!repeats_) {
    std::lock_guard<std::mutex> lock(p_->m);
    p_->valid = false;
  }
}

void Timer::onDueFallback(std::uint64_t generation) {
  auto self = shared_from_this();
  {
    std::lock_guard<std::mutex> lock(p_->m);
    if (!p_->valid || generation != p_->generation) return;
  }
  if (repeats_) loop_.postAfter(Duration::seconds(interval_), [self, generation] { self->onDueFallback(generation); });
  if (callback_) callback_(*this);
  if (!repeats_) {
    std::lock_guard<std::mutex> lock(p_->m);
    p_->valid = false;
  }
}

void Timer::invalidate() {
  auto keep = weak_from_this().lock();  // the loop's entry may hold the last reference
  detail::LoopCore::TimerId pending = 0;
  {
    std::lock_guard<std::mutex> lock(p_->m);
    p_->valid = false;
    ++p_->generation;
    pending = p_->pending;
    p_->pending = 0;
  }
  if (pending != 0) {
    if (auto core = p_->core.lock()) core->cancel(pending);
  }
}

bool Timer::isValid() const {
  std::lock_guard<std::mutex> lock(p_->m);
  return p_->valid;
}

void Timer::fire() {
  if (!isValid()) return;
  auto keep = weak_from_this().lock();
  if (callback_) callback_(*this);
  if (!repeats_) invalidate();
}

}  // namespace melvo::platform
