#pragma once
// Network reachability. The real monitor reports Wi-Fi; tests drive the state with
// setStatus(). Reports are delivered on the main loop, asynchronously: a first one once
// monitoring starts, then one on every change.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace melvo::platform {

class World;
class RunLoop;

enum class ReachabilityStatus : int {
  NotDetermined = -1,
  NotReachable = 0,
  Cellular = 1,
  WiFi = 2,  // Ethernet or Wi-Fi
};

class Reachability {
 public:
  using Handler = std::function<void(ReachabilityStatus)>;

  explicit Reachability(World& world);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // The current World's monitor.
  static Reachability& shared();

  // Starts reporting: the first report is posted to the main loop (never delivered from
  // inside this call). Starting again re-reports the current state.
  void startMonitoring();
  void stopMonitoring();
  bool isMonitoring() const;

  // The one change handler, replacing an earlier one; an empty function removes it. Reports
  // without a handler are dropped.
  void setStatusChangeHandler(Handler handler);

  // NotDetermined until monitoring has started and the first report was delivered.
  ReachabilityStatus status() const;
  // Cellular or Wi-Fi.
  bool isReachable() const;

  // Test driver (and the real monitor's source): the state of the network. A change while
  // monitoring posts a report.
  void setStatus(ReachabilityStatus status);
  ReachabilityStatus networkStatus() const;

 private:
  struct State;
  std::shared_ptr<State> s_;
};

}  // namespace melvo::platform
