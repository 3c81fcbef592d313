/*
 * Keeps the handlers of each remote command and delivers a command to them, collecting their
 * answers. The centre owns a fixed set of commands and is reached through the current World.
 */
#include "platform/av/remote_command_center.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/clock.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

// Ids count up from 1 and are not reused, so removing an old id can't hit a later target.
RemoteCommand::TargetId RemoteCommand::addTarget(Handler handler) {
  const TargetId id = nextId_++;
  targets_.emplace_back(id, std::move(handler));
  return id;
}

void RemoteCommand::removeTarget(TargetId id) {
  std::erase_if(targets_, [id](const auto& target) { return target.first == id; });
}

// An empty handler is skipped without a status, so the result can be shorter than the target list.
// Commands start disabled and return nothing until enabled.
std::vector<RemoteCommandHandlerStatus> RemoteCommand::fire(double positionTime) {
  std::vector<RemoteCommandHandlerStatus> statuses;
  if (!enabled_ || targets_.empty()) return statuses;
  RemoteCommandEvent event;
  event.command = this;
  event.timestamp = World::exists() ? World::current().clock().now() : 0;
  event.positionTime = positionTime;
  // A handler may add or remove targets: deliver to the ones present when the command came.
  const auto targets = targets_;
  for (const auto& [id, handler] : targets) {
    if (handler) statuses.push_back(handler(event));
  }
  return statuses;
}

RemoteCommandCenter::RemoteCommandCenter() = default;
RemoteCommandCenter::RemoteCommandCenter(World&) {}

RemoteCommandCenter& RemoteCommandCenter::sharedCommandCenter() {
  return World::current().service<RemoteCommandCenter>();
}

// The pointers lead to members of the centre and are valid only as long as it lives.
std::vector<RemoteCommand*> RemoteCommandCenter::allCommands() {
  return {&play_, &pause_, &stop_, &togglePlayPause_, &nextTrack_, &previousTrack_, &changePlaybackPosition_,
          &skipForward_, &skipBackward_};
}

}  // namespace melvo::platform
