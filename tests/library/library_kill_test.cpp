// The library file against a process killed at any moment: a child process adds songs one by
// one and tells the parent of each add the store acknowledged; the parent kills it after a
// varying number of them. The next start must read back every acknowledged song.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "library/library_db.h"
#include "platform/runtime/world.h"
#include "support/child_sandbox.h"
#include "support/test_child.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

std::string killedLibrarySongId(int n) { return "kill-song-" + std::to_string(n); }

class LibraryKillTest : public ChildSandboxTest {
 protected:
  // Starts a child that adds songs from `first` on, telling the parent of each acknowledged one;
  // kills it once `adds` were told. Answers the number told.
  int addThenKill(int first, int adds) {
    if (inTestChild()) {
      const int from = std::atoi(testChildValue("first").value_or("0").c_str());
      // Left alive on purpose: the process is killed, never ended.
      static platform::World* world = nullptr;
      world = new platform::World(options());
      for (int n = from;; ++n) {
        const Value song = {{"id", killedLibrarySongId(n)}, {"type", "song"}, {"title", "Song " + std::to_string(n)}};
        if (!MyLibraryDB::sharedDB().addSongsToDB(Value::array({song}), true)) ::_exit(3);
        reportToParent();
      }
    }
    int told = 0;
    const int status = startThenKillAfter(adds, {{"first", std::to_string(first)}}, &told);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return told;
  }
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
