// The demo's scroller step: one row of each scroller style home's catalogue uses (widescreen,
// basic, condensed, video), each in a table of its own as home shows it: the row, its tiles,
// the feature header and the more footer; printed as a view tree and, with --snapshot,
// pictured.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "demo_steps.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_cell.h"
#include "feeds/side_scroller.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/text_styles.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view.h"
#include "service/data_manager.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"

namespace melvo::demo {

namespace {

// One scroller section in a one-row table: the table's data source and the strip's.
struct ScrollerRowSource : platform::TableViewDataSource,
                           platform::TableViewDelegate,
                           platform::CollectionViewDataSource,
                           platform::CollectionViewDelegateFlowLayout,
                           std::enable_shared_from_this<ScrollerRowSource> {
  // Set before the table first loads: the row's type and reuse id, the tiles and the header and
  // footer sizes are all worked out from it on each callback.
  Value section;
  // Height of the single row, worked out by the step beforehand; it stays 0 when the layout yields
  // no row height.
  double rowHeight = 0;
  // The strip's size callbacks are handed only the collection view, while the size helpers take
  // the table. Weak, so the source does not keep the table alive.
  std::weak_ptr<platform::TableView> table;

  Value items() const { return MediaUtil_n::getContentsFrom(section); }

  long numberOfRows(platform::TableView&, long) override { return 1; }
  // The reuse id is built from both the section type and the meta flag, so a dequeued row was made
  // for the same pair. The source then serves the strip inside the row too; shared_from_this needs
  // it to be owned by a shared_ptr, as the step's make_shared provides.
  platform::TableViewCellPtr cellForRow(platform::TableView& view, const platform::IndexPath& path) override {
    const SectionType type = Layout::typeFor(section);
    const bool meta = Layout::sectionShowsMeta(&section);
    const std::string id = SideScroller_n::reuseIdFor(type, meta);
    auto row = std::dynamic_pointer_cast<SideScroller_n>(view.dequeueReusableCell(id));
    if (!row) row = SideScroller_n::create(std::static_pointer_cast<platform::TableView>(view.shared()), type, meta, id);
    row->setCollectionViewDataSourceDelegate(shared_from_this(), path.section());
    return row;
  }
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return static_cast<platform::CGFloat>(rowHeight);
  }

  long numberOfItems(platform::CollectionView&, long) override { return static_cast<long>(items().size()); }
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& view, const platform::IndexPath& path) override {
    const Value item = MediaUtil_n::getItem(path.item(), items());
    // The tile's type depends on the item as well as the section, so one strip may mix tile types,
    // each dequeued under its own reuse id.
    const GridCellType code = GridCell_n::cellTypeFor(Layout::typeFor(section), MediaUtil_n::mediaType(item),
                                                      Layout::sectionShowsMeta(&section));
    auto tile = view.dequeueReusableCellAs<GridCell_n>(GridCell_n::reuseIdFor(code), path);
    tile->setUpCell();
    if (MediaUtil_n::isLive(item)) tile->showLiveCallout();
    tile->setData(item);
    // Passed for every item, not just deep links, so a reused tile does not keep the setting of
    // the item it showed before.
    tile->disableTouchGestures(MediaUtil_n::mediaType(item) == MediaTypes::DeepLink);
    return tile;
  }
  platform::CollectionReusableViewPtr viewForSupplementaryElement(platform::CollectionView& view,
                                                                  const std::string& kind,
                                                                  const platform::IndexPath& path) override {
    // Any kind other than the section header is answered with the more footer.
    if (kind == platform::kCollectionElementKindSectionHeader) return SideScroller_n::getFeatureFor(view, path, section);
    return SideScroller_n::getMoreCellFor(view, path, section);
  }
  std::optional<platform::Size> referenceSizeForHeaderInSection(platform::CollectionView&,
                                                                platform::CollectionViewLayout&, long) override {
    // The locked pointer lives until the end of the full expression, so the raw table pointer
    // holds for the whole call; it is null once the table is gone.
    return SideScroller_n::getHeightForFeatureIn(table.lock().get(), section);
  }
  std::optional<platform::Size> referenceSizeForFooterInSection(platform::CollectionView&,
                                                                platform::CollectionViewLayout&, long) override {
    return SideScroller_n::getHeightForMoreIn(table.lock().get(), section);
  }
};

// Home's sections with their items (the home reply and the sources fetched with it), in order.
Value homeSections() {
  Value home = DataManager::sharedManager().getHomeData();
  const Value sources = DataManager::getSavedHomeSourceApiData().value_or(Value::object());
  if (sources.is_object()) {
    for (const auto& [key, items] : sources.items()) {
      // The home reply wins on a shared key: with home holding a and the sources holding a and b,
      // home's a stays and only b is added.
      if (!home.contains(key)) home[key] = items;
    }
  }
  return DataUtil::sortModuleDataBasedOnPosition(ModuleAdapter::getModuleData(home));
}

}  // namespace

// Takes each style through the same path: find a section, build a screen and table for it, wait
// for the artwork, print, picture. A style that home lacks makes the result false but does not
// stop the others from being shown. Artwork that never arrives or a picture that is not written
// leaves the result as it is.
bool scrollersStep(platform::World& world) {
  const Value sections = homeSections();
  if (!sections.is_array()) {
    std::printf("scrollers: home has no sections\n");
    return false;
  }
  bool ok = true;
  for (const char* style : {"ss_widescreen", "ss_basic", "ss_condensed", "ss_video"}) {
    const SectionType code = DataUtil::sectionTypeForName(style);
    const Value* found = nullptr;
    for (const Value& section : sections) {
      // The first section of the style that has items is taken; an empty one of the same style is
      // passed over, as its strip would have no tiles to show. The pointer stays good because
      // sections is const and outlives the loop.
      if (Layout::typeFor(section) == code && Util::isNonEmptyArray(Util::get(section, "contents"))) {
        found = &section;
        break;
      }
    }
    if (found == nullptr) {
      std::printf("scrollers: home shows no %s section with items\n", style);
      ok = false;
      continue;
    }
    auto screen = std::make_shared<MelvoVC_n>();
    auto nc = MelvoNC::create(screen);
    // The list starts under the status and navigation bars.
    const auto top = static_cast<platform::CGFloat>(platform::Application::shared().statusBarHeight() +
                                                    nav_bar_metrics::navBarHeight(screen.get()));
    platform::Rect frame = screen->view()->bounds();
    frame.origin.y = top;
    // The height shrinks by what the origin moved, so the bottom edge stays put: bounds 800 high
    // with a top of 100 give a table from 100, 700 high.
    frame.size.height -= top;
    auto table = platform::TableView::create(frame);
    table->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    // The page's colour, as home's own table has it (the kit's is black in the dark mode).
    table->setBackgroundColor(Styles_n::bgColor());
    screen->view()->addSubview(table);
    auto source = std::make_shared<ScrollerRowSource>();
    source->section = *found;
    source->table = table;
    std::vector<double> headers, rows;
    // Only this section is measured, so the first row height is its own. It must be known before
    // the table loads, since heightForRow just hands it back.
    Layout::cacheHeights(Value::array({*found}), screen.get(), table.get(), headers, rows);
    source->rowHeight = rows.empty() ? 0 : rows.front();
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    // Laid out at once, so that the row exists when cellForRow asks for it below.
    table->layoutIfNeeded();
    // The artwork arrives from the service.
    auto strip = std::dynamic_pointer_cast<SideScroller_n>(table->cellForRow(platform::IndexPath::forRow(0, 0)));
    // Ends when the visible non-video tiles have their images and no request is running. The
    // outcome is not checked: the strip is printed with whatever arrived. Without a strip there is
    // nothing to wait for.
    waitFor(world, "the strip's artwork", [&strip] {
      if (!strip) return true;
      for (const auto& cell : strip->scrollerCollectionView()->visibleCells()) {
        auto tile = std::dynamic_pointer_cast<GridCell_n>(cell);
        // (A video card shows the item's video thumbnail, which an item may lack.)
        if (tile && !tile->isVideo() && tile->imageView() && !tile->imageView()->image()) return false;
      }
      // The client is shared, so a request from elsewhere in the application also holds the wait.
      // This also covers video thumbnails, which the loop above does not look at.
      return platform::HttpClient::shared().activeCount() == 0;
    });
    drivenLoop(world).runUntilIdle();
    std::printf("scrollers: %s \"%s\" (%s):\n", style, MediaUtil_n::headerTitleFor(*found).c_str(),
                SideScroller_n::reuseIdFor(code, Layout::sectionShowsMeta(found)).c_str());
    printViewTree(table);
    // The screen enters the window only here, and only when pictures are being taken; the tree
    // above is printed before that. The name turns into a file stem, "scroller ss_video" giving
    // "scroller-ss-video".
    snapshotScreen(std::string("scroller ") + style, nc);
  }
  return ok;
}

}  // namespace melvo::demo
