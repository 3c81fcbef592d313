/*
 * Turns a registry entry into the events and clock readings of a playing item, without any real
 * media. The backend looks the URL up once, and the engine works on its own copy, so later
 * registry changes don't reach an engine already open. The engine runs no tick: it stores a
 * position with the clock time it was true at, computes the current position from these, and sets
 * one timer for whatever ends the current stretch of play. Changes of rate, seeks and stalls first
 * fix or replace that position, then plan again. Timers are not cancelled; tokens make outdated
 * ones do nothing.
 */
#include "platform/av/simulated_backend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/liveness.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

void SimulatedMediaRegistry::add(const std::string& url, SimulatedMedia media) {
  std::lock_guard lock(mutex_);
  // An entry already registered for the URL is replaced whole.
  media_[url] = std::move(media);
}

void SimulatedMediaRegistry::remove(const std::string& url) {
  std::lock_guard lock(mutex_);
  media_.erase(url);
}

std::optional<SimulatedMedia> SimulatedMediaRegistry::find(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = media_.find(url);
  if (it == media_.end()) return std::nullopt;
  // Returned as a copy made under the lock, so the caller can read it while another thread adds or
  // removes entries.
  return it->second;
}

namespace {

MediaError simulatedNotFound() {
  return MediaError::make(MediaErrorCode::NotFound, "The requested URL was not found on this server.");
}

class SimulatedEngine : public MediaEngine {
 public:
  SimulatedEngine(World& world, std::optional<SimulatedMedia> media, EngineEmit emit)
      : world_(world), media_(std::move(media)), emit_(std::move(emit)) {
    openedAt_ = now();
    double delay = media_ ? media_->startDelay : 0;
    // An unregistered URL also goes through the timer, with a delay of 0, so its failure is
    // reported by becomeReady like the others.
    after(delay, [this] { becomeReady(); });
  }
  ~SimulatedEngine() override { liveness_.end(); }

  bool playsAtOtherRates() const override { return true; }
  void setRate(double rate) override {
    // The time played so far must be counted at the old rate before rate_ changes. After 4 seconds
    // at rate 1, position_ becomes 4 and only later time counts at the new rate.
    settle();
    rate_ = rate;
    plan();
  }

  void seek(std::uint64_t id, double target, double, double) override {
    settle();
    if (!ready_ || failed_) {
      // Seeks before the item is ready land once it is.
      pendingSeekId_ = id;
      pendingSeekTarget_ = target;
      return;
    }
    startSeek(id, target);
  }

  double position() const override {
    // In these states the position stands still, and position_ alone is the answer.
    if (!ready_ || stalled_ || seeking_ || ended_) return position_;
    return std::min(media_->duration, position_ + rate_ * (now() - anchor_).inSeconds());
  }

  std::vector<TimeRange> loadedTimeRanges() const override {
    if (!ready_) return {};
    return {{loadFrom_, loadedEnd() - loadFrom_}};
  }

  void setAudioMix(std::shared_ptr<AudioMix>) override {}
  void setVolume(bool, float) override {}

 private:
  MonotonicTime now() const { return world_.clock().monotonicTime(); }  // positions and delays are intervals

  // Tasks capture the engine as a bare pointer, so each is run only if the liveness watch shows
  // that the engine still exists.
  void after(double delay, std::function<void()> task) {
    world_.mainLoop().postAfter(Duration::seconds(delay), [alive = liveness_.watch(), task = std::move(task)] {
      if (alive.alive()) task();
    });
  }

  double loadedEnd() const {
    // After a seek outside the loaded range loadStartedAt_ lies in the future, and without the
    // floor of 0 the range would end before it starts. At speed 20, 3 seconds of loading from 0
    // reach 60.
    double elapsed = std::max(0.0, (now() - loadStartedAt_).inSeconds());
    return std::min(media_->duration, loadFrom_ + media_->bufferingSpeed * elapsed);
  }

  void emit(EngineEvent event) { emit_(event); }

  void becomeReady() {
    // The error is picked in order: no entry, openFailure, keyLoadFailure, then not playable. A
    // failed item sends no Ready and plans nothing.
    if (!media_ || media_->openFailure || media_->keyLoadFailure || !media_->playable) {
      failed_ = true;
      EngineEvent event;
      event.kind = EngineEvent::Kind::Failed;
      event.error = !media_ ? simulatedNotFound()
                    : media_->openFailure ? *media_->openFailure
                    : media_->keyLoadFailure ? *media_->keyLoadFailure
                                             : MediaError::make(MediaErrorCode::CannotOpen, "Cannot Open");
      emit(event);
      return;
    }
    ready_ = true;
    loadFrom_ = 0;
    loadStartedAt_ = now();
    anchor_ = now();
    EngineEvent ready;
    ready.kind = EngineEvent::Kind::Ready;
    ready.duration = MediaTime::at(media_->duration);
    emit(ready);
    EngineEvent log;
    log.kind = EngineEvent::Kind::AccessLog;
    log.indicatedBitrate = media_->indicatedBitrate;
    log.observedBitrate = media_->indicatedBitrate;
    log.startupTime = (now() - openedAt_).inSeconds();
    emit(log);
    reportBuffer(false, true, false);
    planBufferFull();
    // The slot is emptied before the seek starts. startSeek sets seeking_, so the plan() below
    // schedules nothing and the seek's own timer plans once it lands.
    if (pendingSeekId_) {
      std::uint64_t id = pendingSeekId_;
      pendingSeekId_ = 0;
      startSeek(id, pendingSeekTarget_);
    }
    plan();
  }

  void reportBuffer(bool empty, bool likely, bool full) {
    bufferFull_ = full;
    emit(EngineEvent::buffer(empty, likely, full));
  }

  void planBufferFull() {
    std::uint64_t token = ++bufferToken_;
    double remaining = media_->duration - loadedEnd();
    double speed = media_->bufferingSpeed > 0 ? media_->bufferingSpeed : 1e-9;
    after(remaining / speed, [this, token] {
      if (token != bufferToken_ || stalled_) return;
      reportBuffer(false, true, true);
    });
  }

  // Moves the position to now.
  void settle() {
    // Before Ready no playing time has passed, and the position stays where it is.
    if (!ready_) return;
    position_ = position();
    anchor_ = now();
  }

  // Schedules the next thing that happens while playing: a stall, a failure or the end.
  void plan() {
    // The token is raised before the early return, so pausing also disarms the timer planned
    // earlier.
    std::uint64_t token = ++planToken_;
    if (!ready_ || failed_ || ended_ || stalled_ || seeking_ || rate_ <= 0) return;
    double next = media_->duration;
    int kind = 0;  // 0 end, 1 stall, 2 failure
    std::size_t stallIndex = 0;
    for (std::size_t i = 0; i < media_->stalls.size(); ++i) {
      const auto& s = media_->stalls[i];
      if (stallsTaken_.size() <= i) stallsTaken_.resize(i + 1, false);
      // The nearest event at or after the position wins. Comparing with a strict less-than means
      // that a stall exactly at the duration gives way to the end, and a failure at the same
      // position as a stall comes after it. A stall already taken is skipped, since play resumes
      // exactly at its position and would otherwise stall there again.
      if (!stallsTaken_[i] && s.at >= position_ && s.at < next) {
        next = s.at;
        kind = 1;
        stallIndex = i;
      }
    }
    if (media_->failAt && media_->failAt->first >= position_ && media_->failAt->first < next) {
      next = media_->failAt->first;
      kind = 2;
    }
    // Media time is divided by the rate to get clock time: from position 10 at rate 2, a stall at
    // 30 is due in 10 seconds.
    after((next - position_) / rate_, [this, token, kind, stallIndex, next] {
      if (token != planToken_) return;
      settle();
      // Set to the exact planned position, so that rounding in the clock arithmetic can't leave it
      // just short of or past the event.
      position_ = next;
      if (kind == 0) {
        ended_ = true;
        emit(EngineEvent::of(EngineEvent::Kind::Ended));
      } else if (kind == 1) {
        stallsTaken_[stallIndex] = true;
        startStall(media_->stalls[stallIndex].length);
      } else {
        failed_ = true;
        EngineEvent event;
        event.kind = EngineEvent::Kind::Failed;
        event.error = media_->failAt->second;
        emit(event);
      }
    });
  }

  void startStall(double length) {
    stalled_ = true;
    // Disarms the pending buffer-full report; a new one is planned when the stall ends.
    ++bufferToken_;
    reportBuffer(true, false, false);
    emit(EngineEvent::of(EngineEvent::Kind::Stalled));
    after(length, [this] {
      stalled_ = false;
      // The clock ran on during the stall, and without a new anchor that time would count as
      // played.
      anchor_ = now();
      reportBuffer(false, true, false);
      planBufferFull();
      plan();
    });
  }

  void startSeek(std::uint64_t id, double target) {
    target = std::clamp(target, 0.0, media_->duration);
    bool inside = target >= loadFrom_ && target <= loadedEnd();
    seeking_ = true;
    // The stall, failure or end planned from the old position must not fire while the seek is
    // under way.
    ++planToken_;
    std::uint64_t token = ++seekToken_;
    if (!inside) {
      loadFrom_ = target;
      // Loading restarts at the target, but only once the seek's delay has passed.
      loadStartedAt_ = now() + Duration::seconds(media_->seekDelay);
    }
    after(inside ? 0 : media_->seekDelay, [this, id, target, token] {
      // A newer seek has taken over: this one moves nothing and sends no SeekDone.
      if (token != seekToken_) return;
      seeking_ = false;
      position_ = target;
      anchor_ = now();
      // Seeking back from the end lets the item play again; a seek to the duration itself leaves
      // it ended.
      if (ended_ && target < media_->duration) ended_ = false;
      EngineEvent event;
      event.kind = EngineEvent::Kind::SeekDone;
      event.seekId = id;
      event.finished = true;
      emit(event);
      plan();
    });
  }

  World& world_;
  std::optional<SimulatedMedia> media_;
  EngineEmit emit_;
  Liveness liveness_;
  MonotonicTime openedAt_;
  bool ready_ = false, failed_ = false, ended_ = false, stalled_ = false, seeking_ = false, bufferFull_ = false;
  double rate_ = 0;
  double position_ = 0;
  // The clock time at which position_ was last true.
  MonotonicTime anchor_;
  double loadFrom_ = 0;
  MonotonicTime loadStartedAt_;
  // Parallel to media_->stalls and grown by plan(); each stall happens once per engine, even after
  // seeking back.
  std::vector<bool> stallsTaken_;
  std::uint64_t planToken_ = 0, bufferToken_ = 0, seekToken_ = 0;
  std::uint64_t pendingSeekId_ = 0;
  double pendingSeekTarget_ = 0;
};

}  // namespace

SimulatedMediaBackend::SimulatedMediaBackend(World& world)
    : world_(world), registry_(world.service<SimulatedMediaRegistry>()) {}

// A key failure is reported beside the other values, which are filled in all the same. The posted
// task captures no backend pointer, so it doesn't depend on the backend still existing.
void SimulatedMediaBackend::loadAsset(const std::string& url, std::function<void(AssetInfo)> done) {
  std::optional<SimulatedMedia> media = registry_.find(url);
  AssetInfo info;
  double delay = 0;
  if (!media) {
    info.loadError = simulatedNotFound();
  } else {
    delay = media->loadDelay;
    info.loadError = media->keyLoadFailure;
    info.playable = media->playable;
    info.duration = MediaTime::at(media->duration);
    info.tracks.push_back({1, MediaKind::Audio, 0});
    // Video goes to the front of the list, ahead of the audio track.
    if (media->hasVideo) info.tracks.insert(info.tracks.begin(), {2, MediaKind::Video, media->frameRate});
  }
  world_.mainLoop().postAfter(Duration::seconds(delay), [done = std::move(done), info = std::move(info)] { done(info); });
}

std::unique_ptr<MediaEngine> SimulatedMediaBackend::open(const EngineConfig& config, EngineEmit emit) {
  return std::make_unique<SimulatedEngine>(world_, registry_.find(config.url), std::move(emit));
}

}  // namespace melvo::platform
