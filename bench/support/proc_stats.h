#pragma once
// Figures of this process read from /proc: resident memory and how often its threads woke.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

}  // namespace melvo::bench
