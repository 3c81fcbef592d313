// The client in a host's window, from the host's side: the production composition in a
// real-mode World against the local service, the home screen in a 390 x 844 window with the
// mini player, driven through the window host only, its frames drawn at scale 2 into pixels the
// host keeps in the window's own format (as the desktop host does): each frame draws what changed.
// - BM_TapToFrame: a click on one of home's album tiles (pointer down, then up), the due work
//   the main loop has then (as a host's loop runs it), and the frame drawn: the time from the
//   input to the frame that shows its answer (the page being pushed). Between clicks, not
//   timed, the page is taken off again and its requests come back. The load of the machine
//   (the one-minute load average, and the cores) is given beside it.
// - BM_PushSlide: the same click, then a host's loop until the page rests (a frame every display
//   period while something moves, a sleep in one poll otherwise): the frames drawn during the
//   push's slide, the gaps between them and each one's cost.
// - BM_FirstTapToFrame: the first click of a process (its caches of fonts, glyphs and pictures
//   cold), in a child process of its own that shows home with the fonts measuring the text and
//   draws its first frame, as a host does at start: that click to its frame; then the slide's
//   largest gap between frames and its costliest frame (its pictures drawn for the first time).
// - BM_WheelToFrame: a wheel step of 100 points on home, down and up in turn, its due work and
//   the frame drawn. Its floor, measured in turns in the same process on the same steps: the
//   cheapest correct code for the same pixels, in a frame of its own kept from step to step,
//   moves the list's pixels by the step and draws only the strip uncovered, the bars that show
//   over the list (status bar, navigation bar, mini player) where they are and where their
//   pixels went, and a section header pinned at the top where it was and where it is; those
//   that overlap or touch drawn as one (their bounding box: no pixel drawn twice), each
//   rectangle clipped alone, with the kit's own drawing. Nothing less gives the same pixels (the
//   benchmark counts the differing ones), and it draws nothing the step did not change: that is
//   why it is the floor. What is drawn second finds the step in the processor's caches, warmed
//   by the first: the frame and the floor are each drawn first on half of the steps.
//   frame_vs_floor: the median frame over the median floor, each where it was drawn first
//   (second_vs_second: where each came after the other); floor_differs: the most pixels in which
//   the floor's frame and the window's differed after a step (0: the same pixels).
// - BM_MiniPlayerTimeFrame: the mini player's meta line (where its time shows) changes, and
//   the frame drawn; vs_whole: its median over BM_WholeFrame's way of drawing, measured in
//   turns.
// - BM_WholeFrame: one whole-window frame drawn into the kept frame, nothing else; its floor in
//   turns: the same tree drawn into a kept Cairo surface (cleared, the tree, the status bar)
//   with the kit's public drawing calls; vs_kept_cairo: the median frame over the median floor.
// - BM_AnimatedFrame: 200 small squares over home turning for ever (a spinner's animation), each
//   frame drawn and the host's next wait asked: the frame's reading of running animations.
// - BM_IdleSecond: a second of a host's loop while nothing happens (poll on the main loop's
//   descriptor until its next timer or the next animation frame, run what is due, draw when the
//   window asks): the wake-ups of every thread of the process (each time one was switched out,
//   from /proc, as bench_idle counts them), the host loop's own, the frames asked for and the
//   CPU time of the whole process.
// Each timed iteration's time goes to Google Benchmark (manual time); the counters give the
// median and 95th percentile of those times in milliseconds.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feeds/grid_cell.h"
#include "melvo/host_window.h"
#include "melvo/localservice/catalogue.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
#include "platform/runtime/host_loop.h"
#include "platform/storage/configuration.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_renderer.h"
#include "player_ui/mini_player.h"
#include "platform/ui/window_frames.h"
#include "support/child_process.h"
#include "support/home_stack.h"
#include "support/proc_stats.h"
#include "support/quantile.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

// The host's pixels a point: MELVO_BENCH_SCALE when it names one from 1 to 4, else 2. The screen
// is given it before home is made, as a host tells the SDK its display's scale (the pictures
// asked for and scaled ahead are those of the pixels the frames are drawn at).
float hostScaleFromEnvironment() {
  const char* value = std::getenv("MELVO_BENCH_SCALE");
  const float scale = value ? std::strtof(value, nullptr) : 0;
  return scale >= 1 && scale <= 4 ? scale : 2;
}
const float kHostScale = hostScaleFromEnvironment();

double processCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The home screen, as the doorway gives it, in the scene's window (390 x 844 points, the
// screen's safe area) with the mini player above the home indicator, and the host over it.
class HostScene {
 public:
  // `realText`: the fonts measure the text, as in a host (the first click of a process).
  explicit HostScene(bool realText = false)
      : scene_(
            [] {
              setScreenScale(kHostScale);
              return bench::homeStack(std::chrono::seconds(15));
            },
            realText) {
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
      miniPlayer = std::dynamic_pointer_cast<MiniPlayer>(bar);
      const Rect bounds = window->bounds();
      const CGFloat bottom = window->windowSafeAreaInsets().bottom;
      const auto height = static_cast<CGFloat>(MiniPlayer::kHeight);
      bar->setFrame({0, bounds.height() - bottom - height, bounds.width(), height});
      window->addSubview(bar);
    }
    host = std::make_unique<WindowHost>(window);
    host->setFrameRequestHandler([] {});
    if (!host->framePixelSize(kHostScale, &width, &height)) {
      error = "no frame size";
      return;
    }
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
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
  bool draw() {
    const HostPixels target{pixels.data(), width, height, width * 4, HostPixels::Format::Native};
    return host->drawFrame(target, kHostScale, &changed);
  }
  // The next frame is drawn whole (a benchmark's turn that measures a whole frame).
  void wholeNext() { window->frames()->markAll(); }
  // The frame shown.
  FramePixels frame() const { return {pixels.data(), width, height, width * 4, kHostScale}; }
  // The requests out come back, what they start runs, animations end; then a frame.
  void settle() {
    scene_.settle();
    drivenLoop(world()).runUntil([] { return false; }, std::chrono::milliseconds(600));
    drivenLoop(world()).runUntilIdle();
    draw();
  }

  // The page opened is taken off again once its requests came back, and home settles.
  void backHome() {
    settle();
    nav->popToRoot(false);
    settle();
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
  std::shared_ptr<MiniPlayer> miniPlayer;
  std::unique_ptr<WindowHost> host;
  int width = 0, height = 0;
  // The host's pixels, kept from frame to frame, and the rectangles the last frame wrote.
  std::vector<uint8_t> pixels;
  std::vector<PixelRect> changed;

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
};

// A frame of the scene's size kept by the benchmark itself (the floors draw into it).
struct KeptFrame {
  KeptFrame(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {}
  int width, height;
  std::vector<uint8_t> pixels;
  // The tree and the status bar drawn into each rectangle in turn, clipped to it (cleared
  // first): through one clip of several rectangles, what crosses their edges rounds otherwise
  // than in a whole frame.
  void draw(Window& window, const std::vector<PixelRect>& rects) {
    DrawingContext ctx(pixels.data(), width, height, width * 4, kHostScale);
    for (const PixelRect& r : rects) {
      if (r.width <= 0 || r.height <= 0) continue;
      ctx.saveState();
      ctx.clipToPixelsCleared({r});
      drawViewHierarchy(ctx, window);
      drawStatusBar(ctx, window);
      ctx.restoreState();
    }
  }
  // Pixels differing from the window's frame.
  size_t differing(const FramePixels& frame) const {
    size_t count = 0;
    for (int y = 0; y < height; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(pixels.data() + static_cast<size_t>(y) * width * 4);
      const auto* b = reinterpret_cast<const uint32_t*>(frame.data + static_cast<size_t>(y) * frame.stride);
      for (int x = 0; x < width; ++x) count += (a[x] & 0xFFFFFFu) != (b[x] & 0xFFFFFFu);
    }
    return count;
  }
};

// The pixels of a window rectangle (points), whole pixels outward.
PixelRect pixelsOfPoints(const Rect& r) {
  const int x0 = static_cast<int>(std::floor(r.minX() * kHostScale)), y0 = static_cast<int>(std::floor(r.minY() * kHostScale));
  const int x1 = static_cast<int>(std::ceil(r.maxX() * kHostScale)), y1 = static_cast<int>(std::ceil(r.maxY() * kHostScale));
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The machine's one-minute load average and cores, for the record beside a timing.
void recordLoad(benchmark::State& state) {
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
  state.counters["cores"] = static_cast<double>(::sysconf(_SC_NPROCESSORS_ONLN));
  state.counters["scale"] = kHostScale;
}

std::unique_ptr<HostScene> sceneOrSkip(benchmark::State& state) {
  auto scene = std::make_unique<HostScene>();
  if (scene->error.empty()) return scene;
  state.SkipWithError(scene->error.c_str());
  return nullptr;
}

// The centre of the first album tile home shows; nothing (the benchmark skipped) when none shows.
std::optional<Point> albumTileOrSkip(benchmark::State& state, HostScene& scene) {
  auto tile = scene.albumTileCentre();
  if (!tile) state.SkipWithError("no album tile on home");
  return tile;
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

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One frame a host's loop drew: when it began (seconds after the loop's start) and its cost.
struct LoopFrame {
  double at, cost;
};

// A host's loop, as the desktop host runs it, until the window is at rest after a frame or
// `limit` seconds have passed: one poll of the main loop's descriptor until its next timer or
// the next frame (while an animation shows, on the display's grid: a period after the last frame
// drawn on it, which a late wake-up does not move; a frame off it starts it anew), what is due
// run, a frame drawn when the window asks. The frames it drew.
// A wait in seconds, -1 for none (the loop's arithmetic below).
double inSecondsOrNone(const std::optional<Duration>& wait) { return wait ? wait->inSeconds() : -1; }

std::vector<LoopFrame> runHostLoop(HostScene& scene, double limit) {
  constexpr double kFramePeriod = 1.0 / 60, kEarly = 0.001;
  World& world = scene.world();
  const auto start = std::chrono::steady_clock::now();
  std::vector<LoopFrame> frames;
  double due = -1;  // the next frame's moment on the grid
  for (;;) {
    host_loop::runPending(world);
    const double now = secondsSince(start);
    const double animation = inSecondsOrNone(scene.host->secondsUntilNextFrame());
    double wait = -1;
    bool draw = scene.host->needsFrame() && animation < 0;
    if (animation >= 0) {
      wait = std::max(animation, due < 0 ? 0.0 : due - now);
      draw = draw || wait <= kEarly;
    }
    if (draw) {
      scene.draw();
      frames.push_back({now, secondsSince(start) - now});
      due = (due >= 0 && std::abs(now - due) <= kFramePeriod / 2 ? due : now) + kFramePeriod;
      if (!scene.host->secondsUntilNextFrame() && !scene.host->needsFrame()) break;
      continue;
    }
    if (now >= limit) break;
    const double timer = inSecondsOrNone(host_loop::secondsUntilNextTimer(world));
    if (timer >= 0) wait = wait < 0 ? timer : std::min(wait, timer);
    if (wait < 0 || wait > limit - now) wait = limit - now;
    pollfd fds[] = {{host_loop::wakeupFd(world), POLLIN, 0}};
    ::poll(fds, 1, static_cast<int>(std::ceil(std::max(0.0, wait - kEarly) * 1000)));
  }
  return frames;
}

// The largest gap between the beginnings of consecutive frames (the first from the loop's start)
// and the costliest frame.
std::pair<double, double> worstOf(const std::vector<LoopFrame>& frames) {
  double gap = 0, cost = 0, previous = 0;
  for (const LoopFrame& f : frames) {
    gap = std::max(gap, f.at - previous);
    cost = std::max(cost, f.cost);
    previous = f.at;
  }
  return {gap, cost};
}

void BM_TapToFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  const auto tile = scene ? albumTileOrSkip(state, *scene) : std::nullopt;
  if (!tile) return;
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
    scene->backHome();
  }
  reportQuantiles(state, times, drawn, frameTimes);
  state.counters["pages_opened"] = opened;
  recordLoad(state);
}
BENCHMARK(BM_TapToFrame)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// A push's slide as a host's loop draws it: the timed click's frame (BM_TapToFrame's), then the
// loop until the page rests. While something moves, a frame every display period, each drawn
// within one. slide_ms: from the click's frame to the frame at rest; frames: drawn in that time
// (a 0.35 s slide at 60 a second: about 21); gap_*: between the beginnings of consecutive frames;
// late_gaps: gaps over 17 ms; frame_cost_*: each frame's drawing.
void BM_PushSlide(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  const auto tile = scene ? albumTileOrSkip(state, *scene) : std::nullopt;
  if (!tile) return;
  std::vector<double> slides, gaps, costs, counts;
  int late = 0;
  for (auto _ : state) {
    scene->host->pointerDown(*tile);
    scene->host->pointerUp(*tile);
    scene->turn();
    const auto frames = runHostLoop(*scene, 2);
    const double slide = frames.empty() ? 0 : frames.back().at + frames.back().cost;
    state.SetIterationTime(slide);
    slides.push_back(slide);
    counts.push_back(static_cast<double>(frames.size()));
    double previous = 0;
    for (const LoopFrame& f : frames) {
      gaps.push_back(f.at - previous);
      late += f.at - previous > 0.017;
      previous = f.at;
      costs.push_back(f.cost);
    }
    state.PauseTiming();
    scene->backHome();
    state.ResumeTiming();
  }
  state.counters["slide_median_ms"] = bench::quantileMs(slides, 0.5);
  std::sort(counts.begin(), counts.end());
  state.counters["frames_median"] = counts.empty() ? 0 : counts[counts.size() / 2];
  state.counters["frames_min"] = counts.empty() ? 0 : counts.front();
  state.counters["gap_median_ms"] = bench::quantileMs(gaps, 0.5);
  state.counters["gap_p95_ms"] = bench::quantileMs(gaps, 0.95);
  state.counters["gap_max_ms"] = bench::quantileMs(gaps, 1);
  state.counters["late_gaps"] = late;
  state.counters["frame_cost_median_ms"] = bench::quantileMs(costs, 0.5);
  state.counters["frame_cost_p95_ms"] = bench::quantileMs(costs, 0.95);
  state.counters["frame_cost_max_ms"] = bench::quantileMs(costs, 1);
  recordLoad(state);
}
BENCHMARK(BM_PushSlide)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The first click of a process, as a host sees it: a fresh process (its font, glyph and picture
// caches cold) starts, shows home with the fonts measuring the text and draws its first frame,
// as a host does at start; then its first click on an album tile, the due work and the frame
// (BM_TapToFrame's turn, which hides it among warm clicks). Each iteration is a child process
// running this program with kFirstTapOut set (BM_FirstTapChild), which writes its times there.
constexpr const char* kFirstTapOut = "MELVO_BENCH_FIRST_TAP_OUT";

void BM_FirstTapChild(benchmark::State& state) {
  const char* out = std::getenv(kFirstTapOut);
  for (auto _ : state) {
    HostScene scene(true);
    const auto tile = scene.error.empty() ? scene.albumTileCentre() : std::nullopt;
    FILE* file = std::fopen(out, "w");
    if (!file) continue;
    if (tile) {
      const auto start = std::chrono::steady_clock::now();
      scene.host->pointerDown(*tile);
      scene.host->pointerUp(*tile);
      const bool drew = scene.turn();
      const double total = secondsSince(start), frame = scene.lastFrameSeconds;
      // The slide that follows: its pictures are drawn for the first time as they come in.
      const auto slide = runHostLoop(scene, 2);
      const auto [gap, cost] = worstOf(slide);
      std::fprintf(file, "%.9f %.9f %d %.9f %.9f %zu\n", total, frame, drew && scene.nav->viewControllers().size() > 1,
                   gap, cost, slide.size());
    }
    std::fclose(file);
  }
}
// Only in the child (a run of the whole program would otherwise measure a warm process).
[[maybe_unused]] const bool kFirstTapChildRegistered =
    std::getenv(kFirstTapOut) != nullptr &&
    benchmark::RegisterBenchmark("BM_FirstTapChild", BM_FirstTapChild)->Iterations(1) != nullptr;

void BM_FirstTapToFrame(benchmark::State& state) {
  const std::string out = (std::filesystem::temp_directory_path() / ("melvo-first-tap-" + std::to_string(::getpid()))).string();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ::setenv(kFirstTapOut, out.c_str(), 1);
  std::vector<double> times, frameTimes, slideGaps, slideCosts, slideFrames;
  int opened = 0;
  for (auto _ : state) {
    std::filesystem::remove(out);
    int readEnd = -1;
    const pid_t child = bench::spawnWithPipe({self, "--benchmark_filter=^BM_FirstTapChild$"}, &readEnd);
    if (child < 0) break;
    char buffer[4096];
    while (::read(readEnd, buffer, sizeof buffer) > 0) {
    }
    ::close(readEnd);
    int status = 0;
    ::waitpid(child, &status, 0);
    double total = 0, frame = 0, gap = 0, cost = 0;
    int shown = 0, frames = 0;
    FILE* file = std::fopen(out.c_str(), "r");
    const bool read = file && std::fscanf(file, "%lf %lf %d %lf %lf %d", &total, &frame, &shown, &gap, &cost, &frames) == 6;
    if (file) std::fclose(file);
    if (!read) {
      state.SkipWithError("the child process gave no time");
      break;
    }
    state.SetIterationTime(total);
    times.push_back(total);
    frameTimes.push_back(frame);
    opened += shown;
    slideGaps.push_back(gap);
    slideCosts.push_back(cost);
    slideFrames.push_back(frames);
  }
  ::unsetenv(kFirstTapOut);
  std::filesystem::remove(out);
  reportQuantiles(state, times, -1, frameTimes);
  state.counters["pages_opened"] = opened;
  // The first slide: its largest gap between frames and its costliest frame (medians over the
  // processes, and the worst), and its frames.
  state.counters["slide_gap_median_ms"] = bench::quantileMs(slideGaps, 0.5);
  state.counters["slide_gap_max_ms"] = bench::quantileMs(slideGaps, 1);
  state.counters["slide_frame_median_ms"] = bench::quantileMs(slideCosts, 0.5);
  state.counters["slide_frame_max_ms"] = bench::quantileMs(slideCosts, 1);
  std::sort(slideFrames.begin(), slideFrames.end());
  state.counters["slide_frames_median"] = slideFrames.empty() ? 0 : slideFrames[slideFrames.size() / 2];
  recordLoad(state);
}
BENCHMARK(BM_FirstTapToFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_WheelToFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  // The list under the point, its place in the window, and the bars drawn over it.
  const Point at{195, 400};
  ScrollView* list = nullptr;
  // The page: the nearest scroll view that scrolls down (a shelf under the point scrolls across).
  for (View* v = scene->window->hitTest(at).get(); v && !list; v = v->superviewPtr()) {
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (scroll && scroll->contentSize().height > scroll->bounds().height()) list = scroll;
  }
  if (!list) {
    state.SkipWithError("no list under the point");
    return;
  }
  const PixelRect whole{0, 0, scene->width, scene->height};
  const PixelRect region = intersect(pixelsOfPoints(list->convertRectTo(list->bounds(), nullptr)), whole);
  // The bars that show over it (home hides the navigation bar: its place is not drawn).
  const auto shows = [](const View& view) {
    for (const View* v = &view; v; v = v->superviewPtr()) {
      if (v->isHidden() || v->alpha() <= 0) return false;
    }
    return true;
  };
  std::vector<PixelRect> bars;
  bars.push_back(pixelsOfPoints({0, 0, scene->window->bounds().width(), scene->window->windowSafeAreaInsets().top}));
  if (const View& bar = scene->nav->navigationBar(); shows(bar)) {
    bars.push_back(pixelsOfPoints(bar.convertRectTo(bar.bounds(), nullptr)));
  }
  if (scene->miniPlayer && shows(*scene->miniPlayer)) {
    bars.push_back(pixelsOfPoints(scene->miniPlayer->convertRectTo(scene->miniPlayer->bounds(), nullptr)));
  }
  KeptFrame floor(scene->width, scene->height);
  // Frame and floor times of the steps where each was drawn first, and where second.
  std::vector<double> times, frameTimes, floorTimes, frameFirst, floorFirst, frameSecond, floorSecond;
  int drawn = 0, moved = 0;
  size_t floorDiffers = 0;
  bool down = true;
  for (int step = 0; state.KeepRunning(); ++step) {
    // The floor starts from the frame the window shows.
    const FramePixels shown = scene->frame();
    for (int y = 0; y < shown.height; ++y) {
      std::memcpy(floor.pixels.data() + static_cast<size_t>(y) * floor.width * 4,
                  shown.data + static_cast<size_t>(y) * shown.stride, static_cast<size_t>(floor.width) * 4);
    }
    const float before = list->contentOffset().y;
    // Where the list's own subviews show: one that does not move with the step (a section
    // header pinned at the top) is drawn where it was and where it is.
    std::vector<std::pair<View*, Rect>> placesBefore;
    for (const auto& sub : list->subviews()) placesBefore.emplace_back(sub.get(), sub->convertRectTo(sub->bounds(), nullptr));
    // The floor: the same step's pixels moved, the strip uncovered and the bars drawn. Its time.
    const auto drawFloor = [&] {
      const int dy = static_cast<int>(std::lround((before - list->contentOffset().y) * kHostScale));
      const auto start = std::chrono::steady_clock::now();
      std::vector<PixelRect> rects;
      const int rows = region.height - std::abs(dy);
      if (rows > 0) {
        const int from = dy < 0 ? region.y - dy : region.y, to = dy < 0 ? region.y : region.y + dy;
        const size_t row = static_cast<size_t>(region.width) * 4, stride = static_cast<size_t>(floor.width) * 4;
        uint8_t* base = floor.pixels.data() + static_cast<size_t>(region.x) * 4;
        if (dy > 0) {
          for (int y = rows - 1; y >= 0; --y) std::memmove(base + (to + y) * stride, base + (from + y) * stride, row);
        } else {
          for (int y = 0; y < rows; ++y) std::memmove(base + (to + y) * stride, base + (from + y) * stride, row);
        }
        rects.push_back(dy < 0 ? PixelRect{region.x, region.y + rows, region.width, -dy}
                               : PixelRect{region.x, region.y, region.width, dy});
      } else {
        rects.push_back(region);
      }
      // The bars: where they are, and where their pixels went with the list's.
      for (const PixelRect& bar : bars) {
        rects.push_back(intersect(bar, region));
        if (rows > 0) rects.push_back(intersect({bar.x, bar.y + dy, bar.width, bar.height}, region));
      }
      const CGFloat shift = before - list->contentOffset().y;
      for (const auto& [sub, was] : placesBefore) {
        if (sub->superviewPtr() != list) continue;
        const Rect now = sub->convertRectTo(sub->bounds(), nullptr);
        if (now == was.offsetBy(0, shift)) continue;
        rects.push_back(intersect(pixelsOfPoints(was.offsetBy(0, shift).insetBy(-1, -1)), region));
        rects.push_back(intersect(pixelsOfPoints(now.insetBy(-1, -1)), region));
      }
      floor.draw(*scene->window, mergedFrameRects(std::move(rects)));
      return secondsSince(start);
    };
    // Whichever is drawn second finds the step's views, texts and pictures in the processor's
    // caches, warmed by the first (measured: a third drawing of the same rectangles takes half
    // the first's time): in turns, each is drawn first on half of the steps (two in a row, so
    // both ways of the wheel), and each is compared where it was drawn first.
    const bool floorGoesFirst = step % 4 >= 2;
    const auto input = std::chrono::steady_clock::now();
    moved += scene->host->scroll(at, {0, down ? 100.0f : -100.0f});
    host_loop::runPending(scene->world());
    const double inputSeconds = secondsSince(input);
    const double floorEarly = floorGoesFirst ? drawFloor() : 0;
    const auto drawing = std::chrono::steady_clock::now();
    drawn += scene->host->needsFrame() && scene->draw();
    const double frameSeconds = secondsSince(drawing);
    state.SetIterationTime(inputSeconds + frameSeconds);
    times.push_back(inputSeconds + frameSeconds);
    frameTimes.push_back(frameSeconds);
    const double floorSeconds = floorGoesFirst ? floorEarly : drawFloor();
    floorTimes.push_back(floorSeconds);
    (floorGoesFirst ? floorFirst : frameFirst).push_back(floorGoesFirst ? floorSeconds : frameSeconds);
    (floorGoesFirst ? frameSecond : floorSecond).push_back(floorGoesFirst ? frameSeconds : floorSeconds);
    floorDiffers = std::max(floorDiffers, floor.differing(scene->frame()));
    down = !down;
    // What the step started (images, a page of modules) comes in before the next one.
    state.PauseTiming();
    drivenLoop(scene->world()).runUntil([] { return false; }, std::chrono::milliseconds(20));
    scene->turn();
    state.ResumeTiming();
  }
  reportQuantiles(state, times, drawn, frameTimes);
  state.counters["steps_moved"] = moved;
  state.counters["floor_median_ms"] = bench::quantileMs(floorTimes, 0.5);
  state.counters["floor_p95_ms"] = bench::quantileMs(floorTimes, 0.95);
  // Each drawn first, and each drawn second (after the other).
  state.counters["frame_first_median_ms"] = bench::quantileMs(frameFirst, 0.5);
  state.counters["floor_first_median_ms"] = bench::quantileMs(floorFirst, 0.5);
  state.counters["frame_second_median_ms"] = bench::quantileMs(frameSecond, 0.5);
  state.counters["floor_second_median_ms"] = bench::quantileMs(floorSecond, 0.5);
  state.counters["frame_vs_floor"] = bench::quantileMs(frameFirst, 0.5) / bench::quantileMs(floorFirst, 0.5);
  state.counters["second_vs_second"] = bench::quantileMs(frameSecond, 0.5) / bench::quantileMs(floorSecond, 0.5);
  state.counters["floor_differs"] = static_cast<double>(floorDiffers);
  if (const ImagePtr snapshot = scene->window->snapshot(kHostScale)) {
    state.counters["frame_differs"] = static_cast<double>(framePixelsDiffering(scene->frame(), *snapshot));
  }
  state.counters["list_pixels"] = static_cast<double>(region.width) * region.height;
}
BENCHMARK(BM_WheelToFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_MiniPlayerTimeFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  if (!scene->miniPlayer || !scene->miniPlayer->metaLabel) {
    state.SkipWithError("no mini player");
    return;
  }
  const std::string meta = scene->miniPlayer->metaLabel->text();
  std::vector<double> times, wholeTimes;
  int second = 0;
  for (auto _ : state) {
    const std::string time = "0:" + std::string(second % 60 < 10 ? "0" : "") + std::to_string(second % 60);
    ++second;
    timedIteration(state, times, [&] {
      scene->miniPlayer->metaLabel->setText(meta.empty() ? time : meta + " " + time);
      return scene->draw();
    });
    // In turns: the whole frame.
    const auto start = std::chrono::steady_clock::now();
    scene->wholeNext();
    scene->draw();
    wholeTimes.push_back(secondsSince(start));
  }
  reportQuantiles(state, times);
  state.counters["whole_median_ms"] = bench::quantileMs(wholeTimes, 0.5);
  state.counters["vs_whole"] = bench::quantileMs(times, 0.5) / bench::quantileMs(wholeTimes, 0.5);
}
BENCHMARK(BM_MiniPlayerTimeFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_WholeFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  KeptFrame floor(scene->width, scene->height);
  std::vector<double> times, floorTimes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(timedIteration(state, times, [&] {
      scene->wholeNext();
      return scene->draw();
    }));
    // In turns: the same tree drawn into a kept Cairo surface.
    const auto start = std::chrono::steady_clock::now();
    floor.draw(*scene->window, {{0, 0, scene->width, scene->height}});
    floorTimes.push_back(secondsSince(start));
  }
  reportQuantiles(state, times);
  state.counters["kept_cairo_median_ms"] = bench::quantileMs(floorTimes, 0.5);
  state.counters["kept_cairo_p95_ms"] = bench::quantileMs(floorTimes, 0.95);
  state.counters["vs_kept_cairo"] = bench::quantileMs(times, 0.5) / bench::quantileMs(floorTimes, 0.5);
  state.counters["differs"] = static_cast<double>(floor.differing(scene->frame()));
  recordLoad(state);
}
BENCHMARK(BM_WholeFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// A frame while animations run: 200 small squares over home, each turning for ever (a spinner's
// key path), drawn frame after frame; the frame's time and the wait the host asks for next. What
// it measures beyond the squares' few pixels is the frame's reading of the running animations.
void BM_AnimatedFrame(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  constexpr int kSpinners = 200;
  std::vector<ViewPtr> spinners;
  for (int i = 0; i < kSpinners; ++i) {
    auto square = View::create(Rect{10.0f + 18 * (i % 20), 200.0f + 18 * (i / 20), 4, 4});
    square->setBackgroundColor(Color::rgb(0.2f, 0.4f, 0.8f));
    LayerAnimation spin("transform.rotation.z");
    spin.fromValue = 0.0;
    spin.toValue = 6.283185307179586;
    spin.duration = 1;
    spin.repeatCount = std::numeric_limits<float>::max();
    square->layer().addAnimation(spin, "spin");
    scene->window->addSubview(square);
    spinners.push_back(square);
  }
  scene->draw();
  std::vector<double> times;
  for (auto _ : state) {
    benchmark::DoNotOptimize(timedIteration(state, times, [&] {
      const bool drew = scene->draw();
      return drew && scene->host->secondsUntilNextFrame().has_value();
    }));
  }
  reportQuantiles(state, times);
  for (const auto& square : spinners) square->removeFromSuperview();
  recordLoad(state);
}
BENCHMARK(BM_AnimatedFrame)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_IdleSecond(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  World& world = scene->world();
  long long wakeups = 0, frames = 0, switches = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpuStart = processCpuSeconds();
    const auto switchesStart = bench::switchesByThread();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      std::optional<Duration> wait = host_loop::secondsUntilNextTimer(world);
      const std::optional<Duration> frame = scene->host->secondsUntilNextFrame();
      if (frame && (!wait || *frame < *wait)) wait = frame;
      const Duration left = end - std::chrono::steady_clock::now();
      if (!wait || *wait > left) wait = left;
      pollfd fds[] = {{host_loop::wakeupFd(world), POLLIN, 0}};
      ::poll(fds, 1, static_cast<int>(wait->inSeconds() * 1000) + 1);
      if (std::chrono::steady_clock::now() >= end && !(fds[0].revents & POLLIN)) break;
      ++wakeups;
      host_loop::runPending(world);
      if (scene->host->needsFrame()) frames += scene->draw();
    }
    cpu += processCpuSeconds() - cpuStart;
    switches += bench::wakeupsBetween(switchesStart, bench::switchesByThread());
  }
  const double seconds = static_cast<double>(state.iterations());
  state.counters["wakeups_per_s"] = static_cast<double>(switches) / seconds;
  state.counters["loop_wakeups_per_s"] = static_cast<double>(wakeups) / seconds;
  state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;
  state.counters["cpu_ms_per_s"] = cpu * 1000 / seconds;
}
BENCHMARK(BM_IdleSecond)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
