// Start-up as a host sees it: from the World's creation, through the composition and the
// doorway's start, to the home page's data in and the home screen's first frame drawn on the
// device's screen (laid out in a window and rendered at the screen's scale), with the local
// service already running. On a fresh install and on the same install
// started again (launch data, preferences, cookies and the keychain read back). Beside the time:
// the fsync and fdatasync calls of one start (this program stands in for the C library's two,
// counting and passing each call on), the writes of the launch data's file and of every file
// replaced whole, the time the first frame took to draw, and the resident memory's peak.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "melvo/localservice/local_service.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "sdk/melvo_sdk_doorway.h"
#include "support/child_process.h"
#include "support/proc_stats.h"
#include "service/api_url.h"
#include <stdlib.h>

namespace {
std::atomic<long> syncCalls{0};
std::atomic<long> defaultConfigWrites{0};
std::atomic<long> fileReplacements{0};
}  // namespace

// Every caller in the process (SQLite, the stores) reaches these instead of the C library's.
extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  syncCalls.fetch_add(1, std::memory_order_relaxed);
  return real(fd);
}
extern "C" int fdatasync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
  syncCalls.fetch_add(1, std::memory_order_relaxed);
  return real(fd);
}
// Files are replaced whole by a rename of their new copy: the renames onto the launch data's
// cache file are its writes.
extern "C" int rename(const char* from, const char* to) {
  static auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  const std::string_view target = to != nullptr ? std::string_view(to) : std::string_view();
  constexpr std::string_view kDefaultConfig = "/Melvo.defaultconfig";
  fileReplacements.fetch_add(1, std::memory_order_relaxed);
  if (target.size() >= kDefaultConfig.size() && target.substr(target.size() - kDefaultConfig.size()) == kDefaultConfig) {
    defaultConfigWrites.fetch_add(1, std::memory_order_relaxed);
  }
  return real(from, to);
}

namespace {

namespace fs = std::filesystem;
using namespace melvo;

constexpr const char* kHomeStatus = "fetchHomePageStatus";

std::unique_ptr<platform::World> makeWorld(const fs::path& sandbox) {
  platform::WorldSetup options;
  options.mode = platform::WorldMode::Real;
  options.sandboxRoot = sandbox;
  return std::make_unique<platform::World>(options);
}

// Where one start's time went, in milliseconds of the clock on the wall; `initCpu` is the main
// thread's own CPU time in initializeSDK.
struct StartPhases {
  double init = 0;     // initializeSDK
  double initCpu = 0;
  double wait = 0;     // from its return to the home page's status (the launch data's reply applied)
  double home = 0;     // the home screen set as the window's root and shown (loaded, laid out)
  double draw = 0;     // its first frame drawn (the window's tree into a full-screen picture)
};

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double threadCpuMillis() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One start in the World: true when the home page arrived and its screen's first frame was
// drawn. The window lives as long as the World.
bool startToHome(platform::World& world, const std::string& host, std::shared_ptr<platform::Window>& window,
                 StartPhases* phases = nullptr) {
  StartPhases unused;
  StartPhases& took = phases != nullptr ? *phases : unused;
  ApiHosts::setApiServerHostName(host);
  platform::Configuration::current().set(platform::settings::carrierIdentityHost, host);
  platform::Configuration::current().set(platform::settings::staticFileHost, host);
  installSdk(world);
  std::string status;
  auto token = world.notifications().addObserver(kHomeStatus, nullptr, [&](const platform::Notification& n) {
    const Value* s = n.userInfo.is_object() && n.userInfo.contains("status") ? &n.userInfo["status"] : nullptr;
    if (s != nullptr && s->is_string() && *s != "fetching") status = s->get<std::string>();
  });
  auto mark = std::chrono::steady_clock::now();
  const double cpuBefore = threadCpuMillis();
  MelvoSDKDoorway::doorway().initializeSDK();
  took.initCpu = threadCpuMillis() - cpuBefore;
  took.init = millisSince(mark);
  mark = std::chrono::steady_clock::now();
  drivenLoop(world).runUntil([&] { return !status.empty(); }, std::chrono::seconds(15));
  took.wait = millisSince(mark);
  if (status != "success") return false;
  auto home = MelvoSDKDoorway::doorway().getHomeController();
  if (!home) return false;
  window = platform::Window::createForScreen();
  mark = std::chrono::steady_clock::now();
  window->setRootViewController(home);
  window->makeKeyAndVisible();
  took.home = millisSince(mark);
  mark = std::chrono::steady_clock::now();
  const bool drawn = platform::renderWindow(*window) != nullptr;
  took.draw = millisSince(mark);
  return drawn;
}

fs::path temporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "melvo-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path() / "melvo-bench-startup";
}

// state.range(0): 0 a fresh install each time; 1 the same install started again. The World's
// end (its queues finishing, files written) is outside the timing.
void BM_StartUpToHomeScreen(benchmark::State& state) {
  const bool again = state.range(0) != 0;
  localservice::LocalService service;
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  const fs::path root = temporaryFolder();
  int n = 0;
  if (again) {
    auto first = makeWorld(root / "same");
    std::shared_ptr<platform::Window> window;
    if (!startToHome(*first, service.baseUrl(), window)) state.SkipWithError("the first start failed");
    window.reset();
  }
  long syncs = 0;
  long configWrites = 0;
  long replacements = 0;
  StartPhases sum;
  for (auto _ : state) {
    if (state.error_occurred()) break;
    const fs::path sandbox = again ? root / "same" : root / ("fresh-" + std::to_string(n++));
    const long before = syncCalls.load();
    const long configBefore = defaultConfigWrites.load();
    const long replacementsBefore = fileReplacements.load();
    auto world = makeWorld(sandbox);
    std::shared_ptr<platform::Window> window;
    StartPhases took;
    const bool ok = startToHome(*world, service.baseUrl(), window, &took);
    state.PauseTiming();
    sum.init += took.init;
    sum.initCpu += took.initCpu;
    sum.wait += took.wait;
    sum.home += took.home;
    sum.draw += took.draw;
    syncs += syncCalls.load() - before;
    window.reset();
    world.reset();
    // The World's end finishes its queued writes: those of the start are all in now.
    configWrites += defaultConfigWrites.load() - configBefore;
    replacements += fileReplacements.load() - replacementsBefore;
    if (!ok) state.SkipWithError("the home page did not arrive");
    state.ResumeTiming();
  }
  // The syncs of the starts themselves (up to the home screen), per start.
  state.counters["fsyncs"] = benchmark::Counter(double(syncs), benchmark::Counter::kAvgIterations);
  state.counters["defaultconfig_writes"] = benchmark::Counter(double(configWrites), benchmark::Counter::kAvgIterations);
  // Every file replaced whole (renamed into place) by the start, through the World's end.
  state.counters["files_replaced"] = benchmark::Counter(double(replacements), benchmark::Counter::kAvgIterations);
  // The parts of a start: initializeSDK (and its main-thread CPU), the wait for the home page,
  // the home screen's load and layout, and the drawing of its first frame.
  const auto perStart = [](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
  state.counters["init_ms"] = perStart(sum.init);
  state.counters["init_cpu_ms"] = perStart(sum.initCpu);
  state.counters["wait_ms"] = perStart(sum.wait);
  state.counters["home_ms"] = perStart(sum.home);
  state.counters["draw_ms"] = perStart(sum.draw);
  state.counters["peak_rss_mb"] = bench::peakResidentMb();
  std::error_code ec;
  fs::remove_all(root, ec);
  service.stop();
}
BENCHMARK(BM_StartUpToHomeScreen)->ArgName("again")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The number after `"name": ` in a benchmark's JSON report; -1 when it is not there.
double reportedNumber(const std::string& report, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = report.find(key);
  return at == std::string::npos ? -1 : std::strtod(report.c_str() + at + key.size(), nullptr);
}

// A fresh install started by a program just started: nothing of it is warm yet (its memory's
// pages, fonts, caches), as on a device and unlike the starts above, which follow each other in
// one process. Each iteration runs this program for one fresh start and takes the time it
// reports (the program's own start-up and the local service's are left out).
void BM_FirstStartOfAProgram(benchmark::State& state) {
  std::error_code ec;
  const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  // The started program's figures, summed over the iterations.
  constexpr const char* kForwarded[] = {"init_ms", "init_cpu_ms", "wait_ms", "home_ms", "draw_ms", "fsyncs"};
  std::map<std::string, double> sums;
  double cpuMs = 0;
  for (auto _ : state) {
    int out = -1;
    const pid_t pid = bench::spawnWithPipe({self, "--benchmark_filter=^BM_StartUpToHomeScreen/again:0$",
                                            "--benchmark_min_time=0.000001", "--benchmark_format=json"},
                                           &out);
    if (pid < 0) {
      state.SkipWithError("this program could not be started again");
      break;
    }
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms = reportedNumber(report, "real_time");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(ms > 0) || report.find("\"error_occurred\": true") != std::string::npos) {
      state.SkipWithError("the start in a new program failed");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    for (const char* name : kForwarded) sums[name] += reportedNumber(report, name);
    cpuMs += reportedNumber(report, "cpu_time");
  }
  // The started program's figures (this program's CPU column counts only its waiting); the
  // start's main-thread CPU as start_cpu_ms.
  for (const auto& [name, total] : sums) state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  state.counters["start_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstStartOfAProgram)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
