// Opening the library file: seed, missing file, older schema, damaged file; the regexp
// function; the type mapping; the column-name guard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "library/library_manager.h"
#include "library/sql_regexp.h"
#include "library_fixture.h"
#include "platform/runtime/log.h"
#include "platform/storage/sandbox.h"
#include "support/child_sandbox.h"
#include "support/log_capture.h"
#include "support/test_child.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;
using platform::SqliteDatabase;
using platform::SqliteStatement;

std::vector<std::string> columnsOf(SqliteDatabase& db) {
  std::vector<std::string> out;
  auto s = db.prepare("PRAGMA table_info(myLibrary)");
  while (s.step() == SqliteStatement::Step::Row) out.push_back(s.columnText(1).value_or(""));
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

const std::vector<std::string> kAllColumns = {
    "seqnum",     "id",         "type",       "name",     "parent_id", "parent_name",
    "primary_artist_id",        "primary_artist_name",    "date_added_ts", "last_modified_ts",
    "song_count", "explicit",   "year",       "language", "image_url", "songblob",
    "last_played_ts"};

// A store that can be opened after the test has put files in place.
class LibraryOpenTest : public WorldTest {
 protected:
  fs::path documents() { return world().service<platform::Sandbox>().documents(); }
  fs::path libraryFile() { return documents() / MyLibraryDB::kDatabaseFileName; }
  MyLibraryDB& open() { return world().service<MyLibraryDB>(); }
  // The store can take a song and give it back.
  void expectUsable(MyLibraryDB& db) {
    ASSERT_TRUE(db.isOpen());
    ASSERT_TRUE(db.addSongsToDB(records({songRecord("s1", "One")}), true));
    auto song = db.getSingleSong("s1");
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(song->value("title", ""), "One");
  }
};

TEST_F(LibraryOpenTest, FirstLaunchCopiesTheSeedWithTheFullTable) {
  ASSERT_TRUE(fs::exists(world().options().resourcesDir / MyLibraryDB::kSeedResource));
  MyLibraryDB& db = open();
  expectUsable(db);
  auto raw = SqliteDatabase::open(libraryFile());
  EXPECT_EQ(columnsOf(*raw), kAllColumns);
}

// Making the store leaves the file alone; its first call opens it. The facade asks for that on
// its own queue as soon as it is made, so the file is open without a call from its caller, and
// every call queued after finds it open.
TEST_F(LibraryOpenTest, TheFileOpensOnTheFirstCallAndTheFacadeOpensItOnItsQueue) {
  MyLibraryDB& db = open();
  EXPECT_FALSE(fs::exists(libraryFile()));
  auto& facade = world().service<MyLibraryManager>();
  facade.flush();
  EXPECT_TRUE(fs::exists(libraryFile()));
  expectUsable(db);
  EXPECT_EQ(facade.getSongCount(), 1);
}

TEST(LibraryOpenWithoutSeed, CreatesTheFullTableInANewFile) {
  fs::path noResources = fs::temp_directory_path() / ("melvo-no-seed-" + std::to_string(::getpid()));
  fs::create_directories(noResources);
  {
    platform::WorldSetup o;
    o.mode = platform::WorldMode::Deterministic;
    o.resourcesDir = noResources;
    TestWorld tw(o);
    MyLibraryDB& db = tw.world().service<MyLibraryDB>();
    ASSERT_TRUE(db.isOpen());
    auto raw = SqliteDatabase::open(db.databasePath());
    EXPECT_EQ(columnsOf(*raw), kAllColumns);
    EXPECT_TRUE(db.addSongsToDB(records({songRecord("s1", "One")}), true));
  }
  fs::remove_all(noResources);
}

TEST_F(LibraryOpenTest, OlderFileGainsTheNewColumnOnceAndKeepsItsRows) {
  {
    fs::create_directories(documents());
    auto old = SqliteDatabase::open(libraryFile());
    ASSERT_TRUE(old->exec(
        "CREATE TABLE myLibrary(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, id VARCHAR(255) UNIQUE, type INT, name "
        "VARCHAR(255), parent_id VARCHAR(255), parent_name VARCHAR(255),primary_artist_id VARCHAR(255), "
        "primary_artist_name VARCHAR(255), date_added_ts DOUBLE, last_modified_ts DOUBLE, song_count INT, explicit "
        "INT, year VARCHAR(255), language VARCHAR(255), image_url VARCHAR(255), songblob BLOB)"));
    auto insert = old->prepare(
        "INSERT INTO myLibrary(id, type, name, date_added_ts, last_modified_ts, explicit, songblob) "
        "VALUES('p1', 1, 'Road', 100, 50, 1, ?)");
    std::string blob = Value{{"id", "p1"}, {"title", "Road"}, {"type", "playlist"}}.dump();
    ASSERT_TRUE(insert.bindBlob(1, blob.data(), blob.size()));
    ASSERT_TRUE(insert.run());
  }
  MyLibraryDB& db = open();
  ASSERT_TRUE(db.isOpen());
  {
    auto raw = SqliteDatabase::open(libraryFile());
    EXPECT_EQ(columnsOf(*raw), kAllColumns);
    auto s = raw->prepare("SELECT last_played_ts FROM myLibrary WHERE id = 'p1'");
    ASSERT_EQ(s.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(s.columnDouble(0), 0.0);
  }
  auto playlist = db.getSinglePlaylist("p1");
  ASSERT_TRUE(playlist.has_value());
  EXPECT_EQ(playlist->value("title", ""), "Road");
  EXPECT_FALSE(playlist->contains("played_ts"));
  db.updatePlaylistPlayedTimestamp("p1");
  EXPECT_TRUE(db.getSinglePlaylist("p1")->contains("played_ts"));

  tw.restart();  // a second open changes nothing
  auto raw = SqliteDatabase::open(libraryFile());
  EXPECT_EQ(columnsOf(*raw), kAllColumns);
  EXPECT_EQ(open().getPlaylistFromDB().size(), 1u);
}

TEST_F(LibraryOpenTest, DamagedFileIsSetAsideWithItsJournalAndANewOneMade) {
  const std::string garbage = "this is not a database file, it is only some text long enough to matter....";
  writeFile(libraryFile(), garbage);
  writeFile(fs::path(libraryFile().string() + "-journal"), "old journal");
  platform::LogCapture log;

  MyLibraryDB& db = open();
  expectUsable(db);
  fs::path aside = libraryFile().string() + platform::kDamagedDatabaseSuffix;
  EXPECT_EQ(readFile(aside), garbage);
  EXPECT_EQ(readFile(aside.string() + "-journal"), "old journal");
  EXPECT_FALSE(fs::exists(libraryFile().string() + "-journal.damaged"));
  EXPECT_TRUE(log.contains(MyLibraryDB::kLogDomain, "set aside"));

  // A later damaged file never replaces the one already set aside.
  tw.restart();
  writeFile(libraryFile(), "second damaged file .............................................................");
  expectUsable(open());
  EXPECT_EQ(readFile(aside), garbage);
  EXPECT_TRUE(fs::exists(aside.string() + "-1"));
}

TEST_F(LibraryOpenTest, FileWithDamagedPagesIsSetAsideWithItsReadableRows) {
  {
    MyLibraryDB& db = open();
    Value many = Value::array();
    for (int i = 0; i < 300; ++i) many.push_back(songRecord("s" + std::to_string(i), std::string(200, 'x')));
    ASSERT_TRUE(db.addSongsToDB(many, true));
  }
  tw.restart();
  // Overwrite a page in the middle of the file: the header and schema stay readable.
  std::string bytes = readFile(libraryFile());
  ASSERT_GT(bytes.size(), 8 * 4096u);
  for (std::size_t i = 5 * 4096; i < 6 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
  writeFile(libraryFile(), bytes);
  platform::LogCapture log;

  MyLibraryDB& db = open();
  EXPECT_TRUE(db.isOpen());
  // The rows outside the damaged page are read back into the new file.
  EXPECT_GT(db.getSongsCount(), 200);
  EXPECT_LE(db.getSongsCount(), 300);
  EXPECT_TRUE(fs::exists(libraryFile().string() + platform::kDamagedDatabaseSuffix));
}

// A first start on a disk that fills up while the seed is copied (a file size limit stands in
// for the full disk, which it is to the writer: the write stops partway, as on a real one; the
// injected faults fail a write whole): nothing is set aside as damaged, start after start, and
// the library starts from the seed once there is room.
class LibraryFirstStartOnAFullDisk : public ChildSandboxTest {};

TEST_F(LibraryFirstStartOnAFullDisk, SetsNothingAsideAndTakesTheSeedOnceThereIsRoom) {
  if (inTestChild()) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit half{8192, 8192};  // the seed is 16 KB
    if (::setrlimit(RLIMIT_FSIZE, &half) != 0) ::_exit(3);
    {
      platform::World world(options());
      MyLibraryDB::sharedDB().isOpen();
    }
    ::_exit(0);
  }
  for (int start = 0; start < 2; ++start) {
    const int status = startAndWait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start " << start << ": " << status;
  }
  std::vector<std::string> setAside;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.path().filename().string().find(".damaged") != std::string::npos) setAside.push_back(entry.path());
  }
  EXPECT_EQ(setAside, std::vector<std::string>{});
  platform::World world(options());
  MyLibraryDB& db = MyLibraryDB::sharedDB();
  ASSERT_TRUE(db.isOpen());
  ASSERT_TRUE(db.addSongsToDB(records({songRecord("s1", "One")}), true));
  auto raw = SqliteDatabase::open(db.databasePath());
  EXPECT_EQ(columnsOf(*raw), kAllColumns);
}

TEST(LibraryRegexp, AnswersTheMatchCodeAndNullForAWrongArgumentCount) {
  auto db = SqliteDatabase::open(":memory:");
  ASSERT_TRUE(sql_regexp::registerOn(*db));
  struct Case {
    const char* sql;
    std::optional<std::int64_t> expected;  // nullopt: NULL
  } cases[] = {
      {"SELECT regexp('b', '[A-Za-z]')", 0},
      {"SELECT regexp('7', '[A-Za-z]')", 1},
      {"SELECT regexp('7', '[0-9]')", 0},
      {"SELECT regexp('', '[0-9]')", 1},
      {"SELECT regexp(NULL, '[A-Za-z]')", 1},
      {"SELECT regexp('a', '[')", 1},  // a pattern that does not compile matches nothing
      {"SELECT regexp('(a', '(')", 1},
      {"SELECT regexp('b', '[A-Za-z]', 'x')", std::nullopt},
      {"SELECT regexp('b')", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto s = db->prepare(c.sql);
    ASSERT_TRUE(s.valid());
    ASSERT_EQ(s.step(), SqliteStatement::Step::Row);
    if (c.expected) {
      EXPECT_EQ(s.columnInt64(0), *c.expected);
    } else {
      EXPECT_TRUE(s.isNull(0));
    }
  }
}

TEST(LibraryTypeMapping, OnlyStoredKindsMap) {
  const std::pair<int, int> cases[] = {{10, 0},  {11, 2},  {30, 3},  {40, 6},  {41, 4},  {70, 5},  {20, 100},
                                       {21, 100}, {22, 100}, {31, 100}, {50, 100}, {60, 100}, {0, 100}};
  for (auto [media, entity] : cases) EXPECT_EQ(MyLibraryDB::getDBMediaType(media), entity) << media;
}

TEST_F(LibraryOpenTest, ColumnNamesOutsideTheTablesOwnAreRefused) {
  MyLibraryDB& db = open();
  EXPECT_TRUE(db.checkIfColumnExists("last_played_ts"));
  EXPECT_TRUE(db.checkIfColumnExists("songblob"));
  EXPECT_FALSE(db.checkIfColumnExists("rowid"));
  EXPECT_FALSE(db.checkIfColumnExists("name from myLibrary; drop table myLibrary; --"));
  db.addColumn("x DOUBLE; DROP TABLE myLibrary; --");
  db.addColumn("name2");
  auto raw = SqliteDatabase::open(libraryFile());
  EXPECT_EQ(columnsOf(*raw), kAllColumns);
}

}  // namespace
}  // namespace melvo::test
