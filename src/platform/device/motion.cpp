/*
 * Runs a repeating timer whose ticks read gravity, stamp it with the World's clock, store it as
 * the last motion and pass it to the handler.
 */
#include "platform/device/motion.h"

#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

MotionManager::~MotionManager() { stopDeviceMotionUpdates(); }

void MotionManager::startDeviceMotionUpdates(Handler handler) {
  // Runs before the availability check, so a refused start still ends earlier updates, and a
  // restart leaves one timer.
  stopDeviceMotionUpdates();
  if (!isDeviceMotionAvailable || !World::exists()) return;
  handler_ = std::move(handler);
  double interval = deviceMotionUpdateInterval > 0 ? deviceMotionUpdateInterval : 0.01;
  MotionManager* self = this;  // the timer is invalidated before the manager goes
  timer_ = Timer::scheduled(interval, true, [self](Timer&) { self->tick(); });
}

void MotionManager::stopDeviceMotionUpdates() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  handler_ = nullptr;
}

bool MotionManager::isDeviceMotionActive() const { return timer_ != nullptr; }

void MotionManager::tick() {
  auto motion = std::make_shared<DeviceMotion>();
  motion->gravity = source_ ? source_() : kUprightPortrait;
  motion->timestamp = World::exists() ? World::current().clock().monotonicTime() : MonotonicTime();
  last_ = motion;
  // Stopping sets handler_ to null; the copy keeps the running function alive until it returns.
  auto handler = handler_;  // the handler may stop the updates
  if (handler) handler(*motion);
}

}  // namespace melvo::platform
