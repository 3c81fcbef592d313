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

#include "desktop_layout.h"
#include "desktop_script.h"
#include "desktop_window.h"
#include "host_start.h"
#include "melvo/melvo.h"
#include "melvo/window_host.h"
#include "platform/ui/screen.h"

namespace {

namespace pf = melvo::platform;

struct DesktopArguments {
  std::string apiHost;              // empty: the in-process local service
  std::string socketHost;           // the search socket's host ("ws://..." or a wss host)
  std::filesystem::path resources;  // the sample catalogue and the seed databases
  std::filesystem::path sandbox;    // empty: a fresh temporary install
  std::filesystem::path script;     // non-empty: input replayed from this file
  float scale = 0;                  // window units per point; 0: the desktop's
  bool dark = false;
};

void desktopUsage() {
  std::puts(
      "usage: melvo-desktop [--api-host URL] [--socket-host HOST] [--resources DIR] [--sandbox DIR]\n"
      "                     [--dark] [--scale N] [--script FILE]\n"
      "  --api-host URL   the content service to use (default: a local service started here)\n"
      "  --socket-host H  its search socket (default: the local service's; none with --api-host)\n"
      "  --resources DIR  the resources folder, catalogue/ and seed/ (default: the installed\n"
      "                   share/melvo, or the source tree's resources/ when run from its build)\n"
      "  --sandbox DIR    the install's folder, kept after the run (default: a new temporary one)\n"
      "  --dark           the dark theme\n"
      "  --scale N        window units per point (default: the desktop's, GDK_SCALE, else 1)\n"
      "  --script FILE    replays the input in FILE and checks what shows and plays; exits 0 when\n"
      "                   every check held\n"
      "In the window: click and drag with the left button, scroll with the wheel, type into a\n"
      "field, Return searches, Backspace deletes, Escape closes a sheet or goes back.");
}

std::optional<DesktopArguments> parseDesktopArguments(int argc, char** argv) {
  DesktopArguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "melvo-desktop: %s needs a value\n", a.c_str());
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      desktopUsage();
      std::exit(0);
    } else if (a == "--dark") {
      args.dark = true;
    } else if (a == "--api-host" || a == "--socket-host" || a == "--resources" || a == "--sandbox" || a == "--script" ||
               a == "--scale") {
      if ((v = value()) == nullptr) return std::nullopt;
      if (a == "--api-host") args.apiHost = v;
      if (a == "--socket-host") args.socketHost = v;
      if (a == "--resources") args.resources = v;
      if (a == "--sandbox") args.sandbox = v;
      if (a == "--script") args.script = v;
      if (a == "--scale") {
        args.scale = std::strtof(v, nullptr);
        if (!(args.scale >= 0.25f && args.scale <= 8)) {
          std::fprintf(stderr, "melvo-desktop: --scale takes a number from 0.25 to 8\n");
          return std::nullopt;
        }
      }
    } else {
      std::fprintf(stderr, "melvo-desktop: unknown argument %s\n", a.c_str());
      desktopUsage();
      return std::nullopt;
    }
  }
  return args;
}

// Runs the window until it is closed, or until the script has run: the SDK's work when it is
// due, a frame when the SDK asks for one (and at the display's pace while an animation runs),
// and a sleep in SDL's event wait otherwise. Answers the exit status.
int runDesktopWindow(pf::World& world, melvo::desktop::DesktopWindow& window, pf::WindowHost& host,
                     melvo::desktop::DesktopScript* script) {
  using Clock = std::chrono::steady_clock;
  constexpr double kFramePeriod = 1.0 / 60;
  const Uint32 sdkWork = SDL_RegisterEvents(1);
  melvo::desktop::SdkLoopWaker waker(world, sdkWork);
  bool frameWanted = true;
  host.setFrameRequestHandler([&frameWanted] { frameWanted = true; });
  Clock::time_point lastFrame{};
  // What the loop did, printed when a script ends: frames drawn and times it woke.
  const auto started = Clock::now();
  long frames = 0, wakeups = 0;
  for (;;) {
    ++wakeups;
    pf::host_loop::runPending(world);
    waker.ran();
    // An animation on show is drawn at the display's pace; one that waits for its delay, when
    // it begins. The window host counts an animation as on show until a frame drawn after its
    // end, so the picture at rest is always drawn.
    double wait = -1;
    const double animation = host.secondsUntilNextFrame();
    if (animation >= 0) {
      const double sinceFrame = std::chrono::duration<double>(Clock::now() - lastFrame).count();
      const double due = std::max(animation, kFramePeriod - sinceFrame);
      if (due <= 0) frameWanted = true;
      wait = std::max(0.0, due);
    }
    if (frameWanted) {
      frameWanted = false;
      window.drawAndShow(host);
      ++frames;
      lastFrame = Clock::now();
      if (animation >= 0) wait = kFramePeriod;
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
          if (host.window()->snapshotPNG(picture.string()))
            std::printf("script: the window then: %s\n", picture.c_str());
        }
        return passed ? 0 : 1;
      }
    }
    const double timer = pf::host_loop::secondsUntilNextTimer(world);
    for (double other : {timer, script ? script->secondsUntilDue() : -1.0}) {
      if (other >= 0) wait = wait < 0 ? other : std::min(wait, other);
    }
    SDL_Event event;
    const int got =
        wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(wait * 1000)));
    while (got != 0) {
      if (event.type != sdkWork && !window.deliver(event, host)) return 0;
      if (!SDL_PollEvent(&event)) break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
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

  bool temporarySandbox = false;
  args->sandbox = melvo::apphost::sandboxFor(args->sandbox, "melvo-desktop", &temporarySandbox);
  // The install's folder is this run's before anything is started or written for it.
  std::optional<pf::World> world;
  if (!melvo::apphost::openInstall(world, args->sandbox, args->resources, "melvo-desktop")) return 1;
  auto service =
      melvo::apphost::serviceFor(args->apiHost, args->socketHost, args->resources, args->sandbox, "melvo-desktop");
  if (!service) return 1;

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "melvo-desktop: SDL did not start: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    std::string error;
    auto window = melvo::desktop::DesktopWindow::open({pf::Screen::kDefaultWidth, pf::Screen::kDefaultHeight},
                                                      args->scale, &error);
    if (!window) {
      std::fprintf(stderr, "melvo-desktop: %s\n", error.c_str());
      SDL_Quit();
      return 1;
    }
    // The phone's screen at the desktop's pixels: the SDK picks its pictures for that scale.
    pf::Screen::main().setScale(window->pixelScale());
    melvo::apphost::pointSettingsAt(*service);

    auto home = world->notifications().addObserver("fetchHomePageStatus", nullptr, [](const pf::Notification& n) {
      const std::string state = n.userInfo.is_object() ? n.userInfo.value("status", "") : "";
      if (state == "failure") std::fprintf(stderr, "melvo-desktop: the home page did not load\n");
    });
    auto& doorway = melvo::MelvoSDKDoorway::doorway();
    doorway.initializeSDKWithTheme(args->dark);
    auto layout = melvo::desktop::DesktopLayout::make(args->dark);
    if (!layout) {
      std::fprintf(stderr, "melvo-desktop: the SDK gave no home screen\n");
      status = 1;
    } else {
      auto sdkWindow = pf::Window::createForScreen();
      pf::WindowHost host(sdkWindow);
      sdkWindow->setRootViewController(layout);
      sdkWindow->makeKeyAndVisible();
      std::printf("window: %.0f x %.0f points at %.2f pixels a point\n", pf::Screen::kDefaultWidth,
                  pf::Screen::kDefaultHeight, window->pixelScale());
      std::fflush(stdout);
      status = runDesktopWindow(*world, *window, host, script ? &*script : nullptr);
      host.setFrameRequestHandler(nullptr);
      doorway.changePlayerPlaybackState(false);
    }
  }
  world.reset();
  SDL_Quit();
  if (service->local) service->local->stop();
  if (temporarySandbox) {
    std::error_code ec;
    std::filesystem::remove_all(args->sandbox, ec);
  }
  return status;
}
