// A host that includes the window system's headers first (for the display connection its loop
// polls) and the SDK's after them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if MELVO_CHECK_SDL_SYSWM
#include <SDL.h>
#include <SDL_syswm.h>
#endif

#include <chrono>
#include <functional>

#include <melvo/melvo.h>

// What a host writes with them: the names of the contract, used, so that a macro turning one
// into something else fails here.
namespace {

[[maybe_unused]] void useTheContract(melvo::platform::World& world, melvo::platform::WindowHost& host) {
  melvo::platform::WorldOptions options;
  options.sandboxRoot = "/tmp/host";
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

// The drivers that run the loop by hand and move a virtual clock, and the registration of fakes,
// are the tests' (platform/runtime/run_loop.h, tests/support/test_world.h): a host's World and
// loop do not offer them.
template <class T>
concept OffersTestDrivers = requires(T& t) {
  t.runUntilIdle();
} || requires(T& t) { t.advance(1.0); } || requires(T& t, const std::function<bool()>& done) {
  t.runUntil(done, std::chrono::milliseconds(1));
} || requires(T& t) { t.shiftWallClock(1.0); } || requires(T& t) { t.template setService<int>(nullptr); };
static_assert(!OffersTestDrivers<melvo::platform::RunLoop>);
static_assert(!OffersTestDrivers<melvo::platform::World>);

// A host's World is a small class: the SDK's service locator, its workers, its clock and its
// notification centre are the SDK's own (platform/runtime/world.h), and so is the test clock.
template <class T>
concept OffersInternals = requires(T& t) { t.template service<int>(); } || requires(T& t) {
  t.template find<int>();
} || requires(T& t) { t.template hasService<int>(); } || requires(T& t) { t.addWorker(nullptr); } ||
                          requires(T& t) { t.clock(); } || requires(T& t) { t.notifications(); } ||
                          requires(T& t) { t.mode(); } || requires { T::current(); };
static_assert(!OffersInternals<melvo::platform::World>);
template <class T>
concept OffersTestClock = requires(T& t) { t.mode; } || requires(T& t) { t.startWallTime; } ||
                          requires(T& t) { t.timeZone; };
static_assert(!OffersTestClock<melvo::platform::WorldOptions>);

// The public headers name the JSON library's types without its whole header (a host that reads a
// value includes it).
template <class T>
concept Complete = requires { sizeof(T); };
static_assert(!Complete<melvo::Value>);

}  // namespace
