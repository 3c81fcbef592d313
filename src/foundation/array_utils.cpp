/*
 * Builds sorted copies of string and record lists and shuffles arrays in place. Strings are
 * ordered by the platform's localised comparison, records by case-folded keys that ignore the
 * locale. Both sorts are stable, and both give an empty array for a value that is not one.
 */
#include "foundation/array_utils.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include <unicode/unistr.h>
#include <unicode/uchar.h>

#include "foundation/value_guards.h"
#include "platform/text/locale.h"

namespace melvo::ArrayUtils {

namespace {

// The comparison key of a case-insensitive (not localised) compare: the full case folding.
icu::UnicodeString foldedKey(const Value& record, std::string_view key) {
  const Value* v = Util::get(record, key);
  // An empty key compares below any other text, so records without a usable string come first.
  if (v == nullptr || !v->is_string()) return {};
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(v->get_ref<const std::string&>());
  s.foldCase(U_FOLD_CASE_DEFAULT);
  return s;
}

int localizedCompare(const std::string& a, const std::string& b) {
  return platform::localizedCaseInsensitiveCompare(a, b);
}

}  // namespace

void shuffle(Value& array) {
  if (!array.is_array()) return;
  // Unwrapping to the array type selects the template; passing the Value itself would pick this
  // overload again and recurse without end.
  shuffle(array.get_ref<Value::array_t&>());
}

std::vector<std::string> sortStrings(std::vector<std::string> strings) {
  std::stable_sort(strings.begin(), strings.end(),
                   [](const std::string& a, const std::string& b) { return localizedCompare(a, b) < 0; });
  return strings;
}

Value sortStrings(const Value& array) {
  if (!array.is_array()) return Value::array();
  std::vector<std::string> strings;
  // Set aside because the comparison takes strings only: ["b", 3, "A"] comes out as ["A", "b", 3].
  Value others = Value::array();
  for (const Value& v : array) {
    if (v.is_string()) {
      strings.push_back(v.get<std::string>());
    } else {
      others.push_back(v);
    }
  }
  Value out = Value::array();
  for (auto& s : sortStrings(std::move(strings))) out.push_back(std::move(s));
  for (auto& v : others) out.push_back(std::move(v));
  return out;
}

namespace {

Value sortByKeys(const Value& array, std::string_view key, const std::string_view* secondaryKey) {
  if (!array.is_array()) return Value::array();
  // Keys are folded once per record instead of at every comparison, and the index leads back to
  // the untouched original.
  struct Entry {
    icu::UnicodeString first;
    icu::UnicodeString second;
    std::size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    entries.push_back({foldedKey(array[i], key),
                       secondaryKey ? foldedKey(array[i], *secondaryKey) : icu::UnicodeString(), i});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = a.first.compare(b.first);
    if (c != 0) return c < 0;
    // Without a secondary key both sides are empty here and compare equal, which leaves the input
    // order to the stable sort.
    return a.second.compare(b.second) < 0;
  });
  Value out = Value::array();
  for (const Entry& e : entries) out.push_back(array[e.index]);
  return out;
}

}  // namespace

Value sortByKey(const Value& array, std::string_view key) { return sortByKeys(array, key, nullptr); }

Value sortByKey(const Value& array, std::string_view key, std::string_view secondaryKey) {
  return sortByKeys(array, key, &secondaryKey);
}

}  // namespace melvo::ArrayUtils
