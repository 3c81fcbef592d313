// The SDK at rest and its memory, with the local service in a process of its own:
// - wake-ups: started to the home screen, signed in, a song played for a second and paused,
//   then left alone with its main loop running; every wake-up of every thread of this process
//   is counted through /proc (each time a thread was switched out), per second, with the
//   threads that woke printed by name;
// - memory: the demo host run from start to end against that service (start-up, sign-on, a
//   song played at home), its peak resident size read when it exits, with its unique,
//   proportional and own peaks sampled while it runs (support/child_process.h);
// - the demo host's unique set with a song playing at home, the service apart.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/value_guards.h"
#include "platform/av/decoding_backend.h"
#include "platform/runtime/notification_center.h"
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
  world.runUntil([&] { return !outcome.empty(); }, std::chrono::seconds(20));
  return outcome;
}

// Wake-ups per thread name: the switches of every live thread.
std::map<std::string, long long> switchesByThread() {
  std::map<std::string, long long> out;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::string name;
    std::getline(std::ifstream(base + "/comm"), name);
    std::ifstream in(base + "/status");
    std::string line;
    long long n = 0;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        n += std::stoll(line.substr(line.find(':') + 1));
      }
    }
    out[name + " (" + e->d_name + ")"] += n;
  }
  ::closedir(dir);
  return out;
}

constexpr double kIdleSeconds = 5;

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
  world.runUntil(nullptr, std::chrono::milliseconds(500));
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
  world.setService<platform::MediaBackend>(std::make_shared<platform::DecodingMediaBackend>(world, options));
  PlayerLogic& queue = PlayerLogic::singleton();
  queue.playSongs(Value::array({*song}), 0, nullptr, {});
  world.runUntil([&] { return queue.isPlaying() && MelvoStreamer::getInstance().getStreamingProgress() >= 1.0; },
                 std::chrono::seconds(20));
  queue.pause();
  // Whatever the pause and the play started settles first.
  world.runUntil(nullptr, std::chrono::seconds(2));

  double perSecond = 0;
  for (auto _ : state) {
    const auto before = switchesByThread();
    const auto start = std::chrono::steady_clock::now();
    world.runUntil(nullptr, std::chrono::milliseconds(static_cast<long long>(kIdleSeconds * 1000)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after = switchesByThread();
    long long total = 0;
    for (const auto& [thread, n] : after) {
      auto it = before.find(thread);
      const long long woke = n - (it == before.end() ? 0 : it->second);
      total += woke;
      if (woke > 0) std::fprintf(stderr, "  %-40s %6.1f wake-ups/s\n", thread.c_str(), double(woke) / seconds);
    }
    perSecond = double(total) / seconds;
  }
  state.counters["wakeups_per_s"] = perSecond;
  state.counters["threads"] = static_cast<double>(switchesByThread().size());
}
BENCHMARK(BM_IdleWakeupsAtHomePaused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
    char c;
    bool playing = false;
    while (!playing && ::read(out, &c, 1) == 1) {
      text += c;
      playing = text.find("Ctrl-C ends the demo") != std::string::npos;
    }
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
    ::kill(pid, SIGTERM);
    char buffer[4096];
    while (::read(out, buffer, sizeof buffer) > 0) {
    }
    ::close(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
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
  state.counters["uss_mb"] = unique;
  state.counters["pss_mb"] = proportional;
  // The unique set's parts (medians of their own): anonymous pages and private clean ones.
  state.counters["anon_mb"] = anonymous;
  state.counters["private_clean_mb"] = privateClean;
}
BENCHMARK(BM_DemoUniqueSetPlayingAtHome)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
