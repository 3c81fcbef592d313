// The play queue's status services: the playback rate and position in the now-playing info
// centre, the external outputs behind the speaker button, the reset on log-out, a queue saved
// as a playlist, and the application-state hooks.
#include <exception>
#include <string>

#include "content/playlist_util.h"
#include "foundation/value_guards.h"
#include "platform/av/audio_session.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "playback/streamer_audio_session.h"

namespace melvo {
namespace {

constexpr std::string_view kStatusDomain = "playback.status";
constexpr const char* kStatusKey = "status";

// Asks the audio session for its current route on each call, so the answer is never cached here.
// One output matching one of the given port types is enough; a route without outputs gives false.
bool routeHas(const std::initializer_list<const char*>& portTypes) {
  const auto route = platform::AudioSession::sharedInstance().currentRoute();
  for (const auto& output : route.outputs) {
    for (const char* type : portTypes) {
      if (output.portType == type) return true;
    }
  }
  return false;
}

}  // namespace

// Route changes and interruptions share one handler, since both end in the same re-reading of the
// route. The handlers capture this, so the registrations kept in observers_ must not outlive the
// player.
void PlayerLogic::addStatusObservers() {
  auto& center = world_.notifications();
  auto route = [this](const platform::Notification& n) { audioRouteUpdate(n); };
  observers_.push_back(center.addObserver(platform::kAudioSessionRouteChangeNotification, nullptr, route));
  observers_.push_back(center.addObserver(platform::kAudioSessionInterruptionNotification, nullptr, route));
  observers_.push_back(center.addObserver(kChromecastNotification, nullptr,
                                          [this](const platform::Notification& n) { chromecastUpdate(n); }));
}

// ---------------------------------------------------------------- control centre


void PlayerLogic::updateControlCenter() {
  // Buffering counts as moving: the rate written is 1 while playing or buffering and 0 otherwise,
  // together with the streamer's own progress.
  const bool moving = isPlaying() || isBuffering();
  StreamerAudioSession::writeRateAndElapsed(moving ? 1 : 0, streamer_->getStreamingProgress());
}

// Writes the caller's position with a rate of 1.0 whatever the player's state; with update false
// nothing is written.
void PlayerLogic::updateControlCenterDetails(bool update, double position) {
  if (!update) return;
  StreamerAudioSession::writeRateAndElapsed(1.0, position);
}

// ---------------------------------------------------------------- speakers

bool PlayerLogic::isAirplayConnected() { return routeHas({platform::kAudioSessionPortAirPlay}); }

bool PlayerLogic::isBluetoothConnected() {
  return routeHas({platform::kAudioSessionPortBluetoothA2DP, platform::kAudioSessionPortBluetoothHFP,
                   platform::kAudioSessionPortBluetoothLE});
}

// A cast that is still connecting does not count here, although getSpeakerType already gives 3 for
// it.
bool PlayerLogic::speakersConnected() const {
  return airplayConnected_ || chromecastConnected_ || bluetoothConnected_;
}

// The order of the tests is the priority: with AirPlay connected and a cast connecting the result
// is 3, not 1.
int PlayerLogic::getSpeakerType() const {
  if (chromecastConnected_ || chromecastConnecting_) return 3;
  if (airplayConnected_) return 1;
  if (bluetoothConnected_) return 2;
  return 0;
}

std::string PlayerLogic::getSpeakerName() const {
  if (!speakersConnected()) return {};
  std::string name;
  // The route is consulted only for AirPlay or Bluetooth; with a cast alone its first output would
  // name some other device.
  if (airplayConnected_ || bluetoothConnected_) {
    const auto route = platform::AudioSession::sharedInstance().currentRoute();
    if (!route.outputs.empty()) name = route.outputs.front().portName;
  }
  if (!name.empty()) return name;
  if (airplayConnected_) {
    name = kAirPlayName;
  } else if (bluetoothConnected_) {
    name = kBluetoothName;
  }
  // Tested last, so the cast name replaces an AirPlay or Bluetooth fallback name, but not a port
  // name already returned above.
  if (chromecastConnected_) name = kChromecastName;
  return name;
}

// Re-reads the two route flags and leaves the cast flags to chromecastUpdate. The notification is
// posted even when nothing changed.
void PlayerLogic::updateSpeakerStatus() {
  airplayConnected_ = isAirplayConnected();
  bluetoothConnected_ = isBluetoothConnected();
  world_.notifications().post(kSpeakerUpdate);
}

void PlayerLogic::audioRouteUpdate(const platform::Notification& notification) {
  try {
    if (notification.userInfo.is_null()) return;
    if (notification.name == platform::kAudioSessionRouteChangeNotification ||
        notification.name == platform::kAudioSessionInterruptionNotification) {
      updateSpeakerStatus();
    }
  } catch (const std::exception& e) {
    platform::logDebug(kStatusDomain, std::string("route update: ") + e.what());
  }
}

void PlayerLogic::chromecastUpdate(const platform::Notification& notification) {
  try {
    if (notification.userInfo.is_null() || notification.name != kChromecastNotification) return;
    const Value* status = Util::get(notification.userInfo, kStatusKey);
    if (status == nullptr) return;
    // Cleared before the text is compared, so any status ends the connecting state and only
    // "connecting" sets it again. An unrecognised text leaves chromecastConnected_ as it was.
    chromecastConnecting_ = false;
    const std::string text = Util::checkAndReturnString(status);
    if (text == "unavailable" || text == "available") {
      chromecastConnected_ = false;
    } else if (text == "connecting") {
      chromecastConnected_ = false;
      chromecastConnecting_ = true;
    } else if (text == "connected") {
      chromecastConnected_ = true;
    }
    // Announces the cast change through the same kSpeakerUpdate as a route change, after the cast
    // flags are set.
    updateSpeakerStatus();
  } catch (const std::exception& e) {
    platform::logDebug(kStatusDomain, std::string("cast update: ") + e.what());
  }
}

// ---------------------------------------------------------------- log-out, saved queue, app state

void PlayerLogic::resetOnLogOut() {
  // Only a queue in mode 1 is cleared on log-out; in the other modes this method stops playback
  // without clearing the queue.
  if (playerMode_ == 1) clearQueueAndSave(false);
  stopPlayback();
  platform::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

// Links the queue to the playlist it was saved as, only for a save from the player whose reply has
// details with a playlist id. Otherwise queueobj_ stays unchanged.
void PlayerLogic::queueSaved(const Value& reply, bool fromPlayer) {
  const Value* details = Util::get(reply, "details");
  if (!Util::isNonEmptyDictionary(details) || !fromPlayer) return;
  if (PlaylistUtil::getIdForPlaylist(*details).empty()) return;
  // An existing object is reused and overwritten, so whoever shares it sees the playlist too.
  if (!queueobj_) queueobj_ = HistoryObject::make();
  queueobj_->setHistoryObject(details, HistoryEntryType::Playlist);
}

void PlayerLogic::enterForegroundState() { playback_ports::updateButtonStates(); }

void PlayerLogic::enterBackgroundState() { storeQueueData(); }

}  // namespace melvo
