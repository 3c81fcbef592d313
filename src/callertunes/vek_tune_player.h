#pragma once
// `VekTunePlayer`: the preview of one caller tune at a time (its `vlink`), through a player of
// its own beside the main playback. While a preview may sound it pauses the main playback
// (remembering whether it played) and sets the streamer's `vekTunePreviewPlaying`, which makes
// the lock-screen and headset commands answer 110. Every change is announced by the three
// notifications below, which the sheet's rows observe; every start, pause and failure with a
// responder is an analytics event.
//
// One instance per World (`shared()`), made on first use. Main thread only.
//
// Sound behaviour beyond the bare rules:
// - the audio-session and background observations are added once, however often play runs;
// - a preview paused while its item loads stays paused: no "VekTuneWillPlay", no sound;
// - a failed preview started with continue-playback gives the main playback back, as an ended
//   one does;
// - a lost route pauses when the first output's port type (not its display name) is the
//   built-in speaker.
#include <memory>
#include <optional>
#include <string>

#include "playback/melvo_player.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

// The audio-session rules both caller-tune previews pause by.
namespace vek_tune_audio {
// An interruption that began, once the application has been in the foreground.
bool interruptionPauses(const platform::Notification& notification);
// The old device went away and the first output left is the built-in speaker (by port type).
bool lostRouteToSpeaker(const platform::Notification& notification);
}  // namespace vek_tune_audio

enum class VTPlayerState : int { playerPlaying = 0, playerBuffering = 1, playerPaused = 2, playerDisposed = 3 };

// Whoever starts or pauses a preview: where the event of it is recorded from.
class VTPlayerEventRespondable {
 public:
  virtual ~VTPlayerEventRespondable() = default;
  virtual Value sectionDetails() const = 0;
  virtual Value bottomSource() const = 0;
  virtual Value eventParams() const = 0;
};

// The set-tune sheet, as its rows see it.
class VTAvailableCellProtocol : public VTPlayerEventRespondable {};

class VekTunePlayer : public MelvoPlayerDelegate, public std::enable_shared_from_this<VekTunePlayer> {
 public:
  static constexpr const char* kVekTuneSet = "VekTuneSet";
  static constexpr const char* kVekTuneWillPlay = "VekTuneWillPlay";
  static constexpr const char* kVekTunePaused = "VekTunePaused";
  static constexpr const char* kVlinkKey = "vlink";
  static constexpr const char* kOldVlinkKey = "oldVlink";
  static constexpr const char* kBackgroundNotification = "ios.application.didEnterBackground";
  static constexpr const char* kStartEvent = "vt_preview:mediaunload";
  static constexpr const char* kPauseEvent = "vt_preview:mediapaused";
  static constexpr const char* kFailureEvent = "vt_preview:mediafailed";
  static constexpr const char* kDefaultScreenName = "VekTuneMenuVC";
  static constexpr const char* kNoLinkError = "Oops, something went wrong. \n Please try again later";
  static constexpr int kErrorToastType = 3;

  enum class Event { start, pause, failure };

  explicit VekTunePlayer(platform::World& world);
  ~VekTunePlayer() override;
  static VekTunePlayer& shared();

  // oldVlink takes currentVink, currentVink takes the link.
  void setNewTune(const std::string& vlink);
  void play(const VTPlayerEventRespondable* responder, bool continuePlayback);
  void pause(const VTPlayerEventRespondable* responder);
  // Ends every preview activity and gives the main playback back.
  void flushPlayerData();
  void setupVekTunePlayer();

  void appEnteredBackground();
  void handleInterruption(const platform::Notification& notification);
  void routeChanged(const platform::Notification& notification);

  // MelvoPlayerDelegate
  void playerStatusReadyToPlayforAudio(MelvoPlayer& player) override;
  void playerItemDidReachEnd(const platform::Notification& notification, MelvoPlayer& player) override;
  void playerDidErrorOccured(const platform::MediaError& error, MelvoPlayer& player) override;

  // --- fields ---
  std::shared_ptr<MelvoPlayer> vekTuneStreamer;
  bool wasPlaying = false;
  std::string currentVink;
  std::string oldVlink;
  std::optional<Value> eventHandlerSectionDetails;
  std::optional<Value> eventHandlerBotSrc;
  std::optional<Value> eventHandlerEventParams;
  double startTS = 0;            // wall time, sent with the events
  platform::MonotonicTime startMonotonic_;  // the monotonic reading taken with it: the play time's origin
  bool continuePlaybackAfterCompletion = false;
  VTPlayerState playerState = VTPlayerState::playerDisposed;

  // Whether the audio-session observations are in place (tests).
  bool observingSession() const { return static_cast<bool>(interruptionToken_); }
  bool observingBackground() const { return static_cast<bool>(backgroundToken_); }

 private:
  void post(const char* name, const char* key, const std::string& link);
  void setPreviewFlag(bool playing);
  // Pause step 6: stop observing the session, give the main playback back.
  void handOverIfContinuing();
  void stopObservingSession();
  void resumeMainPlayback();
  void handleEvent(Event kind, const Value& bottomSource, const Value& eventParams, const Value& sectionDetails);

  platform::World& world_;
  platform::NotificationCenter::Token interruptionToken_;
  platform::NotificationCenter::Token routeToken_;
  platform::NotificationCenter::Token backgroundToken_;
};

}  // namespace melvo
