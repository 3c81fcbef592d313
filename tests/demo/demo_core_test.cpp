// The demo's waits (what a failed one says, how a stop signal ends them) and its disk-cache step's
// report of a save that did not reach the disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "demo_steps.h"
#include "demo_waits.h"
#include "foundation/disk_cache.h"
#include "support/write_faults.h"
#include "platform/storage/sandbox.h"
#include "support/test_child.h"
#include "support/test_world.h"

extern char** environ;

namespace melvo {
namespace {

using demo::WaitEnd;

class DemoWaitTest : public test::WorldTest {};

TEST_F(DemoWaitTest, AWaitThatRunsOutSaysWhatItWaitedFor) {
  ::testing::internal::CaptureStdout();
  const bool sheet = demo::waitFor(
      world(), "the options sheet over the screen", [] { return false; }, std::chrono::milliseconds(0));
  const bool queued = demo::waitFor(world(), "the song in the queue", [] { return true; });
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(sheet);
  EXPECT_TRUE(queued);
  EXPECT_EQ(said, "wait: 0 s passed without the options sheet over the screen\n") << "only the wait that ran out";
}

// Exit codes of the child below.
constexpr int kEndedAtTheSignal = 0;
constexpr int kWaitedOut = 1;
constexpr int kNotCaught = 2;
constexpr int kNotPassedOn = 3;

TEST_F(DemoWaitTest, AStopSignalEndsTheWaitsAtOnceAndIsPassedOn) {
  if (test::inTestChild()) {
    if (!demo::catchStopSignals()) ::_exit(kNotCaught);
    // The dark theme's run stands for any process the stop is passed on to.
    pid_t passedTo = -1;
    char sleeper[] = "sleep";
    char minute[] = "60";
    char* words[] = {sleeper, minute, nullptr};
    if (::posix_spawnp(&passedTo, "sleep", nullptr, nullptr, words, environ) != 0) ::_exit(kNotCaught);
    demo::passStopSignalsTo(passedTo);
    // Sent from another thread, as a terminal's signal comes: while the wait sleeps, or before.
    std::thread sender([] { ::kill(::getpid(), SIGTERM); });
    const WaitEnd first = demo::waitUntil(
        world(), [] { return false; }, std::chrono::seconds(30));
    sender.join();
    // A wait begun after the stop ends at once too, however long its limit.
    const WaitEnd later = demo::waitUntil(
        world(), [] { return false; }, std::chrono::seconds(30));
    int status = 0;
    ::waitpid(passedTo, &status, 0);
    if (first != WaitEnd::Stopped || later != WaitEnd::Stopped || demo::stopSignal() != SIGTERM) ::_exit(kWaitedOut);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) ::_exit(kNotPassedOn);
    ::_exit(kEndedAtTheSignal);
  }
  const pid_t child = test::startTestChild({});
  ASSERT_GT(child, 0);
  const int status = test::waitForTestChild(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kEndedAtTheSignal);
}

class DemoDiskCacheStepTest : public test::WorldTest {
 protected:
  void TearDown() override { test::clearWriteFaults(); }
  // Runs the step; what it printed.
  std::string run(bool* passed) {
    ::testing::internal::CaptureStdout();
    *passed = demo::diskCacheStep(world());
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(DemoDiskCacheStepTest, SaysWhetherTheSaveReachedTheFile) {
  struct Case {
    const char* name;
    int fault;        // on the install's Documents, 0 for none
    bool earlierRun;  // a run before this one saved the step's value there
    bool saved;
  };
  const Case cases[] = {
      {"a folder that can be written", 0, false, true},
      {"the second run on an install", 0, true, true},
      {"a read-only folder", EROFS, false, false},
      {"a full disk", ENOSPC, false, false},
      {"a read-only folder that holds the last run's value", EROFS, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw.reinstall();
    bool passed = false;
    if (c.earlierRun) {
      run(&passed);
      ASSERT_TRUE(passed);
      tw.restart();
    }
    if (c.fault != 0) test::injectWriteFault(world().service<platform::Sandbox>().documents(), c.fault);
    const std::string said = run(&passed);
    test::clearWriteFaults();
    EXPECT_EQ(passed, c.saved);
    EXPECT_EQ(said.find("read back the same value") != std::string::npos, c.saved) << said;
    EXPECT_EQ(said.find("did not reach the disk") != std::string::npos, !c.saved) << said;
    EXPECT_NE(said.find(c.earlierRun ? "\"launches\":2" : "\"launches\":1"), std::string::npos) << said;
  }
}

// A stop before the WAV output held any sound names no file as holding what played; a file an
// earlier run left is removed by playToWav before it plays, so only this run's bytes count here.
TEST(DemoWavReport, NamesTheFileAsHoldingWhatPlayedOnlyOnceSoundReachedIt) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "demo-wav-report.wav";
  struct Case {
    const char* name;
    int bytes;  // -1: no file
    bool holds;
  };
  const Case cases[] = {
      {"stopped before the output opened", -1, false},
      {"stopped after the header alone", 44, false},
      {"stopped after some sound", 44 + 4 * 441, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    if (c.bytes >= 0) std::ofstream(file, std::ios::binary) << std::string(static_cast<std::size_t>(c.bytes), 'x');
    const std::string said = demo::stoppedWavReport("Lanterns on the Water", 1.5, file);
    EXPECT_EQ(said.find("holds what played") != std::string::npos, c.holds) << said;
    EXPECT_EQ(said.find("before any sound reached") != std::string::npos, !c.holds) << said;
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace melvo
