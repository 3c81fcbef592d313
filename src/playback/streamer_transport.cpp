// The streamer's transport (play, pause, resume, stop, seek, speed, skips), the connection
// loss and the reports of its three players.
#include <algorithm>
#include <cmath>
#include <utility>

#include "content/display_context.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "playback/streamer_audio_session.h"
#include "service/user_data.h"

namespace melvo {

namespace pf = platform;

namespace {

constexpr const char* kStreamerTransportLogDomain = "playback.streamer";

unsigned podcastSpeedIndex() { return PlayerLogic::exists() ? PlayerLogic::singleton().podcastSpeed() : 1; }

// Truncated toward zero, to whole seconds with time scale 1.
pf::MediaTime wholeSeconds(double seconds) { return pf::MediaTime::at(std::trunc(seconds)); }

}  // namespace

// ---------------------------------------------------------------- the main player

void MelvoStreamer::playPlayer() {
  if (!mainPlayer_) return;
  // Paused while its service could not be reached: the item loads again, from where it stopped.
  if (retryOnPlay_) {
    loadAgainAfterUnreachable();
    return;
  }
  const unsigned state = playerItemState();
  if (state == StreamerStatePaused || state == StreamerStateWaiting) setState(StreamerStatePlaying);
  if (runSanityOnNowPlaying()) {
    if (SongUtil::isLongFormContent(songData)) {
      setPlayerSpeed(static_cast<int>(podcastSpeedIndex()));
    } else if (mainPlayer_) {
      mainPlayer_->play();
    }
  }
  if (display_context::isVideoEnabled() && !hasVideo && hasLoopingVideo && loopingPlayer_ && loopingPlayer_->rate() == 0) {
    loopingPlayer_->play();
  }
  handleRemoteCommandCenterState(true);
}

bool MelvoStreamer::runSanityOnNowPlaying() {
  if (!mainPlayer_ || !PlayerLogic::exists()) return true;
  const Value nowPlaying = PlayerLogic::singleton().getNowPlaying();
  if (!Util::isNonEmptyDictionary(nowPlaying)) return true;
  const std::string id = SongUtil::getIdForSong(nowPlaying);
  if (id.empty() || currentPlayingSongPid.empty() || id == currentPlayingSongPid) return true;
  mainPlayer_->disposePlayer();
  setState(StreamerStateStopped);
  loadSong(nowPlaying);
  return false;
}

void MelvoStreamer::pausePlayer() {
  if (!mainPlayer_ || playerItemState() == StreamerStatePaused) return;
  setState(StreamerStatePaused);
  handleRemoteCommandCenterState(false);
  mainPlayer_->pause();
  pauseLoopingClip();
}

void MelvoStreamer::pausePlayerWithoutUpdatingMPInfo() {
  if (!mainPlayer_ || playerItemState() == StreamerStatePaused) return;
  setState(StreamerStatePaused);
  mainPlayer_->pause();
  pauseLoopingClip();
}

bool MelvoStreamer::loopingClipMayPlay() const {
  const unsigned state = playerItemState();
  return display_context::isVideoEnabled() && state != StreamerStatePaused && state != StreamerStateStopped;
}

void MelvoStreamer::pauseLoopingClip() {
  if (loopingPlayer_ && loopingPlayer_->rate() != 0) loopingPlayer_->pause();
}

void MelvoStreamer::dropLoopingClip() {
  if (!loopingPlayer_) return;
  loopingPlayer_->cancelAssetFetch();
  loopingPlayer_->pause();
  loopingPlayer_->replaceCurrentItem(nullptr);
}

void MelvoStreamer::stopPlayer() {
  if (!mainPlayer_) return;
  // An item stopped while its asset still loads never goes into the player: it would start
  // playing after the stop, and, the state saying Stopped, stay there through the next load,
  // whose item it would then pass for (its end moving the queue on, that item's own failure
  // never shown).
  mainPlayer_->cancelAssetFetch();
  if (playerItemState() == StreamerStateStopped) return;
  setState(StreamerStateStopped);
  mainPlayer_->pause();
  mainPlayer_->replaceCurrentItem(nullptr);
}

// ---------------------------------------------------------------- transport

void MelvoStreamer::pausePlayback() {
  // The user paused while the item waits to load again: it loads when played.
  if (unreachableRetry_) retryHeldByPause_ = true;
  if (isLocalItem() || !adPlays()) {
    if (mainPlayer_) pausePlayer();
  } else {
    adsPlayer_->pause();
    setAdsState(StreamerStatePaused);
  }
  if (delegate_) delegate_->handleStreamerPause();
  handleRemoteCommandCenterState(false);
}

void MelvoStreamer::resumePlayback() {
  if (mainPlayer_) playPlayer();
  if (delegate_) {
    delegate_->handleStreamerPlay();
    const int position = mainPlayer_ ? static_cast<int>(getStreamerProgress()) : 0;
    const Value params{{"songid", currentPlayingSongPid}, {"resume_time", std::to_string(position)}};
    logEvent(kMediaResumed, &params);
  }
  if (!isLocalItem()) handleRemoteCommandCenterState(true);
}

void MelvoStreamer::setPause() {
  handleRemoteCommandCenterState(false);
  if (!isLocalItem()) {
    pausePlayback();
    const Value data = getPlayingMediaEventData();
    logEvent(kMediaPaused, &data);
    return;
  }
  if (avAudioPlayerLoadedOnce && !avAudioPlayerLoading && !currentlyPlayingCachedSongDeleted) {
    if (mainPlayer_) pausePlayer();
    if (delegate_) delegate_->handleStreamerPause();
  }
}

void MelvoStreamer::setStreamerStop() {
  if (isLocalItem() || !adPlays()) {
    if (mainPlayer_ && playerItemState() != StreamerStateStopped) {
      setState(StreamerStateStopped);
      mainPlayer_->pause();
    }
    pauseLoopingClip();
  } else if (adsplayerItemState() != StreamerStateStopped) {
    setAdsState(StreamerStateStopped);
    adsPlayer_->pause();
  }
  clearNowPlayingInfo();
}

void MelvoStreamer::markTimerStop() {
  timerStopPending_ = true;
  stopProgressTimer();
  stopReportPlaybackProgressTimer();
}

void MelvoStreamer::stopPlayback() {
  // The queue was stopped (cleared, another item chosen): a failure answered later is only told.
  for (ItemFailure& failure : failures_) failure.stoppedSince = true;
  dropLoopingClip();
  if (isLocalItem()) {
    markTimerStop();
    avAudioPlayerLoading = false;
    if (avAudioPlayerLoadedOnce) pausePlayer();
    currentPlayingSongPid.clear();
    if (delegate_) delegate_->handleStreamerStopped();
    return;
  }
  if (!adPlays()) {
    if (!mainPlayer_) return;
    markTimerStop();
    currentPlayingSongPid.clear();
    stopPlayer();
    if (delegate_) delegate_->handleStreamerStopped();
    return;
  }
  adsPlayer_->pause();
  adsPlayer_->replaceCurrentItem(nullptr);
  setAdsState(StreamerStateStopped);
  if (delegate_) delegate_->handleStreamerStopped();
}

void MelvoStreamer::stopStreamer() {
  // The queue stopped: a load waiting to be tried again after an unreachable service is not made.
  unreachableRetry_.reset();
  cancelRetryTimer();
  if (mainPlayer_ && playerItemState() != StreamerStateStopped) {
    setState(StreamerStateStopped);
    mainPlayer_->pause();
    mainPlayer_->disposePlayer();
  }
  if (hasLoopingVideo && loopingPlayer_) {
    loopingPlayer_->pause();
    loopingPlayer_->disposePlayer();
  }
  if (adsPlayer_ && adsplayerItemState() != StreamerStateStopped) {
    setAdsState(StreamerStateStopped);
    adsPlayer_->pause();
    adsPlayer_->replaceCurrentItem(nullptr);
    adsPlayer_->disposePlayer();
  }
}

void MelvoStreamer::seekToTime(float target) {
  if (SongUtil::isLongFormContent(songData) && target < getStreamerProgress()) updateAdBreaksSeekingBackward(target);
  if (audioAdPlaying || videoAdPlaying || !mainPlayer_) return;
  // With no item and none on its way (stopped, the queue cleared) there is nothing to seek in:
  // the streamer would wait for an item that never comes.
  if (!mainPlayer_->currentItem() && !mainPlayer_->assetFetchPending) return;
  seekTimeRequested = true;
  requestedSeekTime = static_cast<double>(target);
  pausePlayer();
  setState(StreamerStateWaiting);
  if (delegate_) delegate_->handleStreamerPlay();
  const double start = getStreamerProgress();
  std::weak_ptr<MelvoStreamer> weak = weak_from_this();
  const std::weak_ptr<MelvoPlayer> player = mainPlayer_;
  mainPlayer_->seekToTime(wholeSeconds(target), pf::MediaTime::zero(), pf::MediaTime::zero(), [weak, player](bool finished) {
    auto self = weak.lock();
    // A seek interrupted by another, or of a player replaced meanwhile, leaves the streamer
    // waiting with the newer request.
    if (!self || !finished || player.lock() != self->mainPlayer_) return;
    self->seekTimeRequested = false;
    self->playPlayer();
    if (self->delegate_) self->delegate_->handleStreamerPlay();
  });
  const Value params{{"event_params",
                      {{"songid", currentPlayingSongPid},
                       {"seek_mode", kSeekModeManual},
                       {"start_time", start},
                       {"end_time", static_cast<double>(target)}}}};
  logEvent(kMediaSeek, &params);
}

void MelvoStreamer::setPlayerSpeed(int index) {
  if (!mainPlayer_) return;
  double rate = getSpeedValue(index);
  if (!isLocalItem()) {
    const auto& item = mainPlayer_->currentItem();
    if (!item || !(item->canPlayFastForward() || item->canPlaySlowForward())) rate = 1.0;
  }
  mainPlayer_->setRate(rate);
  const unsigned state = playerItemState();
  if (state == StreamerStatePaused || state == StreamerStateWaiting) setState(StreamerStatePlaying);
  handleRemoteCommandCenterState(true);
}

void MelvoStreamer::setPlayerForward() {
  if (!mainPlayer_ || playerItemState() != StreamerStatePlaying) return;
  const auto& item = mainPlayer_->currentItem();
  if (!item || !item->canStepForward()) return;
  const double target = std::trunc(static_cast<float>(getStreamerProgress() + kSkipSeconds));
  std::weak_ptr<MelvoStreamer> weak = weak_from_this();
  mainPlayer_->seekToTime(pf::MediaTime::at(target), pf::MediaTime::zero(), pf::MediaTime::zero(), [weak](bool) {
    if (auto self = weak.lock()) self->setPlayerSpeed(static_cast<int>(podcastSpeedIndex()));
  });
}

void MelvoStreamer::setPlayerBackward() {
  if (!mainPlayer_ || playerItemState() != StreamerStatePlaying) return;
  const auto& item = mainPlayer_->currentItem();
  if (!item || !item->canStepBackward()) return;
  const double target = std::trunc(static_cast<float>(getStreamerProgress() - kSkipSeconds));
  std::weak_ptr<MelvoStreamer> weak = weak_from_this();
  mainPlayer_->seekToTime(pf::MediaTime::at(target), pf::MediaTime::zero(), pf::MediaTime::zero(), [weak](bool) {
    if (auto self = weak.lock()) self->setPlayerSpeed(static_cast<int>(podcastSpeedIndex()));
  });
}

void MelvoStreamer::displayConnectionAlert() {
  auto alert = pf::AlertController::create("", kConnectionLostMessage);
  alert->addAction({kAlertOk, pf::AlertActionStyle::Default, nullptr});
  if (auto screen = Util_n::currentVC()) screen->present(alert, true);
}

// ---------------------------------------------------------------- connection loss

void MelvoStreamer::setConnLostTime() {
  connLostTime_ = monotonicNow();
  if (adPlays() && (adsplayerItemState() == StreamerStateWaiting || adsplayerItemState() == StreamerStateAdHanded)) {
    stopPlayback();
    audioAdUrl.clear();
    audioAdPlaying = false;
    adCutOffByConnLoss_ = true;
  }
}

void MelvoStreamer::restartSongAfterConnLost() {
  if (isPlaying()) return;
  const bool withinWindow =
      connLostTime_ && monotonicNow() - *connLostTime_ < pf::Duration::seconds(kAdCutOffWindowSeconds);
  if (withinWindow && adCutOffByConnLoss_ && delegate_) {
    std::shared_ptr<MelvoStreamerDelegate> delegate = delegate_;
    pf::DispatchQueue::main().async([delegate] { delegate->next(); });
  }
  connLostTime_.reset();
  adCutOffByConnLoss_ = false;
}

// ---------------------------------------------------------------- reports of the players

bool MelvoStreamer::isStaleReport(const MelvoPlayer& player) const {
  if (!isLocalItem() && !player.mediaUrl.empty() && !currentlyPlayingAudioUrl.empty() &&
      player.mediaUrl != currentlyPlayingAudioUrl) {
    return true;
  }
  return player.assetFetchPending;
}

void MelvoStreamer::markLocalItemLoaded() {
  avFakeBuffeWhileDecrypting = false;
  avAudioPlayerLoading = false;
  currentlyPlayingCachedSongDeleted = false;
  avAudioPlayerLoadedOnce = true;
}

void MelvoStreamer::performPendingSeek() {
  if (!seekTimeRequested || !mainPlayer_) return;
  seekTimeRequested = false;
  const auto& item = mainPlayer_->currentItem();
  if (!item || item->status() != pf::PlayerItemStatus::ReadyToPlay) return;
  mainPlayer_->seekToTime(wholeSeconds(requestedSeekTime), pf::MediaTime::zero(), pf::MediaTime::zero(), nullptr);
}

void MelvoStreamer::playerItemDidReachEnd(const pf::Notification&, MelvoPlayer& player) {
  if (isMain(player)) {
    playerErrorCount_ = 0;
    endedWhilePaused_ = playerItemState() == StreamerStatePaused;
    setState(StreamerStateStopped);
    // The item stands at its end until the next one is current (or the queue has ended there).
    StreamerAudioSession::writeRateAndElapsed(0, endPosition(player));
    // The item's end is logged before the queue moves on: the next item starts inside the
    // delegate's call, and the events must carry the ended item, not that one.
    const Value ended = songIdParams();
    logEvent(kMediaEnd, ended.is_null() ? nullptr : &ended);
    const Value data = getPlayingMediaEventData(&player);
    logEvent(kMediaUnload, &data);
    if (delegate_) delegate_->handleStreamerFinished();
  } else if (isLooping(player)) {
    if (loopingClipMayPlay()) playNextShortie();
  }
}

// A stall, an empty buffer or a player no longer likely to keep up: the main player waits
// unless the user paused it; the ads player waits.
void MelvoStreamer::reportWaiting(MelvoPlayer& player) {
  if (isMain(player)) {
    if (playerItemState() == StreamerStatePaused) return;
    setState(StreamerStateWaiting);
    // Nothing plays while the data is awaited: the time shown stands where the player's does.
    StreamerAudioSession::writeRateAndElapsed(0, getStreamingProgress());
    if (delegate_) delegate_->handleStreamerPlay();
  } else if (isAds(player)) {
    setAdsState(StreamerStateWaiting);
  }
}

void MelvoStreamer::playerItemDidStall(const pf::Notification&, MelvoPlayer& player) { reportWaiting(player); }

double MelvoStreamer::endPosition(const MelvoPlayer& player) const {
  const double current = player.currentTime().secondsOrNaN();
  const double at = std::isfinite(current) ? current : 0;
  const auto& item = player.currentItem();
  const double length = item ? item->duration().secondsOrNaN() : 0;
  return std::isfinite(length) ? std::max(at, length) : at;
}

double MelvoStreamer::failedItemPosition(const MelvoPlayer& player) const {
  // A resumed item that failed before it reached its point keeps that point.
  if (seekTimeRequested) return requestedSeekTime;
  // An item whose asset failed never went into the player, which still holds the item before
  // it, at that item's time.
  const auto& item = player.currentItem();
  if (!item || item->asset() != player.assets) return 0;
  const double seconds = player.currentTime().secondsOrNaN();
  return std::isfinite(seconds) ? seconds : 0;
}

bool MelvoStreamer::playerItemDidFail(const pf::MediaError& error, MelvoPlayer& player) {
  // The muted clip behind a song is no item of the queue: its failure (the clip stalled with the
  // song's own load on a slow service) is not the song's, which has its own report and alert if
  // it fails too. The clip goes without a word: one failure, one alert.
  if (isLooping(player)) {
    pf::logInfo(kStreamerTransportLogDomain, "the clip behind the song did not play: " + error.localizedDescription);
    playerDidErrorOccured(error, player);
    return false;
  }
  if (!isMain(player)) return true;
  const double position = failedItemPosition(player);
  // The service may be restarting: the item loads again for a while before anything is said.
  if (error.isConnectionFailure() && retryUnreachable(position)) return false;
  // The delegate may fetch the item's record again and load its fresh address; the failure
  // waits meanwhile, shown as loading.
  if (delegate_ && delegate_->handleStreamerItemFailed(error)) {
    heldFailure_ = HeldFailure{std::static_pointer_cast<MelvoPlayer>(player.shared_from_this()), error, loadGeneration_,
                               position};
    resumePoint_ = ResumePoint{currentPlayingSongPid, position};
    setState(StreamerStateWaiting);
    delegate_->handleStreamerPlay();
    return false;
  }
  noteFailure(player, error, position);
  return true;
}

bool MelvoStreamer::retryUnreachable(double position) {
  const pf::MonotonicTime now = monotonicNow();
  // A new outage: the first of this item, or one after it played on a good while since the last.
  if (!unreachableRetry_ || unreachableRetry_->songId != currentPlayingSongPid ||
      position > unreachableRetry_->position + kUnreachableRetrySeconds) {
    unreachableRetry_ = UnreachableRetry{currentPlayingSongPid, now, kUnreachableFirstRetry, position};
  }
  UnreachableRetry& retry = *unreachableRetry_;
  if ((now - retry.since).inSeconds() + retry.wait > kUnreachableRetrySeconds) {
    unreachableRetry_.reset();
    return false;
  }
  pf::logInfo(kStreamerTransportLogDomain, "the service could not be reached; the item loads again in " +
                                               std::to_string(retry.wait) + " s");
  const double wait = retry.wait;
  retry.wait = std::min(retry.wait * 2, kUnreachableLongestRetry);
  resumePoint_ = ResumePoint{currentPlayingSongPid, position};
  // Shown as loading meanwhile.
  setState(StreamerStateWaiting);
  if (delegate_) delegate_->handleStreamerPlay();
  const std::uint64_t load = loadGeneration_;
  std::weak_ptr<MelvoStreamer> weak = weak_from_this();
  retryTimer_ = pf::Timer::scheduled(wait, false, [weak, load](pf::Timer&) {
    auto self = weak.lock();
    // Another load (the user chose something else, or stopped) ends the retries.
    if (!self || self->loadGeneration_ != load || !self->unreachableRetry_) return;
    if (self->retryHeldByPause_) {
      self->retryOnPlay_ = true;
      return;
    }
    self->loadAgainAfterUnreachable();
  });
  return true;
}

void MelvoStreamer::loadAgainAfterUnreachable() {
  retryOnPlay_ = false;
  retryingLoad_ = true;
  // The same item again: what its first load learnt stays (a clip that did not play, a video
  // stream without pictures), and the clip behind it, which the load drops, plays again. The
  // song came back after a stall without its clip, yet showing as one: the clip's empty ground
  // (or its thumbnail) and no art.
  const bool withoutPicture = videoWithoutPicture;
  const bool clip = hasLoopingVideo;
  const bool shortie = hasShortie;
  const bool partner = hasThirdPartyVideos;
  const Value clips = currentlyPlayingLoopingVideoData;
  const std::size_t clipIndex = currentlyPlayingLoopingVideoIndex;
  // At the user's bitrate, as the queue loads an item (a load keeps the variant it chose).
  setAudioQualityBitrate(UserData::getUserSelectedBitrate());
  reloadSong();
  retryingLoad_ = false;
  videoWithoutPicture = withoutPicture;
  // As any clip: only while videos are on and online, and only behind a load that began (one
  // that failed at once left the item stopped).
  const bool loading = playerItemState() == StreamerStateWaiting;
  const bool clipsShown = !display_context::isInOfflineMode() && display_context::isVideoEnabled();
  if (clip && loading && clipsShown && clips.is_array() && clipIndex < clips.size()) {
    hasShortie = shortie;
    hasThirdPartyVideos = partner;
    hasLoopingVideo = true;
    currentlyPlayingLoopingVideoData = clips;
    currentlyPlayingLoopingVideoIndex = clipIndex;
    playLoopingVideo(clips[clipIndex]);
  }
  if (delegate_) delegate_->handleStreamerReloaded();
}

void MelvoStreamer::noteFailure(MelvoPlayer& player, const pf::MediaError& error, double position) {
  std::erase_if(failures_, [](const ItemFailure& f) { return f.player.expired(); });
  failures_.push_back({std::static_pointer_cast<MelvoPlayer>(player.shared_from_this()), loadGeneration_,
                       currentPlayingSongPid});
  // A lost connection keeps the item and where it stopped: played again, it goes on from there.
  resumePoint_ = error.isConnectionFailure() ? std::optional(ResumePoint{currentPlayingSongPid, position}) : std::nullopt;
  // The player goes with its item (the next load makes a new one); kept alive until the report
  // is over, since the caller is that player.
  std::shared_ptr<MelvoPlayer> dropped = std::move(mainPlayer_);
  setState(StreamerStateStopped);
  if (delegate_) delegate_->handleStreamerFailed();
  pf::DispatchQueue::main().async([dropped] {});
}

void MelvoStreamer::reportHeldFailure() {
  std::optional<HeldFailure> held = std::exchange(heldFailure_, std::nullopt);
  if (!held || held->load != loadGeneration_ || held->player != mainPlayer_) return;
  noteFailure(*held->player, held->error, held->position);
  held->player->reportError(held->error);
}

void MelvoStreamer::playerDidErrorOccured(const pf::MediaError& error, MelvoPlayer& player) {
  if (isMain(player)) noteFailure(player, error, failedItemPosition(player));  // reported without a note
  const auto noted = std::find_if(failures_.begin(), failures_.end(),
                                  [&](const ItemFailure& f) { return f.player.lock().get() == &player; });
  if (noted != failures_.end()) {
    const ItemFailure failure = *noted;
    failures_.erase(noted);
    ++playerErrorCount_;
    const Value params{{"songid", failure.songId},
                       {"error_msg", error.localizedFailureReason},
                       {"error_code", error.code}};
    logEvent(kMediaFailed, &params);
    // The user started something else while the alert showed: the queue stays with it. A lost
    // connection keeps the item, to be played again once the service answers.
    if (failure.load != loadGeneration_ || failure.stoppedSince || error.isConnectionFailure()) return;
    if (playerErrorCount_ < kErrorCap && delegate_) delegate_->handleStreamerFinished();
  } else if (isLooping(player)) {
    std::shared_ptr<MelvoPlayer> dropped = std::move(loopingPlayer_);
    // The song shows as the audio it is, its art where the clip would have been: the clip's
    // look with no clip was an empty ground (or the clip's thumbnail) under no art.
    hasLoopingVideo = false;
    videoWithoutPicture = true;
    if (delegate_) delegate_->handleStreamerVideoWithoutPicture();
    pf::DispatchQueue::main().async([dropped] {});
  } else if (isAds(player)) {
    std::shared_ptr<MelvoPlayer> dropped = std::move(adsPlayer_);
    setAdsState(StreamerStateStopped);
    if (showingMidrollAd) {
      endAd();
    } else {
      audioAdPlaying = false;
      adsTimerRunning_ = false;
      if (delegate_) delegate_->handleStreamerFinished();
    }
    pf::DispatchQueue::main().async([dropped] {});
  }
}

void MelvoStreamer::playerStatusReadyToPlayforAudio(MelvoPlayer& player) {
  if (isMain(player)) {
    const auto& item = player.currentItem();
    if (!item) return;
    const auto ranges = item->loadedTimeRanges();
    const double loaded = ranges.empty() ? 0 : std::trunc(static_cast<float>(ranges.front().duration));
    const unsigned state = playerItemState();
    if (loaded < 1 || state == StreamerStatePaused || state == StreamerStateStopped) return;
    if (isStaleReport(player)) return;
    if (isLocalItem() || item->isPlaybackLikelyToKeepUp()) {
      markLocalItemLoaded();
      playerErrorCount_ = 0;
      playPlayer();
      writeNowPlayingInfo(songData);
    }
    performPendingSeek();
  } else if (isLooping(player)) {
    if (loopingClipMayPlay()) player.play();
  } else if (isAds(player)) {
    setAdsState(StreamerStatePlaying);
    player.play();
  }
}

void MelvoStreamer::playerStatusLikelyToKeepUp(bool likely, MelvoPlayer& player) {
  if (isMain(player)) {
    const auto& item = player.currentItem();
    if (!likely) {
      reportWaiting(player);
      return;
    }
    if (!item) return;
    if (item->status() == pf::PlayerItemStatus::ReadyToPlay) {
      const unsigned state = playerItemState();
      if (state == StreamerStatePaused || state == StreamerStateStopped || isStaleReport(player)) return;
      setState(StreamerStatePlaying);
      if (delegate_) delegate_->handleStreamerPlay();
      if (isLocalItem()) markLocalItemLoaded();
      playerErrorCount_ = 0;
      playPlayer();
      performPendingSeek();
    } else if (item->status() == pf::PlayerItemStatus::Failed) {
      setState(StreamerStateFailedKeepingUp);
      if (delegate_) delegate_->handleStreamerPlay();
    }
  } else if (isLooping(player)) {
    if (loopingClipMayPlay() && likely && player.currentItem() &&
        player.currentItem()->status() == pf::PlayerItemStatus::ReadyToPlay) {
      player.play();
    }
  } else if (isAds(player)) {
    if (!likely) {
      setAdsState(StreamerStateWaiting);
      return;
    }
    const auto* mainItem = mainPlayer_ ? mainPlayer_->currentItem().get() : nullptr;
    if (mainItem && mainItem->status() == pf::PlayerItemStatus::ReadyToPlay) {
      setAdsState(StreamerStatePlaying);
      player.play();
    } else if (mainItem && mainItem->status() == pf::PlayerItemStatus::Failed) {
      setAdsState(StreamerStateFailedKeepingUp);
    }
  }
}

void MelvoStreamer::playerStatusBufferEmptyforAudio(MelvoPlayer& player) { reportWaiting(player); }

void MelvoStreamer::playerReadyToPlayHandling(MelvoPlayer& player) {
  if (isMain(player)) {
    if (!seekTimeRequested && playerItemState() != StreamerStatePaused) {
      if (SongUtil::isLongFormContent(songData)) {
        setPlayerSpeed(static_cast<int>(podcastSpeedIndex()));
        // Starting at the podcast speed does not end the wait: a ready report does.
        setState(StreamerStateWaiting);
      } else {
        player.play();
      }
    }
    writeNowPlayingInfo(songData);
    // Its tracks are known now: a video item without a video stream shows as audio.
    if (hasVideo && !player.assetHasVideo()) {
      videoWithoutPicture = true;
      if (delegate_) delegate_->handleStreamerVideoWithoutPicture();
    }
  } else if (isLooping(player)) {
    if (delegate_) delegate_->handleStreamerVideoUIHandling(player.videoLayer);
    if (loopingClipMayPlay()) player.play();
  } else if (isAds(player)) {
    player.play();
    setAdsState(StreamerStateAdHanded);
  }
}

}  // namespace melvo
