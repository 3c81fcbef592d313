#pragma once
// The remote commands of the lock screen, the control centre and headsets: each command has an
// enabled flag and targets (handlers) that answer a status. A command that is disabled, or has
// no target, is not delivered. The test driver `fire` delivers a command as the system would:
// every target in the order they were added, on the calling thread (the main thread).
// One instance per World: platform::World::current().service<RemoteCommandCenter>().
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melvo::platform {

class World;
class RemoteCommand;

enum RemoteCommandHandlerStatus : int {
  RemoteCommandHandlerStatusSuccess = 0,
  RemoteCommandHandlerStatusNoSuchContent = 100,
  RemoteCommandHandlerStatusNoActionableNowPlayingItem = 110,
  RemoteCommandHandlerStatusDeviceNotFound = 120,
  RemoteCommandHandlerStatusCommandFailed = 200,
};

struct RemoteCommandEvent {
  RemoteCommand* command = nullptr;
  double timestamp = 0;
  // The change-playback-position command's target position, in seconds.
  double positionTime = 0;
};

class RemoteCommand {
 public:
  using Handler = std::function<RemoteCommandHandlerStatus(const RemoteCommandEvent&)>;
  using TargetId = std::uint64_t;

  explicit RemoteCommand(std::string name) : name_(std::move(name)) {}
  RemoteCommand(const RemoteCommand&) = delete;
  RemoteCommand& operator=(const RemoteCommand&) = delete;

  const std::string& name() const { return name_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  TargetId addTarget(Handler handler);
  void removeTarget(TargetId id);
  void removeAllTargets() { targets_.clear(); }
  std::size_t targetCount() const { return targets_.size(); }

  // Test driver: nothing when the command is disabled or has no target; otherwise the status of
  // each target, in order. A target added or removed by a handler takes effect with the next
  // delivery.
  std::vector<RemoteCommandHandlerStatus> fire(double positionTime = 0);

 private:
  std::string name_;
  bool enabled_ = false;
  TargetId nextId_ = 1;
  std::vector<std::pair<TargetId, Handler>> targets_;
};

class RemoteCommandCenter {
 public:
  RemoteCommandCenter();
  explicit RemoteCommandCenter(World& world);
  static RemoteCommandCenter& sharedCommandCenter();

  RemoteCommand& playCommand() { return play_; }
  RemoteCommand& pauseCommand() { return pause_; }
  RemoteCommand& stopCommand() { return stop_; }
  RemoteCommand& togglePlayPauseCommand() { return togglePlayPause_; }
  RemoteCommand& nextTrackCommand() { return nextTrack_; }
  RemoteCommand& previousTrackCommand() { return previousTrack_; }
  RemoteCommand& changePlaybackPositionCommand() { return changePlaybackPosition_; }
  RemoteCommand& skipForwardCommand() { return skipForward_; }
  RemoteCommand& skipBackwardCommand() { return skipBackward_; }

  // Every command, in a fixed order.
  std::vector<RemoteCommand*> allCommands();

 private:
  RemoteCommand play_{"play"};
  RemoteCommand pause_{"pause"};
  RemoteCommand stop_{"stop"};
  RemoteCommand togglePlayPause_{"togglePlayPause"};
  RemoteCommand nextTrack_{"nextTrack"};
  RemoteCommand previousTrack_{"previousTrack"};
  RemoteCommand changePlaybackPosition_{"changePlaybackPosition"};
  RemoteCommand skipForward_{"skipForward"};
  RemoteCommand skipBackward_{"skipBackward"};
};

}  // namespace melvo::platform
