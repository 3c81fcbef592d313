#pragma once
// The streamer's timer thread: a serial queue of its own on which two repeating ticks run (the
// progress tick and the progress-report tick). The ticks are timed on the World's clock (the
// virtual clock in tests) and handed to the thread; what they read of the players they read
// on the main loop while the thread waits (`runOnMainAndWait`), since the players belong to
// the main thread. A thread that has ended runs nothing more and never waits on the main loop,
// so ending it from the main thread cannot deadlock.
#include <functional>
#include <memory>

namespace melvo {

namespace platform {
class DispatchQueue;
}

class StreamerTimerThread {
 public:
  struct State;
  // A tick runs on the thread and reaches the main loop through its state.
  using Tick = std::function<void(State&)>;
  static constexpr const char* kQueueLabel = "com.melvo.melvostreamer.timerThread";

  // Starts both timers (`progress` every `progressInterval` s, `report` every `reportInterval` s).
  StreamerTimerThread(double progressInterval, Tick progress, double reportInterval, Tick report);
  ~StreamerTimerThread();
  StreamerTimerThread(const StreamerTimerThread&) = delete;
  StreamerTimerThread& operator=(const StreamerTimerThread&) = delete;

  // Stop requests, carried out on the thread without waiting.
  void stopProgressTimer();
  void stopReportTimer();
  // Stops both timers at once and ends the thread (main thread).
  void end();
  bool progressTimerExists() const;
  bool reportTimerExists() const;
  // Main thread. While resting, the timers stay on but do not fire (what they read stands
  // still while nothing plays, and a paused host sleeps); leaving the rest they fire again a
  // whole interval later.
  void setResting(bool resting);
  bool resting() const { return resting_; }

  // On the thread: runs `work` on the main loop and waits for it; false when the thread
  // ended first (then `work` never runs).
  static bool runOnMainAndWait(State& state, const std::function<void()>& work);

 private:
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::shared_ptr<State> state_;
  double progressInterval_;
  double reportInterval_;
  bool resting_ = false;
};

}  // namespace melvo
