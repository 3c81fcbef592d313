/*
 * Plays one caller-tune preview on its own player while the main playback is held back. A caller
 * hands over the link with setNewTune, then play pauses the main streamer, starts loading and
 * leaves the state at buffering; the player's ready callback turns that into sound. Pause, end of
 * item and failure share their closing steps: announce the pause, clear the shared preview flag,
 * then hand the main playback back if play was told to continue. flushPlayerData hands it back
 * whatever play was told.
 */
#include "callertunes/vek_tune_player.h"

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "dialogs/app_alert.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "playback/melvo_streamer.h"
#include "playback/streamer_audio_session.h"
#include "platform/av/audio_session.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {
namespace pf = platform;
constexpr const char* kStartTsKey = "start_ts";
constexpr const char* kTotalPlaytimeKey = "total_playtime";
constexpr const char* kErrorMsgKey = "error_msg";
constexpr const char* kErrorCodeKey = "error_code";
constexpr const char* kScreenNameKey = "screen_name";
constexpr const char* kEventParamsKey = "event_params";
constexpr int kInterruptionBegan = 1;

Value objectOr(const Value& value) { return value.is_object() ? value : Value::object(); }
}  // namespace

bool vek_tune_audio::interruptionPauses(const pf::Notification& notification) {
  AppDelegatePort* app = Util_n::appDel();
  if (app == nullptr || !app->didAppEnteredForegroundAtleastOnce()) return false;
  return Util_n::intFrom(Util::get(notification.userInfo, pf::kAudioSessionInterruptionTypeKey)) == kInterruptionBegan;
}

// Both conditions are needed: a new device arriving also changes the route, and losing one device
// may leave an output other than the speaker, where the preview may go on.
bool vek_tune_audio::lostRouteToSpeaker(const pf::Notification& notification) {
  const auto reason = Util_n::intFrom(Util::get(notification.userInfo, pf::kAudioSessionRouteChangeReasonKey));
  if (reason != pf::AudioSessionRouteChangeReasonOldDeviceUnavailable) return false;
  const auto route = pf::AudioSession::sharedInstance().currentRoute();
  // The port's type names the device; its name is only what a person is shown.
  return !route.outputs.empty() && route.outputs.front().portType == pf::kAudioSessionPortBuiltInSpeaker;
}

VekTunePlayer::VekTunePlayer(pf::World& world) : world_(world) {
  // The wall time goes into the event data; the monotonic reading measures durations, which a
  // changed system clock must not distort.
  startTS = world.clock().now();
  startMonotonic_ = world.clock().monotonicTime();
}

VekTunePlayer::~VekTunePlayer() = default;

VekTunePlayer& VekTunePlayer::shared() { return pf::World::current().service<VekTunePlayer>(); }

void VekTunePlayer::setNewTune(const std::string& vlink) {
  // The old link must be saved before it is overwritten. Setting A and then B leaves oldVlink A
  // and currentVink B; setting B again makes both B, and play then posts no VekTuneSet.
  oldVlink = currentVink;
  currentVink = vlink;
}

void VekTunePlayer::post(const char* name, const char* key, const std::string& link) {
  world_.notifications().post(name, nullptr, Value{{key, link}});
}

void VekTunePlayer::setPreviewFlag(bool playing) { StreamerAudioSession::shared().vekTunePreviewPlaying = playing; }

void VekTunePlayer::setupVekTunePlayer() {
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  // One observation each, however many plays run before a flush.
  std::weak_ptr<VekTunePlayer> weak = weak_from_this();
  // The observers hold the player weakly, so they neither keep it alive nor reach it after
  // destruction. This needs a shared_ptr to own the instance; otherwise the weak pointer is empty
  // and the handlers do nothing.
  auto& center = world_.notifications();
  if (!interruptionToken_) {
    interruptionToken_ = center.addObserver(pf::kAudioSessionInterruptionNotification, nullptr,
                                            [weak](const pf::Notification& n) {
                                              if (auto self = weak.lock()) self->handleInterruption(n);
                                            });
  }
  if (!routeToken_) {
    routeToken_ = center.addObserver(pf::kAudioSessionRouteChangeNotification, nullptr,
                                     [weak](const pf::Notification& n) {
                                       if (auto self = weak.lock()) self->routeChanged(n);
                                     });
  }
  // wasPlaying is set here but not cleared: a second preview finds the main playback already
  // paused and must still remember that it ran before the first.
  if (streamer.isPlaying()) {
    streamer.pausePlayback();
    wasPlaying = true;
  }
  playerState = VTPlayerState::playerPaused;
  if (!backgroundToken_) {
    backgroundToken_ = center.addObserver(kBackgroundNotification, nullptr, [weak](const pf::Notification&) {
      if (auto self = weak.lock()) self->appEnteredBackground();
    });
  }
}

void VekTunePlayer::play(const VTPlayerEventRespondable* responder, bool continuePlayback) {
  continuePlaybackAfterCompletion = continuePlayback;
  setupVekTunePlayer();
  playerState = VTPlayerState::playerBuffering;
  // Setup has already paused the main playback by now, so this branch goes through pause, which
  // gives it back when continuing.
  if (currentVink.empty()) {
    AppAlert::getSingleton().simpleAlert(kNoLinkError, kErrorToastType);
    pause(responder);
    return;
  }
  // Carries the link being replaced, so that its row can react. For the first tune after a flush
  // oldVlink is empty, and the notification goes out with empty text.
  if (oldVlink != currentVink) post(kVekTuneSet, kOldVlinkKey, oldVlink);
  if (vekTuneStreamer) {
    vekTuneStreamer->pause();
    vekTuneStreamer->replaceCurrentItem(nullptr);
  } else {
    vekTuneStreamer = MelvoPlayer::create();
    vekTuneStreamer->delegate = std::static_pointer_cast<MelvoPlayerDelegate>(shared_from_this());
  }
  vekTuneStreamer->fetchAssetsWithUrl(currentVink, PlayerMediaTypeAudio);
  // The origin of the play time is the start of loading, so total_playtime includes buffering.
  startTS = world_.clock().now();
  startMonotonic_ = world_.clock().monotonicTime();
  if (responder != nullptr) {
    Value params = objectOr(responder->eventParams());
    params[kStartTsKey] = startTS;
    eventHandlerBotSrc = objectOr(responder->bottomSource());
    eventHandlerEventParams = params;
    eventHandlerSectionDetails = objectOr(responder->sectionDetails());
    handleEvent(Event::start, *eventHandlerBotSrc, params, *eventHandlerSectionDetails);
  }
  setPreviewFlag(true);
}

void VekTunePlayer::playerStatusReadyToPlayforAudio(MelvoPlayer&) {
  // A pause that came while the item loaded leaves the preview paused and silent.
  if (playerState != VTPlayerState::playerBuffering) return;
  const bool previewing = StreamerAudioSession::shared().vekTunePreviewPlaying;
  post(kVekTuneWillPlay, kVlinkKey, currentVink);
  playerState = VTPlayerState::playerPlaying;
  if (previewing && vekTuneStreamer) vekTuneStreamer->play();
}

// With a null responder, as for interruptions and backgrounding, no analytics event is sent. The
// notification is posted even if the preview was already paused.
void VekTunePlayer::pause(const VTPlayerEventRespondable* responder) {
  post(kVekTunePaused, kVlinkKey, currentVink);
  playerState = VTPlayerState::playerPaused;
  if (vekTuneStreamer && vekTuneStreamer->rate() != 0) vekTuneStreamer->pause();
  if (responder != nullptr) {
    // Builds on the params stored by play. With the origin at 100 s and a pause at 112 s,
    // total_playtime is 12; a second pause at 120 s overwrites it with 20, as the origin does not
    // move.
    Value params = eventHandlerEventParams.value_or(Value::object());
    params[kTotalPlaytimeKey] = (world_.clock().monotonicTime() - startMonotonic_).inSeconds();
    eventHandlerBotSrc = objectOr(responder->bottomSource());
    eventHandlerEventParams = params;
    eventHandlerSectionDetails = objectOr(responder->sectionDetails());
    handleEvent(Event::pause, *eventHandlerBotSrc, params, *eventHandlerSectionDetails);
  }
  setPreviewFlag(false);
  handOverIfContinuing();
}

void VekTunePlayer::handOverIfContinuing() {
  // Without continue, the main playback stays paused and the session stays observed until a flush
  // or a later preview that continues.
  if (!continuePlaybackAfterCompletion) return;
  stopObservingSession();
  resumeMainPlayback();
}

void VekTunePlayer::stopObservingSession() {
  interruptionToken_.reset();
  routeToken_.reset();
}

void VekTunePlayer::resumeMainPlayback() {
  if (wasPlaying) MelvoStreamer::getInstance().resumePlayback();
  // Cleared so that a second handover, such as a flush after a finished preview, does not resume
  // playback that was paused in the meantime.
  wasPlaying = false;
}

void VekTunePlayer::playerItemDidReachEnd(const pf::Notification&, MelvoPlayer&) {
  post(kVekTunePaused, kVlinkKey, currentVink);
  playerState = VTPlayerState::playerPaused;
  setPreviewFlag(false);
  handOverIfContinuing();
}

void VekTunePlayer::playerDidErrorOccured(const pf::MediaError& error, MelvoPlayer&) {
  post(kVekTunePaused, kVlinkKey, currentVink);
  if (vekTuneStreamer) vekTuneStreamer->disposePlayer();
  playerState = VTPlayerState::playerDisposed;
  if (eventHandlerBotSrc && eventHandlerEventParams && eventHandlerSectionDetails) {
    // Works on a copy: the error fields must not stay in the stored params, or a later pause event
    // would carry them.
    Value params = *eventHandlerEventParams;
    if (!error.localizedDescription.empty()) {
      params[kErrorMsgKey] = error.localizedDescription;
    } else {
      params.erase(kErrorMsgKey);
    }
    params[kErrorCodeKey] = error.code;
    handleEvent(Event::failure, *eventHandlerBotSrc, params, *eventHandlerSectionDetails);
  }
  setPreviewFlag(false);
  // A list cell's preview hands the main playback back when it fails, as when it ends.
  handOverIfContinuing();
}

void VekTunePlayer::flushPlayerData() {
  // Posted first, while currentVink still names the row that has to show the pause.
  post(kVekTunePaused, kVlinkKey, currentVink);
  currentVink.clear();
  oldVlink.clear();
  if (vekTuneStreamer) vekTuneStreamer->disposePlayer();
  playerState = VTPlayerState::playerDisposed;
  setPreviewFlag(false);
  stopObservingSession();
  resumeMainPlayback();
  eventHandlerBotSrc.reset();
  eventHandlerEventParams.reset();
  backgroundToken_.reset();
}

void VekTunePlayer::appEnteredBackground() { pause(nullptr); }

void VekTunePlayer::handleInterruption(const pf::Notification& notification) {
  if (vek_tune_audio::interruptionPauses(notification)) pause(nullptr);
}

void VekTunePlayer::routeChanged(const pf::Notification& notification) {
  if (vek_tune_audio::lostRouteToSpeaker(notification)) pause(nullptr);
}

void VekTunePlayer::handleEvent(Event kind, const Value& bottomSource, const Value& eventParams,
                                const Value& sectionDetails) {
  const Value dict{{kEventParamsKey, eventParams}};
  const Value* screen = Util::get(bottomSource, kScreenNameKey);
  const std::string screenName = screen != nullptr && screen->is_string() ? screen->get<std::string>()
                                                                          : std::string(kDefaultScreenName);
  // Held in a local because the next call is given its raw pointer.
  const auto parent = Util_n::currentTrackedScreen();
  const Value tracking =
      Util_n::appendBottomSourceToDict(&dict, &sectionDetails, &bottomSource, parent.get(), screenName);
  const char* name = kind == Event::start ? kStartEvent : kind == Event::pause ? kPauseEvent : kFailureEvent;
  Util_n::trackPageView(name, tracking.is_null() ? nullptr : &tracking);
}

}  // namespace melvo
