/*
 * Joins a player item to the engine that plays it. Rate, seeks, volume and audio mix go down to
 * the engine; its events come back through onEngineEvent, which updates the item, ends seeks and
 * posts notifications. Rate, mute and volume are kept in the player, so they outlast an engine and
 * apply to the next one. The player must be owned by a shared_ptr, because engine and timer
 * callbacks reach it through weak_from_this.
 */
#include "platform/av/player.h"

#include <cmath>

#include "platform/av/audio_tap.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

Player::Player() = default;

Player::~Player() {
  for (auto& [id, observer] : timeObservers_) {
    if (observer.timer) observer.timer->invalidate();
  }
  engine_.reset();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
  if (item == item_) return;
  // Raised before the old engine goes, so an event from it no longer matches and onEngineEvent
  // drops it.
  ++generation_;
  engine_.reset();
  videoOutput_->clear();
  // The bound is the largest 64-bit number, so the seeks still pending on the old engine end as
  // unfinished.
  finishSeeks(false, ~std::uint64_t(0));
  if (item_) item_->player_.reset();
  item_ = std::move(item);
  if (item_) {
    item_->player_ = weak_from_this();
    EngineConfig config;
    config.url = item_->asset()->url();
    config.preferredForwardBufferDuration = item_->preferredForwardBufferDuration;
    config.audioMix = item_->audioMix();
    config.muted = muted_;
    config.volume = volume_;
    config.video = videoOutput_;
    std::weak_ptr<Player> weak = weak_from_this();
    std::uint64_t generation = generation_;
    engine_ = mediaBackend(World::current()).open(config, [weak, generation](const EngineEvent& event) {
      if (auto self = weak.lock()) self->onEngineEvent(generation, event);
    });
    // A rate set while there was no item takes effect here.
    if (engine_ && rate_ != 0) engine_->setRate(rate_);
  }
  updateTimeObserverTimer();
}

void Player::setRate(double rate) {
  if (!std::isfinite(rate)) return;
  double old = rate_;
  rate_ = rate;
  if (engine_) engine_->setRate(rate);
  updateTimeObserverTimer();
  // Told last, so observers find the engine and the timers already following the new rate.
  didChange(kKeyRate, old, rate);
}

MediaTime Player::currentTime() const {
  if (!item_ || !engine_) return MediaTime::zero();
  return MediaTime::at(engine_->position());
}

void Player::seekToTime(MediaTime time, MediaTime before, MediaTime after, SeekCompletion completion) {
  if (!engine_ || !time.isNumeric()) {
    // Posted rather than called, so the completion does not run before seekToTime has returned.
    if (completion) World::current().mainLoop().post([completion] { completion(false); });
    return;
  }
  // A new seek interrupts the ones still running.
  std::uint64_t id = nextSeekId_++;
  finishSeeks(false, id);
  seeks_[id] = std::move(completion);
  auto tolerance = [](MediaTime t) {
    double s = t.secondsOrNaN();
    // An invalid, indefinite or negative tolerance becomes 0, while positive infinity passes
    // through unchanged.
    return std::isnan(s) ? 0.0 : std::max(0.0, s);
  };
  engine_->seek(id, std::max(0.0, time.seconds), tolerance(before), tolerance(after));
}

// Ends the seeks with ids below `upTo`, which is itself excluded: with 3, 4 and 5 pending and
// `upTo` 5, only 3 and 4 end. Completions are moved out before the first is called, since one may
// start a new seek and so change the map.
void Player::finishSeeks(bool finished, std::uint64_t upTo) {
  std::vector<SeekCompletion> done;
  for (auto it = seeks_.begin(); it != seeks_.end() && it->first < upTo;) {
    if (it->second) done.push_back(std::move(it->second));
    it = seeks_.erase(it);
  }
  for (auto& completion : done) completion(finished);
}

void Player::onEngineEvent(std::uint64_t generation, const EngineEvent& event) {
  if (generation != generation_ || !item_) return;
  std::shared_ptr<PlayerItem> item = item_;  // a handler may replace the item
  auto& center = World::current().notifications();
  switch (event.kind) {
    case EngineEvent::Kind::Ready:
      item->setDuration(event.duration);
      item->setStatus(PlayerItemStatus::ReadyToPlay, std::nullopt);
      break;
    case EngineEvent::Kind::Duration:
      item->setDuration(event.duration);
      break;
    case EngineEvent::Kind::Failed:
      if (rate_ != 0) setRate(0);
      // Setting the rate runs observers, and one may have replaced the item; the event then no
      // longer concerns the current one.
      if (generation != generation_) return;
      item->setStatus(PlayerItemStatus::Failed, event.error);
      break;
    case EngineEvent::Kind::Buffer:
      item->setBufferFlags(event.bufferEmpty, event.likelyToKeepUp, event.bufferFull);
      break;
    case EngineEvent::Kind::Stalled:
      if (rate_ != 0) setRate(0);
      if (generation != generation_) return;
      center.post(kPlayerItemPlaybackStalledNotification, item.get());
      break;
    case EngineEvent::Kind::Ended:
      if (rate_ != 0) setRate(0);
      if (generation != generation_) return;
      center.post(kPlayerItemDidPlayToEndTimeNotification, item.get());
      break;
    case EngineEvent::Kind::SeekDone: {
      auto it = seeks_.find(event.seekId);
      // A seek that was interrupted has already had its completion called with false.
      if (it == seeks_.end()) return;
      finishSeeks(false, event.seekId);
      // The completions just run may have started another seek, which ends this one too, so the
      // old iterator cannot be trusted.
      it = seeks_.find(event.seekId);
      if (it == seeks_.end()) return;
      SeekCompletion completion = std::move(it->second);
      seeks_.erase(it);
      // Periodic timers stop at rate 0, so this is how time observers learn of a seek made while
      // paused.
      if (event.finished) fireTimeObservers();
      if (completion) completion(event.finished);
      break;
    }
    case EngineEvent::Kind::AccessLog:
      item->accessLog_.push_back({event.indicatedBitrate, event.observedBitrate, event.startupTime});
      center.post(kPlayerItemNewAccessLogEntryNotification, item.get());
      break;
  }
}

Player::TimeObserverId Player::addPeriodicTimeObserver(double interval, std::function<void(MediaTime)> handler) {
  TimeObserverId id = nextTimeObserverId_++;
  // The comparison also fails for NaN, so a zero, negative or NaN interval becomes 1.
  timeObservers_[id] = TimeObserver{interval > 0 ? interval : 1.0, std::move(handler), nullptr};
  updateTimeObserverTimer();
  return id;
}

bool Player::removeTimeObserver(TimeObserverId id) {
  auto it = timeObservers_.find(id);
  if (it == timeObservers_.end()) return false;
  if (it->second.timer) it->second.timer->invalidate();
  timeObservers_.erase(it);
  return true;
}

// Brings the timers in line with rate and item. It can be called repeatedly: a running timer is
// left alone, so going from rate 1 to 2 does not restart its interval.
void Player::updateTimeObserverTimer() {
  bool running = rate_ != 0 && item_ != nullptr;
  for (auto& [id, observer] : timeObservers_) {
    if (running && !observer.timer) {
      std::weak_ptr<Player> weak = weak_from_this();
      TimeObserverId observerId = id;
      observer.timer = Timer::scheduled(observer.interval, true, [weak, observerId](Timer&) {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->timeObservers_.find(observerId);
        if (it == self->timeObservers_.end()) return;
        // Copied so that a handler removing its own observer does not destroy the function being
        // run.
        auto handler = it->second.handler;
        if (handler) handler(self->currentTime());
      });
    } else if (!running && observer.timer) {
      observer.timer->invalidate();
      observer.timer.reset();
    }
  }
}

void Player::fireTimeObservers() {
  // Collected first, since a handler may add or remove observers during the loop.
  std::vector<std::function<void(MediaTime)>> handlers;
  for (auto& [id, observer] : timeObservers_) handlers.push_back(observer.handler);
  for (auto& handler : handlers) {
    if (handler) handler(currentTime());
  }
}

void Player::setMuted(bool muted) {
  muted_ = muted;
  // Volume is sent along with the mute flag and not zeroed, so unmuting brings back the earlier
  // level.
  if (engine_) engine_->setVolume(muted_, volume_);
}

void Player::setVolume(float volume) {
  volume_ = volume;
  if (engine_) engine_->setVolume(muted_, volume_);
}

double Player::valueForKey(const std::string& key) const { return key == kKeyRate ? rate_ : 0; }

void Player::itemAudioMixChanged(PlayerItem& item) {
  // A mix changed on an item not current here needs no call: replaceCurrentItem reads it when
  // opening the engine.
  if (&item == item_.get() && engine_) engine_->setAudioMix(item.audioMix());
}

}  // namespace melvo::platform
