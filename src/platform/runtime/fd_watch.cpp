/*
 * Ties a descriptor's registration in the main loop's core to the lifetime of a token, which holds
 * that core only weakly.
 */
#include "platform/runtime/fd_watch.h"

#include "platform/runtime/loop_core.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

std::unique_ptr<DescriptorWatch> DescriptorWatch::watch(World& world, int fd, std::uint32_t events,
                                                        std::function<void()> onReady) {
  const auto& core = static_cast<detail::MainRunLoop&>(world.mainLoop()).core();
  const auto id = core->watchFd(fd, events, std::move(onReady));
  // Id 0 means the core refused the descriptor, so no token is made.
  if (id == 0) return nullptr;
  return std::unique_ptr<DescriptorWatch>(new DescriptorWatch(core, id));
}

DescriptorWatch::~DescriptorWatch() {
  // The token may outlive the core: the lock then yields null and the call is skipped.
  if (auto core = core_.lock()) core->unwatchFd(id_);
}

void DescriptorWatch::setEvents(std::uint32_t events) {
  if (auto core = core_.lock()) core->setWatchEvents(id_, events);
}

}  // namespace melvo::platform
