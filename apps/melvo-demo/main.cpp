// melvo-demo: a headless host that embeds the SDK the way an application would, runs it on
// the main run loop and prints what it did. With no arguments it starts the local content
// service in-process and talks to it; --api-host URL points it at another service.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "demo_steps.h"
#include "host_start.h"
#include "melvo/melvo.h"

extern char** environ;

namespace {

enum class Themes { Light, Dark, Both };

// The flags the desktop host takes too (--api-host, --socket-host, --resources, --sandbox, --dark:
// the dark theme only), and the demo's own.
struct Arguments : melvo::apphost::HostArguments {
  std::filesystem::path audioOut;       // non-empty: a song is played into this WAV file
  std::filesystem::path snapshots;      // non-empty: pictures of the screens go here
  std::string until;                    // non-empty: the last step run
  bool keepPlaying = false;             // a song plays on after the steps, until Ctrl-C
  bool light = false;                   // --light: the light theme only
  // The themes the steps run in: both when pictures are taken (the dark run in a second process
  // beside this one), unless one is chosen.
  Themes themes() const {
    if (dark) return Themes::Dark;
    if (light || snapshots.empty()) return Themes::Light;
    return Themes::Both;
  }
};

void usage() {
  std::puts(
      "usage: melvo-demo [--api-host URL] [--socket-host HOST] [--resources DIR] [--sandbox DIR]\n"
      "                  [--audio-out FILE] [--snapshot DIR] [--until now-playing] [--keep-playing]\n"
      "                  [--dark | --light]\n"
      "  --api-host URL   the content service to use (default: a local service started here)\n"
      "  --socket-host H  its search socket (default: the local service's; none with --api-host)\n"
      "  --resources DIR  the resources folder, catalogue/ and seed/ (default: the installed\n"
      "                   share/melvo, or the source tree's resources/ when run from its build)\n"
      "  --sandbox DIR    the install's folder (default: a new temporary folder)\n"
      "  --audio-out FILE plays the first song of the sample album into a WAV file\n"
      "  --snapshot DIR   writes a PNG of the window after each step that shows a screen, in both\n"
      "                   themes: the light ones in DIR, the dark ones in DIR/dark (taken by a\n"
      "                   second run beside this one, its output in DIR/dark/demo.log)\n"
      "  --until STEP     stops after that step (now-playing: start-up, home, a song played)\n"
      "  --keep-playing   after the steps, plays on until Ctrl-C (try the desktop's media controls)\n"
      "  --dark           runs the steps in the dark theme only (pictures in DIR itself)\n"
      "  --light          runs the steps in the light theme only");
}

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments args;
  const auto keep = [](auto& into) {
    return [&into](const std::string& v) {
      into = v;
      return true;
    };
  };
  const std::vector<melvo::apphost::HostFlag> own{
      {"--audio-out", true, keep(args.audioOut)},
      {"--snapshot", true, keep(args.snapshots)},
      {"--until", true, keep(args.until)},
      {"--keep-playing", false, [&](const std::string&) { return args.keepPlaying = true; }},
      {"--light", false, [&](const std::string&) { return args.light = true; }},
  };
  if (!melvo::apphost::parseHostArguments(argc, argv, "melvo-demo", args, own, usage)) return std::nullopt;
  if (args.dark && args.light) {
    std::fprintf(stderr, "melvo-demo: --dark and --light exclude each other\n");
    return std::nullopt;
  }
  return args;
}

// The dark theme's run of a snapshot run that takes both: this program again with --dark, its
// pictures in DIR/dark and its output in DIR/dark/demo.log, its install beside this run's (inside
// the sandbox). It runs while this one does; finish() waits for it and reports its pictures.
class DarkThemeRun {
 public:
  DarkThemeRun(const Arguments& args, const std::filesystem::path& sandbox)
      : dir_(args.snapshots / "dark"), log_(dir_ / "demo.log") {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
      std::fprintf(stderr, "melvo-demo: cannot start the dark theme's run: %s\n", ec.message().c_str());
      return;
    }
    std::vector<std::string> words{self.string(), "--dark", "--snapshot", dir_.string(), "--sandbox",
                                   (sandbox / "dark-theme").string()};
    const auto pass = [&](const char* flag, const std::string& value) {
      if (value.empty()) return;
      words.emplace_back(flag);
      words.push_back(value);
    };
    pass("--api-host", args.apiHost);
    pass("--socket-host", args.socketHost);
    pass("--resources", args.resources.string());
    pass("--until", args.until);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // In a group of its own, so that a terminal's Ctrl-C reaches it once, passed on by this run
    // as any stop signal is (a second one from the terminal would end it at once).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, self.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) {
      melvo::demo::passStopSignalsTo(pid_);
      // A stop asked before it could be passed on.
      if (melvo::demo::stopRequested()) ::kill(pid_, melvo::demo::stopSignal());
      std::printf("dark theme: a second run takes its pictures into %s\n", dir_.c_str());
    }
  }
  DarkThemeRun(const DarkThemeRun&) = delete;
  DarkThemeRun& operator=(const DarkThemeRun&) = delete;
  ~DarkThemeRun() { finish(); }

  // Waits for the run and prints its picture checks (each picture with a fault, its faults, the
  // totals); false when it failed or could not start.
  bool finish() {
    if (pid_ <= 0) return finished_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    melvo::demo::passStopSignalsTo(0);
    pid_ = 0;
    finished_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("dark theme (%s, its output in %s):\n", dir_.c_str(), log_.c_str());
    // Its checks' own file: in the log, a line another thread wrote may cut a check's line.
    std::ifstream in(dir_ / melvo::demo::kPictureChecksFile);
    bool faulty = false;  // the last picture line named a fault
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("check: ", 0) == 0) {
        faulty = hasCount(line);
        if (faulty) std::printf("  %s\n", line.c_str());
      } else if (line.rfind("  ", 0) == 0) {
        if (faulty) std::printf("  %s\n", line.c_str());
      } else {
        faulty = false;
        const bool unwritten = line.rfind("snapshot: ", 0) == 0 && line.find("not written") != std::string::npos;
        if (line.rfind("picture check:", 0) == 0 || unwritten) {
          std::printf("  %s\n", line.c_str());
        }
      }
    }
    std::printf("  %s\n", finished_ ? "dark theme finished" : "dark theme failed");
    return finished_;
  }

 private:
  // True when a picture's line ("check: NAME overlaps 0, placeholders 0, ...") counts a fault:
  // a count, the last word of each part between commas, other than 0.
  static bool hasCount(const std::string& line) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = line.find(',', start);
      const std::string part = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const std::string count = part.substr(part.find_last_of(' ') + 1);
      if (!count.empty() && count.find_first_not_of("0123456789") == std::string::npos && count != "0") return true;
      if (end == std::string::npos) return false;
      start = end + 1;
    }
  }
  std::filesystem::path dir_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  bool finished_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // From the start, so a signal at any moment ends the run the one clean way (files closed).
  melvo::demo::catchStopSignals();
  auto args = parse(argc, argv);
  if (!args) return 2;

  if (!args->snapshots.empty() && !melvo::demo::setSnapshotDir(args->snapshots)) return 2;
  melvo::demo::setDarkTheme(args->themes() == Themes::Dark);
  if (!args->until.empty() && !melvo::demo::setLastStep(args->until)) {
    std::fprintf(stderr, "melvo-demo: no step \"%s\" to stop after (now-playing)\n", args->until.c_str());
    return 2;
  }

  bool temporarySandbox = false;
  args->sandbox = melvo::apphost::sandboxFor(args->sandbox, "melvo-demo", &temporarySandbox);
  // The install's folder is this run's before anything is started or written for it: a second
  // demo on a folder in use is refused here, naming the run that holds it.
  std::optional<melvo::platform::World> world;
  if (!melvo::apphost::openInstall(world, args->sandbox, args->resources, "melvo-demo")) return 1;
  std::optional<DarkThemeRun> darkRun;
  if (args->themes() == Themes::Both) darkRun.emplace(*args, args->sandbox);

  auto service = melvo::apphost::serviceFor(args->apiHost, args->socketHost, args->resources, args->sandbox, "melvo-demo");
  if (!service) return 1;
  if (service->local) melvo::demo::setLocalService(service->local.get());
  const std::string& apiHost = service->apiHost;
  const std::string& socketHost = service->socketHost;

  int status = 0;
  bool stoppedEarly = false;
  {
    melvo::apphost::pointSettingsAt(*service);
    status = melvo::demo::runAll(*world, apiHost, socketHost) ? 0 : 1;
    // A picture with a fault a person would see fails the run, as a failed step does.
    if (!args->snapshots.empty() && !melvo::demo::reportPictureChecks()) status = 1;
    if (!melvo::demo::stopRequested() && !args->audioOut.empty() &&
        !melvo::demo::playToWav(*world, apiHost, args->audioOut)) {
      status = 1;
    }
    // A stop from here on is the way --keep-playing ends, no cut-short run.
    stoppedEarly = melvo::demo::stopRequested();
    if (!stoppedEarly && args->keepPlaying && !melvo::demo::keepPlaying(*world)) status = 1;
  }
  world.reset();
  melvo::apphost::stopService(*service);
  if (darkRun && !darkRun->finish()) status = 1;
  if (temporarySandbox) {
    std::error_code ec;
    std::filesystem::remove_all(args->sandbox, ec);
  }
  if (stoppedEarly) {
    // Cut short by a signal: said by the status a shell gives a program the signal ended.
    std::printf("demo stopped\n");
    return 128 + melvo::demo::stopSignal();
  }
  std::printf(status == 0 ? "demo finished\n" : "demo failed\n");
  return status;
}
