// The search screen from a keystroke to its rows: a character typed into the search bar, the
// screen's request over the search socket (the debounce fired at once, its wait left out),
// the endpoint's answer parsed into sections and the result table laid out with the answer's
// rows on show. Its floor is the socket round trip of the same query, in the same World over
// the same connection, from the client's send to the reply on the main loop: each iteration
// times both in turns (the floor first in one iteration, second in the next), so the ratio
// holds under the same load and the same endpoint work (a shorter prefix matches more).
//
// The production composition runs in a real-mode World against the local service (see
// support/screen_scene.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/table_view.h"
#include "search/search_vc.h"
#include "service/search_socket.h"
#include "shell/melvo_nc.h"
#include "shell/search_field.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;
using Clock = std::chrono::steady_clock;

// The request's time as its answer gives it back (printed to the microsecond).
constexpr double kTokenTimeResolution = 1e-6;

// What is typed, a character per keystroke; the bar is cleared at the end and typing starts over.
constexpr const char* kTyped = "harbour of small lights";

// Takes the floor's replies (the screen gets the socket back with its next request).
struct FloorDelegate : WebSocketMelvoDelegate {
  bool handleResponse(Value&) override {
    ++replies;
    return true;
  }
  void handleFailure(const OptionalError&) override { ++failures; }
  int replies = 0;
  int failures = 0;
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The value at quantile q (0.5: the median) of the samples.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The search screen as the root of its navigation controller, typed into.
class SearchScene {
 public:
  SearchScene()
      : scene_([this] {
          search = SearchVC::create();
          return MelvoNC::create(search);
        }) {
    if (!scene_.error.empty()) return;
    search->beginAppearanceTransition(true, false);
    search->endAppearanceTransition();
    scene_.settle();
  }

  const std::string& error() const { return scene_.error; }

  // Untimed: at the end of the text the bar is cleared and the answers kept are forgotten (the
  // file's removal waits for the disk queue), so every keystroke asks the socket.
  void startOverAtTheEnd() {
    if (typed_ < std::string(kTyped).size()) return;
    search->searchBar->setText("");
    search->deleteAutoCompleteFile();
    typed_ = 0;
  }

  // What the bar holds after the next keystroke.
  std::string nextQuery() const { return std::string(kTyped).substr(0, typed_ + 1); }

  // One keystroke: the next character, the debounce fired, and the main loop run until the
  // answer to the text now in the bar is taken and its rows are laid out on show. False when
  // no answer came or no row shows.
  bool keystroke() {
    search->searchBar->typeText(std::string(1, kTyped[typed_++]));
    search->autoCompleteTimerExpired();
    // The answer carries the time of its request in microseconds (its token's text): the screen
    // takes that time as the time of the rows it shows.
    const double asked = search->currentSearchTime;
    const bool answered = drivenLoop(scene_.world()).runUntil(
        [&] { return std::abs(search->loadedSearchTime - asked) <= kTokenTimeResolution; }, std::chrono::seconds(10));
    scene_.window->layoutIfNeeded();
    return answered && search->searchTableShowing() && !search->sections().empty() &&
           !search->searchTable->visibleCells().empty();
  }

  // The floor: the same query's request over the same socket, to its reply on the main loop.
  bool roundTrip(const std::string& query) {
    auto& socket = WebSocketMelvo::sharedManager();
    const int before = floor_->replies;
    socket.startRequest(search_socket::autocompleteRequest(query, World::current().clock().now()).toBytes(), floor_);
    return drivenLoop(scene_.world()).runUntil([&] { return floor_->replies > before || floor_->failures > 0; },
                                   std::chrono::seconds(10)) &&
           floor_->replies > before;
  }

  std::shared_ptr<SearchVC> search;

 private:
  melvo::bench::ScreenScene scene_;
  std::shared_ptr<FloorDelegate> floor_ = std::make_shared<FloorDelegate>();
  std::size_t typed_ = 0;
};

// The iteration's time is the keystroke's; the counters give the medians of both and their
// ratio (keystroke / round trip), the ratio of their means and the keystroke's 90th percentile.
void BM_SearchKeystrokeToRows(benchmark::State& state) {
  SearchScene scene;
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  std::vector<double> keystrokes;
  std::vector<double> floors;
  bool floorFirst = true;
  for (auto _ : state) {
    scene.startOverAtTheEnd();
    const std::string query = scene.nextQuery();
    double floorUs = 0;
    const auto timeFloor = [&] {
      const auto start = Clock::now();
      const bool ok = scene.roundTrip(query);
      floorUs = micros(Clock::now() - start);
      return ok;
    };
    if (floorFirst && !timeFloor()) {
      state.SkipWithError("the round trip got no answer");
      break;
    }
    const auto start = Clock::now();
    const bool shown = scene.keystroke();
    const double keystrokeUs = micros(Clock::now() - start);
    if (!shown) {
      state.SkipWithError("a keystroke got no rows");
      break;
    }
    if (!floorFirst && !timeFloor()) {
      state.SkipWithError("the round trip got no answer");
      break;
    }
    floorFirst = !floorFirst;
    state.SetIterationTime(keystrokeUs * 1e-6);
    keystrokes.push_back(keystrokeUs);
    floors.push_back(floorUs);
  }
  const double keystroke = quantile(keystrokes, 0.5);
  const double floor = quantile(floors, 0.5);
  state.counters["keystroke_us"] = keystroke;
  state.counters["keystroke_p90_us"] = quantile(keystrokes, 0.9);
  state.counters["floor_us"] = floor;
  state.counters["ratio"] = floor > 0 ? keystroke / floor : 0;
  const double floorMean = mean(floors);
  state.counters["mean_ratio"] = floorMean > 0 ? mean(keystrokes) / floorMean : 0;
}
BENCHMARK(BM_SearchKeystrokeToRows)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
