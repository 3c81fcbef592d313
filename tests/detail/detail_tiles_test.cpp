// Scroller sections of a detail page: one row of tiles per section, fed by the page, their
// tracking, the more footer, and tile taps (click, then the page of the item or its radio).
#include <gtest/gtest.h>

#include "platform/ui/label.h"

#include "detail/detail_fixture.h"
#include "feeds/grid_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/side_scroller_more.h"
#include "platform/ui/collection_view_layout.h"
#include "platform/ui/pan_gesture_recognizer.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

const Value kTile = {{"id", "2260001"}, {"type", "album"}, {"title", "Harbour of Small Lights"}};

Value albumTile(const std::string& id, const std::string& title) {
  return Value{{"id", id}, {"type", "album"}, {"title", title}, {"image", "http://127.0.0.1:1/art/" + id + ".jpg"}};
}

Value featuredStation() {
  return Value{{"id", "f1"},
               {"type", "radio_station"},
               {"title", "Harbour FM"},
               {"more_info", {{"featured_station_type", "featured"}, {"language", "english"}, {"query", "Harbour FM"}}}};
}

class DetailTilesTest : public DetailTest {
 protected:
  // An album whose recommendations (API-sourced) and "Extras" are scrollers of tiles; the
  // extras scroller has a view-more link.
  std::shared_ptr<AlbumVC> openWithScrollers() {
    Value reply = albumReply();
    reply["modules"]["reco"]["scroll_type"] = "ss_basic";
    reply["modules"]["extras"]["scroll_type"] = "ss_basic";
    reply["modules"]["extras"]["view_more"] = {{"type", "album"}, {"title", "All extras"}, {"source", "extras"}};
    reply["extras"] = Value::array({albumTile("2260002", "Glass Meridian"), featuredStation(),
                                    albumTile("2260003", "Copper Weather")});
    service.script("content.getAlbumDetails", ScriptedReply::json(reply));
    service.script("reco.getAlbumReco", ScriptedReply::json(detailRecoReply()));
    auto page = openAlbum(kTile);
    EXPECT_TRUE(loaded(page));
    EXPECT_TRUE(waitFor([&] { return !page->shouldHideSection(1); }));
    return page;
  }

  // The scroller row of `section` as the table shows it (scrolled into view and laid out).
  std::shared_ptr<SideScroller_n> rowOf(DetailVC& page, long section) {
    auto& table = *page.mainTable;
    table.scrollToRow(platform::IndexPath::forRow(0, section), platform::TableViewScrollPosition::Top, false);
    table.layoutIfNeeded();
    return std::dynamic_pointer_cast<SideScroller_n>(table.cellForRow(platform::IndexPath::forRow(0, section)));
  }
};

TEST_F(DetailTilesTest, AScrollerSectionIsOneRowOfTilesFedByThePage) {
  auto page = openWithScrollers();
  ASSERT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "Notes"}));
  for (const long section : {1L, 2L}) {
    SCOPED_TRACE(section);
    EXPECT_EQ(page->numberOfRows(*page->mainTable, section), 1);
    // The row is as tall as its tiles, not a list row.
    EXPECT_GT(*page->heightForRow(*page->mainTable, platform::IndexPath::forRow(0, section)), Layout::rowHeight());
    auto row = rowOf(*page, section);
    ASSERT_NE(row, nullptr);
    auto strip = row->scrollerCollectionView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->tag(), section);
    EXPECT_EQ(strip->numberOfItems(0), static_cast<long>(page->mediaData[section]["contents"].size()));
    strip->layoutIfNeeded();
    auto tile = std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(0, 0)));
    ASSERT_NE(tile, nullptr);
    // The tile's tracking names the section and its place (counted from 1), and where the page
    // was opened from.
    EXPECT_EQ(tile->trackingDict["bot_src"]["sec_pos"], std::to_string(section + 1));
    EXPECT_EQ(tile->trackingDict["bot_src"]["entity_pos"], "1");
    EXPECT_TRUE(tile->trackingDict["top_src"].is_object());
    // A screen reader finds the tile as a grid tile of its section and reads out its title.
    EXPECT_EQ(tile->accessibilityLabel, "gridcell_" + std::to_string(section));
    ASSERT_NE(tile->label(), nullptr);
    EXPECT_FALSE(tile->label()->text().empty());
    EXPECT_EQ(tile->accessibilityValue, tile->label()->text());
  }
  // The list sections keep their rows.
  EXPECT_EQ(page->numberOfRows(*page->mainTable, 0), 3);
}

// The video scrollers' rows come from the video row's nib, whichever section asks first; the
// other scrollers make their strip of tiles.
TEST_F(DetailTilesTest, VideoScrollerRowsComeFromTheirNib) {
  struct Case {
    const char* scrollType;
    bool fromNib;
  };
  const Case cases[] = {
      {"ss_short_videos", true},
      {"ss_video_landscape", true},
      {"ss_basic", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrollType);
    Value reply = albumReply();
    reply["modules"]["extras"]["scroll_type"] = c.scrollType;
    // Without their meta line, as video rows are shown.
    reply["modules"]["extras"]["hideMeta"] = true;
    reply["extras"] = Value::array({albumTile("2260002", "Glass Meridian"), albumTile("2260003", "Copper Weather")});
    service.script("content.getAlbumDetails", ScriptedReply::json(reply));
    service.script("reco.getAlbumReco", ScriptedReply::json(detailRecoReply()));
    auto page = openAlbum(kTile);
    ASSERT_TRUE(loaded(page));
    long section = -1;
    for (long s = 0; s < page->numberOfSections(*page->mainTable); ++s) {
      if (page->mediaData[static_cast<std::size_t>(s)].value("title", "") == "Extras") section = s;
    }
    ASSERT_GE(section, 0);
    auto& table = *page->mainTable;
    table.scrollToRow(platform::IndexPath::forRow(0, section), platform::TableViewScrollPosition::Top, false);
    table.layoutIfNeeded();
    auto row = table.cellForRow(platform::IndexPath::forRow(0, section));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<SideScroller_n>(row) == nullptr, c.fromNib);
    nc->pop(false);
    settle();
  }
}

TEST_F(DetailTilesTest, AStripComesBackWhereTheUserLeftIt) {
  auto page = openWithScrollers();
  auto row = rowOf(*page, 2);
  ASSERT_NE(row, nullptr);
  const double pin = page->header->scrollPct();
  row->scrollerCollectionView()->setContentOffset({40, 0});
  EXPECT_EQ(page->scrollerOffsets.value("2", 0.0), 40.0);
  // The header does not move for a strip's scroll.
  EXPECT_EQ(page->header->scrollPct(), pin);
  page->mainTable->setContentOffset({0, 0});
  page->mainTable->layoutIfNeeded();
  auto again = rowOf(*page, 2);
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(again->scrollerCollectionView()->contentOffset().x, 40.0f);
}

TEST_F(DetailTilesTest, OnlyASectionWithAViewMoreLinkEndsWithTheMoreTile) {
  auto page = openWithScrollers();
  struct Case {
    long section;
    bool more;
  };
  for (const Case c : {Case{2, true}, Case{1, false}}) {
    SCOPED_TRACE(c.section);
    auto strip = rowOf(*page, c.section)->scrollerCollectionView();
    auto footer = page->viewForSupplementaryElement(*strip, platform::kCollectionElementKindSectionFooter,
                                                    platform::IndexPath::forItem(0, 0));
    auto* layout = strip->collectionViewLayout().get();
    ASSERT_NE(layout, nullptr);
    const platform::Size size = *page->referenceSizeForFooterInSection(*strip, *layout, 0);
    EXPECT_EQ(footer != nullptr, c.more);
    EXPECT_EQ(size.width > 0, c.more);
    if (auto more = std::dynamic_pointer_cast<SideScrollerMore>(footer)) {
      EXPECT_EQ(more->data["source"], "extras");
    }
  }
}

TEST_F(DetailTilesTest, ATileTapIsRecordedThenOpensItsPageOrStartsItsRadio) {
  auto page = openWithScrollers();
  auto strip = rowOf(*page, 2)->scrollerCollectionView();
  struct Case {
    const char* name;
    long item;
    const char* openedAlbum;  // the album page pushed, nullptr: none
    const char* radioMode;    // the mode of the radio request, nullptr: none
  };
  const Case cases[] = {
      {"album: its page through the factory", 0, "2260002", nullptr},
      {"station: its radio", 1, nullptr, "discover"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    const int clicks = countEvents(DetailVC::kClickEvent);
    page->didSelectItem(*strip, platform::IndexPath::forItem(c.item, 0));
    settle();
    EXPECT_EQ(countEvents(DetailVC::kClickEvent), clicks + 1);
    auto opened = std::dynamic_pointer_cast<AlbumVC>(nc->viewControllers().back());
    if (c.openedAlbum != nullptr) {
      ASSERT_NE(opened, page);
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->albumId, c.openedAlbum);
      nc->pop(false);
      world().runUntilIdle();
    } else {
      EXPECT_EQ(opened, page) << "no page opens";
    }
    std::string mode;
    for (const auto& r : service.requests()) {
      if (auto m = r.param("mode")) mode = *m;
    }
    EXPECT_EQ(mode, c.radioMode != nullptr ? c.radioMode : "");
  }
  // The tap worked on copies: the section keeps its stored items as they were.
  EXPECT_FALSE(page->mediaData[2]["contents"][0].contains("entity_pos"));
}

TEST_F(DetailTilesTest, ThePageDecidesOnTheEdgeSwipeThatPopsIt) {
  auto page = openWithScrollers();
  auto delegate = nc->interactivePopGestureRecognizer().delegate.lock();
  EXPECT_EQ(delegate.get(), static_cast<platform::GestureRecognizerDelegate*>(page.get()));
}

}  // namespace
}  // namespace melvo::test
