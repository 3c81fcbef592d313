// Long lists in a host's window: the production composition in a real-mode World against the
// local service, home in a 390 x 844 window drawn at scale 2 into pixels the host keeps (as the
// desktop host draws them), driven through the window host only. The service's launch reply
// carries one more module, a list of N songs on home ("Long List", rows of the home table); an
// album of N songs is opened from home through the page factory, its own request answered with
// it. Each run goes through what a person does:
//   1. home comes up (the launch reply read, the page laid out and drawn);
//   2. home is scrolled by wheel steps of 600 points down to the end of the long list and back up;
//   3. the album page is opened (its reply read and shown), scrolled to its end and back the
//      same way, and left (back to home), three times.
// A turn is what a host's loop does when it wakes: the due work of the main loop, then the frame
// when the window asks for one. Reported:
// - longest_turn_ms: the longest turn of the whole run, home's coming up included (the goal: at
//   most 100 ms); launch_longest_turn_ms: the longest while home came up (the launch reply
//   applied, home made and its view shown in the window, before the window draws); window_longest_turn_ms: the longest after
//   (frames drawn, scrolls, the album opened and left);
// - step_frame_p95_ms: the 95th percentile of the frames drawn after a wheel step (the input and
//   its due work left out), home's and the album's steps together;
// - rss_*_mb: resident memory with home shown before the album (home), the most while the album
//   was open (peak) and after it was left (after: the most of the three times); home and after
//   each measured after 6 s at rest on home, when the idle workers have given the allocator's
//   free pages back.
// Fair floors: each N runs beside a control of 100 songs in the same process, made and measured
// the same way (the same module, the same album, the same steps, the steps' count capped at the
// control's list length so that both draw the same kind of rows): what a list of 100 costs is
// what a list of N should cost on screen. step_vs_control is the long run's frame p95 over the
// control's (goal: at most 1.2); rss_over_control_mb the resident memory of home over the
// control's (goal: tens of MB at most), of which service_replies_mb is the local service's
// (in this process, unlike a client's): the texts of its scripted launch and album replies,
// kept for the run; client_over_control_mb is what is left, the client's own; album_kept_mb what the album left behind after leaving
// (goal: a few MB). The control runs first: a process that held a long list before keeps some of
// the memory the C library freed, which would flatter the control.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detail/page_factory.h"
#include "melvo/localservice/catalogue.h"
#include "platform/runtime/host_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
#include "support/home_stack.h"
#include "support/proc_stats.h"
#include "support/quantile.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;
using localservice::ScriptedReply;

constexpr float kHostScale = 2;
constexpr int kControlSongs = 100;
constexpr const char* kAlbumId = "2260001";
constexpr CGFloat kWheelStep = 600;
constexpr double kRestSeconds = 6;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// N songs made from the catalogue's first song, each an id and title of its own.
Value songs(const localservice::Catalogue& catalogue, int count) {
  const auto all = catalogue.ofType("song");
  Value list = Value::array();
  if (all.empty()) return list;
  for (int i = 0; i < count; ++i) {
    Value song = *all.front();
    song["id"] = "ws" + std::to_string(i);
    song["title"] = "Long list song " + std::to_string(i);
    list.push_back(std::move(song));
  }
  return list;
}

// The service's launch reply (every home module on one page) with the long list's module.
Value launchReply(const localservice::Catalogue& catalogue, const Value& list) {
  Value reply = Value::object();
  const Value& home = catalogue.document("home");
  Value modules = home.value("modules", Value::object());
  const Value items = home.value("items", Value::object());
  for (auto it = items.begin(); it != items.end(); ++it) reply[it.key()] = it.value();
  const Value extras = home.value("extras", Value::object());
  for (auto it = extras.begin(); it != extras.end(); ++it) reply[it.key()] = it.value();
  modules["long_list"] = Value{{"source", "long_list"}, {"position", 2},     {"title", "Long List"},
                               {"subtitle", ""},        {"scroll_type", "cells_standard"},
                               {"simpleHeader", false}, {"noHeader", false}, {"featured", false},
                               {"hideMeta", false}};
  reply["modules"] = std::move(modules);
  reply["long_list"] = list;
  reply["last_page"] = true;
  const Value& launch = catalogue.document("launch");
  for (auto it = launch.begin(); it != launch.end(); ++it) reply[it.key()] = it.value();
  return reply;
}

Value albumReply(const localservice::Catalogue& catalogue, const Value& list) {
  const Value* album = catalogue.find(kAlbumId, "album");
  Value reply = album ? *album : Value::object();
  reply["list"] = list;
  reply["more_info"]["song_count"] = std::to_string(list.size());
  return reply;
}

// What one run measured.
struct Figures {
  double longestTurn = 0;
  double longestLaunchTurn = 0;  // while home comes up
  std::vector<double> stepFrames;
  double rssHome = 0, rssPeak = 0, rssAfter = 0;
  double serviceMb = 0;  // the service's scripted reply texts, held in this process for the run
  std::string error;
};

class ScaleRun {
 public:
  explicit ScaleRun(int count)
      : scene_([this, count] {
          auto& service = scene_.service();
          const Value list = songs(service.catalogue(), count);
          ScriptedReply launch = ScriptedReply::json(launchReply(service.catalogue(), list)).always();
          ScriptedReply album = ScriptedReply::json(albumReply(service.catalogue(), list)).always();
          figures.serviceMb = static_cast<double>(launch.body->size() + album.body->size()) / (1024.0 * 1024.0);
          service.script("app.getLaunchData", std::move(launch));
          service.script("content.getAlbumDetails", std::move(album));
          // The turns that bring home up (the launch reply applied, home made), timed as the
          // later ones; no window to draw yet.
          World& world = World::current();
          return bench::homeStack(std::chrono::seconds(60), [this, &world] {
            const std::optional<Duration> due = host_loop::secondsUntilNextTimer(world);
            if (due != Duration()) {
              pollfd fd{host_loop::wakeupFd(world), POLLIN, 0};
              ::poll(&fd, 1, due ? std::clamp(static_cast<int>(due->inSeconds() * 1000), 1, 5) : 5);
            }
            const auto start = std::chrono::steady_clock::now();
            host_loop::runPending(world);
            figures.longestLaunchTurn = std::max(figures.longestLaunchTurn, secondsSince(start));
          });
        }) {
    figures.error = scene_.error;
    figures.longestLaunchTurn = std::max(figures.longestLaunchTurn, scene_.showSeconds);
    if (!figures.error.empty()) return;
    if (!scene_.nc) {
      figures.error = "home did not come up";
      return;
    }
    host_ = std::make_unique<WindowHost>(scene_.window);
    host_->setFrameRequestHandler([] {});
    if (!host_->framePixelSize(kHostScale, &width_, &height_)) {
      figures.error = "no frame size";
      return;
    }
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  }
  ~ScaleRun() {
    host_.reset();
    scene_.window.reset();
    scene_.nc.reset();
  }
  ScaleRun(const ScaleRun&) = delete;
  ScaleRun& operator=(const ScaleRun&) = delete;

  void run(int maxSteps) {
    if (!figures.error.empty()) return;
    // Home's memory at rest, as after leaving the album (the idle workers have trimmed the
    // allocator): 1 s after home showed it still held what making home freed, so what the album
    // kept came out below zero.
    runFor(kRestSeconds);
    figures.rssHome = bench::residentMb();
    scrollToEndAndBack(homeTable(), maxSteps);
    for (int round = 0; round < 3 && figures.error.empty(); ++round) {
      const Value tile{{"id", kAlbumId}, {"type", "album"}, {"title", "Harbour of Small Lights"}};
      auto nav = scene_.nc;
      auto page = DetailPageFactory::getViewType(11, tile, nullptr, nav->topViewController(), nullptr);
      if (!page) {
        figures.error = "no album page";
        return;
      }
      nav->push(page, false);
      page.reset();
      runUntil([&] { return albumTable() && albumTable()->numberOfSections() > 0; }, 30);
      scrollToEndAndBack(albumTable(), maxSteps);
      nav->pop(false);
      // At rest a while, as a person back on home: the process's idle workers give the
      // allocator's free pages back after 5 s idle.
      runFor(kRestSeconds);
      figures.rssAfter = std::max(figures.rssAfter, bench::residentMb());
    }
  }

  Figures figures;

 private:
  // One host turn: the due work, then a frame when asked for. Its time joins the longest.
  void turn() {
    const auto start = std::chrono::steady_clock::now();
    host_loop::runPending(scene_.world());
    if (host_->needsFrame()) draw();
    figures.longestTurn = std::max(figures.longestTurn, secondsSince(start));
    figures.rssPeak = std::max(figures.rssPeak, bench::residentMb());
  }
  bool draw() {
    const HostPixels target{pixels_.data(), width_, height_, width_ * 4, HostPixels::Format::Native};
    return host_->drawFrame(target, kHostScale, &changed_);
  }
  // Turns as a host's loop makes them, sleeping on the loop's descriptor in between.
  template <class Done>
  void runUntil(const Done& done, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!done() && secondsSince(start) < seconds) {
      const auto due = host_loop::secondsUntilNextTimer(scene_.world());
      if (due != Duration() && !host_->needsFrame()) {
        pollfd fd{host_loop::wakeupFd(scene_.world()), POLLIN, 0};
        ::poll(&fd, 1, due ? std::clamp(static_cast<int>(due->inSeconds() * 1000), 1, 5) : 5);
      }
      turn();
    }
  }
  void runFor(double seconds) {
    runUntil([] { return false; }, seconds);
  }
  // Wheel steps over the list down to its end (at most `maxSteps`) and as many back up; the frame
  // of each step timed.
  void scrollToEndAndBack(const std::shared_ptr<TableView>& table, int maxSteps) {
    if (!table) {
      figures.error = "no list to scroll";
      return;
    }
    const Point at = table->convertPointTo(Point{table->bounds().midX(), table->bounds().midY()}, nullptr);
    int steps = 0;
    for (int direction : {1, -1}) {
      for (int i = 0; i < maxSteps; ++i) {
        const CGFloat before = table->contentOffset().y;
        const auto start = std::chrono::steady_clock::now();
        host_->scroll(at, {0, -direction * kWheelStep});
        host_loop::runPending(scene_.world());
        const double input = secondsSince(start);
        const auto drawing = std::chrono::steady_clock::now();
        if (host_->needsFrame()) {
          draw();
          figures.stepFrames.push_back(secondsSince(drawing));
        }
        figures.longestTurn = std::max(figures.longestTurn, input + secondsSince(drawing));
        figures.rssPeak = std::max(figures.rssPeak, bench::residentMb());
        if (direction > 0) ++steps;
        if (table->contentOffset().y == before || (direction < 0 && i + 1 >= steps)) break;
      }
      runFor(0.3);
    }
  }
  std::shared_ptr<TableView> homeTable() { return tableIn(scene_.nc->viewControllers().front()->view()); }
  std::shared_ptr<TableView> albumTable() {
    const auto& stack = scene_.nc->viewControllers();
    return stack.size() > 1 ? tableIn(stack.back()->view()) : nullptr;
  }
  // The largest table in the view (the page's main list).
  static std::shared_ptr<TableView> tableIn(const ViewPtr& view) {
    std::shared_ptr<TableView> found;
    std::vector<ViewPtr> todo{view};
    while (!todo.empty()) {
      ViewPtr v = todo.back();
      todo.pop_back();
      if (auto table = std::dynamic_pointer_cast<TableView>(v);
          table && (!found || table->bounds().height() > found->bounds().height())) {
        found = table;
      }
      for (const auto& sub : v->subviews()) todo.push_back(sub);
    }
    return found;
  }

  bench::ScreenScene scene_;
  std::unique_ptr<WindowHost> host_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<PixelRect> changed_;
};

// The control's steps: as many as its list takes to reach the end (the long run takes as many).
constexpr int kSteps = 12;

void BM_WindowLongLists(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Figures control, run;
  for (auto _ : state) {
    {
      ScaleRun c(kControlSongs);
      c.run(kSteps);
      control = c.figures;
    }
    {
      ScaleRun r(count);
      r.run(kSteps);
      run = r.figures;
    }
  }
  if (!control.error.empty() || !run.error.empty()) {
    state.SkipWithError((control.error.empty() ? run.error : control.error).c_str());
    return;
  }
  state.counters["longest_turn_ms"] = std::max(run.longestTurn, run.longestLaunchTurn) * 1000;
  state.counters["launch_longest_turn_ms"] = run.longestLaunchTurn * 1000;
  state.counters["window_longest_turn_ms"] = run.longestTurn * 1000;
  state.counters["control_longest_turn_ms"] = std::max(control.longestTurn, control.longestLaunchTurn) * 1000;
  const double p95 = bench::quantileMs(run.stepFrames, 0.95), controlP95 = bench::quantileMs(control.stepFrames, 0.95);
  state.counters["step_frame_p95_ms"] = p95;
  state.counters["control_step_frame_p95_ms"] = controlP95;
  state.counters["step_vs_control"] = controlP95 > 0 ? p95 / controlP95 : 0;
  state.counters["rss_home_mb"] = run.rssHome;
  state.counters["rss_peak_mb"] = run.rssPeak;
  state.counters["rss_after_mb"] = run.rssAfter;
  state.counters["control_rss_home_mb"] = control.rssHome;
  state.counters["control_rss_after_mb"] = control.rssAfter;
  state.counters["rss_over_control_mb"] = run.rssHome - control.rssHome;
  state.counters["service_replies_mb"] = run.serviceMb - control.serviceMb;
  state.counters["client_over_control_mb"] = run.rssHome - control.rssHome - (run.serviceMb - control.serviceMb);
  state.counters["album_kept_mb"] = run.rssAfter - run.rssHome;
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_WindowLongLists)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
