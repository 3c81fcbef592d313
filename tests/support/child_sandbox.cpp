#include "support/child_sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/test_child.h"
#include "support/test_world.h"

namespace melvo::test {

namespace {
namespace fs = std::filesystem;
}  // namespace

void ChildSandboxTest::SetUp() {
  if (auto given = testChildValue("root")) {
    root_ = *given;
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "melvo-child-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
}

void ChildSandboxTest::TearDown() {
  // A child never comes here: it is killed or ends with _exit, and the folder is the parent's.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

platform::WorldSetup ChildSandboxTest::options() const {
  platform::WorldSetup o;
  o.mode = platform::WorldMode::Deterministic;
  o.sandboxRoot = root_;
  return o;
}

int ChildSandboxTest::startThenKillAfter(int steps, const std::map<std::string, std::string>& values, int* reported) {
  if (reported != nullptr) *reported = 0;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  // Only the writing end reaches the child.
  ::fcntl(fds[1], F_SETFD, 0);
  std::map<std::string, std::string> handed = values;
  handed["root"] = root_.string();
  handed["pipe"] = std::to_string(fds[1]);
  const pid_t pid = startTestChild(handed);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  int told = 0;
  char step;
  while (told < steps && ::read(fds[0], &step, 1) == 1) ++told;
  ::kill(pid, SIGKILL);
  ::close(fds[0]);
  if (reported != nullptr) *reported = told;
  return waitForTestChild(pid);
}

void ChildSandboxTest::reportToParent() {
  static const int pipe = std::atoi(testChildValue("pipe").value_or("-1").c_str());
  const char step = 's';
  if (::write(pipe, &step, 1) != 1) ::_exit(2);
}

int ChildSandboxTest::startAndWait() {
  const pid_t pid = startTestChild({{"root", root_.string()}});
  if (pid < 0) return -1;
  return waitForTestChild(pid);
}

KillOutcome ChildSandboxTest::killWhileAdding(const StoreUnderDamage& store, int rounds) {
  if (inTestChild()) {
    // The child of another store of the same test passes by.
    if (testChildValue("store") != store.name) return {};
    const int first = std::atoi(testChildValue("first").value_or("0").c_str());
    // Left alive on purpose: the process is killed, never ended.
    static platform::World* world = nullptr;
    world = new platform::World(options());
    store.wire(*world);
    for (int n = first;; ++n) {
      if (!store.add(n)) ::_exit(3);
      reportToParent();
    }
  }
  // Each store starts from an empty sandbox of its own.
  std::error_code ec;
  fs::remove_all(root_ / "Documents", ec);
  fs::remove_all(root_ / "Library", ec);
  KillOutcome outcome;
  std::mt19937 random(80);
  std::uniform_int_distribution<int> adds(1, 12);
  int next = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(store.name + ", round " + std::to_string(round));
    int told = 0;
    const int status = startThenKillAfter(adds(random), {{"store", store.name}, {"first", std::to_string(next)}}, &told);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ++outcome.kills;
    outcome.acknowledged += told;
    TestWorld again(options());
    store.wire(again.world());
    for (int n = 0; n < next + told; ++n) outcome.lost += store.has(n) ? 0 : 1;
    if (store.afterKill) store.afterKill();
    // The entry the child was storing when killed may or may not be there; the next round goes
    // on after it.
    next = static_cast<int>(store.count());
    if (next < 0) {
      ADD_FAILURE() << "the store could not be counted";
      break;
    }
  }
  std::printf("[kill table] %s | %d kills | %d acknowledged | %d lost\n", store.name.c_str(), outcome.kills,
              outcome.acknowledged, outcome.lost);
  return outcome;
}

void ChildSandboxTest::expectNoKillLoses(const StoreUnderDamage& store, int rounds) {
  const KillOutcome outcome = killWhileAdding(store, rounds);
  if (inTestChild()) return;
  EXPECT_GT(outcome.acknowledged, 0) << store.name;
  EXPECT_EQ(outcome.lost, 0) << store.name;
}

}  // namespace melvo::test
