#include "platform/av/now_playing_info_center.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/av/player.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {

// The entries that name the item: a write that changes none of them describes the same item.
bool sameNowPlayingItem(const Value& before, const Value& after) {
  for (const char* key : {kNowPlayingInfoPropertyPlayIdentifier, kMediaItemPropertyTitle, kMediaItemPropertyArtist,
                          kMediaItemPropertyAlbumTitle, kMediaItemPropertyPlaybackDuration}) {
    const auto was = before.find(key);
    const auto is = after.find(key);
    if ((was == before.end()) != (is == after.end())) return false;
    if (was != before.end() && *was != *is) return false;
  }
  return true;
}

}  // namespace

double NowPlayingTimeline::positionAt(MonotonicTime t) const {
  double seconds = elapsedAt(t);
  if (!(seconds > 0)) return 0;
  if (duration > 0 && seconds > duration) seconds = duration;
  return seconds;
}

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter() { return World::current().service<NowPlayingInfoCenter>(); }

double NowPlayingInfoCenter::numberOf(const Value& properties, const char* key) {
  const auto it = properties.find(key);
  if (it == properties.end()) return 0;
  if (it->is_number()) {
    const double value = it->get<double>();
    return std::isfinite(value) ? value : 0;
  }
  if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(value) ? value : 0;
  }
  return 0;
}

std::string NowPlayingInfoCenter::textOf(const Value& properties, const char* key) {
  const auto it = properties.find(key);
  return it != properties.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Positions are extrapolated over intervals: by the monotonic clock, never moved by a wall clock
// set back or forward.
MonotonicTime NowPlayingInfoCenter::clockNow() const {
  return world_ ? world_->clock().monotonicTime() : MonotonicTime();
}

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() const {
  std::lock_guard lock(mutex_);
  return info_;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info) {
  // A dictionary that is not an object is no info.
  if (info && !info->properties.is_object()) info->properties = Value::object();
  std::optional<NowPlayingTimeline> timeline;
  if (info) {
    const Value& p = info->properties;
    timeline = NowPlayingTimeline{};
    timeline->elapsed = numberOf(p, kNowPlayingInfoPropertyElapsedPlaybackTime);
    timeline->rate = numberOf(p, kNowPlayingInfoPropertyPlaybackRate);
    timeline->writtenAt = clockNow();
    timeline->duration = numberOf(p, kMediaItemPropertyPlaybackDuration);
  }
  std::uint64_t write = 0;
  {
    std::lock_guard lock(mutex_);
    // A write that gives the item the elapsed time and rate the one before gave (a copy of the
    // info with the artwork that arrived, a play state restated) does not put the time back to
    // that old elapsed time: it goes on from where the time stands now.
    if (timeline && timeline_ && info_ && sameNowPlayingItem(info_->properties, info->properties) &&
        timeline->elapsed == numberOf(info_->properties, kNowPlayingInfoPropertyElapsedPlaybackTime) &&
        timeline->rate == numberOf(info_->properties, kNowPlayingInfoPropertyPlaybackRate)) {
      timeline->elapsed = timeline_->elapsedAt(timeline->writtenAt);
    }
    timeline_ = timeline;
    info_ = info;
    if (recording_) writes_.push_back(std::move(info));
    write = ++writeCount_;
  }
  // Whether the time runs from the write is decided on the main loop once the writer's turn is
  // over: the app writes a new item's info before its player holds that item (or before it names
  // the player), and a writer off the main thread cannot read the player.
  settleLater(write);
}

void NowPlayingInfoCenter::settleLater(std::uint64_t write) {
  if (world_) {
    world_->mainLoop().post([this, alive = liveness_.watch(), write] {
      if (alive.alive()) settle(write);
    });
  } else {
    settle(write);
  }
}

void NowPlayingInfoCenter::setPlaybackState(NowPlayingPlaybackState state) {
  std::uint64_t write = 0;
  {
    std::lock_guard lock(mutex_);
    if (playbackState_ == state) return;
    playbackState_ = state;
    write = writeCount_;
  }
  settleLater(write);
}

NowPlayingPlaybackState NowPlayingInfoCenter::playbackState() const {
  std::lock_guard lock(mutex_);
  return playbackState_;
}

void NowPlayingInfoCenter::settle(std::uint64_t write) {
  const std::optional<bool> moves = playerMoves();
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    // A later write settles itself (and tells the listener then).
    if (write != writeCount_) return;
    // A time that stops (or starts) running here goes on from where it stands now.
    const bool moving = timeline_ && timeline_->rate > 0 && moves.value_or(true);
    if (timeline_ && timeline_->moving != moving) {
      const MonotonicTime now = clockNow();
      timeline_->elapsed = timeline_->elapsedAt(now);
      timeline_->writtenAt = now;
      timeline_->moving = moving;
    }
    listener = listener_;
  }
  if (listener) listener();
}

void NowPlayingInfoCenter::setWriteListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void NowPlayingInfoCenter::setPlayer(std::weak_ptr<const Player> player) {
  std::lock_guard lock(mutex_);
  player_ = std::move(player);
}

std::optional<bool> NowPlayingInfoCenter::playerMoves() const {
  std::shared_ptr<const Player> player;
  {
    std::lock_guard lock(mutex_);
    player = player_.lock();
  }
  if (!player) return std::nullopt;
  const auto& item = player->currentItem();
  return player->rate() != 0 && item && item->status() == PlayerItemStatus::ReadyToPlay &&
         item->isPlaybackLikelyToKeepUp() && !item->isPlaybackBufferEmpty();
}

std::optional<NowPlayingTimeline> NowPlayingInfoCenter::timeline() const {
  std::lock_guard lock(mutex_);
  return timeline_;
}

double NowPlayingInfoCenter::position() const {
  const auto timeline = this->timeline();
  return timeline ? timeline->positionAt(clockNow()) : 0;
}

void NowPlayingInfoCenter::startRecording() {
  std::lock_guard lock(mutex_);
  recording_ = true;
}

std::vector<std::optional<NowPlayingInfo>> NowPlayingInfoCenter::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void NowPlayingInfoCenter::clearWrites() {
  std::lock_guard lock(mutex_);
  writes_.clear();
}

}  // namespace melvo::platform
