/*
 * Runs two repeating jobs off the main loop and keeps the playback clocks they report from.
 * Main-loop timers post each firing to a serial queue; the tick there sends its reading of player
 * state back to the main thread and blocks until that is done or the end is declared. One shared
 * state block carries the flags, the lock and the condition for both sides. The streamer rests the
 * timers whenever its item is not playing, and ends the old thread before it starts another. The
 * last part builds media event data and measures how long a video was really watched.
 */
#include "playback/streamer_timers.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "content/song_util.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"

namespace melvo {

namespace pf = platform;

// Held by shared pointer, so queued ticks and work posted to the main thread can still read the
// flags after the owner is gone.
struct StreamerTimerThread::State : std::enable_shared_from_this<StreamerTimerThread::State> {
  // The queue the ticks run on; valid while the owner lives (the owner invalidates the timers,
  // which are the only ones to reach it, before letting the queue go).
  pf::DispatchQueue* queue = nullptr;
  // Atomic because the main thread and the queue both read the flags without taking the mutex.
  std::atomic<bool> ended{false};
  std::atomic<bool> progressOn{true};
  std::atomic<bool> reportOn{true};
  // Both ticks are set before the first timer exists and never replaced, so the queue reads them
  // without a lock.
  Tick progress;
  Tick report;
  // Main thread only.
  std::shared_ptr<pf::Timer> progressTimer;
  std::shared_ptr<pf::Timer> reportTimer;
  // What a waiting tick waits on.
  std::mutex mutex;
  std::condition_variable changed;
};

namespace {

using State = StreamerTimerThread::State;

// A main-loop timer that hands each firing to the thread while its flag is on.
std::shared_ptr<pf::Timer> handOver(const std::shared_ptr<State>& state, double interval, std::atomic<bool> State::*on,
                                    StreamerTimerThread::Tick State::*tick) {
  // The state owns the timer and the timer owns this callback; a strong pointer here would close a
  // cycle and neither would be freed.
  std::weak_ptr<State> weak = state;
  return pf::Timer::scheduled(interval, true, [weak, on, tick](pf::Timer& timer) {
    auto s = weak.lock();
    if (!s || s->ended || !((*s).*on)) {
      timer.invalidate();
      return;
    }
    s->queue->async([s, on, tick] {
      // Checked again because the flag may have been cleared while this job waited behind an
      // earlier tick.
      if (s->ended || !((*s).*on)) return;
      ((*s).*tick)(*s);
    });
  });
}

}  // namespace

StreamerTimerThread::StreamerTimerThread(double progressInterval, Tick progress, double reportInterval, Tick report)
    : queue_(pf::DispatchQueue::serial(kQueueLabel)),
      state_(std::make_shared<State>()),
      progressInterval_(progressInterval),
      reportInterval_(reportInterval) {
  state_->queue = queue_.get();
  state_->progress = std::move(progress);
  state_->report = std::move(report);
  state_->progressTimer = handOver(state_, progressInterval, &State::progressOn, &State::progress);
  state_->reportTimer = handOver(state_, reportInterval, &State::reportOn, &State::report);
}

StreamerTimerThread::~StreamerTimerThread() {
  end();
  // Queued ticks see the end and return at once; the queue finishes them before it goes.
  queue_.reset();
}

void StreamerTimerThread::stopProgressTimer() {
  // The flag is cleared on the queue, behind ticks already posted, so those still run. The
  // main-loop timer then invalidates itself at its next firing.
  std::shared_ptr<State> s = state_;
  queue_->async([s] { s->progressOn = false; });
}

void StreamerTimerThread::stopReportTimer() {
  std::shared_ptr<State> s = state_;
  queue_->async([s] { s->reportOn = false; });
}

void StreamerTimerThread::end() {
  {
    // Set under the mutex: otherwise a tick could test its condition, miss the notification and
    // then sleep for good. A second call finds no timers left and changes nothing.
    std::lock_guard lock(state_->mutex);
    state_->ended = true;
    state_->progressOn = false;
    state_->reportOn = false;
  }
  state_->changed.notify_all();
  if (state_->progressTimer) state_->progressTimer->invalidate();
  if (state_->reportTimer) state_->reportTimer->invalidate();
  state_->progressTimer.reset();
  state_->reportTimer.reset();
}

void StreamerTimerThread::setResting(bool resting) {
  // An unchanged value returns early, so repeated reports of the same state don't restart the
  // intervals. After a rest, the first firing comes a full interval later.
  if (resting == resting_ || state_->ended) return;
  resting_ = resting;
  for (auto* timer : {&state_->progressTimer, &state_->reportTimer}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
  if (resting) return;
  // A timer stopped meanwhile stays stopped (its flag is off; its first firing would end it).
  if (state_->progressOn) {
    state_->progressTimer = handOver(state_, progressInterval_, &State::progressOn, &State::progress);
  }
  if (state_->reportOn) state_->reportTimer = handOver(state_, reportInterval_, &State::reportOn, &State::report);
}

// Answers from the flags, not the timer object, so it stays true while the timers rest.
bool StreamerTimerThread::progressTimerExists() const { return !state_->ended && state_->progressOn; }

bool StreamerTimerThread::reportTimerExists() const { return !state_->ended && state_->reportOn; }

// Must not be called on the main thread: it would wait for work that only that thread can run.
// Answers false once the end is declared, even if the work ran.
bool StreamerTimerThread::runOnMainAndWait(State& state, const std::function<void()>& work) {
  struct Call {
    bool done = false;
  };
  // Shared with the posted work, which may run after an ended wait has already returned.
  auto call = std::make_shared<Call>();
  std::shared_ptr<State> s = state.shared_from_this();
  // The posted work checks the end on the main thread, where the end is decided: it runs only
  // while this tick still waits, so `work` is alive whenever it runs.
  pf::DispatchQueue::main().async([s, call, &work] {
    if (!s->ended) work();
    {
      std::lock_guard lock(s->mutex);
      call->done = true;
    }
    s->changed.notify_all();
  });
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&] { return call->done || state.ended; });
  return call->done && !state.ended;
}

// ---------------------------------------------------------------- the streamer's timers

// Both ticks do their work only while the item plays: the timers rest in every other state.
void MelvoStreamer::setState(unsigned state) {
  playerItemState_.store(state);
  if (timerThread_) timerThread_->setResting(state != StreamerStatePlaying);
}

void MelvoStreamer::startTimerThread() {
  timerStopPending_ = false;
  if (timerThread_) timerThread_->end();
  std::weak_ptr<MelvoStreamer> weak = weak_from_this();
  timerThread_ = std::make_shared<StreamerTimerThread>(
      kProgressInterval,
      [weak](StreamerTimerThread::State& state) {
        StreamerTimerThread::runOnMainAndWait(state, [weak] {
          if (auto self = weak.lock()) self->updateProgress();
        });
      },
      kReportInterval,
      [weak](StreamerTimerThread::State& state) {
        // Read on the main loop, judged and logged here.
        bool due = false;
        int position = 0;
        std::uint64_t load = 0;
        Value params;
        std::shared_ptr<MelvoStreamerDelegate> delegate;
        const bool ran = StreamerTimerThread::runOnMainAndWait(state, [&] {
          auto self = weak.lock();
          if (!self) return;
          const auto& player = self->mainPlayer_;
          if (!player || (self->playerSeeked && self->isWaiting()) || self->isPaused() ||
              self->playerItemState() != StreamerStatePlaying) {
            return;
          }
          const double seconds = player->currentTime().secondsOrNaN();
          position = std::isfinite(seconds) ? static_cast<int>(seconds) : 0;
          params = self->songIdParams();
          load = self->loadGeneration_;
          delegate = self->delegate_;
          due = true;
        });
        if (!ran || !due) return;
        // The streamer may have gone since the reading; this strong pointer holds it through the
        // report.
        auto self = weak.lock();
        if (!self) return;
        self->reportPlayerProgressAt(position, load, params, delegate.get());
      });
  // States set before the thread existed never reached it, so the present one is applied here.
  timerThread_->setResting(playerItemState() != StreamerStatePlaying);
}

void MelvoStreamer::resetProgressMark() {
  std::lock_guard lock(progressMutex_);
  // Call after the load generation has changed; otherwise the new load's readings don't match the
  // mark and are dropped.
  progressLoad_ = loadGeneration_;
  lastProgressBucket_ = 0;
}

void MelvoStreamer::reportPlayerProgressAt(int position, std::uint64_t load, const Value& params,
                                           MelvoStreamerDelegate* delegate) {
  // Rounds down to a bucket start. Were the bucket 30 and the late limit 5, position 62 would
  // report 60, while 66 would be 6 past and report nothing, leaving the mark unchanged.
  const int bucket = position / kProgressBucketSeconds * kProgressBucketSeconds;
  {
    std::lock_guard lock(progressMutex_);
    if (load != progressLoad_ || bucket == lastProgressBucket_ || position < kProgressBucketSeconds ||
        position - bucket >= kProgressLateLimitSeconds) {
      return;
    }
    lastProgressBucket_ = bucket;
  }
  char name[64];
  std::snprintf(name, sizeof name, kProgressFormat, bucket);
  if (delegate) delegate->logEvent(name, params.is_null() ? nullptr : &params);
}

void MelvoStreamer::stopProgressTimer() {
  // Does nothing unless a stop is pending; starting a timer thread clears that mark.
  if (timerStopPending_ && timerThread_) timerThread_->stopProgressTimer();
}

void MelvoStreamer::stopReportPlaybackProgressTimer() {
  if (timerStopPending_ && timerThread_) timerThread_->stopReportTimer();
}

void MelvoStreamer::updateProgress() {
  if (audioAdPlaying || videoAdPlaying) return;
  const double position = getStreamingProgress();
  if (isLocalItem()) return;
  if (playerSeeked && isWaiting()) return;
  if (isPaused() || isWaiting()) return;
  // Reached only while playing, so a pause or wait keeps the last playing position.
  lastProgress_ = position;
  if (delegate_) delegate_->updateProgress();
}

// ---------------------------------------------------------------- media event data

Value MelvoStreamer::getPlayingMediaEventData(const MelvoPlayer* player) const {
  if (!player) return Value::object();
  const double current = player->currentTime().secondsOrNaN();
  // Cut to whole seconds before scaling: 83.9 gives "83000". An unknown time gives "0".
  const int endPosition = std::isfinite(current) ? static_cast<int>(current) : 0;
  Value params{
      {"initial_buffer_time", std::to_string(player->initial_buffer_time * 1000)},
      {"total_buffer_time", std::to_string((player->initial_buffer_time + player->total_buffer_time) * 1000)},
      {"total_playtime", std::to_string(player->total_playtime * 1000)},
      {"start_time", std::to_string(player->start_time * 1000)},
      {"end_pos", std::to_string(endPosition * 1000)},
      {"songid", currentPlayingSongPid},
  };
  if (player->mediaType == PlayerMediaTypeVideo) params["vid_viewtime"] = getVideoViewTimeInMilliSeconds();
  return Value{{"event_params", params}};
}

// ---------------------------------------------------------------- video view time

void MelvoStreamer::updateVideoViewStartTimeStamp() {
  if (!playerOpen) return;
  videoViewStartTimestamp = monotonicNow();
  // If buffering is already under way, only the part from now on counts as viewed.
  if (mainPlayer_ && !mainPlayer_->viewed_buffer_start_time && mainPlayer_->bufferingStart) {
    mainPlayer_->viewed_buffer_start_time = monotonicNow();
  }
}

void MelvoStreamer::updateVideoViewTime() {
  if (videoViewStartTimestamp) {
    videoViewTime += monotonicNow() - *videoViewStartTimestamp;
    // Closing the span makes a second call add nothing.
    videoViewStartTimestamp.reset();
  }
  if (mainPlayer_) {
    if (mainPlayer_->viewed_buffer_start_time) {
      mainPlayer_->total_viewed_buffer_time += monotonicNow() - *mainPlayer_->viewed_buffer_start_time;
    }
    mainPlayer_->viewed_buffer_start_time.reset();
  }
}

std::int64_t MelvoStreamer::getVideoViewTimeInMilliSeconds() const {
  if (!mainPlayer_) return 0;
  pf::Duration viewed = videoViewTime;
  if (videoViewStartTimestamp) viewed += monotonicNow() - *videoViewStartTimestamp;
  // Buffering seen by the viewer is not viewing: 12.5 s banked plus 4 s open less 1.5 s buffered
  // gives 15000.
  viewed -= mainPlayer_->getVideoTotalViewedBufferTime();
  return static_cast<std::int64_t>(viewed.inSeconds() * 1000);
}

void MelvoStreamer::resetVideoViewTime() {
  // Drops the open span as well as the total; the player's own buffering totals stay.
  videoViewStartTimestamp.reset();
  videoViewTime = pf::Duration();
}

}  // namespace melvo
