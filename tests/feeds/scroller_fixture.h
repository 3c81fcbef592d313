/*
 * Lets the scroller tests run strips in a table with no real module screen. show() stores the
 * sections, fills the height caches and reloads the table; cellForRow then makes the same object
 * data source and delegate of each row's strip and passes the section index along. The strip
 * callbacks receive just the collection view, so they read its tag to find their section again.
 * Pages opened through the factory end up in a list that the test inspects once the world is idle.
 */
#pragma once
// Scroller sections shown as a module screen shows them: a table of SideScroller_n rows whose
// collection views the test's screen feeds (tiles by style code, the feature header and the
// more footer through the row's class methods), heights from the feed geometry's caches, a
// recording page factory, and items as the catalogue sends them.
#include <memory>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/modal_vc.h"
#include "foundation/value_guards.h"
#include "feed_layout/layout.h"
#include "feeds/grid_cell.h"
#include "feeds/multi_item_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/side_scroller_views.h"
#include "feeds_fixture.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "shell/page_factory.h"

namespace melvo::test {

// Pages opened through the factory: (media type, data).
class RecordingPageFactory final : public PageFactoryPort {
 public:
  struct Opened {
    int mediaType;
    Value data;
    // Records whether artwork was handed over with the call, not the picture itself.
    bool withImage;
  };
  void loadViewType(int mediaType, const Value& data, const Value*, const platform::ViewControllerPtr& via,
                    const platform::ImagePtr& image) override {
    // A call without a source view controller leaves no record, so an empty list means no call or
    // a call that had no screen to open from.
    if (via) opened.push_back({mediaType, data, image != nullptr});
  }
  // The four deep-link makers give back no page and record nothing; a test sees what loadViewType
  // was given.
  platform::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage&) override { return nullptr; }
  platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage&) override { return nullptr; }
  platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage&) override { return nullptr; }
  platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage&) override { return nullptr; }
  std::vector<Opened> opened;
};

// The screen's side: one table section per module section, each one row.
class ScrollerScreen : public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public platform::CollectionViewDataSource,
                       public platform::CollectionViewDelegateFlowLayout,
                       public std::enable_shared_from_this<ScrollerScreen> {
 public:
  // Starts as an empty array, so the table has no sections until show() fills it.
  Value sections = Value::array();
  // Weak, so this object does not keep the table alive; the header and footer size callbacks lock
  // it on each call.
  std::weak_ptr<platform::TableView> table;
  // Both are indexed by section and filled by Layout::cacheHeights in show(); heightForRow reads
  // rowHeights.
  std::vector<double> headerHeights, rowHeights;
  std::vector<std::pair<long, long>> selected;  // (section, item)

  // The reference points into sections, so don't hold it across a show(), which replaces them. The
  // index is not checked here.
  const Value& section(long index) const { return sections[static_cast<size_t>(index)]; }
  // Here row is the tile's place in the strip, not a table row. The section parameter hides the
  // method of the same name, hence this->.
  Value item(long section, long row) const {
    return MediaUtil_n::getItem(row, MediaUtil_n::getContentsFrom(this->section(section)));
  }

  // ---- table
  long numberOfSections(platform::TableView&) override { return static_cast<long>(sections.size()); }
  // With one row per section, path.section() alone identifies a strip in the methods below.
  long numberOfRows(platform::TableView&, long) override { return 1; }
  platform::TableViewCellPtr cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override {
    const Value& s = section(path.section());
    const SectionType type = Layout::typeFor(s);
    const bool meta = Layout::sectionShowsMeta(&s);
    // The id depends on type and meta flag, so a dequeued row was built with the geometry this
    // section needs.
    const std::string id = SideScroller_n::reuseIdFor(type, meta);
    auto row = std::dynamic_pointer_cast<SideScroller_n>(tableView.dequeueReusableCell(id));
    if (!row) {
      row = SideScroller_n::create(std::static_pointer_cast<platform::TableView>(tableView.shared()), type, meta, id);
    }
    // Done for reused rows as well as new ones: a dequeued row may still point at the section it
    // showed before.
    row->setCollectionViewDataSourceDelegate(shared_from_this(), path.section());
    return row;
  }
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& path) override {
    // at() throws when the caches hold no entry for the section, so the heights must be computed
    // before the table asks for them.
    return static_cast<platform::CGFloat>(rowHeights.at(static_cast<size_t>(path.section())));
  }

  // ---- strips
  long numberOfItems(platform::CollectionView& view, long) override {
    // Counts the same contents list that item() reads, so each index asked for in cellForItem has
    // an item.
    const Value contents = MediaUtil_n::getContentsFrom(section(view.tag()));
    return static_cast<long>(contents.size());
  }
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& view, const platform::IndexPath& path) override {
    const Value& s = section(view.tag());
    const Value data = item(view.tag(), path.item());
    const SectionType type = Layout::typeFor(s);
    // The multiple-items row has its own cell class and returns early, without live callout or
    // tracking.
    if (type == SectionCode::SSMultipleItems) {
      auto tile = view.dequeueReusableCellAs<MultiItemCell>(MultiItemCell::reuseId(), path);
      tile->setUpCell();
      tile->setData(data);
      return tile;
    }
    // The style code depends on the item's media type as well as the row's type, so tiles of one
    // strip can need different cell classes or ids.
    const GridCellType code =
        GridCell_n::cellTypeFor(type, MediaUtil_n::mediaType(data), Layout::sectionShowsMeta(&s));
    auto tile = view.dequeueReusableCellAs<GridCell_n>(GridCell_n::reuseIdFor(code), path);
    tile->setUpCell();
    if (MediaUtil_n::isLive(data)) tile->showLiveCallout();
    tile->trackingDict = Value{{"bot_src", {{"sec_id", Util::checkAndReturnString(Util::get(s, "sec_id"))},
                                            {"entity_id", MediaUtil_n::idFor(data)}}}};
    tile->setData(data);
    // Called with true or false for each tile, so a reused tile does not keep the setting of the
    // item it showed before.
    tile->disableTouchGestures(MediaUtil_n::mediaType(data) == MediaTypes::DeepLink);
    return tile;
  }
  platform::CollectionReusableViewPtr viewForSupplementaryElement(platform::CollectionView& view,
                                                                  const std::string& kind,
                                                                  const platform::IndexPath& path) override {
    // Any kind other than the header is answered with the more footer.
    if (kind == platform::kCollectionElementKindSectionHeader) {
      return SideScroller_n::getFeatureFor(view, path, section(view.tag()));
    }
    return SideScroller_n::getMoreCellFor(view, path, section(view.tag()));
  }
  std::optional<platform::Size> referenceSizeForHeaderInSection(platform::CollectionView& view,
                                                                platform::CollectionViewLayout&, long) override {
    // The locked pointer lives until the call has returned, so the raw table pointer stays valid
    // throughout; it is null if the table is gone. A zero size stands for no header.
    return SideScroller_n::getHeightForFeatureIn(table.lock().get(), section(view.tag()));
  }
  std::optional<platform::Size> referenceSizeForFooterInSection(platform::CollectionView& view,
                                                                platform::CollectionViewLayout&, long) override {
    return SideScroller_n::getHeightForMoreIn(table.lock().get(), section(view.tag()));
  }
  void didSelectItem(platform::CollectionView& view, const platform::IndexPath& path) override {
    selected.emplace_back(view.tag(), path.item());
  }
};

class ScrollerTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    // Registered after the base set-up, so the recorder is the page factory the tests' taps reach.
    world().setService<PageFactoryPort>(pages);
  }

  // The main screen (and the window on it) at the width: the kit's side margins follow it.
  void useScreenWidth(platform::CGFloat width) {
    // The screen's bounds change before the window is laid out, because the margins that layout
    // works with follow the width.
    platform::Screen::main().setBounds(width, 844);
    window->setFrame({0, 0, width, 844});
    window->layoutIfNeeded();
  }

  // The sections in the fixture's table, laid out (below the navigation bar, so touches
  // reach the rows).
  void show(const Value& sections, platform::CGFloat width = 375) {
    useScreenWidth(width);
    // The table spans 120 to 800 of the 844-point window.
    table->setFrame({0, 120, width, 680});
    feed->sections = sections;
    feed->table = table;
    // Must come after the table has its width, which the geometry uses, and before reloadData,
    // which makes the table ask heightForRow.
    Layout::cacheHeights(sections, screen.get(), table.get(), feed->headerHeights, feed->rowHeights);
    table->setDataSource(feed);
    table->setDelegate(feed);
    table->reloadData();
    table->layoutIfNeeded();
    world().runUntilIdle();
  }

  std::shared_ptr<SideScroller_n> row(long section) {
    // Null when the table has no cell there or the cell is no scroller row.
    return std::dynamic_pointer_cast<SideScroller_n>(table->cellForRow(platform::IndexPath::forRow(0, section)));
  }
  std::shared_ptr<GridCell_n> tile(long section, long item) {
    auto strip = row(section);
    if (!strip) return nullptr;
    // Lays the strip out first, so that tiles brought in by a scroll exist before one is looked
    // up.
    strip->collectionView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<GridCell_n>(
        strip->collectionView()->cellForItem(platform::IndexPath::forItem(item, 0)));
  }
  // The centre of a view in window coordinates.
  static platform::Point centreOf(const platform::View& view) {
    const auto b = view.bounds();
    return view.convertPointTo({b.width() / 2, b.height() / 2}, nullptr);
  }

  // The id of the item whose options sheet is over the screen, after closing it; "" when none.
  std::string closeOptionsSheet() {
    // Time has to pass for the sheet's presentation to finish before it is looked up.
    world().advance(1);
    world().runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController());
    if (!sheet) return "";
    // Read before the sheet is dismissed.
    const std::string id = sheet->getTargetMedia().value("id", "");
    sheet->dismissCancelTapped();
    world().advance(1);
    world().runUntilIdle();
    // A sheet that is still up after the cancel tap also gives "", so a test comparing ids fails
    // then too.
    return screen->presentedViewController() == nullptr ? id : "";
  }

  // Must be owned by a shared_ptr, since cellForRow calls shared_from_this().
  std::shared_ptr<ScrollerScreen> feed = std::make_shared<ScrollerScreen>();
  std::shared_ptr<RecordingPageFactory> pages = std::make_shared<RecordingPageFactory>();
};

// Items and sections as the catalogue sends them.
inline Value tileItem(const std::string& id, const std::string& type, const std::string& title,
                      const std::string& subtitle = "Lina Moor") {
  return Value{{"id", id},
               {"type", type},
               {"title", title},
               {"subtitle", subtitle},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info", Value::object()}};
}

// The section id prefixes the item ids: "two" with 3 items gives two_0, two_1 and two_2, each an
// album. Zero items give an empty contents array. Give sections shown together different ids to
// tell their items apart.
inline Value scrollerSection(SectionType type, int items, const std::string& id = "ss_test") {
  Value contents = Value::array();
  for (int i = 0; i < items; ++i) {
    contents.push_back(tileItem(id + "_" + std::to_string(i), "album", "Album " + std::to_string(i)));
  }
  return Value{{"type", type}, {"title", "Row " + id}, {"sec_id", id}, {"contents", contents}};
}

}  // namespace melvo::test
