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
// - BM_KitTableBuild: the page's first screen as the user sees it (the same pixels, checked
//   picture against picture), made of bare kit views fed straight from the reply it was handed,
//   and no more. At its opening it sends the page's two requests on the same road
//   (API::GETTaking of the album, API::GET of the recommendations, with the album's id). What
//   shows, each part copied from the page (where it stands, its font, colour and picture; the
//   pictures are the application's own, looked up once): the bar over the page with its look, a
//   back button and the logo; a table of the page's fill and insets whose header view, of the
//   page's header height, holds the art (an image view with the page's corners, fill and
//   hairline, whose picture is asked for through the same image loader call the page's header
//   makes), the round play button and the two lines the header shows, the title and the header
//   meta line (metaFor, header style); the strip at the bottom offering a play (its picture,
//   title and hairline). The table asks every row's height as the page's table does (the kit's
//   table asks each row; one strip row per strip, the same row, section header and section
//   footer heights) and makes the cells the kit tiles: a song's row shows its title and meta
//   line (metaFor, list-row style) in the page's fonts and the options button against the right
//   edge, and no art, as the album page's rows hide theirs (asking for it would be work the page
//   does not do). It walks no song but the ones it shows: the header shows no play count (the
//   page's header makes no such line), and the footer's total time, under the last section, is
//   made with its footer view when the table first asks for it (formatted by the page's reader,
//   ViewFooter::footerText); at 10,000 rows that is far below the first screen, so an opening
//   never walks the list, as a scroll reaching the end walks it once. Nothing is copied or laid
//   out twice. What it leaves out shows nothing on this screen: the module assembly into
//   sections, the page's private bar measures, the hidden parts (the pinned play button, the
//   caller-tune button, the loading spinner, the empty state), its rows' availability, tags,
//   gestures and tap handling, and its strips' tiles, off screen (plain cells here). It also
//   records none of the page's events (the page view and its appearance, which the analytics
//   store keeps): the floor errs on the cheap side there. Its own closing is not timed, as the
//   page's is not.
// - BM_KitTableScrollStep: the same table scrolled by the same screen-sized steps: the kit's
//   recycling, placing and drawing of the rows that come, each given its title, meta line and
//   accessory as above. The page's cells do more per row (its tracking snapshot,
//   availability, tags, gestures).
//
// Where replies and waits are part of a turn, the wall time hides the work: the in-turns
// benchmark reports the main thread's CPU time of each opening too ("cpu_ratio", "cpu_median_ratio").
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "detail/album_vc.h"
#include "detail/detail_header.h"
#include "detail/page_factory.h"
#include "detail/view_footer.h"
#include "feed_layout/play_button.h"
#include "foundation/colors.h"
#include "foundation_ui/image_loading.h"
#include "melvo/localservice/local_service.h"
#include "platform/graphics/image_registry.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "player_ui/mini_player.h"
#include "service/api.h"
#include "support/quantile.h"
#include "support/screen_scene.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

constexpr int kStripTiles = 8;
// The album page's sections for the benchmark's reply, and the floor's: the songs, the
// recommendations' strip, the albums' strip, the "more" row.
constexpr long kFloorSections = 4;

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

// A label as the page draws it: its frame (in the view that holds it), font, colour, alignment.
struct LabelLook {
  Rect frame;
  FontPtr font;
  Color color;
  TextAlignment alignment = TextAlignment::Left;

  static LabelLook of(const Label& label) {
    return {label.frame(), label.font(), label.textColor(), label.textAlignment()};
  }
  std::shared_ptr<Label> make(const std::string& text) const {
    auto label = Label::create(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setText(text);
    return label;
  }
};

// The hairline around a picture: the page draws it as a bordered view over the picture, the floor
// as the picture's own border.
struct Border {
  CGFloat width = 0;
  std::optional<Color> color;

  // The border of the first bordered view inside `view`.
  static Border inside(const View& view) {
    for (const ViewPtr& sub : view.subviews()) {
      if (sub->layer().borderWidth() > 0) return {sub->layer().borderWidth(), sub->layer().borderColor()};
    }
    return {};
  }
  void drawOn(View& view) const {
    view.layer().setBorderWidth(width);
    view.layer().setBorderColor(color);
  }
};

// What the floor copies of the page's first screen: where its parts stand and how they look, and
// the pictures it shows (the application's own, looked up once).
struct PageFigures {
  // The header: its height, the art (frame, corners, fill), the round play button, the title and
  // meta line.
  CGFloat headerHeight = 0;
  Rect artFrame;
  CGFloat artRadius = 0;
  std::optional<Color> artFill;
  Border artBorder;
  Rect playFrame;
  Color playFill;
  LabelLook title, meta;
  // The table: its fill and content insets, the list row and strip row heights, each section's
  // header and footer heights (the last footer holds the page's footer), a song row's lines and
  // its options button's width.
  std::optional<Color> tableFill;
  EdgeInsets tableInsets;
  CGFloat rowHeight = 0;
  CGFloat stripHeight = 0;
  std::array<CGFloat, kFloorSections> sectionHeaderHeights{};
  std::array<CGFloat, kFloorSections> footerHeights{};
  FontPtr rowTitleFont, rowMetaFont;
  Color rowTitleColor, rowMetaColor, rowButtonTint;
  CGFloat rowButtonWidth = 0;
  EdgeInsets rowButtonInsets;
  // The bar over the page: its look, the back button and the logo in the middle.
  NavigationBarAppearance barLook;
  Rect logoFrame;
  std::optional<Color> logoTint;
  // The strip at the bottom of the page offering a play: its frame and fill, its picture and title.
  Rect offerFrame;
  std::optional<Color> offerFill;
  Rect offerArtFrame;
  CGFloat offerArtRadius = 0;
  std::optional<Color> offerArtFill;
  ContentMode offerArtMode = ContentMode::ScaleToFill;
  Border offerArtBorder;
  Rect offerLineFrame;
  std::optional<Color> offerLineFill;
  LabelLook offerTitle;
  std::string offerText;
  // The pictures.
  ImagePtr backImage, logoImage, playImage, optionsImage, offerImage;
};

// Out of line so that a profile of the benchmark can pick the page's opening out by its name.
[[gnu::noinline]] std::shared_ptr<AlbumVC> openAlbumPage(DetailScene& scene, Value reply) {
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

// A title of `bytes` bytes: the words of a title over and over.
std::string longTitle(std::size_t bytes) {
  std::string title;
  title.reserve(bytes + 32);
  while (title.size() < bytes) title += "Harbour of Small Lights (Live) ";
  title.resize(bytes);
  return title;
}

// The album reply of 100 songs with a title of `bytes` bytes on the album and on its first song.
Value longTitleReply(std::size_t bytes) {
  const std::string title = longTitle(bytes);
  Value reply = albumReply(100);
  reply["title"] = title;
  reply["list"][0]["title"] = title;
  return reply;
}

// The album page opened with a title of state.range(0) bytes on the album and on its first song,
// 100 songs; BM_KitTableLongTitle opens the floor with the same title. Run the two as
// scripts/bench builds them, then again with the allocator's give-back of freed memory to the
// system turned off (the second line below, with its tunables on the same command line), to see
// how much of each figure depends on it:
//   MELVO_SOURCE_DIR=$PWD build/bench/bench/bench_detail_page --benchmark_filter='LongTitle/'
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432
//     MELVO_SOURCE_DIR=$PWD build/bench/bench/bench_detail_page --benchmark_filter='LongTitle/'
void BM_DetailPageLongTitle(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = longTitleReply(static_cast<std::size_t>(state.range(0)));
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

// One screen-sized step of the scroll of the album page with a title of state.range(0) bytes
// (100 songs, the first song's title a short one, so the steps that wrap to the top show no long
// row): every pass of the table checks the page's streamed entity, which must not cost the
// title read again, so a step costs about what it costs with a title of a hundred bytes.
void BM_DetailPageLongTitleScrollStep(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  Value reply = albumReply(100);
  reply["title"] = longTitle(static_cast<std::size_t>(state.range(0)));
  auto page = openAlbumPage(scene, std::move(reply));
  if (page->isEmptyState()) state.SkipWithError("the album page showed its empty state");
  const std::shared_ptr<ScrollView> table = page->mainTable;
  timeSteps(state, scene, std::move(page), table);
}
BENCHMARK(BM_DetailPageLongTitleScrollStep)
    ->ArgName("bytes")
    ->Arg(100)
    ->Arg(16 * 1000 * 1000)
    ->Unit(benchmark::kMicrosecond);

// --- the floor: the same first screen in bare kit views ---

// A song's row: the kit's subtitle row, its options button against the right edge and as high as
// the row, where the page's rows have it.
class FloorRow : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    if (const ViewPtr& button = accessoryView()) {
      const Rect f = button->frame();
      button->setFrame({bounds().width() - f.width(), 0, f.width(), contentView()->frame().height()});
    }
  }
};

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

    // The bar: see-through over the header, a back button and the logo.
    navigationItem().setStandardAppearance(figures_.barLook);
    navigationItem().setScrollEdgeAppearance(figures_.barLook);
    navigationItem().setLeftBarButtonItems({BarButtonItem::withImage(figures_.backImage)});
    auto logo = ImageView::create(figures_.logoFrame);
    logo->setImage(figures_.logoImage);
    logo->setTintColor(figures_.logoTint);
    navigationItem().setTitleView(logo);

    table_ = TableView::create(view()->bounds(), TableViewStyle::Grouped);
    table_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    table_->setBackgroundColor(figures_.tableFill);
    table_->setSeparatorColor(Color::clearColor());
    table_->setContentInset(figures_.tableInsets);
    auto self = std::dynamic_pointer_cast<FloorPage>(shared());
    table_->setDataSource(self);
    table_->setDelegate(self);

    // The header: the art (asked for through the loader the page's header uses), the play
    // button, the title and the meta line by the page's rule.
    auto header = View::create({0, 0, view()->bounds().width(), figures_.headerHeight});
    auto art = ImageView::create(figures_.artFrame);
    art->layer().setCornerRadius(figures_.artRadius);
    art->setClipsToBounds(true);
    art->setBackgroundColor(figures_.artFill);
    figures_.artBorder.drawOn(*art);
    header->addSubview(art);
    Util_n::loadImage(MediaUtil_n::imageURLFor(reply_), art, [] {});
    auto play = Button::create(figures_.playFrame);
    play->layer().setCornerRadius(figures_.playFrame.height() / 2);
    play->setBackgroundColor(figures_.playFill);
    play->setImage(figures_.playImage);
    play->imageView()->setTintColor(Color::whiteColor());
    header->addSubview(play);
    header->addSubview(figures_.title.make(MediaUtil_n::titleFor(reply_)));
    header->addSubview(figures_.meta.make(MediaUtil_n::metaFor(reply_, MetaStyle::Header)));
    table_->setTableHeaderView(header);
    view()->addSubview(table_);

    // The strip at the bottom offering a play.
    auto offer = View::create(figures_.offerFrame);
    offer->setBackgroundColor(figures_.offerFill);
    auto offerArt = ImageView::create(figures_.offerArtFrame);
    offerArt->layer().setCornerRadius(figures_.offerArtRadius);
    offerArt->setClipsToBounds(true);
    offerArt->setBackgroundColor(figures_.offerArtFill);
    offerArt->setContentMode(figures_.offerArtMode);
    figures_.offerArtBorder.drawOn(*offerArt);
    offerArt->setImage(figures_.offerImage);
    offer->addSubview(offerArt);
    auto line = View::create(figures_.offerLineFrame);
    line->setBackgroundColor(figures_.offerLineFill);
    offer->addSubview(line);
    offer->addSubview(figures_.offerTitle.make(figures_.offerText));
    view()->addSubview(offer);
  }

  // The bar shows over the page (a screen before may have hidden it).
  void viewWillAppear(bool animated) override {
    ViewController::viewWillAppear(animated);
    if (auto nc = navigationController()) nc->setNavigationBarHidden(false, false);
  }

  // Sections: the songs, the recommendations' strip, the albums' strip, the "more" row.
  long numberOfSections(TableView&) override { return kFloorSections; }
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
    // A song's row as the album page shows it: title, meta line by the same rule and the options
    // button. No art: the album page's rows hide theirs (every song has the album's).
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      cell = std::make_shared<FloorRow>(TableViewCellStyle::Subtitle, "row");
      cell->textLabel()->setFont(figures_.rowTitleFont);
      cell->textLabel()->setTextColor(figures_.rowTitleColor);
      cell->detailTextLabel()->setFont(figures_.rowMetaFont);
      cell->detailTextLabel()->setTextColor(figures_.rowMetaColor);
      auto options = Button::create({0, 0, figures_.rowButtonWidth, figures_.rowHeight});
      options->setImage(figures_.optionsImage);
      options->imageView()->setTintColor(figures_.rowButtonTint);
      options->imageView()->setContentMode(ContentMode::Center);
      options->setImageEdgeInsets(figures_.rowButtonInsets);
      cell->setAccessoryView(options);
    }
    const Value& song = p.section() == 0 ? reply_["list"][static_cast<std::size_t>(p.row())] : reply_;
    cell->textLabel()->setText(MediaUtil_n::titleFor(song));
    cell->detailTextLabel()->setText(MediaUtil_n::metaFor(song, MetaStyle::ListRow));
    return cell;
  }
  std::optional<CGFloat> heightForHeader(TableView&, long section) override {
    return figures_.sectionHeaderHeights[static_cast<std::size_t>(section)];
  }
  std::optional<CGFloat> heightForFooter(TableView&, long section) override {
    return figures_.footerHeights[static_cast<std::size_t>(section)];
  }
  // The footer under the last section, made when the table first shows it: its total time sums
  // every song, and only a scroll to the end shows it.
  ViewPtr viewForFooter(TableView& table, long section) override {
    if (section != kFloorSections - 1) return nullptr;
    if (!footer_) {
      const CGFloat width = table.bounds().width();
      const CGFloat height = figures_.footerHeights.back();
      footer_ = View::create({0, 0, width, height});
      auto total = Label::create({27, 15, width - 54, height - 15});
      total->setNumberOfLines(2);
      total->setText(ViewFooter::footerText(reply_));
      footer_->addSubview(total);
    }
    return footer_;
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
  ViewPtr footer_;
};

// The button's picture for its normal state.
ImagePtr buttonImage(const ViewPtr& view) {
  auto button = std::dynamic_pointer_cast<Button>(view);
  return button ? button->imageForState(kControlStateNormal) : nullptr;
}

PageFigures albumPageFigures(DetailScene& scene, const Value& reply) {
  auto page = openAlbumPage(scene, reply);
  PageFigures figures;
  const DetailHeader_n& header = *page->header;
  figures.headerHeight = header.bounds().height();
  figures.artFrame = header.imageView->frame();
  figures.artRadius = header.imageView->layer().cornerRadius();
  figures.artFill = header.imageView->backgroundColor();
  figures.artBorder = Border::inside(*header.imageView);
  figures.playFrame = header.playBtn()->frame();
  figures.playFill = Styles_n::highlightColor();
  figures.playImage = ImageRegistry::shared().find(MelvoPlayButton::kPlayImage);
  figures.title = LabelLook::of(*header.titleLabel());
  if (header.metaLabel()) figures.meta = LabelLook::of(*header.metaLabel());

  TableView& table = *page->mainTable;
  figures.tableFill = table.backgroundColor();
  figures.tableInsets = table.contentInset();
  figures.rowHeight = *page->heightForRow(table, IndexPath::forRow(0, 0));
  figures.stripHeight = *page->heightForRow(table, IndexPath::forRow(0, 2));
  if (page->numberOfSections(table) == kFloorSections) {
    for (long s = 0; s < kFloorSections; ++s) {
      const auto at = static_cast<std::size_t>(s);
      figures.sectionHeaderHeights[at] = page->heightForHeader(table, s).value_or(0);
      figures.footerHeights[at] = *page->heightForFooter(table, s);
    }
  }
  if (auto row = table.cellForRow(IndexPath::forRow(0, 0))) {
    figures.rowTitleFont = row->textLabel()->font();
    figures.rowTitleColor = row->textLabel()->textColor();
    figures.rowMetaFont = row->detailTextLabel()->font();
    figures.rowMetaColor = row->detailTextLabel()->textColor();
    if (auto options = std::dynamic_pointer_cast<Button>(row->accessoryView())) {
      figures.rowButtonWidth = options->frame().width();
      figures.optionsImage = buttonImage(options);
      figures.rowButtonTint = options->imageView()->tintColor();
      figures.rowButtonInsets = options->imageEdgeInsets();
    }
  }

  figures.barLook = page->navigationItem().standardAppearance().value_or(NavigationBarAppearance{});
  if (!page->navigationItem().leftBarButtonItems().empty()) {
    figures.backImage = page->navigationItem().leftBarButtonItems().front()->image();
  }
  if (const ViewPtr& titleView = page->navigationItem().titleView(); titleView && !titleView->subviews().empty()) {
    auto logo = std::dynamic_pointer_cast<ImageView>(titleView->subviews().front());
    if (logo) {
      figures.logoFrame = logo->frame();
      figures.logoImage = logo->image();
      figures.logoTint = logo->tintColor();
    }
  }

  if (page->miniPlayerBgView) {
    figures.offerFrame = page->miniPlayerBgView->frame();
    figures.offerFill = page->miniPlayerBgView->backgroundColor();
  }
  if (auto offer = std::dynamic_pointer_cast<MiniPlayer>(page->miniPlayer)) {
    figures.offerArtFrame = offer->image->frame();
    figures.offerArtRadius = offer->image->layer().cornerRadius();
    figures.offerArtFill = offer->image->backgroundColor();
    figures.offerArtMode = offer->image->contentMode();
    figures.offerArtBorder = Border::inside(*offer->image);
    figures.offerImage = offer->image->image();
    if (offer->bevel) {
      figures.offerLineFrame = offer->bevel->frame();
      figures.offerLineFill = offer->bevel->backgroundColor();
    }
    figures.offerTitle = LabelLook::of(*offer->titleLabel);
    figures.offerText = offer->titleLabel->text();
  }
  closeScreen(scene, page);
  return figures;
}

[[gnu::noinline]] std::shared_ptr<FloorPage> openFloorPage(DetailScene& scene, Value reply,
                                                             const PageFigures& figures) {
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

// The floor's opening with the same long title as BM_DetailPageLongTitle: what a page must pay
// for a title of that size at the least (its decoded title in the header, the first row's in
// its label), beside which the page's own figure is read.
void BM_KitTableLongTitle(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = longTitleReply(static_cast<std::size_t>(state.range(0)));
  const PageFigures figures = albumPageFigures(scene, reply);
  timeOpenings(state, scene, reply, [&](Value handed) { return openFloorPage(scene, std::move(handed), figures); });
}
BENCHMARK(BM_KitTableLongTitle)
    ->ArgName("bytes")
    ->Arg(100)
    ->Arg(1000 * 1000)
    ->Arg(16 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond);

// One opening, timed from the reply handed over to the screen laid out (wall and main-thread
// CPU time); then the screen is closed and its requests come back, untimed.
template <class Open>
void timedOpening(DetailScene& scene, const Value& reply, melvo::bench::TurnTimes& times, const Open& open) {
  Value handed = reply;
  auto screen = times([&] { return open(std::move(handed)); });
  closeScreen(scene, screen);
}

// How far a round's cpu_ratio could have fallen by chance: the ratio of the sums over the
// round's turns drawn again with replacement (a fixed seed: the same turns give the same
// interval), its 5th and 95th percentiles ("cpu_ratio_low", "cpu_ratio_high"). A few turns of two
// or three times the median decide the sums: at 10,000 rows a round of 134 turns gave 1.45 with
// an interval of 1.24-1.69, so that round's figure said little about the page.
void reportRatioInterval(benchmark::State& state, const melvo::bench::TurnTimes& page,
                         const melvo::bench::TurnTimes& floor) {
  const std::size_t turns = std::min(page.cpu.size(), floor.cpu.size());
  if (turns == 0) return;
  std::mt19937 draw(1);
  std::uniform_int_distribution<std::size_t> pick(0, turns - 1);
  constexpr int kDraws = 1000;
  std::vector<double> ratios;
  ratios.reserve(kDraws);
  for (int d = 0; d < kDraws; ++d) {
    double pageSum = 0, floorSum = 0;
    for (std::size_t t = 0; t < turns; ++t) {
      // A turn is drawn whole, both sides together: they met the same load.
      const std::size_t at = pick(draw);
      pageSum += page.cpu[at];
      floorSum += floor.cpu[at];
    }
    ratios.push_back(floorSum > 0 ? pageSum / floorSum : 0);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["cpu_ratio_low"] = ratios[kDraws / 20];
  state.counters["cpu_ratio_high"] = ratios[kDraws - 1 - kDraws / 20];
}

// The page and its floor in turns, one of each per iteration (which goes first alternates), so
// both meet the same load: their wall and main-thread CPU times and ratios (bench::reportTurns),
// and the interval of cpu_ratio (reportRatioInterval).
// On a shared machine one opening's CPU time ranges over half again its median from turn to
// turn, and one in some ten takes two or three times it, on either side; the sums follow those
// few. A round runs ten seconds at 100 and 1,000 rows (several hundred turns at least) and sixty
// at 10,000, where a turn takes 80 to 120 ms of the main thread (the reply copied for the next
// opening, the closed screens' records of 10,000 songs freed, the replies that come back after
// the timing) and ten seconds held some 100 to 140 turns.
void BM_DetailPageAgainstFloorInTurns(benchmark::State& state) {
  DetailScene scene;
  if (!sceneReady(state, scene)) return;
  const Value reply = albumReply(static_cast<int>(state.range(0)));
  const PageFigures figures = albumPageFigures(scene, reply);
  melvo::bench::TurnTimes pageTimes, floorTimes;
  bool shown = true;
  auto pageRun = [&] {
    timedOpening(scene, reply, pageTimes, [&](Value handed) {
      auto page = openAlbumPage(scene, std::move(handed));
      shown = !page->isEmptyState();
      return page;
    });
    return shown;
  };
  auto floorRun = [&] {
    timedOpening(scene, reply, floorTimes,
                 [&](Value handed) { return openFloorPage(scene, std::move(handed), figures); });
    return true;
  };
  if (!melvo::bench::runInTurns(state, pageRun, floorRun, "the album page showed its empty state")) return;
  melvo::bench::reportTurns(state, "page", pageTimes, floorTimes);
  reportRatioInterval(state, pageTimes, floorTimes);
}
BENCHMARK(BM_DetailPageAgainstFloorInTurns)
    ->ArgName("rows")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(10.0)
    ->UseRealTime();
BENCHMARK(BM_DetailPageAgainstFloorInTurns)
    ->ArgName("rows")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(60.0)
    ->UseRealTime();

}  // namespace
