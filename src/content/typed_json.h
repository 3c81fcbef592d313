#pragma once
// Typed reading of service JSON for the value-typed records (the caller-tune records here, the
// module model of the newer screens above): a value counts only when it has the expected JSON
// kind, otherwise the field takes its default. Unlike the older accessors (record_reading.h),
// an empty string is a string, and nothing converts between kinds:
//
//   string   only a JSON string ("" included)
//   integer  only a JSON number with an integral value (3 and 3.0; not 3.5, "3" or true)
//   boolean  JSON true / false, or a JSON number equal to 0 or 1 (false / true); not "true"
//   object   any JSON object ({} included)
//   array of objects / of strings: an array whose every element has that kind ([] included)
//
// Where a field is read from one key or, failing that, from a second one, the presence of the
// first key decides (firstPresent), not the kind of its value. Nothing here throws.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::TypedJson {

// The member `key` of an object, nullptr when absent (or `record` is not an object).
const Value* member(const Value* record, std::string_view key) noexcept;
inline const Value* member(const Value& record, std::string_view key) noexcept { return member(&record, key); }
// The value of the first of the keys that is present (whatever its kind); nullptr when none is.
const Value* firstPresent(const Value* record, std::initializer_list<std::string_view> keys) noexcept;
inline const Value* firstPresent(const Value& record, std::initializer_list<std::string_view> keys) noexcept {
  return firstPresent(&record, keys);
}

std::optional<std::string> string(const Value* v);
// The string, or `fallback` for any other kind.
std::string stringOr(const Value* v, std::string_view fallback = {});
std::optional<std::int64_t> integer(const Value* v) noexcept;
std::optional<bool> boolean(const Value* v) noexcept;
// The value itself when it is an object / an array of objects; nullptr otherwise.
const Value* object(const Value* v) noexcept;
const Value* objectArray(const Value* v) noexcept;
std::optional<std::vector<std::string>> stringArray(const Value* v);

// The same on a member of a record.
inline std::optional<std::string> string(const Value& record, std::string_view key) {
  return string(member(record, key));
}
inline std::string stringOr(const Value& record, std::string_view key, std::string_view fallback = {}) {
  return stringOr(member(record, key), fallback);
}
inline std::optional<std::int64_t> integer(const Value& record, std::string_view key) noexcept {
  return integer(member(record, key));
}
inline std::optional<bool> boolean(const Value& record, std::string_view key) noexcept {
  return boolean(member(record, key));
}
inline const Value* object(const Value& record, std::string_view key) noexcept { return object(member(record, key)); }
inline const Value* objectArray(const Value& record, std::string_view key) noexcept {
  return objectArray(member(record, key));
}
inline std::optional<std::vector<std::string>> stringArray(const Value& record, std::string_view key) {
  return stringArray(member(record, key));
}

}  // namespace melvo::TypedJson
