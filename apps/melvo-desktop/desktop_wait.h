#pragma once
// How the desktop host sleeps between its turns, at rest on every video driver: no timed polling.
// - X11: one poll of the display connection and the SDK main loop's wake-up descriptor; no
//   thread of its own.
// - offscreen (and dummy): the SDK's descriptor alone (the driver has no events but those the
//   program pushes itself, on this thread).
// - any other driver (Wayland, ...), whose connection is not known here: SDL's own wait, which
//   sleeps in the driver; a thread of its own waits on the SDK's descriptor meanwhile and wakes
//   SDL's wait with an event of its own (which the host's loop ignores) when work is posted.
// It wakes for an event, for work posted to the SDK's loop from another thread (a reply arrived,
// a decoder finished), for SIGINT or SIGTERM (whenever they come: a handler of its own writes a
// descriptor the sleep polls, and the sleep turns them into SDL's quit), or when the time given
// is up, and at no other time. Main thread only; one at a time.
#include <SDL.h>
#include <signal.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "melvo/time.h"

namespace melvo::platform {
class World;
}

namespace melvo::desktop {

class DesktopWait {
 public:
  // How the wait learns of the window system's events: from the driver (Auto, as above), or
  // through SDL's own wait whatever the driver (SdlWait: the road of drivers not known here).
  enum class Road { Auto, SdlWait };
  DesktopWait(platform::World& world, SDL_Window* window, Road road = Road::Auto);
  ~DesktopWait();
  DesktopWait(const DesktopWait&) = delete;
  DesktopWait& operator=(const DesktopWait&) = delete;

  // Sleeps until an event waits in SDL's queue, the SDK's loop has work, or `limit` has passed
  // (none: no limit). Returns at once when an event is queued already.
  void sleep(std::optional<platform::Duration> limit);

  // The SDL event type of the SDK's wake-ups on the SdlWait road (0 on the others): the host's
  // loop takes it and does nothing with it.
  std::uint32_t wakeupEventType() const;

 private:
  void takeSignal();

  int sdkFd_ = -1;
  int displayFd_ = -1;
  // SIGINT's and SIGTERM's handlers before this wait's (SDL's), put back when it ends.
  struct sigaction previous_[2] {};
  // The SdlWait road: the thread that turns the SDK's descriptor into SDL events.
  class Waker;
  std::unique_ptr<Waker> waker_;
};

}  // namespace melvo::desktop
