/*
 * Plays one song or video at a time through a main player, with a muted looping clip behind a song
 * and a separate player for ads. loadSong takes a streamed item and loadCachedSong a downloaded
 * file; both stop the old item, reset its flags and, once the address proves usable, hand it to
 * the main player's fetchAssetsWithUrl. On the way loadSong deciphers the address and
 * getBitrateUrl picks the variant. The state and position queries read whichever player is in
 * charge. loadGeneration_ ties queued work to the load that queued it.
 */
#include "playback/melvo_streamer.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "content/display_context.h"
#include "content/media_util.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "foundation/ciphers.h"
#include "foundation/value_guards.h"
#include "platform/av/local_file_source.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"
#include "playback/player_logic.h"
#include "playback/streamer_timers.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/user_data.h"

namespace melvo {

namespace pf = platform;

namespace {

constexpr const char* kMelvoStreamerLogDomain = "playback.streamer";
// The colon belongs to the prefix: "https:" does not start with "http:", so the two schemes cannot
// be confused.
constexpr const char* kHttp = "http:";
constexpr const char* kHttps = "https:";
constexpr const char* kMp3 = ".mp3";
constexpr const char* kMp4 = ".mp4";
// bitrateVariant cuts exactly three characters when a stem ends in this, so the cut there must
// follow any change of this text.
constexpr const char* kStem96 = "_96";
constexpr const char* kShortieUrlKey = "media_url";
// Differs from the key above only in its capital letter; playLoopingVideo picks between them by
// hasThirdPartyVideos, so the two must not be merged.
constexpr const char* kPartnerClipUrlKey = "Media_url";
constexpr const char* kVideoIdKey = "video_id";
// Texts of an item whose stream address cannot be used.
constexpr const char* kUndecipherableReason = "The stream address could not be deciphered.";
constexpr const char* kInvalidUrlReason = "The stream address is not a playable http(s) media address.";
// Sent as error_code for both failure texts; only error_msg tells the two cases apart.
constexpr int kInvalidStreamUrlCode = -1100;

// A text shorter than the prefix is no error: compare clamps the length and the result is unequal.
bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool endsWith(const std::string& text, std::string_view suffix) {
  // The size test must come first: with a shorter text the unsigned subtraction would wrap and
  // compare would throw.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text matches at every position, so the loop below might never end.
  if (from.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again: "a" to "ab" turns "aa" into "abab" and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Judges the record itself, not the hasVideo flag, so it can be asked about a song that is not
// loaded.
bool isVideoRecord(const Value& song) { return MediaUtil_n::mediaType(song) == MelvoStreamer::kMediaTypeVideo; }

}  // namespace

MelvoStreamer::MelvoStreamer(pf::World& world) : world_(world) {
  audioQualityBitrate = UserData::getUserSelectedBitrate();
  avAudioBackgroundQueue_ = pf::DispatchQueue::serial(kAudioQueueLabel);
}

MelvoStreamer::~MelvoStreamer() {
  // The thread is told to end before its object is released.
  if (timerThread_) timerThread_->end();
  timerThread_.reset();
}

// The instance belongs to the current World, so a different World has its own streamer.
MelvoStreamer& MelvoStreamer::getInstance() { return pf::World::current().service<MelvoStreamer>(); }

pf::MonotonicTime MelvoStreamer::monotonicNow() const { return world_.clock().monotonicTime(); }

void MelvoStreamer::logEvent(const std::string& name, const Value* params) {
  if (delegate_) delegate_->logEvent(name, params);
}

Value MelvoStreamer::songIdParams() const {
  // Without an id the result is a null Value; callers turn that into a null pointer for logEvent,
  // so the event goes out without parameters rather than with an empty song id.
  if (currentPlayingSongPid.empty()) return Value();
  return Value{{"songid", currentPlayingSongPid}};
}

// Asked anew from songData each time instead of kept in a flag, so the answer changes as soon as a
// load replaces the record.
bool MelvoStreamer::isLocalItem() const { return SongUtil::localPathExistsForSong(songData); }

// ---------------------------------------------------------------- loading

void MelvoStreamer::cancelRetryTimer() {
  // The two flags go together with the timer; clearing the timer alone would leave a retry marked
  // as still wanted.
  retryOnPlay_ = false;
  retryHeldByPause_ = false;
  if (retryTimer_) retryTimer_->invalidate();
  retryTimer_.reset();
}

void MelvoStreamer::loadSong(const Value& song) {
  // Work queued by an earlier load compares its own copy of this number and gives up when they
  // differ, as the closure in failItem does. It therefore rises before anything else happens here.
  ++loadGeneration_;
  endedWhilePaused_ = false;
  // A load of the user's (not one again after an unreachable service) starts with no retries.
  if (!retryingLoad_) unreachableRetry_.reset();
  cancelRetryTimer();
  seekTimeRequested = false;
  heldFailure_.reset();
  resetProgressMark();
  // The unload event is built while the old item's record is still in songData and its player
  // still runs; stopPlayback and the new record come after it.
  if (mainPlayer_ && playerItemState() == StreamerStatePlaying) {
    const Value data = getPlayingMediaEventData();
    logEvent(kMediaUnload, &data);
  }
  stopPlayback();
  avAudioPlayerLoading = false;
  avFakeBuffeWhileDecrypting = false;
  adsFetching = false;
  remembered_interruption_type_ = 0;
  skipNextAdsCheck = false;
  setupAudioSession();
  enabledRemoteControlEvents();
  // These describe the former item. With hasLoopingVideo false, initializeLoopingAudioPlayer
  // creates no player until a clip method sets the flag again.
  hasVideo = false;
  videoWithoutPicture = false;
  audioAdPlaying = false;
  videoAdPlaying = false;
  hasLoopingVideo = false;
  hasShortie = false;
  hasThirdPartyVideos = false;
  currentlyPlayingLoopingVideoUrl.clear();
  currentlyPlayingLoopingVideoIndex = 0;
  currentlyPlayingLoopingVideoData = Value::array();
  // An ad of the former item must not outlive it, so its player is emptied and its state set to
  // stopped unless it already was.
  if (adsPlayer_ && adsplayerItemState() != StreamerStateStopped) {
    adsPlayer_->disposePlayer();
    setAdsState(StreamerStateStopped);
  }

  // The item is kept before its address is judged, so that a failure names it.
  songData = song.is_object() ? song : Value::object();
  currentPlayingSongPid = SongUtil::getIdForSong(songData);
  // The item whose stream was lost goes on where it stopped (the seek waits for the item).
  const std::optional<ResumePoint> resume = std::exchange(resumePoint_, std::nullopt);
  // The resume point counts only for the same, non-empty song id and from one second on: a stop at
  // 42.5 seconds is sought again, one at 0.4 seconds starts from the beginning. It was taken out
  // above, so a load of another song uses it up as well.
  const bool resumes = resume && !currentPlayingSongPid.empty() && resume->songId == currentPlayingSongPid &&
                       resume->seconds >= 1;
  // A video item has no form without its picture: it always plays as video.
  hasVideo = isVideoRecord(songData);
  std::optional<std::string> deciphered = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(songData));
  std::string url = deciphered.value_or("");
  // A set streamingEggUrl replaces the song's own address, even one that could not be deciphered,
  // and passes the same validity check.
  if (!streamingEggUrl.empty()) url = streamingEggUrl;
  if (url.empty() || !Util::isValidMediaUrl(url)) {
    failItem(url.empty() ? kUndecipherableReason : kInvalidUrlReason);
    return;
  }
  // Only the scheme is upgraded: an "http:" inside the path or query is part of the address.
  if (!startsWith(url, kHttps) && AppData::getSingleton().force_https() && startsWith(url, kHttp)) {
    url.replace(0, std::string_view(kHttp).size(), kHttps);
  }
  if (enableVekCDN) {
    const std::string primary = pf::Configuration::current().string(pf::settings::audioCdnHost);
    const std::string alternate = pf::Configuration::current().string(pf::settings::alternateAudioCdnHost);
    // An address that does not contain the primary host stays as it is.
    if (!primary.empty()) replaceAll(url, primary, alternate);
  }

  currentlyPlayingAudioUrl = url;
  // Kept as the base address from which getBitrateUrl derives its variants; only
  // currentlyPlayingAudioUrl takes on the variant's name.
  currentlyPlayingSongUrl = url;
  playerSeeked = false;
  dolby_content = MediaUtil_n::hasDolbyContent(songData) && AppData::getSingleton().dolby_enabled();
  writeNowPlayingInfo(songData);
  // A thread whose stop is pending counts as gone, hence the new start.
  if (!timerThread_ || timerStopPending_) startTimerThread();
  if (resumes) {
    // From here until the flag is cleared, getStreamingProgress answers the requested position
    // instead of the player's time.
    seekTimeRequested = true;
    requestedSeekTime = resume->seconds;
  }
  prepareForPlayback();
  const Value opened = songIdParams();
  logEvent(kMediaOpened, opened.is_null() ? nullptr : &opened);
  if (delegate_) delegate_->handleStreamerPlay();
}

void MelvoStreamer::failItem(const std::string& reason) {
  pf::logDebug(kMelvoStreamerLogDomain, "item not streamed: " + reason);
  // The count runs across loads, since loadSong does not reset it here; it is what ends a run of
  // bad items below.
  ++playerErrorCount_;
  setState(StreamerStateStopped);
  currentlyPlayingAudioUrl.clear();
  currentlyPlayingSongUrl.clear();
  const Value params{{"songid", currentPlayingSongPid}, {"error_msg", reason}, {"error_code", kInvalidStreamUrlCode}};
  logEvent(kMediaFailed, &params);
  // At the cap the failure is still logged, but the delegate is no longer asked to move on, so a
  // queue full of bad items comes to rest.
  if (playerErrorCount_ >= kErrorCap) return;
  // The queue moves on from the main loop, so a run of bad items never nests loads.
  std::weak_ptr<MelvoStreamer> weak = weak_from_this();
  // If another load starts before the main loop runs the closure, the numbers differ and the new
  // item is not skipped. The weak pointer keeps the closure from prolonging the streamer's life.
  const std::uint64_t generation = loadGeneration_;
  pf::DispatchQueue::main().async([weak, generation] {
    auto self = weak.lock();
    if (!self || self->loadGeneration_ != generation) return;
    if (self->delegate_) self->delegate_->handleStreamerFinished();
  });
}

void MelvoStreamer::initializeAudioPlayer() {
  mainPlayer_ = MelvoPlayer::create();
  // weak_from_this needs the streamer to be owned by a shared_ptr already; the weak link also
  // avoids an ownership cycle between player and streamer.
  mainPlayer_->delegate = weak_from_this();
  mainPlayer_->needEqualiserSupport = true;
  // The now-playing info describes this player's item: the desktop's controls count its time
  // only while it really plays (the info says rate 1 from the start of a load).
  pf::NowPlayingInfoCenter::defaultCenter().setPlayer(mainPlayer_);
}

void MelvoStreamer::prepareForPlayback() {
  assetFetchPending = true;
  if (!mainPlayer_) initializeAudioPlayer();
  if (playerItemState() == StreamerStatePlaying) {
    mainPlayer_->seekToTime(pf::MediaTime::zero(), nullptr);
    pausePlayerWithoutUpdatingMPInfo();
  }
  // Set before the delegate is told, so that a state query from its callback meets the new load
  // and not the item before.
  setState(StreamerStateWaiting);
  if (delegate_) delegate_->handleStreamerPlay();
  // The audio bitrate variants are files of the audio stream: a video keeps its own address.
  const std::string url = hasVideo ? currentlyPlayingSongUrl : getBitrateUrl(audioQualityBitrate);
  // Looks like a no-op but hands the stored flag to the player, which may have been created a few
  // lines above with its own flag still false.
  playerViewStatus(playerOpen);
  mainPlayer_->fetchAssetsWithUrl(url, playerMediaTypeOfItem());
}

int MelvoStreamer::playerMediaTypeOfItem() const {
  // With videos switched off in the settings a video item still plays with its picture, but
  // as the other video type, which counts no viewed-video time.
  if (hasVideo) return display_context::isVideoEnabled() ? PlayerMediaTypeVideo : PlayerMediaTypeVideoAlternate;
  // The pitch type is for long-form content; loadCachedSong sets this flag from the record.
  return lastMediaMusicPlus ? PlayerMediaTypeAudioTimeDomainPitch : PlayerMediaTypeAudio;
}

namespace {

// Steps shared by both bitrate rules: the network's override, the 320 rule and the variant of
// the URL. `chosen` receives the bitrate finally chosen; `mp3Number` formats the number.
std::string bitrateVariant(const std::string& url, int requested, const Value& song, int* chosen) {
  int bitrate = requested;
  // The network can lower the choice only when automatic bitrate is off and a user's choice is
  // stored; then 2G and CDMA use the default network bitrate.
  if (!UserData::getAutoBitrate() && pf::UserDefaults::standard().exists(MelvoStreamer::kUserSelectedBitrateDefault)) {
    const std::string type = AppDataState::getCurrentNetworkType();
    if (type == "2G" || type == "CDMA") bitrate = UserData::defaultNetworkBitrate();
  }
  // Asking for 320 or more needs a song that offers it; otherwise 160 is taken.
  if (bitrate >= 320 && !SongUtil::get320Kbps(song)) bitrate = 160;
  *chosen = bitrate;
  // Both cuts below take four characters off the end, so a shorter address is returned as it came.
  if (url.size() < 4) return url;
  std::string stem = url.substr(0, url.size() - 4);
  const std::string extension = url.substr(url.size() - 4);
  if (extension == kMp3) {
    // The mp3 variants are named by the mapped number, and 0 or 128 means the plain address. A
    // mapped 320 turns "a.mp3" into "a_320.mp3".
    bitrate = UserData::mappedAudioQualityFromAACToMP3(bitrate);
    *chosen = bitrate;
    if (bitrate == 0 || bitrate == 128) return url;
    return stem + "_" + std::to_string(bitrate) + extension;
  }
  if (extension == kMp4) {
    if (bitrate == 96 || bitrate == 0) return url;
    // The address may already name the 96 variant: at 160, "a_96.mp4" becomes "a_160.mp4", where
    // without the cut it would become "a_96_160.mp4".
    if (endsWith(stem, kStem96)) stem.resize(stem.size() - 3);
    return stem + "_" + std::to_string(bitrate) + extension;
  }
  // An address with some other ending has no variants and is played as given.
  return url;
}

}  // namespace

std::string MelvoStreamer::getBitrateUrl(int bitrate) {
  if (currentlyPlayingSongUrl.size() < 4) return {};
  // Songs without several bitrates and Dolby items play from the base address, and
  // audioQualityBitrate stays untouched.
  if (!SongUtil::getMulti_bitrateInfo(songData) || dolby_content) return currentlyPlayingSongUrl;
  int chosen = bitrate;
  // Derived from the base address, never from the previous variant, so a second call cannot stack
  // suffixes such as "_160_320".
  currentlyPlayingAudioUrl = bitrateVariant(currentlyPlayingSongUrl, bitrate, songData, &chosen);
  audioQualityBitrate = chosen;
  return currentlyPlayingAudioUrl;
}

// Leaves the streamer's state alone, and works for a song that is not loaded. An address that
// cannot be deciphered gives an empty string.
std::string MelvoStreamer::getBitrateUrlFromSong(int bitrate, const Value& song) const {
  const std::string url = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(song)).value_or("");
  int chosen = bitrate;
  return bitrateVariant(url, bitrate, song, &chosen);
}

void MelvoStreamer::loadCachedSong(const Value& song) {
  ++loadGeneration_;
  endedWhilePaused_ = false;
  heldFailure_.reset();
  resumePoint_.reset();
  enabledRemoteControlEvents();
  seekTimeRequested = false;
  resetProgressMark();
  if (mainPlayer_ && (playerItemState() == StreamerStateAdHanded || playerItemState() == StreamerStateWaiting)) {
    const Value data = getPlayingMediaEventData();
    logEvent(kMediaUnload, &data);
  }
  stopPlayback();
  resetSongAfterConnLost();
  remembered_interruption_type_ = 0;
  const std::string localPath = SongUtil::getLocalMediaPathForSong(song);
  // The record's path names one file of the song cache; anything else is not opened.
  const auto name = pf::Sandbox::confineName(localPath);
  // The check comes before songData is replaced, so a refused name loads nothing and no opened
  // event is logged.
  if (!name) return;
  const std::string path = pf::Sandbox::current().root().string() + kSongCacheFolder + *name;
  hasShortie = false;
  hasLoopingVideo = false;
  hasThirdPartyVideos = false;
  hasVideo = false;
  videoWithoutPicture = false;
  audioAdPlaying = false;
  videoAdPlaying = false;
  playerSeeked = false;
  songData = song.is_object() ? song : Value::object();
  lastMediaMusicPlus = SongUtil::isLongFormContent(songData);
  currentPlayingSongPid = SongUtil::getIdForSong(songData);
  // The plain path is kept here; only the player receives it in the form of a file URL.
  currentlyPlayingAudioUrl = path;
  currentlyPlayingSongUrl = path;
  writeCachedNowPlayingInfo(songData);
  // The downloaded file plays in place of the stream.
  avAudioPlayerLoading = true;
  // For a local item, isPlaying and isPaused answer false and isIdle true until loading is over
  // and this flag is set.
  avAudioPlayerLoadedOnce = false;
  currentlyPlayingCachedSongDeleted = false;
  if (!timerThread_ || timerStopPending_) startTimerThread();
  assetFetchPending = true;
  if (!mainPlayer_) initializeAudioPlayer();
  setState(StreamerStateWaiting);
  if (delegate_) delegate_->handleStreamerPlay();
  // Encoded, so that every name the song cache may hold comes back whole.
  mainPlayer_->fetchAssetsWithUrl(pf::fileUrlOfPath(path), lastMediaMusicPlus ? PlayerMediaTypeAudioTimeDomainPitch
                                                                              : PlayerMediaTypeAudio);
  const Value opened = songIdParams();
  logEvent(kMediaOpened, opened.is_null() ? nullptr : &opened);
}

void MelvoStreamer::switchAudioQuality(int bitrate) {
  // In these cases there is no running stream with bitrate variants to change, so the choice is
  // only stored for later loads.
  if (isLocalItem() || dolby_content || hasVideo || !mainPlayer_ ||
      (playerItemState() != StreamerStatePlaying && playerItemState() != StreamerStateWaiting)) {
    audioQualityBitrate = bitrate;
    UserData::setUserSelectedBitrate(bitrate);
    return;
  }
  // Read before stopPlayback, while the player still stands at the position to return to.
  const double position = getStreamerProgress();
  stopPlayback();
  audioQualityBitrate = bitrate;
  UserData::setUserSelectedBitrate(bitrate);
  if (currentlyPlayingSongUrl.empty()) return;
  if (!timerThread_ || timerStopPending_) startTimerThread();
  if (currentPlayingSongPid.empty()) currentPlayingSongPid = SongUtil::getIdForSong(songData);
  const Value opened = songIdParams();
  logEvent(kMediaOpened, opened.is_null() ? nullptr : &opened);
  if (delegate_) delegate_->handleStreamerPlay();
  seekTimeRequested = true;
  requestedSeekTime = position;
}

void MelvoStreamer::reloadSong() {
  // A copy, because loadSong takes a reference and overwrites songData along the way.
  const Value song = songData;
  loadSong(song);
}

void MelvoStreamer::songDeleted() {
  stopPlayback();
  // With the flag set, a local item no longer counts as playing, paused or valid, but as idle.
  if (isLocalItem()) currentlyPlayingCachedSongDeleted = true;
}

void MelvoStreamer::playerViewStatus(bool open) {
  // Remembered even without a player; prepareForPlayback passes it on later.
  playerOpen = open;
  if (mainPlayer_) mainPlayer_->playerOpen = open;
}

void MelvoStreamer::setMuted(bool muted, MelvoPlayer* player) {
  if (player) player->setMuted(muted);
}

std::string MelvoStreamer::getCurrentMediaURL() const {
  // Fewer than five characters are treated as no address.
  return currentlyPlayingAudioUrl.size() >= 5 ? currentlyPlayingAudioUrl : std::string();
}

std::string MelvoStreamer::getCurrentlyAudioFormat() const {
  const auto dot = currentlyPlayingSongUrl.rfind('.');
  // Goes by the last dot of the base address: "a_96.mp4" gives "mp4", and without a dot the result
  // is empty.
  return dot == std::string::npos ? std::string() : currentlyPlayingSongUrl.substr(dot + 1);
}

// ---------------------------------------------------------------- looping companion video

void MelvoStreamer::initializeLoopingAudioPlayer() {
  // Does nothing until hasLoopingVideo is set and creates the player once; later clips reuse it.
  if (!hasLoopingVideo || loopingPlayer_) return;
  loopingPlayer_ = MelvoPlayer::create();
  loopingPlayer_->delegate = weak_from_this();
  loopingPlayer_->setMuted(true);
}

void MelvoStreamer::playLoopingVideo(const Value& clip) {
  const Value* url = Util::get(clip, hasThirdPartyVideos ? kPartnerClipUrlKey : kShortieUrlKey);
  // A clip without an address leaves the current clip and its stored address as they were.
  if (!Util::isNonEmptyString(url)) return;
  currentlyPlayingLoopingVideoUrl = url->get<std::string>();
  // The clip plays muted behind the song; its end starts it again (playNextShortie), and its
  // player hands its layer to the screen once the item is in place.
  initializeLoopingAudioPlayer();
  if (!loopingPlayer_ || !Util::isValidMediaUrl(currentlyPlayingLoopingVideoUrl)) return;
  loopingPlayer_->setMuted(true);
  loopingPlayer_->fetchAssetsWithUrl(currentlyPlayingLoopingVideoUrl, PlayerMediaTypeVideo);
}

void MelvoStreamer::playShortieVideoforAudio(const Value& song) {
  initializeLoopingAudioPlayer();
  if (!Util::isNonEmptyDictionary(song) || isVideoRecord(song) || !MediaUtil_n::hasShortie(song) ||
      display_context::isInOfflineMode() || !display_context::isVideoEnabled()) {
    return;
  }
  currentlyPlayingLoopingVideoData = Value::array();
  const Value shortie = MediaUtil_n::getShortieData(song);
  if (!Util::isNonEmptyDictionary(shortie)) return;
  // A list of one, so playNextShortie restarts this clip instead of loading it again.
  currentlyPlayingLoopingVideoData.push_back(shortie);
  currentlyPlayingLoopingVideoIndex = 0;
  hasShortie = true;
  // Must be set before playLoopingVideo, which relies on initializeLoopingAudioPlayer to create
  // the player and gets none while this is false.
  hasLoopingVideo = true;
  playLoopingVideo(shortie);
}

void MelvoStreamer::playThirdPartyVideo(const Value& clips, const Value& song) {
  initializeLoopingAudioPlayer();
  if (!clips.is_array() || clips.empty() || !Util::isNonEmptyDictionary(song) || isVideoRecord(song) ||
      !MediaUtil_n::hasThirdPartyVideosData(songData) || display_context::isInOfflineMode() ||
      !display_context::isVideoEnabled()) {
    return;
  }
  currentlyPlayingLoopingVideoData = clips;
  const Value partnerData = MediaUtil_n::getThirdPartyVideosData(song);
  const Value* wanted = Util::get(partnerData, kVideoIdKey);
  currentlyPlayingLoopingVideoIndex = 0;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Value* id = Util::get(clips[i], kVideoIdKey);
    if (id == nullptr) {
      currentlyPlayingLoopingVideoIndex = 0;
      continue;
    }
    // The first clip whose id equals the partner data's id is chosen; without a match, or without
    // a wanted id, the index stays 0.
    if (wanted != nullptr && *id == *wanted) {
      currentlyPlayingLoopingVideoIndex = i;
      break;
    }
  }
  // Set before playLoopingVideo, which reads the address under the partner key only when this is
  // true.
  hasThirdPartyVideos = true;
  hasLoopingVideo = true;
  playLoopingVideo(clips[currentlyPlayingLoopingVideoIndex]);
}

void MelvoStreamer::playNextShortie() {
  const std::size_t count = currentlyPlayingLoopingVideoData.is_array() ? currentlyPlayingLoopingVideoData.size() : 0;
  if (count > 1) {
    // Wraps round at the end: with three clips, index 2 leads to (2 + 1) % 3 = 0.
    currentlyPlayingLoopingVideoIndex = (currentlyPlayingLoopingVideoIndex + 1) % count;
    if (loopingPlayer_) {
      loopingPlayer_->pause();
      loopingPlayer_->replaceCurrentItem(nullptr);
    }
    playLoopingVideo(currentlyPlayingLoopingVideoData[currentlyPlayingLoopingVideoIndex]);
    return;
  }
  currentlyPlayingLoopingVideoIndex = 0;
  if (loopingPlayer_) {
    // A single clip is still loaded, so it is rewound and started without another fetch.
    loopingPlayer_->seekToTime(pf::MediaTime::zero(), nullptr);
    loopingPlayer_->play();
  }
}

// ---------------------------------------------------------------- states

unsigned MelvoStreamer::getStreamerState() const {
  // The order is the rule: a pending decryption hides everything else, then a playing ad speaks
  // for the streamer, then the main player.
  if (avFakeBuffeWhileDecrypting) return StreamerStateWaiting;
  if (adPlays()) return adsplayerItemState();
  if (!mainPlayer_) return StreamerStateNoPlayer;
  return playerItemState();
}

bool MelvoStreamer::isPlaying() const {
  if (isLocalItem()) {
    if (avAudioPlayerLoading || currentlyPlayingCachedSongDeleted || !avAudioPlayerLoadedOnce) return false;
    return mainPlayer_ && playerItemState() == StreamerStatePlaying;
  }
  if (adPlays()) return adsplayerItemState() == StreamerStatePlaying;
  return mainPlayer_ && playerItemState() == StreamerStatePlaying;
}

bool MelvoStreamer::isPlayingOnlineSong() const { return !isLocalItem() && isPlaying(); }

bool MelvoStreamer::isWaiting() const {
  // A local file is never reported as waiting, even while it loads; isIdle answers true for that
  // time.
  if (isLocalItem()) return false;
  // Fetching an ad counts as waiting even before there is a main player.
  if (adsFetching) return true;
  if (!mainPlayer_) return false;
  if (adPlays() && adsplayerItemState() == StreamerStateWaiting) return true;
  return playerItemState() == StreamerStateWaiting;
}

bool MelvoStreamer::isPaused() const {
  if (isLocalItem()) {
    if (avAudioPlayerLoading || currentlyPlayingCachedSongDeleted || !avAudioPlayerLoadedOnce) return false;
    return mainPlayer_ && playerItemState() == StreamerStatePaused;
  }
  if (adPlays()) return adsplayerItemState() == StreamerStatePaused;
  return mainPlayer_ && playerItemState() == StreamerStatePaused;
}

bool MelvoStreamer::isIdle() const {
  if (isLocalItem() && (avAudioPlayerLoading || currentlyPlayingCachedSongDeleted || !avAudioPlayerLoadedOnce)) {
    return true;
  }
  if (adPlays()) return adsplayerItemState() == StreamerStatePaused;
  if (!mainPlayer_) return true;
  // Idle includes paused: a paused item gives true here and in isPaused.
  return playerItemState() == StreamerStatePaused;
}

bool MelvoStreamer::isStopping() const {
  if (!mainPlayer_) return adPlays() && adsplayerItemState() == StreamerStateStopped;
  return playerItemState() == StreamerStateStopped;
}

bool MelvoStreamer::isValid() const {
  if (isLocalItem()) return !currentlyPlayingCachedSongDeleted && mainPlayer_ != nullptr;
  return mainPlayer_ != nullptr || adsPlayer_ != nullptr;
}

bool MelvoStreamer::seekWasRequested() const {
  if (!SongUtil::getLocalMediaPathForSong(songData).empty() || !mainPlayer_) return false;
  // Goes by the waiting state of a streamed item; seekTimeRequested plays no part.
  return playerItemState() == StreamerStateWaiting;
}

// A pending stop counts as not running, the same reading by which the load methods decide to start
// the thread again.
bool MelvoStreamer::isTimerRunning() const { return timerThread_ && timerThread_->progressTimerExists() && !timerStopPending_; }

// ---------------------------------------------------------------- positions

namespace {
double seconds(const pf::MediaTime& time) {
  const double s = time.secondsOrNaN();
  // Unknown and endless times become 0, so callers can calculate with the result.
  return std::isfinite(s) ? s : 0;
}
}  // namespace

double MelvoStreamer::getStreamingProgress() const {
  if (!mainPlayer_) return 0;
  if (seekTimeRequested) return requestedSeekTime;
  // While a new item's asset loads the player still holds the item before it, at that item's
  // time (its end, after it played out): the new item has not started.
  const auto& item = mainPlayer_->currentItem();
  // The item counts only once it was built from the asset fetched last; until then the position is
  // 0.
  if (!item || item->asset() != mainPlayer_->assets) return 0;
  return seconds(mainPlayer_->currentTime());
}

// The player's raw time, without the pending seek or the asset check of getStreamingProgress.
double MelvoStreamer::getStreamerProgress() const { return mainPlayer_ ? seconds(mainPlayer_->currentTime()) : 0; }

double MelvoStreamer::getDuration() {
  // While an ad plays, the duration is the ad's.
  const MelvoPlayer* player = adPlays() ? adsPlayer_.get() : mainPlayer_.get();
  if (!player || !player->currentItem()) return 0;
  const pf::MediaTime duration = player->currentItem()->duration();
  if (!duration.isValid()) return 0;
  const double s = duration.secondsOrNaN();
  // An item with a valid but endless or unknown duration gives about 0.1, which keeps it apart
  // from the 0 of no item or an invalid duration.
  const double value = std::isfinite(s) ? s : static_cast<double>(0.1f);
  // Only the main item's duration is remembered; an ad's would overwrite it.
  if (player == mainPlayer_.get()) lastDuration_ = value;
  return value;
}

double MelvoStreamer::bufferedDuration() const {
  if (!mainPlayer_ || !mainPlayer_->currentItem()) return 0;
  const auto ranges = mainPlayer_->currentItem()->loadedTimeRanges();
  // The end position of the first loaded range, not its length: a range from 10 to 25 seconds
  // gives 25.
  return ranges.empty() ? 0 : ranges.front().end();
}

double MelvoStreamer::getBufferDuration() const { return mainPlayer_ ? mainPlayer_->playerItemBufferDuration() : 0; }

double MelvoStreamer::getAdsProgress() const { return adPlays() ? seconds(adsPlayer_->currentTime()) : 0; }

double MelvoStreamer::getSpeedValue(int index) {
  switch (index) {
    case 0: return 0.5;
    case 2: return 1.5;
    case 3: return 2.0;
    // Index 1 and any index outside 0 to 3 mean normal speed.
    default: return 1.0;
  }
}

pf::MediaTime MelvoStreamer::playerItemDuration() const {
  // Without a player the time is invalid rather than zero, so callers should test isValid before
  // they use it.
  if (!mainPlayer_) return pf::MediaTime::invalid();
  return mainPlayer_->playerItemDuration();
}

}  // namespace melvo
