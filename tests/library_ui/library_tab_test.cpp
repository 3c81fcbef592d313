// The library tab through the production composition: its sections from the store's counts and
// the user's playlists, the tile rows, taps, the picture, and the rebuilds it does and does not do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "feed_layout/layout.h"
#include "feeds/group_vc.h"
#include "feeds/menu_cell.h"
#include "feeds/table_section_header.h"
#include "below_bars_checks.h"
#include "library_ui/library_grid_cell.h"
#include "library_ui_fixture.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view.h"
#include "service/app_data_state.h"
#include "service/user_data.h"
#include "support/under_bars.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

class LibraryTabTest : public LibraryUiTest {
 protected:
  std::vector<std::string> rowCounts() const {
    std::vector<std::string> out;
    const Value& rows = library->libraryData[0]["contents"];
    for (const auto& row : rows) out.push_back(row.value("title", "") + "=" + row.value("meta", ""));
    return out;
  }
  std::shared_ptr<LibraryGridCell> playlistRow(long row) {
    auto cell = library->mainTable->cellForRow(platform::IndexPath::forRow(row, 1));
    return std::dynamic_pointer_cast<LibraryGridCell>(cell);
  }
};

TEST_F(LibraryTabTest, SevenCategoryRowsWithTheStoresCountsAndTheVersionLast) {
  MyLibraryManager::sharedManager().addSongsToLibrary(
      Value::array({songRecord("s1", "One"), songRecord("s2", "Two")}), false);
  MyLibraryManager::sharedManager().flush();
  openLibrary();
  EXPECT_EQ(rowCounts(), (std::vector<std::string>{"Songs=2", "Albums=0", "Artists=0", "Shows=0", "Downloads=0",
                                                   "Playlists=0", "Videos=0"}));
  EXPECT_EQ(sectionTitles().back(), "SDK Version : 8.6");
  EXPECT_FALSE(library->libraryData.back().contains("contents"));
  auto& table = *library->mainTable;
  ASSERT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(table.numberOfRows(1), 0);
  // The version section: a header, no rows, the menu footer plus the clearance.
  EXPECT_FLOAT_EQ(*library->heightForFooter(table, 1), static_cast<float>(19 + Layout::bottomClearance()));
  EXPECT_FLOAT_EQ(*library->heightForFooter(table, 0), 19.f);
  // The category rows are menu rows of the menu height; the first row is the group's first.
  EXPECT_FLOAT_EQ(*library->heightForRow(table, platform::IndexPath::forRow(0, 0)), 46.f);
  auto first = std::dynamic_pointer_cast<MenuCell>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->reuseIdentifier(), MenuCell::reuseIdFor(1));
  // Nothing to scroll to below the main section.
  library->scrollToHistory();
}

TEST_F(LibraryTabTest, EveryRebuildShowsTheCategoryTitlesWhole) {
  // A rebuild hands the category rows' cells to other rows: each title must be measured anew.
  openLibrary();
  for (int rebuild = 0; rebuild < 2; ++rebuild) {
    ASSERT_TRUE(rebuildAfter([&] { library->initData(); }));
    auto& table = *library->mainTable;
    for (long row = 0; row < table.numberOfRows(0); ++row) {
      auto cell = std::dynamic_pointer_cast<MenuCell>(table.cellForRow(platform::IndexPath::forRow(row, 0)));
      ASSERT_TRUE(cell) << row;
      const auto title = cell->textLabel();
      EXPECT_EQ(title->frame().width(), title->sizeThatFits({0, 0}).width) << title->text();
    }
  }
}

struct SavedPlaylistsCase {
  const char* name;
  std::vector<int> songCounts;  // one playlist per entry, with that many songs
  std::size_t rows;             // 0: no "Saved Playlists" section
  bool lastRightHidden;
};

class SavedPlaylistsTest : public LibraryTabTest, public ::testing::WithParamInterface<SavedPlaylistsCase> {};

TEST_P(SavedPlaylistsTest, NeedTwoOrOneWithSongsAndComeInPairs) {
  const auto& c = GetParam();
  Value playlists = Value::array();
  for (std::size_t i = 0; i < c.songCounts.size(); ++i) {
    playlists.push_back(playlistRecord("p" + std::to_string(i), "List " + std::to_string(i), c.songCounts[i]));
  }
  addPlaylists(playlists);
  openLibrary();
  const auto titles = sectionTitles();
  if (c.rows == 0) {
    EXPECT_EQ(titles.size(), 2u);
    return;
  }
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[1], "Saved Playlists");
  ASSERT_EQ(library->mainTable->numberOfRows(1), static_cast<long>(c.rows));
  library->mainTable->scrollToRow(platform::IndexPath::forRow(static_cast<long>(c.rows) - 1, 1),
                                  platform::TableViewScrollPosition::Top, false);
  library->mainTable->layoutIfNeeded();
  auto last = playlistRow(static_cast<long>(c.rows) - 1);
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->leftItem()->isHidden());
  EXPECT_EQ(last->rightItem()->isHidden(), c.lastRightHidden);
}

INSTANTIATE_TEST_SUITE_P(
    LibraryTab, SavedPlaylistsTest,
    ::testing::Values(SavedPlaylistsCase{"none", {}, 0, false}, SavedPlaylistsCase{"oneEmpty", {0}, 0, false},
                      SavedPlaylistsCase{"oneWithSongs", {3}, 1, true}, SavedPlaylistsCase{"two", {0, 0}, 1, false},
                      SavedPlaylistsCase{"three", {1, 0, 2}, 2, true}),
    [](const ::testing::TestParamInfo<SavedPlaylistsCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryTabTest, TilesSitAt27And201AndCutLongTitles) {
  const std::string longTitle = "A Very Long Playlist Title That Cannot Possibly Fit On Two Tiles";
  addPlaylists(Value::array({playlistRecord("p1", longTitle, 1), playlistRecord("p2", "Short", 0)}));
  openLibrary();
  library->mainTable->scrollToRow(platform::IndexPath::forRow(0, 1), platform::TableViewScrollPosition::Top, false);
  library->mainTable->layoutIfNeeded();
  auto row = playlistRow(0);
  ASSERT_TRUE(row);
  row->layoutIfNeeded();
  EXPECT_FLOAT_EQ(row->leftItem()->frame().minX(), 27.f);
  EXPECT_FLOAT_EQ(row->leftItem()->frame().width(), 147.f);
  EXPECT_FLOAT_EQ(row->rightItem()->frame().minX(), 201.f);
  EXPECT_FLOAT_EQ(row->rightItem()->frame().width(), 147.f);
  const std::string shown = row->leftItem()->accessibilityValue;
  EXPECT_LT(shown.size(), longTitle.size());
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(longTitle.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
  EXPECT_EQ(row->rightItem()->accessibilityValue, "Short");
  EXPECT_EQ(row->rightItem()->label()->text(), "Short\n0 songs");
  // The row height is the two-up tile row's: floor((375 - 54 - 20) / 2) + 8 + size 4 + 15.
  const double expected = std::ceil(150 + 8 + Layout::heightFor(4) + 15);
  EXPECT_FLOAT_EQ(*library->heightForRow(*library->mainTable, platform::IndexPath::forRow(0, 1)),
                  static_cast<float>(expected));
}

TEST_F(LibraryTabTest, ATileOpensItsPlaylistAndARowTapOnlyRecordsTheClick) {
  addPlaylists(Value::array({playlistRecord("p1", "A", 1), playlistRecord("p2", "B", 2)}));
  openLibrary();
  library->didSelectRow(*library->mainTable, platform::IndexPath::forRow(1, 0));
  world().runUntilIdle();
  EXPECT_EQ(nc->viewControllers().size(), 1u) << "a category row opens nothing";
  EXPECT_EQ(countEvents("iphone:click;"), 1);
  library->mainTable->scrollToRow(platform::IndexPath::forRow(0, 1), platform::TableViewScrollPosition::Top, false);
  library->mainTable->layoutIfNeeded();
  auto row = playlistRow(0);
  ASSERT_TRUE(row);
  // Positions count from 1 in tracking: the right tile of the first row is the second playlist.
  EXPECT_EQ(row->leftItem()->trackingDict["bot_src"].value("entity_pos", Value()), Value("1"));
  EXPECT_EQ(row->rightItem()->trackingDict["bot_src"].value("entity_pos", Value()), Value("2"));
  row->rightItem()->handleTap();
  settle();
  ASSERT_EQ(nc->viewControllers().size(), 2u);
  EXPECT_STREQ(nc->topViewController()->className(), "PlaylistVC");
  EXPECT_EQ(countEvents("iphone:click;"), 2);
}

TEST_F(LibraryTabTest, ALongPressOpensTheSheetOnceAndTheLiftOpensNothing) {
  addPlaylists(Value::array({playlistRecord("p1", "A", 1), playlistRecord("p2", "B", 2)}));
  openLibrary();
  library->mainTable->scrollToRow(platform::IndexPath::forRow(0, 1), platform::TableViewScrollPosition::Top, false);
  library->mainTable->layoutIfNeeded();
  auto row = playlistRow(0);
  ASSERT_TRUE(row);
  auto tile = row->rightItem();
  const auto b = tile->bounds();
  const auto centre = tile->convertPointTo({b.width() / 2, b.height() / 2}, nullptr);
  test::longPress(*window, centre, std::chrono::milliseconds(600));
  world().advance(1);
  settle();
  EXPECT_EQ(nc->viewControllers().size(), 1u) << "the lift opens no playlist";
  const auto pressed = eventsNamed("iphone:long_press;");
  ASSERT_EQ(pressed.size(), 1u);
  // The tracking is the pressed playlist's own, also on a tile's first use.
  EXPECT_NE(pressed[0].find("\"entity_pos\":\"2\""), std::string::npos) << pressed[0];
  auto sheet = shownModal();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->getTargetMedia().value("id", ""), "p2");
}

TEST_F(LibraryTabTest, ALibraryChangeBeforeTheFirstSyncRebuildsNothing) {
  openLibrary();
  const auto before = library->rebuildsApplied();
  world().notifications().post(kLibraryUpdatedNotification, nullptr, Value{{"type", "song"}});
  settle();
  world().advance(1.0);
  settle();
  ASSERT_FALSE(UserData::isInitialLibrarySyncCompleted());
  EXPECT_EQ(library->rebuildsApplied(), before);
}

TEST_F(LibraryTabTest, OfflineAddsTheSubtitleAndIgnoresThePicture) {
  openLibrary();
  AppDataState::getSingleton().setHardOffline();
  world().runUntilIdle();
  // The subtitle comes with the next rebuild (here: the user's my-music dictionary was saved).
  ASSERT_TRUE(rebuildAfter([&] { world().notifications().post(MyLibraryVC::kMyMusicFetchSuccess); }));
  ASSERT_TRUE(AppDataState::getSingleton().isInOfflineMode());
  EXPECT_EQ(library->libraryData[0].value("subtitle", ""), "Offline Mode");
  library->tappedUserImage();
  settle();
  EXPECT_EQ(nc->viewControllers().size(), 1u);
  EXPECT_EQ(countEvents("iphone:my_music:profile::click;"), 0);
}

TEST_F(LibraryTabTest, APictureTapOnlineCountsAndALogoutHidesThePicture) {
  openLibrary();
  ASSERT_TRUE(library->userImageView);
  EXPECT_EQ(library->userImageView->accessibilityLabel, "userimage");
  library->tappedUserImage();
  settle();
  EXPECT_EQ(countEvents("iphone:my_music:profile::click;"), 1);
  library->updateUserState(nullptr);
  const platform::Notification logout{UserData::kUserNotification, nullptr, Value{{"type", "logout"}}};
  library->updateUserState(&logout);
  EXPECT_TRUE(library->userImageView->isHidden());
}

TEST_F(LibraryTabTest, ThePictureIsOnTheShownBarAndATapOnItOpensTheProfile) {
  UserData::singleton().setLoggedIn(true);
  openLibrary();
  window->layoutIfNeeded();
  ASSERT_TRUE(library->userImageView);
  ASSERT_FALSE(library->userImageView->isHidden());
  // In the bar a person sees, inside it, its left edge on the name's under it (not on the
  // screen's edge); a touch at its centre lands on it.
  const platform::Rect picture = inWindow(*library->userImageView);
  const platform::Rect bar = inWindow(nc->navigationBar());
  shownBarBottom(*nc);
  library->mainTable->layoutIfNeeded();
  auto nameHeader = std::dynamic_pointer_cast<TableSectionHeader_n>(library->mainTable->headerView(0));
  ASSERT_TRUE(nameHeader);
  const platform::Rect name = inWindow(*nameHeader->header()->titleLabel());
  EXPECT_GT(picture.minX(), bar.minX());
  EXPECT_FLOAT_EQ(picture.minX(), name.minX());
  EXPECT_FLOAT_EQ(picture.minY(), bar.minY());
  EXPECT_FLOAT_EQ(picture.height(), bar.height());
  const platform::Point centre{picture.midX(), picture.midY()};
  EXPECT_EQ(window->hitTest(centre), library->userImageView);
  test::tap(*window, centre);
  settle();
  ASSERT_EQ(nc->viewControllers().size(), 2u);
  EXPECT_EQ(std::string(nc->viewControllers().back()->className()), "UserProfileVC");
  EXPECT_EQ(countEvents("iphone:my_music:profile::click;"), 1);
  // The screen pushed over the tab does not carry the picture; back on the tab, it is there again.
  EXPECT_EQ(library->userImageView->superview(), nullptr);
  nc->pop(false);
  settle();
  window->layoutIfNeeded();
  EXPECT_EQ(window->hitTest(centre), library->userImageView);
}

TEST_F(LibraryTabTest, TheNameHeaderLiesBelowTheBarsOnlineAndOffline) {
  // The bars lie over the top of the screen's view: the name header (and its "Offline Mode"
  // subtitle) must start below them, also after the tab was left and shown again.
  struct Case {
    const char* name;
    bool offline;
  };
  openLibrary();
  for (const Case& c : {Case{"online", false}, Case{"offline", true}}) {
    SCOPED_TRACE(c.name);
    if (c.offline) {
      AppDataState::getSingleton().setHardOffline();
      world().runUntilIdle();
      ASSERT_TRUE(rebuildAfter([&] { world().notifications().post(MyLibraryVC::kMyMusicFetchSuccess); }));
      ASSERT_EQ(library->libraryData[0].value("subtitle", ""), "Offline Mode");
    }
    library->beginAppearanceTransition(false, false);
    library->endAppearanceTransition();
    library->beginAppearanceTransition(true, false);
    library->endAppearanceTransition();
    world().runUntilIdle();
    window->layoutIfNeeded();
    auto& table = *library->mainTable;
    table.layoutIfNeeded();
    const platform::CGFloat bar = shownBarBottom(*nc);
    ASSERT_GT(bar, 44);
    auto header = table.headerView(0);
    ASSERT_TRUE(header);
    expectBelow("name header", inWindow(*header), bar, 667);
    expectBelow("first category row", inWindow(*table.cellForRow(platform::IndexPath::forRow(0, 0))), bar, 667);
  }
}

TEST_F(LibraryTabTest, ASecondVisitAfterATabSwitchStartsBelowTheBars) {
  // Another tab takes the window and the library's comes back: the screen lays its table out
  // in viewWillAppear while its view is in no window, and it must still start below the bars.
  openLibrary();
  for (int visit = 2; visit <= 3; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    auto other = MelvoNC::create(platform::ViewController::create());
    window->setRootViewController(other);
    world().runUntilIdle();
    window->setRootViewController(nc);
    world().runUntilIdle();
    window->layoutIfNeeded();
    auto& table = *library->mainTable;
    const platform::CGFloat bar = shownBarBottom(*nc);
    auto header = table.headerView(0);
    ASSERT_TRUE(header);
    expectBelow("name header", inWindow(*header), bar, 844);
    expectBelow("\"Songs\" row", inWindow(*table.cellForRow(platform::IndexPath::forRow(0, 0))), bar, 844);
    EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
  }
}

TEST_F(LibraryTabTest, ASignInAfterASignOutShowsTheUsersPictureAndName) {
  openLibrary();
  const platform::Notification logout{UserData::kUserNotification, nullptr, Value{{"type", "logout"}}};
  ASSERT_TRUE(rebuildAfter([&] { library->updateUserState(&logout); }));
  ASSERT_TRUE(library->userImageView->isHidden());

  UserPlaylistManager::getSingleton().updateUserMyMusic(
      Value{{"name", "Tavi Ormond"}, {"image", "http://127.0.0.1:1/art/user-tavi.jpg"}, {"type", "user"}});
  const platform::Notification login{UserData::kUserNotification, nullptr, Value{{"type", "login"}}};
  ASSERT_TRUE(rebuildAfter([&] { library->updateUserState(&login); }));
  EXPECT_FALSE(library->userImageView->isHidden());
  EXPECT_EQ(sectionTitles().front(), "Tavi Ormond");
  ASSERT_TRUE(library->myMusic);
  EXPECT_EQ(library->myMusic->value("image", ""), "http://127.0.0.1:1/art/user-tavi.jpg");
}

TEST_F(LibraryTabTest, AnUnfollowedSavedPlaylistIsFoundInsideItsPairAndRemoved) {
  addPlaylists(Value::array({playlistRecord("p1", "A", 1), playlistRecord("p2", "B", 2)}));
  openLibrary();
  world().notifications().post(kFollowUpdateNotification, nullptr,
                               Value{{"status", "success"}, {"type", "unfollow"}, {"personType", "playlist"},
                                     {"typeID", "p2"}});
  MyLibraryManager::sharedManager().flush();
  ASSERT_TRUE(waitFor([] { return UserPlaylistManager::getSingleton().getUserPlaylists().size() == 1; }));
  EXPECT_EQ(UserPlaylistManager::getSingleton().getUserPlaylists()[0].value("id", ""), "p1");
}

// A rebuild asked for while the World ends (a logout's reload from a service going away) must not
// reach the library store from the screen's sync queue while the services are being freed: the
// store and its manager go in that step, and a count fetch then made a second manager around a
// store about to be freed. The screen outlives the services here, as it does when an older
// service keeps it.
TEST_F(LibraryTabTest, ARebuildAskedWhileTheWorldEndsFetchesNoCounts) {
  openLibrary();
  struct AsksARebuildWhenFreed {
    std::shared_ptr<MyLibraryVC> library;
    std::shared_ptr<std::atomic<bool>> fetched;
    ~AsksARebuildWhenFreed() {
      const std::uint64_t before = library->countFetchesBegun();
      library->initData();
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      while (std::chrono::steady_clock::now() < until) {
        if (library->countFetchesBegun() != before) {
          fetched->store(true);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  };
  auto fetched = std::make_shared<std::atomic<bool>>(false);
  world().setService(std::make_shared<AsksARebuildWhenFreed>(library, fetched));
  restart();
  EXPECT_FALSE(fetched->load()) << "a count fetch ran while the World freed its services";
}

}  // namespace
}  // namespace melvo::test
