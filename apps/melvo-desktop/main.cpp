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

// Runs the window until it is closed, or until the script has run: the SDK's work when it is
// due, a frame when the SDK asks for one (and at the display's pace while an animation runs),
// and a sleep otherwise (desktop_wait.h: until an event, the SDK's next timer or work it was
// given). Answers the exit status.
int runDesktopWindow(pf::World& world, melvo::desktop::DesktopWindow& window, pf::WindowHost& host,
                     melvo::desktop::DesktopScript* script) {
  using Clock = std::chrono::steady_clock;
  constexpr double kFramePeriod = 1.0 / 60;
  melvo::desktop::DesktopWait sleeper(world, SDL_GetWindowFromID(window.windowId()));
  bool frameWanted = true;
  host.setFrameRequestHandler([&frameWanted] { frameWanted = true; });
  Clock::time_point lastFrame{};
  // What the loop did, printed when a script ends: frames drawn and times it woke.
  const auto started = Clock::now();
  long frames = 0, wakeups = 0;
  for (;;) {
    ++wakeups;
    pf::host_loop::runPending(world);
    // An animation on show is drawn at the display's pace; one that waits for its delay, when
    // it begins. The window host counts an animation as on show until a frame drawn after its
    // end, so the picture at rest is always drawn.
    double wait = -1;
    const std::optional<pf::Duration> animation = host.secondsUntilNextFrame();
    if (animation) {
      const double sinceFrame = std::chrono::duration<double>(Clock::now() - lastFrame).count();
      const double due = std::max(animation->inSeconds(), kFramePeriod - sinceFrame);
      if (due <= 0) frameWanted = true;
      wait = std::max(0.0, due);
    }
    if (frameWanted) {
      frameWanted = false;
      window.drawAndShow(host);
      ++frames;
      lastFrame = Clock::now();
      if (animation) wait = kFramePeriod;
    }
    if (script) {
      const auto status = script->run(window, host);
      if (status != melvo::desktop::DesktopScript::Status::Running) {
        const bool passed = status == melvo::desktop::DesktopScript::Status::Passed;
        std::printf("script: %s; %ld frames drawn, %ld wake-ups in %.1f s\n",
                    passed ? "every check held" : "stopped at a failed step", frames, wakeups,
                    std::chrono::duration<double>(Clock::now() - started).count());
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
    for (double other : {timer ? timer->inSeconds() : -1.0, script ? script->secondsUntilDue() : -1.0}) {
      if (other >= 0) wait = wait < 0 ? other : std::min(wait, other);
    }
    // A frame asked for by the SDK's work or the script's events is drawn without a sleep.
    if (!frameWanted) sleeper.sleep(wait);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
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
