#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace melvo::platform {

class RunLoop;

// A timer on a run loop (the main loop unless given). The loop keeps a scheduled timer
// alive until it is invalidated or, for a one-shot, has fired.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Callback callback);
  static std::shared_ptr<Timer> scheduled(RunLoop& loop, double intervalSeconds, bool repeats,
                                          Callback callback);
  ~Timer();

  void invalidate();
  bool isValid() const;
  // Fires now (a one-shot is then invalid), as the platform's fire does.
  void fire();
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }

  struct Private;
  Timer(RunLoop& loop, double interval, bool repeats, Callback callback);

 private:
  void schedule();
  void onDue();
  void onDueFallback(std::uint64_t generation);
  RunLoop& loop_;
  double interval_;
  bool repeats_;
  Callback callback_;
  std::shared_ptr<Private> p_;
};

}  // namespace melvo::platform
