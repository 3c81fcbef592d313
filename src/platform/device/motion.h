#pragma once
// Device motion: the gravity vector of the phone (in g, device axes: x to the right, y up the
// screen, z out of it), delivered on the main loop every update interval while updates run.
// The source is injectable: by default the phone lies upright in portrait (0, -1, 0); tests
// and the demo set a function the manager reads at every update.
#include <functional>
#include <memory>

#include "melvo/time.h"

namespace melvo::platform {

class Timer;

struct Acceleration3 {
  double x = 0;
  double y = 0;
  double z = 0;
  bool operator==(const Acceleration3&) const = default;
};

struct DeviceMotion {
  Acceleration3 gravity;
  MonotonicTime timestamp;  // the World's monotonic clock
};

class MotionManager {
 public:
  using Handler = std::function<void(const DeviceMotion& motion)>;
  using GravitySource = std::function<Acceleration3()>;
  static constexpr Acceleration3 kUprightPortrait{0, -1, 0};

  MotionManager() = default;
  ~MotionManager();
  MotionManager(const MotionManager&) = delete;
  MotionManager& operator=(const MotionManager&) = delete;

  bool isDeviceMotionAvailable = true;
  // The phone has a gyroscope (tests and hosts without one clear it).
  bool isGyroAvailable = true;
  // Seconds between updates (the platform's default when none is set: 0.01).
  double deviceMotionUpdateInterval = 0.01;
  // Starts (or restarts) the updates: the handler gets a motion every interval on the main
  // loop, the first after one interval. Nothing when motion is not available.
  void startDeviceMotionUpdates(Handler handler);
  void stopDeviceMotionUpdates();
  bool isDeviceMotionActive() const;
  // The last motion delivered.
  const std::shared_ptr<DeviceMotion>& deviceMotion() const { return last_; }

  // Where gravity comes from (nullptr: upright portrait).
  void setGravitySource(GravitySource source) { source_ = std::move(source); }

 private:
  void tick();
  GravitySource source_;
  Handler handler_;
  std::shared_ptr<Timer> timer_;
  std::shared_ptr<DeviceMotion> last_;
};

}  // namespace melvo::platform
