// melvo-desktop: the SDK in a window of the desktop, as a phone app embeds it. It starts the local
// content service in-process (as the demo does) unless --api-host names another, starts the SDK
// through the doorway with the theme, places the root screens in a tab bar with the mini player
// above it, and shows the window at 390 x 844 points at the desktop's scale. The mouse, the wheel
// and the keys go to the SDK through its public input; the window is drawn only when the SDK
// says it needs a frame, and the program sleeps in between. Sound goes to PulseAudio (nowhere,
// at the pace it would play, when no sound server answers), and the desktop's media keys reach
// the SDK's media controls on the session bus. --script FILE replays input from a file and
// checks what shows and plays (desktop_script.h), for CI with no display.
#include <SDL.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>  // the notifications' user info (melvo::Value)

#include "desktop_picture.h"
#include "desktop_script.h"
#include "desktop_usage.h"
#include "desktop_wait.h"
#include "desktop_window.h"
#include "host_start.h"
#include "melvo/melvo.h"

namespace {

namespace pf = melvo::platform;

// The flags the demo takes too (--api-host, --socket-host, --resources, --sandbox, --dark), and the
// desktop host's own.
struct DesktopArguments : melvo::apphost::HostArguments {
  std::filesystem::path script;  // non-empty: input replayed from this file
  float scale = 0;               // window units per point; 0: the desktop's
};

void desktopUsage() { std::fputs(melvo::desktop::kDesktopUsage, stdout); }

// Removes a temporary sandbox when it goes out of scope (an empty path: none).
class TemporarySandbox {
 public:
  explicit TemporarySandbox(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporarySandbox() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TemporarySandbox(const TemporarySandbox&) = delete;
  TemporarySandbox& operator=(const TemporarySandbox&) = delete;

 private:
  std::filesystem::path path_;
};

std::optional<DesktopArguments> parseDesktopArguments(int argc, char** argv) {
  DesktopArguments args;
  const std::vector<melvo::apphost::HostFlag> own{
      {"--script", true,
       [&](const std::string& v) {
         args.script = v;
         return true;
       }},
      {"--scale", true,
       [&](const std::string& v) {
         args.scale = std::strtof(v.c_str(), nullptr);
         if (args.scale >= 0.25f && args.scale <= 8) return true;
         std::fprintf(stderr, "melvo-desktop: --scale takes a number from 0.25 to 8\n");
         return false;
       }},
  };
  if (!melvo::apphost::parseHostArguments(argc, argv, "melvo-desktop", args, own, desktopUsage)) return std::nullopt;
  return args;
}

// The frames of a running animation, on the display's grid: one every period after the last
// one drawn on it, so a late wake-up (a poll's timeout is whole milliseconds, a busy machine
// wakes the loop late) does not push every later frame back; a frame drawn off the grid (for
// input, or one that came more than half a period early or late) starts it anew.
class FrameGrid {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr pf::Duration kPeriod = pf::Duration::seconds(1.0 / 60);
  // Within this of its moment a frame is drawn now rather than after one more sleep.
  static constexpr pf::Duration kEarly = std::chrono::milliseconds(1);

  // How long until the next frame of an animation that shows now is due (0 or less: due).
  pf::Duration secondsUntilDue(Clock::time_point now) const {
    return drawn_ ? pf::Duration(due_ - now) : pf::Duration();
  }
  // A frame began at `began`.
  void drew(Clock::time_point began) {
    const auto period = std::chrono::duration_cast<Clock::duration>(kPeriod.chrono());
    const bool onGrid = drawn_ && std::chrono::abs(began - due_) <= period / 2;
    due_ = (onGrid ? due_ : began) + period;
    drawn_ = true;
  }

 private:
  Clock::time_point due_{};
  bool drawn_ = false;
};

// MELVO_DESKTOP_FRAME_LOG=FILE: a line for each frame drawn ("frame AT COST", milliseconds since
// the window showed and the frame's drawing and showing) and each button released ("up AT"), to
// count the frames of a slide as a person's display gets them.
// The calling thread's CPU time, in seconds.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class FrameLog {
 public:
  FrameLog() {
    if (const char* path = std::getenv("MELVO_DESKTOP_FRAME_LOG"); path && *path) file_ = std::fopen(path, "w");
    // A line at a time: the log is read while the window runs.
    if (file_) std::setvbuf(file_, nullptr, _IOLBF, 0);
  }
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  // A frame drawn at `at` that took `cost` (wall clock), `cpu` of it on a core (the main
  // thread's CPU time: the rest it waited for one), `sent` of it sending to the display.
  void frame(double at, double cost, double cpu, double sent) {
    if (file_) std::fprintf(file_, "frame %.3f %.3f %.3f %.3f\n", at * 1000, cost * 1000, cpu * 1000, sent * 1000);
  }
  void up(double at) {
    if (file_) std::fprintf(file_, "up %.3f\n", at * 1000);
  }

 private:
  std::FILE* file_ = nullptr;
};

// Runs the window until it is closed, or until the script has run: the SDK's work when it is
// due, a frame when the SDK asks for one (and on the display's grid while an animation runs),
// and a sleep otherwise (desktop_wait.h: until an event, the SDK's next timer or work it was
// given). Answers the exit status.
int runDesktopWindow(pf::World& world, melvo::desktop::DesktopWindow& window, pf::WindowHost& host,
                     melvo::desktop::DesktopScript* script) {
  using Clock = std::chrono::steady_clock;
  melvo::desktop::DesktopWait sleeper(world, SDL_GetWindowFromID(window.windowId()));
  bool frameWanted = true;
  host.setFrameRequestHandler([&frameWanted] { frameWanted = true; });
  FrameGrid grid;
  FrameLog log;
  // What the loop did, printed when a script ends: frames drawn and times it woke.
  const auto started = Clock::now();
  const auto since = [&started](Clock::time_point t) { return std::chrono::duration<double>(t - started).count(); };
  long frames = 0, wakeups = 0;
  for (;;) {
    ++wakeups;
    pf::host_loop::runPending(world);
    // An animation on show is drawn on the display's grid; one that waits for its delay, when
    // it begins. The window host counts an animation as on show until a frame drawn after its
    // end, so the picture at rest is always drawn.
    std::optional<pf::Duration> wait;
    const std::optional<pf::Duration> animation = host.secondsUntilNextFrame();
    if (animation) {
      const pf::Duration due = std::max(*animation, grid.secondsUntilDue(Clock::now()));
      if (due <= FrameGrid::kEarly) frameWanted = true;
      wait = std::max(pf::Duration(), due);
    }
    if (frameWanted) {
      frameWanted = false;
      const auto began = Clock::now();
      const double cpuBefore = threadCpuSeconds();
      window.drawAndShow(host);
      ++frames;
      grid.drew(began);
      log.frame(since(began), std::chrono::duration<double>(Clock::now() - began).count(),
                threadCpuSeconds() - cpuBefore, window.lastSendSeconds());
      if (animation) wait = std::max(pf::Duration(), grid.secondsUntilDue(Clock::now()));
    }
    if (script) {
      const auto status = script->run(window, host);
      if (status != melvo::desktop::DesktopScript::Status::Running) {
        const bool passed = status == melvo::desktop::DesktopScript::Status::Passed;
        std::printf("script: %s; %ld frames drawn, %ld wake-ups in %.1f s\n",
                    passed ? "every check held" : "stopped at a failed step", frames, wakeups, since(Clock::now()));
        if (!passed) {
          // What the window showed when the step failed, for the person who reads the log.
          const auto picture = std::filesystem::absolute("melvo-desktop-failed.png");
          if (melvo::desktop::writeWindowPicture(host, picture.string()))
            std::printf("script: the window then: %s\n", picture.c_str());
        }
        return passed ? 0 : 1;
      }
    }
    const std::optional<pf::Duration> timer = pf::host_loop::secondsUntilNextTimer(world);
    const std::optional<pf::Duration> scriptDue = script ? std::optional(script->secondsUntilDue()) : std::nullopt;
    for (const std::optional<pf::Duration>& other : {timer, scriptDue}) {
      if (other) wait = wait ? std::min(*wait, *other) : *other;
    }
    // A frame asked for by the SDK's work or the script's events is drawn without a sleep.
    if (!frameWanted) sleeper.sleep(wait);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_MOUSEBUTTONUP) log.up(since(Clock::now()));
      if (!window.deliver(event, host)) return 0;
    }
    // The window destroyed under the program (its errors came before the window system's word).
    if (window.isGone()) return 0;
  }
}

// SDL's video on a display the person sees. With no driver asked for (SDL_VIDEODRIVER) and no
// display to open, SDL goes on with a driver that shows nothing, where the window would run
// unseen for ever: the host says so and ends instead.
bool openDisplay() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const char* display = std::getenv("DISPLAY");
  const std::string where =
      display != nullptr && *display != '\0' ? std::string("DISPLAY=") + display : "DISPLAY is not set";
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "melvo-desktop: no display could be opened (%s): %s\n", where.c_str(), SDL_GetError());
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((asked == nullptr || *asked == '\0') && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
    std::fprintf(stderr,
                 "melvo-desktop: no display could be opened (%s); SDL_VIDEODRIVER=offscreen runs without one\n",
                 where.c_str());
    SDL_Quit();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The C library gives a thread that finds the malloc arenas busy an arena of its own (up to
  // eight per core), and an arena keeps what was freed in it. Over 40 minutes of play the
  // SDK's two dozen threads (decoders, serial queues, the HTTP and socket threads, SDL's) came
  // to hold 25 arenas with 24 -> 31 MB free in them, their resident memory rising about 12 MB
  // an hour after the warm-up; with two arenas the host stays at about 106 MB, flat, at the
  // same CPU. Set before any thread is made; the SDK leaves the allocator's options to its host.
  mallopt(M_ARENA_MAX, 2);
#endif
  // A line at a time, also into a file or a pipe: the script's steps show as they run.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto args = parseDesktopArguments(argc, argv);
  if (!args) return 2;
  std::optional<melvo::desktop::DesktopScript> script;
  if (!args->script.empty()) {
    std::string error;
    script = melvo::desktop::DesktopScript::load(args->script, &error);
    if (!script) {
      std::fprintf(stderr, "melvo-desktop: %s\n", error.c_str());
      return 2;
    }
  }

  if (!openDisplay()) return 1;
  bool temporarySandbox = false;
  args->sandbox = melvo::apphost::sandboxFor(args->sandbox, "melvo-desktop", &temporarySandbox);
  // A temporary sandbox goes on every road out of here: the window closed or destroyed, SIGINT
  // or SIGTERM (SDL turns them into a quit the loop ends on), a failed start, a script's end.
  // Declared before the World and the service, it is removed after they are gone.
  const TemporarySandbox sandboxEnd(temporarySandbox ? args->sandbox : std::filesystem::path());
  // The install's folder is this run's before anything is started or written for it.
  std::optional<pf::World> world;
  if (!melvo::apphost::openInstall(world, args->sandbox, args->resources, "melvo-desktop")) {
    SDL_Quit();
    return 1;
  }
  auto service =
      melvo::apphost::serviceFor(args->apiHost, args->socketHost, args->resources, args->sandbox, "melvo-desktop");
  if (!service) {
    SDL_Quit();
    return 1;
  }
  if (script) script->controlService(&*service);
  int status = 0;
  {
    std::string error;
    const melvo::HostWindowOptions size;
    auto window = melvo::desktop::DesktopWindow::open({size.width, size.height}, args->scale, &error);
    if (!window) {
      std::fprintf(stderr, "melvo-desktop: %s\n", error.c_str());
      SDL_Quit();
      return 1;
    }
    // The phone's screen at the desktop's pixels: the SDK picks its pictures for that scale.
    melvo::setScreenScale(window->pixelScale());
    melvo::apphost::pointSettingsAt(*service);

    auto home = melvo::observeNotification("fetchHomePageStatus", [](const melvo::Value& info) {
      const std::string state = info.is_object() ? info.value("status", "") : "";
      if (state == "failure") std::fprintf(stderr, "melvo-desktop: the home page did not load\n");
    });
    auto& doorway = melvo::MelvoSDKDoorway::doorway();
    doorway.initializeSDKWithTheme(args->dark);
    // The screens in a tab bar with the mini player on it, in a window of the desktop: no phone
    // status bar over its top and no home indicator under its foot, so the screens begin at its
    // top edge and the tab bar stands on its bottom.
    auto sdkWindow = melvo::makeHostWindow(size);
    if (!sdkWindow) {
      std::fprintf(stderr, "melvo-desktop: the SDK gave no home screen\n");
      status = 1;
    } else {
      pf::WindowHost host(sdkWindow);
      std::printf("window: %.0f x %.0f points at %.2f pixels a point\n", size.width, size.height,
                  window->pixelScale());
      std::fflush(stdout);
      status = runDesktopWindow(*world, *window, host, script ? &*script : nullptr);
      host.setFrameRequestHandler(nullptr);
      doorway.changePlayerPlaybackState(false);
    }
  }
  world.reset();
  SDL_Quit();
  melvo::apphost::stopService(*service);
  return status;
}
