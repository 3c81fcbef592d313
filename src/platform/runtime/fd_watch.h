#pragma once
// A descriptor watched by the main loop: the loop waits on it together with its posted work and
// timers (one epoll set, the same one a host loop polls through host_loop::wakeupFd), and runs
// `onReady` on the loop each time the descriptor is ready for the events asked. No thread of its
// own and no timer: an idle descriptor costs no wake-up. The watch is level-triggered and armed
// again after each callback, so a callback that leaves data unread is called again.
// Destroying the token ends the watch (the descriptor stays open: it belongs to the caller).
#include <cstdint>
#include <functional>
#include <memory>

namespace melvo::platform {

class World;
namespace detail {
class LoopCore;
}

class DescriptorWatch {
 public:
  enum Event : std::uint32_t { Readable = 0x001, Writable = 0x004 };  // EPOLLIN, EPOLLOUT

  // Nothing (an empty token) when the descriptor cannot be watched.
  static std::unique_ptr<DescriptorWatch> watch(World& world, int fd, std::uint32_t events,
                                                std::function<void()> onReady);
  ~DescriptorWatch();
  DescriptorWatch(const DescriptorWatch&) = delete;
  DescriptorWatch& operator=(const DescriptorWatch&) = delete;

  // The events waited for from now on (Readable, Writable or both).
  void setEvents(std::uint32_t events);

 private:
  DescriptorWatch(std::weak_ptr<detail::LoopCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
  std::weak_ptr<detail::LoopCore> core_;
  std::uint64_t id_;
};

}  // namespace melvo::platform
