// The general grid paged to its end: a grid over a method of the local service that answers 50
// pages of 20 album tiles, opened, and scrolled to its last tile each time a page has come and
// been laid out, until the last page is shown. Against a floor measured in the same run, in
// turns.
//
// The floor is the least work that shows the same screen: the same 50 pages asked for one
// after another on the same request road (the API manager with a model naming the same method
// and the same page parameters, the reply read as JSON), each page's tiles added to a bare kit
// collection view (a plain cell of an image view and two labels, the grid's tile size, spacing
// and frame), laid out and scrolled to the end before the next page is asked for, and each
// shown tile's artwork asked of the kit's image loader (memory cache, disk cache, transport),
// as every grid must. The tile's address refuses: every ask costs the loader's and the
// transport's work but no download, in both. What the floor leaves out is the app's own part:
// the feed's reading of the tiles into items, the module cells and their nib, the size bucket
// of the artwork address, the app's image layer above the kit loader (the ask's hop to a later
// turn, the fade), the paging rules, the loading footer's spinner (its room is kept, so the same
// tiles show) and the screen's analytics. Tiles shown and scrolled away within one turn are not
// asked for, in either (see askShownArtwork).
//
// The production composition runs in a real-mode World against the local service (see
// support/screen_scene.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/general_grid_vc.h"
#include "modules/vertical_feed.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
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
    const bool came = drivenLoop(scene.world()).runUntil([&] { return !grid->feed->apiInProgress; }, std::chrono::seconds(10));
    waiting += std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (!came) break;
    auto& view = *grid->gridView;
    // The grid reloads on a turn after the reply: until it shows every item it has.
    const auto items = static_cast<long>(grid->feed->cellsData.size());
    if (!drivenLoop(scene.world()).runUntil([&] { return view.numberOfItems(0) == items; }, std::chrono::seconds(10))) break;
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

// Where and how the grid lays its tiles out, read off a grid once: the floor's kit view copies it.
struct GridGeometry {
  Rect frame;  // in its screen's view
  EdgeInsets insets;
  Size tile;
  Size footer;  // the room of the loading footer under the tiles
  CGFloat lineSpacing = 0;
  CGFloat tileSpacing = 0;
};

// The geometry of a grid opened on the scene and its first page shown; nothing when it did not come.
std::optional<GridGeometry> measureGrid(bench::ScreenScene& scene) {
  auto grid = GeneralGridVC::create(gridBenchData());
  if (!grid) return std::nullopt;
  scene.nc->push(grid, false);
  grid->view()->layoutIfNeeded();
  const bool shown = drivenLoop(scene.world()).runUntil(
      [&] { return !grid->feed->apiInProgress && grid->gridView->numberOfItems(0) > 0; }, std::chrono::seconds(10));
  std::optional<GridGeometry> geometry;
  if (shown && grid->gridView->superview()) {
    auto& view = *grid->gridView;
    view.layoutIfNeeded();
    auto& layout = *view.collectionViewLayout();
    geometry = GridGeometry{view.superview()->convert(view.frame(), grid->view().get()), grid->insets,
                            grid->cellSize,
                            grid->referenceSizeForFooterInSection(view, layout, 0).value_or(Size{}),
                            grid->verticalItemSpacing, grid->horizontalItemSpacing};
  }
  scene.closeTop();
  scene.settle();
  return geometry;
}

// What a floor tile shows.
struct FloorTileData {
  std::string title;
  std::string subtitle;
  std::string image;
};

// One page of the floor: the same method and page parameters as the grid's feed gives them.
class FloorPageModel : public BaseApiModelProtocol {
 public:
  explicit FloorPageModel(int page) : page_(page) {}
  std::string apiEndPoint() override { return kGridMethod; }
  ParamsResult getParams() override {
    return Value{{"p", std::to_string(page_)}, {"n", std::to_string(kGridPageSize)}};
  }
  void parse(const Value& json, const Value&) override {
    if (!json.contains("data")) return;
    for (const Value& item : json["data"]) {
      tiles.push_back({item.value("title", std::string()), item.value("subtitle", std::string()),
                       item.value("image", std::string())});
    }
  }
  std::optional<ThrownError> parseData(const std::string&, const Value&) override { return std::nullopt; }
  void didFetchSuccessfully(const Value&) override { done = true; }
  void didFail(const MelvoError&, const Value&) override { done = failed = true; }

  bool done = false;
  bool failed = false;
  std::vector<FloorTileData> tiles;

 private:
  int page_;
};

// A bare kit tile: the artwork above two lines.
class FloorTile : public CollectionViewCell {
 public:
  explicit FloorTile(const Rect& frame) : CollectionViewCell(frame) {
    art = ImageView::create();
    title = Label::create();
    subtitle = Label::create();
    for (const ViewPtr& v : std::vector<ViewPtr>{art, title, subtitle}) contentView()->addSubview(v);
  }
  void layoutSubviews() override {
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView()->bounds();
    art->setFrame({0, 0, b.width(), b.width()});
    title->setFrame({0, b.width() + 4, b.width(), 18});
    subtitle->setFrame({0, b.width() + 22, b.width(), 15});
  }
  // Another tile in this cell: the earlier tile's artwork, shown or on its way, must not stay.
  void show(const FloorTileData& tile) {
    title->setText(tile.title);
    subtitle->setText(tile.subtitle);
    if (address == tile.image) return;
    address = tile.image;
    if (!asked.empty()) {
      ImageLoader::shared().cancel(*art);
      art->setImage(nullptr);
      asked.clear();
    }
  }
  // Asks the kit loader for the tile's artwork unless that is already under way or shown.
  void askArtwork() {
    if (asked == address) return;
    asked = address;
    ImageLoader::shared().setImage(art, address, nullptr, nullptr);
  }

  std::shared_ptr<ImageView> art;
  std::shared_ptr<Label> title, subtitle;

 private:
  std::string address;  // the tile's artwork
  std::string asked;    // the artwork asked of the loader for this cell
};

// The floor's grid: the tiles fetched so far.
class FloorGrid : public CollectionViewDataSource {
 public:
  long numberOfItems(CollectionView&, long) override { return static_cast<long>(tiles.size()); }
  CollectionViewCellPtr cellForItem(CollectionView& view, const IndexPath& indexPath) override {
    auto cell = view.dequeueReusableCellAs<FloorTile>("tile", indexPath);
    cell->show(tiles[static_cast<std::size_t>(indexPath.item())]);
    return cell;
  }

  std::vector<FloorTileData> tiles;
};

// The artwork of every tile on show at the end of a turn. A tile shown and scrolled away within
// one turn is never seen, and the grid's image layer drops its ask too (the ask is handed to the
// loader on a later turn, after the cell was given another tile).
void askShownArtwork(CollectionView& view) {
  for (const CollectionViewCellPtr& cell : view.visibleCells()) {
    if (auto tile = std::dynamic_pointer_cast<FloorTile>(cell)) tile->askArtwork();
  }
}

// The 50 pages fetched one after another, each shown in the floor's grid and scrolled to its end
// before the next is asked for; the tiles shown, 0 when a page failed. The grid is left open.
std::size_t showEveryPage(bench::ScreenScene& scene, const GridGeometry& geometry) {
  auto screen = std::make_shared<ViewController>();
  scene.nc->push(screen, false);
  auto layout = CollectionViewFlowLayout::create();
  layout->setItemSize(geometry.tile);
  layout->setMinimumLineSpacing(geometry.lineSpacing);
  layout->setMinimumInteritemSpacing(geometry.tileSpacing);
  layout->setFooterReferenceSize(geometry.footer);
  auto view = CollectionView::create(geometry.frame, layout);
  view->registerClass<FloorTile>("tile");
  auto floor = std::make_shared<FloorGrid>();
  view->setDataSource(floor);
  view->setContentInset(geometry.insets);
  view->setContentOffset({-geometry.insets.left, -geometry.insets.top});
  screen->view()->addSubview(view);
  view->layoutIfNeeded();
  for (int page = 1; page <= kGridPages; ++page) {
    auto model = std::make_shared<FloorPageModel>(page);
    ApiManager::shared().getRequest(model);
    if (!drivenLoop(scene.world()).runUntil([&] { return model->done; }, std::chrono::seconds(10)) || model->failed) return 0;
    std::vector<IndexPath> added;
    for (FloorTileData& tile : model->tiles) {
      added.push_back(IndexPath::forItem(static_cast<long>(floor->tiles.size()), 0));
      floor->tiles.push_back(std::move(tile));
    }
    if (view->hasLoadedData()) {
      view->insertItems(added);
    } else {
      view->reloadData();
    }
    view->layoutIfNeeded();
    const CGFloat bottom = view->contentSize().height + view->contentInset().bottom - view->bounds().height();
    view->setContentOffset({view->contentOffset().x, bottom > 0 ? bottom : 0});
    view->layoutIfNeeded();
    askShownArtwork(*view);
  }
  return floor->tiles.size();
}

// The grid and its floor in turns, one of each per iteration (which goes first alternates):
// their wall and main-thread CPU times and ratios (bench::reportTurns). Both wait for the same
// 50 replies, which is most of the wall time: the CPU ratio is the one that measures the grid.
void BM_GeneralGridFiftyPagesAgainstFloorInTurns(benchmark::State& state) {
  GridScene grid;
  bench::ScreenScene& scene = grid.scene;
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  const std::optional<GridGeometry> geometry = measureGrid(scene);
  if (!geometry) {
    state.SkipWithError("the grid did not show its first page");
    return;
  }
  bench::TurnTimes gridTimes, floorTimes;
  double gridWaiting = 0;
  auto gridRun = [&] {
    const int pages = gridTimes([&] { return pageGridToItsEnd(scene, gridWaiting); });
    scene.closeTop();
    scene.settle();
    return pages == kGridPages;
  };
  auto floorRun = [&] {
    const std::size_t items = floorTimes([&] { return showEveryPage(scene, *geometry); });
    scene.closeTop();
    scene.settle();
    return items == static_cast<std::size_t>(kGridPages * kGridPageSize);
  };
  if (!bench::runInTurns(state, gridRun, floorRun, "the grid or its floor did not get its 50 pages")) return;
  bench::reportTurns(state, "grid", gridTimes, floorTimes);
  // The grid's part spent waiting for its replies (the request road's, as the floor's).
  state.counters["grid_wait_ms"] = benchmark::Counter(gridWaiting * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GeneralGridFiftyPagesAgainstFloorInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
