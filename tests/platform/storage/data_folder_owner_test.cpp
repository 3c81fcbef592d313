// One data folder, one process: the first World on a folder holds it for its process's life; a
// second process starting on it is refused, naming the folder and the process that holds it, and
// writes nothing there. A process killed leaves its folder free at once. Within one process a
// connection waits a bounded time for another connection's write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"
#include "platform/storage/user_defaults.h"
#include "support/child_sandbox.h"
#include "support/permission_bits.h"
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

class DataFolderOwnerTest : public test::ChildSandboxTest {
 protected:
  // The child's part of the lock file table below.
  [[noreturn]] void startOnTheFolder();
};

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

// How one process's start on a folder ended.
enum class Start { Took = 10, InUse, InUseNamingTheFirst, LockUnusable, Other };

std::string nameOf(Start start) {
  switch (start) {
    case Start::Took: return "took the folder";
    case Start::InUse: return "refused: in use";
    case Start::InUseNamingTheFirst: return "refused: in use by the first";
    case Start::LockUnusable: return "refused: its lock file cannot be used";
    case Start::Other: return "something else";
  }
  return "?";
}

// The lock file as a user may find it, before two processes start on the folder one after the
// other (the first still running when the second starts). A folder that can be written is
// always locked: both processes never run on it; a lock file that cannot be opened refuses both,
// naming it. Only a folder that cannot be written runs unlocked, where nothing is written.
struct LockFileState {
  const char* name;
  std::function<void(const fs::path& lockFile)> make;
  bool readOnlyFolder;
  Start first;
  Start second;
};

// A process that never runs (above every system's largest process id).
constexpr pid_t kGoneProcess = std::numeric_limits<pid_t>::max();

void writeLockFile(const fs::path& file, mode_t mode, pid_t named = kGoneProcess) {
  ASSERT_TRUE(storage::writeFileAtomically(file, std::to_string(named) + "\n"));
  ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// Another user's file: owned by "nobody" (the owner's bits then do not apply to us); where the
// test cannot give files away (not root), our own file with the same bits for its owner.
// It names process 1, alive: a number the holder could not have written (it cannot write the
// file either), which a refusal must not repeat.
void giveToAnotherUser(const fs::path& file, mode_t mode) {
  writeLockFile(file, mode, 1);
  if (::chown(file.c_str(), 65534, 65534) != 0) ASSERT_EQ(::chmod(file.c_str(), mode & 0007 ? 0444 : 0), 0);
}

const std::vector<LockFileState>& lockFileStates() {
  static const std::vector<LockFileState> states = {
      {"none yet", [](const fs::path&) {}, false, Start::Took, Start::InUseNamingTheFirst},
      {"stale: left by a process gone", [](const fs::path& f) { writeLockFile(f, 0600); }, false, Start::Took,
       Start::InUseNamingTheFirst},
      {"another user's, readable", [](const fs::path& f) { giveToAnotherUser(f, 0644); }, false, Start::Took,
       Start::InUse},
      {"another user's, unreadable", [](const fs::path& f) { giveToAnotherUser(f, 0600); }, false,
       Start::LockUnusable, Start::LockUnusable},
      {"mode 000", [](const fs::path& f) { writeLockFile(f, 0); }, false, Start::LockUnusable, Start::LockUnusable},
      {"a dangling symbolic link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); },
       false, Start::LockUnusable, Start::LockUnusable},
      {"a folder in its place", [](const fs::path& f) { fs::create_directory(f); }, false, Start::LockUnusable,
       Start::LockUnusable},
      {"read-only folder with a lock file", [](const fs::path& f) { writeLockFile(f, 0600); }, true, Start::Took,
       Start::InUse},
      {"read-only folder without one", [](const fs::path&) {}, true, Start::Took, Start::Took},
      {"read-only folder, mode 000", [](const fs::path& f) { writeLockFile(f, 0); }, true, Start::Took,
       Start::Took},
  };
  return states;
}

// A child's start on the folder: the first reports that it took it and waits to be killed; the
// second ends at once, telling how its start ended by its exit status.
void DataFolderOwnerTest::startOnTheFolder() {
  const WorldSetup options = this->options();
  const auto& state = lockFileStates().at(std::stoul(test::testChildValue("state").value_or("0")));
  const bool first = test::testChildValue("role") == "first";
  const std::string firstPid = test::testChildValue("first").value_or("");
  // The permission bits hold as for a user for the rest of the child's life (it ends in _exit).
  const test::PermissionBitsHold bits;
  if (!bits.held()) ::_exit(static_cast<int>(Start::Other));
  // The folder's own bits, which hold now that the overrides are gone.
  if (state.readOnlyFolder && ::chmod(options.sandboxRoot.c_str(), 0555) != 0) ::_exit(static_cast<int>(Start::Other));
  Start start = Start::Other;
  try {
    [[maybe_unused]] static World* world = new World(options);
    if (first) {
      reportToParent();
      for (;;) ::pause();
    }
    start = Start::Took;
  } catch (const DataFolderInUse& refused) {
    // Named truly, or not named: never a process that does not hold it.
    const std::string said = refused.what();
    if (!firstPid.empty() && said.find("in use by process " + firstPid) != std::string::npos) {
      start = Start::InUseNamingTheFirst;
    } else if (said.find("in use by another process") != std::string::npos) {
      start = Start::InUse;
    }
  } catch (const DataFolderLockUnusable& refused) {
    const fs::path lockFile = options.sandboxRoot / ".melvo-lock";
    if (refused.lockFile() == lockFile && std::string(refused.what()).find(lockFile.string()) != std::string::npos) {
      start = Start::LockUnusable;
    }
  } catch (...) {
  }
  ::_exit(static_cast<int>(start));
}

Start startOf(int status) {
  return WIFEXITED(status) ? static_cast<Start>(WEXITSTATUS(status)) : Start::Other;
}

TEST_F(DataFolderOwnerTest, ALockFileOfEveryStateLetsOneProcessAtATimeOrRefusesBoth) {
  if (test::inTestChild()) startOnTheFolder();
  for (std::size_t i = 0; i < lockFileStates().size(); ++i) {
    const LockFileState& state = lockFileStates()[i];
    SCOPED_TRACE(state.name);
    fs::remove_all(root_);
    fs::create_directory(root_);
    const fs::path lockFile = root_ / ".melvo-lock";
    state.make(lockFile);
    const std::map<std::string, std::string> values = {{"state", std::to_string(i)}};

    // The first: it reports once it took the folder, and is killed after the second tried.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::fcntl(fds[1], F_SETFD, 0);
    auto firstValues = values;
    firstValues.insert({{"root", root_.string()}, {"role", "first"}, {"pipe", std::to_string(fds[1])}});
    const pid_t firstPid = test::startTestChild(firstValues);
    ::close(fds[1]);
    ASSERT_GT(firstPid, 0);
    char step = 0;
    const bool firstTook = ::read(fds[0], &step, 1) == 1;
    ::close(fds[0]);

    auto secondValues = values;
    secondValues.insert({{"root", root_.string()}, {"role", "second"}, {"first", std::to_string(firstPid)}});
    const Start second = startOf(test::waitForTestChild(test::startTestChild(secondValues)));
    if (firstTook) ::kill(firstPid, SIGKILL);
    const int firstStatus = test::waitForTestChild(firstPid);
    const Start first = firstTook ? Start::Took : startOf(firstStatus);

    EXPECT_EQ(nameOf(first), nameOf(state.first));
    EXPECT_EQ(nameOf(second), nameOf(state.second));
    if (first == Start::LockUnusable) {
      EXPECT_FALSE(fs::exists(root_ / "Documents")) << "a refused start wrote in the folder";
    }
  }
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
