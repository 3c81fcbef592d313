// The store's writers: rows, explicit marks, artist counts, payloads of the updated post.
#include <gtest/gtest.h>

#include <thread>

#include "library_fixture.h"
#include "platform/runtime/dispatch.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

using Writes = LibraryTest;

// Two of the three songs are new here, s1 and s3, while s2 already has a row. The post must still
// list the whole batch in its given order, since it names what was handed in, not what was
// inserted. With exactly one new row the post has another shape, which the next test covers.
TEST_F(Writes, SongBatchInsertsNewRowsAndReportsEveryIdOfTheBatch) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s2", "Two")}), false));
  // Takes the post of the first add out of the recording, so that the size check further down
  // counts the batch's post alone.
  updates();

  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One"), songRecord("s2", "Two"), songRecord("s3", "Three")}),
                                false));
  EXPECT_EQ(rowCount(), 3);
  EXPECT_EQ(intColumn("explicit", "s2"), 0);
  EXPECT_EQ(intColumn("explicit", "s1"), 0);
  EXPECT_EQ(intColumn("type", "s1"), LibraryEntityType::Song);
  EXPECT_EQ(textColumn("parent_id", "s1"), "al1");
  EXPECT_EQ(textColumn("primary_artist_id", "s1"), "ar1");
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (Value{{"type", "song"}, {"id", {"s1", "s2", "s3"}}}));

  // The explicit add re-marks the existing row; when nothing is new nothing is posted.
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s2", "Two")}), true));
  // The mark goes 0 to 1 on a row that gained no duplicate and changed no id. That change is
  // written to the table but announced to nobody, so an observer can't rely on the post to learn
  // of a new mark.
  EXPECT_EQ(intColumn("explicit", "s2"), 1);
  EXPECT_TRUE(updates().empty());
  // A non-explicit add never clears the mark.
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s2", "Two")}), false));
  EXPECT_EQ(intColumn("explicit", "s2"), 1);
}

// s1 has a row and s2 does not, so the second add inserts one row. The post then carries
// songToAdd, and its value is s1, the first item handed in, although s2 is the song that was
// inserted. Whoever reads songToAdd must not take it for the new row.
TEST_F(Writes, OneInsertedRowNamesTheFirstItemOfTheBatch) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  updates();
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One"), songRecord("s2", "Two")}), false));
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].value("songToAdd", ""), "s1");
}

// Each writer is given an argument it can't use: an empty list, a bare text where a list belongs,
// an empty object, an empty list in place of an album list, and a record without an id. The two
// calls without a checked result are covered by the row count and the empty list of posts.
TEST_F(Writes, EmptyArgumentsWriteNothing) {
  EXPECT_FALSE(db().addSongsToDB(Value::array(), true));
  EXPECT_FALSE(db().addSongsToDB(Value("s1"), true));
  EXPECT_FALSE(db().addAlbum(Value::object(), true));
  EXPECT_FALSE(db().addAlbumToDB(Value::array()));
  EXPECT_FALSE(db().insertOrUpdatePlaylistToDB(Value::object()));
  EXPECT_FALSE(db().updateSongToDB(Value{{"title", "no id"}}));
  db().addArtistsToDB(Value::array(), true, nullptr);
  db().addShowsToMyLibrary(Value::array());
  // A count of 0 also shows that the query ran, because rowCount gives -1 when it can't read the
  // table.
  EXPECT_EQ(rowCount(), 0);
  EXPECT_TRUE(updates().empty());
}

TEST_F(Writes, NewRowsTakeTheRowNumbersSqliteGives) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One"), songRecord("s2", "Two")}), true));
  // s2 holds number 2 and has the highest number in the table when it goes. That is the case that
  // matters: a plain SQLite rowid would be the highest remaining number plus one, so s3 would get
  // 2 again. With AUTOINCREMENT it gets 3.
  ASSERT_TRUE(db().removeSongsFromDB(records({songRecord("s2", "Two")}), true));
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s3", "Three")}), true));
  // AUTOINCREMENT never reuses the number of the deleted row.
  EXPECT_EQ(intColumn("seqnum", "s1"), 1);
  // A gap between 1 and 3 is correct. Code that orders by seqnum may rely on later rows having
  // larger numbers, but not on the numbers being consecutive.
  EXPECT_EQ(intColumn("seqnum", "s3"), 3);
}

TEST_F(Writes, RemovalPostsTheRemovedIdsAsOneNestedList) {
  ASSERT_TRUE(db().addVideosToDB(records({videoRecord("v1", "V1"), videoRecord("v2", "V2")}), true));
  EXPECT_EQ(intColumn("type", "v1"), LibraryEntityType::Video);
  updates();
  ASSERT_TRUE(db().removeVideosFromDB(records({videoRecord("v1", "V1"), videoRecord("v2", "V2")}), false));
  EXPECT_EQ(rowCount(), 0);
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  // The id list is wrapped once more than in an insert's post: [["v1","v2"]] here, against
  // ["s1","s2","s3"] for added songs. The action key tells the two apart, so a reader has to check
  // it before walking the ids.
  EXPECT_EQ(posted[0], (Value{{"type", "video"}, {"id", Value::array({Value::array({"v1", "v2"})})}, {"action", "remove"}}));
}

TEST_F(Writes, UpdateRewritesNameImageAndRecord) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  Value changed = songRecord("s1", "Uno");
  changed["image"] = "https://img.example/new.jpg";
  // A key without a column check of its own. It is read back through getSingleSong, so the test
  // fails if an update touches the name and image columns but leaves the stored record as it was.
  changed["extra"] = 7;
  ASSERT_TRUE(db().updateSongToDB(changed));
  EXPECT_EQ(textColumn("name", "s1"), "Uno");
  EXPECT_EQ(textColumn("image_url", "s1"), "https://img.example/new.jpg");
  EXPECT_EQ(db().getSingleSong("s1")->value("extra", 0), 7);
}

// The version is set between the two adds, so s1 is written without one and s2 with it. The first
// check expects the key to be absent altogether, not present with an empty value.
TEST_F(Writes, StoredSongsCarryTheSongObjectVersionWhenOneIsSet) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  EXPECT_FALSE(db().getSingleSong("s1")->contains(MyLibraryDB::kSongObjectVersionKey));
  Value version = "4";
  UserData::singleton().setSong_version(&version);
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s2", "Two")}), true));
  EXPECT_EQ(db().getSingleSong("s2")->value(MyLibraryDB::kSongObjectVersionKey, ""), "4");
}

// Walks one artist through its whole life. A row has two reasons to stay: the follow mark and the
// number of songs that refer to it. The steps build on each other, so their order matters: follow,
// count a song, store the song, unfollow, then remove the song's share.
TEST_F(Writes, ArtistCountsFollowTheirSongsAndTheFollowMark) {
  // Followed explicitly: count 0, mark 1.
  db().addArtistsToDB(records({artistRecord("ar1", "Ann")}), true, nullptr);
  EXPECT_EQ(intColumn("song_count", "ar1"), 0);
  EXPECT_EQ(intColumn("explicit", "ar1"), 1);
  EXPECT_EQ(textColumn("image_url", "ar1"), "https://img.example/ar1.jpg");
  EXPECT_EQ(textColumn("songblob", "ar1"), std::nullopt);
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  // An artist post has an empty id list even though ar1 was just written. Observers learn only
  // that artists changed and have to read the store for the rest.
  EXPECT_EQ(posted[0], (Value{{"type", "artist"}, {"id", Value::array()}}));

  // A new song of it counts once; the artist without a row is handed back.
  Value song = songRecord("s1", "One", {"ar1", "ar2"});
  // This has to come before the song is stored. With s1 still lacking a row, ar1 goes from 0 to 1;
  // after addSongsToDB the same call would leave ar1 at 0. The returned list holds only ar2, ready
  // to be passed to addArtistsToDB.
  Value missing = db().checkExistingArtistsInDB(records({artistRecord("ar1", "Ann"), artistRecord("ar2", "Bo")}), song);
  EXPECT_EQ(ids(missing), std::vector<std::string>{"ar2"});
  EXPECT_EQ(intColumn("song_count", "ar1"), 1);
  db().addArtistsToDB(missing, false, nullptr);
  EXPECT_EQ(intColumn("song_count", "ar2"), 1);  // first made by a song without a count
  ASSERT_TRUE(db().addSongsToDB(records({song}), true));
  // Once the song has a row it no longer counts.
  EXPECT_TRUE(db().checkExistingArtistsInDB(records({artistRecord("ar1", "Ann")}), song).empty());
  // Still 1, not 2: checking the same song again must not count it twice.
  EXPECT_EQ(intColumn("song_count", "ar1"), 1);

  // Unfollowing keeps an artist a song still refers to; the song's removal then deletes it.
  db().removeArtistsFromDB(Value::array({"ar1"}), true);
  EXPECT_EQ(intColumn("explicit", "ar1"), 0);
  EXPECT_EQ(intColumn("song_count", "ar1"), 1);
  // With false the call takes away one song's share instead of the follow mark. Both artists go
  // from 1 to 0, and as neither is followed by now, both rows are deleted. The call works from the
  // ids alone; the row of s1 is still in the table.
  db().removeArtistsFromDB(Value::array({"ar1", "ar2"}), false);
  EXPECT_EQ(intColumn("song_count", "ar1"), std::nullopt);
  EXPECT_EQ(intColumn("song_count", "ar2"), std::nullopt);
}

TEST_F(Writes, ArtistCountsComeFromTheCountTableAndNeverGoBelowZero) {
  Value counts{{"ar1", "3"}};
  // The table gives counts as text, and "3" is stored as 3. ar2 has no entry in it, so it falls
  // back to 1, the count of an artist first made by a song.
  db().addArtistsToDB(records({artistRecord("ar1", "Ann"), artistRecord("ar2", "Bo")}), false, &counts);
  EXPECT_EQ(intColumn("song_count", "ar1"), 3);
  EXPECT_EQ(intColumn("song_count", "ar2"), 1);
  Value more{{"ar1", "2"}};
  // For an artist that has a row the table's number is added, not put in its place: 3 + 2 = 5. The
  // same call sets the follow mark.
  db().addArtistsToDB(records({artistRecord("ar1", "Ann")}), true, &more);
  EXPECT_EQ(intColumn("song_count", "ar1"), 5);
  EXPECT_EQ(intColumn("explicit", "ar1"), 1);

  // A followed artist no song refers to: a song removal leaves its count at 0, so the
  // unfollow can still delete it.
  db().addArtistsToDB(records({artistRecord("ar3", "Cy")}), true, nullptr);
  // Subtracting one from 0 would give -1, and a later unfollow that looks for a count of 0 would
  // then miss the row. The row survives this step because ar3 is still followed.
  db().removeArtistsFromDB(Value::array({"ar3"}), false);
  EXPECT_EQ(intColumn("song_count", "ar3"), 0);
  db().removeArtistsFromDB(Value::array({"ar3"}), true);
  EXPECT_EQ(intColumn("song_count", "ar3"), std::nullopt);
}

TEST_F(Writes, AlbumMarkIsTheLastWritersFlagAndCleanupKeepsAlbumsWithChildren) {
  ASSERT_TRUE(db().addAlbumToDB(records({albumRecord("al1", "Saved"), albumRecord("al2", "Other")})));
  EXPECT_EQ(intColumn("explicit", "al1"), 1);
  EXPECT_EQ(textColumn("primary_artist_name", "al1"), "Artist ar1");
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (Value{{"type", "album"}, {"id", {"al1", "al2"}}}));

  // Writing al1 again with false takes its mark from 1 to 0. Songs behave differently: for them a
  // later add without the mark leaves it set.
  db().addAlbumsToDB(records({albumRecord("al1", "Saved")}), false);
  EXPECT_EQ(intColumn("explicit", "al1"), 0);

  // The video names al1 as its album and so becomes its child. al2 gets none, which makes the two
  // albums differ in the cleanup below.
  ASSERT_TRUE(db().addVideosToDB(records({videoRecord("v1", "Clip", "al1")}), true));
  updates();
  // The returned list is empty although al2 is deleted, so the result can't be used to find out
  // which albums went.
  EXPECT_EQ(db().deleteAlbumsIfNecessary(Value::array({"al1", "al2"})), Value::array());
  EXPECT_EQ(intColumn("type", "al1"), LibraryEntityType::Album);
  EXPECT_EQ(intColumn("type", "al2"), std::nullopt);
  posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  // The post names both albums that were handed in, including al1, which stayed. It has no action
  // key either, so it reads like an insert's post.
  EXPECT_EQ(posted[0], (Value{{"type", "album"}, {"id", {"al1", "al2"}}}));

  // A direct removal takes a bare id and does not look at children: al1 goes while v1 still names
  // it as its album.
  EXPECT_TRUE(db().removeAlbumFromDB(Value("al1")));
  EXPECT_EQ(intColumn("type", "al1"), std::nullopt);
}

// The row's id, name and artist come from the episode's more_info: show_id gives sh1, show_title
// gives the name, and the artist map gives Host. The stored record is the episode itself, which is
// why getSingleShow("sh1") returns a record whose id is e1.
TEST_F(Writes, SavedEpisodeIsStoredAsItsShow) {
  Value episode = episodeRecord("e1", "sh1", "The Show");
  episode["more_info"]["artistMap"] = {{"artists", {{{"id", "a"}, {"name", "Host"}}}}};
  ASSERT_TRUE(db().addShowToMyLibrary(episode));
  EXPECT_EQ(rowCount(), 1);
  EXPECT_EQ(intColumn("type", "sh1"), LibraryEntityType::Show);
  EXPECT_EQ(textColumn("name", "sh1"), "The Show");
  EXPECT_EQ(textColumn("primary_artist_name", "sh1"), "Host");
  EXPECT_EQ(db().getSingleShow("sh1")->value("id", ""), "e1");
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (Value{{"type", "show"}, {"id", {"sh1"}}}));

  // A second save of the show rewrites only its record.
  db().addShowsToMyLibrary(records({showRecord("sh1", "Renamed")}));
  EXPECT_EQ(textColumn("name", "sh1"), "The Show");
  EXPECT_EQ(db().getSingleShow("sh1")->value("title", ""), "Renamed");

  // The removal resolves the episode the same way as the save did, so passing e1's record deletes
  // the row sh1.
  EXPECT_TRUE(db().removeShowFromDB(episode));
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(Writes, PlaylistsStoreTheirContentsAndTimes) {
  Value withSongs = playlistRecord("p2", "Mixed");
  withSongs["more_info"] = {{"song_count", "2"}};
  // Replacing more_info above dropped the ready-made contents text, so the ids can come only from
  // this list of songs: x1 and x2 become "x1,x2".
  withSongs["list"] = records({songRecord("x1", "A"), songRecord("x2", "B")});
  // The text and the record without an id are skipped without failing the batch, and the post
  // names only the two playlists that were written.
  db().addPlaylistsToDB(records({playlistRecord("p1", "Road", 1700000000.4), Value("junk"), withSongs,
                                 Value{{"title", "no id"}}}));
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (Value{{"type", "playlist"}, {"id", {"p1", "p2"}}}));
  EXPECT_EQ(MyLibraryDB::getContentsForPlaylist(*db().getSinglePlaylist("p2")), "x1,x2");
  // The time arrives as the text "1700000000.400000" and the column keeps its whole seconds.
  EXPECT_EQ(intColumn("last_modified_ts", "p1"), 1700000000);

  // The sync list gives whole seconds without a decimal point; a playlist without its own time
  // reads as now.
  Value sync = db().getAllPlaylistForSync();
  ASSERT_EQ(sync.size(), 2u);
  EXPECT_EQ(sync[0], (Value{{"id", "p1"}, {"ts", "1700000000"}}));
  // This is the test world's clock at the start. It moves only when the test advances it, so the
  // ten seconds below turn 1767225600 into 1767225610.
  EXPECT_EQ(sync[1]["ts"], "1767225600");

  world().advance(10.0);
  ASSERT_TRUE(db().insertOrUpdatePlaylistToDB(playlistRecord("p2", "Mixed again")));
  EXPECT_EQ(textColumn("name", "p2"), "Mixed again");
  EXPECT_EQ(intColumn("last_modified_ts", "p2"), 1767225610);
  updates();

  // An unknown id must neither create a row nor post. The known id then does post, so the silence
  // here is not just a method that never posts.
  db().updatePlaylistPlayedTimestamp("missing");
  EXPECT_TRUE(updates().empty());
  db().updatePlaylistPlayedTimestamp("p1");
  EXPECT_EQ(db().getSinglePlaylist("p1")->value("played_ts", 0.0), 1767225610.0);
  EXPECT_EQ(updates().size(), 1u);

  EXPECT_TRUE(db().removePlaylistFromDB(playlistRecord("p1", "Road")));
  EXPECT_EQ(db().getIdsforEntryType(LibraryEntityType::Playlist), Value::array({"p2"}));
}

TEST_F(Writes, PurgeEmptiesTheTableAndDropsBothCopies) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  ASSERT_TRUE(db().addVideosToDB(records({videoRecord("v1", "V")}), true));
  db().getSongsFromDB();
  db().getMediaFromDB(70);
  // Both copies have to be loaded first. Otherwise the checks after the purge would pass for a
  // store that had never filled them.
  ASSERT_TRUE(db().songsLoaded() && db().videosLoaded());
  updates();
  ASSERT_TRUE(db().purgeMyLibraryDB());
  EXPECT_FALSE(db().songsLoaded());
  EXPECT_FALSE(db().videosLoaded());
  EXPECT_EQ(rowCount(), 0);
  // Reads once more after the purge: the songs must come from the emptied table, not from the copy
  // that was loaded before it.
  EXPECT_TRUE(db().getSongsFromDB().empty());
  auto posted = updates();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (Value{{"type", ""}, {"id", Value::array()}}));
}

TEST_F(Writes, UpdatedPostArrivesOnTheMainThreadAfterTheWriterReturned) {
  auto queue = platform::DispatchQueue::serial("test.writer");
  // The write is finished before the observer below is added. The observer can see the post only
  // if its delivery waits for the main loop, so a post sent straight from the writer's thread
  // would leave seenOn unset.
  queue->sync([&] { db().addSongsToDB(records({songRecord("s1", "One")}), true); });
  std::thread::id seenOn;
  auto token = world().notifications().addObserver(MyLibraryDB::kUpdatedNotification, nullptr,
                                                   [&](const platform::Notification&) {
                                                     seenOn = std::this_thread::get_id();
                                                   });
  // A default-made thread id stands for no thread, so this says that the observer has not run yet.
  EXPECT_EQ(seenOn, std::thread::id());
  world().runUntilIdle();
  EXPECT_EQ(seenOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace melvo::test
