// A whole host of the SDK on SDL2, written from the README's "Showing the client in a window":
// the screens in a window of the desktop, drawn only when they ask, and a loop that sleeps in one
// poll of the X11 connection and the SDK's wake-up descriptor.
//
//   melvo-host-example API_HOST SOCKET_HOST [DATA_FOLDER]
//
// The window system's headers come first, as a host that needs its connection includes them.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include <melvo/melvo.h>

namespace pf = melvo::platform;

namespace {

// An SDL event's stamp on the World's clock: the World's now less the event's age.
pf::MonotonicTime stamped(Uint32 timestamp) {
  return melvo::worldClockNow() - std::chrono::milliseconds(static_cast<int32_t>(SDL_GetTicks() - timestamp));
}

// One event of the window system into the SDK's window; false when the window closes.
bool deliver(const SDL_Event& e, pf::WindowHost& host, float unitsPerPoint, pf::Point& mouse) {
  const auto at = [&](int x, int y) { return pf::Point{x / unitsPerPoint, y / unitsPerPoint}; };
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_MOUSEBUTTONDOWN:
      mouse = at(e.button.x, e.button.y);
      if (e.button.button == SDL_BUTTON_LEFT) host.pointerDown(mouse, 0, stamped(e.button.timestamp));
      break;
    case SDL_MOUSEMOTION:
      mouse = at(e.motion.x, e.motion.y);
      if (host.isPointerDown()) host.pointerMove(mouse, 0, stamped(e.motion.timestamp));
      break;
    case SDL_MOUSEBUTTONUP:
      mouse = at(e.button.x, e.button.y);
      if (e.button.button == SDL_BUTTON_LEFT) host.pointerUp(mouse, 0, stamped(e.button.timestamp));
      break;
    case SDL_MOUSEWHEEL: {
      // A notch away from the user shows what lies above.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      host.scroll(mouse, {e.wheel.preciseX * flip * melvo::kWheelPointsPerNotch,
                          -e.wheel.preciseY * flip * melvo::kWheelPointsPerNotch});
      break;
    }
    case SDL_TEXTINPUT: host.insertText(e.text.text); break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_RETURN) host.pressKey(pf::HostKey::Return);
      if (e.key.keysym.sym == SDLK_BACKSPACE) host.pressKey(pf::HostKey::Backspace);
      if (e.key.keysym.sym == SDLK_ESCAPE) host.pressKey(pf::HostKey::Escape);
      break;
    default: break;
  }
  return true;
}

// The host with its World: the SDK started, the window shown until it closes.
int run(pf::World& world, char** argv) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "no display: %s\n", SDL_GetError());
    return 1;
  }
  auto& settings = pf::Configuration::current();
  settings.set(pf::settings::apiServerHost, argv[1]);
  settings.set(pf::settings::socketServerHost, argv[2]);
  settings.set(pf::settings::staticFileHost, argv[1]);
  settings.set(pf::settings::carrierIdentityHost, argv[1]);

  // The window at one pixel a point; the SDK fetches its pictures for that scale.
  const float scale = 1;
  melvo::setScreenScale(scale);
  melvo::MelvoSDKDoorway::doorway().initializeSDK();
  const melvo::HostWindowOptions size;  // 390 x 844 points
  auto screens = melvo::makeHostWindow(size);
  if (!screens) return 1;
  pf::WindowHost host(screens);
  bool frameDue = true;
  host.setFrameRequestHandler([&] { frameDue = true; });

  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int windowWidth = static_cast<int>(size.width * scale), windowHeight = static_cast<int>(size.height * scale);
  SDL_Window* window =
      SDL_CreateWindow("Melvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth, windowHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) return 1;
  int width = 0, height = 0;
  host.framePixelSize(scale, &width, &height);
  // The SDK's pixels are R, G, B, A in memory: SDL's RGBA32.
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);

  // The X11 connection, polled with the SDK's descriptor (which turns readable when work is posted).
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  int displayFd = -1;
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    displayFd = XConnectionNumber(info.info.x11.display);
  }
  pf::Point mouse;
  for (;;) {
    SDL_Event event;
    bool open = true;
    while (open && SDL_PollEvent(&event)) open = deliver(event, host, scale, mouse);
    if (!open) break;
    pf::host_loop::runPending(world);
    const std::optional<pf::Duration> animation = host.secondsUntilNextFrame();  // none: at rest
    if (frameDue || animation == pf::Duration()) {
      frameDue = false;
      if (host.drawFrame({pixels.data(), width, height, width * 4}, scale)) {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
      }
    }
    // Sleep until an event, posted work, the next timer or the next animation step.
    std::optional<pf::Duration> wait = pf::host_loop::secondsUntilNextTimer(world);  // none: no timer
    if (animation) {
      const pf::Duration step = std::max(*animation, pf::Duration::seconds(1 / 60.0));
      wait = wait ? std::min(*wait, step) : step;
    }
    SDL_PumpEvents();  // what Xlib read already is in SDL's queue, not on the connection
    if (frameDue || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
    pollfd fds[] = {{pf::host_loop::wakeupFd(world), POLLIN, 0}, {displayFd, POLLIN, 0}};
    ::poll(fds, displayFd >= 0 ? 2 : 1, wait ? static_cast<int>(std::ceil(wait->inSeconds() * 1000)) : -1);
  }
  host.setFrameRequestHandler(nullptr);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s API_HOST SOCKET_HOST [DATA_FOLDER]\n", argv[0]);
    return 2;
  }
  // A folder of this host's own (empty: the program's own under the user's data folder); the
  // installed package's resources are found by themselves.
  pf::WorldOptions options;
  if (argc > 3) options.sandboxRoot = argv[3];
  try {
    pf::World world(options);  // the folder is this process's until the World ends
    return run(world, argv);
  } catch (const pf::DataFolderRefused& refused) {  // another copy runs on the folder
    std::fprintf(stderr, "%s: %s\n", argv[0], refused.what());
    return 1;
  }
}
