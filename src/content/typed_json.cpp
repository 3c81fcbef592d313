/*
 * Reads one JSON value under strict kind rules and reports a mismatch as nullptr, nullopt or the
 * fallback. Lookups yield pointers, which the kind readers take as they are, nullptr included, so
 * a missing key and a mistyped value end the same way. Those pointers refer into the caller's
 * record and hold only while it lives unchanged.
 */
#include "content/typed_json.h"

#include <cmath>
#include <limits>

namespace melvo::TypedJson {

const Value* member(const Value* record, std::string_view key) noexcept {
  if (record == nullptr || !record->is_object()) return nullptr;
  const auto& members = record->get_ref<const Value::object_t&>();
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

const Value* firstPresent(const Value* record, std::initializer_list<std::string_view> keys) noexcept {
  for (std::string_view key : keys) {
    // Presence ends the search: a first key holding null is returned, and the second key is not
    // tried.
    if (const Value* v = member(record, key)) return v;
  }
  return nullptr;
}

std::optional<std::string> string(const Value* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get_ref<const std::string&>();
}

std::string stringOr(const Value* v, std::string_view fallback) {
  if (v == nullptr || !v->is_string()) return std::string(fallback);
  return v->get_ref<const std::string&>();
}

std::optional<std::int64_t> integer(const Value* v) noexcept {
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) {
    // Unsigned values need their own range check, since one above the int64 maximum would turn
    // negative in the cast.
    if (v->is_number_unsigned()) {
      const auto u = v->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    return v->get<std::int64_t>();
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // An integral value the integer type holds exactly (2^63 itself does not fit).
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<bool> boolean(const Value* v) noexcept {
  if (v == nullptr) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) {
    // Comparing as a double lets 1 and 1.0 both read as true, while 2 or 0.5 falls through to
    // nullopt.
    const double d = v->get<double>();
    if (d == 0) return false;
    if (d == 1) return true;
  }
  return std::nullopt;
}

const Value* object(const Value* v) noexcept { return v != nullptr && v->is_object() ? v : nullptr; }

const Value* objectArray(const Value* v) noexcept {
  if (v == nullptr || !v->is_array()) return nullptr;
  for (const Value& element : *v) {
    // One element of another kind rejects the whole array; an empty array passes.
    if (!element.is_object()) return nullptr;
  }
  return v;
}

std::optional<std::vector<std::string>> stringArray(const Value* v) {
  if (v == nullptr || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const Value& element : *v) {
    // Strings gathered so far are dropped here, so callers get a full list or none.
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace melvo::TypedJson
