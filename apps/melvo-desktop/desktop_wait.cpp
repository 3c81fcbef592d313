// The window system's connection comes from SDL's window information (X11's headers), which a host
// may include before the SDK's public headers.
#include "desktop_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "melvo/world.h"

namespace melvo::desktop {

namespace {

// SIGINT and SIGTERM end the host. SDL's own handler only notes them for its next pump of
// events: one that comes between that pump and the sleep's poll, or that the kernel gives to
// another of the SDK's threads, would leave the loop asleep until its next timer or script step
// (a `wait 600` slept on past a test's time). The handler writes a descriptor the sleep polls
// instead, so the sleep wakes for it whenever it comes; the sleep turns it into SDL's quit.
int gSignalFd = -1;
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};

void noteQuitSignal(int) {
  const int saved = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(gSignalFd, &one, sizeof one);
  errno = saved;
}

}  // namespace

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
      pollfd fds[] = {{sdkFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {gSignalFd, POLLIN, 0}};
      if (::poll(fds, 3, -1) <= 0 || (fds[1].revents & POLLIN) != 0) continue;
      if (((fds[0].revents | fds[2].revents) & POLLIN) != 0 && type() != 0) {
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
  // A signal the host was started to ignore (SIGINT in a shell's background job) stays ignored.
  gSignalFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    struct sigaction note {};
    note.sa_handler = noteQuitSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    ::sigaction(kQuitSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kQuitSignals[i], &note, nullptr);
  }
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

DesktopWait::~DesktopWait() {
  waker_.reset();
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) ::sigaction(kQuitSignals[i], &previous_[i], nullptr);
  ::close(gSignalFd);
  gSignalFd = -1;
}

std::uint32_t DesktopWait::wakeupEventType() const { return waker_ ? waker_->type() : 0; }

// A quit signal noted since the last look becomes SDL's quit event.
void DesktopWait::takeSignal() {
  std::uint64_t count = 0;
  if (::read(gSignalFd, &count, sizeof count) != sizeof count || count == 0) return;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void DesktopWait::sleep(std::optional<platform::Duration> limit) {
  // What the window system sent already (read while drawing, or still in its library's buffer)
  // goes into SDL's queue first: the connection would not show it as readable.
  SDL_PumpEvents();
  takeSignal();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  const int timeout = !limit ? -1 : static_cast<int>(std::ceil(std::clamp(limit->inSeconds(), 0.0, 86400.0) * 1000));
  if (waker_) {
    waker_->arm();
    SDL_WaitEventTimeout(nullptr, timeout);
    takeSignal();
    return;
  }
  pollfd fds[] = {{sdkFd_, POLLIN, 0}, {gSignalFd, POLLIN, 0}, {displayFd_, POLLIN, 0}};
  ::poll(fds, displayFd_ >= 0 ? 3 : 2, timeout);
  takeSignal();
}

}  // namespace melvo::desktop
