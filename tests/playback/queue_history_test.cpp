// The queue history store: newest first, at most 100, duplicates folded, numbered names, cards,
// damaged files and concurrent writers.
#include <fstream>
#include <thread>

#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/user_defaults.h"
#include "playback_fixture.h"

namespace melvo::test {
namespace {

// Tests build entries with entry() or queueEntry(), store them, call settle() and then compare two
// views: storedIds() is the list the store answers with, rowCount() is what the database holds.
// The two can differ, so several tests check both.
class QueueHistoryTest : public PlaybackTest {
 protected:
  QueueHistoryManager& store() { return QueueHistoryManager::getSingleton(); }

  // Stamps the entry before moving the clock on by 1.0, so entries built in a row get t, t+1 and
  // t+2, and "newest first" has a single right answer.
  HistoryObjectPtr entry(int type, const std::string& id, const std::string& name, Value songList = Value()) {
    auto e = HistoryObject::make();
    e->type = type;
    e->entryId = id;
    e->name = name;
    e->songs = std::move(songList);
    e->timestamp = world().clock().now();
    world().advance(1.0);
    return e;
  }
  HistoryObjectPtr queueEntry(const std::string& id, const std::string& name, std::initializer_list<const char*> songIds) {
    // Songs carry only a type, an id and an empty image, so two lists built here differ by their
    // ids alone.
    Value list = Value::array();
    for (const char* s : songIds) list.push_back(Value{{"type", "song"}, {"id", s}, {"image", ""}});
    return entry(HistoryEntryType::Queue, id, name, list);
  }
  std::vector<std::string> storedIds() {
    std::vector<std::string> out;
    for (const auto& e : store().getQueueHistory()) out.push_back(e->entryId);
    return out;
  }
  std::int64_t rowCount() {
    // Pending writes are finished first, then the rows are counted through a separate connection.
    // If the count yields no row the result is -1, which cannot be mistaken for an empty table.
    store().drain();
    auto db = platform::SqliteDatabase::open(platform::Sandbox::current().documents() / QueueHistoryManager::kDatabaseFile);
    auto st = db->prepare("select count(*) from queues");
    return st.step() == platform::SqliteStatement::Step::Row ? st.columnInt64(0) : -1;
  }
  void settle() {
    // The drain comes first, so that whatever the writes hand to the main loop is already waiting
    // when the loop is run.
    store().drain();
    world().runUntilIdle();
  }
};

TEST_F(QueueHistoryTest, EntriesOfEveryKindNewestFirstAcrossARestart) {
  store().storeToDB(entry(HistoryEntryType::Album, "al", "Album"));
  store().storeToDB(entry(HistoryEntryType::Song, "so", "Song"));
  auto radio = entry(HistoryEntryType::Radio, "Calm", "Calm");
  radio->stationType = RadioMode::Featured;
  store().storeToDB(radio);
  store().storeToDB(queueEntry("q1", "Mine", {"a", "b"}));
  settle();
  EXPECT_EQ(storedIds(), strings({"q1", "Calm", "so", "al"}));
  restart();
  EXPECT_EQ(storedIds(), strings({"q1", "Calm", "so", "al"}));
  // The cards are read after the restart, so the queue's two songs and the radio entry's station
  // type must have survived being written and loaded again.
  const auto cards = store().getRecentlyPlayedEntries();
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].data.value("listname", ""), "Mine");
  ASSERT_TRUE(cards[0].mixedQ);
  EXPECT_EQ(cards[0].mixedQ->songs.size(), 2u);
  EXPECT_EQ(cards[1].data.value("featured_station_type", ""), "featured");
}

TEST_F(QueueHistoryTest, TheHundredAndFirstStoreDropsTheOldest) {
  // Ids run from al0 to al100, one more than the limit. Storing al100 pushes out al0, which leaves
  // al1 as the oldest; the row count shows that its row goes too.
  for (int i = 0; i < 101; ++i) store().storeToDB(entry(HistoryEntryType::Album, "al" + std::to_string(i), "A"));
  settle();
  const auto ids = storedIds();
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids.front(), "al100");
  EXPECT_EQ(ids.back(), "al1");
  EXPECT_EQ(rowCount(), 100);
}

TEST_F(QueueHistoryTest, StoringAnIdAgainReplacesTheOlderEntry) {
  store().storeToDB(entry(HistoryEntryType::Album, "al", "First"));
  store().storeToDB(entry(HistoryEntryType::Song, "so", "Song"));
  store().storeToDB(entry(HistoryEntryType::Album, "al", "Again"));
  settle();
  // The repeated id takes the place of its newest store, not of its first: "al" was stored before
  // and after "so", and now stands ahead of it with the later name.
  EXPECT_EQ(storedIds(), strings({"al", "so"}));
  EXPECT_EQ(store().getQueueHistory()[0]->name, "Again");
  EXPECT_EQ(rowCount(), 2);
}

// The older queue goes when it holds every song of the newer one, even if it is the longer of the
// two: A {1,2,3} gives way to B {1,2}. The opposite case does not fold: B {1,2} lies wholly inside
// the newer C {1,2,9}, yet it stays.
TEST_F(QueueHistoryTest, AQueueContainedInANewerOneIsFolded) {
  store().storeToDB(queueEntry("A", "A", {"1", "2", "3"}));
  store().storeToDB(queueEntry("B", "B", {"1", "2"}));  // B's songs all in A: A goes
  settle();
  EXPECT_EQ(storedIds(), strings({"B"}));
  store().storeToDB(queueEntry("C", "C", {"1", "2", "9"}));  // B lacks 9: both stay
  settle();
  EXPECT_EQ(storedIds(), strings({"C", "B"}));
  EXPECT_EQ(rowCount(), 2);
}

TEST_F(QueueHistoryTest, AnEmptyEntryDeletesNothing) {
  store().storeToDB(queueEntry("A", "A", {"1"}));
  store().storeToDB(entry(HistoryEntryType::Album, "al", "Album"));
  // Every song of an empty list is trivially found in any other list, so a plain containment check
  // would let this entry fold away queue A. The album before it has no song list at all and must
  // not remove anything either.
  store().storeToDB(entry(HistoryEntryType::Queue, "E", "Empty", Value::array()));
  auto noId = entry(HistoryEntryType::Radio, "", "Station");
  noId->stationType = RadioMode::Song;
  store().storeToDB(noId);
  settle();
  EXPECT_EQ(storedIds(), strings({"", "E", "al", "A"}));
  // The entry without an id is listed but never written.
  EXPECT_EQ(rowCount(), 3);
  // The restarted store lists what the rows hold, so the entry without an id disappears here while
  // the other three return in the same order.
  restart();
  EXPECT_EQ(storedIds(), strings({"E", "al", "A"}));
}

TEST_F(QueueHistoryTest, SameNamedQueuesAreNumbered) {
  // The three song lists share no id. With overlapping songs the queues could fold into each other
  // and there would be fewer names left to number.
  store().storeToDB(queueEntry("q1", "Road", {"1"}));
  store().storeToDB(queueEntry("q2", "Road", {"2"}));
  auto named = queueEntry("q3", "Road", {"3"});
  named->displayName = "Kept";
  store().storeToDB(named);
  settle();
  const auto history = store().getQueueHistory();
  ASSERT_EQ(history.size(), 3u);
  // Newest first puts q1 at index 2. It keeps the plain name, the second "Road" gets the number 2,
  // and q3 keeps the display name it already had when it was stored.
  EXPECT_EQ(history[2]->displayName, "Road");
  EXPECT_EQ(history[1]->displayName, "Road (2)");
  EXPECT_EQ(history[0]->displayName, "Kept");
}

TEST_F(QueueHistoryTest, StoringAnnouncesTheUpdateAfterTheWrite) {
  // Recording starts before the store call, so the single expected notification covers everything
  // that this one store announces.
  world().notifications().startRecording();
  store().storeToDB(entry(HistoryEntryType::Album, "al", "A"));
  settle();
  ASSERT_EQ(world().notifications().recorded().size(), 1u);
  EXPECT_EQ(world().notifications().recorded()[0].name, QueueHistoryManager::kUpdatedNotification);
}

TEST_F(QueueHistoryTest, IdsWithQuotesAndWildcardsAreMatchedExactly) {
  store().storeToDB(entry(HistoryEntryType::Album, "a\"b", "Quote"));
  store().storeToDB(entry(HistoryEntryType::Album, "a%", "Percent"));
  store().storeToDB(entry(HistoryEntryType::Album, "x\" OR 1=1 --", "Injection"));
  settle();
  EXPECT_EQ(store().getQueuesCount("a\"b"), 1);
  // Pasted into the text of a statement, this id would close the quote and turn the condition into
  // one that matches every row. The two entries left over show that it is compared as a plain
  // value.
  store().removeObjWithId("x\" OR 1=1 --");
  EXPECT_EQ(storedIds(), strings({"a%", "a\"b"}));
  EXPECT_EQ(rowCount(), 2);
}

TEST_F(QueueHistoryTest, RemoveAndClear) {
  store().storeToDB(entry(HistoryEntryType::Playlist, "p1", "P"));
  store().storeToDB(entry(HistoryEntryType::Album, "al", "A"));
  settle();
  // No settle() is needed after a removal or a clear: the list is expected to change at once, and
  // rowCount() drains the store before it counts.
  store().removeObjWithId("p1");
  EXPECT_EQ(storedIds(), strings({"al"}));
  EXPECT_EQ(rowCount(), 1);
  EXPECT_TRUE(store().clearQueueHistory());
  // A cleared history is reported as no value, not as a value holding an empty list.
  EXPECT_FALSE(store().getQueues().has_value());
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(QueueHistoryTest, TwoWritersAtOnceLoseNothing) {
  // Two writers with 30 entries each make 60, well below the limit of 100, so a missing entry
  // cannot be put down to trimming.
  constexpr int kEach = 30;
  auto write = [&](const std::string& prefix) {
    for (int i = 0; i < kEach; ++i) {
      // Built by hand because entry() reads and advances the test world's clock, which both
      // threads would then share. Timestamps repeat between the writers, "t0" and "m0" having the
      // same one, but the prefixes keep the ids distinct.
      auto e = HistoryObject::make();
      e->type = HistoryEntryType::Album;
      e->entryId = prefix + std::to_string(i);
      e->name = prefix;
      e->timestamp = 1767225600.0 + i;
      store().storeToDB(e);
    }
  };
  store();  // created on this thread
  std::thread other([&] { write("t"); });
  write("m");
  other.join();
  settle();
  EXPECT_EQ(store().getQueueHistory().size(), 2u * kEach);
  EXPECT_EQ(rowCount(), 2 * kEach);
  restart();
  EXPECT_EQ(store().getQueueHistory().size(), 2u * kEach);
}

TEST_F(QueueHistoryTest, BadRowsAreSkippedOrKeptWithoutTheBadPart) {
  store().storeToDB(queueEntry("good", "Good", {"1"}));
  settle();
  {
    // The rows are written past the store, and the inner block ends this connection before the
    // restart loads them.
    auto db = platform::SqliteDatabase::open(platform::Sandbox::current().documents() / QueueHistoryManager::kDatabaseFile);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("INSERT INTO queues(songsblob, stored_time, entityid, queueblob) VALUES(NULL, 5, NULL, '{}')"));
    ASSERT_TRUE(db->exec("INSERT INTO queues(songsblob, stored_time, entityid, queueblob) VALUES(X'7B5B', 6, '', '{}')"));
    ASSERT_TRUE(
        db->exec("INSERT INTO queues(songsblob, stored_time, entityid, queueblob) VALUES(X'5B7B', 7, 'badsongs', 'nope')"));
  }
  restart();
  const auto history = store().getQueueHistory();
  // The rows with a NULL and an empty entityid are skipped. The third has an id, so it is kept
  // although neither of its blobs is usable, and its song list comes back null. Its stored_time of
  // 7 places it behind "good".
  EXPECT_EQ(storedIds(), strings({"good", "badsongs"}));
  EXPECT_TRUE(history[1]->songs.is_null());
  EXPECT_EQ(history[0]->songs.size(), 1u);
}

TEST_F(QueueHistoryTest, ADamagedDatabaseIsSetAsideAndTheHistoryStartsEmpty) {
  store().storeToDB(entry(HistoryEntryType::Album, "al", "A"));
  settle();
  // The restart is done in two steps, with wire() called later, so that the file can be
  // overwritten before a store opens it again.
  tw.restart();
  const auto path = tw.root() / "Documents" / QueueHistoryManager::kDatabaseFile;
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << std::string(4096, 'x');
  }
  wire();
  // The new store has to be usable as well as empty: "b" is written to a fresh database and read
  // back after another restart, while the old file remains beside it with ".damaged" added to its
  // name.
  EXPECT_TRUE(store().getQueueHistory().empty());
  store().storeToDB(entry(HistoryEntryType::Album, "b", "B"));
  settle();
  restart();
  EXPECT_EQ(storedIds(), strings({"b"}));
  EXPECT_TRUE(std::filesystem::exists(path.string() + ".damaged"));
}

TEST_F(QueueHistoryTest, UpdateNeededRewritesQueueSongsCompactlyOnce) {
  Value full = Value::array({song("a"), song("b")});
  store().storeToDB(entry(HistoryEntryType::Queue, "q", "Q", full));
  settle();
  restart();
  // Without the default set, a restart leaves the full song records alone and does not create the
  // default.
  EXPECT_TRUE(store().getQueueHistory()[0]->songs[0].contains("more_info"));
  EXPECT_FALSE(platform::UserDefaults::standard().exists(QueueHistoryManager::kUpdateNeededDefault));
  platform::UserDefaults::standard().set(QueueHistoryManager::kUpdateNeededDefault, true);
  restart();
  settle();
  // With the default set, each song shrinks to its id and image. The default is then false, so the
  // next start has nothing to rewrite.
  EXPECT_EQ(store().getQueueHistory()[0]->songs[0], (Value{{"id", "a"}, {"image", "http://127.0.0.1:1/art/a.jpg"}}));
  EXPECT_FALSE(platform::UserDefaults::standard().boolean(QueueHistoryManager::kUpdateNeededDefault));
  // The row itself now holds the compact list.
  store().drain();
  auto db = platform::SqliteDatabase::open(platform::Sandbox::current().documents() / QueueHistoryManager::kDatabaseFile);
  auto st = db->prepare("select songsblob from queues where entityid = 'q'");
  ASSERT_EQ(st.step(), platform::SqliteStatement::Step::Row);
  const auto bytes = st.columnBlob(0);
  EXPECT_EQ(Value::parse(bytes.begin(), bytes.end()),
            Value::parse(R"([{"id":"a","image":"http://127.0.0.1:1/art/a.jpg"},{"id":"b","image":"http://127.0.0.1:1/art/b.jpg"}])"));
}

TEST_F(QueueHistoryTest, RadioSongFollowsRightsAndDownloads) {
  auto radio = HistoryObject::getRadioPlayerHistoryObject();
  radio->type = HistoryEntryType::Radio;
  radio->radioSong = Value{{"id", "s"}, {"localmediapath", "s.mp3"}, {"cachestate", 3}};
  // The new record has a title but no local path. The radio song takes the title and keeps its own
  // path, so a refresh does not lose track of the downloaded file.
  store().updateYourSongs(Value{{"s", {{"id", "s"}, {"title", "fresh"}}}});
  EXPECT_EQ(radio->radioSong.value("title", ""), "fresh");
  EXPECT_EQ(radio->radioSong.value("localmediapath", ""), "s.mp3");
  EXPECT_EQ(store().getAllSongPids(), strings({"s"}));
  // Removal clears the radio song itself, and its id disappears from the collected song ids with
  // it.
  store().songRightsChanged(1, "s", true, Value::object());
  EXPECT_TRUE(radio->radioSong.is_null());
  EXPECT_TRUE(store().getSongPids().empty());
}

}  // namespace
}  // namespace melvo::test
