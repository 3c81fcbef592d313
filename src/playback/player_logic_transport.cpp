// The play side of the queue: which item becomes the now-playing item and what happens to the
// items passed over, starting an item on the streamer, the transport, the three order modes,
// the reaction to the offline mode, the track accessors and the radio tables.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "analytics/media_events.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "foundation/array_utils.h"
#include "foundation/device_model.h"
#include "foundation/value_guards.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "playback/streamer_audio_session.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo {
namespace {

constexpr const char* kCurrentlyPlayingDefault = "currentlyPlaying";
constexpr double kRestartThresholdSeconds = 5.0;

std::string itemIdOf(const Value& item) { return MediaUtil_n::idFor(item); }
bool available(const QueueItem& item) { return item && SongUtil::isSongAvailableForPlay(*item); }
bool nonEmpty(const QueueItem& item) { return item && Util::isNonEmptyDictionary(*item); }
QueueItem at(const QueueList& list, std::int64_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : nullptr;
}

// The streamer's reports reach the live play queue of the World, if it still has one.
class QueueStreamerDelegate final : public MelvoStreamerDelegate {
 public:
  void handleStreamerPlay() override { with([](PlayerLogic& p) { p.handleStreamerPlay(); }); }
  void handleStreamerPause() override { with([](PlayerLogic& p) { p.handleStreamerPause(); }); }
  void handleStreamerStopped() override { with([](PlayerLogic& p) { p.handleStreamerStopped(); }); }
  void handleStreamerFinished() override { with([](PlayerLogic& p) { p.handleStreamerFinished(); }); }
  void handleStreamerFailed() override { with([](PlayerLogic& p) { p.handleStreamerFailed(); }); }
  bool handleStreamerItemFailed(const platform::MediaError& error) override {
    return PlayerLogic::exists() && PlayerLogic::singleton().handleStreamerItemFailed(error);
  }
  void updateProgress() override { with([](PlayerLogic& p) { p.updateProgress(); }); }
  void next() override { with([](PlayerLogic& p) { p.playNext(); }); }
  void handleStreamerVideoWithoutPicture() override {
    with([](PlayerLogic& p) { p.handleStreamerVideoWithoutPicture(); });
  }
  void handleStreamerReloaded() override { with([](PlayerLogic& p) { p.handleStreamerReloaded(); }); }
  // A looping clip (a shortie or partner clip behind audio) shows on the player screen.
  void handleStreamerVideoUIHandling(const std::shared_ptr<platform::PlayerLayer>& layer) override {
    with([&](PlayerLogic& p) {
      if (p.streamer().hasLoopingVideo && !p.streamer().hasVideo) playback_ports::addVideoLayer(layer);
    });
  }
  // May come from the streamer's timer thread: the queue's entry hands it to the main loop.
  void logEvent(const std::string& name, const Value* params) override {
    with([&](PlayerLogic& p) { p.logEvent(name, params); });
  }

 private:
  template <class Call>
  static void with(Call&& call) {
    if (PlayerLogic::exists()) call(PlayerLogic::singleton());
  }
};

}  // namespace

// ---------------------------------------------------------------- the now-playing item

void PlayerLogic::setNowPlaying(std::size_t index) { setNowPlaying(index, false, 0); }

void PlayerLogic::setNowPlaying(std::size_t index, bool viaPrevious, unsigned fetchMore) {
  const QueueItem item = getPlayerQueueTrack(index);
  if (!available(item)) {
    playNextAvailableSong();
    return;
  }
  noAvailableTracks_ = false;
  advanceAtEnd_ = {};
  Value old = nowPlaying_;
  nowPlaying_ = *item;
  ++nowPlayingChanges_;
  const std::int64_t original = getOriginalIndex(item.get());
  currentIndex_ = original < 0 ? 0 : static_cast<std::uint64_t>(original);
  if (viaPrevious) {
    if (!playerQueue_.empty()) playerQueue_.erase(playerQueue_.begin());
  } else {
    QueueList passed;
    if (Util::isNonEmptyDictionary(old)) passed.push_back(std::make_shared<Value>(std::move(old)));
    passed.insert(passed.end(), playerQueue_.begin(), playerQueue_.begin() + static_cast<long>(index));
    playerQueue_.erase(playerQueue_.begin(), playerQueue_.begin() + static_cast<long>(index) + 1);
    if (isRepeat_) {
      playerQueue_.insert(playerQueue_.end(), passed.begin(), passed.end());
    } else if (isShuffle_) {
      poppedShuffleHistory_.insert(poppedShuffleHistory_.end(), passed.begin(), passed.end());
    } else if (isAnyRadioMode()) {
      playbackHistory_.insert(playbackHistory_.end(), passed.begin(), passed.end());
      // A rolling queue plays on for hours: the played items kept (in memory and in the stored
      // queue written at each advance) are the newest ones, as far back as previous is pressed.
      if (playbackHistory_.size() > kPlaybackHistoryKept) {
        playbackHistory_.erase(playbackHistory_.begin(),
                               playbackHistory_.end() - static_cast<long>(kPlaybackHistoryKept));
      }
    }
  }
  forgetChosenOutsideQueue();
  streamer_->forgetResumePoint();
  if (MediaUtil_n::mediaType(nowPlaying_) == MediaTypes::Episode) {
    playerContentMode_ = 1;
  } else {
    // The item's kind: its new load has learnt nothing yet (the streamer still holds what the
    // load before learnt, of this very item when it plays again).
    playerContentMode_ = isVideoKind(nowPlaying_) ? 2 : 0;
  }
  play();
  world_.notifications().post(kTrackChange);
  if (isAnyRadioMode() && !viaPrevious) {
    if (!isAutoplay_) {
      const std::size_t used = std::min(originalQueue_.size(), index + 1);
      originalQueue_.erase(originalQueue_.begin(), originalQueue_.begin() + static_cast<long>(used));
    }
    extendRollingQueue(fetchMore != 0 ? fetchMore : index + 1);
  }
  storeQueueData();
}

void PlayerLogic::play() {
  if (isEmpty()) return;
  if (!SongUtil::isSongAvailableForPlay(nowPlaying_)) {
    playNextAvailableSong();
    return;
  }
  streamer_->setDelegate(std::make_shared<QueueStreamerDelegate>());
  streamer_->setAudioQualityBitrate(UserData::getUserSelectedBitrate());
  const Value downloaded = playback_ports::getDownloadedSong(itemIdOf(nowPlaying_));
  if (Util::isNonEmptyDictionary(downloaded) && SongUtil::localPathExistsForSong(downloaded)) {
    streamer_->loadCachedSong(downloaded);
  } else {
    streamer_->loadSong(nowPlaying_);
  }
  // Paused by the user as the item before it ended: it loads, and waits for the play.
  if (std::exchange(loadPaused_, false)) {
    streamer_->pausePlayback();
    updateControlCenter();
  }
  media_events::updateGlobalPrams();
  if (MediaUtil_n::hasThirdPartyVideosData(nowPlaying_)) {
    handleThirdPartyShortie(nowPlaying_);
  } else if (MediaUtil_n::hasShortie(nowPlaying_)) {
    streamer_->playShortieVideoforAudio(nowPlaying_);
  }
  world_.notifications().post(kNowPlayingChange, this, nowPlaying_);
  const std::string type = Util::checkAndReturnString(Util::get(nowPlaying_, "type"));
  auto& group = platform::UserDefaults::appGroup();
  group.set(kCurrentlyPlayingDefault, type == "song" ? itemIdOf(nowPlaying_) : std::string());
  group.synchronize();
}

// ---------------------------------------------------------------- transport

void PlayerLogic::resume() {
  // The next item is on its way (the pager's slide): it starts as it comes.
  if (advanceAtEnd_.running) {
    advanceAtEnd_.paused = false;
    playback_ports::showBuffering(true);
    updateControlCenter();
    world_.notifications().post(kNowPlayingChange, this, nowPlaying_);
    return;
  }
  if (!SongUtil::isSongAvailableForPlay(nowPlaying_)) {
    playNextAvailableSong();
    return;
  }
  // Nothing loaded to resume (its stream failed, or the queue came back from storage): the
  // item loads.
  if (!streamer_->mainPlayer() && Util::isNonEmptyDictionary(nowPlaying_)) {
    play();
    updateControlCenter();
    return;
  }
  streamer_->resumePlayback();
  updateControlCenter();
  world_.notifications().post(kNowPlayingChange, this, nowPlaying_);
}

void PlayerLogic::pause() {
  // Between an item's end and the next item's start nothing plays to pause: the pause holds the
  // next item instead.
  if (advanceAtEnd_.running) advanceAtEnd_.paused = true;
  if (isPlaying() || isBuffering()) {
    if (streamer_->mediaObjectUpdating) {
      streamer_->setStreamerStop();
    } else {
      streamer_->setPause();
    }
  }
  playback_ports::showBuffering(false);
  updateControlCenter();
  world_.notifications().post(kNowPlayingChange, this, nowPlaying_);
}

void PlayerLogic::togglePlayPause() {
  if (advanceAtEnd_.running) {
    if (advanceAtEnd_.paused) {
      resume();
    } else {
      pause();
    }
    return;
  }
  if (isPlaying() || isBuffering()) {
    pause();
  } else if (isPaused()) {
    resume();
  } else {
    play();
  }
}

void PlayerLogic::stopPlayback() {
  streamer_->stopPlayback();
  streamer_->stopStreamer();
}

// ---------------------------------------------------------------- forward

void PlayerLogic::playNext() {
  // The advance after an item's end: a pause the user gave since holds the next item.
  loadPaused_ = std::exchange(advanceAtEnd_, {}).paused;
  if (playerQueue_.empty() && showAutoplayPreview() && !autoplayPreviewQueue_.empty()) {
    takeOverWithAutoplay();
  } else {
    setNowPlaying(0, false, 0);
  }
  loadPaused_ = false;
}

void PlayerLogic::playNextAnimated() { slideToNext(); }

bool PlayerLogic::slideToNext() {
  if (!hasNextTrack()) {
    handleStreamerStopped();
    return false;
  }
  if (!isRepeatSingle_ && (!playerQueue_.empty() || (showAutoplayPreview() && !autoplayPreviewQueue_.empty()))) {
    if (playback_ports::animateToNext()) return true;
    playNext();
    return false;
  }
  streamer_->setPlayerSeeked(true);
  streamer_->seekToTime(0);
  return false;
}

void PlayerLogic::playNextAvailableSong() {
  const auto next = std::find_if(playerQueue_.begin(), playerQueue_.end(), available);
  if (next != playerQueue_.end()) {
    setNowPlaying(static_cast<std::size_t>(next - playerQueue_.begin()));
    return;
  }
  stopPlayback();
  noAvailableTracks_ = true;
  playback_ports::updateArtPager();
  playback_ports::updateButtonStates();
}

// ---------------------------------------------------------------- back

void PlayerLogic::playPrevious() {
  const auto nowPlayingItem = [this] { return std::make_shared<Value>(nowPlaying_); };
  if (isRepeat_) {
    for (std::size_t i = playerQueue_.size(); i-- > 0;) {
      if (available(playerQueue_[i])) {
        setNowPlaying(i);
        return;
      }
    }
    playback_ports::updateArtPager();
    return;
  }
  if (isShuffle_) {
    std::size_t taken = 0;
    bool found = false;
    while (taken < poppedShuffleHistory_.size()) {
      ++taken;
      if (available(poppedShuffleHistory_[poppedShuffleHistory_.size() - taken])) {
        found = true;
        break;
      }
    }
    if (!found) return;
    const auto first = poppedShuffleHistory_.end() - static_cast<long>(taken);
    QueueList items(first, poppedShuffleHistory_.end());
    poppedShuffleHistory_.erase(first, poppedShuffleHistory_.end());
    playerQueue_.insert(playerQueue_.begin(), nowPlayingItem());
    playerQueue_.insert(playerQueue_.begin(), items.begin(), items.end());
    setNowPlaying(0, true, 0);
    return;
  }
  if (isAnyRadioMode()) {
    if (playbackHistory_.empty() || !nonEmpty(playbackHistory_.back())) return;
    QueueItem last = playbackHistory_.back();
    playbackHistory_.pop_back();
    playerQueue_.insert(playerQueue_.begin(), nowPlayingItem());
    playerQueue_.insert(playerQueue_.begin(), std::move(last));
    setNowPlaying(0, true, 0);
    return;
  }
  if (currentIndex_ == 0) return;
  const QueueItem before = at(originalQueue_, static_cast<std::int64_t>(currentIndex_) - 1);
  if (!nonEmpty(before) || !available(before)) {
    playback_ports::updateArtPager();
    return;
  }
  playerQueue_.insert(playerQueue_.begin(), nowPlayingItem());
  playerQueue_.insert(playerQueue_.begin(), before);
  setNowPlaying(0, true, 0);
}

void PlayerLogic::playPreviousAnimated() {
  if (!nonEmpty(getPreviousTrack())) return;
  // The art's slide after an item's end is not the user's: it drops no previous. The item before
  // plays at once, and the slide, ending after the change, leaves it playing.
  if (advanceAtEnd_.running) {
    playPrevious();
    return;
  }
  if (!playback_ports::animateToPrevious()) playPrevious();
}

// ---------------------------------------------------------------- order modes

std::string PlayerLogic::loopState() const {
  if (isRepeatSingle_) return "2";
  return isRepeat_ ? "1" : "0";
}

void PlayerLogic::setShuffle(bool on) {
  if (isShuffle_ == on) return;
  isShuffle_ = on;
  // The library queue restarts from the playing item under its own rules; the other modes
  // rebuild the upcoming items from the unshuffled order. An index outside that order leaves
  // both lists as they are rather than dropping the queue.
  if (playerMode_ != 1 && currentIndex_ < originalQueue_.size()) {
    const auto current = static_cast<std::size_t>(currentIndex_);
    if (on) {
      playerQueue_ = originalQueue_;
      playerQueue_.erase(playerQueue_.begin() + static_cast<long>(current));
      ArrayUtils::shuffle(playerQueue_);
    } else {
      playerQueue_.assign(originalQueue_.begin() + static_cast<long>(current) + 1, originalQueue_.end());
      if (isRepeat_) {
        playerQueue_.insert(playerQueue_.end(), originalQueue_.begin(),
                            originalQueue_.begin() + static_cast<long>(current));
      }
    }
  }
  const bool restartLibrary = playerMode_ == 1 && Util::isNonEmptyDictionary(nowPlaying_);
  if (restartLibrary) {
    auto playing = std::make_shared<Value>(nowPlaying_);
    (*playing)[kOriginalIndexKey] = 0;
    originalQueue_ = {playing};
    currentIndex_ = 0;
    playerQueue_.clear();
  }
  poppedShuffleHistory_.clear();
  playbackHistory_.clear();
  platform::UserDefaults::standard().set(kShuffleStateDefault, on ? "1" : "0");
  postQueueChange();
  if (restartLibrary) playback_ports::restartLibraryQueue();
}

void PlayerLogic::setRepeat(bool on) {
  if (isRepeat_ == on) return;
  isRepeat_ = on;
  const std::size_t current = static_cast<std::size_t>(std::min<std::uint64_t>(currentIndex_, originalQueue_.size()));
  if (on && isShuffle_) {
    playerQueue_.insert(playerQueue_.end(), poppedShuffleHistory_.begin(), poppedShuffleHistory_.end());
  } else if (on) {
    playerQueue_.insert(playerQueue_.end(), originalQueue_.begin(), originalQueue_.begin() + static_cast<long>(current));
  } else if (isShuffle_) {
    std::erase_if(playerQueue_, [this](const QueueItem& item) {
      return std::any_of(poppedShuffleHistory_.begin(), poppedShuffleHistory_.end(),
                         [&](const QueueItem& popped) { return item == popped || (item && popped && *item == *popped); });
    });
  } else if (currentIndex_ < originalQueue_.size()) {
    nowPlaying_ = *originalQueue_[current];
    playerQueue_.assign(originalQueue_.begin() + static_cast<long>(current) + 1, originalQueue_.end());
  }
  platform::UserDefaults::standard().set(kLoopStateDefault, loopState());
  postQueueChange();
}

void PlayerLogic::setRepeatSingle(bool on) {
  if (isRepeatSingle_ == on) return;
  isRepeatSingle_ = on;
  if (isRepeat_) {
    platform::UserDefaults::standard().set(kLoopStateDefault, loopState());
  } else {
    setRepeat(true);
  }
}

void PlayerLogic::updateOfflineMode() {
  const auto skipUnavailable = [] {
    if (!PlayerLogic::exists()) return;
    PlayerLogic& p = PlayerLogic::singleton();
    if (!SongUtil::isSongAvailableForPlay(p.nowPlaying_) && p.streamer_->isPlaying()) p.playNextAvailableSong();
  };
  if (display_context::isInOfflineMode()) {
    // Library play goes on over the downloaded songs, when there are any.
    if (playerMode_ == 1 && !playDownloadsOnly_ && playback_ports::countDownloadedSongs() > 0) {
      playDownloadsOnly_ = true;
      resetQueueData();
      playback_ports::restartLibraryQueue(skipUnavailable);
      return;
    }
    skipUnavailable();
    return;
  }
  if (playerMode_ == 1) {
    playDownloadsOnly_ = false;
    resetQueueData();
    playback_ports::restartLibraryQueue();
    return;
  }
  if (playerMode_ != 1 && noAvailableTracks_ && std::any_of(playerQueue_.begin(), playerQueue_.end(), available)) {
    noAvailableTracks_ = false;
    playback_ports::updateButtonStates();
  }
}

bool PlayerLogic::isVideoKind(const Value& item) const {
  if (!Util::isNonEmptyDictionary(item)) return false;
  const bool allowed = display_context::isVideoEnabled() || MediaUtil_n::mediaType(item) == MediaTypes::Video;
  if (!allowed || display_context::isInOfflineMode() || Util::isiPad()) return false;
  return MediaUtil_n::hasLoopingVideo(item) || MediaUtil_n::hasVideo(item);
}

bool PlayerLogic::isVideo(const Value& item) const {
  // A video whose stream holds no video shows as the audio it is.
  if (streamer_ && streamer_->videoWithoutPicture && SongUtil::getIdForSong(item) == streamer_->currentPlayingSongPid) {
    return false;
  }
  return isVideoKind(item);
}

// ---------------------------------------------------------------- track accessors

bool PlayerLogic::showAutoplayPreview() const {
  if (isOnlyPodcasts_ || !modeSupportsAutoplay()) return false;
  return Settings::singleton().isAutoPlay() && !isRepeat_;
}

QueueItem PlayerLogic::getNextTrack() const {
  if (!playerQueue_.empty()) return playerQueue_.front();
  if (isRepeat_) return std::make_shared<Value>(nowPlaying_);
  if (showAutoplayPreview()) return getAutoplayPreviewTrack(0);
  return nullptr;
}

QueueItem PlayerLogic::getSecondNextTrack() const {
  if (playerQueue_.size() > 1) return playerQueue_[1];
  if (isRepeat_) return std::make_shared<Value>(nowPlaying_);
  if (showAutoplayPreview()) return at(autoplayPreviewQueue_, 1 - static_cast<std::int64_t>(playerQueue_.size()));
  return nullptr;
}

QueueItem PlayerLogic::getPreviousTrack() const {
  if (isRepeat_) return playerQueue_.empty() ? nullptr : playerQueue_.back();
  if (isShuffle_) return poppedShuffleHistory_.empty() ? nullptr : poppedShuffleHistory_.back();
  if (isAnyRadioMode()) return playbackHistory_.empty() ? nullptr : playbackHistory_.back();
  return at(originalQueue_, static_cast<std::int64_t>(currentIndex_) - 1);
}

QueueItem PlayerLogic::getSecondPreviousTrack() const {
  const auto fromEnd = [](const QueueList& list) { return at(list, static_cast<std::int64_t>(list.size()) - 2); };
  if (isRepeat_) return fromEnd(playerQueue_);
  if (isShuffle_) return fromEnd(poppedShuffleHistory_);
  if (isAnyRadioMode()) return fromEnd(playbackHistory_);
  return at(originalQueue_, static_cast<std::int64_t>(currentIndex_) - 2);
}

bool PlayerLogic::hasNextTrack() const { return nonEmpty(getNextTrack()); }
bool PlayerLogic::hasPreviousTrack() const { return nonEmpty(getPreviousTrack()); }
bool PlayerLogic::isPlaying() { return streamer_->isPlaying(); }
bool PlayerLogic::isPaused() { return streamer_->isPaused(); }
// The next item on its way after an item's end counts as waiting for it, so the buttons keep
// offering the pause a person expects there.
bool PlayerLogic::isBuffering() { return streamer_->isWaiting() || (advanceAtEnd_.running && !advanceAtEnd_.paused); }
bool PlayerLogic::isStreaming() { return streamer_->isStreamerPlaying(); }

// ---------------------------------------------------------------- radio tables

int PlayerLogic::radioModeFor(const Value& item) {
  if (!Util::isNonEmptyDictionary(item)) return RadioMode::AutoPlay;
  const std::string featured = RadioUtil::getFeaturedStationTypeForRadioStation(item);
  if (featured == "featured") return RadioMode::Featured;
  if (featured == "artist") return RadioMode::FeaturedArtist;
  if (featured == "video") return RadioMode::FeaturedOther;
  if (Util::isNonEmptyDictionary(ChannelUtil::getRadioTagsForChannel(item)) ||
      Util::isNonEmptyDictionary(RadioUtil::getRadioTagsForRadioStation(item))) {
    return RadioMode::Channel;
  }
  int type = 0;
  const Value* stationType = Util::get(item, "station_type");
  if (!Util::isNonEmptyString(stationType)) stationType = Util::get(item, "stationType");
  type = Util::isNonEmptyString(stationType) ? MediaUtil_n::getMediaTypeFromTypeStr(stationType)
                                             : MediaUtil_n::mediaType(item);
  switch (type) {
    case MediaTypes::Song: return RadioMode::Song;
    case MediaTypes::Album: return RadioMode::Album;
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Mix: return RadioMode::Playlist;
    case MediaTypes::Artist: return RadioMode::Artist;
    case MediaTypes::User: return RadioMode::User;
    case MediaTypes::Channel: return RadioMode::Channel;
    case MediaTypes::Video: return RadioMode::Video;
    default: return RadioMode::AutoPlay;
  }
}

std::string PlayerLogic::getStationType(int radioMode) {
  switch (radioMode) {
    case RadioMode::AutoPlay: return "station-autoplay";
    case RadioMode::Song: return "station-song";
    case RadioMode::Album: return "station-album";
    case RadioMode::Artist: return "station-artist";
    case RadioMode::Playlist: return "station-playlist";
    case RadioMode::Channel: return "station-channel";
    case RadioMode::User: return "station-user";
    case RadioMode::Video: return "video";
    case RadioMode::Featured: return "station-featured";
    case RadioMode::FeaturedArtist: return "station-featured_artist";
    case RadioMode::FeaturedOther: return "video";
    default: return "";
  }
}

// ---------------------------------------------------------------- the streamer's reports

void PlayerLogic::handleStreamerPlay() {
  if (streamer_->getStreamerState() == StreamerStateWaiting || streamer_->mediaObjectUpdating ||
      streamer_->adsFetching) {
    playback_ports::showBuffering(true);
  }
}

void PlayerLogic::handleStreamerPause() {
  playback_ports::showBuffering(false);
  streamer_->mediaObjectUpdating = false;
}

void PlayerLogic::handleStreamerStopped() {
  playback_ports::showBuffering(false);
  playback_ports::resetProgressBar();
}

void PlayerLogic::handleStreamerFinished() {
  if (!streamer_->audioAdUrl.empty() || !streamer_->videoAdUrl.empty()) {
    streamer_->audioAdUrl.clear();
    streamer_->videoAdUrl.clear();
    play();
    return;
  }
  // The queue has played to its end: the desktop shows the last item stopped where it ended.
  if (!hasNextTrack()) StreamerAudioSession::writeStopped();
  // Until the next item starts (the pager slides to it first) a pause holds it; so does a pause
  // that came while the end was on its way.
  advanceAtEnd_ = {true, streamer_->endedWhilePaused()};
  if (!slideToNext()) advanceAtEnd_ = {};
}

void PlayerLogic::handleStreamerFailed() {
  playback_ports::showBuffering(false);
  playback_ports::updateButtonStates();
  updateControlCenter();
  world_.notifications().post(kNowPlayingChange, this, nowPlaying_);
}

void PlayerLogic::handleStreamerVideoWithoutPicture() {
  if (playerContentMode_ != 2 || isVideo(nowPlaying_)) return;
  playerContentMode_ = 0;
  playback_ports::showNowPlayingAsAudio();
}

// The screens learn of a video's new layer from the now-playing change, as after any load: left
// unsaid, the open player kept the layer of the failed load and the video played as sound.
void PlayerLogic::handleStreamerReloaded() {
  if (streamer_->hasVideo) world_.notifications().post(kNowPlayingChange, this, nowPlaying_);
}

void PlayerLogic::updateProgress() {
  MelvoStreamer& s = *streamer_;
  if (s.audioAdPlaying || s.videoAdPlaying || s.isAVPlayerLoading()) return;
  if (s.isWaiting()) {
    playback_ports::showBuffering(true);
    return;
  }
  if (s.isStopping()) return;
  if (s.isValid() && (s.isIdle() || s.isPlaying() || s.isStopping())) playback_ports::showBuffering(false);
  if (s.isPlaying()) {
    if (s.mainPlayer()) s.mainPlayer()->updateConsumptionClock();
    playback_ports::updateProgressBar();
  }
}

}  // namespace melvo
