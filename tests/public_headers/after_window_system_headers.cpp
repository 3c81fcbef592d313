// A host that includes the window system's headers first (for the display connection its loop
// polls) and the SDK's after them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if MELVO_CHECK_SDL_SYSWM
#include <SDL.h>
#include <SDL_syswm.h>
#endif

#include <melvo/melvo.h>

// What a host writes with them: the names of the contract, used, so that a macro turning one
// into something else fails here.
namespace {

[[maybe_unused]] void useTheContract(melvo::platform::World& world, melvo::platform::WindowHost& host) {
  melvo::platform::WorldOptions options;
  options.mode = melvo::platform::WorldMode::Real;
  (void)options;
  (void)melvo::platform::host_loop::wakeupFd(world);
  melvo::platform::setLogLevel(melvo::platform::LogLevel::Warning);
  melvo::platform::Configuration::current().set(melvo::platform::settings::apiServerHost, "https://api.example.com");
  host.pointerDown(melvo::platform::Point{1, 2});
  (void)host.pressKey(melvo::platform::HostKey::Escape);
  melvo::platform::HostPixels pixels;
  (void)host.drawFrame(pixels, 1);
  (void)melvo::MelvoSDKDoorway::doorway().getPlayerView();
  (void)melvo::nowPlayingDetails();
}

}  // namespace
