// The search screen from a keystroke to its rows: a character typed into the search bar, the
// screen's request over the search socket (the debounce fired at once, its wait left out),
// the endpoint's answer parsed into sections and the result table laid out. Measured beside
// the socket round trips of socket.cpp in the same process: the keystroke's share above the
// round trip is the screen's own.
//
// The production composition runs in a real-mode World against the local service (see
// support/screen_scene.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/table_view.h"
#include "search/search_vc.h"
#include "shell/melvo_nc.h"
#include "shell/search_field.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

// The request's time as its answer gives it back (printed to the microsecond).
constexpr double kTokenTimeResolution = 1e-6;

// What is typed, a character per keystroke; the bar is cleared at the end and typing starts over.
constexpr const char* kTyped = "harbour of small lights";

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

  // One keystroke: the next character, the debounce fired, and the main loop run until the
  // rows of the answer to the text now in the bar are laid out. False when no answer came.
  bool keystroke() {
    if (typed_ == std::string(kTyped).size()) {
      search->searchBar->setText("");
      search->deleteAutoCompleteFile();
      typed_ = 0;
    }
    search->searchBar->typeText(std::string(1, kTyped[typed_++]));
    search->autoCompleteTimerExpired();
    // The answer carries the time of its request in microseconds (its token's text): the screen
    // takes that time as the time of the rows it shows.
    const double asked = search->currentSearchTime;
    const bool answered = scene_.world().runUntil(
        [&] { return std::abs(search->loadedSearchTime - asked) <= kTokenTimeResolution; }, std::chrono::seconds(10));
    scene_.window->layoutIfNeeded();
    return answered && search->searchTableShowing() && !search->sections().empty();
  }

  std::shared_ptr<SearchVC> search;

 private:
  melvo::bench::ScreenScene scene_;
  std::size_t typed_ = 0;
};

void BM_SearchKeystrokeToRows(benchmark::State& state) {
  SearchScene scene;
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  for (auto _ : state) {
    if (!scene.keystroke()) {
      state.SkipWithError("a keystroke got no rows");
      break;
    }
  }
}
BENCHMARK(BM_SearchKeystrokeToRows)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
