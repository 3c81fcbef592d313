#pragma once
// The disk cache's queue held by a task that waits until released: work queued there after it
// (a start hands its read of the saved copies to a worker from there) waits too. The hold gives
// up after 30 s instead of waiting for ever, and says so. Do not wait for the World to be idle
// while it holds: the held task counts as work in progress.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "foundation/disk_cache.h"
#include "platform/runtime/dispatch.h"

namespace melvo::test {

class HeldCacheQueue {
 public:
  HeldCacheQueue() {
    Util::backgroundQueue().async([released = released_, gaveUp = gaveUp_] {
      if (released.wait_for(std::chrono::seconds(30)) != std::future_status::ready) gaveUp->store(true);
    });
  }
  ~HeldCacheQueue() { release(); }
  void release() {
    if (!open_) return;
    open_ = false;
    release_.set_value();
  }
  bool gaveUp() const { return gaveUp_->load(); }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::shared_ptr<std::atomic<bool>> gaveUp_ = std::make_shared<std::atomic<bool>>(false);
  bool open_ = true;
};

}  // namespace melvo::test
