// The window system's connection comes from SDL's window information (X11's headers), which a host
// may include before the SDK's public headers.
#include "desktop_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "melvo/world.h"

namespace melvo::desktop {

// Waits on the SDK's descriptor while the main thread sleeps in SDL's wait, and pushes one event
// when it turns readable. Armed by each sleep: between a wake-up and the next sleep the main thread
// runs the SDK's work (which clears the descriptor), so the thread never spins on a descriptor that
// stays readable meanwhile.
class DesktopWait::Waker {
 public:
  explicit Waker(int sdkFd)
      : sdkFd_(sdkFd), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), type_(SDL_RegisterEvents(1)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Waker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    armed_.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(stopFd_);
  }
  void arm() {
    {
      std::lock_guard lock(mutex_);
      armedNow_ = true;
    }
    armed_.notify_one();
  }
  std::uint32_t type() const { return type_ == static_cast<std::uint32_t>(-1) ? 0 : type_; }

 private:
  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        armed_.wait(lock, [&] { return armedNow_ || stopping_; });
        if (stopping_) return;
        armedNow_ = false;
      }
      pollfd fds[] = {{sdkFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) continue;
      if ((fds[0].revents & POLLIN) != 0 && type() != 0) {
        SDL_Event event{};
        event.type = type_;
        SDL_PushEvent(&event);
      }
    }
  }
  int sdkFd_;
  int stopFd_;
  std::uint32_t type_;
  std::mutex mutex_;
  std::condition_variable armed_;
  bool armedNow_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

DesktopWait::DesktopWait(platform::World& world, SDL_Window* window, Road road)
    : sdkFd_(platform::host_loop::wakeupFd(world)) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool offscreen = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (road == Road::Auto && offscreen) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (road == Road::Auto && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    displayFd_ = XConnectionNumber(info.info.x11.display);
    return;
  }
  waker_ = std::make_unique<Waker>(sdkFd_);
}

DesktopWait::~DesktopWait() = default;

std::uint32_t DesktopWait::wakeupEventType() const { return waker_ ? waker_->type() : 0; }

void DesktopWait::sleep(std::optional<platform::Duration> limit) {
  // What the window system sent already (read while drawing, or still in its library's buffer)
  // goes into SDL's queue first: the connection would not show it as readable.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  const int timeout = !limit ? -1 : static_cast<int>(std::ceil(std::clamp(limit->inSeconds(), 0.0, 86400.0) * 1000));
  if (waker_) {
    waker_->arm();
    SDL_WaitEventTimeout(nullptr, timeout);
    return;
  }
  pollfd fds[] = {{sdkFd_, POLLIN, 0}, {displayFd_, POLLIN, 0}};
  ::poll(fds, displayFd_ >= 0 ? 2 : 1, timeout);
}

}  // namespace melvo::desktop
