// The general grid paged to its end: a grid over a method of the local service that answers 50
// pages of 20 album tiles, opened, and scrolled to its last tile each time a page has come and
// been laid out, until the last page is shown. Against a floor measured in the same run, in
// turns: the same 50 pages asked for one after another on the same request road (the API
// manager with a model naming the same method and the same page parameters, the reply read as
// JSON), with nothing done with them. That is the work the grid cannot do without: the grid's
// own part is reading the tiles, laying the grid out and making its cells, which includes
// asking for each shown tile's artwork (an address that refuses: every ask costs the loader's
// and the transport's work but no download; about a fifth of the floor's time at 50 pages).
//
// The production composition runs in a real-mode World against the local service (see
// support/screen_scene.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "modules/general_grid_vc.h"
#include "modules/vertical_feed.h"
#include "platform/ui/collection_view.h"
#include "service/api_manager.h"
#include "service/base_api_model.h"
#include "support/quantile.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

constexpr const char* kGridMethod = "bench.gridPages";
constexpr int kGridPages = 50;
constexpr int kGridPageSize = 20;

// Page "p" of "n" album records; the 50th is the last.
localservice::ApiResponse gridBenchPage(const localservice::ApiCall& call) {
  const long long page = call.intParam("p", 1);
  const long long size = call.intParam("n", kGridPageSize);
  Value data = Value::array();
  for (long long i = 0; i < size; ++i) {
    const std::string id = "gb" + std::to_string((page - 1) * size + i);
    data.push_back(Value{{"id", id},
                         {"type", "album"},
                         {"title", "Grid album " + id},
                         {"subtitle", "Tavi Ormond"},
                         {"image", "http://127.0.0.1:1/art/" + id + ".jpg"}});
  }
  return Value{{"status", "success"}, {"data", std::move(data)}, {"last_page", page >= kGridPages}};
}

Value gridBenchData() {
  return Value{{"title", "Everything"},
               {"source", kGridMethod},
               {"scroll_type", "SS_BASIC"},
               {"default_size", kGridPageSize}};
}

struct GridScene {
  bench::ScreenScene scene;
  GridScene() {
    if (scene.error.empty()) scene.service().registerMethod(kGridMethod, gridBenchPage);
  }
};

// The grid opened and paged to its end, left open; the pages shown, 0 when it went wrong.
// `waiting`: the time spent waiting for the pages' replies is added to it.
int pageGridToItsEnd(bench::ScreenScene& scene, double& waiting) {
  auto grid = GeneralGridVC::create(gridBenchData());
  if (!grid) return 0;
  scene.nc->push(grid, false);
  grid->view()->layoutIfNeeded();
  int pages = 0;
  for (;;) {
    const auto asked = std::chrono::steady_clock::now();
    const bool came = scene.world().runUntil([&] { return !grid->feed->apiInProgress; }, std::chrono::seconds(10));
    waiting += std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (!came) break;
    auto& view = *grid->gridView;
    // The grid reloads on a turn after the reply: until it shows every item it has.
    const auto items = static_cast<long>(grid->feed->cellsData.size());
    if (!scene.world().runUntil([&] { return view.numberOfItems(0) == items; }, std::chrono::seconds(10))) break;
    view.layoutIfNeeded();
    ++pages;
    if (grid->feed->status.kind() == ResponseStatus::Case::contentOver) break;
    const CGFloat bottom = view.contentSize().height + view.contentInset().bottom - view.bounds().height();
    view.setContentOffset({view.contentOffset().x, bottom > 0 ? bottom : 0});
    view.layoutIfNeeded();
    if (!grid->feed->apiInProgress) {
      pages = 0;  // the end of the grid asked for no page
      break;
    }
  }
  const bool whole = static_cast<long>(grid->feed->cellsData.size()) == kGridPages * kGridPageSize;
  return whole ? pages : 0;
}

// One page of the floor: the same method and page parameters as the grid's feed gives them.
class FloorPageModel : public BaseApiModelProtocol {
 public:
  explicit FloorPageModel(int page) : page_(page) {}
  std::string apiEndPoint() override { return kGridMethod; }
  ParamsResult getParams() override {
    return Value{{"p", std::to_string(page_)}, {"n", std::to_string(kGridPageSize)}};
  }
  void parse(const Value& json, const Value&) override { items = json.contains("data") ? json["data"].size() : 0; }
  std::optional<ThrownError> parseData(const std::string&, const Value&) override { return std::nullopt; }
  void didFetchSuccessfully(const Value&) override { done = true; }
  void didFail(const MelvoError&, const Value&) override { done = failed = true; }

  bool done = false;
  bool failed = false;
  std::size_t items = 0;

 private:
  int page_;
};

// The 50 pages fetched one after another; the items read, 0 when one failed.
std::size_t fetchEveryPage(bench::ScreenScene& scene) {
  std::size_t items = 0;
  for (int page = 1; page <= kGridPages; ++page) {
    auto model = std::make_shared<FloorPageModel>(page);
    ApiManager::shared().getRequest(model);
    if (!scene.world().runUntil([&] { return model->done; }, std::chrono::seconds(10)) || model->failed) return 0;
    items += model->items;
  }
  return items;
}

// The grid and its floor in turns, one of each per iteration (which goes first alternates):
// their times and ratios (bench::reportTurns).
void BM_GeneralGridFiftyPagesAgainstFloorInTurns(benchmark::State& state) {
  GridScene grid;
  bench::ScreenScene& scene = grid.scene;
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> gridSeconds, floorSeconds;
  double gridWaiting = 0;
  auto gridRun = [&] {
    const auto start = Clock::now();
    const int pages = pageGridToItsEnd(scene, gridWaiting);
    gridSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    scene.closeTop();
    scene.settle();
    return pages == kGridPages;
  };
  auto floorRun = [&] {
    const auto start = Clock::now();
    const std::size_t items = fetchEveryPage(scene);
    floorSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return items == static_cast<std::size_t>(kGridPages * kGridPageSize);
  };
  bool gridFirst = true;
  for (auto _ : state) {
    const bool ok = gridFirst ? gridRun() && floorRun() : floorRun() && gridRun();
    gridFirst = !gridFirst;
    if (!ok) {
      state.SkipWithError("the grid or its floor did not get its 50 pages");
      return;
    }
  }
  bench::reportTurns(state, "grid", gridSeconds, floorSeconds);
  // The grid's part spent waiting for its replies (the request road's, as the floor's).
  state.counters["grid_wait_ms"] = benchmark::Counter(gridWaiting * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GeneralGridFiftyPagesAgainstFloorInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
