// The stored queue against a process killed at any moment: a child process edits the queue in a
// loop and is killed by the parent after a varying number of edits; the next start must restore
// one of the states the child went through, whole (the full queue, the upcoming songs and the
// now-playing item agreeing).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "playback/playback_install.h"
#include "playback_fixture.h"
#include "service/api_url.h"
#include "support/test_child.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;

void wireStoredQueueWorld(platform::World& world) {
  installContent(world);
  installPlayback(world);
  ApiHosts::setApiServerHostName(kUnreachableApiHost);
}

std::string killTestSongId(std::size_t n) { return "k" + std::to_string(n); }

class StoredQueueKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto given = testChildValue("root")) {
      root_ = *given;
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "melvo-queue-kill-XXXXXX").string();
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

  // Starts a child that restores the queue and adds one song per edit, telling the parent of
  // each edit through a pipe; kills it once `edits` edits were told; answers its wait status.
  int editThenKill(int edits) {
    if (inTestChild()) {
      const int told = std::atoi(testChildValue("pipe").value_or("-1").c_str());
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
        const char edit = 'e';
        if (::write(told, &edit, 1) != 1) ::_exit(2);
      }
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    // Only the writing end reaches the child.
    ::fcntl(fds[1], F_SETFD, 0);
    const pid_t pid = startTestChild({{"root", root_.string()}, {"pipe", std::to_string(fds[1])}});
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      return -1;
    }
    char told;
    for (int i = 0; i < edits && ::read(fds[0], &told, 1) == 1; ++i) {
    }
    ::kill(pid, SIGKILL);
    ::close(fds[0]);
    return waitForTestChild(pid);
  }

  fs::path root_;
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
