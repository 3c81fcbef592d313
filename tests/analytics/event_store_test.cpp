// The event store: rows and their columns, the duplicate filter, the schema and its migration,
// the overflow rule, damaged files, bad details, and bursts flushed from one thread or two.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "analytics_fixture.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;
using platform::SqliteDatabase;

class EventStoreTest : public AnalyticsTest {
 protected:
  void log(const std::optional<std::string>& event, const std::optional<std::string>& detail = std::string("d")) {
    quietStore().logStat(event, detail, std::string("logged In"), std::string("free"), std::string("Online"));
  }
  void fillRows(int n) {
    auto db = SqliteDatabase::open(dbPath());
    ASSERT_TRUE(db);
    platform::SqliteTransaction tx(*db);
    auto ins = db->prepare("INSERT INTO stats(event, songid, ts) VALUES(?, ?, ?)");
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(ins.reset());
      ASSERT_TRUE(ins.bindAll(std::string("bulk"), std::to_string(i), std::int64_t{i}));
      ASSERT_TRUE(ins.run());
    }
    ASSERT_TRUE(tx.commit());
  }
};

TEST_F(EventStoreTest, RowsCarryEveryColumn) {
  world().advance(0.25);
  log(std::string("iphone:click;"), std::string(R"({"bot_src":{"entity_id":"x1"}})"));
  world().advance(0.25);
  AppData::getSingleton().setMelvoAppState(2);
  log(std::string("iphone:view;"), std::string("s1"));

  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].event, "iphone:click;");
  EXPECT_EQ(r[0].songid, R"({"bot_src":{"entity_id":"x1"}})");
  EXPECT_EQ(r[0].state, "logged In");
  EXPECT_EQ(r[0].promode, "free");
  EXPECT_EQ(r[0].connection_state, "Online");
  EXPECT_EQ(r[0].app_state, "foreground");
  EXPECT_EQ(r[0].tz, "UTC");
  EXPECT_EQ(r[1].app_state, "background");
  EXPECT_LT(r[0].id, r[1].id);
  // Milliseconds since 1970.
  EXPECT_EQ(r[0].ts, static_cast<std::int64_t>((1767225600.0 + 0.25) * 1000));
  EXPECT_EQ(r[1].ts - r[0].ts, 250);
}

TEST_F(EventStoreTest, MissingOrEmptyTextsAreStoredAsDataUnknown) {
  quietStore().logStat(std::nullopt, std::nullopt, std::nullopt, std::string(""), std::nullopt);
  world().advance(1);
  quietStore().logStat(std::string(""), std::string(""), std::string("logged Out"), std::nullopt, std::string(""));
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  for (const auto& row : r) {
    EXPECT_EQ(row.event, "data_unknown");
    EXPECT_EQ(row.songid, "data_unknown");
    EXPECT_EQ(row.promode, "data_unknown");
    EXPECT_EQ(row.connection_state, "data_unknown");
  }
  EXPECT_EQ(r[0].state, "data_unknown");
  EXPECT_EQ(r[1].state, "logged Out");
}

TEST_F(EventStoreTest, DuplicateFilterWorksOnWholeSeconds) {
  struct Step {
    double advance;
    std::optional<std::string> event, detail;
  };
  // The clock starts on a whole second.
  const Step steps[] = {
      {0.0, "e", "d"},           // first event of the process: never filtered
      {0.5, "e", "d"},           // same pair, same second: dropped
      {0.0, "e", "other"},       // another detail in the same second: kept
      {0.0, "e", "other"},       // dropped
      {0.6, "e", "other"},       // next whole second: kept
      {0.0, std::nullopt, "x"},  // a missing event never equals
      {0.0, std::nullopt, "x"},
  };
  for (const auto& s : steps) {
    world().advance(s.advance);
    log(s.event, s.detail);
  }
  auto names = eventNames();
  EXPECT_EQ(names, (std::vector<std::string>{"e", "e", "e", "data_unknown", "data_unknown"}));
}

// Details of every size are compared whole: one over the cap is stored as "data_unknown" but is
// still told apart from another of the same length.
TEST_F(EventStoreTest, DuplicateFilterComparesWholeDetailsOfAnySize) {
  const std::size_t over = MelvoAnalytics::kMaxDetailBytes + 1;
  const std::string bigA(over, 'a');
  std::string bigB = bigA;
  bigB.back() = 'b';  // same length, last byte differs
  std::string bigC = bigA;
  bigC.front() = 'c';  // same length, first byte differs
  struct Step {
    double advance;
    std::string detail;
    const char* stored;  // nullptr: dropped as a duplicate
  };
  const Step steps[] = {
      {0.0, "d1", "d1"},
      {0.0, "d1", nullptr},          // equal, same second
      {0.0, "d2", "d2"},             // unequal, same length
      {0.0, bigA, "data_unknown"},   // over the cap
      {0.2, bigA, nullptr},          // equal over the cap, same second
      {0.0, bigB, "data_unknown"},   // unequal over the cap, same length
      {0.0, bigC, "data_unknown"},
      {0.0, bigC, nullptr},
      {0.0, "d2", "d2"},             // the small one again after a large one
      {0.0, "d2", nullptr},
      {0.0, bigC, "data_unknown"},
      {0.9, bigC, "data_unknown"},   // next whole second
  };
  std::vector<std::string> expected;
  for (const auto& s : steps) {
    world().advance(s.advance);
    log(std::string("e"), s.detail);
    if (s.stored != nullptr) expected.emplace_back(s.stored);
  }
  std::vector<std::string> stored;
  for (const auto& row : rows()) stored.push_back(row.songid.value_or("<null>"));
  EXPECT_EQ(stored, expected);
}

TEST_F(EventStoreTest, FreshInstallCreatesTheTableAndLeavesTheVersionAlone) {
  log(std::string("first"));
  store().flush();
  auto db = SqliteDatabase::open(dbPath());
  for (const char* column : {"id", "event", "songid", "ts", "state", "promode", "connection_state", "app_state", "tz"}) {
    EXPECT_TRUE(db->columnExists("stats", column)) << column;
  }
  EXPECT_FALSE(platform::UserDefaults::standard().exists(UserData::kCurrentAppVersionKey));
  EXPECT_EQ(store().getDBCount(), 1);
}

TEST_F(EventStoreTest, MigratesAnOlderSchemaOnAVersionChange) {
  {
    // A table of an older release: no app_state and no tz, two rows waiting.
    auto db = SqliteDatabase::open(dbPath());
    ASSERT_TRUE(db->exec(
        "CREATE TABLE stats(id INTEGER PRIMARY KEY AUTOINCREMENT, event VARCHAR(255), songid VARCHAR(255), ts LONG, "
        "state VARCHAR(255), promode VARCHAR(255), connection_state VARCHAR(255))"));
    ASSERT_TRUE(db->exec("INSERT INTO stats(event, songid, ts, state, promode, connection_state) "
                         "VALUES('old', 'data_unknown', 5, 'logged Out', 'free', 'Online')"));
  }
  platform::UserDefaults::standard().set(UserData::kCurrentAppVersionKey, "8.5");

  log(std::string("new"));
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].event, "old");
  EXPECT_EQ(r[0].tz, std::nullopt);
  EXPECT_EQ(r[0].app_state, std::nullopt);
  EXPECT_EQ(r[1].event, "new");
  EXPECT_EQ(r[1].tz, "UTC");
  EXPECT_EQ(r[1].app_state, "foreground");
  EXPECT_EQ(UserData::getAppVersion(), AppData::getAppVersion());
}

TEST_F(EventStoreTest, SameVersionDoesNotLookForColumns) {
  {
    auto db = SqliteDatabase::open(dbPath());
    ASSERT_TRUE(db->exec("CREATE TABLE stats(id INTEGER PRIMARY KEY AUTOINCREMENT, event VARCHAR(255), "
                         "songid VARCHAR(255), ts LONG)"));
  }
  platform::UserDefaults::standard().set(UserData::kCurrentAppVersionKey, AppData::getAppVersion());
  store().flush();
  auto db = SqliteDatabase::open(dbPath());
  EXPECT_FALSE(db->columnExists("stats", "tz"));
}

TEST(EventStoreSeedTest, StarterFileTakesTheMigrationPath) {
  // A resources folder whose starter database already holds an (empty) stats table.
  fs::path resources = fs::temp_directory_path() / ("melvo_seed_" + std::to_string(::getpid()));
  fs::remove_all(resources);
  fs::create_directories(resources / "seed");
  {
    auto seed = SqliteDatabase::open(resources / "seed" / "statsDb.sql");
    ASSERT_TRUE(seed->exec("CREATE TABLE stats(id INTEGER PRIMARY KEY AUTOINCREMENT, event VARCHAR(255), "
                           "songid VARCHAR(255), ts LONG)"));
  }
  {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.resourcesDir = resources;
    TestWorld w(options);
    ApiHosts::setApiServerHostName("http://127.0.0.1:9");
    auto& store = MelvoAnalytics::sharedAnalytics();
    store.setUploadTimerEnabled(false);
    store.logStat(std::string("e"), std::string("d"), std::string("logged Out"), std::string("free"),
                  std::string("Online"));
    EXPECT_EQ(store.getDBCount(), 1);
    EXPECT_EQ(UserData::getAppVersion(), AppData::getAppVersion());
    auto r = readRows(store.databasePath());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].tz, "UTC");
  }
  fs::remove_all(resources);
}

TEST_F(EventStoreTest, OverflowRuleDropsEverythingFrom3001Rows) {
  struct Case {
    int rows;
    std::int64_t after;
  };
  for (const Case& c : {Case{3000, 3000}, Case{3001, 0}}) {
    SCOPED_TRACE(c.rows);
    tw.reinstall();
    installFakes();
    quietStore().flush();
    fillRows(c.rows);
    EXPECT_EQ(store().getDBCount(), c.rows);
    store().checkToRemoveDBOnDataOverflow();
    EXPECT_EQ(store().getDBCount(), c.after);
    // The store goes on working after the file was made afresh.
    log(std::string("after"));
    EXPECT_EQ(store().getDBCount(), c.after + 1);
  }
}

TEST_F(EventStoreTest, DamagedFileIsMadeAfreshAndTheAppGoesOn) {
  {
    std::ofstream out(dbPath(), std::ios::binary);
    for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(i * 131 + 7));
  }
  log(std::string("survivor"));
  EXPECT_EQ(store().getDBCount(), 1);
  EXPECT_EQ(store().recreationCount(), 1);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].event, "survivor");
}

TEST_F(EventStoreTest, FileDamagedWhileOpenIsMadeAfreshOnTheNextStatement) {
  log(std::string("before"));
  store().flush();
  {
    // Overwrite everything after the header page while the connection is open.
    std::fstream f(dbPath(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    for (int i = 0; i < 20000; ++i) f.put(static_cast<char>(0xa5));
  }
  world().advance(1);
  log(std::string("after"));
  store().flush();
  EXPECT_GE(store().recreationCount(), 1);
  auto names = eventNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "after");
}

// Events logged while the store is busy are inserted together; they keep their order, and
// store work queued between them (here the overflow rule) still comes between them.
TEST_F(EventStoreTest, BurstsKeepTheirOrderAroundOtherStoreWork) {
  quietStore().flush();
  fillRows(3001);
  for (int i = 0; i < 50; ++i) log(std::string("before"), std::to_string(i));
  store().checkToRemoveDBOnDataOverflow();
  for (int i = 0; i < 50; ++i) log(std::string("after"), std::to_string(i));
  auto r = rows();
  ASSERT_EQ(r.size(), 50u) << "the rows logged before the rule went with the old file";
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(r[i].event, "after");
    EXPECT_EQ(r[i].songid, std::to_string(i));
  }
}

TEST_F(EventStoreTest, BurstAfterDamageGoesWholeIntoTheNewFile) {
  log(std::string("before"));
  store().flush();
  {
    std::fstream f(dbPath(), std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < 20000; ++i) f.put(static_cast<char>(0x5a));
  }
  for (int i = 0; i < 30; ++i) log(std::string("burst"), std::to_string(i));
  auto r = rowsNamed("burst");
  EXPECT_GE(store().recreationCount(), 1);
  ASSERT_EQ(r.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(r[i].songid, std::to_string(i));
}

// The store starts inserting with a turn's first event, but the turn's events are committed
// together when the turn ends; a read that waits for the store closes the batch early, and
// events logged after it go into the next one.
TEST_F(EventStoreTest, ATurnsEventsAreCommittedTogetherWhenItEnds) {
  quietStore().flush();
  for (int i = 0; i < 70; ++i) log(std::string("turn"), std::to_string(i));
  EXPECT_TRUE(readRows(dbPath()).empty()) << "nothing is committed before the turn ends";
  EXPECT_EQ(store().getDBCount(), 70);
  for (int i = 70; i < 75; ++i) log(std::string("turn"), std::to_string(i));
  EXPECT_EQ(readRows(dbPath()).size(), 70u);
  world().runUntilIdle();  // the turn ends
  auto r = rows();
  ASSERT_EQ(r.size(), 75u);
  for (int i = 0; i < 75; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].event, "turn");
    EXPECT_EQ(r[i].songid, std::to_string(i));
    EXPECT_EQ(r[i].state, "logged In");
    EXPECT_EQ(r[i].promode, "free");
    EXPECT_EQ(r[i].connection_state, "Online");
    EXPECT_EQ(r[i].app_state, "foreground");
    EXPECT_EQ(r[i].tz, "UTC");
    EXPECT_EQ(r[i].ts, r[0].ts);
    if (i > 0) {
      EXPECT_GT(r[i].id, r[i - 1].id);
    }
  }
}

// Events of a turn that is still open when the app shuts down are not lost.
TEST_F(EventStoreTest, AnOpenTurnsEventsSurviveTheShutdown) {
  quietStore().flush();
  for (int i = 0; i < 40; ++i) log(std::string("late"), std::to_string(i));
  tw.restart();
  installFakes();
  EXPECT_EQ(readRows(dbPath()).size(), 40u);
}

// A row the table refuses fails the turn's transaction; the others are then stored one by
// one, in order, wherever the refused row stood among them.
TEST_F(EventStoreTest, ARowTheTableRefusesLosesOnlyItself) {
  for (int bad : {0, 5, 31, 32, 38}) {
    SCOPED_TRACE(bad);
    quietStore().flush();
    {
      auto db = SqliteDatabase::open(dbPath());
      ASSERT_TRUE(db);
      ASSERT_TRUE(db->exec("DELETE FROM stats"));
      ASSERT_TRUE(db->exec("DROP TRIGGER IF EXISTS refuse"));
      ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON stats WHEN NEW.songid = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    for (int i = 0; i < 40; ++i) log(std::string("row"), i == bad ? std::string("bad") : std::to_string(i));
    auto r = rows();
    ASSERT_EQ(r.size(), 39u);
    std::size_t at = 0;
    for (int i = 0; i < 40; ++i) {
      if (i == bad) continue;
      EXPECT_EQ(r[at++].songid, std::to_string(i));
    }
    world().advance(1);  // the next case's first row is no duplicate of this one's
  }
}

TEST_F(EventStoreTest, BadDetailsAreStoredWithoutHarm) {
  const std::string huge(MelvoAnalytics::kMaxDetailBytes + 1, 'x');
  const std::string notJson = "{\"unterminated\": [1, 2";
  const std::string binary("\xff\xfe\x00\x01 text", 8);
  log(std::string("huge"), huge);
  log(std::string("notjson"), notJson);
  log(std::string("binary"), binary);
  log(std::string("justunder"), std::string(MelvoAnalytics::kMaxDetailBytes, 'y'));
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].songid, "data_unknown");
  EXPECT_EQ(r[1].songid, notJson);
  EXPECT_EQ(r[2].songid, binary);
  EXPECT_EQ(r[3].songid->size(), MelvoAnalytics::kMaxDetailBytes);
}

TEST_F(EventStoreTest, InsertsFromManyThreadsAllLand) {
  quietStore();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 25; ++i) {
        store().logStat(std::string("t") + std::to_string(t), std::to_string(i), std::string("s"), std::string("p"),
                        std::string("c"));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(store().getDBCount(), 100);
}

// A flush returns with every event logged before it committed, in order: written on the
// flushing thread when the queue is idle, or after the store work queued before it (here the
// overflow rule, queued mid-burst, with the events before it written by the store's thread).
TEST_F(EventStoreTest, AFlushLeavesEveryEarlierEventCommittedInOrder) {
  struct Case {
    int rows;
    bool storeWorkMidway;
  };
  const Case cases[] = {{1, false},  {31, false}, {32, false}, {33, false}, {200, false},
                        {501, false}, {2, true},  {40, true},  {200, true}, {1100, true}};
  quietStore().flush();
  const fs::path journal = fs::path(dbPath().string() + "-journal");  // there while a transaction writes
  int logged = 0;  // fewer than the overflow rule's 3001 in all
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows" << (c.storeWorkMidway ? ", store work midway" : ""));
    for (int i = 0; i < c.rows; ++i) {
      if (c.storeWorkMidway && i == c.rows / 2) store().checkToRemoveDBOnDataOverflow();
      log(std::string("flushed"), std::to_string(logged++));
    }
    store().flush();
    EXPECT_FALSE(fs::exists(journal)) << "no transaction is left open";
    auto r = readRows(dbPath());
    ASSERT_EQ(r.size(), static_cast<std::size_t>(logged));
    for (int i = 0; i < logged; ++i) ASSERT_EQ(r[i].songid, std::to_string(i));
  }
  world().runUntilIdle();  // the turns' closes find nothing left to write
  EXPECT_EQ(store().getDBCount(), logged);
}

// Two threads log bursts and flush at once: neither loses an event, and each one's events keep
// their order.
TEST_F(EventStoreTest, BurstsFlushedFromTwoThreadsKeepEachThreadsOrder) {
  quietStore().flush();
  constexpr int kBursts = 40;
  constexpr int kPerBurst = 45;
  auto burst = [this](const std::string& event, int b) {
    for (int i = 0; i < kPerBurst; ++i) {
      store().logStat(event, std::to_string(b * kPerBurst + i), std::string("s"), std::string("p"),
                      std::string("c"));
    }
    store().flush();
  };
  std::thread other([&] {
    for (int b = 0; b < kBursts; ++b) burst("other", b);
  });
  for (int b = 0; b < kBursts; ++b) burst("main", b);
  other.join();
  for (const char* event : {"main", "other"}) {
    SCOPED_TRACE(event);
    auto r = rowsNamed(event);
    ASSERT_EQ(r.size(), static_cast<std::size_t>(kBursts * kPerBurst));
    for (int i = 0; i < kBursts * kPerBurst; ++i) ASSERT_EQ(r[i].songid, std::to_string(i));
  }
}

}  // namespace
}  // namespace melvo::test
