// The stored queue against a process killed at any moment: a child process edits the queue in a
// loop and is killed by the parent after a varying number of edits; the next start must restore
// one of the states the child went through, whole (the full queue, the upcoming songs and the
// now-playing item agreeing), and so must a start that finds the file damaged after the kill and
// falls back to its last good copy.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "foundation/disk_cache.h"
#include "platform/storage/file_io.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "playback/playback_install.h"
#include "playback_fixture.h"
#include "service/api_url.h"
#include "support/child_sandbox.h"
#include "support/test_child.h"

namespace melvo::test {
namespace {

void wireStoredQueueWorld(platform::World& world) {
  installContent(world);
  installPlayback(world);
  ApiHosts::setApiServerHostName(kUnreachableApiHost);
}

std::string killTestSongId(std::size_t n) { return "k" + std::to_string(n); }

class StoredQueueKillTest : public ChildSandboxTest {
 protected:
  // Starts a child that restores the queue and adds one song per edit, telling the parent of
  // each edit; kills it once `edits` edits were told; answers its wait status.
  int editThenKill(int edits) {
    if (inTestChild()) {
      // Left alive on purpose: the process is killed, never ended.
      static platform::World* world = nullptr;
      world = new platform::World(options());
      wireStoredQueueWorld(*world);
      auto& player = PlayerLogic::singleton();
      for (std::size_t next = player.originalQueue().size();; ++next) {
        Value one = Value::array();
        one.push_back(song(killTestSongId(next)));
        player.addToQueue(one);
        if (next % 4 == 0) drivenLoop(*world).runUntilIdle();
        reportToParent();
      }
    }
    return startThenKillAfter(edits);
  }
};

TEST_F(StoredQueueKillTest, EveryRestartRestoresAStateTheKilledProcessWentThrough) {
  std::mt19937 random(38);
  std::uniform_int_distribution<int> edits(1, 12);
  std::size_t restored = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int status = editThenKill(edits(random));
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    TestWorld again(options());
    wireStoredQueueWorld(again.world());
    auto& player = PlayerLogic::singleton();
    const auto& full = player.originalQueue();
    // Songs are only ever added, so the stored queue never shrinks from one start to the next.
    ASSERT_GE(full.size(), restored);
    restored = full.size();
    std::vector<std::string> fullIds, upcomingIds;
    for (std::size_t i = 0; i < full.size(); ++i) {
      fullIds.push_back(full[i]->value("id", ""));
      EXPECT_EQ(fullIds.back(), killTestSongId(i));
      EXPECT_EQ(PlayerLogic::getOriginalIndex(full[i].get()), static_cast<std::int64_t>(i));
    }
    for (const auto& item : player.playerQueue()) upcomingIds.push_back(item->value("id", ""));
    if (full.empty()) {
      EXPECT_TRUE(player.isEmpty());
      continue;
    }
    // The first song plays; every other song of the full queue is upcoming, in order.
    EXPECT_EQ(player.getNowPlaying().value("id", ""), fullIds.front());
    EXPECT_EQ(upcomingIds, std::vector<std::string>(fullIds.begin() + 1, fullIds.end()));
  }
  EXPECT_GT(restored, 0u) << "no edit was ever stored";
}

// The same kills, each followed by a flipped byte in the file: the start after it comes back
// from the last good copy, whole, to a state the killed process went through, never later than
// the file's; a kill never left a damaged file to set aside.
TEST_F(StoredQueueKillTest, AfterAnyKillTheLastGoodCopyRestoresAStateTheProcessWentThrough) {
  std::mt19937 random(41);
  std::uniform_int_distribution<int> edits(1, 12);
  std::size_t fromCopies = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int status = editThenKill(edits(random));
    if (!WIFSIGNALED(status)) {
      ADD_FAILURE() << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      continue;
    }
    const std::filesystem::path file = root_ / "Documents" / (std::string(Util::kDataFilePrefix) + stored_queue::kFile);
    EXPECT_FALSE(std::filesystem::exists(file.string() + platform::storage::kDamagedFileSuffix));
    std::size_t inFile = 0;
    {
      TestWorld again(options());
      wireStoredQueueWorld(again.world());
      inFile = PlayerLogic::singleton().originalQueue().size();
    }
    if (!std::filesystem::exists(platform::storage::lastGoodCopyOf(file))) continue;
    // A copy of the install whose file took a flipped byte.
    const std::filesystem::path damaged = root_.string() + "-damaged";
    std::filesystem::remove_all(damaged);
    std::filesystem::copy(root_, damaged, std::filesystem::copy_options::recursive);
    {
      const std::filesystem::path copyFile = damaged / "Documents" / file.filename();
      std::fstream io(copyFile, std::ios::in | std::ios::out | std::ios::binary);
      io.seekg(40);
      const char c = static_cast<char>(io.get());
      io.seekp(40);
      io.put(static_cast<char>(c ^ 0x5A));
    }
    {
      platform::WorldSetup o = options();
      o.sandboxRoot = damaged;
      TestWorld fromCopy(o);
      wireStoredQueueWorld(fromCopy.world());
      auto& player = PlayerLogic::singleton();
      const auto& full = player.originalQueue();
      EXPECT_GT(full.size(), 0u) << "the last good copy held no queue";
      EXPECT_LE(full.size(), inFile);
      for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(full[i]->value("id", ""), killTestSongId(i));
      if (!full.empty()) {
        EXPECT_EQ(player.getNowPlaying().value("id", ""), killTestSongId(0));
        EXPECT_EQ(player.playerQueue().size(), full.size() - 1);
      }
      fromCopies += full.empty() ? 0 : 1;
    }
    std::filesystem::remove_all(damaged);
  }
  EXPECT_GT(fromCopies, 0u) << "no start came back from a last good copy";
}

}  // namespace
}  // namespace melvo::test
