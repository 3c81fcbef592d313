// The downloaded-song store: rows written and read back, the in-memory copy kept in step with
// the table, the older file gaining its time columns, and the player's lookup through the port.
#include <gtest/gtest.h>

#include <thread>

#include "content/song_util.h"
#include "content/video_refreshers.h"
#include "library/cached_song_db.h"
#include "library/library_install.h"
#include "library_fixture.h"
#include "playback/playback_ports.h"
#include "platform/storage/sandbox.h"

namespace melvo::test {
namespace {

using platform::SqliteDatabase;
using platform::SqliteStatement;

// Drives the downloaded-song store through its own calls and checks the rows behind it over a
// second SQLite connection to the same file. The store can answer from the table or from a copy in
// memory, and isCacheDirty() tells whether the next read has to go to the table. A test that
// checks the copy therefore calls getSongs() first to load it, then writes, then reads again. Rows
// counted through the second connection show what reached the file, whatever the copy says.
class CachedSongDBTest : public LibraryTest {
 protected:
  // Looked up on each call and not kept, so after a restart of the world it gives the new world's
  // store.
  CachedSongDB& store() { return world().service<CachedSongDB>(); }

  // Opens on first use and then stays open for the rest of the test. Being a separate connection,
  // it can also hold a lock against the store's writes.
  SqliteDatabase& songsFile() {
    if (!songsFile_) songsFile_ = SqliteDatabase::open(store().databasePath());
    return *songsFile_;
  }
  // Gives -1 when the query cannot be prepared or stepped, so a failed read is not mistaken for an
  // empty table, which gives 0.
  std::int64_t songRows() {
    auto s = songsFile().prepare("SELECT count(*) FROM cachedsongs");
    return s && s.step() == SqliteStatement::Step::Row ? s.columnInt64(0) : -1;
  }
  // Stores a song and marks it downloaded to `file`.
  void download(const std::string& id, const std::string& file) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(store().storeToDB(songRecord(id, "Title " + id), ""));
    // A full path goes in, but the record keeps the last part: "/var/media/one.mp4" reads back as
    // "one.mp4".
    store().updateCachePathAndState(id, CacheState::Cached, "/var/media/" + file);
  }

  std::unique_ptr<SqliteDatabase> songsFile_;
};

TEST_F(CachedSongDBTest, EmptyStoreAnswersNeutrally) {
  EXPECT_TRUE(store().isOpen());
  // Nothing has been read yet, so the copy starts out dirty.
  EXPECT_TRUE(store().isCacheDirty());
  EXPECT_TRUE(store().getsongPids().empty());
  EXPECT_EQ(store().getSongs(), Value::array());
  // An unknown id gives a null Value, not an empty object, so callers test for null.
  EXPECT_TRUE(store().getSingleSong("s1").is_null());
  EXPECT_EQ(store().countDownloadedSongs(), 0);
  EXPECT_EQ(store().getPendingSongsCount(), 0);
}

TEST_F(CachedSongDBTest, StoredSongReadsBackWithItsExtraKeysAsPending) {
  Value song = songRecord("s1", "First");
  song["more_info"]["label"] = "Label One";
  ASSERT_TRUE(store().storeToDB(song, "s1.mp4"));
  EXPECT_EQ(songRows(), 1);

  const Value record = store().getSingleSong("s1");
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(SongUtil::getIdForSong(record), "s1");
  EXPECT_EQ(SongUtil::getNameForSong(record), "First");
  EXPECT_EQ(record["more_info"]["album_id"], "al1");
  EXPECT_EQ(SongUtil::getSavedCacheStateForSong(record), CacheState::Pending);
  EXPECT_EQ(record["localmediapath"], "s1.mp4");
  EXPECT_EQ(record["localimagepath"], CachedSongDB::kNoLocalImage);
  EXPECT_EQ(record["encpartial"], "YES");
  EXPECT_TRUE(record.contains("added_ts"));
  EXPECT_FALSE(record.contains("played_ts"));
  EXPECT_EQ(store().getPendingSongsCount(), 1);
  EXPECT_EQ(store().getsongPids(), std::vector<std::string>{"s1"});
  EXPECT_TRUE(store().getCachedSongPids().empty());
}

TEST_F(CachedSongDBTest, RefusedAndRepeatedStores) {
  // A song without an id is refused before it leaves a row.
  EXPECT_FALSE(store().storeToDB(songRecord("", "No id"), ""));
  EXPECT_EQ(songRows(), 0);

  ASSERT_TRUE(store().storeToDB(songRecord("s1", "First"), "a.mp4"));
  // Storing a known id again reports success but keeps the existing row: the path stays "a.mp4",
  // not "b.mp4".
  EXPECT_TRUE(store().storeToDB(songRecord("s1", "Renamed"), "b.mp4"));
  EXPECT_EQ(songRows(), 1);
  auto s = songsFile().prepare("SELECT song, localmediapath FROM cachedsongs WHERE songid = 's1'");
  ASSERT_EQ(s.step(), SqliteStatement::Step::Row);
  EXPECT_EQ(s.columnText(1), "a.mp4");
}

// Ids are values, never statement text: quotes and SQL in an id store and find their own row.
TEST_F(CachedSongDBTest, IdsWithQuotesAreStoredAndFound) {
  for (const std::string id : {"it's", "x' OR '1'='1", "a\"b"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(store().storeToDB(songRecord(id, "T"), ""));
    // The second store must recognise the id as present. Three ids stored twice each leave the 3
    // rows counted below.
    EXPECT_TRUE(store().storeToDB(songRecord(id, "T"), ""));
    EXPECT_EQ(SongUtil::getIdForSong(store().getSingleSong(id)), id);
  }
  EXPECT_EQ(songRows(), 3);
  EXPECT_TRUE(store().getSingleSong("other").is_null());
}

TEST_F(CachedSongDBTest, DownloadedSongsCountAndListFromTableAndMemory) {
  download("s1", "one.mp4");
  ASSERT_TRUE(store().storeToDB(songRecord("s2", "Two"), ""));
  ASSERT_TRUE(store().storeToDB(videoRecord("v1", "Video"), ""));
  store().updateCachePathAndState("v1", CacheState::Cached, "v1.mp4");

  // The first pass starts with no full read done. It ends with the copy loaded, as its last check
  // shows, so the second pass must get the same answers from memory.
  for (const char* pass : {"table", "memory"}) {
    SCOPED_TRACE(pass);
    // s1 and the video v1 both count as downloaded, while the library's id list on the next line
    // leaves the video out.
    EXPECT_EQ(store().countDownloadedSongs(), 2);
    EXPECT_EQ(store().getSongPidsForLibrary(), std::vector<std::string>{"s1"});
    EXPECT_EQ(ids(store().getPendingSongs()), std::vector<std::string>{"s2"});
    const Value record = store().getSingleSong("s1");
    EXPECT_EQ(record["localmediapath"], "one.mp4");
    EXPECT_EQ(SongUtil::getSavedCacheStateForSong(record), CacheState::Cached);
    // With true, only the downloaded s1 and v1 are listed; without it the pending s2 is included,
    // which makes 3.
    EXPECT_EQ(store().getSongs(true).size(), 2u);
    EXPECT_EQ(store().getSongs().size(), 3u);
    EXPECT_FALSE(store().isCacheDirty());
  }
}

TEST_F(CachedSongDBTest, WritesKeepTheMemoryCopyInStep) {
  download("s1", "one.mp4");
  ASSERT_TRUE(store().storeToDB(songRecord("s2", "Two"), ""));
  // Loads the copy. Without this the writes below would have no copy to keep in step.
  store().getSongs();
  ASSERT_FALSE(store().isCacheDirty());

  store().updateCacheState("s2", CacheState::Failed);
  EXPECT_FALSE(store().isCacheDirty());
  EXPECT_EQ(store().getSingleSong("s2")["cachestate"], "4");  // the copy holds text
  {
    // The block lets the statement go before the store writes again: a SELECT stopped on a row
    // keeps its read transaction open on this connection.
    auto s = songsFile().prepare("SELECT cachestate FROM cachedsongs WHERE songid = 's2'");
    ASSERT_EQ(s.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(s.columnInt64(0), 4);
  }

  store().updateImageLocalCache("s1", "/art/folder/s1.jpg");
  EXPECT_EQ(store().getSingleSong("s1")["localimagepath"], "s1.jpg");

  // The record passed has an empty title, so the id alone decides which song goes.
  store().removeSong(songRecord("s1", ""));
  EXPECT_FALSE(store().isCacheDirty());
  EXPECT_TRUE(store().getSingleSong("s1").is_null());

  // A write for a song the copy does not hold makes the next read go to the table.
  store().updateCacheState("absent", CacheState::Failed);
  EXPECT_TRUE(store().isCacheDirty());
}

// A write the file refuses (another connection holds it) must not show up in later reads.
TEST_F(CachedSongDBTest, FailedWriteLeavesTheCopyAgreeingWithTheTable) {
  download("s1", "one.mp4");
  // The copy has to be loaded before the writes fail, or there would be nothing that could drift
  // from the table.
  store().getSongs();
  {
    // Until the COMMIT, SQLite refuses writes from the store's own connection.
    ASSERT_TRUE(songsFile().exec("BEGIN EXCLUSIVE"));
    store().updateCacheState("s1", CacheState::Failed);
    store().removeSong(songRecord("s1", ""));
    EXPECT_FALSE(store().updateDB(songRecord("s1", "Changed")));
    ASSERT_TRUE(songsFile().exec("COMMIT"));
  }
  // The failed writes mark the copy dirty, so the next read fetches the untouched row: still
  // Cached, still "Title s1".
  EXPECT_TRUE(store().isCacheDirty());
  const Value record = store().getSingleSong("s1");
  EXPECT_EQ(SongUtil::getSavedCacheStateForSong(record), CacheState::Cached);
  EXPECT_EQ(SongUtil::getNameForSong(record), "Title s1");
}

TEST_F(CachedSongDBTest, DeletePendingAndPurge) {
  download("s1", "one.mp4");
  ASSERT_TRUE(store().storeToDB(songRecord("s2", "Two"), ""));
  store().getSongs();
  // Only s2 is pending. s1 was marked Cached and stays, both in the table and in the loaded copy.
  store().deletePendingSongs();
  EXPECT_EQ(songRows(), 1);
  EXPECT_EQ(ids(store().getSongs()), std::vector<std::string>{"s1"});

  store().purgeDB();
  EXPECT_EQ(songRows(), 0);
  EXPECT_TRUE(store().getSingleSong("s1").is_null());
  EXPECT_EQ(store().countDownloadedSongs(), 0);
}

TEST_F(CachedSongDBTest, UpdateRewritesMetadataAndExtraKeysOverrideColumns) {
  download("s1", "one.mp4");
  Value changed = songRecord("s1", "New title");
  changed["more_info"]["video_available"] = true;
  ASSERT_TRUE(store().updateSongObjectInDBFromUpdateManager(changed));
  // No row has this id, yet the update reports success. True means the write did not fail, not
  // that a row changed.
  EXPECT_TRUE(store().updateDB(songRecord("nobody", "x")));

  Value record = store().getSingleSong("s1");
  EXPECT_EQ(SongUtil::getNameForSong(record), "New title");
  EXPECT_EQ(record["more_info"]["video_available"], true);
  // Rewriting the metadata leaves the download's file name in place.
  EXPECT_EQ(record["localmediapath"], "one.mp4");

  // A record read back and written again carries "cachestate" in its extra keys, and that
  // value wins over the column on the next read.
  record["cachestate"] = "1";
  ASSERT_TRUE(store().updateDB(record));
  store().updateCacheState("other", 0);  // drops the copy, so the read below goes to the table
  EXPECT_EQ(store().getSingleSong("s1")["cachestate"], "1");
}

TEST_F(CachedSongDBTest, OlderFileGainsTheTimeColumns) {
  // The older table must be in place before the store first opens the file; the CREATE below would
  // fail if the table already existed.
  const auto path = world().service<platform::Sandbox>().documents() / CachedSongDB::kDatabaseFileName;
  {
    auto old = SqliteDatabase::open(path);
    ASSERT_TRUE(old->exec("CREATE TABLE cachedsongs (seqnum INTEGER PRIMARY KEY AUTOINCREMENT, songid VARCHAR(255) "
                          "UNIQUE, year VARCHAR(255), singers VARCHAR(255), album VARCHAR(255), label VARCHAR(255), "
                          "song VARCHAR(255), image VARCHAR(255), duration VARCHAR(255), music VARCHAR(255), "
                          "permaurl VARCHAR(255), starring VARCHAR(255), mediaurl VARCHAR(255), albumurl "
                          "VARCHAR(255), localmediapath VARCHAR(255), localimagepath VARCHAR(255), cachestate "
                          "INTEGER, misc VARCHAR(1024))"));
    // The misc text is not valid JSON. The record must still be built from the other columns.
    ASSERT_TRUE(old->exec("INSERT INTO cachedsongs(songid, song, cachestate, misc) VALUES('s9', 'Old', 3, '{bad')"));
  }
  EXPECT_TRUE(store().isOpen());
  const Value record = store().getSingleSong("s9");
  ASSERT_TRUE(record.is_object());
  EXPECT_FALSE(record.contains("added_ts"));
  EXPECT_EQ(store().countDownloadedSongs(), 1);
  auto s = songsFile().prepare("SELECT date_added_ts, last_played_ts FROM cachedsongs");
  ASSERT_EQ(s.step(), SqliteStatement::Step::Row);
  // SQLite reads NULL as 0.0 too, so this shows that the columns exist and hold no time, not which
  // of the two is stored.
  EXPECT_EQ(s.columnDouble(0), 0.0);
  EXPECT_EQ(s.columnDouble(1), 0.0);
}

TEST_F(CachedSongDBTest, UnCachedVersionDropsTheDownloadKeys) {
  Value song = songRecord("s1", "T");
  song["localmediapath"] = "a.mp4";
  song["localimagepath"] = "a.jpg";
  song["cachestate"] = 3;
  const Value plain = CachedSongDB::getUnCachedVersion(song);
  EXPECT_FALSE(plain.contains("localmediapath"));
  EXPECT_FALSE(plain.contains("localimagepath"));
  EXPECT_FALSE(plain.contains("cachestate"));
  // "cache_state" is a different key from the "cachestate" just removed, and it holds the number
  // 0, not text.
  EXPECT_EQ(plain["cache_state"], 0);
}

TEST_F(CachedSongDBTest, ThePlayerFindsDownloadsThroughThePort) {
  installLibrary(world());
  download("s1", "one.mp4");
  const Value found = playback_ports::getDownloadedSong("s1");
  EXPECT_EQ(found["localmediapath"], "one.mp4");
  // The test creates no media file, so a true answer here does not show that the file is on disk.
  EXPECT_TRUE(SongUtil::localPathExistsForSong(found));
  EXPECT_TRUE(playback_ports::getDownloadedSong("s2").is_null());
}

// Both video-data refreshers and a download finishing, at once on one song: each refresh
// changes only its own fields, so the download's state and file are never put back from an
// older read, and neither refresh loses the other's fields.
TEST_F(CachedSongDBTest, VideoRefreshesAndAFinishingDownloadInterleavedKeepEveryChange) {
  if (world().find<VideoRefreshStoresPort>() == nullptr) installLibrary(world());
  auto* stores = world().find<VideoRefreshStoresPort>();
  ASSERT_NE(stores, nullptr);
  constexpr int kSongs = 6;
  for (int n = 0; n < kSongs; ++n) ASSERT_TRUE(store().storeToDB(songRecord("v" + std::to_string(n), "Song"), ""));
  // The keys are dotted paths into the record: "more_info.shortie" ends up as
  // record["more_info"]["shortie"].
  const Value shortie{{"more_info.videos", Value::array({"clip"})},
                      {"more_info.shortie", Value{{"id", "sh"}}},
                      {"more_info.video_available", true}};
  const Value mappings{{"more_info.video_mappings", Value::array({"map"})}};
  std::thread first([&] {
    for (int round = 0; round < 20; ++round) {
      for (int n = 0; n < kSongs; ++n) {
        stores->mergeVideoFieldsIntoDownloadedSong("v" + std::to_string(n), shortie,
                                                   VideoFields::Videos | VideoFields::Shortie | VideoFields::VideoAvailable);
      }
    }
  });
  std::thread second([&] {
    for (int round = 0; round < 20; ++round) {
      for (int n = 0; n < kSongs; ++n) {
        // The mask names every field but the values hold only the mappings. Fields missing from
        // the values must be left alone, or the other thread's shortie would be lost.
        stores->mergeVideoFieldsIntoDownloadedSong("v" + std::to_string(n), mappings, VideoFields::All);
      }
    }
  });
  // The test's own thread is the third writer, finishing each download while both refreshers run.
  for (int n = 0; n < kSongs; ++n) {
    store().updateCachePathAndState("v" + std::to_string(n), CacheState::Cached, "/media/v" + std::to_string(n) + ".mp4");
  }
  // Both threads use locals of this test by reference, and the checks below need every merge
  // finished.
  first.join();
  second.join();
  for (const bool fromTable : {false, true}) {
    SCOPED_TRACE(fromTable ? "read from the table" : "read from the copy");
    // The restart drops the copy in memory, so the second pass shows what reached the file. The
    // stores pointer belongs to the world before it and is not used again.
    if (fromTable) tw.restart();
    for (int n = 0; n < kSongs; ++n) {
      const std::string id = "v" + std::to_string(n);
      const Value record = store().getSingleSong(id);
      ASSERT_TRUE(record.is_object()) << id;
      EXPECT_EQ(SongUtil::getSavedCacheStateForSong(record), CacheState::Cached) << id;
      EXPECT_EQ(record.value("localmediapath", ""), id + ".mp4");
      EXPECT_EQ(record["more_info"]["shortie"], (Value{{"id", "sh"}})) << id;
      EXPECT_EQ(record["more_info"]["video_mappings"], Value::array({"map"})) << id;
    }
  }
}

}  // namespace
}  // namespace melvo::test
