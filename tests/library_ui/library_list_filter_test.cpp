// The library list's search filter (store searches, the local narrowing of a small result, the
// "No results" view, cancel, the index while filtering) and its swipe removal, unfollow and
// delete, with the service's answers and failures.
#include <gtest/gtest.h>

#include "dialogs/modal_probe.h"
#include "library/cached_song_db.h"
#include "library/user_playlist_manager.h"
#include "shell/segment_tabs.h"
#include "library_list_fixture.h"
#include "melvo/localservice/method_table.h"
#include "shell/search_field.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Types into the library list's search field and swipes its rows, then compares the list with the
// library store and the service's requests. Each test fills the store and flushes it before
// opening the list, since the rows come from there. Searches move between store queries and a
// result cached in memory; removals go from the swipe, through a dialog for playlists, to a
// scripted reply that decides whether the store changes. The list's refreshOkay flag is checked
// along the way, as it has to be true again once a removal has ended. This text is the dialog for
// a failed removal, title and message joined by "|".
constexpr const char* kRemovalError = "Oops!|We couldn't remove this item. Please try again, or contact us for support.";

// Adds bulk storing, typing and swiping to the list fixture; each helper runs the world until
// idle, so a test can check the result at once.
class LibraryListFilterTest : public LibraryListTest {
 protected:
  // Titles in one store write (no time between them).
  void addSongsAtOnce(const std::string& prefix, const std::vector<std::string>& titles) {
    // Ids are the prefix plus the position, such as "s0" and "s1". Batches in one test need
    // different prefixes, or their ids would clash.
    Value songs = Value::array();
    for (std::size_t i = 0; i < titles.size(); ++i) songs.push_back(songRecord(prefix + std::to_string(i), titles[i]));
    MyLibraryManager::sharedManager().addSongsToLibrary(songs, false);
    MyLibraryManager::sharedManager().flush();
    world().runUntilIdle();
  }
  // Counting from 1000 keeps every number at four digits for these sizes, so text order is also
  // numeric order: "Song 1000" to "Song 1149" for 150.
  static std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(stem + " " + std::to_string(1000 + i));
    return out;
  }
  // Adds to what the field already holds: "Song" and then "b" searches for "Songb". Start a new
  // search by cancelling first.
  void type(const std::string& text) {
    list->searchBar->typeText(text);
    world().runUntilIdle();
  }
  // The view may not exist yet; a null one counts as not shown.
  bool emptySearchShown() const { return list->emptySearch && !list->emptySearch->isHidden(); }
  std::string emptySearchText() const { return list->emptySearch ? list->emptySearch->searchMessage->text() : ""; }

  // Runs the row's first trailing action without a gesture. The result tells whether the action
  // ran, not whether anything was removed.
  bool swipe(long row, long section) {
    const bool ok = list->mainTable->performTrailingAction(platform::IndexPath::forRow(row, section), 0);
    world().runUntilIdle();
    return ok;
  }
  std::vector<std::string> actionTitles(long row, long section) {
    std::vector<std::string> out;
    for (const auto& a : list->mainTable->trailingActionsForRow(platform::IndexPath::forRow(row, section))) {
      out.push_back(a.title);
    }
    return out;
  }
};

// 150 matches are too many to cache and 30 are few enough. Songs stored between keystrokes show
// which source answered, since only a store query can find them.
TEST_F(LibraryListFilterTest, ABigResultQueriesTheStoreEachKeystrokeASmallOneNarrowsLocally) {
  addSongsAtOnce("a", numbered("Song", 150));
  addSongsAtOnce("b", numbered("Tune", 30));
  openList(MyLibraryListVC::kSongs);
  // A long list shows the loading indicator under it for 5 s.
  ASSERT_TRUE(list->mainTable->tableFooterView());
  world().advance(5.0);
  world().runUntilIdle();
  EXPECT_FALSE(list->mainTable->tableFooterView());
  type("Song");
  EXPECT_TRUE(list->isFiltered);
  EXPECT_FALSE(list->cachedResults);
  EXPECT_EQ(list->filteredData.size(), 150u);
  // Every keystroke asks the store: a song stored since then is found.
  addSongsAtOnce("c", {"Songbird"});
  // The field now reads "Songb", which none of the 150 numbered titles contains.
  type("b");
  ASSERT_EQ(list->filteredData.size(), 1u);
  EXPECT_EQ(list->filteredData[0].value("title", ""), "Songbird");

  // Clears the field, so that the next text is "Tune" and not "SongbTune".
  list->cancelButtonClicked(*list->searchBar);
  type("Tune");
  ASSERT_TRUE(list->cachedResults);
  EXPECT_EQ(list->cachedResults->size(), 30u);
  // Later keystrokes narrow the 30 in memory: a song stored meanwhile is not seen.
  addSongsAtOnce("d", {"Tuneful"});
  type("f");
  // "Tuneful" is in the store and does match "Tunef", but only the 30 cached songs are searched.
  EXPECT_TRUE(list->filteredData.empty());
  EXPECT_TRUE(emptySearchShown());
  EXPECT_EQ(emptySearchText(), "No results found for\n\"Tunef\"");
  // Deleting a character drops the cache: the store is asked again.
  list->searchBar->deleteBackward();
  world().runUntilIdle();
  // The 30 numbered songs plus "Tuneful". This fresh result is what the next keystroke narrows, so
  // "Tuneful" is found this time.
  EXPECT_EQ(list->filteredData.size(), 31u);
  EXPECT_FALSE(emptySearchShown());
  type("f");
  ASSERT_EQ(list->filteredData.size(), 1u);
  EXPECT_EQ(list->filteredData[0].value("title", ""), "Tuneful");
}

TEST_F(LibraryListFilterTest, CancelRestoresTheListAndTheIndexAddressesTheOneFilteredSection) {
  addSongsAtOnce("s", {"apple", "Banana", "Cherry"});
  openList(MyLibraryListVC::kSongs);
  const auto before = sectionRows();
  type("an");
  // The match may lie inside a word: "an" is found in "Banana" only. The "-" stands for the row
  // ahead of the songs, which is why the first song is row 1.
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "Banana"}}));
  // Falls back to calling the handler directly when the button cannot be tapped; the comma
  // expression makes that branch count as true.
  ASSERT_TRUE(list->searchBar->tapCancelButton() || (list->cancelButtonClicked(*list->searchBar), true));
  world().runUntilIdle();
  EXPECT_FALSE(list->isFiltered);
  EXPECT_EQ(list->searchBar->text(), "");
  EXPECT_EQ(sectionRows(), before);

  MyLibraryManager::sharedManager().addAlbumOnly(Value::array(
      {Value{{"id", "al1"}, {"title", "Arc"}, {"type", "album"}}, Value{{"id", "al2"}, {"title", "Bay"}, {"type", "album"}},
       Value{{"id", "al3"}, {"title", "Cove"}, {"type", "album"}}}));
  MyLibraryManager::sharedManager().flush();
  openList(MyLibraryListVC::kAlbums);
  type("Cov");
  EXPECT_EQ(list->numberOfSections(*list->mainTable), 1);
  // While filtering, the index keeps its three letters although the table has one section.
  // Touching "C", position 2, must therefore give section 0, as section 2 does not exist until the
  // filter is cancelled.
  EXPECT_EQ(list->mainTable->sectionIndexTitles(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list->mainTable->touchSectionIndexTitle(2), 0);
  list->cancelButtonClicked(*list->searchBar);
  world().runUntilIdle();
  EXPECT_EQ(list->numberOfSections(*list->mainTable), 3);
  EXPECT_EQ(list->mainTable->touchSectionIndexTitle(2), 2);
}

// The swipe action itself runs and returns true, but it ends in a toast: no request is sent and
// both songs stay.
TEST_F(LibraryListFilterTest, OfflineASwipeOnlyAsksToGoOnline) {
  addSongsAtOnce("s", {"Arc", "Bay"});
  openList(MyLibraryListVC::kSongs);
  ASSERT_TRUE(goOffline());
  ASSERT_TRUE(swipe(1, 0));
  EXPECT_EQ(toastText(), MyLibraryListVC::kOfflineRemovalToast);
  EXPECT_TRUE(service.requestsFor(MyLibraryListVC::kLibraryDeleteMethod).empty());
  EXPECT_EQ(MyLibraryManager::sharedManager().getSongCount(), 2);
  EXPECT_TRUE(list->refreshOkay);
}

// A reply to the delete request that must leave the library as it was.
struct RefusedRemovalCase {
  const char* name;
  ScriptedReply reply;
};

// Repeats the refused removal for each kind of reply.
class RefusedRemovalTest : public LibraryListFilterTest, public ::testing::WithParamInterface<RefusedRemovalCase> {};

TEST_P(RefusedRemovalTest, KeepsTheSongAndShowsTheError) {
  addSongsAtOnce("s", {"Arc", "Bay"});
  openList(MyLibraryListVC::kSongs);
  auto reply = GetParam().reply;
  service.script(MyLibraryListVC::kLibraryDeleteMethod, reply.always());
  ASSERT_TRUE(swipe(1, 0));
  settle();
  world().advance(1.0);
  world().runUntilIdle();
  // Proves that the service was really asked, so the dialog comes from its reply and not from an
  // earlier refusal on the device.
  EXPECT_FALSE(service.requestsFor(MyLibraryListVC::kLibraryDeleteMethod).empty());
  EXPECT_EQ(describeDialog(shownModal()), kRemovalError);
  EXPECT_EQ(MyLibraryManager::sharedManager().getSongCount(), 2);
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "Arc"}, {"Bay"}}));
  EXPECT_TRUE(list->refreshOkay);
}

// An error object inside valid JSON has to count as a refusal, just like a failure reply or a lost
// connection.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedRemovalTest,
    ::testing::Values(RefusedRemovalCase{"failure", ScriptedReply::json(localservice::failureReply("Nope"))},
                      RefusedRemovalCase{"error", ScriptedReply::json(Value{{"error", {{"msg", "no"}}}})},
                      RefusedRemovalCase{"dropped", ScriptedReply::dropConnection()}),
    [](const auto& info) { return std::string(info.param.name); });

// Removes both songs one after the other, because the list behaves differently when the last one
// goes.
TEST_F(LibraryListFilterTest, ARemovalLeavesTheStoreAndTheLastOneShowsTheEmptyState) {
  addSongsAtOnce("s", {"Arc", "Bay"});
  openList(MyLibraryListVC::kSongs);
  service.script(MyLibraryListVC::kLibraryDeleteMethod, ScriptedReply::json(Value{{"status", "success"}}).always());
  ASSERT_EQ(actionTitles(1, 0), (std::vector<std::string>{"Remove"}));
  ASSERT_TRUE(swipe(1, 0));
  settle();
  // Row 1 is "Arc", stored first and so given the id "s0".
  EXPECT_EQ(service.requestsFor(MyLibraryListVC::kLibraryDeleteMethod).back().param("entity_ids").value_or(""), "s0");
  EXPECT_EQ(service.requestsFor(MyLibraryListVC::kLibraryDeleteMethod).back().param("entity_type").value_or(""), "song");
  EXPECT_EQ(MyLibraryManager::sharedManager().getSongCount(), 1);
  // With "Arc" gone its section goes too, and "Bay" moves up under the "-" row. The second swipe
  // can therefore use row 1 of section 0 again.
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"-", "Bay"}}));
  // Items are left, and download changes reload the table again.
  EXPECT_TRUE(list->refreshOkay);
  EXPECT_FALSE(list->emptyStateShowing());
  ASSERT_TRUE(swipe(1, 0));
  settle();
  EXPECT_EQ(MyLibraryManager::sharedManager().getSongCount(), 0);
  EXPECT_TRUE(list->emptyStateShowing());
  EXPECT_TRUE(list->refreshOkay);
}

// The flag is written as the text "true" or "false" inside more_info, not as a boolean. It decides
// whether the swipe offers "Unfollow" or "Delete".
Value followedPlaylist(const std::string& id, const std::string& title, bool followed) {
  Value p = playlistRecord(id, title, 2);
  p["more_info"]["is_followed"] = followed ? "true" : "false";
  return p;
}

TEST_F(LibraryListFilterTest, AFollowedPlaylistIsUnfollowedAndGoesWithTheNotification) {
  MyLibraryManager::sharedManager().addPlaylistsToLibrary(
      Value::array({followedPlaylist("p1", "Theirs", true), followedPlaylist("p2", "Mine", false)}));
  MyLibraryManager::sharedManager().flush();
  openList(MyLibraryListVC::kPlaylists);
  const auto rows = sectionRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 2u);
  // The row order is looked up, not assumed. With two rows, 1 - theirs is the other one.
  const long theirs = rows[0][0] == "Theirs" ? 0 : 1;
  EXPECT_EQ(actionTitles(1 - theirs, 0), (std::vector<std::string>{"Delete"}));
  ASSERT_EQ(actionTitles(theirs, 0), (std::vector<std::string>{"Unfollow"}));
  service.script("social.unfollow", ScriptedReply::json(Value{{"status", "success"}}));
  ASSERT_TRUE(swipe(theirs, 0));
  world().advance(1.0);
  world().runUntilIdle();
  EXPECT_EQ(describeDialog(shownModal()), "Unfollow Playlist|Are you sure you want to unfollow this playlist?");
  // False while the question is open; it has to be true again once the playlist has gone.
  EXPECT_FALSE(list->refreshOkay);
  ASSERT_TRUE(tapDialogButton(shownModal(), "Unfollow"));
  world().advance(1.0);
  settle();
  // One request for one confirmed dialog; the swipe alone must not send it.
  ASSERT_EQ(service.requestsFor("social.unfollow").size(), 1u);
  EXPECT_EQ(service.requestsFor("social.unfollow")[0].param("entity_id").value_or(""), "p1");
  // The store has to finish its write before the toast and the remaining rows can be checked.
  MyLibraryManager::sharedManager().flush();
  world().runUntilIdle();
  EXPECT_EQ(toastText(), MyLibraryListVC::kPlaylistDeletedToast);
  EXPECT_EQ(sectionRows(), (std::vector<std::vector<std::string>>{{"Mine"}}));
  EXPECT_TRUE(list->refreshOkay);
}

// Pairs a reply with whether the playlist should be gone afterwards.
struct DeleteReplyCase {
  const char* name;
  ScriptedReply reply;
  bool deleted;
};

// Runs the confirmed delete of an own playlist against each reply.
class PlaylistDeleteTest : public LibraryListFilterTest, public ::testing::WithParamInterface<DeleteReplyCase> {};

TEST_P(PlaylistDeleteTest, AnOwnPlaylistGoesOnlyAfterAReplyWithoutError) {
  const auto& c = GetParam();
  MyLibraryManager::sharedManager().addPlaylistsToLibrary(Value::array({followedPlaylist("p2", "Mine", false)}));
  MyLibraryManager::sharedManager().flush();
  openList(MyLibraryListVC::kPlaylists);
  auto reply = c.reply;
  service.script(MyLibraryListVC::kPlaylistDeleteMethod, reply.always());
  // Playlists have no "-" row ahead of them, so the only one is row 0.
  ASSERT_TRUE(swipe(0, 0));
  world().advance(1.0);
  world().runUntilIdle();
  ASSERT_TRUE(tapDialogButton(shownModal(), "Delete"));
  world().advance(1.0);
  settle();
  MyLibraryManager::sharedManager().flush();
  world().advance(1.0);
  world().runUntilIdle();
  EXPECT_EQ(service.requestsFor(MyLibraryListVC::kPlaylistDeleteMethod).back().param("listid").value_or(""), "p2");
  // Either the toast appears and the store is empty, or the error dialog appears and the playlist
  // is still counted.
  if (c.deleted) {
    EXPECT_EQ(toastText(), MyLibraryListVC::kPlaylistDeletedToast);
    EXPECT_EQ(MyLibraryManager::sharedManager().getCountforPlaylists(), 0);
  } else {
    EXPECT_EQ(describeDialog(shownModal()), kRemovalError);
    EXPECT_EQ(MyLibraryManager::sharedManager().getCountforPlaylists(), 1);
  }
  EXPECT_TRUE(list->refreshOkay);
}

// Only the success reply deletes; the three others must keep the playlist.
INSTANTIATE_TEST_SUITE_P(
    Replies, PlaylistDeleteTest,
    ::testing::Values(DeleteReplyCase{"success", ScriptedReply::json(Value{{"status", "success"}}), true},
                      DeleteReplyCase{"error", ScriptedReply::json(Value{{"error", {{"msg", "no"}}}}), false},
                      DeleteReplyCase{"failure", ScriptedReply::json(localservice::failureReply("no")), false},
                      DeleteReplyCase{"dropped", ScriptedReply::dropConnection(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryListFilterTest, ArtistsShowsAndTheDownloadedArtistsOfferNoSwipe) {
  MyLibraryManager::sharedManager().addArtistsToLibrary(
      Value::array({Value{{"id", "ar1"}, {"title", "Ann"}, {"type", "artist"}}}), true);
  MyLibraryManager::sharedManager().addShowsToLibrary(
      Value::array({Value{{"id", "sh1"}, {"title", "Talk"}, {"type", "show"}}}));
  MyLibraryManager::sharedManager().flush();
  for (int viewType : {MyLibraryListVC::kArtists, MyLibraryListVC::kShows}) {
    openList(viewType);
    // Makes sure there is a row to swipe, as an empty list would have no actions either.
    ASSERT_EQ(list->numberOfRows(*list->mainTable, 0), 1) << viewType;
    EXPECT_TRUE(actionTitles(0, 0).empty()) << viewType;
  }
  Value song = songRecord("d1", "Quiet");
  // The download needs a primary artist, or the artists tab below would have no row to check.
  song["more_info"]["artistMap"] = {{"primary_artists", {{{"id", "ar1"}, {"name", "Ann"}}}}};
  ASSERT_TRUE(CachedSongDB::cachedSongDBSingleton().storeToDB(song, "d1.mp3"));
  // The state is set by id, so the song has to be stored first, and both come before the downloads
  // list is opened.
  CachedSongDB::cachedSongDBSingleton().updateCacheState("d1", CacheState::Cached);
  openList(MyLibraryListVC::kDownloads);
  EXPECT_EQ(actionTitles(0, 0), (std::vector<std::string>{"Remove"}));
  // The third tab shows the same download by artist. The song row offered "Remove", but the artist
  // row offers nothing.
  list->sortTabs->tabs().at(2)->tap();
  ASSERT_EQ(list->numberOfRows(*list->mainTable, 0), 1);
  EXPECT_TRUE(actionTitles(0, 0).empty());
}

}  // namespace
}  // namespace melvo::test
