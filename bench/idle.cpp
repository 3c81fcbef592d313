// The SDK at rest and its memory, with the local service in a process of its own:
// - wake-ups: started to the home screen, signed in, a song played for a second and paused,
//   then left alone with its main loop running; every wake-up of every thread of this process
//   is counted through /proc (each time a thread was switched out), per second, with the
//   threads that woke printed by name;
// - the desktop host at rest (BM_DesktopIdleSecond): the same count for the whole program, at
//   home with a song paused, under SDL's offscreen driver and on X11 (the DISPLAY given), with
//   the main thread's wake-ups and the threads made while nothing happens;
// - memory: the demo host run from start to end against that service (start-up, sign-on, a
//   song played at home), its peak resident size read when it exits, with its unique,
//   proportional and own peaks sampled while it runs (support/child_process.h);
// - the demo host's unique set with a song playing at home, the service apart.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/value_guards.h"
#include "platform/av/decoding_backend.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/serial_worker_idle.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "sdk/install_sdk.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/api_url.h"
#include "service/data_manager.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "support/bench_world.h"
#include "support/child_process.h"
#include "support/proc_stats.h"

namespace {

using namespace melvo;

// The first song with a stream address in the home data.
const Value* firstSong(const Value& node) {
  if (node.is_object()) {
    if (Util::checkAndReturnString(Util::get(node, "type")) == "song" &&
        Util::isNonEmptyString(Util::get(Util::get(node, "more_info"), "encrypted_media_url"))) {
      return &node;
    }
    for (const auto& [key, child] : node.items()) {
      if (const Value* found = firstSong(child)) return found;
    }
  } else if (node.is_array()) {
    for (const auto& child : node) {
      if (const Value* found = firstSong(child)) return found;
    }
  }
  return nullptr;
}

// Waits for the first post of one of the names with an outcome ("fetching" passed over).
std::string waitForOutcome(platform::World& world, std::initializer_list<const char*> names,
                           const std::function<void()>& start) {
  std::string outcome;
  std::vector<platform::NotificationCenter::Token> tokens;
  for (const char* name : names) {
    tokens.push_back(world.notifications().addObserver(name, nullptr, [&](const platform::Notification& n) {
      const std::string s = Util::checkAndReturnString(Util::get(n.userInfo, "status"));
      if (s != "fetching" && outcome.empty()) outcome = s.empty() ? "posted" : s;
    }));
  }
  if (start) start();
  drivenLoop(world).runUntil([&] { return !outcome.empty(); }, std::chrono::seconds(20));
  return outcome;
}

using bench::switchesByThread;

// A count spans one whole period of the analytics upload (every 30 s, empty or not, for the life
// of the process), whose request (and the in-process service's answer) is the only work at rest.
constexpr double kIdleSeconds = 30;
// Before it, what the road started settles: a second longer than a serial worker stays awake
// after its last task (then it gives the allocator's free pages back and sleeps for good).
constexpr double kSettleSeconds = platform::kSerialWorkerIdleLimit.inSeconds() + 1;
// At rest: at most this many wake-ups a second on a host's main thread, and in all (the SDK
// alone, its service apart: kMostSdkWakeupsAtRest).
constexpr double kMostMainWakeupsAtRest = 1;
constexpr double kMostWakeupsAtRest = 5;
constexpr double kMostSdkWakeupsAtRest = 1.5;

// Reads a child's output until it holds `line` (true) or ends (false); what was read in `text`.
bool readUntil(int out, const std::string& line, std::string* text) {
  char c;
  while (::read(out, &c, 1) == 1) {
    *text += c;
    if (text->find(line) != std::string::npos) return true;
  }
  return false;
}

// Asks the child to end, reads what it still writes and waits for it.
void stopChild(pid_t pid, int out) {
  ::kill(pid, SIGTERM);
  char buffer[4096];
  while (::read(out, buffer, sizeof buffer) > 0) {
  }
  ::close(out);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

struct IdleCount {
  double perSecond = 0;  // wake-ups of every thread
  long threadsMade = 0;  // threads that were not there at the start
};

// The wake-ups between two reads of switchesByThread, per second since `start`; the threads
// that woke are printed by name.
IdleCount countIdle(const std::map<std::string, long long>& before, const std::map<std::string, long long>& after,
                    std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  IdleCount count;
  long long total = 0;
  for (const auto& [thread, n] : after) {
    auto it = before.find(thread);
    if (it == before.end()) ++count.threadsMade;
    const long long woke = n - (it == before.end() ? 0 : it->second);
    total += woke;
    if (woke > 0) std::fprintf(stderr, "  %-40s %6.1f wake-ups/s\n", thread.c_str(), double(woke) / seconds);
  }
  count.perSecond = double(total) / seconds;
  return count;
}

void BM_IdleWakeupsAtHomePaused(benchmark::State& state) {
  bench::ChildService service;
  if (!service.running()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  bench::BenchWorld bench;
  platform::World& world = bench.world();
  const std::string host = service.baseUrl();
  ApiHosts::setApiServerHostName(host);
  platform::Configuration::current().set(platform::settings::carrierIdentityHost, host);
  platform::Configuration::current().set(platform::settings::staticFileHost, host);
  installSdk(world);
  if (waitForOutcome(world, {"fetchHomePageStatus"}, [] { MelvoSDKDoorway::doorway().initializeSDK(); }) != "success") {
    state.SkipWithError("the home page did not arrive");
    return;
  }
  const std::string login = waitForOutcome(world, {UserData::kUserNotification, kSDKUserLoginNotification}, [] {
    VekUserManager::sharedManager().requestVekLogin(
        Value{{"ssoToken", "bench-sso"}, {"lbCookie", "bench-lb"}, {"vToken", "bench-vtoken"},
              {"subscriberId", "bench-subscriber"}, {"deviceInfo", {{"model", "bench"}}}},
        VekUserManager::kCarrierLogin);
  });
  drivenLoop(world).runUntil(nullptr, std::chrono::milliseconds(500));
  if (!UserData::singleton().loggedIn()) {
    state.SkipWithError(("the sign-on failed: " + login).c_str());
    return;
  }
  const Value home = DataManager::sharedManager().getHomeData();
  const Value* song = firstSong(home);
  if (song == nullptr) {
    state.SkipWithError("the home screen shows no song");
    return;
  }
  platform::DecodingBackendOptions options;
  options.output = platform::AudioOutput::Null;
  melvo::platform::setService<platform::MediaBackend>(world, std::make_shared<platform::DecodingMediaBackend>(world, options));
  PlayerLogic& queue = PlayerLogic::singleton();
  queue.playSongs(Value::array({*song}), 0, nullptr, {});
  drivenLoop(world).runUntil([&] { return queue.isPlaying() && MelvoStreamer::getInstance().getStreamingProgress() >= 1.0; },
                 std::chrono::seconds(20));
  queue.pause();
  // Whatever the pause and the play started settles first.
  drivenLoop(world).runUntil(nullptr, std::chrono::milliseconds(static_cast<long long>(kSettleSeconds * 1000)));

  IdleCount count;
  for (auto _ : state) {
    const auto before = switchesByThread();
    const auto start = std::chrono::steady_clock::now();
    drivenLoop(world).runUntil(nullptr, std::chrono::milliseconds(static_cast<long long>(kIdleSeconds * 1000)));
    count = countIdle(before, switchesByThread(), start);
  }
  state.counters["wakeups_per_s"] = count.perSecond;
  state.counters["threads"] = static_cast<double>(switchesByThread().size());
  state.counters["threads_made"] = static_cast<double>(count.threadsMade);
  if (count.perSecond > kMostSdkWakeupsAtRest) state.SkipWithError("the SDK is not at rest (see the threads above)");
}
BENCHMARK(BM_IdleWakeupsAtHomePaused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The desktop host's road to rest: home, an album played from its page and paused in the player
// (the play button under the progress bar; the album's songs are seconds long, so the pause is
// checked again a second later, and at home: a song change between two songs is no pause), the
// player closed and back to home; then a long wait, during which the benchmark counts.
constexpr const char* kDesktopRestScript = R"(until shows "Glass Meridian" within 90
click "Glass Meridian"
until shows "Prism Weather"
click 195 326
until playing
click 200 770
until presented
click 195 756
until paused
wait 1
expect paused
key escape
wait 1
key escape
until shows "Glass Meridian"
expect paused
wait 600
)";

// The desktop host at rest (BM_IdleSecond of a whole host, as BM_IdleWakeupsAtHomePaused counts
// the SDK's): the program as a person starts it (its service in-process, sound to the null
// sink), at home with a song paused; every wake-up of every thread of its process for
// kIdleSeconds, the main thread's apart, and the threads made meanwhile. Argument 0: SDL's
// offscreen driver; 1: X11, on the DISPLAY the benchmark runs with (skipped without one).
void BM_DesktopIdleSecond(benchmark::State& state) {
  const bool x11 = state.range(0) == 1;
  const char* display = std::getenv("DISPLAY");
  if (x11 && (display == nullptr || *display == '\0')) {
    state.SkipWithError("no DISPLAY for the X11 road");
    return;
  }
  const auto host = bench::buildDir() / "apps" / "melvo-desktop" / "melvo-desktop";
  const auto script =
      std::filesystem::temp_directory_path() / ("melvo-desktop-rest-" + std::to_string(::getpid()) + ".script");
  std::ofstream(script) << kDesktopRestScript;
  if (x11) {
    ::unsetenv("SDL_VIDEODRIVER");
  } else {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  ::setenv("MELVO_AUDIO_OUTPUT", "null", 1);
  ::setenv("MELVO_MPRIS", "0", 1);
  int out = -1;
  const pid_t pid = bench::spawnWithPipe({host.string(), "--resources", platform::defaultResourcesDir().string(),
                                          "--scale", "1", "--script", script.string()},
                                         &out);
  ::unsetenv("SDL_VIDEODRIVER");
  if (pid < 0) {
    state.SkipWithError("the desktop host did not start");
    std::filesystem::remove(script);
    return;
  }
  // Its line saying the last wait began (or the end of its output when a step failed).
  std::string text;
  const bool resting = readUntil(out, "wait 600.00 s", &text);
  IdleCount count;
  double mainPerSecond = 0;
  double threads = 0;
  if (resting) {
    // What the steps started settles first.
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const std::string mainThread = " (" + std::to_string(pid) + ")";
    const auto mainOf = [&](const std::map<std::string, long long>& all) {
      for (const auto& [name, n] : all) {
        if (name.size() > mainThread.size() && name.compare(name.size() - mainThread.size(), mainThread.size(), mainThread) == 0) return n;
      }
      return 0LL;
    };
    for (auto _ : state) {
      const auto before = switchesByThread(pid);
      const auto start = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
      const auto after = switchesByThread(pid);
      count = countIdle(before, after, start);
      mainPerSecond = static_cast<double>(mainOf(after) - mainOf(before)) / kIdleSeconds;
      threads = static_cast<double>(after.size());
    }
  }
  stopChild(pid, out);
  std::filesystem::remove(script);
  if (!resting) {
    std::fprintf(stderr, "%s", text.c_str());
    state.SkipWithError("the desktop host did not come to rest");
    return;
  }
  state.counters["wakeups_per_s"] = count.perSecond;
  state.counters["main_wakeups_per_s"] = mainPerSecond;
  state.counters["threads"] = threads;
  state.counters["threads_made"] = static_cast<double>(count.threadsMade);
  // The host at rest after this road wakes as little as after a start: a timer that keeps
  // firing while nothing plays (or a thread that polls) fails the benchmark.
  if (mainPerSecond > kMostMainWakeupsAtRest || count.perSecond > kMostWakeupsAtRest) {
    state.SkipWithError("the host is not at rest (see the threads above)");
  }
}
BENCHMARK(BM_DesktopIdleSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The demo host's peak resident size: start-up, sign-on and a song played at home, with the
// local service in its own process (what the host itself holds: the SDK and the demo's few
// printouts).
void BM_DemoPeakResidentServiceApart(benchmark::State& state) {
  bench::ChildService service;
  if (!service.running()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  const auto demo = bench::buildDir() / "apps" / "melvo-demo" / "melvo-demo";
  bench::ChildRun run;
  for (auto _ : state) {
    run = bench::runToEnd({demo.string(), "--api-host", service.baseUrl(), "--resources",
                           platform::defaultResourcesDir().string(), "--until", "now-playing"});
  }
  if (run.status != 0) state.SkipWithError("the demo failed");
  state.counters["peak_rss_mb"] = run.peakResidentMb;
  state.counters["peak_uss_mb"] = run.peakUniqueMb;
  state.counters["peak_pss_mb"] = run.peakProportionalMb;
  state.counters["peak_own_mb"] = run.peakOwnMb;
}
BENCHMARK(BM_DemoPeakResidentServiceApart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The demo host's unique set (USS: its private pages, what ending it would give back) with a
// song playing at home: started against the service apart, it runs its steps to the song, then
// keeps a song playing (--keep-playing); the set is read after kPlayingSeconds of that, the
// median of a few reads a second apart, and the host is stopped.
constexpr double kPlayingSeconds = 5;
constexpr int kUniqueReads = 5;
constexpr double kMostDemoUniqueMb = 35;

void BM_DemoUniqueSetPlayingAtHome(benchmark::State& state) {
  bench::ChildService service;
  if (!service.running()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  const auto demo = bench::buildDir() / "apps" / "melvo-demo" / "melvo-demo";
  double unique = 0;
  double proportional = 0;
  double anonymous = 0;
  double privateClean = 0;
  for (auto _ : state) {
    int out = -1;
    const pid_t pid = bench::spawnWithPipe({demo.string(), "--api-host", service.baseUrl(), "--resources",
                                            platform::defaultResourcesDir().string(), "--until", "now-playing",
                                            "--keep-playing"},
                                           &out);
    if (pid < 0) {
      state.SkipWithError("the demo did not start");
      break;
    }
    // Its line saying the song plays on, then the song's first seconds.
    std::string text;
    const bool playing = readUntil(out, "Ctrl-C ends the demo", &text);
    std::vector<double> uniques;
    std::vector<double> proportionals;
    std::vector<double> anonymouses;
    std::vector<double> cleans;
    if (playing) {
      std::this_thread::sleep_for(std::chrono::duration<double>(kPlayingSeconds));
      for (int i = 0; i < kUniqueReads; ++i) {
        double u = 0;
        double p = 0;
        double a = 0;
        double c = 0;
        if (bench::readRollup(pid, &u, &p, &a, &c)) {
          uniques.push_back(u);
          proportionals.push_back(p);
          anonymouses.push_back(a);
          cleans.push_back(c);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
    }
    stopChild(pid, out);
    if (uniques.empty()) {
      state.SkipWithError("the demo played no song");
      break;
    }
    for (auto* reads : {&uniques, &proportionals, &anonymouses, &cleans}) std::sort(reads->begin(), reads->end());
    unique = uniques[uniques.size() / 2];
    proportional = proportionals[proportionals.size() / 2];
    anonymous = anonymouses[anonymouses.size() / 2];
    privateClean = cleans[cleans.size() / 2];
  }
  // Its goal: what the demo holds of its own while it plays at home (the binary's pages it
  // touched, its heap and threads), without a library it never uses.
  if (unique > kMostDemoUniqueMb) state.SkipWithError("the demo's unique set is past its goal");
  state.counters["uss_mb"] = unique;
  state.counters["pss_mb"] = proportional;
  // The unique set's parts (medians of their own): anonymous pages and private clean ones.
  state.counters["anon_mb"] = anonymous;
  state.counters["private_clean_mb"] = privateClean;
}
BENCHMARK(BM_DemoUniqueSetPlayingAtHome)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
