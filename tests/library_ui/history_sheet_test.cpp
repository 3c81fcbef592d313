// The recent-history sheet as the empty player's port opens it: its rows from the stored
// queues, and what a tap does once the sheet has gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/media_util.h"
#include "library_ui/history_modal.h"
#include "library_ui_fixture.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_view.h"
#include "player_ui/player_empty_state.h"
#include "service/app_data_state.h"

namespace melvo::test {
namespace {

// Opens the history sheet over the library and checks its rows and what each kind of row leads to.
// The fixture opens the library first, presents the sheet through the modal port, and passes a row
// selection straight to the sheet's own handler. Queues go into the store before the sheet is
// opened, and the world's clock has to be advanced around each presentation and dismissal. The
// outcome is then read from the sheet's table and data, the shown modal, the library's navigation
// stack or the requests the service received.
class HistorySheetTest : public LibraryUiTest {
 protected:
  void SetUp() override {
    LibraryUiTest::SetUp();
    openLibrary();
  }
  // The sheet through the port, as the empty player's history row opens it.
  std::shared_ptr<HistoryModal> openSheet() {
    world().find<HistoryModalPort>()->showHistoryModal("Recently Played", "Quick play from your history.", topSource);
    world().advance(1.0);
    world().runUntilIdle();
    // The cast gives null when another kind of modal is on show, so callers assert the result
    // before using it.
    return std::dynamic_pointer_cast<HistoryModal>(shownModal());
  }
  // Section 0 holds the stored queues and section 1 the single full-history row. Time is advanced
  // and settled twice, so that both the sheet's leaving and what the row starts after it are over
  // when this returns.
  void tap(const std::shared_ptr<HistoryModal>& sheet, long section, long row) {
    sheet->didSelectRow(*sheet->table, platform::IndexPath::forRow(row, section));
    world().advance(1.0);
    settle();
    world().advance(1.0);
    settle();
  }

  const Value topSource{{"top_src", {{"screen_name", "player_screen"}, {"entity_id", "player_top_button"}}}};
};

TEST_F(HistorySheetTest, ShowsTheNewestTwentyQueuesAndTheFullHistoryRow) {
  struct Case {
    std::size_t stored;
    long rows;
  };
  // Nothing stored still gives both sections, the first with 0 rows; 25 stored queues are cut to
  // 20.
  for (const auto& c : {Case{0, 0}, Case{25, 20}}) {
    SCOPED_TRACE(c.stored);
    storeAlbumQueues(c.stored);
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->table->numberOfSections(), 2);
    EXPECT_EQ(sheet->table->numberOfRows(0), c.rows);
    ASSERT_EQ(sheet->table->numberOfRows(1), 1);
    EXPECT_EQ(sheet->historyData[1]["contents"][0].value("title", ""), "View Full History");
    if (c.rows > 0) EXPECT_EQ(sheet->historyData[0]["contents"][0].value("id", ""), "al0");
    // The card's shadow keeps to the card as it shrinks to its rows: no grey strip below it.
    std::vector<platform::View*> shaded, open{sheet->view().get()};
    // Walks the whole view tree with an explicit stack and keeps the views that have a shadow
    // path.
    while (!open.empty()) {
      platform::View* view = open.back();
      open.pop_back();
      if (view->layer().shadowPath()) shaded.push_back(view);
      for (const auto& sub : view->subviews()) open.push_back(sub.get());
    }
    // With no shaded view max_element would return end(), which must not be dereferenced.
    ASSERT_FALSE(shaded.empty());
    // The tallest shaded view is taken as the card, so smaller shaded views inside it are not the
    // ones measured.
    const platform::View* card = *std::max_element(shaded.begin(), shaded.end(), [](auto* a, auto* b) {
      return a->bounds().height() < b->bounds().height();
    });
    EXPECT_EQ(card->layer().shadowPath()->bounds(), card->bounds());
    // Closes this case's sheet so the next case opens its own over the bare library.
    sheet->dismissCancelTapped();
    world().advance(1.0);
    settle();
  }
}

TEST_F(HistorySheetTest, AStoredAlbumOpensItsPageWithTheSheetsTopSource) {
  storeAlbumQueues(2);
  auto sheet = openSheet();
  ASSERT_TRUE(sheet);
  tap(sheet, 0, 1);
  EXPECT_EQ(shownModal(), nullptr);
  auto nav = library->navigationController();
  // The library and the album page; a page pushed twice would make it 3.
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto page = std::dynamic_pointer_cast<MelvoVC_n>(nav->topViewController());
  ASSERT_TRUE(page);
  EXPECT_STREQ(page->className(), "AlbumVC");
  EXPECT_EQ(page->topSrcData["top_src"].value("entity_id", ""), "player_top_button");
}

TEST_F(HistorySheetTest, AStoredStationStartsItsRadioOnceTheSheetHasGoneAndOpensNoPage) {
  auto station = HistoryObject::make();
  station->type = HistoryEntryType::Radio;
  station->stationType = RadioMode::Song;
  station->entryId = "Qk7Lm2Zx";
  station->name = "Lanterns on the Water";
  station->timestamp = world().clock().now();
  QueueHistoryManager::getSingleton().storeToDB(station);
  QueueHistoryManager::getSingleton().drain();
  world().runUntilIdle();
  // Drops earlier requests, so that a match below can only come from opening the sheet or tapping
  // the row.
  service.clearRequests();
  auto sheet = openSheet();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->table->numberOfRows(0), 1);
  ASSERT_EQ(MediaUtil_n::mediaType(sheet->historyData[0]["contents"][0]), MediaTypes::RadioStation);
  tap(sheet, 0, 0);
  EXPECT_EQ(shownModal(), nullptr);
  EXPECT_EQ(library->navigationController()->viewControllers().size(), 1u) << "a station opens no page";
  EXPECT_TRUE(waitFor([&] {
    for (const auto& r : service.requests()) {
      // rfind with position 0 is a prefix test: any method of the "webradio." family counts.
      if (r.apiMethod.rfind("webradio.", 0) == 0) return true;
    }
    return false;
  })) << "the station is asked for";
}

TEST_F(HistorySheetTest, TheFullHistoryRowPushesTheHistoryScreenOnlyOnline) {
  AppDataState::getSingleton().setHardOffline();
  world().runUntilIdle();
  auto sheet = openSheet();
  ASSERT_TRUE(sheet);
  tap(sheet, 1, 0);
  EXPECT_EQ(describeDialog(shownModal()), "You're Currently Offline|Please go online to view your full history.");
  EXPECT_EQ(library->navigationController()->viewControllers().size(), 1u);
  tapDialogButton(shownModal(), "Okay");
  world().advance(1.0);
  settle();

  AppDataState::getSingleton().unsetHardOffline();
  world().runUntilIdle();
  // The offline tap ended in a dialog instead of the sheet, so the online half opens a new one.
  sheet = openSheet();
  ASSERT_TRUE(sheet);
  tap(sheet, 1, 0);
  auto nav = library->navigationController();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_STREQ(nav->topViewController()->className(), "HistoryVC");
}

}  // namespace
}  // namespace melvo::test
