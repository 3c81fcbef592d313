#include "support/child_sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "support/test_child.h"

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

platform::WorldOptions ChildSandboxTest::options() const {
  platform::WorldOptions o;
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

}  // namespace melvo::test
