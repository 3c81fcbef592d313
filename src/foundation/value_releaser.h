#pragma once
// Frees large values away from the threads that work with them. A value handed over is taken
// apart a container at a time on a queue of its own, and the taking apart gives way while any
// Busy mark is held, so a teardown of many small allocations competes neither for the CPU nor
// for the allocator with the work that holds the mark. So that memory stays bounded under
// steady work, it stops giving way while more than kMaxWaiting values wait.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/value.h"

namespace melvo::platform {
class DispatchQueue;
}

namespace melvo {

// Lets go of `held` on a queue of its own (one for the World), and when that was its last hold
// gives the allocator's free pages back there (platform::giveFreedMemoryBack): for a holder of a
// large tree (a parsed reply of a long list: hundreds of MB, freed in a few hundred ms) whose last
// reference would otherwise drop on the thread that replaces it, the main thread's turn. A
// holder elsewhere keeps it alive as before (a hold that is not the last is let go of in place, so
// the count others read drops at once); nothing is ever freed twice. Without a World (or
// with nothing to hold) it is let go of in place.
void releaseApart(std::shared_ptr<const void> held);
// The same for a value: moved, not copied.
void releaseApart(Value held);
// Waits until what was handed to releaseApart so far is let go of (tests, the end of a run).
void waitForReleasesApart();

class ValueReleaser {
 public:
  static constexpr std::size_t kMaxWaiting = 2;

  explicit ValueReleaser(std::string label);
  // Frees everything still handed over, without giving way, before it returns.
  ~ValueReleaser();
  ValueReleaser(const ValueReleaser&) = delete;
  ValueReleaser& operator=(const ValueReleaser&) = delete;

  // Takes the value over; a value that is not an array or object is freed at once.
  void release(Value value);
  void markBusy();
  void markIdle();
  // The values handed over and not yet wholly freed.
  std::size_t waiting() const;
  // Waits until at most `count` values wait; false when the timeout passes first.
  bool waitUntilWaitingAtMost(std::size_t count, double timeoutSeconds);

 private:
  void drain();
  void takeApart(Value value);
  void giveWay();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Value> handedOver_;
  std::size_t waiting_ = 0;
  std::size_t busy_ = 0;
  bool draining_ = false;
  bool stopping_ = false;
  std::shared_ptr<platform::DispatchQueue> queue_;  // last: destroyed (and finished) first
};

}  // namespace melvo
