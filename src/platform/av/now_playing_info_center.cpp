#include "platform/av/now_playing_info_center.h"

#include "platform/av/player.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter() { return World::current().service<NowPlayingInfoCenter>(); }

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() const {
  std::lock_guard lock(mutex_);
  return info_;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info) {
  // A dictionary that is not an object is no info.
  if (info && !info->properties.is_object()) info->properties = Value::object();
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    info_ = info;
    if (recording_) writes_.push_back(std::move(info));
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
  return player->rate() != 0 && item && item->status() == PlayerItemStatus::ReadyToPlay;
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
