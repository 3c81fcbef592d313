/*
 * Keeps two statuses apart: what the network is, which setStatus changes at once, and what was
 * last delivered, which moves only when a posted report runs on the main loop. status() and
 * isReachable() read the delivered one, so they lag behind networkStatus() until the loop has run.
 * One mutex guards everything but the loop reference.
 */
#include "platform/net/reachability.h"

#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

struct Reachability::State {
  explicit State(RunLoop& l) : loop(l) {}
  RunLoop& loop;
  mutable std::mutex mutex;
  bool monitoring = false;
  uint64_t generation = 0;  // moves on every start and stop: reports of an earlier run are dropped
  ReachabilityStatus network = ReachabilityStatus::WiFi;  // what the network is
  ReachabilityStatus reported = ReachabilityStatus::NotDetermined;  // what was last delivered
  std::shared_ptr<Handler> handler;

  // Posts a report of `status` for the current monitoring run. Called with the mutex held.
  void postReport(const std::shared_ptr<State>& self, ReachabilityStatus status) {
    // A weak pointer, so a report still queued when the monitor is destroyed finds no state and
    // does nothing.
    std::weak_ptr<State> weak = self;
    const uint64_t gen = generation;
    loop.post([weak, gen, status] {
      auto s = weak.lock();
      if (!s) return;
      std::shared_ptr<Handler> h;
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        // Start, stop, start before the loop runs leaves the generation at 3: the first report
        // carries 1 and is dropped, the second carries 3 and is delivered.
        if (!s->monitoring || s->generation != gen) return;
        s->reported = status;
        h = s->handler;
      }
      // Called with the mutex released, since a handler may call back into the monitor and
      // std::mutex is not recursive. The shared copy keeps the handler alive if it is replaced
      // meanwhile.
      if (h && *h) (*h)(status);
    });
  }
};

Reachability::Reachability(World& world) : s_(std::make_shared<State>(world.mainLoop())) {}

Reachability::~Reachability() = default;

Reachability& Reachability::shared() { return World::current().service<Reachability>(); }

void Reachability::startMonitoring() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->monitoring = true;
  // Moves before the post, because postReport captures the current generation.
  ++s_->generation;
  s_->postReport(s_, s_->network);
}

void Reachability::stopMonitoring() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  // The delivered status stays as it was: status() still answers with it after a stop.
  s_->monitoring = false;
  ++s_->generation;
}

bool Reachability::isMonitoring() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->monitoring;
}

void Reachability::setStatusChangeHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->handler = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
}

ReachabilityStatus Reachability::status() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->reported;
}

bool Reachability::isReachable() const {
  auto st = status();
  return st == ReachabilityStatus::Cellular || st == ReachabilityStatus::WiFi;
}

void Reachability::setStatus(ReachabilityStatus status) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->network == status) return;
  s_->network = status;
  if (s_->monitoring) s_->postReport(s_, status);
}

ReachabilityStatus Reachability::networkStatus() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->network;
}

}  // namespace melvo::platform
