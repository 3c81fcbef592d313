#pragma once
// Programs of the same build run as child processes: the local service out of this process
// (so that its threads and memory are not counted with the SDK's), and the demo host measured
// from outside.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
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

// Runs a program to its end with its output discarded: its exit status, its peak resident size
// (the kernel's figure, which counts every page of a system library it touched even when other
// processes share them) and the peaks of its unique and proportional set sizes, sampled from
// /proc every 5 ms while it runs: the unique set is the memory only this process holds (its
// heap, stacks, written data and pages of files no other process maps), the proportional set
// adds its share of the pages it shares. The own peak is what the program itself holds: the
// resident size less the pages of the system's shared libraries (their code and read-only data,
// which every process using them shares and the kernel can drop and read back); it keeps the
// program's own code, its heap and stacks, and what it wrote anywhere, libraries' data included.
struct ChildRun {
  int status = -1;
  double peakResidentMb = 0;
  double peakUniqueMb = 0;
  double peakProportionalMb = 0;
  double peakOwnMb = 0;
};

// Resident megabytes of /proc/<pid>/smaps outside the system's shared libraries (file mappings
// under /usr/lib or /lib that were never written); false once it is gone.
inline bool readOwnResident(pid_t pid, double* own) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/smaps").c_str(), "r");
  if (f == nullptr) return false;
  char line[1024];
  bool systemLibrary = false;
  double ownKb = 0;
  bool any = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line, "%llx-%llx ", &from, &to) == 2 && std::strchr(line, ':') != nullptr &&
        std::strchr(line, ' ') < std::strchr(line, ':')) {
      const char* path = std::strchr(line, '/');
      systemLibrary = path != nullptr && (std::strncmp(path, "/usr/lib/", 9) == 0 || std::strncmp(path, "/lib/", 5) == 0);
      continue;
    }
    long long kb = 0;
    if (std::sscanf(line, "Rss: %lld kB", &kb) == 1) {
      any = true;
      if (!systemLibrary) ownKb += double(kb);
    } else if (systemLibrary && std::sscanf(line, "Private_Dirty: %lld kB", &kb) == 1) {
      ownKb += double(kb);  // what the program wrote into a library's pages is its own
    }
  }
  std::fclose(f);
  if (!any) return false;
  *own = ownKb / 1024.0;
  return true;
}

// The "Name: value kB" fields of /proc/<pid>/smaps_rollup, in megabytes; false once it is gone.
// The unique set's two parts may be asked for too: its anonymous pages (heap, stacks, arenas)
// and its private clean ones (pages of files only this process maps: its code, libraries').
inline bool readRollup(pid_t pid, double* unique, double* proportional, double* anonymous = nullptr,
                       double* privateClean = nullptr) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
  if (f == nullptr) return false;
  char line[256];
  double privateKb = 0;
  double pssKb = 0;
  double anonymousKb = 0;
  double cleanKb = 0;
  bool any = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long kb = 0;
    if (std::sscanf(line, "Private_Clean: %lld kB", &kb) == 1) {
      privateKb += double(kb);
      cleanKb = double(kb);
      any = true;
    } else if (std::sscanf(line, "Private_Dirty: %lld kB", &kb) == 1) {
      privateKb += double(kb);
      any = true;
    } else if (std::sscanf(line, "Pss: %lld kB", &kb) == 1) {
      pssKb = double(kb);
    } else if (std::sscanf(line, "Anonymous: %lld kB", &kb) == 1) {
      anonymousKb = double(kb);
    }
  }
  std::fclose(f);
  if (!any) return false;
  *unique = privateKb / 1024.0;
  *proportional = pssKb / 1024.0;
  if (anonymous != nullptr) *anonymous = anonymousKb / 1024.0;
  if (privateClean != nullptr) *privateClean = cleanKb / 1024.0;
  return true;
}

inline ChildRun runToEnd(const std::vector<std::string>& args) {
  ChildRun run;
  int out = -1;
  pid_t pid = spawnWithPipe(args, &out);
  if (pid < 0) return run;
  std::atomic<bool> ended{false};
  double peakUnique = 0;
  double peakProportional = 0;
  double peakOwn = 0;
  std::thread sampler([&] {
    while (!ended.load()) {
      double unique = 0;
      double proportional = 0;
      double own = 0;
      if (readRollup(pid, &unique, &proportional)) {
        peakUnique = std::max(peakUnique, unique);
        peakProportional = std::max(peakProportional, proportional);
      }
      if (readOwnResident(pid, &own)) peakOwn = std::max(peakOwn, own);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  char buffer[4096];
  while (::read(out, buffer, sizeof buffer) > 0) {
  }
  ::close(out);
  // The child has closed its output as it ends; its /proc entry stays until it is waited for.
  ended.store(true);
  sampler.join();
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakResidentMb = double(usage.ru_maxrss) / 1024.0;
    run.peakUniqueMb = peakUnique;
    run.peakProportionalMb = peakProportional;
    run.peakOwnMb = peakOwn;
  }
  return run;
}

}  // namespace melvo::bench
