#pragma once
// Programs of the same build run as child processes: the local service out of this process
// (so that its threads and memory are not counted with the SDK's), and the demo host measured
// from outside.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/resources.h"

extern char** environ;

namespace melvo::bench {

// The build's folder: this program lives in <build>/bench.
inline std::filesystem::path buildDir() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}


// Starts a program with its standard output on a pipe; -1 when it cannot start.
inline pid_t spawnWithPipe(const std::vector<std::string>& args, int* readEnd) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  *readEnd = fds[0];
  return pid;
}

// The local service in a process of its own, on a port it picks; stopped with the object.
class ChildService {
 public:
  ChildService() {
    const auto program = buildDir() / "localservice" / "melvo-local-service";
    pid_ = spawnWithPipe({program.string(), "--port", "0", "--resources", platform::defaultResourcesDir().string()}, &out_);
    if (pid_ < 0) return;
    // Its first line is its base URL.
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') baseUrl_ += c;
  }
  ~ChildService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  ChildService(const ChildService&) = delete;
  ChildService& operator=(const ChildService&) = delete;
  bool running() const { return pid_ > 0 && baseUrl_.rfind("http", 0) == 0; }
  const std::string& baseUrl() const { return baseUrl_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string baseUrl_;
};

// Runs a program to its end with its output discarded; its exit status and peak resident size.
struct ChildRun {
  int status = -1;
  double peakResidentMb = 0;
};
inline ChildRun runToEnd(const std::vector<std::string>& args) {
  ChildRun run;
  int out = -1;
  pid_t pid = spawnWithPipe(args, &out);
  if (pid < 0) return run;
  char buffer[4096];
  while (::read(out, buffer, sizeof buffer) > 0) {
  }
  ::close(out);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakResidentMb = double(usage.ru_maxrss) / 1024.0;
  }
  return run;
}

}  // namespace melvo::bench
