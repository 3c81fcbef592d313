// The resume bookmarks store: play states, the kept parent id, trimming by insertion order,
// the parent reads, the notification's info and ids that hold quotes.
#include <filesystem>
#include <fstream>

#include "platform/storage/sandbox.h"
#include "playback/bookmark_manager.h"
#include "playback_fixture.h"

namespace melvo::test {
namespace {

// Reaches the store through the shared accessor on each call and keeps no reference, so calls made
// after restart() go to whatever the accessor returns then.
class BookmarkManagerTest : public PlaybackTest {
 protected:
  BookmarkManager& store() { return BookmarkManager::sharedManager(); }
  // The order matters: drain() lets the store's own queue finish, and that work may hand blocks to
  // the main queue, which runUntilIdle() then runs. The other way round could leave those blocks
  // waiting.
  void settle() {
    store().drain();
    world().runUntilIdle();
  }
  // Gives the user info of the store's notifications in the order they were recorded. It sees
  // nothing unless startRecording() was called before the writes.
  std::vector<Value> posted() {
    std::vector<Value> out;
    for (const auto& n : world().notifications().recorded()) {
      if (n.name == BookmarkManager::kUpdateMediaUINotification) out.push_back(n.userInfo);
    }
    return out;
  }
};

TEST_F(BookmarkManagerTest, PlayStateFollowsTheWritesAndSurvivesARestart) {
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateNone);
  EXPECT_EQ(store().getPlayStateForBookmarkEntry(""), BookmarkPlayStateNone);
  // -1 stands for "no row", which keeps it apart from the 0 that a completed entry returns further
  // down.
  EXPECT_EQ(store().getElapsedTimeForBookmarkEntry("ep1"), -1);

  store().createOrUpdateBookmarkEntryForMedia("ep1", "show1", 42.5, 1000.0, false);
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateStarted);
  EXPECT_DOUBLE_EQ(store().getElapsedTimeForBookmarkEntry("ep1"), 42.5);

  store().setElapsedTime(90, "ep1");
  EXPECT_DOUBLE_EQ(store().getElapsedTimeForBookmarkEntry("ep1"), 90);

  // Completing an entry also puts its elapsed time back from 90 to 0.
  store().setCompletedPlayingForMedia("ep1");
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateCompleted);
  EXPECT_EQ(store().getElapsedTimeForBookmarkEntry("ep1"), 0);

  // The queued writes must be finished before the restart, so that the state read after it can
  // only have come from what was stored.
  settle();
  restart();
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateCompleted);
  store().deleteBookmarkEntry("ep1");
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateNone);
}

TEST_F(BookmarkManagerTest, WritesWithoutIdsDoNothing) {
  store().createOrUpdateBookmarkEntryForMedia("ep1", "", 1, 1, false);
  store().createOrUpdateBookmarkEntryForMedia("", "show1", 1, 1, false);
  store().updateBookmarkEntryForMedia("", "show1");
  EXPECT_EQ(store().getAllBookmarkEntryForParent("show1"), Value::array());
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateNone);
}

TEST_F(BookmarkManagerTest, ASecondWriteKeepsTheFirstParentAndStampsNow) {
  world().advance(500);
  store().updateBookmarkEntryForMedia("ep1", "show1");
  // This write hits the row already made under show1. Elapsed time and played time are replaced by
  // 12 and 700, while the parent stays show1, so show2 has no rows.
  store().createOrUpdateBookmarkEntryForMedia("ep1", "show2", 12, 700, false);
  EXPECT_EQ(store().getAllBookmarkEntryForParent("show2"), Value::array());
  const Value rows = store().getAllBookmarkEntryForParent("show1");
  ASSERT_EQ(rows.size(), 1u);
  // A row is an object with the media id as its one key and the columns under it as text, so the
  // number 12 reads back as "12.0".
  EXPECT_EQ(rows[0]["ep1"]["elapsed"], "12.0");
  EXPECT_EQ(store().getLastPlayedTimeStampForParent("show1"), 700);
}

TEST_F(BookmarkManagerTest, ParentReadsInTableOrderAndTheLatestPlayedTimeAsANumber) {
  EXPECT_EQ(store().getLastPlayedTimeStampForParent("show1"), -1);
  store().createOrUpdateBookmarkEntryForMedia("a", "show1", 1, 10.0, false);
  store().createOrUpdateBookmarkEntryForMedia("b", "show1", 2, 9.5, true);
  // A row of another parent with a much later time: it must neither appear in show1's rows nor
  // raise show1's latest time to 99.
  store().createOrUpdateBookmarkEntryForMedia("c", "other", 3, 99.0, false);
  const Value rows = store().getAllBookmarkEntryForParent("show1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].contains("a"));
  EXPECT_TRUE(rows[1].contains("b"));
  EXPECT_EQ(rows[1]["b"]["is_complete"], "1");
  // The id is already the key of the row and is not repeated among its columns.
  EXPECT_FALSE(rows[1]["b"].contains("id"));
  // "9.5" sorts after "10.0" as text; the later time wins.
  EXPECT_DOUBLE_EQ(store().getLastPlayedTimeStampForParent("show1"), 10.0);
}

TEST_F(BookmarkManagerTest, TrimKeepsTheNewestInsertsWhateverTheirPlayTime) {
  // Inserted first but with the latest play time of all. Together with the kKeptRows entries of
  // the loop that makes one row too many, so the trim has to drop exactly one.
  store().createOrUpdateBookmarkEntryForMedia("first", "show", 0, 1e9, false);
  for (int i = 1; i <= BookmarkManager::kKeptRows; ++i) {
    // The play times rise from 1, so m1 has the earliest. A trim ordered by play time would drop
    // m1 and keep "first", the reverse of what is expected.
    store().createOrUpdateBookmarkEntryForMedia("m" + std::to_string(i), "show", 0, i, false);
  }
  store().trimBookmarksDB();
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("first"), BookmarkPlayStateNone);
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("m1"), BookmarkPlayStateStarted);
  EXPECT_EQ(store().getAllBookmarkEntryForParent("show").size(), static_cast<size_t>(BookmarkManager::kKeptRows));
}

TEST_F(BookmarkManagerTest, NotificationsCarryTheIdAndTheNonNullColumnsOnTheMainQueue) {
  world().notifications().startRecording();
  store().createOrUpdateBookmarkEntryForMedia("ep1", "show1", 5, 20, false);
  store().setCompletedPlayingForMedia("ep1");
  store().deleteBookmarkEntry("ep1");
  store().notifyUIAboutBookmarkEntry("ep1");   // no row any more: nothing posted
  store().setElapsedTime(3, "never-stored");   // no row: nothing posted
  // Finishes the store's work without running the main queue, which is what lets the next check
  // tell the two queues apart.
  store().drain();
  EXPECT_TRUE(posted().empty());  // posted on the main queue, not the store's
  world().runUntilIdle();
  const auto infos = posted();
  // Of the five calls only the create and the completion post. The delete adds nothing, nor do the
  // two calls for ids without a row.
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0], (Value{{"id", "ep1"}, {"elapsed", "5.0"}, {"last_played", "20.0"}, {"is_complete", "0"}}));
  EXPECT_EQ(infos[1]["is_complete"], "1");
  EXPECT_EQ(infos[1]["elapsed"], "0.0");
}

TEST_F(BookmarkManagerTest, IdsHoldingQuotesAreStoredAndFoundLikeAnyOther) {
  // Placed between quotes in SQL text, this id would read as a condition that is true for each
  // row. The delete below would then take "plain" along, which is why that row is checked
  // afterwards.
  const std::string id = "ep' OR '1'='1";
  store().createOrUpdateBookmarkEntryForMedia("plain", "show'", 1, 1, false);
  store().createOrUpdateBookmarkEntryForMedia(id, "show'", 7, 2, false);
  EXPECT_DOUBLE_EQ(store().getElapsedTimeForBookmarkEntry(id), 7);
  EXPECT_EQ(store().getAllBookmarkEntryForParent("show'").size(), 2u);
  store().deleteBookmarkEntry(id);
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("plain"), BookmarkPlayStateStarted);
  EXPECT_EQ(store().getPlayStateForBookmarkEntry(id), BookmarkPlayStateNone);
}

TEST_F(BookmarkManagerTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
  // Written before the store first opens in this World.
  std::ofstream(platform::Sandbox::current().documents() / BookmarkManager::kDatabaseFile, std::ios::trunc)
      << "not a database at all, just some bytes long enough to look like a header.....";
  // The first use of the store in this test, so this is where it meets the damaged file. It must
  // still end up with an open database that takes writes.
  ASSERT_TRUE(store().databaseOpen());
  store().createOrUpdateBookmarkEntryForMedia("ep1", "show1", 1, 1, false);
  EXPECT_EQ(store().getPlayStateForBookmarkEntry("ep1"), BookmarkPlayStateStarted);
}

}  // namespace
}  // namespace melvo::test
