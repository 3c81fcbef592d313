#pragma once
// Figures of a list of measured times.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace melvo::bench {

// The share `q` (0.5: the median) of the times, in milliseconds.
inline double quantileMs(std::vector<double> seconds, double q) {
  if (seconds.empty()) return 0;
  auto at = seconds.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(seconds.size() - 1) * q);
  std::nth_element(seconds.begin(), at, seconds.end());
  return *at * 1000;
}

}  // namespace melvo::bench
