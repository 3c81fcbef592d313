#pragma once
// How the desktop host sleeps between its turns: in one poll of the window system's connection
// and the SDK main loop's wake-up descriptor. It wakes for an event, for work posted to the SDK's
// loop from another thread (a reply arrived, a decoder finished), or when the time given is up,
// and at no other time: no thread of its own, no timed polling. Main thread only.
#include <SDL.h>

namespace melvo::platform {
class World;
}

namespace melvo::desktop {

class DesktopWait {
 public:
  // For the window's video driver: X11's display connection is waited on; the offscreen
  // driver has no events but those the program pushes itself (the script's, on this thread),
  // so the SDK's descriptor alone is.
  DesktopWait(platform::World& world, SDL_Window* window);

  // Sleeps until an event waits in SDL's queue, the SDK's loop has work, or `seconds` have
  // passed (below 0: no limit). Returns at once when an event is queued already.
  void sleep(double seconds);

 private:
  int sdkFd_ = -1;
  int displayFd_ = -1;
  // A driver whose connection is not known here (not X11, not offscreen): its events are
  // looked for at least this often.
  bool foreignDriver_ = false;
};

}  // namespace melvo::desktop
