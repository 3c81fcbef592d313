// Scroller sections of a detail page: one row of tiles per section, fed by the page, their
// tracking, the more footer, and tile taps (click, then the page of the item or its radio).
#include <gtest/gtest.h>

#include "platform/ui/label.h"

#include "detail/detail_fixture.h"
#include "feeds/grid_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/side_scroller_more.h"
#include "feeds/side_scroller_views.h"
#include "callertunes/vek_tune_sheet.h"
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
    EXPECT_EQ(strip->numberOfItems(0), static_cast<long>(page->sectionItems(page->mediaData[section]).size()));
    strip->layoutIfNeeded();
    auto tile = std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(0, 0)));
    ASSERT_NE(tile, nullptr);
    // The tile's tracking names the section and its place (counted from 1), and where the page
    // was opened from.
    const Value tracking = tile->tileTracking();
    EXPECT_EQ(tracking["bot_src"]["sec_pos"], std::to_string(section + 1));
    EXPECT_EQ(tracking["bot_src"]["entity_pos"], "1");
    EXPECT_TRUE(tracking["top_src"].is_object());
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
  EXPECT_FALSE(page->sectionItems(page->mediaData[2])[0].contains("entity_pos"));
}

// The album page's strips of the record's items read them where they lie, as its lists do: the
// strip counts, draws and opens the record's items, and what it hands on (the section a tapped
// tile opens with, the section its feature view shows) is the section holding those items,
// placed, without the name of the record's list.
TEST_F(DetailTilesTest, AStripReadsTheRecordsItemsAndHandsOnTheSectionWithThem) {
  struct Case {
    const char* name;
    const char* scrollType;
    Value moduleExtras;  // keys set on the strip's module
    // What the strip hands on once shown: the section given to the screen it opens.
    std::function<Value(DetailVC&, platform::CollectionView&)> handedOn;
  };
  const Value feature = albumTile("2260009", "Featured Tide");
  const std::vector<Case> cases = {
      {"feature view", "ss_video", Value{{"feature", feature}},
       [](DetailVC& page, platform::CollectionView& strip) {
         auto view = std::dynamic_pointer_cast<SideScrollerVideoFeature>(page.viewForSupplementaryElement(
             strip, platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
         if (!view) return Value();
         // Its avatars are the section's first items.
         const long avatars = view->imageGroup() ? static_cast<long>(view->imageGroup()->subviews().size()) : 0;
         EXPECT_EQ(avatars, SideScrollerVideoFeature::kMaxAvatars);
         EXPECT_EQ(view->plusLabel()->text(), "+2");
         return view->moduleData();
       }},
      {"tile tap into a caller tune module", "ss_basic", Value{{"is_VT_module", true}},
       [this](DetailVC& page, platform::CollectionView& strip) {
         page.didSelectItem(strip, platform::IndexPath::forItem(1, 0));
         finishAnimations();
         auto shown = nc->presentedViewController() ? nc->presentedViewController() : page.presentedViewController();
         auto sheet = std::dynamic_pointer_cast<VekTuneSheet>(shown);
         EXPECT_NE(sheet, nullptr) << "no caller tune sheet";
         if (!sheet || !sheet->sectionData) return Value();
         Value section = *sheet->sectionData;
         sheet->dismiss(false);
         settle();
         return section;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value reply = albumReply();
    reply["modules"]["extras"]["scroll_type"] = c.scrollType;
    for (const auto& [key, value] : c.moduleExtras.items()) reply["modules"]["extras"][key] = value;
    Value items = Value::array();
    for (int i = 1; i <= 6; ++i) items.push_back(detailSong("v" + std::to_string(i), "Tune " + std::to_string(i)));
    reply["extras"] = items;
    service.script("content.getAlbumDetails", ScriptedReply::json(reply));
    service.script("reco.getAlbumReco", ScriptedReply::json(detailRecoReply()));
    auto page = openAlbum(kTile);
    ASSERT_TRUE(loaded(page));
    ASSERT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "Notes"}));
    EXPECT_EQ(&page->sectionItems(page->mediaData[2]), &page->mediaDetails().at("extras")) << "a copy of the items";

    auto row = rowOf(*page, 2);
    ASSERT_NE(row, nullptr);
    auto strip = row->scrollerCollectionView();
    strip->layoutIfNeeded();
    EXPECT_EQ(strip->numberOfItems(0), 6);
    auto tile = std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(0, 0)));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->label()->text(), "Tune 1\nTavi Ormond");
    EXPECT_EQ(tile->tileTracking()["bot_src"]["entity_id"], "v1");

    Value expected = page->mediaData[2];
    expected.erase(DetailVC::kRecordItemsKey);
    expected["contents"] = items;
    expected["sec_pos"] = 2;
    EXPECT_EQ(c.handedOn(*page, *strip), expected);
    nc->popToRoot(false);
    settle();
  }
}

// A tile holds the page's item as it is when shown: the reply's item (a megabyte's title kept
// whole), one copy of it shared by the tiles that show it again, and a new one once the page
// changed the item in place.
TEST_F(DetailTilesTest, ATileHoldsThePagesItemAsItIsWhenShown) {
  const std::string longTitle(1 << 20, 't');
  Value reply = albumReply();
  reply["modules"]["reco"]["scroll_type"] = "ss_basic";
  reply["modules"]["extras"]["scroll_type"] = "ss_basic";
  reply["extras"] = Value::array({albumTile("2260002", longTitle), albumTile("2260003", "Copper Weather")});
  service.script("content.getAlbumDetails", ScriptedReply::json(reply));
  service.script("reco.getAlbumReco", ScriptedReply::json(detailRecoReply()));
  auto page = openAlbum(kTile);
  ASSERT_TRUE(loaded(page));
  ASSERT_TRUE(waitFor([&] { return !page->shouldHideSection(1); }));
  auto show = [&](platform::CollectionView& in, long item) {
    return std::dynamic_pointer_cast<GridCell_n>(page->cellForItem(in, platform::IndexPath::forItem(item, 0)));
  };
  // The recommendations' strip: its first item renamed in place by the page.
  auto recoRow = rowOf(*page, 1);
  ASSERT_NE(recoRow, nullptr);
  auto recos = recoRow->scrollerCollectionView();
  ASSERT_NE(recos, nullptr);
  auto before = show(*recos, 0);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->tileTracking()["bot_src"]["entity_name"], "Glass Meridian");
  Value& shownItem = page->mediaData[1]["contents"][0];
  shownItem["title"] = "Glass Meridian Live";
  auto after = show(*recos, 0);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->cellData(), shownItem);
  EXPECT_EQ(after->label()->text(), "Glass Meridian Live\nAlbum");
  EXPECT_EQ(after->tileTracking()["bot_src"]["entity_name"], "Glass Meridian Live");

  // The record's strip: the reply's items.
  auto extrasRow = rowOf(*page, 2);
  ASSERT_NE(extrasRow, nullptr);
  auto strip = extrasRow->scrollerCollectionView();
  ASSERT_NE(strip, nullptr);
  for (long item : {0L, 1L}) {
    SCOPED_TRACE(item);
    auto tile = show(*strip, item);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->cellData(), reply["extras"][static_cast<std::size_t>(item)]);
    auto again = show(*strip, item);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(&again->cellData(), &tile->cellData()) << "copied again";
  }
  EXPECT_LT(show(*strip, 0)->label()->text().size(), 4096u) << "the title is cut to what shows";
}

// A tile's tracking carries the page's top source as it was when the tile was shown (a
// megabyte's entity name kept whole), not as it is when the tile is pressed, nor an earlier one.
TEST_F(DetailTilesTest, ATilesTrackingCarriesTheTopSourceOfWhenItWasShown) {
  auto page = openWithScrollers();
  auto strip = rowOf(*page, 2)->scrollerCollectionView();
  ASSERT_NE(strip, nullptr);
  const std::string longName(1 << 20, 'n');
  const Value first = {{"top_src", {{"screen_name", "home_screen"}, {"entity_name", longName}}}};
  const Value second = {{"top_src", {{"screen_name", "search_screen"}, {"entity_name", "Copper"}}}};
  auto shownWith = [&](const Value& top, long item) {
    page->setTopSrcData(top);
    return std::dynamic_pointer_cast<GridCell_n>(page->cellForItem(*strip, platform::IndexPath::forItem(item, 0)));
  };
  auto early = shownWith(first, 0);
  auto again = shownWith(first, 2);
  auto late = shownWith(second, 0);
  ASSERT_TRUE(early && again && late);
  ASSERT_NE(early, late);
  page->setTopSrcData(Value::object());
  EXPECT_EQ(early->tileTracking()["top_src"], first["top_src"]);
  EXPECT_EQ(again->tileTracking()["top_src"], first["top_src"]);
  EXPECT_EQ(late->tileTracking()["top_src"], second["top_src"]);
}

TEST_F(DetailTilesTest, ThePageDecidesOnTheEdgeSwipeThatPopsIt) {
  auto page = openWithScrollers();
  auto delegate = nc->interactivePopGestureRecognizer().delegate.lock();
  EXPECT_EQ(delegate.get(), static_cast<platform::GestureRecognizerDelegate*>(page.get()));
}

}  // namespace
}  // namespace melvo::test
