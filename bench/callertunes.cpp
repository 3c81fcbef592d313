// The caller-tune tab holding one long module of song rows (the list layout, whose row shows
// every item at once): opened, then scrolled from top to bottom a screen at a time, each step
// timed alone. A row or cell whose cost grows with the module (a copy of the module, its
// record or the reply per item shown) shows it as the step time growing with the items; a
// linear scroll keeps it flat from 100 items to 10,000.
//
// The production composition runs in a real-mode World (see support/screen_scene.h). The items
// have no artwork: the steps run no loop, so no picture request would ever be answered, and the
// image loader's own upkeep of the requests still out would grow with the steps taken.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "callertunes/vek_tunes_home_vc.h"
#include "modules/vek_tune_module.h"
#include "platform/ui/table_view.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

Value callerTuneSongs(int items) {
  Value list = Value::array();
  for (int i = 0; i < items; ++i) {
    const std::string id = std::to_string(i + 1);
    list.push_back(Value{{"id", "vts" + id},
                         {"type", "song"},
                         {"title", "Caller tune song " + id},
                         {"subtitle", "Tavi Ormond"},
                         {"more_info", {{"vcode", "73" + id}}}});
  }
  return list;
}

VekTuneModulePtr longCallerTuneModule(int items) {
  auto module = std::make_shared<VekTuneModule>(
      "long", Value{{"title", "Trending"}, {"subtitle", ""}, {"scroll_type", "CELLS_STANDARD"}, {"position", 1}});
  module->setCellsData(callerTuneSongs(items));
  return module;
}

// state.range(0): items in the module. Each iteration is one step of a screen's height (from
// the end, back to the top).
void BM_CallerTuneModuleScrollStep(benchmark::State& state) {
  melvo::bench::ScreenScene scene;
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  auto screen = VekTunesHomeVC::create();
  scene.nc->push(screen, false);
  screen->view();
  scene.window->layoutIfNeeded();
  scene.settle();
  // The tab's own modules (from the local service) give way to the long one.
  screen->feed->modules = {longCallerTuneModule(static_cast<int>(state.range(0)))};
  screen->contentOffsets.assign(1, Point{0, 0});
  TableView& table = *screen->tableView;
  table.reloadData();
  scene.window->layoutIfNeeded();
  const CGFloat end = table.contentSize().height - table.bounds().height();
  const CGFloat step = table.bounds().height();
  if (end <= step) {
    state.SkipWithError("the module does not fill two screens");
    return;
  }
  CGFloat at = 0;
  long steps = 0;
  for (auto _ : state) {
    at = at >= end ? 0 : std::min(at + step, end);
    table.setContentOffset(Point{0, at});
    scene.window->layoutIfNeeded();
    ++steps;
  }
  state.counters["screens"] = end / step + 1;
  state.counters["steps"] = static_cast<double>(steps);
  screen->feed->modules.clear();
  table.reloadData();
  scene.closeTop();
}
BENCHMARK(BM_CallerTuneModuleScrollStep)->ArgName("items")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
