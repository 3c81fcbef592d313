#pragma once
// The framework's player object: plays one stream at a time, loading its URL as an asset,
// building the item (pitch algorithm, forward buffer and, for plain audio, the equaliser tap),
// watching the item through key observation and notifications, and reporting to one weak
// delegate. It also keeps the buffering and play-time figures that the media events report.
// Main thread only, except the tap callbacks, which run on the decoding thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/player.h"
#include "platform/av/player_item.h"
#include "platform/av/player_layer.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/notification_center.h"

namespace melvo {

class MelvoPlayer;

enum PlayerMediaType : int {
  PlayerMediaTypeAudio = 1,
  PlayerMediaTypeVideo = 2,
  PlayerMediaTypeAudioTimeDomainPitch = 3,
  PlayerMediaTypeVideoAlternate = 4,
};

// Every operation is optional: the defaults do nothing.
class MelvoPlayerDelegate {
 public:
  virtual ~MelvoPlayerDelegate() = default;
  virtual void playerItemDidReachEnd(const platform::Notification& notification, MelvoPlayer& player) {}
  virtual void playerItemDidStall(const platform::Notification& notification, MelvoPlayer& player) {}
  virtual void playerDidErrorOccured(const platform::MediaError& error, MelvoPlayer& player) {}
  // The item failed (its asset, its item, or its stream while playing), before anything is
  // shown: answers whether the player reports it (the alert, then playerDidErrorOccured once
  // the alert is answered). A delegate that loads the item again itself answers false and may
  // have the failure reported later (`reportError`). Not asked for an ads player.
  virtual bool playerItemDidFail(const platform::MediaError& error, MelvoPlayer& player) { return true; }
  virtual void playerStatusReadyToPlayforAudio(MelvoPlayer& player) {}
  virtual void playerStatusLikelyToKeepUp(bool likelyToKeepUp, MelvoPlayer& player) {}
  virtual void playerStatusBufferEmptyforAudio(MelvoPlayer& player) {}
  virtual void playerStatusBufferFullforAudio(MelvoPlayer& player) {}
  virtual void playerReadyToPlayHandling(MelvoPlayer& player) {}
};

class MelvoPlayer : public platform::Player {
 public:
  // Error of an asset whose tracks loaded but that cannot be played.
  static constexpr const char* kErrorDomain = "StitchedStreamPlayer";
  static constexpr const char* kItemCannotBePlayed = "Item cannot be played";
  static constexpr const char* kItemCannotBePlayedReason = "The assets tracks were loaded, but could not be made playable.";
  static constexpr const char* kPlaybackErrorAlertTitle = "Playback not available at this time. Please try again later.";
  static constexpr const char* kAlertOk = "OK";
  static constexpr const char* kPlaybackErrorEvent = "iphone:playback:song::error";
  static constexpr const char* kM3u8Suffix = ".m3u8";
  static constexpr int kEqualizerBands = 5;
  static constexpr float kEqualizerFrequencies[kEqualizerBands] = {60, 230, 910, 3600, 14000};
  static constexpr double kAudioForwardBufferSeconds = 5.0;
  static constexpr double kPlatformVersionFirstEligibleVariant = 14;
  static constexpr double kPlatformVersionAccessLog = 13;

  // Key observation contexts.
  enum class ObservationContext { Status, Rate, Item };

  MelvoPlayer();
  ~MelvoPlayer() override;
  static std::shared_ptr<MelvoPlayer> create() { return std::make_shared<MelvoPlayer>(); }

  // --- properties, in declaration order ---
  std::weak_ptr<MelvoPlayerDelegate> delegate;
  int mediaType = PlayerMediaTypeAudio;
  std::shared_ptr<platform::UrlAsset> assets;
  std::optional<platform::AssetTrack> audioAssetTrack;
  std::shared_ptr<platform::AudioMix> audioMix;
  std::shared_ptr<platform::PlayerLayer> videoLayer;
  bool assetFetchPending = false;
  bool needEqualiserSupport = false;
  bool adsPlaying = false;
  bool hasM3u8File = false;
  std::string mediaUrl;
  // When set, the tap passes the source audio through untouched. Read by the decoding thread.
  std::atomic<bool> enableBandpassFilter{false};
  bool isBandpassFilterEnabled() const { return enableBandpassFilter.load(); }
  // Since when the player waits for data (unset while it does not); the monotonic clock.
  std::optional<platform::MonotonicTime> bufferingStart;
  bool playerOpen = false;
  // The load's figures, in whole seconds: the wait before the item was ready, the waits for data
  // since, the time played; the load's start as a date (UNIX seconds, 0 before a load), sent with
  // the media events.
  std::int64_t initial_buffer_time = 0;
  std::int64_t total_buffer_time = 0;
  std::int64_t total_playtime = 0;
  std::int64_t start_time = 0;
  // An open video player's waits for data: since when it waits (unset while it does not) and
  // the total of the waits before.
  std::optional<platform::MonotonicTime> viewed_buffer_start_time;
  platform::Duration total_viewed_buffer_time;

  // --- operations ---
  void fetchAssetsWithUrl(const std::string& url, int type);
  void fetchAssetsWithUrl(const std::string& url);
  void playAssetsFor(std::shared_ptr<platform::UrlAsset> asset, const std::string& url, int type);
  void prepareToPlayAsset(const std::shared_ptr<platform::UrlAsset>& asset, const std::vector<std::string>& keys);
  void disposePlayer();
  void disposePlayerItem();
  // Gives up the asset still loading: it puts no item into the player when it comes.
  void cancelAssetFetch();
  void resetTrackingData();
  void addObserversForPlayerItem(const std::shared_ptr<platform::PlayerItem>& item);
  void removeObserverFromPlayerItem(const std::shared_ptr<platform::PlayerItem>& item);
  platform::MediaTime playerItemDuration() const;
  platform::MediaTime playerItemCurrentTime() const;
  double playerItemBufferDuration() const;
  double getFrameRate() const;
  // Whether the loaded asset holds a video stream (an attached cover picture is none); false
  // before its tracks loaded.
  bool assetHasVideo() const;
  void updateConsumptionClock();
  void attachVideoLayer();
  void deAttachVideoLayer();
  platform::Duration getVideoTotalViewedBufferTime() const;
  void setGain(float gain, float band);
  std::shared_ptr<platform::AudioMix> setUpaudioMix();
  void stopProcessing();
  void handleAVPlayerAccess(const platform::Notification& notification);
  void playerlogInfo(const std::string& text);

  void observeValueForKeyPath(const std::string& keyPath, const void* object, const platform::KeyChange& change,
                              ObservationContext context);
  void assetFailedToPrepareForPlayback(const platform::MediaError& error);
  // A failure's report: the debug lines, the tracked page view and the alert; the delegate
  // learns of the error when the alert is answered, at once when no screen can show it.
  void reportError(const platform::MediaError& error);
  void playerItemDidReachEnd(const platform::Notification& notification);
  void playerItemDidStall(const platform::Notification& notification);

  // State for tests and the media events.
  bool observersRegistered() const { return observersRegistered_; }
  bool isDisposing() const { return disposing_; }

  // The tap's shared state with the decoding thread (defined in the .cpp).
  struct TapOwner;

 private:
  std::shared_ptr<MelvoPlayer> self();
  void loadAsset(const std::shared_ptr<platform::UrlAsset>& asset);
  // Intervals go by the monotonic clock; only start_time is a date.
  platform::MonotonicTime monotonicNow() const;

  // When the load started and when the time played was last counted.
  std::optional<platform::MonotonicTime> loadStartedAt_;
  std::optional<platform::MonotonicTime> lastConsumptionTime_;
  bool observersRegistered_ = false;
  bool disposing_ = false;
  // The current load began while the error alert was on show and its item has not been ready
  // since: its outage has been told of.
  bool loadedUnderErrorAlert_ = false;

  // What addObserversForPlayerItem registered, for removal.
  std::weak_ptr<platform::PlayerItem> observedItem_;
  std::vector<platform::KeyValueObservable::ObserverId> itemObservers_;
  platform::KeyValueObservable::ObserverId rateObserver_ = 0;
  platform::NotificationCenter::Token endToken_;
  platform::NotificationCenter::Token stallToken_;
  platform::NotificationCenter::Token accessLogToken_;
  std::shared_ptr<TapOwner> tapOwner_;
};

}  // namespace melvo
