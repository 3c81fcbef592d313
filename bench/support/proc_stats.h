#pragma once
// Figures of this process read from /proc: resident memory and how often its threads woke.
#include <dirent.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace melvo::bench {

// A "Name:   value kB" field of /proc/self/status in megabytes (0 when absent).
inline double statusMb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::stod(line.substr(n + 1)) / 1024.0;
    }
  }
  return 0;
}

// Resident memory now, and its peak since the process started (or since resetPeakResident()).
inline double residentMb() { return statusMb("VmRSS"); }
inline double peakResidentMb() { return statusMb("VmHWM"); }

// Starts the peak over from the current resident size ("5" written to clear_refs).
inline void resetPeakResident() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Every time a thread of this process was switched out, voluntarily (it waited) or not, summed
// over the live threads: each wait that ends is one wake-up.
inline long long contextSwitches() {
  long long total = 0;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::stoll(line.substr(line.find(':') + 1));
      }
    }
  }
  ::closedir(dir);
  return total;
}

// The switches of every live thread of the process (this one, or the one of the pid), by the
// thread's name and id: what a thread did between two reads is its own difference, so threads
// that end or start between them do not take from the count.
inline std::map<std::string, long long> switchesByThread(pid_t pid = 0) {
  std::map<std::string, long long> out;
  const std::string tasks = pid == 0 ? std::string("/proc/self/task") : "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = tasks + "/" + e->d_name;
    std::string name;
    std::getline(std::ifstream(base + "/comm"), name);
    std::ifstream in(base + "/status");
    std::string line;
    long long n = 0;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        n += std::stoll(line.substr(line.find(':') + 1));
      }
    }
    out[name + " (" + e->d_name + ")"] += n;
  }
  ::closedir(dir);
  return out;
}

// The wake-ups between two reads of switchesByThread (threads that ended meanwhile are not seen).
inline long long wakeupsBetween(const std::map<std::string, long long>& before,
                                const std::map<std::string, long long>& after) {
  long long total = 0;
  for (const auto& [thread, n] : after) {
    auto it = before.find(thread);
    total += n - (it == before.end() ? 0 : it->second);
  }
  return total;
}

}  // namespace melvo::bench
