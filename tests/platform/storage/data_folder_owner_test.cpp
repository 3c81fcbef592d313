// One data folder, one process: the first World on a folder holds it for its process's life; a
// second process starting on it is refused, naming the folder and the process that holds it, and
// writes nothing there. A process killed leaves its folder free at once. Within one process a
// connection waits a bounded time for another connection's write.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"
#include "platform/storage/user_defaults.h"
#include "support/child_sandbox.h"
#include "support/test_child.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

// How a child's try at the folder ended.
constexpr int kChildRefusedAsExpected = 3;
constexpr int kChildWasNotRefused = 4;
constexpr int kChildRefusedWithoutNames = 5;

// Every file below `root` with its size and a digest of its bytes.
std::map<std::string, std::string> folderContents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string seen = "<folder>";
    if (entry.is_regular_file()) {
      const std::string bytes = storage::readFile(entry.path()).value_or("<unreadable>");
      seen = std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
    }
    files[fs::relative(entry.path(), root).string()] = seen;
  }
  return files;
}

const StoreSchema kRowsSchema{[](SqliteDatabase& db) { return db.exec("CREATE TABLE IF NOT EXISTS t (v TEXT)"); },
                              {"t"}};

bool addRow(StoreConnection& store, const std::string& value) {
  return store.run([&](SqliteDatabase& db) {
    SqliteStatement insert = db.prepare("INSERT INTO t (v) VALUES (?)");
    return insert.bind(1, value) && insert.run();
  });
}

int rowCount(StoreConnection& store) {
  SqliteStatement count = store->prepare("SELECT count(*) FROM t");
  return count.step() == SqliteStatement::Step::Row ? static_cast<int>(count.columnInt64(0)) : -1;
}

class DataFolderOwnerTest : public test::ChildSandboxTest {};

TEST_F(DataFolderOwnerTest, ASecondProcessIsRefusedAndTheFirstsDataStaysWhole) {
  if (test::inTestChild()) {
    const std::string holder = test::testChildValue("holder").value_or("?");
    try {
      World second(options());
      // Refused or not, the child never returns into the runner.
      UserDefaults::standard().set("written by the second", 1);
      UserDefaults::standard().synchronize();
      ::_exit(kChildWasNotRefused);
    } catch (const DataFolderInUse& refused) {
      const std::string said = refused.what();
      const bool names = said.find(root_.string()) != std::string::npos &&
                         said.find("process " + holder) != std::string::npos && refused.folder() == root_ &&
                         std::to_string(refused.holder()) == holder;
      ::_exit(names ? kChildRefusedAsExpected : kChildRefusedWithoutNames);
    }
  }
  const fs::path storeFile = root_ / "Documents" / "rows.sql";
  {
    World first(options());
    UserDefaults::standard().set("kept", "first");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    ASSERT_TRUE(SecureStore::current().setString("token", "first"));
    StoreConnection store(storeFile, kRowsSchema, "test.rows");
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(addRow(store, "row " + std::to_string(i)));
    const auto before = folderContents(root_);

    const pid_t child = test::startTestChild({{"root", root_.string()}, {"holder", std::to_string(::getpid())}});
    ASSERT_GT(child, 0);
    const int status = test::waitForTestChild(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kChildRefusedAsExpected);
    EXPECT_EQ(folderContents(root_), before) << "the refused process wrote in the folder";

    // The first goes on writing as if nothing happened.
    ASSERT_TRUE(addRow(store, "after"));
    EXPECT_EQ(rowCount(store), 31);
  }
  World again(options());
  EXPECT_EQ(UserDefaults::standard().string("kept"), "first");
  EXPECT_FALSE(UserDefaults::standard().get("written by the second"));
  EXPECT_EQ(SecureStore::current().string("token"), "first");
  StoreConnection store(storeFile, kRowsSchema, "test.rows");
  EXPECT_EQ(rowCount(store), 31);
}

TEST_F(DataFolderOwnerTest, AFolderWhoseOwnerWasKilledOpensAtOnce) {
  if (test::inTestChild()) {
    // Left alive on purpose: the process is killed, never ended.
    [[maybe_unused]] static World* world = new World(options());
    UserDefaults::standard().set("by the killed", 1);
    UserDefaults::standard().synchronize();
    reportToParent();
    for (;;) ::pause();
  }
  int reported = 0;
  const int status = startThenKillAfter(1, {}, &reported);
  ASSERT_EQ(reported, 1);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The lock file still names the killed process; the kernel let go of its lock.
  EXPECT_TRUE(fs::exists(root_ / ".melvo-lock"));
  std::optional<World> next;
  EXPECT_NO_THROW(next.emplace(options()));
  EXPECT_EQ(UserDefaults::standard().integer("by the killed"), 1);
}

// A World ended lets go of its folder: the next World of the same process takes it again.
TEST_F(DataFolderOwnerTest, AWorldEndedLetsTheNextOneTakeTheFolder) {
  for (int run = 0; run < 3; ++run) EXPECT_NO_THROW(World world(options())) << run;
}

// Two connections of one process on one file: a write waits for the other's transaction instead
// of failing at once as busy.
TEST_F(DataFolderOwnerTest, AConnectionWaitsABoundedTimeForABusyDatabase) {
  World world(options());
  const fs::path file = root_ / "Documents" / "busy.sql";
  auto db = SqliteDatabase::open(file);
  ASSERT_TRUE(db);
  SqliteStatement timeout = db->prepare("PRAGMA busy_timeout");
  ASSERT_EQ(timeout.step(), SqliteStatement::Step::Row);
  EXPECT_EQ(timeout.columnInt64(0), kSqliteBusyWaitMilliseconds);
}

}  // namespace
}  // namespace melvo::platform
