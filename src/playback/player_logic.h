#pragma once
// The play queue (`PlayerLogic`): the one object that knows what plays. It holds the queue in
// its unshuffled order (`originalQueue`), the upcoming items in play order (`playerQueue`), the
// now-playing item, the histories, the flags, the player mode and the live history entries of
// the queue and the running station; it stores the queue in the disk-cache file "playerData"
// so that it survives a restart, and posts the notifications that tell the rest of the system
// about changes. One instance per World (`PlayerLogic::singleton()`), used on the main thread.
//
// A queued item is one shared record: the same `QueueItem` stands in `originalQueue` and in
// `playerQueue`, so a key written through one list (`originalIndex`) shows through the other.
// `nowPlaying` is always a separate copy.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "playback/history_object.h"
#include "playback/queue_ids.h"
#include "playback/stored_queue.h"

namespace melvo::platform {
class World;
class Color;
struct Notification;
class TableView;
class IndexPath;
struct MediaError;
}  // namespace melvo::platform

namespace melvo {

class MelvoStreamer;
class PlayParentScreen;


// Through code of an add.
namespace QueueThrough {
inline constexpr int Append = 0;
inline constexpr int PlayNext = 1;
}  // namespace QueueThrough

class PlayerLogic {
 public:
  // Notifications.
  static constexpr const char* kNowPlayingChange = "com.melvo.player.nowplayingchange";
  static constexpr const char* kTrackChange = "Player.trackChange";
  static constexpr const char* kQueueChange = "Player.queueChange";
  static constexpr const char* kClearPlayer = "com.melvo.player.clearPlayer";
  static constexpr const char* kAutoplayChange = "Player.autoplayChange";
  // The played items a rolling queue (library and radio modes) keeps for previous.
  static constexpr std::size_t kPlaybackHistoryKept = 100;
  // The stored queue: the disk-cache file and its keys.
  static constexpr const char* kPlayerDataFile = stored_queue::kFile;
  static constexpr const char* kOriginalQueueKey = stored_queue::kOriginalQueueKey;
  static constexpr const char* kPlayerQueueKey = stored_queue::kPlayerQueueKey;
  static constexpr const char* kNowPlayingKey = stored_queue::kNowPlayingKey;
  static constexpr const char* kPlayerModeKey = stored_queue::kPlayerModeKey;
  static constexpr const char* kTrackProgressKey = stored_queue::kTrackProgressKey;
  static constexpr const char* kPoppedShuffleHistoryKey = stored_queue::kPoppedShuffleHistoryKey;
  static constexpr const char* kPlaybackHistoryKey = stored_queue::kPlaybackHistoryKey;
  static constexpr const char* kRadioStationKey = stored_queue::kRadioStationKey;
  static constexpr const char* kIsAutoplayKey = stored_queue::kIsAutoplayKey;
  static constexpr const char* kOldQueueKey = stored_queue::kOldQueueKey;
  static constexpr const char* kOldCurrentSongKey = stored_queue::kOldCurrentSongKey;
  // User defaults.
  static constexpr const char* kQueueUpgradedDefault = stored_queue::kQueueUpgradedDefault;
  static constexpr const char* kShuffleStateDefault = "PlayerShuffleState";
  static constexpr const char* kLoopStateDefault = "PlayerLoopState";
  // Keys written into queued items.
  static constexpr const char* kOriginalIndexKey = stored_queue::kOriginalIndexKey;
  static constexpr const char* kSongObjectVersionKey = "song_object_version";
  // Media event of a cleared queue.
  static constexpr const char* kMediaUnloadEvent = ":mediaunload::;";
  // Texts of the duplicate dialog and the download toast.
  static constexpr const char* kDuplicateOneMessage = "This %@ is already in your queue.";
  static constexpr const char* kDuplicateManyMessage = "Some of these are already in your queue.";
  static constexpr const char* kDuplicateTitle = "Duplicate %@";
  static constexpr const char* kAddAgainLabel = "Add Again";
  static constexpr const char* kSkipDuplicateLabel = "Skip Duplicate%@";
  static constexpr const char* kDownloadingAllToast = "Downloading all content.";

  explicit PlayerLogic(platform::World& world);
  ~PlayerLogic();
  PlayerLogic(const PlayerLogic&) = delete;
  PlayerLogic& operator=(const PlayerLogic&) = delete;

  static PlayerLogic& singleton();
  // True when the current World has created its play queue (nothing is created by asking).
  static bool exists();

  // ---- state accessors
  MelvoStreamer& streamer();
  bool isEmpty() const;
  std::size_t queueLength() const { return playerQueue_.size(); }
  std::size_t autoplayQueueLength() const { return autoplayPreviewQueue_.size(); }
  Value getFullQueue() const;
  Value getCurrentQueue() const;
  const Value& getNowPlaying() const { return nowPlaying_; }
  // Counts the now-playing item's changes (a new item made current, the queue cleared): a slide
  // of the art pager that ends after another change leaves the queue as the user put it.
  std::uint64_t nowPlayingChanges() const { return nowPlayingChanges_; }
  int getPlayerMode() const { return playerMode_; }
  int playerMode() const { return playerMode_; }
  void setPlayerMode(int mode) { playerMode_ = mode; }
  int playerContentMode() const { return playerContentMode_; }
  void setPlayerContentMode(int mode) { playerContentMode_ = mode; }
  bool isShuffle() const { return isShuffle_; }
  bool isRepeat() const { return isRepeat_; }
  bool isRepeatSingle() const { return isRepeatSingle_; }
  bool isAutoplay() const { return isAutoplay_; }
  bool isOnlyPodcasts() const { return isOnlyPodcasts_; }
  bool isAnyRadioMode() const { return playerMode_ == 1 || playerMode_ == 2; }
  unsigned podcastSpeed() const { return podcastSpeed_; }
  std::uint64_t currentIndex() const { return currentIndex_; }
  static std::int64_t getOriginalIndex(const Value* item);
  QueueItem getPlayerQueueTrack(std::size_t index) const;
  QueueItem getAutoplayPreviewTrack(std::size_t index) const;
  Value getThirdPartyVideosExtraData() const;
  // The partner clips of the songs that have them, keyed by song id.
  const Value& getThirdVideosList() const { return thirdPartyVideosList_; }
  const QueueList& originalQueue() const { return originalQueue_; }
  const QueueList& playerQueue() const { return playerQueue_; }
  const QueueList& poppedShuffleHistory() const { return poppedShuffleHistory_; }
  const QueueList& playbackHistory() const { return playbackHistory_; }
  const std::vector<std::string>& idsToRemove() const { return idsToRemove_; }

  HistoryObjectPtr queueobj() const { return queueobj_; }
  void setQueueobj(HistoryObjectPtr entry) { queueobj_ = std::move(entry); }
  HistoryObjectPtr radioQueueObj() const { return radioQueueObj_; }
  void setRadioQueueObj(HistoryObjectPtr entry) { radioQueueObj_ = std::move(entry); }
  const Value& radioStation() const { return radioStation_; }
  void setRadioStation(Value station) { radioStation_ = std::move(station); }
  const Value& globalParams() const { return globalParams_; }
  void setGlobalParams(Value params) { globalParams_ = std::move(params); }
  const Value& libraryContext() const { return libraryContext_; }
  void setLibraryContext(Value context) { libraryContext_ = std::move(context); }

  // ---- the stored queue
  void storeQueueData();
  void getStoredQueueData();
  void setInitialStates();
  void resetQueueData();

  // ---- editing
  void playSongs(Value songs, std::int64_t position, const Value* tracking,
                 const std::function<void()>& completion);
  // playSongs for a long list held packed (packed_list): `songs` lends the list where its holder
  // keeps it (called on the main thread only; it keeps the holder alive). The list's bytes are
  // copied on the main thread into room made on a worker, the songs built, given the tracking
  // keys and cleaned on a worker, and the queue replaced on the main thread with the finished
  // records, as playSongs would have replaced it with the list unpacked. `start` is the
  // position given; 0 looks the tapped song up by id. A play request or queue edit that comes
  // meanwhile wins: the late list is let go of apart and the completion not run.
  void playPackedSongs(std::function<const Value*()> songs, std::string tappedId, std::uint64_t start,
                       const Value* tracking, std::function<void()> completion);
  void replaceQueue(const Value& list);
  void replaceQueue(const Value& list, std::uint64_t startAt, std::function<void(bool)> handler);
  // Whether replaceQueue takes the list: it holds an item that may play.
  static bool hasPlayableItem(const Value& list);
  static std::size_t findIndex(const std::string& songId, const QueueList& list);
  void clearQueueAndSave(bool save);
  void updateRadioHistory(int radioMode, const Value& seed, const std::string& stationId);
  void addToQueue(const Value& list, int through = QueueThrough::Append, std::function<void()> completion = {});
  void addToQueue(const Value& list, std::uint64_t jumpTo, bool ignoringDuplicates, int through,
                  std::function<void()> completion = {});
  QueueList getCleanArrayToAdd(const Value& list);
  // The cleaning of one song: the song version a song without one takes (null: none is known),
  // given; a downloaded song's stored record with the song's own keys over it.
  static Value songVersionToGive();
  static void giveSongVersion(Value& item, const Value& version);
  static void takeDownloadedRecord(Value& item, const std::string& songId);
  // Whether no item of the list is a song or a video (`isOnlyPodcasts`).
  static bool holdsOnlyPodcasts(const QueueList& list);
  // The rest of addToQueue once the list is cleaned (and asked about duplicates): `jumpTo` is
  // the index into the cleaned list to start from when nothing plays.
  // `prepared`: what a worker read of a list that was numbered there for an empty queue.
  struct PreparedList {
    bool onlyPodcasts = false;  // as updateOnlyPodcasts finds it
    std::string ids;            // as getContentsStringFromSongs gives them
  };
  void addCleanedToQueue(QueueList cleaned, std::uint64_t jumpTo, std::size_t givenCount, int through,
                         std::function<void()> completion, const PreparedList* prepared = nullptr);
  std::vector<std::string> checkForDuplicates(const Value& list) const;
  void showDuplicateAlert(const Value& list, const std::vector<std::string>& dupeIds, std::uint64_t jumpTo,
                          int through);
  void addTracks(const QueueList& items, bool toOriginalQueue);
  void insertTracks(const QueueList& items, std::int64_t position);
  void extendRollingQueue(std::size_t count);
  void removeFromQueue(const std::vector<platform::IndexPath>& rows, platform::TableView* table, bool reload);
  void moveTrack(const platform::IndexPath& from, const platform::IndexPath& to);
  void addToSelectedItems(std::size_t row);
  void removeFromSelectedItems(std::size_t row);
  // Forgets every song chosen for bulk removal (the edit ended).
  void clearSelectedItems() { idsToRemove_.clear(); }
  std::vector<std::size_t> getIndexesToSelect() const;
  void addQueueToPlaylist();
  void saveQueueAsNewPlaylist();
  void downloadQueue();
  void stopAddingToQueue() {}

  // ---- now playing and transport
  // `setNowPlaying(index, false, 0)`.
  void setNowPlaying(std::size_t index);
  // Makes the upcoming item at `index` the now-playing item and starts it. `viaPrevious`: the
  // back paths put the target at the head of `playerQueue`, which is dropped; otherwise the
  // items passed over go to the wrap-around, a history or nowhere by the order mode.
  void setNowPlaying(std::size_t index, bool viaPrevious, unsigned fetchMore);
  // Starts the now-playing item on the streamer.
  void play();
  void resume();
  void pause();
  void togglePlayPause();
  void stopPlayback();
  void playNext();
  // The next button and the end of an item: advances, or restarts the item under repeat-one.
  void playNextAnimated();
  // Whether the item's end is on its way to the next item (the art pager's slide runs) and
  // whether a pause came meanwhile.
  bool advancingAtEnd() const { return advanceAtEnd_.running; }
  bool pausedAtEnd() const { return advanceAtEnd_.paused; }
  void playNextAvailableSong();
  void playPrevious();
  void playPreviousAnimated();
  // Shuffle on: the upcoming items are the unshuffled queue without the playing item, shuffled;
  // off: the items after the playing one in the unshuffled order (then the ones before it,
  // with repeat). Both histories are emptied.
  void setShuffle(bool on);
  void setRepeat(bool on);
  void setRepeatSingle(bool on);
  void updateOfflineMode();
  // The loop state as stored: "2" repeat-one, "1" repeat, "0" off.
  std::string loopState() const;
  bool noAvailableTracks() const { return noAvailableTracks_; }
  bool playDownloadsOnly() const { return playDownloadsOnly_; }
  // Whether the player shows the item's video layer: also NO for the playing item once its
  // stream turned out to hold no video.
  bool isVideo(const Value& item) const;
  // Whether the item is one to show as video by its kind and the settings, before its load has
  // learnt anything of its stream.
  bool isVideoKind(const Value& item) const;

  // ---- track accessors (nullptr: no such track)
  QueueItem getNextTrack() const;
  QueueItem getSecondNextTrack() const;
  QueueItem getPreviousTrack() const;
  QueueItem getSecondPreviousTrack() const;
  bool hasNextTrack() const;
  bool hasPreviousTrack() const;
  bool isPlaying();
  bool isPaused();
  bool isBuffering();
  bool isStreaming();
  // Whether the autoplay preview applies: the mode supports it, the setting is on, repeat off.
  bool showAutoplayPreview() const;

  // ---- radio tables
  static int radioModeFor(const Value& item);
  static std::string getStationType(int radioMode);

  // ---- the streamer's reports (this object is its delegate)
  void handleStreamerPlay();
  void handleStreamerPause();
  void handleStreamerStopped();
  void handleStreamerFinished();
  // The streamed item failed and stopped: no buffering shows, the buttons and the now-playing
  // rate say it does not play.
  void handleStreamerFailed();
  // The streamed item failed: once per load of a song, its stream address is asked for again
  // by id ("song.getParam"); a fresh one is written into every queued copy and the item loads
  // again (true). The failure is reported as it stands when the address is the same, the
  // request fails or another item was loaded meanwhile.
  bool handleStreamerItemFailed(const platform::MediaError& error);
  // The playing video item's stream holds no video: the player shows it as audio.
  void handleStreamerVideoWithoutPicture();
  // The streamer loaded the now-playing item again by itself.
  void handleStreamerReloaded();
  // Progress tick (every 0.2 s while the streamer neither pauses nor waits).
  void updateProgress();

  // ---- status: control centre, speakers, log-out, app state
  static constexpr const char* kSpeakerUpdate = "Player.speakerUpdate";
  static constexpr const char* kChromecastNotification = "com.melvo.chromecast";
  static constexpr const char* kAirPlayName = "AirPlay";
  static constexpr const char* kBluetoothName = "Bluetooth";
  static constexpr const char* kChromecastName = "Chromecast";
  void updateControlCenter();
  void updateControlCenterDetails(bool update, double position);
  bool speakersConnected() const;
  bool isCastConnecting() const { return chromecastConnecting_; }
  // 0 none, 1 AirPlay, 2 Bluetooth, 3 cast device (cast wins over AirPlay, AirPlay over Bluetooth).
  int getSpeakerType() const;
  std::string getSpeakerName() const;
  static bool isAirplayConnected();
  static bool isBluetoothConnected();
  void updateSpeakerStatus();
  void audioRouteUpdate(const platform::Notification& notification);
  void chromecastUpdate(const platform::Notification& notification);
  bool airplayConnected() const { return airplayConnected_; }
  bool bluetoothConnected() const { return bluetoothConnected_; }
  bool chromecastConnected() const { return chromecastConnected_; }
  void resetOnLogOut();
  void queueSaved(const Value& reply, bool fromPlayer);
  void enterForegroundState();
  void enterBackgroundState();

  // ---- play roads from screens (contextual_play.cpp)
  static constexpr const char* kPauseClickEvent = "iphone::songs:pause::click;";
  // Plays the tapped item in the context of the screen it was tapped on (nullptr: none).
  void contextualPlay(const Value& item, std::int64_t position, const std::shared_ptr<PlayParentScreen>& parent,
                      const Value* tracking);
  // Plays the items of one module section from the position.
  void sectionPlay(const Value& item, std::int64_t position, const Value* section,
                   const std::shared_ptr<PlayParentScreen>& parent, const Value* tracking);
  void directPlay(const Value& items, std::uint64_t position, const Value* tracking);
  // Every road that replaces the queue from a tap takes a new play request, counted with the
  // fetch-and-play generation: a reply fetched for an older request (a fetch and play, a
  // fetched play of fetch-then-act) must not replace the queue any more.
  std::uint64_t beginPlayRequest() { return ++fetchAndPlayGeneration_; }
  bool isCurrentPlayRequest(std::uint64_t request) const { return request == fetchAndPlayGeneration_; }
  // The user's queue edits so far (adds, removals, moves, clears).
  std::uint64_t queueEdits() const { return queueEdits_; }

  // ---- for the streamer
  // Records one media event with the player's context (`logEvent:songId:`); any thread.
  void logEvent(const std::string& name, const Value* params);

  // ---- stations, autoplay, fetch and play, the player's control actions
  // (player_logic_radio.cpp, player_logic_fetch.cpp, player_control_actions.cpp)
  static constexpr const char* kTuningInToast = "Tuning in to your station.\nOne moment..";
  static constexpr const char* kEnjoyRadioToast = "Enjoy your radio!";
  static constexpr const char* kStationErrorTitle = "Oops!";
  static constexpr const char* kStationErrorText = "We couldn't start your station. Please try again.";
  static constexpr const char* kAutoplayStationName = "Autoplay";
  static constexpr const char* kOneMomentToast = "One Moment...";
  static constexpr const char* kFetchFailureToast = "Oops... sorry, we couldn't find that %@. Please try again!";
  void prepareForRadio();
  void startRadio(int radioMode, const Value* seed, const Value* firstSong, const Value* tracking);
  void startSiriRadio(int radioMode, const std::string* stationId, const std::string& name, const Value* tracking);
  void stationSuccess(const Value& reply, const std::string& name, int radioMode, const Value* tracking,
                      const std::function<void()>& completion);
  bool isValidStation(const Value& reply);
  // `message`: the error's user-info "message" (the generic text when empty).
  void stationError(const std::string& message = {});
  void updateRadioTopSource(const Value* tracking);
  void addNextRadioSongs(unsigned count, bool fromStart = false);
  // True when songs of the reply joined the queue (or became the preview).
  bool radioSongFetchSuccess(const Value& reply, bool forAutoplayPreview);
  // `readIds`: the unshuffled queue's ids as getContentsStringFromSongs gives them, read already.
  void fetchAutoplayPreview(const std::string* readIds = nullptr);
  bool modeSupportsAutoplay() const;
  void playAutoplayTrack(std::size_t index);
  void stopAutoplay();
  void fetchAndPlay(const std::string& entityId, std::int32_t type, const Value* startTrack, const Value* tracking);
  // True when the reply became the queue (its check passed and something in it plays).
  bool fetchAndPlaySuccess(const Value& reply, std::int32_t type, const Value* startTrack, const Value* tracking);
  void fetchAndPlayFailure(std::int32_t type);
  void fetchAndAddRecos(const Value& song);
  void thumbsUp();
  void thumbsDown();
  void likeTapped();
  void downloadTapped();
  void vekTuneTapped();
  void jumpAheadTapped();
  void jumpBackTapped();
  void setPodcastSpeed(unsigned speed);
  unsigned getPodcastSpeed() const { return podcastSpeed_; }
  void showBuffering(bool buffering);
  platform::Color getNowPlayingAccentColor();
  bool isVekTuneAvailable() const;
  bool hasAvaliableTracks() const { return !noAvailableTracks_; }
  bool nowPlayingHasCards() const { return false; }
  void handleAutoplayTap();

 private:
  // The takeover at the end of the queue (`playNext` with nothing upcoming and a preview shown).
  void takeOverWithAutoplay();
  // A station that cannot start: back to player mode 0, then the error.
  void leaveFailedStation(const std::string& message = {});
  Value listValue(const QueueList& list) const;
  void updateOnlyPodcasts(const QueueList& list);
  void postQueueChange();
  // A song chosen for bulk removal that has left the upcoming songs (it started playing or was
  // removed) is no longer chosen, so it comes back unchosen when it is queued again.
  void forgetChosenOutsideQueue();
  // The queue actions' list: the now-playing item, then the upcoming items.
  Value queueActionList() const;
  void renumberOriginalQueue();
  // Before queued records are written in place (every one, or one): the stored queue's archive
  // gates are passed and what is kept of the records (their archives, their ids) is forgotten.
  void beforeWritingRecords();
  void beforeWriting(const QueueItem& item);
  // The audio session's route changes and interruptions and the cast reports.
  void addStatusObservers();
  // `playNextAnimated`: whether the art pager took the advance (it plays the next item when its
  // slide ends).
  bool slideToNext();

  platform::World& world_;
  QueueList originalQueue_;
  QueueList playerQueue_;
  Value nowPlaying_ = Value::object();
  std::uint64_t nowPlayingChanges_ = 0;
  std::uint64_t currentIndex_ = 0;
  QueueList poppedShuffleHistory_;
  QueueList playbackHistory_;
  QueueList autoplayPreviewQueue_;
  // The ids of the list the duplicate question looks at, kept between adds.
  mutable QueueIds queuedIds_;
  std::vector<std::string> idsToRemove_;
  Value libraryContext_ = Value::object();
  bool isShuffle_ = false;
  bool isRepeat_ = false;
  bool isRepeatSingle_ = false;
  bool isAutoplay_ = false;
  bool isOnlyPodcasts_ = false;
  unsigned podcastSpeed_ = 1;
  int playerMode_ = 0;
  int playerContentMode_ = 0;
  HistoryObjectPtr queueobj_;
  HistoryObjectPtr radioQueueObj_;
  Value radioStation_;
  Value globalParams_ = Value::object();
  Value partnerVideoExtraData_ = Value::object();  // keyed by song id
  MelvoStreamer* streamer_ = nullptr;
  bool noAvailableTracks_ = false;
  // From an item's end until the next item starts (the art pager's slide): a pause given
  // meanwhile, or just before the end was reported, holds the next item paused. A pause means
  // silence: the item may change under it, the sound may not start.
  struct AdvanceAtEnd {
    bool running = false;
    bool paused = false;
  } advanceAtEnd_;
  // Set while `play` starts the item held by such a pause: it loads paused.
  bool loadPaused_ = false;
  // Only the newest fetch and play may replace the queue: an overtaken reply is dropped.
  std::uint64_t fetchAndPlayGeneration_ = 0;
  // Counts the user's queue edits (adds, removals, moves, clears): a queue built on a worker
  // (playPackedSongs) takes the queue only when none came while it was built.
  std::uint64_t queueEdits_ = 0;
  // From this many queued items a cleared queue is let go of apart (releaseApart).
  static constexpr std::size_t kQueueReleasedApart = 1000;
  // Recommendations asked for while a fetch and play is in flight follow its reply: they wait
  // for it (`recosAwaitingFetch_`) and join the queue only when that reply became the queue
  // (`queuedFetch_`), so neither reply order nor a failed fetch loses or misplaces them.
  std::uint64_t fetchInFlight_ = 0;
  std::uint64_t queuedFetch_ = 0;
  Value recosAwaitingFetch_;
  // Counts station starts, so the reply of a station the user has left is dropped.
  std::uint64_t stationGeneration_ = 0;
  // The station that twice brought no new songs, or could not be made again: it is asked no
  // more and ends with its queue.
  std::string endedStationId_;
  void askStationForSongs(Value params, bool again);
  // A song batch the service refused (a failure reply): an error, never an empty batch. The
  // station is made again from the song playing, as a station of that song starts, and asked
  // for the same number of songs; a station made so that fails before its first batch ends.
  void stationBatchRefused(const std::string& stationId, const std::string& message, unsigned count);
  void makeStationAgain(const std::string& stationId, unsigned count);
  void endStation(const std::string& stationId, const std::string& why);
  // The station whose remaking is on its way, and the station made so (until its first batch).
  std::string remakingStationId_;
  std::string remadeStationId_;
  // Counts preview requests, so the preview of an earlier queue never replaces a newer one.
  std::uint64_t autoplayGeneration_ = 0;
  bool playDownloadsOnly_ = false;
  // Written by the audio session's handlers on the delivering thread, read on the main thread.
  std::atomic<bool> airplayConnected_{false};
  std::atomic<bool> bluetoothConnected_{false};
  std::atomic<bool> chromecastConnected_{false};
  std::atomic<bool> chromecastConnecting_{false};
  std::vector<platform::NotificationCenter::Token> observers_;
  // The streamer's load of the item whose address was just fetched anew: a failure of that load
  // is reported, not refreshed again.
  std::uint64_t refreshedLoad_ = 0;

  // ---- refreshing queued songs, partner clips, library play (player_logic_periphery.cpp)
 public:
  // The refresh operations run on the main thread (queue_refresh.h hands a background caller's
  // call there) under `refreshLock_`, and write every queued copy of a song: the unshuffled
  // and upcoming lists (one shared record), both histories and the now-playing item. A step
  // that fails skips that entry and keeps the queue.
  void songRightsChanged(int kind, const std::string& songId, bool deleteCachedObj, const Value& newCacheRights);
  // The now-playing item after the update; null when nothing plays.
  Value updateSingleSongInPlayerQueue(const Value& song);
  void updateMediaURLInPlayerQueue(const Value& updates);
  void updateShortiInPlayerQueue(const Value& updates);
  void updatePlayerQueueSongs(const Value& updates);
  // Partner clips of the now-playing song: requested and answered in order on the queue
  // "com.melvo.synchronizationQueue"; the lists are read and written on the main thread.
  static constexpr const char* kSynchronizationQueueLabel = "com.melvo.synchronizationQueue";
  void handleThirdPartyShortie(const Value& song);
  void resetThirdPartyShortieData();
  Value getThirdPartyVideosList() const;
  // Waits until the partner clip queue has run what was queued on it (tests).
  void flushPartnerClips();
  // Titles of the first (last, in reverse) three items joined by ", ", "..." after a third.
  static std::string getPreview(const Value& items, bool inReverse);
  void setPlayDownloadsOnly(bool on) { playDownloadsOnly_ = on; }
  void setIsAutoplay(bool on) { isAutoplay_ = on; }

 private:
  struct PartnerClipFetcher;
  template <class Build>
  void refreshQueuedCopies(const Value& updates, const Build& build);
  void applyPartnerClips(const Value& song, const Value* clips, const Value* extraData);
  std::recursive_mutex refreshLock_;
  Value thirdPartyVideosList_ = Value::object();  // keyed by song id
  std::shared_ptr<PartnerClipFetcher> partnerClips_;
  // The follow-up of the last list play of contextual play.
  std::function<void()> queueCallback_;
};

}  // namespace melvo
