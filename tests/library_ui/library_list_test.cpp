// The library list screen pushed with its ViewType: letter sections with the songs list's
// placeholder row, "Newest", the playlists' one section and "Create Playlist", the provider
// lists and their empty state, the library changes each list follows, the sort sheet, the
// downloads tabs and the row taps.
#include <gtest/gtest.h>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "detail/album_vc.h"
#include "feeds/media_cell.h"
#include "platform/ui/label.h"
#include "dialogs/modal_probe.h"
#include "dialogs/modal_vc.h"
#include "library/cached_song_db.h"
#include "library/download_manager.h"
#include "library_list_fixture.h"
#include "platform/storage/user_defaults.h"
#include "playback/player_logic.h"
#include "shell/segment_tabs.h"

namespace melvo::test {
namespace {

// A downloaded song of an album, by an artist.
Value downloadedSong(const std::string& id, const std::string& title, const std::string& albumId,
                     const std::string& artistId) {
  // The album and artist ids are what the downloads screen's Albums and Artists tabs group by:
  // songs given the same albumId or artistId end up in one row there.
  Value song = songRecord(id, title);
  song["more_info"]["album_id"] = albumId;
  song["more_info"]["album"] = "Album " + albumId;
  // The artist map holds a list with one artist, hence the extra braces; the display name is built
  // from the id, so "arX" reads "Artist arX".
  song["more_info"]["artistMap"] = {{"primary_artists", {{{"id", artistId}, {"name", "Artist " + artistId}}}}};
  return song;
}

// Adds to the list fixture a search for text on screen and ways to fill the two stores: addAlbums
// goes through the library manager, download through the database of cached songs. Call them
// before openList to have the screen start with the data, or after it to test how a shown list
// follows a change.
class LibraryListScreenTest : public LibraryListTest {
 protected:
  // Searches depth first and stops at the first match. The whole text must be equal, not a part of
  // it, and a label counts whether its plain or its attributed text matches; a null view gives
  // false.
  static bool hasLabel(const platform::ViewPtr& view, const std::string& text) {
    if (!view) return false;
    if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) {
      if (label->text() == text || label->attributedText().string() == text) return true;
    }
    for (const auto& sub : view->subviews()) {
      if (hasLabel(sub, text)) return true;
    }
    return false;
  }
  void addAlbums(const Value& albums) {
    MyLibraryManager::sharedManager().addAlbumOnly(albums);
    MyLibraryManager::sharedManager().flush();
    world().runUntilIdle();
  }
  // Stores the song under its id with an ".mp3" file name, then marks it cached. The ASSERT leaves
  // only this helper when storing fails, so the calling test runs on with the failure recorded.
  void download(const Value& song) {
    auto& store = CachedSongDB::cachedSongDBSingleton();
    ASSERT_TRUE(store.storeToDB(song, MediaUtil_n::idFor(song) + ".mp3"));
    store.updateCacheState(MediaUtil_n::idFor(song), CacheState::Cached);
  }
};

// The ids follow the order of the titles: "apple" is s0, "Banana" s1, "avocado" s2 and "2 Step"
// s3. Lower and upper case share a letter, and a title starting with a digit goes to "#", after
// the letters.
TEST_F(LibraryListScreenTest, SongsFormLetterSectionsAfterAnEmptyFirstRow) {
  addSongs({"apple", "Banana", "avocado", "2 Step"});
  openList(MyLibraryListVC::kSongs);
  EXPECT_EQ(list->title(), "Songs");
  EXPECT_TRUE(list->sortBtn);
  EXPECT_EQ(list->mainTable->sectionIndexTitles(), (std::vector<std::string>{"A", "B", "#"}));
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "apple", "avocado"}, {"Banana"}, {"2 Step"}}));
  // 99 songs or fewer: no loading indicator under the list.
  EXPECT_FALSE(list->mainTable->tableFooterView());
  // The first row has a cell of its own (the table lays it out) and a tap on it does nothing.
  auto first = list->mainTable->cellForRow(platform::IndexPath::forRow(0, 0));
  ASSERT_TRUE(first);
  EXPECT_STRNE(first->className(), "MediaCell");
  // Taken before the tap, so the checks compare differences and do not depend on events recorded
  // while the screen opened.
  const int clicks = countEvents("iphone:click;");
  list->mainTable->tapRow(platform::IndexPath::forRow(0, 0));
  EXPECT_EQ(countEvents("iphone:click;"), clicks);
  // A song row plays the library from that song.
  list->didSelectRow(*list->mainTable, platform::IndexPath::forRow(1, 0));
  // The placeholder takes row 0, so row 1 of the first section is "apple", which is s0. The player
  // is polled because the song need not be current as soon as the tap returns.
  ASSERT_TRUE(waitFor([] { return MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()) == "s0"; }));
  EXPECT_EQ(countEvents("iphone:click;"), clicks + 1);
  EXPECT_GE(countEvents("iphone:my_music:group_list::view;|type:songs"), 1);
}

TEST_F(LibraryListScreenTest, NewestKeepsTheDateOrderAndEmptiesTheIndex) {
  // Stored before the list opens, so the screen starts in this order without the sort sheet being
  // used.
  platform::UserDefaults::standard().set(MyLibraryListVC::kSongSortKey, MyLibraryListVC::kSortNewest);
  addSongs({"Ax", "Bee", "Aye"});
  openList(MyLibraryListVC::kSongs);
  // Newest first: Aye, Bee, Ax; Ax's key was met before, so it joins the section being built.
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "Aye"}, {"Bee", "Ax"}}));
  EXPECT_TRUE(list->mainTable->sectionIndexTitles().empty());
}

TEST_F(LibraryListScreenTest, TheSortSheetStoresTheChoiceAndResorts) {
  addSongs({"Ax", "Bee", "Aye"});
  openList(MyLibraryListVC::kSongs);
  list->sortTapped();
  world().advance(1.0);
  world().runUntilIdle();
  auto sheet = shownModal();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(hasLabel(sheet->view(), "Sort Songs By"));
  std::vector<std::string> labels;
  // A star marks the selected action, so one comparison covers the labels, their order and the
  // current choice.
  for (const auto& action : sheet->getActions()) labels.push_back(action.label + (action.isSelected ? "*" : ""));
  EXPECT_EQ(labels, (std::vector<std::string>{"Title*", "Newest"}));
  // Index 1 is "Newest" in the labels checked above. The same open screen must then show the new
  // order, with no second openList.
  sheet->handleActionAt(1);
  world().advance(1.0);
  world().runUntilIdle();
  EXPECT_EQ(platform::UserDefaults::standard().integer(MyLibraryListVC::kSongSortKey), 1);
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "Aye"}, {"Bee", "Ax"}}));
}

TEST_F(LibraryListScreenTest, PlaylistsAreOneSectionUnderCreatePlaylistOnlyOnline) {
  MyLibraryManager::sharedManager().addPlaylistsToLibrary(
      Value::array({playlistRecord("p1", "Zed", 2), playlistRecord("p2", "Alpha", 3)}));
  MyLibraryManager::sharedManager().flush();
  openList(MyLibraryListVC::kPlaylists);
  EXPECT_EQ(list->numberOfSections(*list->mainTable), 1);
  EXPECT_EQ(list->numberOfRows(*list->mainTable, 0), 2);
  EXPECT_TRUE(list->mainTable->sectionIndexTitles().empty());
  auto header = std::dynamic_pointer_cast<platform::Button>(list->viewForHeader(*list->mainTable, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->currentTitle().value_or(""), "Create Playlist");
  EXPECT_FLOAT_EQ(*list->heightForHeader(*list->mainTable, 0), 57.f);
  // The header was there a moment ago on this same screen; asking again after the switch must give
  // none.
  ASSERT_TRUE(goOffline());
  EXPECT_FALSE(list->viewForHeader(*list->mainTable, 0));
}

struct ProviderListCase {
  const char* name;
  int viewType;
  std::vector<std::string> albums;
  const char* title;
  long rows;  // -1: the empty state shows
};

class ProviderListTest : public LibraryListScreenTest, public ::testing::WithParamInterface<ProviderListCase> {};

TEST_P(ProviderListTest, RowsComeFromTheProviderOrTheEmptyStateShows) {
  const auto& c = GetParam();
  Value albums = Value::array();
  // Ids follow the input order: "Wave" is al0, "Arc" al1 and "9 Lives" al2.
  for (std::size_t i = 0; i < c.albums.size(); ++i) albums.push_back(albumItem("al" + std::to_string(i), c.albums[i]));
  if (!albums.empty()) addAlbums(albums);
  openList(c.viewType);
  EXPECT_EQ(list->title(), c.title);
  ASSERT_TRUE(list->dataProvider);
  if (c.rows < 0) {
    ASSERT_TRUE(list->emptyState);
    EXPECT_TRUE(list->emptyStateShowing());
    EXPECT_FALSE(list->mainTable->isUserInteractionEnabled());
    return;
  }
  EXPECT_FALSE(list->emptyStateShowing());
  long rows = 0;
  // The rows are summed over the sections because the albums are split by letter: three titles
  // with different first characters still make three rows.
  for (long s = 0; s < list->numberOfSections(*list->mainTable); ++s) rows += list->numberOfRows(*list->mainTable, s);
  EXPECT_EQ(rows, c.rows);
  auto cell = std::dynamic_pointer_cast<MediaCell>(list->mainTable->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  // "Arc" was added second but sorts first, so al1 in row 0 shows both the sorting and that this
  // list has no placeholder row.
  EXPECT_EQ(cell->getMediaId(), "al1");
}

// The "otherCode" case has an album in the library and still expects the empty state: a view type
// the screen does not know gets the title "Library" and no rows.
INSTANTIATE_TEST_SUITE_P(Lists, ProviderListTest,
                         ::testing::Values(ProviderListCase{"albums", 401, {"Wave", "Arc", "9 Lives"}, "Albums", 3},
                                           ProviderListCase{"noAlbums", 401, {}, "Albums", -1},
                                           ProviderListCase{"otherCode", 999, {"Arc"}, "Library", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryListScreenTest, EachListFollowsOnlyItsOwnLibraryChanges) {
  addSongs({"Arc", "Bay"});
  openList(MyLibraryListVC::kSongs);
  ASSERT_EQ(list->originalData.size(), 2u);
  // The store's own removal says "remove": the songs list keeps what it shows.
  MyLibraryManager::sharedManager().removeSongFromLibrary("s0", false);
  world().runUntilIdle();
  EXPECT_EQ(list->originalData.size(), 2u);
  // An album change leaves the songs list alone; a song added reloads it.
  world().notifications().post(MyLibraryListVC::kLibraryUpdated, nullptr, Value{{"type", "album"}});
  EXPECT_EQ(list->originalData.size(), 2u);
  // The prefix "n" gives the new song the id n0, so it cannot be taken for s0, which was removed
  // above.
  addSongs({"Cove"}, "n");
  // The size is 2 before and after the reload, since Arc leaves as Cove arrives; only the titles
  // checked next prove that the list was read again.
  EXPECT_EQ(list->originalData.size(), 2u);
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "Bay"}, {"Cove"}}));

  addAlbums(Value::array({albumItem("al1", "Arc")}));
  openList(MyLibraryListVC::kAlbums);
  ASSERT_EQ(list->dataProvider->totalRowCount(), 1);
  addAlbums(Value::array({albumItem("al2", "Bay")}));
  EXPECT_EQ(list->dataProvider->totalRowCount(), 2);
  // "Arc" and "Bay" start with different letters, so the second album brings a section of its own.
  EXPECT_EQ(list->numberOfSections(*list->mainTable), 2);
}

TEST_F(LibraryListScreenTest, DownloadTabsReadTheDownloadedSongs) {
  download(downloadedSong("d1", "Quiet", "alA", "arX"));
  download(downloadedSong("d2", "Loud", "alA", "arX"));
  openList(MyLibraryListVC::kDownloads);
  ASSERT_TRUE(list->sortTabs);
  EXPECT_EQ(list->title(), "Downloads");
  EXPECT_EQ(list->originalData.size(), 2u);
  // Tab 1 is Albums. Both songs carry alA, so two downloads become one row.
  list->sortTabs->tabs().at(1)->tap();
  ASSERT_EQ(list->originalData.size(), 1u);
  EXPECT_EQ(MediaUtil_n::idFor(list->originalData[0]), "alA");
  // A download finishing while Albums shows rebuilds the albums from the downloads.
  download(downloadedSong("d3", "Other", "alB", "arY"));
  // The id names the song stored just above. Its album alB is new, so the Albums rows go from one
  // to two.
  world().notifications().post(DownloadManager::kStatusChangeNotification, nullptr, Value{{"song_id", "d3"}});
  world().runUntilIdle();
  EXPECT_EQ(list->originalData.size(), 2u);
  list->sortTabs->tabs().at(2)->tap();
  ASSERT_EQ(list->originalData.size(), 2u);
  for (const auto& artist : list->originalData) {
    // The count is text, not a number. arX has d1 and d2, giving "2"; arY has only d3, giving "1".
    EXPECT_EQ(artist.value("count", ""), MediaUtil_n::idFor(artist) == "arX" ? "2" : "1");
  }
}

}  // namespace
}  // namespace melvo::test
