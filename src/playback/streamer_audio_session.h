#pragma once
// The streamer's side of the platform's audio plumbing: the audio session (category Playback),
// the reaction to interruptions and to a lost output route, the lock-screen and headset commands
// and the now-playing information with its artwork, and the app-state hooks of the video parts.
// One instance per World (`StreamerAudioSession::shared()`), created with the play queue; main
// thread (the artwork request of the info may run on any thread: it reads only the images
// captured when the info was written).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/av/remote_command_center.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class ImageView;
}  // namespace platform

class StreamerAudioSession {
 public:
  static constexpr const char* kLockScreenClickEvent = "iphone:click;";
  static constexpr const char* kLockScreenScreenName = "lock_screen";
  static constexpr const char* kSongIdKey = "songid";
  static constexpr const char* kDefaultArtworkImage = "Song Default Dark";
  // The preferred I/O buffer: the float 0.1 widened.
  static constexpr double kPreferredIOBufferDuration = static_cast<double>(0.1f);
  // Above this Foundation version the lock screen's position slider is offered.
  static constexpr double kPositionCommandFoundationVersion = 1240.1;
  static constexpr double kArtworkSide = 320;
  static constexpr unsigned long kLargeArtworkPixels = 500;
  // The previous command restarts the item past this position.
  static constexpr double kRestartThresholdSeconds = 5.0;

  explicit StreamerAudioSession(platform::World& world);
  ~StreamerAudioSession();
  StreamerAudioSession(const StreamerAudioSession&) = delete;
  StreamerAudioSession& operator=(const StreamerAudioSession&) = delete;
  static StreamerAudioSession& shared();

  // Category Playback, active, preferred buffer; errors are ignored.
  void setupAudioSession();
  void listenersOn();
  void listenersOff();
  void addAppStateObservers();
  void removeAppStateObservers();
  void setupRemoteControlEvents();
  void enabledRemoteControlEvents();
  void disabledRemoteControlEvents();
  void unsubscribeFromRemoteControlEvents();

  // The command handlers.
  using Status = platform::RemoteCommandHandlerStatus;
  Status playCommand(const platform::RemoteCommandEvent& event);
  Status pauseCommand(const platform::RemoteCommandEvent& event);
  Status stopCommand(const platform::RemoteCommandEvent& event);
  Status playPauseCommand(const platform::RemoteCommandEvent& event);
  Status nextCommand(const platform::RemoteCommandEvent& event);
  Status previousCommand(const platform::RemoteCommandEvent& event);
  Status changedThumbSliderOnLockScreen(const platform::RemoteCommandEvent& event);
  Status doNothing(const platform::RemoteCommandEvent& event);
  // Tracks a lock-screen click; answers false.
  bool logLockScreenEvent(const std::string& name, const std::string& type);

  // The playing state on the lock screen: rate 1 or 0 and the position.
  void handleRemoteCommandCenterState(bool playing);
  // Changes the rate and the elapsed time of the current now-playing info and writes the copy
  // back; with no info (nothing loaded, the queue cleared) nothing is written. The queue's
  // control-centre updates write through here too.
  static void writeRateAndElapsed(const Value& rate, double elapsed);
  // The play has stopped where the last write put it (the queue played to its end): the desktop
  // shows the item stopped, not paused. Nothing without an info.
  static void writeStopped();
  // The streamer's writer of the now-playing info (on a ready report).
  void setMPDetails(const Value& song);
  // The application object's writer (called first by a load): the large artwork is downloaded
  // only with `withArt`.
  void setMPDetailsWithArt(const Value& song, bool withArt);
  void routeChanged(const platform::Notification& notification);
  void handleInterruption(const platform::Notification& notification);
  void enterBackgroundState();
  void enterForegroundState() {}

  bool listening() const { return listening_; }
  int interruptionType = 0;
  unsigned previousPlayerItemState = 0;
  unsigned previousAdsPlayerState = 0;
  // Another player of the framework uses the output; remote commands are refused meanwhile.
  bool vekTunePreviewPlaying = false;
  bool replayPlayerPlaying = false;

 private:
  struct Target {
    platform::RemoteCommand* command;
    platform::RemoteCommand::TargetId id;
  };
  // The command's refusal: another player holds the output (110), else nothing.
  bool refused() const;
  void ensurePlaybackCategory();
  // A transport command: the category checked, refused while another player holds the output,
  // else tracked as a lock-screen click (name, type) and acted on.
  Status perform(const char* name, const char* type, const std::function<void()>& action);
  void attach(platform::RemoteCommand& command,
              Status (StreamerAudioSession::*handler)(const platform::RemoteCommandEvent&));
  void writeDetails(const Value& song, const std::string& imageUrl, bool download, bool keepView);
  std::vector<platform::RemoteCommand*> transportCommands();

  platform::World& world_;
  platform::RemoteCommandCenter& commands_;
  bool listening_ = false;
  std::vector<Target> targets_;
  std::vector<platform::NotificationCenter::Token> sessionObservers_;
  std::vector<platform::NotificationCenter::Token> appStateObservers_;
  // Counts the whole writes of the info: a late artwork lands only on the info it was fetched for.
  std::uint64_t infoGeneration_ = 0;
  std::shared_ptr<platform::ImageView> appArtworkView_;
  std::vector<std::shared_ptr<platform::ImageView>> streamerArtworkViews_;
};

}  // namespace melvo
