#include "foundation/numeric.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "platform/crypto/random.h"
#include "platform/runtime/log.h"

namespace {
constexpr const char* kNumericLogDomain = "foundation.numeric";
}  // namespace

namespace melvo::foundation_detail {

std::uint64_t uniformBelow(std::uint64_t bound) noexcept {
  if (bound == 0) return 0;
  if (bound <= 0xFFFFFFFFull) return platform::crypto::uniform(static_cast<std::uint32_t>(bound));
  return platform::crypto::uniform64(bound);
}

}  // namespace melvo::foundation_detail

namespace melvo::Util {

std::int32_t randFrom(std::int32_t from, std::int32_t to) noexcept {
  if (to <= from) return from;
  // The difference of two 32-bit integers with to > from fits in 32 unsigned bits.
  const std::uint32_t span = static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
  const auto r = static_cast<std::uint32_t>(foundation_detail::uniformBelow(span));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(from) + r);
}

}  // namespace melvo::Util

namespace melvo::Util_n {

namespace {

// Offsets from `min` of the excluded numbers inside [min, max], sorted, without duplicates.
std::vector<std::uint64_t> excludedOffsets(std::int64_t min, std::int64_t max,
                                           const std::vector<std::int64_t>& excluding) {
  std::vector<std::uint64_t> offsets;
  offsets.reserve(excluding.size());
  for (std::int64_t e : excluding) {
    if (e >= min && e <= max) {
      offsets.push_back(static_cast<std::uint64_t>(e) - static_cast<std::uint64_t>(min));
    }
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

}  // namespace

std::int64_t randBetween(std::int64_t min, std::int64_t max) noexcept {
  if (max < min) return min;
  // span = max - min + 1 in unsigned arithmetic; 0 means the whole 64-bit range.
  const std::uint64_t span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min) + 1;
  std::uint64_t r = 0;
  if (span == 0) {
    r = platform::crypto::random64();
  } else {
    r = foundation_detail::uniformBelow(span);
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(min) + r);
}

std::int64_t randBetween(std::int64_t min, std::int64_t max,
                         const std::vector<std::int64_t>& excluding) noexcept {
  if (max < min) return min;
  if (excluding.empty()) return randBetween(min, max);
  try {
    const std::vector<std::uint64_t> excluded = excludedOffsets(min, max, excluding);
    const std::uint64_t span = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min) + 1;
    // Every number of the range excluded: answer the lower bound instead of drawing forever.
    if (span != 0 && excluded.size() >= span) return min;
    // Draw the k-th allowed number directly: the same distribution as drawing again until an
    // allowed number comes up, without an unbounded loop.
    const std::uint64_t allowed = span - excluded.size();  // wraps correctly for span 0
    std::uint64_t k = allowed == 0 ? 0 : foundation_detail::uniformBelow(allowed);
    if (allowed == 0) k = platform::crypto::random64();
    for (std::uint64_t e : excluded) {
      if (e <= k) {
        ++k;
      } else {
        break;
      }
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(min) + k);
  } catch (const std::exception& e) {
    // Only the list of excluded offsets can fail (memory); the lower bound stands in.
    platform::logDebug(kNumericLogDomain, std::string("randBetween: ") + e.what());
    return min;
  }
}

std::int64_t randBetween(std::int64_t min, std::int64_t max, const Value& excluding) noexcept {
  std::vector<std::int64_t> numbers;
  try {
    if (excluding.is_array()) {
      numbers.reserve(excluding.size());
      for (const Value& v : excluding) {
        if (v.is_number_integer()) {
          if (v.is_number_unsigned() &&
              v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            continue;  // above every possible draw
          }
          numbers.push_back(v.get<std::int64_t>());
        } else if (v.is_number_float()) {
          // Compared as numbers: 3.0 excludes 3; 3.5 excludes no integer.
          const double d = v.get<double>();
          if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
            numbers.push_back(static_cast<std::int64_t>(d));
          }
        } else if (v.is_boolean()) {
          numbers.push_back(v.get<bool>() ? 1 : 0);
        }
      }
    }
  } catch (const std::exception& e) {
    platform::logDebug(kNumericLogDomain, std::string("randBetween: ") + e.what());
    return min;
  }
  return randBetween(min, max, numbers);
}

}  // namespace melvo::Util_n
