// The client in a host's window, from the host's side: the production composition in a
// real-mode World against the local service, the home screen in a 390 x 844 window with the
// mini player, driven through the window host only, its frames drawn at scale 2 into pixels the
// benchmark owns.
// - BM_TapToFrame: a click on one of home's album tiles (pointer down, then up), the due work
//   the main loop has then (as a host's loop runs it), and the frame drawn: the time from the
//   input to the frame that shows its answer (the page being pushed). Between clicks, not
//   timed, the page is taken off again and its requests come back.
// - BM_WheelToFrame: a wheel step of 100 points on home, down and up in turn, its due work and
//   the frame drawn.
// - BM_WholeFrame: one whole-window frame drawn into the host's pixels, nothing else.
// - BM_IdleSecond: a second of a host's loop while nothing happens (poll on the main loop's
//   descriptor until its next timer or the next animation frame, run what is due, draw when the
//   window asks): the wake-ups, the frames asked for and the CPU time of the whole process.
// Each timed iteration's time goes to Google Benchmark (manual time); the counters give the
// median and 95th percentile of those times in milliseconds.
// The goal is absolute (an input's frame within one frame of a 60 Hz display), so no separate
// floor is built: BM_WholeFrame is the reference the other figures are read against, since the
// cheapest correct answer to any input that changes the picture, with this renderer, is one whole
// frame drawn into the host's pixels and nothing more.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feeds/grid_cell.h"
#include "melvo/localservice/catalogue.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
#include "platform/runtime/host_loop.h"
#include "platform/storage/configuration.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "player_ui/mini_player.h"
#include "support/quantile.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

constexpr float kHostScale = 2;

double processCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The home screen, as the doorway gives it, in the scene's window (390 x 844 points, the
// screen's safe area) with the mini player above the home indicator, and the host over it.
class HostScene {
 public:
  HostScene()
      : scene_([this] {
          World& world = World::current();
          std::string status;
          auto token = world.notifications().addObserver("fetchHomePageStatus", nullptr, [&](const Notification& n) {
            const std::string s = n.userInfo.is_object() ? n.userInfo.value("status", "") : "";
            if (s != "fetching") status = s;
          });
          auto& doorway = MelvoSDKDoorway::doorway();
          doorway.initializeSDK();
          drivenLoop(world).runUntil([&] { return !status.empty(); }, std::chrono::seconds(15));
          auto home = status == "success" ? doorway.getHomeController() : nullptr;
          return home ? home->navigationController() : nullptr;
        }) {
    error = scene_.error;
    if (!error.empty()) return;
    if (!scene_.nc) {
      error = "the home screen did not come up";
      return;
    }
    nav = scene_.nc;
    window = scene_.window;
    Configuration::current().set(settings::audioOutput, "null");
    if (auto bar = MelvoSDKDoorway::doorway().getPlayerView()) {
      const Rect bounds = window->bounds();
      const CGFloat bottom = window->windowSafeAreaInsets().bottom;
      const auto height = static_cast<CGFloat>(MiniPlayer::kHeight);
      bar->setFrame({0, bounds.height() - bottom - height, bounds.width(), height});
      window->addSubview(bar);
    }
    host = std::make_unique<WindowHost>(window);
    if (!host->framePixelSize(kHostScale, &width_, &height_)) {
      error = "no frame size";
      return;
    }
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    settle();
  }
  ~HostScene() {
    // Before the scene's World goes.
    host.reset();
    window.reset();
    nav.reset();
  }
  HostScene(const HostScene&) = delete;
  HostScene& operator=(const HostScene&) = delete;

  World& world() { return scene_.world(); }

  // A host's turn after input: what the main loop has due now, then the frame when the window
  // asks for one. Whether a frame was drawn.
  bool turn() {
    host_loop::runPending(world());
    const auto drawing = std::chrono::steady_clock::now();
    if (!host->needsFrame()) return false;
    const bool drew = draw();
    lastFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - drawing).count();
    return drew;
  }
  // How long the frame of the last turn took to draw.
  double lastFrameSeconds = 0;
  bool draw() { return host->drawFrame({pixels_.data(), width_, height_, width_ * 4}, kHostScale); }
  // The requests out come back, what they start runs, animations end; then a frame.
  void settle() {
    scene_.settle();
    drivenLoop(world()).runUntil([] { return false; }, std::chrono::milliseconds(600));
    drivenLoop(world()).runUntilIdle();
    draw();
  }

  // The centre of the first album tile home shows, in the window; nothing when none shows.
  std::optional<Point> albumTileCentre() {
    std::vector<std::string> albums;
    for (const Value* album : scene_.service().catalogue().ofType("album")) albums.push_back(album->value("title", ""));
    std::optional<Point> found;
    findTile(*window, albums, found);
    return found;
  }

  std::string error;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<Window> window;
  std::unique_ptr<WindowHost> host;

 private:
  void findTile(View& view, const std::vector<std::string>& albums, std::optional<Point>& found) {
    if (found || view.isHidden() || view.alpha() <= 0) return;
    if (auto* tile = dynamic_cast<GridCell_n*>(&view); tile && tile->label() && tile->imageWrap()) {
      const Rect frame = tile->imageWrap()->convertRectTo(tile->imageWrap()->bounds(), nullptr);
      const Point centre{frame.midX(), frame.midY()};
      const std::string& text = tile->label()->text();  // the title, then the meta line
      if (window->bounds().contains(centre) &&
          std::find(albums.begin(), albums.end(), text.substr(0, text.find('\n'))) != albums.end()) {
        found = centre;
        return;
      }
    }
    for (const auto& sub : view.subviews()) findTile(*sub, albums, found);
  }

  bench::ScreenScene scene_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

std::unique_ptr<HostScene> sceneOrSkip(benchmark::State& state) {
  auto scene = std::make_unique<HostScene>();
  if (scene->error.empty()) return scene;
  state.SkipWithError(scene->error.c_str());
  return nullptr;
}

// Runs `run` timed on the wall clock: the iteration's time, kept among `times`. Its answer.
template <class Run>
auto timedIteration(benchmark::State& state, std::vector<double>& times, Run&& run) {
  const auto start = std::chrono::steady_clock::now();
  auto answer = run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  times.push_back(seconds);
  return answer;
}

// The times' median, 95th percentile and maximum, and how many frames were drawn (-1: not
// counted).
void reportQuantiles(benchmark::State& state, const std::vector<double>& seconds, int frames = -1,
                     const std::vector<double>& frameSeconds = {}) {
  if (frames >= 0) state.counters["frames"] = frames;
  if (!frameSeconds.empty()) {
    // The frame's share of each turn: what is left is the input's own work.
    state.counters["frame_median_ms"] = bench::quantileMs(frameSeconds, 0.5);
    state.counters["frame_p95_ms"] = bench::quantileMs(frameSeconds, 0.95);
  }
  state.counters["median_ms"] = bench::quantileMs(seconds, 0.5);
  state.counters["p95_ms"] = bench::quantileMs(seconds, 0.95);
  state.counters["max_ms"] = bench::quantileMs(seconds, 1);
}

void BM_TapToFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  const auto tile = scene->albumTileCentre();
  if (!tile) {
    state.SkipWithError("no album tile on home");
    return;
  }
  std::vector<double> times, frameTimes;
  int drawn = 0, opened = 0;
  for (auto _ : state) {
    drawn += timedIteration(state, times, [&] {
      scene->host->pointerDown(*tile);
      scene->host->pointerUp(*tile);
      return scene->turn();
    });
    frameTimes.push_back(scene->lastFrameSeconds);
    opened += scene->nav->viewControllers().size() > 1;
    scene->settle();
    scene->nav->popToRoot(false);
    scene->settle();
  }
  reportQuantiles(state, times, drawn, frameTimes);
  state.counters["pages_opened"] = opened;
}
BENCHMARK(BM_TapToFrame)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_WheelToFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  std::vector<double> times, frameTimes;
  int drawn = 0, moved = 0;
  bool down = true;
  for (auto _ : state) {
    drawn += timedIteration(state, times, [&] {
      moved += scene->host->scroll({195, 400}, {0, down ? 100.0f : -100.0f});
      return scene->turn();
    });
    frameTimes.push_back(scene->lastFrameSeconds);
    down = !down;
    // What the step started (images, a page of modules) comes in before the next one.
    state.PauseTiming();
    drivenLoop(scene->world()).runUntil([] { return false; }, std::chrono::milliseconds(20));
    scene->turn();
    state.ResumeTiming();
  }
  reportQuantiles(state, times, drawn, frameTimes);
  state.counters["steps_moved"] = moved;
}
BENCHMARK(BM_WheelToFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_WholeFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  std::vector<double> times;
  for (auto _ : state) {
    benchmark::DoNotOptimize(timedIteration(state, times, [&] { return scene->draw(); }));
  }
  reportQuantiles(state, times);
}
BENCHMARK(BM_WholeFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_IdleSecond(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  World& world = scene->world();
  long long wakeups = 0, frames = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpuStart = processCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      double wait = host_loop::secondsUntilNextTimer(world);
      const double frame = scene->host->secondsUntilNextFrame();
      if (frame >= 0 && (wait < 0 || frame < wait)) wait = frame;
      const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
      if (wait < 0 || wait > left) wait = left;
      pollfd fds[] = {{host_loop::wakeupFd(world), POLLIN, 0}};
      ::poll(fds, 1, static_cast<int>(wait * 1000) + 1);
      if (std::chrono::steady_clock::now() >= end && !(fds[0].revents & POLLIN)) break;
      ++wakeups;
      host_loop::runPending(world);
      if (scene->host->needsFrame()) frames += scene->draw();
    }
    cpu += processCpuSeconds() - cpuStart;
  }
  const double seconds = static_cast<double>(state.iterations());
  state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / seconds;
  state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;
  state.counters["cpu_ms_per_s"] = cpu * 1000 / seconds;
}
BENCHMARK(BM_IdleSecond)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
