#pragma once
// The one streaming engine (`MelvoStreamer`): plays one item at a time through a main
// `MelvoPlayer`, keeps a muted looping player for a companion video beside an audio item and
// a slot for an ads player; chooses the stream URL (deciphered, checked, https, bitrate
// variant), keeps the player states and moves them (play, pause, resume, stop, seek, speed,
// skips), reacts to the players' reports and to a lost connection, runs the progress timers
// on a thread of its own and logs the media events through its delegate (the play queue).
//
// One instance per World (`getInstance()`); every operation on the main thread except where
// noted. The timer thread reads the states through the main loop (see streamer_timers.h).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/value.h"
#include "playback/melvo_player.h"
#include "playback/streamer_delegate.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
}  // namespace platform

class StreamerTimerThread;

// States of the main and the ads player.
enum StreamerState : unsigned {
  StreamerStateNoPlayer = 0,
  StreamerStatePlaying = 1,
  StreamerStateAdHanded = 3,
  StreamerStateWaiting = 5,
  StreamerStatePaused = 9,
  StreamerStateStopped = 16,
  StreamerStateFailedKeepingUp = 32,
};

class MelvoStreamer final : public MelvoPlayerDelegate, public std::enable_shared_from_this<MelvoStreamer> {
 public:
  // Events and texts of the streamer.
  static constexpr const char* kMediaOpened = ":mediaopened::;";
  static constexpr const char* kMediaUnload = ":mediaunload::;";
  static constexpr const char* kMediaPaused = ":mediapaused::;";
  static constexpr const char* kMediaResumed = ":mediaresumed::;";
  static constexpr const char* kMediaSeek = ":mediaseek::;";
  static constexpr const char* kMediaEnd = ":mediaend::;";
  static constexpr const char* kMediaFailed = ":mediafailed::;";
  static constexpr const char* kProgressFormat = ":progress::; %d";
  static constexpr const char* kSeekModeManual = "manual";
  static constexpr const char* kConnectionLostMessage = "Network Connectivity Lost.";
  static constexpr const char* kAlertOk = "OK";
  static constexpr const char* kAudioQueueLabel = "com.melvo.com.melvostreamer.avAudioQueue";
  static constexpr const char* kSongCacheFolder = "/Documents/SongCache/";
  static constexpr const char* kImageCacheFolder = "/Documents/ProImageCache/";
  static constexpr const char* kDefaultSongImage = "Song Default Dark";
  static constexpr const char* kUserSelectedBitrateDefault = "UserSelectedBitrate";
  // Rules of the states and timers.
  static constexpr int kErrorCap = 4;
  static constexpr std::int64_t kAdCutOffWindowSeconds = 16;
  static constexpr double kSkipSeconds = 15.0;
  static constexpr double kProgressInterval = 0.2;
  static constexpr double kReportInterval = 5.0;
  static constexpr int kProgressBucketSeconds = 30;
  static constexpr int kProgressLateLimitSeconds = 20;
  static constexpr int kMediaTypeVideo = 70;
  // A load that failed because the service could not be reached (refused, no route, no answer,
  // the connection lost) is loaded again, from where it stopped, before its failure is said:
  // a service that restarts (or fails over) is out for a few seconds, and a song change that
  // falls in that gap should not halt the queue behind an alert. The loads go on for
  // kUnreachableRetrySeconds from the first failure, the first after kUnreachableFirstRetry
  // seconds and each wait twice the one before, up to kUnreachableLongestRetry: a real outage
  // is said within about ten seconds, while the user still waits for the song.
  static constexpr double kUnreachableRetrySeconds = 10;
  static constexpr double kUnreachableFirstRetry = 0.5;
  static constexpr double kUnreachableLongestRetry = 2;

  explicit MelvoStreamer(platform::World& world);
  ~MelvoStreamer() override;
  MelvoStreamer(const MelvoStreamer&) = delete;
  MelvoStreamer& operator=(const MelvoStreamer&) = delete;

  static MelvoStreamer& getInstance();

  void setDelegate(std::shared_ptr<MelvoStreamerDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<MelvoStreamerDelegate>& delegate() const { return delegate_; }

  // ---------------------------------------------------------------- loading
  void loadSong(const Value& song);
  void loadCachedSong(const Value& song);
  void prepareForPlayback();
  std::string getBitrateUrl(int bitrate);
  std::string getBitrateUrlFromSong(int bitrate, const Value& song) const;
  void switchAudioQuality(int bitrate);
  void reloadSong();
  // Reports the failure held while the delegate fetched the item's record again (see
  // MelvoStreamerDelegate::handleStreamerItemFailed), as it would have been reported at once;
  // nothing when another item was loaded since.
  void reportHeldFailure();
  // The next load of the item that failed on a lost connection starts where it stopped; a new
  // choice of what plays starts at the start.
  void forgetResumePoint() { resumePoint_.reset(); }
  void songDeleted();
  void playShortieVideoforAudio(const Value& song);
  void playThirdPartyVideo(const Value& clips, const Value& song);
  void playNextShortie();
  void playerViewStatus(bool open);
  void setMuted(bool muted, MelvoPlayer* player);
  void setAudioQualityBitrate(int kbps) { audioQualityBitrate = kbps; }
  int getCurrentAudioQuality() const { return audioQualityBitrate; }
  std::string getCurrentMediaURL() const;
  std::string getCurrentlyAudioFormat() const;
  const std::string& getCurrentPid() const { return currentPlayingSongPid; }
  const Value& getSongData() const { return songData; }

  // ---------------------------------------------------------------- states
  unsigned playerItemState() const { return playerItemState_.load(); }
  unsigned adsplayerItemState() const { return adsplayerItemState_.load(); }
  unsigned getStreamerState() const;
  bool isPlaying() const;
  bool isStreamerPlaying() const { return isPlaying(); }
  bool isPlayingOnlineSong() const;
  bool isWaiting() const;
  bool isPaused() const;
  bool isIdle() const;
  bool isStopping() const;
  bool isValid() const;
  bool isSeeking() const { return playerSeeked; }
  bool seekWasRequested() const;
  bool isAVPlayerLoading() const { return avAudioPlayerLoading; }
  bool isTimerRunning() const;
  bool isChromeCasting() const { return false; }  // nothing casts here: always false
  // The current item has a local media path.
  bool isLocalItem() const;

  // ---------------------------------------------------------------- positions (seconds)
  double getStreamingProgress() const;
  double getStreamerProgress() const;
  // Part of the streamer's interface that nothing in the SDK calls (as getBufferDuration).
  double getCurrentRadioProgress() const { return getStreamerProgress(); }
  double getDuration();
  double getLastStreamerDuration() const { return lastDuration_.load(); }
  double getLastStreamerProgress() const { return lastProgress_.load(); }
  double bufferedDuration() const;
  double getBufferDuration() const;
  double getAdsProgress() const;
  static double getSpeedValue(int index);
  platform::MediaTime playerItemDuration() const;

  // ---------------------------------------------------------------- transport
  void playPlayer();
  void pausePlayer();
  void pausePlayerWithoutUpdatingMPInfo();
  void stopPlayer();
  bool runSanityOnNowPlaying();
  void pausePlayback();
  void resumePlayback();
  void setPause();
  void setStreamerStop();
  void stopPlayback();
  void stopStreamer();
  void seekToTime(float seconds);
  void setPlayerSpeed(int index);
  void setPlayerForward();
  void setPlayerBackward();
  // Part of the streamer's interface, and doing nothing: the queue toggles play, nothing casts,
  // and the volume is the system's.
  void togglePlayPause() {}
  void stopPlaybackOfCasting() {}
  void clearStreamer() {}
  void setVolume(float) {}
  void setPlayerSeeked(bool seeked) { playerSeeked = seeked; }
  void displayConnectionAlert();

  // ---------------------------------------------------------------- connection loss
  void setConnLostTime();
  void restartSongAfterConnLost();
  void resetSongAfterConnLost() { connLostSeekPosition_ = -1.0; }
  void resetConnLostTime() { connLostTime_.reset(); }
  // When the connection was last lost (the monotonic clock); unset when it was not or has been
  // dealt with.
  std::optional<platform::MonotonicTime> connLostTime() const { return connLostTime_; }
  int playerErrorCount() const { return playerErrorCount_; }

  // ---------------------------------------------------------------- timers and media events
  void startTimerThread();
  void stopProgressTimer();
  void stopReportPlaybackProgressTimer();
  // The fast tick: the timer thread runs it on the main loop and waits.
  void updateProgress();
  // The 30-second progress events, on the timer thread, for the position (whole seconds) read
  // on the main loop together with the load it belongs to (`load`, loadCount()): a tick of an
  // item that was replaced meanwhile is dropped, so that it neither logs nor takes the mark of
  // the new item.
  void reportPlayerProgressAt(int position, std::uint64_t load, const Value& params, MelvoStreamerDelegate* delegate);
  std::uint64_t loadCount() const { return loadGeneration_; }
  // Whether the main item's end was reported while the user had it paused (the end was on its
  // way when the pause came): read by the queue as it moves on.
  bool endedWhilePaused() const { return endedWhilePaused_; }
  // The data of ":mediaunload::;" and ":mediapaused::;": {"event_params": {...}}; {} without
  // a player.
  Value getPlayingMediaEventData(const MelvoPlayer* player) const;
  Value getPlayingMediaEventData() const { return getPlayingMediaEventData(mainPlayer_.get()); }
  void updateVideoViewStartTimeStamp();
  void updateVideoViewTime();
  std::int64_t getVideoViewTimeInMilliSeconds() const;
  void resetVideoViewTime();
  int lastReportedProgressBucket() const {
    std::lock_guard lock(progressMutex_);
    return lastProgressBucket_;
  }

  // ---------------------------------------------------------------- the ads slot (streamer_ads.cpp)
  static constexpr const char* kAdConsumedNotification = "com.melvo.player.adConsumed";
  static constexpr const char* kAdvertisementTitle = "Advertisement";
  static constexpr const char* kAdvertisementAlbum = "VekMelvo";
  void playIntroAd(const std::string* url);
  void loadAudioAd(const std::string& url);
  void handleIMAAdsPlay(const std::string& url, const std::string& type);
  void handleIMAAdsFinished();
  void handleIMAAdsError();
  void handleVEKAdsPlay();
  void handleVEKAdsFinished() { if (delegate_) delegate_->handleStreamerFinished(); }
  void handleVEKAdsError() {}  // does nothing: a failed partner ad leaves the song as it was
  // Break times in milliseconds, as texts.
  void setAdBreaks(const Value& breaks);
  double getNextAdBreakTimestamp() const;
  Value getPendingAdbreaks() const;
  bool checkAndUpdateIfAdbreakPassedAtTime(double seconds, bool playMidrollAd);
  void consumeAdbreak();
  void updateAdBreaksSeekingBackward(double seconds);
  int shouldBreakSlot(const Value& song) const;
  void skipNextAdsCheckFor(const Value&) { skipNextAdsCheck = true; }
  bool checkSlotStatus(const Value&) {
    skipNextAdsCheck = false;
    return true;
  }
  const Value& passedAdBreaks() const { return passedAdBreaks_; }

  // ---------------------------------------------------------------- the audio session side
  // Set up and told by the audio-session code of the play queue (streamer_audio_session.cpp).
  void setupAudioSession();
  void enabledRemoteControlEvents();
  void handleRemoteCommandCenterState(bool enabled);
  void writeNowPlayingInfo(const Value& song);
  void writeCachedNowPlayingInfo(const Value& song);
  void clearNowPlayingInfo();

  // ---------------------------------------------------------------- the players
  const std::shared_ptr<MelvoPlayer>& mainPlayer() const { return mainPlayer_; }
  const std::shared_ptr<MelvoPlayer>& loopingPlayer() const { return loopingPlayer_; }
  const std::shared_ptr<MelvoPlayer>& adsPlayer() const { return adsPlayer_; }
  bool adPlays() const { return audioAdPlaying && adsPlayer_ != nullptr; }

  // Reports of the three players.
  void playerItemDidReachEnd(const platform::Notification& notification, MelvoPlayer& player) override;
  void playerItemDidStall(const platform::Notification& notification, MelvoPlayer& player) override;
  void playerDidErrorOccured(const platform::MediaError& error, MelvoPlayer& player) override;
  bool playerItemDidFail(const platform::MediaError& error, MelvoPlayer& player) override;
  void playerStatusReadyToPlayforAudio(MelvoPlayer& player) override;
  void playerStatusLikelyToKeepUp(bool likelyToKeepUp, MelvoPlayer& player) override;
  void playerStatusBufferEmptyforAudio(MelvoPlayer& player) override;
  void playerStatusBufferFullforAudio(MelvoPlayer& player) override {}
  void playerReadyToPlayHandling(MelvoPlayer& player) override;

  // ---------------------------------------------------------------- properties
  int audioQualityBitrate = 0;
  std::string currentlyPlayingSongUrl;
  std::string currentlyPlayingAudioUrl;
  Value songData = Value::object();
  std::string currentPlayingSongPid;
  bool dolby_content = false;
  bool lastMediaMusicPlus = false;
  bool assetFetchPending = false;
  bool playerOpen = false;
  bool hasVideo = false;
  // The video item's loaded stream holds no video, or the clip behind a song did not play: its
  // sound plays alone (cleared by every load).
  bool videoWithoutPicture = false;
  bool hasShortie = false;
  bool hasThirdPartyVideos = false;
  bool hasLoopingVideo = false;
  std::string currentlyPlayingLoopingVideoUrl;
  std::size_t currentlyPlayingLoopingVideoIndex = 0;
  Value currentlyPlayingLoopingVideoData = Value::array();
  bool enableVekCDN = false;
  std::string streamingEggUrl;
  std::string streamingEggID;
  // Local items.
  bool avAudioPlayerLoading = false;
  bool avAudioPlayerLoadedOnce = false;
  bool currentlyPlayingCachedSongDeleted = false;
  bool avFakeBuffeWhileDecrypting = false;
  // Ads.
  std::atomic<bool> audioAdPlaying{false};
  std::atomic<bool> videoAdPlaying{false};
  bool showingMidrollAd = false;
  bool adsFetching = false;
  bool skipNextAdsCheck = false;
  std::string audioAdUrl;
  std::string videoAdUrl;
  // Seeking.
  std::atomic<bool> playerSeeked{false};
  std::atomic<bool> seekTimeRequested{false};
  std::atomic<double> requestedSeekTime{0};
  // Held for the play queue.
  bool mediaObjectUpdating = false;
  std::string mediaObjectID;
  // Video view time: since when the open player shows the video (unset while it does not), and
  // the time viewed before that.
  std::optional<platform::MonotonicTime> videoViewStartTimestamp;
  platform::Duration videoViewTime;

 private:
  void initializeAudioPlayer();
  void initializeLoopingAudioPlayer();
  void playLoopingVideo(const Value& clip);
  // The muted clip behind the song plays only while the song does: paused with it (no engine,
  // picture thread or clip fetch runs behind a paused song), and let go with the item it
  // belongs to when the queue stops or loads another.
  bool loopingClipMayPlay() const;
  void pauseLoopingClip();
  void dropLoopingClip();
  // The PlayerMediaType the current item loads as.
  int playerMediaTypeOfItem() const;
  void logEvent(const std::string& name, const Value* params);
  Value songIdParams() const;
  bool isMain(const MelvoPlayer& player) const { return &player == mainPlayer_.get(); }
  bool isLooping(const MelvoPlayer& player) const { return &player == loopingPlayer_.get(); }
  bool isAds(const MelvoPlayer& player) const { return &player == adsPlayer_.get(); }
  // A report of an item that is no longer the streamed one (or whose assets still load).
  bool isStaleReport(const MelvoPlayer& player) const;
  void markLocalItemLoaded();
  void reportWaiting(MelvoPlayer& player);
  void performPendingSeek();
  void setState(unsigned state);
  void setAdsState(unsigned state) { adsplayerItemState_.store(state); }
  void markTimerStop();
  // Ends a load whose item cannot be streamed: the media failure without a player.
  void failItem(const std::string& reason);
  // Intervals (ad spacing, the connection-loss window, view time) go by the monotonic clock.
  platform::MonotonicTime monotonicNow() const;

  platform::World& world_;
  std::shared_ptr<MelvoStreamerDelegate> delegate_;
  std::shared_ptr<MelvoPlayer> mainPlayer_;
  std::shared_ptr<MelvoPlayer> loopingPlayer_;
  std::shared_ptr<MelvoPlayer> adsPlayer_;
  std::atomic<unsigned> playerItemState_{StreamerStateStopped};
  std::atomic<unsigned> adsplayerItemState_{StreamerStateStopped};
  std::shared_ptr<platform::DispatchQueue> avAudioBackgroundQueue_;
  std::shared_ptr<StreamerTimerThread> timerThread_;
  std::atomic<bool> timerStopPending_{false};
  int remembered_interruption_type_ = 0;
  // Values kept for the whole process.
  int playerErrorCount_ = 0;
  std::optional<platform::MonotonicTime> connLostTime_;
  bool adCutOffByConnLoss_ = false;
  double connLostSeekPosition_ = -1.0;
  std::atomic<double> lastProgress_{0};
  std::atomic<double> lastDuration_{0};
  // Ads.
  Value adBreaks_ = Value::array();
  Value passedAdBreaks_ = Value::array();
  std::optional<platform::MonotonicTime> lastAdBreakTime_;  // unset: no ad break played yet
  bool adsTimerRunning_ = false;
  std::string adsUrl_;
  void initializeAdsAudioPlayer();
  void endAd();
  // The last 30-second mark and the load it belongs to; written on the main loop (a new load)
  // and on the timer thread (a mark).
  void resetProgressMark();
  mutable std::mutex progressMutex_;
  std::uint64_t progressLoad_ = 0;
  int lastProgressBucket_ = 0;
  // Counts loads, so that a failure handed to the main loop is dropped once another load came.
  std::uint64_t loadGeneration_ = 0;
  bool endedWhilePaused_ = false;

  // A main player's failure, noted when it happened: its report, which comes when the error
  // alert is answered, names that item, and moves the queue on only while nothing else was
  // loaded or stopped meanwhile. The failed player goes at once (the next load makes a new one).
  struct ItemFailure {
    std::weak_ptr<MelvoPlayer> player;
    std::uint64_t load = 0;
    std::string songId;
    bool stoppedSince = false;
  };
  void noteFailure(MelvoPlayer& player, const platform::MediaError& error, double position);
  // Where the failed item of `player` stopped (the point its next load resumes from).
  double failedItemPosition(const MelvoPlayer& player) const;
  // Where an item that played to its end stands: its length (the player's time when longer).
  double endPosition(const MelvoPlayer& player) const;
  std::vector<ItemFailure> failures_;
  // A failure held back while the delegate fetches the item's record again.
  struct HeldFailure {
    std::shared_ptr<MelvoPlayer> player;
    platform::MediaError error;
    std::uint64_t load = 0;
    double position = 0;
  };
  std::optional<HeldFailure> heldFailure_;
  // Where the next load of that item starts: the position its stream was lost at.
  struct ResumePoint {
    std::string songId;
    double seconds = 0;
  };
  std::optional<ResumePoint> resumePoint_;
  // The loads again of an item whose service could not be reached (see
  // kUnreachableRetrySeconds): the item, since when, the next wait; a retry that found the user
  // had paused waits for the play (`retryOnPlay_`).
  struct UnreachableRetry {
    std::string songId;
    platform::MonotonicTime since;
    double wait = 0;
    double position = 0;  // where the item stood at the first failure
  };
  std::optional<UnreachableRetry> unreachableRetry_;
  bool retryingLoad_ = false;
  bool retryOnPlay_ = false;
  bool retryHeldByPause_ = false;
  std::shared_ptr<platform::Timer> retryTimer_;
  // Ends a pending load again (and a retry waiting for play).
  void cancelRetryTimer();
  // True when the failure waits for a load again; false when its time is up (it is said).
  bool retryUnreachable(double position);
  void loadAgainAfterUnreachable();
};

}  // namespace melvo
