#include "platform/av/now_playing_info_center.h"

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
