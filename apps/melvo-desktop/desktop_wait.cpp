// The window system's connection comes from SDL's window information (X11's headers), which a host
// may include before the SDK's public headers.
#include "desktop_wait.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "melvo/world.h"

namespace melvo::desktop {

namespace {
// How often a driver whose connection is not known here is looked at for events.
constexpr int kForeignDriverPollMs = 10;
}  // namespace

DesktopWait::DesktopWait(platform::World& world, SDL_Window* window) : sdkFd_(platform::host_loop::wakeupFd(world)) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool offscreen = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!offscreen && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    displayFd_ = XConnectionNumber(info.info.x11.display);
  }
  foreignDriver_ = !offscreen && displayFd_ < 0;
}

void DesktopWait::sleep(double seconds) {
  // What the window system sent already (read while drawing, or still in its library's buffer)
  // goes into SDL's queue first: the connection would not show it as readable.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  int timeout = seconds < 0 ? -1 : static_cast<int>(std::ceil(std::min(seconds, 86400.0) * 1000));
  if (foreignDriver_) timeout = timeout < 0 ? kForeignDriverPollMs : std::min(timeout, kForeignDriverPollMs);
  pollfd fds[] = {{sdkFd_, POLLIN, 0}, {displayFd_, POLLIN, 0}};
  ::poll(fds, displayFd_ >= 0 ? 2 : 1, timeout);
}

}  // namespace melvo::desktop
