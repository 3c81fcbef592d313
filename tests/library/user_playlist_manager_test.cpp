// The user's playlists and library profile: the copy of the library's playlist rows and what is
// read from it, the profile on disk, the delete flow and the builder against the local service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "content/display_context.h"
#include "foundation/disk_cache.h"
#include "library/cached_song_db.h"
#include "library/library_db.h"
#include "library_service_fixture.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Exercises the playlist manager over a real library store and the local service. Most tests
// change the library or call the manager, let queued work settle, then compare what the manager,
// the library, the recorded posts, the alerts and the service's request log show. The manager
// answers from its own copy of the playlist rows, which follows the library's announcements, so a
// write has to settle before a changed answer can be expected. The builder tests follow a fixed
// order: initPlaylistParams opens a session, addSong gathers picks, savePlaylistFromVC sends them.
Value playlist(const std::string& id, const std::string& title, Value more) {
  return Value{{"id", id}, {"title", title}, {"type", "playlist"}, {"more_info", std::move(more)}};
}

class UserPlaylistsTest : public LibraryServiceTest {
 protected:
  // ASSERT_TRUE only returns from this helper, so after a failed settle the calling test is marked
  // failed but still runs its remaining lines.
  void store(const Value& rows) {
    playlists();  // observes the library from now on
    library().addPlaylistsToLibrary(rows);
    ASSERT_TRUE(settle());
  }
  // The cast lets EXPECT_EQ compare with plain int literals without mixing signed and unsigned
  // values.
  int count(const std::string& name) { return static_cast<int>(posts(name).size()); }
};

TEST_F(UserPlaylistsTest, OwnFollowedAndFavouritePlaylistsComeFromTheLibrary) {
  playlists();
  EXPECT_TRUE(playlists().getStarredSongs().empty());
  // The rows vary the forms a flag may take: `favourite` comes as a boolean and as the string
  // "true", and both must count. The contents ",a,,b" have empty pieces, which must not become
  // song ids.
  store(Value::array({playlist("fav1", "Favourites", {{"favourite", true}, {"contents", ",a,,b"}}),
                      playlist("fav2", "Second favourites", {{"favourite", "true"}, {"contents", "c"}}),
                      playlist("own1", "Own One", {{"contents", "a"}}),
                      playlist("fol1", "Followed", {{"is_followed", "true"}})}));
  // Both favourites are starred lists, but the starred songs come from the first one alone: "c" of
  // fav2 is absent.
  EXPECT_EQ(playlists().getStarredSongs(), (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(playlists().isStarredList("fav2"));
  EXPECT_FALSE(playlists().isStarredList("own1"));
  // The followed playlist is left out here, while getPlaylistCount below counts it too: three own
  // rows plus one followed make 4.
  EXPECT_EQ(idsOf(playlists().getUserPlaylists()), (std::vector<std::string>{"fav1", "fav2", "own1"}));
  EXPECT_TRUE(playlists().isUserPlaylist("own1"));
  EXPECT_FALSE(playlists().isUserPlaylist("fol1"));
  EXPECT_FALSE(playlists().isUserPlaylist("nope"));
  // The name is matched without regard to case, and only among the user's own playlists.
  // "followed" would match "Followed" by that rule, but that row is not the user's.
  EXPECT_TRUE(playlists().userPlaylistExistsWithName("OWN ONE"));
  EXPECT_FALSE(playlists().userPlaylistExistsWithName("followed"));
  EXPECT_EQ(playlists().getPlaylistCount(), 4u);
  EXPECT_TRUE(playlists().getUserOfflinePlaylists().empty());
  // The content model asks through its port.
  EXPECT_TRUE(world().find<UserPlaylistPort>()->isUserPlaylist("own1"));

  // Only a playlist change of the library reloads the copy.
  world().service<MyLibraryDB>().insertOrUpdatePlaylistToDB(playlist("own2", "Own Two", Value::object()));
  // The new row is already handed to the library, yet an update of type "song" must not make the
  // manager pick it up. The row shows only after the library's own announcement is delivered by
  // runUntilIdle.
  playlists().myLibraryUpdate(Value{{"type", "song"}});
  EXPECT_FALSE(playlists().isUserPlaylist("own2"));
  world().runUntilIdle();
  EXPECT_TRUE(playlists().isUserPlaylist("own2"));
}

// The first copy is read on the library's queue, behind the file's opening: a reader that comes
// first waits for it, on the main thread or on a task of that queue already running ahead of it.
TEST_F(UserPlaylistsTest, TheFirstCopyIsThereForItsFirstReaderWhereverItReads) {
  // The test depends on the manager not existing yet: the playlists() call further down has to be
  // the one that makes it and queues the first read.
  ASSERT_FALSE(world().hasService<UserPlaylistManager>());
  world().service<MyLibraryDB>().insertOrUpdatePlaylistToDB(playlist("own1", "Own One", Value::object()));
  world().service<MyLibraryDB>().insertOrUpdatePlaylistToDB(playlist("fol1", "Followed", {{"is_followed", "true"}}));

  // A task on the queue holds it until the manager is made, then reads the copy: the copy's
  // read is queued behind that task.
  std::promise<void> made;
  // A shared_future can be copied along with the lambda that captures it; a plain future is
  // move-only and would make the lambda uncopyable.
  std::shared_future<void> manager = made.get_future().share();
  std::size_t seenOnQueue = 0;
  // The task refers to locals of this test, so the flush at the end must finish it before they go
  // out of scope.
  library().getAllSongIdsAsync([&, manager](const Value&) {
    manager.wait();
    seenOnQueue = playlists().getPlaylistCount();
  });
  // This must come before set_value. Making the manager queues the copy's read behind the held
  // task, which is the order the test is about.
  playlists();
  made.set_value();
  // The task has to be released before this read. The main thread waits here for a copy queued
  // behind that task, so with the promise still unset each would wait for the other.
  EXPECT_EQ(playlists().getPlaylistCount(), 2u);
  EXPECT_TRUE(playlists().isUserPlaylist("own1"));
  // Waiting for the queue makes it certain that the task has written seenOnQueue before it is
  // compared; the variable has no lock of its own.
  library().flush();
  EXPECT_EQ(seenOnQueue, 2u);
}

// The service's answer to a playlist call goes into the library; the manager's list follows the
// library's own announcement.
TEST_F(UserPlaylistsTest, WriteThroughsPutTheServicesPlaylistIntoTheLibrary) {
  playlists();
  const Value own = playlist("own1", "Own", {{"uid", kUser}, {"contents", kSong1}, {"share", "true"}});
  // The playlist and its song records are passed together, and both must end up in the library:
  // the song row is checked as well as the playlist.
  playlists().addPlaylist(own, records({kSong1}));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(library().checkIfEntityExists(kSong1));
  EXPECT_TRUE(playlists().isUserPlaylist("own1"));

  Value changed = own;
  changed["more_info"]["share"] = "false";
  // togglePrivacy takes the service's reply, not a bare playlist: the row to store sits under
  // "details". Only `share` differs from the stored row, so the check below shows that the
  // existing row was updated.
  playlists().togglePrivacy(Value{{"status", "success"}, {"details", changed}});
  ASSERT_TRUE(settle());
  EXPECT_EQ((*library().getSinglePlaylist("own1"))["more_info"]["share"], "false");

  const Value fav = playlist("fav1", "Favourites", {{"favourite", true}, {"contents", kSong2}});
  // This reply has "details" but no "status", and its playlist and song are still stored.
  playlists().songAddToStarred(Value{{"details", fav}}, records({kSong2}));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(library().checkIfEntityExists(kSong2));
  EXPECT_TRUE(playlists().isStarredList("fav1"));
  EXPECT_EQ(playlists().getStarredSongs(), (std::set<std::string>{kSong2}));

  // Both accepted forms are used, a bare id string and then a whole playlist object. The count of
  // 0 at the end shows that the manager's copy follows removals too.
  playlists().deletePlaylistFromDB(Value("own1"));
  playlists().deletePlaylistFromDB(fav);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(library().checkIfEntityExists("own1"));
  EXPECT_FALSE(library().checkIfEntityExists("fav1"));
  EXPECT_EQ(playlists().getPlaylistCount(), 0u);
}

TEST_F(UserPlaylistsTest, DownloadedSongsOfAPlaylistAreCounted) {
  auto& downloads = world().service<CachedSongDB>();
  ASSERT_TRUE(downloads.storeToDB(record(kSong1), "song1.mp4"));
  downloads.updateCacheState(kSong1, 3);
  ASSERT_TRUE(downloads.storeToDB(record(kSong2), "song2.mp4"));  // stored, not downloaded
  std::vector<std::int64_t> counts;
  // Three ids are asked about and one counts: kSong1 was moved to state 3, kSong2 is stored
  // without that step, and "unknown" was never stored.
  playlists().numOfflineSongsInPlaylist(std::string(kSong1) + "," + kSong2 + ",unknown",
                                        [&](std::int64_t n) { counts.push_back(n); });
  // The answer arrives through the callback, so the loop runs until it does, for at most ten
  // seconds. Collecting into a vector shows both the number and that it came once.
  ASSERT_TRUE(world().runUntil([&] { return !counts.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(counts, std::vector<std::int64_t>{1});
}

TEST_F(UserPlaylistsTest, TheProfileIsKeptOnDiskAndClearedAtLogout) {
  // With no profile saved there is no value at all, which differs from the empty profile that
  // clearMyMusic leaves behind.
  EXPECT_FALSE(playlists().getMyMusic().has_value());
  EXPECT_EQ(playlists().getFollowerCount(), 0);

  // The counts are read leniently: the string "12" gives 12 and null gives 0.
  playlists().saveUserInfo(Value{{"follower_count", "12"}, {"following_count", nullptr}, {"image", "i"}});
  EXPECT_EQ(count(UserPlaylistManager::kFetchSuccessNotification), 1);
  EXPECT_EQ(playlists().getFollowerCount(), 12);
  EXPECT_EQ(playlists().getFollowingCount(), 0);
  playlists().updateFollowingCount(2);
  EXPECT_EQ(playlists().getFollowingCount(), 2);

  // A restart drops what was held in memory, so what is read next comes from disk. The follower
  // count of 12 survives, while the following count set to 2 falls back to the 0 read from the
  // saved null.
  restart();
  ASSERT_TRUE(playlists().getMyMusic().has_value());
  EXPECT_EQ(playlists().getFollowerCount(), 12);
  EXPECT_EQ(playlists().getFollowingCount(), 0);  // the change was never written

  // A stored song and a successful sync state are put in place first, so that the checks after
  // clearMyMusic can tell a real reset from values that were empty anyway.
  library().fetchandUpdateSongs(kSong1);
  ASSERT_TRUE(settle());
  sync().setSyncState(MyLibrarySyncStateSuccess);
  playlists().clearMyMusic();
  ASSERT_TRUE(playlists().getMyMusic().has_value());
  EXPECT_TRUE(playlists().getMyMusic()->empty());
  EXPECT_EQ(playlists().getFollowerCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(Util::pathForDataFile(UserPlaylistManager::kProfileFile)));
  EXPECT_EQ(library().getSongCount(), 0);
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateNone);
}

TEST_F(UserPlaylistsTest, TheDeleteFlowAsksTalksToTheServiceAndTellsTheUser) {
  // The playlist is created through the service, not written into the library directly, so that
  // the service knows it and can accept its deletion later.
  playlists().initPlaylistParams(Value{{"pendingPlaylistData", {{"newPlaylistName", "Road trip"}}}},
                                 UserPlaylistOperations::Create);
  playlists().addSong(record(kSong1), false);
  playlists().savePlaylistFromVC(nullptr);
  ASSERT_TRUE(settle());
  const Value own = playlists().getUserPlaylists();
  ASSERT_EQ(own.size(), 1u);
  const std::string id = own[0]["id"].get<std::string>();
  // Saving has shown messages of its own; they are dropped so that the exact lists compared below
  // hold the delete flow alone.
  alerts->shown.clear();

  // This only opens the question. The request leaves when the "Delete" action is tapped, near the
  // end of the test.
  playlists().deletePlaylist(own[0]);
  ASSERT_EQ(alerts->modals.size(), 1u);
  EXPECT_EQ(alerts->modals[0].title, "Delete Playlist");
  ASSERT_EQ(alerts->modals[0].actions.size(), 2u);
  EXPECT_EQ(alerts->modals[0].actions[0].title, "Cancel");
  EXPECT_EQ(alerts->modals[0].actions[1].style, ModalActionStyles::Alert);

  // Someone else's playlist: the service refuses and the row stays.
  playlists().deletePlaylistCall(Value(kCataloguePlaylist));
  ASSERT_TRUE(settle());
  EXPECT_EQ(alerts->shown,
            (std::vector<std::string>{"dismiss", "alert:3:Oops!|We had trouble deleting your playlist, please try "
                                                 "again or contact us for support."}));
  alerts->shown.clear();

  // The tap answers the question opened for the user's own playlist. The refused call in between
  // went straight to deletePlaylistCall, so the id checked next must be the user's and not the
  // catalogue's.
  alerts->tap("Delete");
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("playlist.delete", "listid"), id);
  EXPECT_FALSE(library().checkIfEntityExists(id));
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"timer:2.0", "toast:2:Playlist Deleted"}));
}

TEST_F(UserPlaylistsTest, TheBuilderPicksSongsOnceAndLeavesDolbySongsOut) {
  playlists().initPlaylistParams(Value::object(), UserPlaylistOperations::Create);
  Value dolby = record(kSong2);
  dolby["more_info"]["is_dolby_content"] = true;
  // The second argument tells where the pick came from: true counts it under history, false under
  // search. Adding the same song again with false changes neither count, so the first source
  // stands.
  playlists().addSong(record(kSong1), true);
  playlists().addSong(record(kSong1), false);
  playlists().addSong(dolby, false);
  EXPECT_EQ(playlists().findTotalSongsAdded(), 1u);
  EXPECT_EQ(playlists().songsAddedFromHistory(), 1);
  EXPECT_EQ(playlists().songsAddedFromSearch(), 0);
  EXPECT_EQ(count(UserPlaylistManager::kBuilderUpdateNotification), 2);
  // Each song is written as "~~id~"; several are joined with "^", as the saving test shows.
  EXPECT_EQ(playlists().getPlaylistString(), std::string("~~") + kSong1 + "~");

  // Removal takes the source flag too, and the history count drops back from 1 to 0 with the song.
  playlists().removeSong(record(kSong1), true);
  EXPECT_EQ(playlists().findTotalSongsAdded(), 0u);
  EXPECT_EQ(playlists().songsAddedFromHistory(), 0);
}

TEST_F(UserPlaylistsTest, TheBuilderCreatesAndAppendsThroughTheService) {
  // A blank name never reaches the service.
  playlists().initPlaylistParams(Value{{"pendingPlaylistData", {{"newPlaylistName", "   "}}}},
                                 UserPlaylistOperations::Create);
  playlists().addSong(record(kSong1), false);
  playlists().savePlaylistFromVC(nullptr);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(service.requestsFor("playlist.create").empty());
  EXPECT_TRUE(alerts->has("toast:3:Please name your playlist!"));

  playlists().initPlaylistParams(Value{{"pendingPlaylistData", {{"newPlaylistName", "Road trip"}}}},
                                 UserPlaylistOperations::Create);
  // kSong1 was picked as a search song in the blank-name attempt. Here it is picked from history,
  // and the event below reports one song of each source, so nothing of the earlier pick is carried
  // over.
  playlists().addSong(record(kSong1), true);
  playlists().addSong(record(kSong2), false);
  playlists().savePlaylistFromVC(nullptr);
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("playlist.create", "listname"), "Road trip");
  EXPECT_EQ(lastParam("playlist.create", "contents"), std::string("~~") + kSong1 + "~^~~" + kSong2 + "~");
  ASSERT_EQ(playlists().getUserPlaylists().size(), 1u);
  EXPECT_TRUE(library().checkIfEntityExists(kSong2));
  EXPECT_TRUE(alerts->has("toast:2:Playlist Saved"));
  // One post of each kind after two save attempts means that the blank-name attempt posted
  // neither.
  EXPECT_EQ(count(UserPlaylistManager::kSongsUpdateNotification), 1);
  EXPECT_EQ(count(UserPlaylistManager::kBuilderFinishedNotification), 1);
  EXPECT_NE(std::find(social->events.begin(), social->events.end(),
                      std::string(UserPlaylistManager::kSaveSuccessEvent) + "|history_songs:1;search_songs:1"),
            social->events.end());
  EXPECT_EQ(playlists().findTotalSongsAdded(), 0u);

  // Appending to the playlist sends its songs and the new ones as its whole contents.
  const Value target = playlists().getUserPlaylists()[0];
  Value withSongs = target;
  // The songs already in the playlist reach the builder through "list". Without them the saved
  // contents, which stand for the whole playlist, would hold just the new song.
  withSongs["list"] = records({kSong1, kSong2});
  playlists().initPlaylistParams(Value{{"pendingPlaylistData", withSongs}}, UserPlaylistOperations::AddToExisting);
  playlists().addSong(record("Tz1Cv6Ga"), false);
  playlists().savePlaylistFromVC(nullptr);
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("playlist.save", "listid"), target["id"].get<std::string>());
  // The order matters: the existing songs keep their places and the new pick goes last.
  EXPECT_EQ(lastParam("playlist.save", "contents"),
            std::string("~~") + kSong1 + "~^~~" + kSong2 + "~^~~Tz1Cv6Ga~");
  EXPECT_TRUE(library().checkIfEntityExists("Tz1Cv6Ga"));
}

TEST_F(UserPlaylistsTest, BuilderErrorsEmptyOrKeepThePicks) {
  // An error reply shows its message and empties the builder.
  playlists().initPlaylistParams(Value{{"pendingPlaylistData", {{"newPlaylistName", "a"}}}},
                                 UserPlaylistOperations::Create);
  playlists().addSong(record(kSong1), false);
  playlists().savePlaylistFromVC(nullptr);
  ASSERT_TRUE(settle());
  // The name "a" is not blank, so it passes the builder's own check and it is the service's reply
  // that refuses it.
  EXPECT_TRUE(alerts->has("toast:3:Invalid playlist name"));
  EXPECT_EQ(playlists().findTotalSongsAdded(), 0u);
  EXPECT_EQ(count(UserPlaylistManager::kBuilderErrorNotification), 1);

  // A transport failure keeps the picks for another try.
  service.script("playlist.create", ScriptedReply::htmlErrorPage(500).always());
  playlists().initPlaylistParams(Value{{"pendingPlaylistData", {{"newPlaylistName", "Later"}}}},
                                 UserPlaylistOperations::Create);
  playlists().addSong(record(kSong1), false);
  playlists().savePlaylistFromVC(nullptr);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(alerts->has(
      "alert:3:Oops!|We had trouble saving your playlist, please try again or contact us for support."));
  EXPECT_EQ(playlists().findTotalSongsAdded(), 1u);
  // Neither attempt may leave a playlist behind: the first was refused and the second got an error
  // page.
  EXPECT_TRUE(playlists().getUserPlaylists().empty());
}

}  // namespace
}  // namespace melvo::test
