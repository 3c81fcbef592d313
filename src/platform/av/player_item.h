#pragma once
// Assets (a URL whose keys load asynchronously), player items (one playback of an asset, with
// status, buffer flags, loaded ranges and notifications) and audio mixes (which carry a tap).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/av/media_backend.h"
#include "platform/av/media_types.h"

namespace melvo::platform {

class AudioProcessingTap;
class Player;

// Notification names posted by items (the object is the item).
inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTimeNotification";
inline constexpr const char* kPlayerItemPlaybackStalledNotification = "PlayerItemPlaybackStalledNotification";
inline constexpr const char* kPlayerItemNewAccessLogEntryNotification = "PlayerItemNewAccessLogEntryNotification";
inline constexpr const char* kPlayerItemFailedToPlayToEndTimeNotification =
    "PlayerItemFailedToPlayToEndTimeNotification";

// Observable keys.
inline constexpr const char* kKeyStatus = "status";
inline constexpr const char* kKeyPlaybackBufferEmpty = "playbackBufferEmpty";
inline constexpr const char* kKeyPlaybackLikelyToKeepUp = "playbackLikelyToKeepUp";
inline constexpr const char* kKeyPlaybackBufferFull = "playbackBufferFull";
inline constexpr const char* kKeyDuration = "duration";
inline constexpr const char* kKeyRate = "rate";
// Asset keys.
inline constexpr const char* kAssetKeyPlayable = "playable";
inline constexpr const char* kAssetKeyTracks = "tracks";
inline constexpr const char* kAssetKeyDuration = "duration";

enum class KeyValueStatus { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

class UrlAsset : public std::enable_shared_from_this<UrlAsset> {
 public:
  static std::shared_ptr<UrlAsset> create(std::string url);
  const std::string& url() const { return url_; }

  // Loads the keys once for all callers; `completion` runs on a background queue.
  void loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
  KeyValueStatus statusOfValue(const std::string& key, std::optional<MediaError>* error = nullptr) const;
  bool isPlayable() const;
  std::vector<AssetTrack> tracks() const;
  MediaTime duration() const;

  explicit UrlAsset(std::string url) : url_(std::move(url)) {}

 private:
  std::string url_;
  mutable std::mutex mutex_;
  bool loading_ = false;
  bool loaded_ = false;
  AssetInfo info_;
  std::vector<std::function<void()>> waiting_;
};

struct AudioMixInputParameters {
  int trackId = 0;
  std::shared_ptr<AudioProcessingTap> audioTapProcessor;
};

struct AudioMix {
  std::vector<AudioMixInputParameters> inputParameters;
  // The tap of the first input parameters that has one.
  std::shared_ptr<AudioProcessingTap> firstTap() const;
};

enum class PlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
enum class TimePitchAlgorithm { LowQualityZeroLatency, TimeDomain, Spectral, Varispeed };

struct AccessLogEvent {
  double indicatedBitrate = 0;
  double observedBitrate = 0;
  double startupTime = 0;
};

class PlayerItem : public KeyValueObservable, public std::enable_shared_from_this<PlayerItem> {
 public:
  static std::shared_ptr<PlayerItem> create(std::shared_ptr<UrlAsset> asset);
  explicit PlayerItem(std::shared_ptr<UrlAsset> asset) : asset_(std::move(asset)) {}

  const std::shared_ptr<UrlAsset>& asset() const { return asset_; }
  PlayerItemStatus status() const { return status_; }
  const std::optional<MediaError>& error() const { return error_; }
  MediaTime duration() const { return duration_; }
  MediaTime currentTime() const;
  std::vector<TimeRange> loadedTimeRanges() const;
  bool isPlaybackBufferEmpty() const { return bufferEmpty_; }
  bool isPlaybackLikelyToKeepUp() const { return likelyToKeepUp_; }
  bool isPlaybackBufferFull() const { return bufferFull_; }
  // Rates above resp. below 1 play faster resp. slower (the backend stretches time); stepping
  // (seeking a few seconds ahead or back) works once the item is ready.
  bool canPlayFastForward() const;
  bool canPlaySlowForward() const;
  bool canStepForward() const;
  bool canStepBackward() const;
  const std::vector<AccessLogEvent>& accessLog() const { return accessLog_; }

  const std::shared_ptr<AudioMix>& audioMix() const { return audioMix_; }
  void setAudioMix(std::shared_ptr<AudioMix> mix);
  TimePitchAlgorithm audioTimePitchAlgorithm = TimePitchAlgorithm::Spectral;
  double preferredForwardBufferDuration = 0;
  bool startsOnFirstEligibleVariant = false;

  double valueForKey(const std::string& key) const override;

 private:
  friend class Player;
  void setStatus(PlayerItemStatus status, std::optional<MediaError> error);
  void setBufferFlags(bool empty, bool likely, bool full);
  void setDuration(MediaTime duration);

  std::shared_ptr<UrlAsset> asset_;
  PlayerItemStatus status_ = PlayerItemStatus::Unknown;
  std::optional<MediaError> error_;
  MediaTime duration_ = MediaTime::indefinite();
  bool bufferEmpty_ = true;
  bool likelyToKeepUp_ = false;
  bool bufferFull_ = false;
  std::shared_ptr<AudioMix> audioMix_;
  std::vector<AccessLogEvent> accessLog_;
  std::weak_ptr<Player> player_;
};

}  // namespace melvo::platform
