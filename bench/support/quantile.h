#pragma once
// Figures of a list of measured times, and an entry and its floor timed in turns.
#include <benchmark/benchmark.h>

#include <algorithm>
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
