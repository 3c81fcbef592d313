/*
 * Loads an asset once for all its callers and keeps the observable state of one playback of it.
 * UrlAsset asks the media backend for an AssetInfo, stores it under its mutex and then releases
 * the completions that were waiting; its getters answer from that stored info. PlayerItem keeps
 * status, buffer flags and duration, written through private setters open to Player, and each
 * setter stores the new value before it tells observers. Position and loaded ranges are not kept
 * here: the item asks its player, and only while it is the current item.
 */
#include "platform/av/player_item.h"

#include <cmath>

#include "platform/av/player.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

std::shared_ptr<UrlAsset> UrlAsset::create(std::string url) { return std::make_shared<UrlAsset>(std::move(url)); }

// The key list is ignored, since one load brings all the keys. A load that ended in an error also
// counts as done, so a later call gets its completion without asking the backend again.
void UrlAsset::loadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    if (loaded_) {
      DispatchQueue::global().async(std::move(completion));
      return;
    }
    // Queued before the check for a running load, so the caller that starts the load is answered
    // by it like those who join later.
    waiting_.push_back(std::move(completion));
    if (loading_) return;
    loading_ = true;
  }
  // The lock is released by now because the callback takes the same mutex: a backend answering
  // within the call would deadlock otherwise. The weak pointer keeps a running load from holding
  // the asset alive.
  std::weak_ptr<UrlAsset> weak = weak_from_this();
  mediaBackend(World::current()).loadAsset(url_, [weak](AssetInfo info) {
    auto self = weak.lock();
    if (!self) return;
    std::vector<std::function<void()>> waiting;
    {
      std::lock_guard lock(self->mutex_);
      self->info_ = std::move(info);
      self->loaded_ = true;
      self->loading_ = false;
      waiting.swap(self->waiting_);
    }
    for (auto& completion : waiting) DispatchQueue::global().async(std::move(completion));
  });
}

// The three keys share one outcome: a load error makes each of them Failed. The caller's error is
// cleared first, so it holds a value only when the result is Failed.
KeyValueStatus UrlAsset::statusOfValue(const std::string& key, std::optional<MediaError>* error) const {
  std::lock_guard lock(mutex_);
  if (error) error->reset();
  if (key != kAssetKeyPlayable && key != kAssetKeyTracks && key != kAssetKeyDuration) return KeyValueStatus::Unknown;
  if (!loaded_) return loading_ ? KeyValueStatus::Loading : KeyValueStatus::Unknown;
  if (info_.loadError) {
    if (error) *error = info_.loadError;
    return KeyValueStatus::Failed;
  }
  return KeyValueStatus::Loaded;
}

bool UrlAsset::isPlayable() const {
  std::lock_guard lock(mutex_);
  return loaded_ && !info_.loadError && info_.playable;
}

std::vector<AssetTrack> UrlAsset::tracks() const {
  std::lock_guard lock(mutex_);
  return loaded_ ? info_.tracks : std::vector<AssetTrack>{};
}

MediaTime UrlAsset::duration() const {
  std::lock_guard lock(mutex_);
  return loaded_ ? info_.duration : MediaTime::invalid();
}

std::shared_ptr<AudioProcessingTap> AudioMix::firstTap() const {
  for (const auto& p : inputParameters) {
    if (p.audioTapProcessor) return p.audioTapProcessor;
  }
  return nullptr;
}

std::shared_ptr<PlayerItem> PlayerItem::create(std::shared_ptr<UrlAsset> asset) {
  return std::make_shared<PlayerItem>(std::move(asset));
}

// The item may still point at a player that has gone on to another item, and that player's time
// would be wrong for this one; hence the comparison with the current item.
MediaTime PlayerItem::currentTime() const {
  auto player = player_.lock();
  if (!player || player->currentItem().get() != this) return MediaTime::zero();
  return player->currentTime();
}

std::vector<TimeRange> PlayerItem::loadedTimeRanges() const {
  auto player = player_.lock();
  if (!player || player->currentItem().get() != this || !player->engine()) return {};
  return player->engine()->loadedTimeRanges();
}

bool PlayerItem::canPlayFastForward() const {
  auto player = player_.lock();
  return status_ == PlayerItemStatus::ReadyToPlay && player && player->currentItem().get() == this &&
         player->engine() && player->engine()->playsAtOtherRates();
}

bool PlayerItem::canPlaySlowForward() const { return canPlayFastForward(); }

bool PlayerItem::canStepForward() const { return status_ == PlayerItemStatus::ReadyToPlay; }

bool PlayerItem::canStepBackward() const { return status_ == PlayerItemStatus::ReadyToPlay; }

// Stored first, so the player finds the new mix when it reads it from the item. Without a player
// the mix is just kept.
void PlayerItem::setAudioMix(std::shared_ptr<AudioMix> mix) {
  audioMix_ = std::move(mix);
  if (auto player = player_.lock()) player->itemAudioMixChanged(*this);
}

// Flags read as 1 or 0 and the status as its enum number. An unknown key gives 0 too, which can't
// be told from a false flag.
double PlayerItem::valueForKey(const std::string& key) const {
  if (key == kKeyStatus) return static_cast<double>(status_);
  if (key == kKeyPlaybackBufferEmpty) return bufferEmpty_ ? 1 : 0;
  if (key == kKeyPlaybackLikelyToKeepUp) return likelyToKeepUp_ ? 1 : 0;
  if (key == kKeyPlaybackBufferFull) return bufferFull_ ? 1 : 0;
  if (key == kKeyDuration) return duration_.secondsOrNaN();
  return 0;
}

// A call without an error leaves an earlier error_ in place. Going from Unknown to ReadyToPlay is
// reported as 0 to 1.
void PlayerItem::setStatus(PlayerItemStatus status, std::optional<MediaError> error) {
  if (status_ == PlayerItemStatus::Failed) return;  // a failed item stays failed
  PlayerItemStatus old = status_;
  status_ = status;
  if (error) error_ = std::move(error);
  didChange(kKeyStatus, static_cast<double>(old), static_cast<double>(status));
}

// All three flags are stored before the first report, so an observer of one flag that reads the
// others sees the new set, not a mix of old and new.
void PlayerItem::setBufferFlags(bool empty, bool likely, bool full) {
  bool oldEmpty = bufferEmpty_, oldLikely = likelyToKeepUp_, oldFull = bufferFull_;
  bufferEmpty_ = empty;
  likelyToKeepUp_ = likely;
  bufferFull_ = full;
  didChange(kKeyPlaybackBufferEmpty, oldEmpty, empty);
  didChange(kKeyPlaybackLikelyToKeepUp, oldLikely, likely);
  didChange(kKeyPlaybackBufferFull, oldFull, full);
}

void PlayerItem::setDuration(MediaTime duration) {
  double old = duration_.secondsOrNaN();
  duration_ = duration;
  didChange(kKeyDuration, old, duration.secondsOrNaN());
}

}  // namespace melvo::platform
