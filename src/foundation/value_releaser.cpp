#include "foundation/value_releaser.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {
// The World's queue of releaseApart.
struct ApartReleases {
  std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::serial("melvo.release.apart");
};
}  // namespace

void releaseApart(std::shared_ptr<const void> held) {
  if (!held) return;
  // Not the last hold: letting go here frees nothing, and the holders' count drops at once (a
  // holder that changes its value in place only when no one else holds it sees so at once).
  if (held.use_count() > 1) return;
  if (!platform::World::exists()) return;  // let go of here
  platform::World::current().service<ApartReleases>().queue->async([held = std::move(held)]() mutable {
    held.reset();
    platform::giveFreedMemoryBack();
  });
}

void releaseApart(Value held) {
  if (!held.is_structured()) return;
  releaseApart(std::make_shared<const Value>(std::move(held)));
}

void waitForReleasesApart() {
  if (platform::World::exists()) platform::World::current().service<ApartReleases>().queue->sync([] {});
}

ValueReleaser::ValueReleaser(std::string label) : queue_(platform::DispatchQueue::serial(std::move(label))) {}

ValueReleaser::~ValueReleaser() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The queue, destroyed first among the members, finishes the drain before the rest goes.
}

void ValueReleaser::release(Value value) {
  if (!value.is_structured()) return;
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    handedOver_.push_back(std::move(value));
    ++waiting_;
    start = !draining_;
    draining_ = true;
  }
  changed_.notify_all();
  if (start) queue_->async([this] { drain(); });
}

void ValueReleaser::markBusy() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void ValueReleaser::markIdle() {
  {
    std::lock_guard lock(mutex_);
    if (busy_ > 0) --busy_;
    if (busy_ > 0) return;
  }
  changed_.notify_all();
}

std::size_t ValueReleaser::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

bool ValueReleaser::waitUntilWaitingAtMost(std::size_t count, double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return waiting_ <= count; });
}

void ValueReleaser::drain() {
  for (;;) {
    Value next;
    {
      std::unique_lock lock(mutex_);
      if (handedOver_.empty()) {
        draining_ = false;
        return;
      }
      next = std::move(handedOver_.front());
      handedOver_.pop_front();
    }
    takeApart(std::move(next));
    {
      std::lock_guard lock(mutex_);
      --waiting_;
    }
    changed_.notify_all();
  }
}

void ValueReleaser::giveWay() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return busy_ == 0 || stopping_ || waiting_ > kMaxWaiting; });
}

void ValueReleaser::takeApart(Value value) {
  // One container at a time, its nested containers set aside for later turns: no recursion, so
  // any depth is safe, and a pause between any two containers.
  std::vector<Value> rest;
  rest.push_back(std::move(value));
  while (!rest.empty()) {
    giveWay();
    Value piece = std::move(rest.back());
    rest.pop_back();
    if (piece.is_array()) {
      for (Value& item : piece.get_ref<Value::array_t&>()) {
        if (item.is_structured()) rest.push_back(std::move(item));
      }
    } else if (piece.is_object()) {
      for (auto& member : piece.get_ref<Value::object_t&>()) {
        if (member.second.is_structured()) rest.push_back(std::move(member.second));
      }
    }
  }
}

}  // namespace melvo
