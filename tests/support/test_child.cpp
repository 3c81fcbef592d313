/*
 * Starts the test program again, filtered to the running test, and passes it a mark and values
 * through the environment. The child recognises itself when the mark equals the name of the test
 * it is running, and only then reads the values. The parent collects the exit through
 * waitForTestChild().
 */
#include "support/test_child.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace melvo::test {

namespace {

constexpr const char* kTestChildMark = "MELVO_TEST_CHILD";
constexpr const char* kTestChildValuePrefix = "MELVO_TEST_CHILD_";

std::string runningTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return {};
  return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

bool inTestChild() {
  const char* mark = std::getenv(kTestChildMark);
  const std::string running = runningTestName();
  // Comparing names, not just checking that the mark exists, keeps any other test in a marked
  // process from taking itself for the child.
  return mark != nullptr && !running.empty() && running == mark;
}

std::optional<std::string> testChildValue(const std::string& name) {
  if (!inTestChild()) return std::nullopt;
  const char* value = std::getenv((kTestChildValuePrefix + name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

pid_t startTestChild(const std::map<std::string, std::string>& values) {
  std::error_code ec;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return -1;
  const std::string name = runningTestName();
  std::vector<std::string> args = {program, "--gtest_filter=" + name, "--gtest_brief=1"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The value prefix begins with the mark, so this one test drops both the inherited mark and
    // inherited values, leaving only those added below.
    if (entry.rfind(kTestChildMark, 0) != 0) env.push_back(entry);
  }
  env.push_back(std::string(kTestChildMark) + "=" + name);
  for (const auto& [key, value] : values) env.push_back(kTestChildValuePrefix + key + "=" + value);

  // These pointers lead into the strings of args and env, which must stay unchanged until the
  // spawn returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
  return failed != 0 ? -1 : pid;
}

int waitForTestChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace melvo::test
