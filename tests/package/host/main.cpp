// A tiny host built against the installed package: it makes a World, finds the installed
// resources, drives the main loop from its own poll loop and asks the doorway for a screen.
#include <poll.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <melvo/melvo.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path expectedResources = argv[1];
  std::error_code ec;
  const auto sandbox = std::filesystem::temp_directory_path(ec) / ("melvo-tiny-host-" + std::to_string(::getpid()));

  int status = 0;
  {
    melvo::platform::WorldOptions options;
    options.mode = melvo::platform::WorldMode::Real;
    options.sandboxRoot = sandbox;
    melvo::platform::World world(options);
    if (std::filesystem::weakly_canonical(world.options().resourcesDir) !=
        std::filesystem::weakly_canonical(expectedResources)) {
      std::printf("resources found at %s\n", world.options().resourcesDir.c_str());
      status = 1;
    }
    // Before start-up the doorway hands out no screens.
    if (melvo::MelvoSDKDoorway::doorway().getHomeController() != nullptr) status = 1;

    bool ran = false;
    world.mainLoop().post([&ran] { ran = true; });
    pollfd p{melvo::platform::host_loop::wakeupFd(world), POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1 || melvo::platform::host_loop::runPending(world) != 1 || !ran) status = 1;
  }
  std::filesystem::remove_all(sandbox, ec);
  if (status == 0) std::printf("tiny host ok\n");
  return status;
}
