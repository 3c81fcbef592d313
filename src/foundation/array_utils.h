#pragma once
// Array helpers: an unbiased in-place shuffle and sorted copies of string and record lists.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/numeric.h"
#include "platform/runtime/value.h"

namespace melvo::ArrayUtils {

// Forward Fisher-Yates shuffle in place with the cryptographic generator: every permutation
// is equally likely. Fewer than two elements (or a value that is not an array) stay as they are.
template <class Sequence>
void shuffle(Sequence& items) {
  const std::size_t n = items.size();
  if (n < 2) return;
  for (std::size_t i = 0; n - i > 1; ++i) {
    const auto r = static_cast<std::size_t>(foundation_detail::uniformBelow(n - i));
    using std::swap;
    swap(items[i], items[i + r]);
  }
}
void shuffle(Value& array);

// A new array of the strings in ascending order by localised, case-insensitive comparison
// (equal strings keep their order). The argument is not changed. Elements that are not
// strings follow the sorted strings in their original order.
Value sortStrings(const Value& array);
std::vector<std::string> sortStrings(std::vector<std::string> strings);

// A new array of the records in ascending order of the string under `key`, compared
// case-insensitively; records that compare equal keep their order, or with a secondary key are
// ordered by it the same way. A missing key, a value that is not a string and an element that
// is not a dictionary read as "". The argument is not changed; not an array gives [].
Value sortByKey(const Value& array, std::string_view key);
Value sortByKey(const Value& array, std::string_view key, std::string_view secondaryKey);

}  // namespace melvo::ArrayUtils
