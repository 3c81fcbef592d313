// A tiny host built against the installed package with only its public headers (<melvo/...>):
// it starts the installed local service, points the SDK at it through the settings, starts the
// SDK through the doorway, drives the main loop from its own poll loop until the home page has
// arrived, and asks the doorway for the home screen.
//
//   melvo-tiny-host LOCAL_SERVICE_PROGRAM EXPECTED_RESOURCES_DIR
//   melvo-tiny-host --resources EXPECTED_RESOURCES_DIR
//   melvo-tiny-host --no-resources
//   melvo-tiny-host --misuse
//
// The first: the World must find its resources in that folder by itself (the host is installed
// beside the package). The second: the same from the host's own build folder (linked with the
// shared library, whose package has them). The third: it must find none (linked with the static
// libraries and run from its own build folder) rather than fall back to the library's source
// tree; the library says so in the log. The fourth: a host's misuse (the doorway with no World, a
// second World) is refused with the exceptions the headers name, caught here across the library's
// boundary, and the World in place lives on.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <melvo/melvo.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

// The local service as a child process; its first two lines are the HTTP and websocket URLs.
struct ServiceProcess {
  pid_t pid = -1;
  std::string httpUrl;
  std::string socketUrl;

  bool start(const char* program) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      pid = -1;
      return false;
    }
    std::string text;
    char buffer[256];
    for (;;) {
      const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      if (lines >= 2) break;
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 30000) != 1) break;
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const auto firstEnd = text.find('\n');
    if (firstEnd == std::string::npos) return false;
    httpUrl = text.substr(0, firstEnd);
    socketUrl = text.substr(firstEnd + 1, text.find('\n', firstEnd + 1) - firstEnd - 1);
    return !httpUrl.empty() && !socketUrl.empty();
  }
  ~ServiceProcess() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  namespace platform = melvo::platform;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("melvo-tiny-host-" + std::to_string(::getpid()));
  if ((argc == 2 && std::string(argv[1]) == "--no-resources") || (argc == 3 && std::string(argv[1]) == "--resources")) {
    platform::WorldOptions options;
    options.sandboxRoot = scratch;
    const std::filesystem::path found = platform::World(options).options().resourcesDir;
    std::filesystem::remove_all(options.sandboxRoot);
    const bool wanted = argc == 3 ? std::filesystem::weakly_canonical(found) == std::filesystem::weakly_canonical(argv[2])
                                  : !std::filesystem::exists(found / "catalogue");
    if (!wanted) {
      std::printf("resources found at %s\n", found.c_str());
      return 1;
    }
    std::printf("tiny host ok\n");
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--misuse") {
    int refused = 0;
    try {
      (void)melvo::MelvoSDKDoorway::doorway();
    } catch (const platform::NoWorld&) {
      ++refused;
    }
    {
      platform::WorldOptions options;
      options.sandboxRoot = scratch;
      platform::World first(options);
      platform::Configuration::current().set(platform::settings::apiServerHost, "http://127.0.0.1:9");
      try {
        options.sandboxRoot = scratch / "second";
        platform::World second(options);
      } catch (const platform::SecondWorld&) {
        ++refused;
      }
      if (platform::World::exists() && platform::Configuration::current().string(platform::settings::apiServerHost) ==
                                           "http://127.0.0.1:9") {
        ++refused;
      }
    }
    std::filesystem::remove_all(scratch);
    std::printf(refused == 3 ? "tiny host ok\n" : "misuse: %d of 3 refused as documented\n", refused);
    return refused == 3 ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: melvo-tiny-host LOCAL_SERVICE_PROGRAM EXPECTED_RESOURCES_DIR | --no-resources\n");
    return 2;
  }
  const std::filesystem::path expected = argv[2];

  ServiceProcess service;
  if (!service.start(argv[1])) {
    std::printf("the local service %s did not start\n", argv[1]);
    return 1;
  }

  std::error_code ec;
  const auto sandbox = std::filesystem::temp_directory_path(ec) / ("melvo-tiny-host-" + std::to_string(::getpid()));
  int status = 0;
  {
    platform::WorldOptions options;
    options.sandboxRoot = sandbox;
    platform::World world(options);
    const std::filesystem::path found = world.options().resourcesDir;
    if (std::filesystem::weakly_canonical(found) != std::filesystem::weakly_canonical(expected)) {
      std::printf("resources found at %s\n", found.c_str());
      status = 1;
    }
    // Before start-up the doorway hands out no screens.
    if (melvo::MelvoSDKDoorway::doorway().getHomeController() != nullptr) status = 1;

    auto& settings = platform::Configuration::current();
    settings.set(platform::settings::apiServerHost, service.httpUrl);
    settings.set(platform::settings::socketServerHost, service.socketUrl);
    settings.set(platform::settings::staticFileHost, service.httpUrl);
    settings.set(platform::settings::carrierIdentityHost, service.httpUrl);

    std::string home;
    auto observing = melvo::observeNotification("fetchHomePageStatus", [&home](const melvo::Value& info) {
      if (info.is_object() && info.value("status", "") != "fetching") home = info.value("status", "");
    });
    melvo::MelvoSDKDoorway::doorway().initializeSDK();

    namespace loop = platform::host_loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (home.empty() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{loop::wakeupFd(world), POLLIN, 0};
      const auto wait = loop::secondsUntilNextTimer(world);
      ::poll(&p, 1, wait ? static_cast<int>(wait->inSeconds() * 1000) + 1 : 1000);
      loop::runPending(world);
    }
    if (home != "success") {
      std::printf("the home page: %s\n", home.empty() ? "no answer" : home.c_str());
      status = 1;
    }
    if (melvo::MelvoSDKDoorway::doorway().getHomeController() == nullptr) {
      std::printf("no home screen\n");
      status = 1;
    }
  }
  std::filesystem::remove_all(sandbox, ec);
  if (status == 0) std::printf("tiny host ok\n");
  return status;
}
