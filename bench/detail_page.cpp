// A detail page from its reply: an album page opened from a tile through the page factory,
// given the album reply (its track list, an API-sourced recommendation strip and a strip of
// more albums with its "more" row), and laid out in a device-sized window, with the header,
// list rows and tile strips the user sees first; then the same page scrolled a screen at a
// time. Against a floor measured in the same run: the same window showing the same first screen
// in bare kit views (below), scrolled by the same steps. Both run at 100, 1,000 and 10,000
// rows: a page whose rows cost more the longer its list shows it as growth against the floor.
// BM_DetailPageAgainstFloorInTurns times the two in turns, alternating which goes first, so
// both meet the same load on a shared machine; its ratios are the ones to quote.
//
// The production composition runs in a real-mode World against the local service (the page's
// own fetch and the recommendation request go to it and are answered after the timing, onto a
// page already closed; so are the floor's). The fixed-metric text measurer keeps the figures
// about the screens.
//
// Both are handed the reply as the request road hands a page its reply: a fresh copy, made
// before the timing, that becomes theirs (the page moves it into place, the floor keeps it).
//
// Why each floor is the floor:
// - BM_KitTableBuild: what showing the page's first screen cannot do without, in bare kit views
//   fed straight from the reply it was handed. At its opening it sends the page's two requests
//   on the same road (API::GETTaking of the album, API::GET of the recommendations, with the
//   album's id). Its table has a header view of the page's header height holding an image view
//   at the frame of the page's art, whose picture is asked for through the same image loader
//   call the page's header makes, and three labels: the title, the header meta line
//   (metaFor, header style) and the play count, which with the footer's total time comes from
//   the same one walk over the reply's song list (listTotals) that the page makes, formatted by
//   the same readers (playCountStr, and the footer text of ViewFooter::footerText) into a
//   footer view of the page's footer height; the navigation bar's title is the album's. It
//   asks every row's height as the page's table does (one strip row per strip, the same
//   heights) and makes the cells of the first screen: a song's row shows its title, meta line
//   (metaFor, list-row style) and an accessory button, and no art, as the album page's rows
//   hide theirs (asking for it would be work the page does not do). Nothing is copied or laid
//   out twice. What it leaves out is
//   only the page's: the module assembly into sections, the page's bar (back button, logo,
//   pinned play button), the header's play button, art overlay and tag, the page's mini player
//   strip, loading and empty states, tracking, and its rows' availability, tags and gestures;
//   its strips' tiles are plain cells. Its own closing is not timed, as the page's is not.
// - BM_KitTableScrollStep: the same table scrolled by the same screen-sized steps: the kit's
//   recycling, placing and drawing of the rows that come, each given its title, meta line and
//   accessory as above. The page's cells do more per row (its tracking snapshot,
//   availability, tags, gestures).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "detail/album_vc.h"
#include "detail/detail_header.h"
#include "detail/page_factory.h"
#include "detail/view_footer.h"
#include "foundation_ui/image_loading.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "service/api.h"
#include "support/quantile.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

constexpr int kStripTiles = 8;

Value benchSong(int n) {
  const std::string id = "bs" + std::to_string(n);
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Song number " + std::to_string(n)},
               {"subtitle", "Tavi Ormond"},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info",
                {{"duration", "200"},
                 {"album_id", "b-album"},
                 {"album", "Harbour of Small Lights"},
                 {"rights", {{"code", "0"}, {"cacheable", "true"}}}}}};
}

Value benchModule(const std::string& source, int position, const std::string& title, const std::string& scrollType) {
  return Value{{"source", source},     {"position", position}, {"title", title},
               {"subtitle", ""},       {"scroll_type", scrollType},
               {"simpleHeader", false}, {"noHeader", false},   {"featured", false}, {"hideMeta", false}};
}

// An album of `songs` songs, its recommendations from the service and a strip of more albums.
Value albumReply(int songs) {
  Value list = Value::array();
  for (int i = 0; i < songs; ++i) list.push_back(benchSong(i));
  Value albums = Value::array();
  for (int i = 0; i < kStripTiles; ++i) {
    const std::string id = "ba" + std::to_string(i);
    albums.push_back(Value{{"id", id}, {"type", "album"}, {"title", "Album " + std::to_string(i)},
                           {"subtitle", "Tavi Ormond"}, {"image", "http://127.0.0.1:1/art/" + id + ".jpg"}});
  }
  Value reco = benchModule("reco.getAlbumReco", 2, "You Might Also Like", "ss_basic");
  reco["source_api"] = true;
  Value more = benchModule("albums", 3, "Albums", "ss_basic");
  more["showMore"] = {{"type", "artist"}, {"source", "album"}};
  return Value{{"id", "b-album"},
               {"title", "Harbour of Small Lights"},
               {"subtitle", "Tavi Ormond"},
               {"type", "album"},
               {"year", "2021"},
               {"image", "http://127.0.0.1:1/art/album.jpg"},
               {"list", list},
               {"albums", albums},
               {"more_info", {{"label", "Lowtide Recordings"}, {"song_count", std::to_string(songs)}}},
               {"modules",
                {{"list", benchModule("list", 1, "", "cells_standard")}, {"reco", reco}, {"albums", more}}}};
}

const Value kAlbumTile = {{"id", "b-album"}, {"type", "album"}, {"title", "Harbour of Small Lights"}};

using DetailScene = melvo::bench::ScreenScene;

// The page's figures the floor copies: header height and the frame of its art, list row
// height, strip row height, footer height.
struct PageFigures {
  CGFloat headerHeight = 0;
  Rect artFrame;
  CGFloat rowHeight = 0;
  CGFloat stripHeight = 0;
  CGFloat footerHeight = 0;
};

std::shared_ptr<AlbumVC> openAlbumPage(DetailScene& scene, Value reply) {
  auto page = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, kAlbumTile, nullptr, scene.root, nullptr));
  scene.nc->push(page, false);
  page->view();
  page->parseAlbumData(std::move(reply));
  scene.window->layoutIfNeeded();
  return page;
}

// The screen-sized steps of a scroll from top to bottom, wrapping to the top at the end.
class ScrollSteps {
 public:
  explicit ScrollSteps(const std::shared_ptr<ScrollView>& view) : view_(view) {}
  void step() {
    const CGFloat screen = view_->bounds().height();
    const CGFloat end = view_->contentSize().height - screen;
    y_ += screen;
    if (y_ > end) y_ = 0;
    view_->setContentOffset({0, y_});
  }

 private:
  std::shared_ptr<ScrollView> view_;
  CGFloat y_ = 0;
};

// The scene's start-up failure marks the run skipped with its reason.
bool sceneReady(benchmark::State& state, const DetailScene& scene) {
  if (scene.error.empty()) return true;
  state.SkipWithError(scene.error.c_str());
  return false;
}

// Closes the screen on top and lets its requests come back.
template <class Screen>
void closeScreen(DetailScene& scene, std::shared_ptr<Screen>& screen) {
  scene.closeTop();
  screen.reset();
  scene.settle();
}

// One opening per iteration, timed from the reply handed over to the screen laid out; the copy
// handed over and the closing are not timed.
template <class Open>
void timeOpenings(benchmark::State& state, DetailScene& scene, const Value& reply, const Open& open) {
  for (auto _ : state) {
    state.PauseTiming();
    Value handed = reply;
    state.ResumeTiming();
    auto screen = open(std::move(handed));
    state.PauseTiming();
    closeScreen(scene, screen);
    state.ResumeTiming();
  }
}

// One screen-sized step of `view` per iteration, then the screen closed.
template <class Screen>
void timeSteps(benchmark::State& state, DetailScene& scene, std::shared_ptr<Screen> screen,
               const std::shared_ptr<ScrollView>& view) {
  ScrollSteps steps(view);
  for (auto _ : state) steps.step();
  closeScreen(scene, screen);
}

// state.range(0): songs on the album.
void BM_DetailPageBuild(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = albumReply(static_cast<int>(state.range(0)));
  long sections = 0;
  bool empty = false;
  timeOpenings(state, scene, reply, [&](Value handed) {
    auto page = openAlbumPage(scene, std::move(handed));
    sections = page->mainTable->numberOfSections();
    empty = empty || page->isEmptyState();
    return page;
  });
  if (empty) state.SkipWithError("the album page showed its empty state");
  state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_DetailPageBuild)->ArgName("rows")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One screen-sized step of the album page's scroll: the rows that leave go back to the pools,
// the rows that come are dequeued and given their song and tracking.
void BM_DetailPageScrollStep(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = albumReply(static_cast<int>(state.range(0)));
  auto page = openAlbumPage(scene, reply);
  if (page->isEmptyState()) state.SkipWithError("the album page showed its empty state");
  const std::shared_ptr<ScrollView> table = page->mainTable;
  timeSteps(state, scene, std::move(page), table);
}
BENCHMARK(BM_DetailPageScrollStep)->ArgName("rows")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The album page opened with a title of state.range(0) bytes (words of a title over and over) on
// the album and on its first song, 100 songs: a long title costs what its shown part costs, so
// the page opens in about the time it takes with a title of a hundred bytes (what remains is the
// title's bytes copied where the page keeps them).
void BM_DetailPageLongTitle(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::string title;
  title.reserve(bytes + 32);
  while (title.size() < bytes) title += "Harbour of Small Lights (Live) ";
  title.resize(bytes);
  Value reply = albumReply(100);
  reply["title"] = title;
  reply["list"][0]["title"] = title;
  bool empty = false;
  timeOpenings(state, scene, reply, [&](Value handed) {
    auto page = openAlbumPage(scene, std::move(handed));
    empty = empty || page->isEmptyState();
    return page;
  });
  if (empty) state.SkipWithError("the album page showed its empty state");
}
BENCHMARK(BM_DetailPageLongTitle)
    ->ArgName("bytes")
    ->Arg(100)
    ->Arg(1000 * 1000)
    ->Arg(16 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond);

// --- the floor: the same table in bare kit views ---

class FloorPage : public ViewController, public TableViewDataSource, public TableViewDelegate,
                  public CollectionViewDataSource {
 public:
  FloorPage(Value reply, const PageFigures& figures) : reply_(std::move(reply)), figures_(figures) {}

  void viewDidLoad() override {
    ViewController::viewDidLoad();
    // The page's own requests at its opening, on the same road: its fetch (the reply taken
    // over) and the recommendations' section.
    const Value params = {{"albumid", MediaUtil_n::idFor(reply_)}};
    API::GETTaking(AlbumVC::kDetailsMethod, &params, true, true, [](Value) {}, [](const OptionalError&) {});
    API::GET(AlbumVC::kRecoMethod, &params, true, false, [](const Value&) {}, [](const OptionalError&) {});

    const CGFloat width = view()->bounds().width();
    table_ = TableView::create(view()->bounds(), TableViewStyle::Grouped);
    table_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    auto self = std::dynamic_pointer_cast<FloorPage>(shared());
    table_->setDataSource(self);
    table_->setDelegate(self);

    // The header's texts by the page's rules: the play count and the total time summed in the
    // one walk over the reply's songs.
    const MediaUtil_n::ListTotals totals = MediaUtil_n::listTotals(MediaUtil_n::trackListOf(reply_));
    const std::string title = MediaUtil_n::titleFor(reply_);
    auto header = View::create({0, 0, width, figures_.headerHeight});
    auto art = ImageView::create(figures_.artFrame);
    header->addSubview(art);
    Util_n::loadImage(MediaUtil_n::imageURLFor(reply_), art, [] {});
    CGFloat y = figures_.artFrame.maxY() + 8;
    for (const std::string& line : {title, MediaUtil_n::metaFor(reply_, MetaStyle::Header),
                                    MediaUtil_n::playCountStr(reply_, false, totals)}) {
      auto label = Label::create({20, y, width - 40, 20});
      label->setText(line);
      header->addSubview(label);
      y += 22;
    }
    table_->setTableHeaderView(header);
    auto footer = View::create({0, 0, width, figures_.footerHeight});
    auto total = Label::create({27, 15, width - 54, figures_.footerHeight - 15});
    total->setNumberOfLines(2);
    total->setText(ViewFooter::footerText(reply_, &totals));
    footer->addSubview(total);
    table_->setTableFooterView(footer);
    navigationItem().title = title;
    view()->addSubview(table_);
  }

  // Sections: the songs, the recommendations' strip, the albums' strip, the "more" row.
  long numberOfSections(TableView&) override { return 4; }
  long numberOfRows(TableView&, long section) override {
    return section == 0 ? static_cast<long>(reply_["list"].size()) : 1;
  }
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath& p) override {
    return p.section() == 1 || p.section() == 2 ? figures_.stripHeight : figures_.rowHeight;
  }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    if (p.section() == 1 || p.section() == 2) {
      auto cell = table.dequeueReusableCell("strip");
      if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "strip");
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
        layout->setItemSize({140, figures_.stripHeight - 20});
        auto strip = CollectionView::create(cell->contentView()->bounds(), layout);
        strip->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
        strip->registerClass<CollectionViewCell>("tile");
        strip->setDataSource(std::dynamic_pointer_cast<FloorPage>(shared()));
        cell->contentView()->addSubview(strip);
      }
      return cell;
    }
    // A song's row as the album page shows it: title, meta line by the same rule and an
    // accessory button. No art: the album page's rows hide theirs (every song has the album's).
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
      cell->setAccessoryView(Button::create({0, 0, 40, 40}));
    }
    const Value& song = p.section() == 0 ? reply_["list"][static_cast<std::size_t>(p.row())] : reply_;
    cell->textLabel()->setText(MediaUtil_n::titleFor(song));
    cell->detailTextLabel()->setText(MediaUtil_n::metaFor(song, MetaStyle::ListRow));
    return cell;
  }
  long numberOfItems(CollectionView&, long) override { return kStripTiles; }
  const std::shared_ptr<TableView>& table() const { return table_; }
  CollectionViewCellPtr cellForItem(CollectionView& strip, const IndexPath& p) override {
    return strip.dequeueReusableCell("tile", p);
  }

 private:
  Value reply_;
  PageFigures figures_;
  std::shared_ptr<TableView> table_;
};

PageFigures albumPageFigures(DetailScene& scene, const Value& reply) {
  auto page = openAlbumPage(scene, reply);
  PageFigures figures;
  figures.headerHeight = page->header->bounds().height();
  figures.artFrame = page->header->imageView->frame();
  figures.rowHeight = *page->heightForRow(*page->mainTable, IndexPath::forRow(0, 0));
  figures.stripHeight = *page->heightForRow(*page->mainTable, IndexPath::forRow(0, 2));
  figures.footerHeight = page->footer->bounds().height();
  closeScreen(scene, page);
  return figures;
}

std::shared_ptr<FloorPage> openFloorPage(DetailScene& scene, Value reply, const PageFigures& figures) {
  auto floor = std::make_shared<FloorPage>(std::move(reply), figures);
  scene.nc->push(floor, false);
  floor->view();
  scene.window->layoutIfNeeded();
  return floor;
}

void BM_KitTableBuild(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = albumReply(static_cast<int>(state.range(0)));
  const PageFigures figures = albumPageFigures(scene, reply);
  timeOpenings(state, scene, reply, [&](Value handed) { return openFloorPage(scene, std::move(handed), figures); });
}
BENCHMARK(BM_KitTableBuild)->ArgName("rows")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_KitTableScrollStep(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = albumReply(static_cast<int>(state.range(0)));
  auto floor = openFloorPage(scene, reply, albumPageFigures(scene, reply));
  const std::shared_ptr<ScrollView> table = floor->table();
  timeSteps(state, scene, std::move(floor), table);
}
BENCHMARK(BM_KitTableScrollStep)->ArgName("rows")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One opening, timed from the reply handed over to the screen laid out; then the screen is
// closed and its requests come back, untimed.
template <class Open>
double timedOpening(DetailScene& scene, const Value& reply, const Open& open) {
  Value handed = reply;
  const auto start = std::chrono::steady_clock::now();
  auto screen = open(std::move(handed));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  closeScreen(scene, screen);
  return seconds;
}

// The page and its floor in turns, one of each per iteration (which goes first alternates), so
// both meet the same load: their times and ratios (bench::reportTurns). A round runs for three
// seconds at least: at 10,000 rows a turn takes some 80 ms (mostly the replies coming back after
// the timing), and a round of ten turns lets one slow opening move the ratio by a tenth.
void BM_DetailPageAgainstFloorInTurns(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = albumReply(static_cast<int>(state.range(0)));
  const PageFigures figures = albumPageFigures(scene, reply);
  std::vector<double> pageSeconds, floorSeconds;
  bool shown = true;
  auto pageRun = [&] {
    pageSeconds.push_back(timedOpening(scene, reply, [&](Value handed) {
      auto page = openAlbumPage(scene, std::move(handed));
      shown = !page->isEmptyState();
      return page;
    }));
    return shown;
  };
  auto floorRun = [&] {
    floorSeconds.push_back(
        timedOpening(scene, reply, [&](Value handed) { return openFloorPage(scene, std::move(handed), figures); }));
    return true;
  };
  if (!melvo::bench::runInTurns(state, pageRun, floorRun, "the album page showed its empty state")) return;
  melvo::bench::reportTurns(state, "page", pageSeconds, floorSeconds);
}
BENCHMARK(BM_DetailPageAgainstFloorInTurns)
    ->ArgName("rows")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace
