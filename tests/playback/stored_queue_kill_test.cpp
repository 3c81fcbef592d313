// The stored queue against a process killed at any moment: a child process edits the queue in a
// loop and is killed by the parent after a varying number of edits; the next start must restore
// one of the states the child went through, whole (the full queue, the upcoming songs and the
// now-playing item agreeing).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "content/content_install.h"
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
        if (next % 4 == 0) world->runUntilIdle();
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

}  // namespace
}  // namespace melvo::test
