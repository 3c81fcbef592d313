#pragma once
// Figures of a list of measured times, and an entry and its floor timed in turns, on the wall
// clock and on the main thread's CPU clock.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

namespace melvo::bench {

// The share `q` (0.5: the median) of the times, in milliseconds.
inline double quantileMs(std::vector<double> seconds, double q) {
  if (seconds.empty()) return 0;
  auto at = seconds.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(seconds.size() - 1) * q);
  std::nth_element(seconds.begin(), at, seconds.end());
  return *at * 1000;
}

// The counters of an entry and its floor timed in turns: each one's mean time per iteration
// ("<entry>_ms", "floor_ms") and median ("<entry>_median_ms", "floor_median_ms"), the ratio of
// their sums ("ratio") and of their medians ("median_ratio").
inline void reportTurns(benchmark::State& state, const std::string& entry, const std::vector<double>& entrySeconds,
                        const std::vector<double>& floorSeconds) {
  const double entryTotal = std::accumulate(entrySeconds.begin(), entrySeconds.end(), 0.0);
  const double floorTotal = std::accumulate(floorSeconds.begin(), floorSeconds.end(), 0.0);
  state.counters[entry + "_ms"] = benchmark::Counter(entryTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["floor_ms"] = benchmark::Counter(floorTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floorTotal > 0 ? entryTotal / floorTotal : 0;
  const double entryMedian = quantileMs(entrySeconds, 0.5), floorMedian = quantileMs(floorSeconds, 0.5);
  state.counters[entry + "_median_ms"] = entryMedian;
  state.counters["floor_median_ms"] = floorMedian;
  state.counters["median_ratio"] = floorMedian > 0 ? entryMedian / floorMedian : 0;
}

// The CPU time the calling thread has used so far, in seconds. A benchmark runs the world's loop
// on its own thread, the main thread: where the wall time is mostly waits for replies (both sides
// wait alike), this is the work each side does.
inline double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The wall and main-thread CPU times of one side's runs, one of each per run.
struct TurnTimes {
  std::vector<double> wall;
  std::vector<double> cpu;

  // Runs `run` timed on both clocks; its answer.
  template <class Run>
  auto operator()(Run&& run) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    auto answer = run();
    cpu.push_back(threadCpuSeconds() - cpuStart);
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
    return answer;
  }
};

// reportTurns of the wall times, and the same counters of the main-thread CPU times with "cpu_"
// in front ("<entry>_cpu_ms", "floor_cpu_ms", "cpu_ratio", "cpu_median_ratio" ...).
inline void reportTurns(benchmark::State& state, const std::string& entry, const TurnTimes& entryTimes,
                        const TurnTimes& floorTimes) {
  reportTurns(state, entry, entryTimes.wall, floorTimes.wall);
  const double entryTotal = std::accumulate(entryTimes.cpu.begin(), entryTimes.cpu.end(), 0.0);
  const double floorTotal = std::accumulate(floorTimes.cpu.begin(), floorTimes.cpu.end(), 0.0);
  state.counters[entry + "_cpu_ms"] = benchmark::Counter(entryTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["floor_cpu_ms"] = benchmark::Counter(floorTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ratio"] = floorTotal > 0 ? entryTotal / floorTotal : 0;
  const double entryMedian = quantileMs(entryTimes.cpu, 0.5), floorMedian = quantileMs(floorTimes.cpu, 0.5);
  state.counters[entry + "_cpu_median_ms"] = entryMedian;
  state.counters["floor_cpu_median_ms"] = floorMedian;
  state.counters["cpu_median_ratio"] = floorMedian > 0 ? entryMedian / floorMedian : 0;
}

// Runs the entry and its floor once each per iteration, which of them goes first alternating,
// so both meet the same load and the same state of the machine. Each returns false when its run
// failed: the round then stops, skipped with `failure`, and the answer is false.
template <class Entry, class Floor>
bool runInTurns(benchmark::State& state, Entry&& entry, Floor&& floor, const char* failure) {
  bool entryFirst = true;
  for (auto _ : state) {
    const bool ok = entryFirst ? entry() && floor() : floor() && entry();
    entryFirst = !entryFirst;
    if (!ok) {
      state.SkipWithError(failure);
      return false;
    }
  }
  return true;
}

}  // namespace melvo::bench
