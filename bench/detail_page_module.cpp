// A module screen holding a long module: a strip of tiles and a list of rows with the same
// items, opened (its sections given, heights cached, laid out in a device-sized window) and
// then scrolled end to end: the list a screen at a time from top to bottom, then the strip a
// strip's width at a time from its first tile to its last. A module whose rows or tiles cost
// more the longer it is shows it as time per item growing with the module.
//
// The production composition runs in a real-mode World (see support/screen_scene.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "feeds/group_vc.h"
#include "feeds/side_scroller.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/table_view.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

Value moduleSong(int n) {
  const std::string id = "ms" + std::to_string(n);
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Module song " + std::to_string(n)},
               {"subtitle", "Tavi Ormond"},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info", {{"duration", "200"}, {"album_id", "m-album"}, {"album", "Harbour of Small Lights"}}}};
}

// A strip (section 0) and a list (section 1) of the same `items` songs.
Value longModule(int items) {
  Value songs = Value::array();
  for (int i = 0; i < items; ++i) songs.push_back(moduleSong(i));
  return Value::array({Value{{"title", "Strip"}, {"subtitle", ""}, {"type", 1000}, {"contents", songs}},
                       Value{{"title", "List"}, {"subtitle", ""}, {"type", 100}, {"contents", songs}}});
}


// From the first screen to the last, `step` at a time along one axis; the steps taken.
long scrollEndToEnd(ScrollView& view, bool horizontal) {
  const Size content = view.contentSize();
  const Size shown = view.bounds().size;
  const CGFloat end = horizontal ? content.width - shown.width : content.height - shown.height;
  const CGFloat step = horizontal ? shown.width : shown.height;
  long steps = 0;
  for (CGFloat at = step; at < end + step; at += step) {
    const CGFloat to = at < end ? at : end;
    view.setContentOffset(horizontal ? Point{to, 0} : Point{0, to});
    ++steps;
  }
  return steps;
}

// state.range(0): items in the module.
void BM_ModuleOpenAndScrollEndToEnd(benchmark::State& state) {
  melvo::bench::ScreenScene scene;
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  const Value sections = longModule(static_cast<int>(state.range(0)));
  long steps = 0;
  for (auto _ : state) {
    // The sections are handed over as the screens that show a module hand theirs (moved in).
    state.PauseTiming();
    Value handed = sections;
    state.ResumeTiming();
    auto screen = std::make_shared<GroupVC>();
    scene.nc->push(screen, false);
    screen->view();
    screen->setGroupData(std::move(handed));
    screen->cacheAndReload();
    scene.window->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<SideScroller_n>(screen->mainTable->cellForRow(IndexPath::forRow(0, 0)));
    auto strip = row ? row->scrollerCollectionView() : nullptr;
    if (!strip) {
      state.SkipWithError("the strip did not show");
      break;
    }
    steps = scrollEndToEnd(*strip, true);
    steps += scrollEndToEnd(*screen->mainTable, false);
    state.PauseTiming();
    scene.closeTop();
    screen.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["us_per_item"] = benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModuleOpenAndScrollEndToEnd)->ArgName("items")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
