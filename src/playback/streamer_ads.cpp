// The streamer's ads slot: the ads player, the ad flags and the list of mid-roll ad breaks.
#include <string>

#include "content/song_util.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"

namespace melvo {

namespace pf = platform;

namespace {

constexpr double kAdBreakSpacingSeconds = 30.0;
constexpr double kSeekBackAdWindowSeconds = 4.0;

// A break time: milliseconds as text or number, in seconds; nothing for anything else.
std::optional<double> breakSeconds(const Value& entry) {
  // std::stod throws on text that does not start with a number and on a value out of range; both
  // end as no time. The text 15000 gives 15.0 seconds.
  try {
    if (entry.is_number()) return entry.get<double>() / 1000.0;
    if (entry.is_string()) return std::stod(entry.get<std::string>()) / 1000.0;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

void MelvoStreamer::initializeAdsAudioPlayer() {
  adsPlayer_ = MelvoPlayer::create();
  adsPlayer_->adsPlaying = true;
  // The pointer is weak, so the ads player does not keep the streamer alive; it is empty unless a
  // shared_ptr already owns the streamer.
  adsPlayer_->delegate = weak_from_this();
}

void MelvoStreamer::playIntroAd(const std::string* url) {
  if (url == nullptr) return;
  audioAdPlaying = true;
  audioAdUrl = *url;
  loadAudioAd(*url);
  // The address is held only while the load is started; audioAdPlaying stays true after it.
  audioAdUrl.clear();
}

void MelvoStreamer::loadAudioAd(const std::string& url) {
  adsTimerRunning_ = true;
  if (adsPlayer_) {
    adsPlayer_->pause();
    setAdsState(StreamerStatePaused);
  }
  if (mainPlayer_) mainPlayer_->pause();
  setAdsState(StreamerStateWaiting);
  setupAudioSession();
  adsUrl_ = url;
  if (!adsPlayer_) initializeAdsAudioPlayer();
  adsPlayer_->fetchAssetsWithUrl(url, PlayerMediaTypeAudio);
  handleRemoteCommandCenterState(false);
  playerSeeked = false;
}

void MelvoStreamer::handleIMAAdsPlay(const std::string& url, const std::string& type) {
  if (adsPlayer_) {
    adsPlayer_->pause();
    setAdsState(StreamerStatePaused);
  }
  if (mainPlayer_) mainPlayer_->pause();
  // An empty type only pauses the players; a type other than audio counts as video.
  if (type == "audio") {
    audioAdUrl = url;
    audioAdPlaying = true;
  } else if (!type.empty()) {
    videoAdUrl = url;
    videoAdPlaying = true;
  }
  playerSeeked = false;
}

void MelvoStreamer::endAd() {
  showingMidrollAd = false;
  audioAdUrl.clear();
  videoAdUrl.clear();
  audioAdPlaying = false;
  videoAdPlaying = false;
  // Spacing counts from the end of the ad: this replaces the start time set by consumeAdbreak.
  lastAdBreakTime_ = monotonicNow();
  resumePlayback();
}

void MelvoStreamer::handleIMAAdsFinished() {
  // A mid-roll interrupted a song, so that song resumes; after another kind of ad the delegate
  // decides what follows.
  if (showingMidrollAd) {
    endAd();
    return;
  }
  audioAdPlaying = false;
  videoAdPlaying = false;
  if (delegate_) delegate_->handleStreamerFinished();
}

void MelvoStreamer::handleIMAAdsError() {
  if ((audioAdPlaying || videoAdPlaying) && showingMidrollAd) {
    endAd();
    return;
  }
  if (audioAdPlaying || videoAdPlaying) {
    adsTimerRunning_ = false;
    audioAdPlaying = false;
    videoAdPlaying = false;
  }
  if (delegate_) delegate_->handleStreamerFinished();
}

void MelvoStreamer::handleVEKAdsPlay() {
  if (adsPlayer_) {
    adsPlayer_->pause();
    setAdsState(StreamerStatePaused);
  }
  if (mainPlayer_) mainPlayer_->pause();
  playerSeeked = false;
}

void MelvoStreamer::setAdBreaks(const Value& breaks) {
  adBreaks_ = breaks.is_array() ? breaks : Value::array();
  passedAdBreaks_ = Value::array();
}

double MelvoStreamer::getNextAdBreakTimestamp() const {
  // The result 0 stands both for no pending break and for a first entry that does not read as a
  // time.
  if (adBreaks_.empty()) return 0;
  return breakSeconds(adBreaks_.front()).value_or(0);
}

Value MelvoStreamer::getPendingAdbreaks() const { return adBreaks_.empty() ? Value::array() : adBreaks_; }

// Moves each break at or before the given time to the passed list, then decides whether one is
// due. With breaks at 10 and 60 seconds and a time of 12, the first moves and the second stays
// pending, as does an entry that does not read as a time.
bool MelvoStreamer::checkAndUpdateIfAdbreakPassedAtTime(double seconds, bool playMidrollAd) {
  Value pending = Value::array();
  for (const Value& entry : adBreaks_) {
    const auto at = breakSeconds(entry);
    if (at && *at <= seconds) {
      passedAdBreaks_.push_back(entry);
    } else {
      pending.push_back(entry);
    }
  }
  adBreaks_ = std::move(pending);
  if (!playMidrollAd || passedAdBreaks_.empty()) return false;
  const double lastPassed = breakSeconds(passedAdBreaks_.back()).value_or(0);
  const bool spaced =
      !lastAdBreakTime_ || monotonicNow() - *lastAdBreakTime_ > pf::Duration::seconds(kAdBreakSpacingSeconds);
  // A seek may override the spacing, but only close behind the break: with the last passed break
  // at 60, a position of 63 still plays an ad and 65 does not.
  if (spaced ||
      (playerSeeked && lastPassed + kSeekBackAdWindowSeconds >= seconds)) {
    consumeAdbreak();
    return true;
  }
  return false;
}

void MelvoStreamer::consumeAdbreak() {
  showingMidrollAd = true;
  lastAdBreakTime_ = monotonicNow();
  // One ad uses up the latest passed break only; earlier ones stay and are announced ahead of the
  // pending ones.
  if (!passedAdBreaks_.empty()) passedAdBreaks_.erase(passedAdBreaks_.end() - 1);
  Value all = passedAdBreaks_;
  for (const Value& entry : adBreaks_) all.push_back(entry);
  Value info{{"adbreaks", all}};
  pf::DispatchQueue::main().async([info] {
    pf::World::current().notifications().post(kAdConsumedNotification, nullptr, info);
  });
}

void MelvoStreamer::updateAdBreaksSeekingBackward(double seconds) {
  if (passedAdBreaks_.empty()) return;
  const auto last = breakSeconds(passedAdBreaks_.back());
  if (!last || *last <= seconds) return;
  // The passed breaks go back in front of the pending ones, which keeps their order.
  Value merged = passedAdBreaks_;
  for (const Value& entry : adBreaks_) merged.push_back(entry);
  adBreaks_ = std::move(merged);
  passedAdBreaks_ = Value::array();
}

int MelvoStreamer::shouldBreakSlot(const Value& song) const {
  // The || binds tighter than the conditional, so either condition alone gives 1.
  return SongUtil::isLongFormContent(song) || lastMediaMusicPlus ? 1 : 3;
}

}  // namespace melvo
