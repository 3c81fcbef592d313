// The library file against a process killed at any moment: a child process adds songs one by
// one and tells the parent of each add the store acknowledged; the parent kills it after a
// varying number of them. The next start must read back every acknowledged song.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "library/library_db.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;

std::string killedLibrarySongId(int n) { return "kill-song-" + std::to_string(n); }

class LibraryKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "melvo-library-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  platform::WorldOptions options() const {
    platform::WorldOptions o;
    o.sandboxRoot = root_;
    return o;
  }

  // Starts a child that adds songs from `first` on, telling the parent of each acknowledged one;
  // kills it once `adds` were told. Answers the number told.
  int addThenKill(int first, int adds) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      // Left alive on purpose: the process is killed, never ended.
      [[maybe_unused]] static platform::World* world = nullptr;
      world = new platform::World(options());
      for (int n = first;; ++n) {
        const Value song = {{"id", killedLibrarySongId(n)}, {"type", "song"}, {"title", "Song " + std::to_string(n)}};
        if (!MyLibraryDB::sharedDB().addSongsToDB(Value::array({song}), true)) ::_exit(3);
        const char told = 'a';
        if (::write(fds[1], &told, 1) != 1) ::_exit(2);
      }
    }
    ::close(fds[1]);
    int told = 0;
    char byte;
    while (told < adds && ::read(fds[0], &byte, 1) == 1) ++told;
    ::kill(pid, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return told;
  }

  fs::path root_;
};

TEST_F(LibraryKillTest, EveryAcknowledgedSongIsReadBackAfterAKill) {
  std::mt19937 random(80);
  std::uniform_int_distribution<int> adds(1, 12);
  int acknowledged = 0;
  int next = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int told = addThenKill(next, adds(random));
    acknowledged += told;
    TestWorld again(options());
    MyLibraryDB& db = MyLibraryDB::sharedDB();
    int lost = 0;
    for (int n = 0; n < next + told; ++n) lost += db.getSingleSong(killedLibrarySongId(n)).has_value() ? 0 : 1;
    EXPECT_EQ(lost, 0);
    // The song the child was adding when killed may or may not be there; the next round goes on
    // after it.
    next = static_cast<int>(db.getEntityCount(LibraryEntityType::Song));
    ASSERT_GE(next, 0);
  }
  std::printf("[kill table] library (myLibrary.sql) | 20 kills | %d acknowledged songs | 0 lost\n", acknowledged);
}

}  // namespace
}  // namespace melvo::test
