// Local library changes: the artists and albums added songs bring along, held back while the
// library sync fetches, and the upkeep of removals.
#include <gtest/gtest.h>

#include <string>

#include "library/library_manager.h"
#include "library/my_library_sync_manager.h"
#include "library_fixture.h"
#include "platform/storage/user_defaults.h"

namespace melvo::test {
namespace {

// Records the service marks as available (rights code 0).
Value song(const std::string& id, const std::string& title, std::vector<std::string> artists, const std::string& album) {
  Value s = songRecord(id, title, std::move(artists), album);
  // The rights code is the text "0", not a number. The test of left-out items overwrites it with
  // "1" and expects such a song to stay out of the library.
  s["more_info"]["rights"] = {{"code", "0"}};
  return s;
}
Value video(const std::string& id, const std::string& title, const std::string& album) {
  Value v = videoRecord(id, title, album);
  v["more_info"]["rights"] = {{"code", "0"}};
  return v;
}

// The tests act through the manager and read the outcome back through it as well. Writes are
// queued, so a test calls settle() between a change and the checks on its rows.
class LocalChangesTest : public LibraryTest {
 protected:
  MyLibraryManager& manager() { return world().service<MyLibraryManager>(); }
  // Runs the queued writes and what they post.
  void settle() {
    // Two rounds are needed because a notification delivered by the first runUntilIdle() can make
    // the manager queue further writes. The second flush() runs those, and the last idle run
    // delivers what they post in turn.
    manager().flush();
    world().runUntilIdle();
    manager().flush();
    world().runUntilIdle();
  }
  std::string songCount(const std::string& artistId) {
    auto artist = manager().getSingleArtist(artistId);
    return artist && artist->contains("song_count") ? (*artist)["song_count"].get<std::string>() : "<none>";
  }
  bool hasRow(const std::string& id) { return manager().checkIfEntityExists(id); }
  void announce(const Value& userInfo) {
    // Posts the notification in the sync's place. The manager's syncing flag has changed by the
    // time this returns: tests read isSyncing() straight afterwards, without settle().
    world().notifications().post(MyLibrarySyncManager::kSyncNotification, nullptr, userInfo);
  }
  int successPosts() {
    // Counts over everything recorded, so a "success" the test announced itself is included. The
    // shape checks come before the read of "status", as some posts carry a null userInfo or no
    // status at all.
    int n = 0;
    for (const auto& post : world().notifications().recorded()) {
      if (post.name == MyLibrarySyncManager::kSyncNotification && post.userInfo.is_object() &&
          post.userInfo.contains("status") && post.userInfo["status"] == "success") {
        ++n;
      }
    }
    return n;
  }
};

TEST_F(LocalChangesTest, ArtistsAndAlbumsComeAlongOncePerBatchAndCountLaterSongs) {
  // Both songs name ar1 and al1, so the batch must yield one album row and an artist count of "2",
  // not a row or a count per song.
  manager().addSongsToLibrary(records({song("s1", "One", {"ar1"}, "al1"), song("s2", "Two", {"ar1"}, "al1")}),
                              true);
  settle();
  EXPECT_TRUE(hasRow("s1"));
  EXPECT_TRUE(hasRow("s2"));
  EXPECT_EQ(songCount("ar1"), "2");
  ASSERT_TRUE(manager().getSingleAlbum("al1"));
  EXPECT_EQ(manager().getAllAlbums().size(), 1u);
  EXPECT_TRUE(manager().resetSyncData());

  // A later song of the same artist raises the row's count and brings its new album only.
  manager().addSongsToLibrary(records({song("s3", "Three", {"ar1"}, "al2")}), false);
  settle();
  // The count carries on from the first batch: "2" plus the one new song gives "3". The artist row
  // is reused, while al2 joins al1 and makes two albums.
  EXPECT_EQ(songCount("ar1"), "3");
  EXPECT_EQ(manager().getAllArtists().size(), 1u);
  EXPECT_EQ(manager().getAllAlbums().size(), 2u);
}

TEST_F(LocalChangesTest, ItemsThatCannotBeStoredAreLeftOut) {
  Value unavailable = song("u1", "Gone", {"arU"}, "alU");
  unavailable["more_info"]["rights"] = {{"code", "1"}};
  Value dolbySong = song("d1", "Dolby", {"arD"}, "alD");
  // The Dolby mark comes as a boolean here and as the text "true" on the video below, so both
  // forms are covered.
  dolbySong["more_info"]["is_dolby_content"] = true;
  Value dolbyVideo = video("dv1", "Dolby video", "alV");
  dolbyVideo["more_info"]["is_dolby_content"] = "true";
  // Gives the video an artist that could come along. Without this id the later check that arV has
  // no row would hold for want of any artist to add.
  dolbyVideo["more_info"]["artistMap"]["primary_artists"][0]["id"] = "arV";
  manager().addSongsToLibrary(
      records({episodeRecord("e1", "sh1", "Show"), unavailable, dolbySong, dolbyVideo, song("ok", "Fine", {"arOk"}, "alOk")}),
      true);
  settle();
  EXPECT_FALSE(hasRow("e1"));
  EXPECT_FALSE(hasRow("u1"));
  EXPECT_FALSE(hasRow("d1"));
  // The storable song stands last in the batch, behind the four special items, so its row shows
  // that leaving items out does not end the work on the rest.
  EXPECT_TRUE(hasRow("ok"));
  // The Dolby video is stored as a video, without the artist or album it names.
  ASSERT_TRUE(manager().getSingleMedia("dv1", 70));
  EXPECT_EQ(songCount("arV"), "<none>");
  EXPECT_FALSE(hasRow("alV"));
  // A song that is left out brings no artist either: arD has no count, while arOk from the same
  // batch has "1".
  EXPECT_EQ(songCount("arD"), "<none>");
  EXPECT_EQ(songCount("arOk"), "1");
  EXPECT_TRUE(hasRow("alOk"));
}

TEST_F(LocalChangesTest, WhileTheSyncFetchesArtistsAndAlbumsWaitForItsEnd) {
  auto& sync = world().service<MyLibrarySyncManager>();
  // The test plays the sync's part by hand: it sets the state on the sync manager and posts the
  // matching announcement, which is what turns the library manager's flag on.
  sync.setSyncState(MyLibrarySyncStateFetching);
  announce(Value{{"status", "fetching"}});
  ASSERT_TRUE(manager().isSyncing());

  // Two separate batches share ar1 but differ in album. What is held back must therefore add up
  // across calls: after the sync ends, ar1 counts "2" and both al1 and al2 exist.
  manager().addSongsToLibrary(records({song("s1", "One", {"ar1"}, "al1")}), false);
  manager().addSongsToLibrary(records({song("s2", "Two", {"ar1"}, "al2")}), false);
  settle();
  EXPECT_TRUE(hasRow("s1"));
  EXPECT_TRUE(hasRow("s2"));
  // Only the artist and album rows wait. The songs themselves were stored during the fetch, as the
  // two checks above show.
  EXPECT_FALSE(hasRow("ar1"));
  EXPECT_FALSE(hasRow("al1"));

  announce(Value{{"status", "success"}});
  settle();
  EXPECT_EQ(songCount("ar1"), "2");
  EXPECT_TRUE(hasRow("al1"));
  EXPECT_TRUE(hasRow("al2"));
  EXPECT_FALSE(manager().isSyncing());
  // Both writes done: the sync completes and announces its state once more.
  EXPECT_EQ(successPosts(), 2);
  EXPECT_EQ(sync.syncState(), MyLibrarySyncStateSuccess);
}

TEST_F(LocalChangesTest, AnnouncementsWithoutAStatusChangeNothing) {
  // The four cases are a null userInfo, an empty object, an empty status and a status that is a
  // number instead of text.
  for (const Value& info : {Value(), Value::object(), Value{{"status", ""}}, Value{{"status", 1}}}) {
    announce(info);
    EXPECT_FALSE(manager().isSyncing()) << info.dump();
  }
  // Nothing pending: a finished sync only clears the flag.
  announce(Value{{"status", "syncing"}});
  // "syncing" turns the flag on just as "fetching" does in the test before.
  EXPECT_TRUE(manager().isSyncing());
  announce(Value{{"status", "failed"}});
  settle();
  EXPECT_FALSE(manager().isSyncing());
  // With no artists or albums held back there is no write to complete, so the end of the sync is
  // not announced again as a success.
  EXPECT_EQ(successPosts(), 0);
}

TEST_F(LocalChangesTest, RemovalsLowerArtistCountsAndDropEmptyAlbums) {
  manager().addSongsToLibrary(records({song("s1", "One", {"ar1"}, "al1"), song("s2", "Two", {"ar1"}, "al1"),
                                       song("s3", "Three", {"ar2"}, "al2")}),
                              true);
  settle();
  // The whole stored record is handed over for removal, while the call further down works from
  // bare ids.
  manager().removeSongsFromLibrary(records({*manager().getSingleSong("s1")}), true);
  settle();
  EXPECT_FALSE(hasRow("s1"));
  // Two songs of ar1 less the removed s1 leaves "1".
  EXPECT_EQ(songCount("ar1"), "1");
  EXPECT_TRUE(hasRow("al1"));  // s2 still names it

  // The unknown id stands beside a real one and must not keep s3 from being removed.
  manager().getAndRemoveSongsFromLibrary(Value::array({"s3", "unknown"}), false);
  settle();
  EXPECT_FALSE(hasRow("s3"));
  EXPECT_FALSE(hasRow("al2"));
  // s3 was the last song of ar2, so no count of "0" is left behind.
  EXPECT_EQ(songCount("ar2"), "<none>");

  // Ids the library does not hold change nothing.
  manager().getAndRemoveSongsFromLibrary(Value::array({"nope", 5}), false);
  settle();
  // The list held an id without a row and a number in place of an id; neither may disturb the
  // remaining song.
  EXPECT_TRUE(hasRow("s2"));
}

TEST_F(LocalChangesTest, RemovingAnAlbumTakesItsSongsOrOnlyItsRow) {
  Value album = albumRecord("alX", "Album X");
  // The album carries its songs in "list". Adding it stores those songs along with the album row,
  // and removing the same record takes both away again.
  album["list"] = records({song("x1", "X1", {"arX"}, "alX"), song("x2", "X2", {"arX"}, "alX")});
  manager().addAlbumToLibrary(album);
  settle();
  EXPECT_TRUE(hasRow("x1"));
  EXPECT_TRUE(hasRow("alX"));
  manager().removeAlbumFromLibrary(album);
  settle();
  EXPECT_FALSE(hasRow("x1"));
  EXPECT_FALSE(hasRow("x2"));
  EXPECT_FALSE(hasRow("alX"));

  // Here no songs are attached to the album, so adding and removing concern its row alone.
  manager().addAlbumOnly(albumRecord("alY", "Only the album"));
  settle();
  manager().removeAlbumFromLibrary(albumRecord("alY", "Only the album"));
  settle();
  EXPECT_FALSE(hasRow("alY"));
}

TEST_F(LocalChangesTest, AlbumRowsAreRebuiltFromLibrarySongsOncePerInstallation) {
  // Writing through db() goes round the manager, which is what brings albums along in the other
  // tests. The row for al2 must therefore come from updateAlbumDBOnLaunch().
  db().addSongsToDB(records({song("s1", "One", {"ar1"}, "al1"), song("s2", "Two", {"ar1"}, "al2")}), true);
  db().addAlbumsToDB(records({albumRecord("al1", "Saved by the user")}), true);
  manager().updateAlbumDBOnLaunch();
  settle();
  EXPECT_TRUE(hasRow("al1"));
  EXPECT_TRUE(hasRow("al2"));
  // The album the user saved stays saved.
  EXPECT_EQ(manager().getExplicitIdsforAlbums(), Value::array({"al1"}));
  // This stored flag marks the rebuild as done and makes it a one-time step.
  EXPECT_TRUE(platform::UserDefaults::standard().boolean(MyLibraryManager::kAlbumDBUpdatedKey));
  EXPECT_TRUE(manager().resetSyncData());

  // Song s1 still names al1, so a second rebuild would bring the row back. That it stays away
  // after the next launch call shows the rebuild did not run again.
  manager().removeOnlyAlbumFromLibrary(Value("al1"));
  settle();
  manager().updateAlbumDBOnLaunch();
  settle();
  EXPECT_FALSE(hasRow("al1"));
}

}  // namespace
}  // namespace melvo::test
