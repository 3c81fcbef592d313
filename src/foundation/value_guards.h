#pragma once
// Emptiness guards and JSON text conversion for server data.
//
// Server data is read key by key, and any key may be missing, null or of an unexpected kind,
// so nearly every read stands behind one of these guards. They take any value, including
// nothing (a null pointer, e.g. from Util::get on a missing key), never throw and never
// allocate.
//
// Util and Util_n are namespaces reopened by other foundation headers; the guards answer the
// same in both.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo::Util {

// The member `key` of `dict`, or nullptr when `dict` is nothing, not an object, or has no
// such member. Never throws; the usual way to read server data:
//   if (Util::isNonEmptyString(Util::get(song, "id"))) ...
inline const Value* get(const Value* dict, std::string_view key) noexcept {
  if (dict == nullptr || !dict->is_object()) return nullptr;
  const auto& members = dict->get_ref<const Value::object_t&>();
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}
inline const Value* get(const Value& dict, std::string_view key) noexcept { return get(&dict, key); }

// The element at `index` of `array`, or nullptr when it is nothing, not an array, or too short.
inline const Value* at(const Value* array, std::size_t index) noexcept {
  if (array == nullptr || !array->is_array() || index >= array->size()) return nullptr;
  return &(*array)[index];
}
inline const Value* at(const Value& array, std::size_t index) noexcept { return at(&array, index); }

// A string other than "" (a blank, "null" or "0" count as non-empty).
inline bool isNonEmptyString(const Value* v) noexcept {
  return v != nullptr && v->is_string() && !v->get_ref<const std::string&>().empty();
}
inline bool isNonEmptyString(const Value& v) noexcept { return isNonEmptyString(&v); }

// An array with at least one element.
inline bool isNonEmptyArray(const Value* v) noexcept {
  return v != nullptr && v->is_array() && !v->empty();
}
inline bool isNonEmptyArray(const Value& v) noexcept { return isNonEmptyArray(&v); }

// An object with at least one member.
inline bool isNonEmptyDictionary(const Value* v) noexcept {
  return v != nullptr && v->is_object() && !v->empty();
}
inline bool isNonEmptyDictionary(const Value& v) noexcept { return isNonEmptyDictionary(&v); }

// Any number, whatever its value (0 and false included: booleans are numbers in server data).
inline bool isNonEmptyNumber(const Value* v) noexcept {
  return v != nullptr && (v->is_number() || v->is_boolean());
}
inline bool isNonEmptyNumber(const Value& v) noexcept { return isNonEmptyNumber(&v); }

// The string when isNonEmptyString holds, else "".
std::string checkAndReturnString(const Value* v);
inline std::string checkAndReturnString(const Value& v) { return checkAndReturnString(&v); }

// Compact JSON text of a value; "" when it is nothing or cannot be written as JSON (a NaN or
// infinite number, binary data, a string that is not UTF-8).
std::string convertDictToString(const Value* v);
inline std::string convertDictToString(const Value& v) { return convertDictToString(&v); }
std::string getJsonStringFromDict(const Value* v);
inline std::string getJsonStringFromDict(const Value& v) { return getJsonStringFromDict(&v); }

// The top-level value of a JSON text, whatever its kind; nothing when the argument is nothing,
// null, not a string, "" or not one JSON value within the limits of the reader of outside JSON
// (nesting, nothing after the value, no NUL byte).
std::optional<Value> getDictFromJsonString(const Value* text);
inline std::optional<Value> getDictFromJsonString(const Value& text) {
  return getDictFromJsonString(&text);
}
std::optional<Value> getDictFromJsonString(std::string_view text);
inline std::optional<Value> getDictFromJsonString(const std::string& text) {
  return getDictFromJsonString(std::string_view(text));
}
inline std::optional<Value> getDictFromJsonString(const char* text) {
  return text == nullptr ? std::nullopt : getDictFromJsonString(std::string_view(text));
}

}  // namespace melvo::Util

namespace melvo::Util_n {

using Util::at;
using Util::get;
using Util::isNonEmptyArray;
using Util::isNonEmptyDictionary;
using Util::isNonEmptyNumber;
using Util::isNonEmptyString;

// The object read from a JSON text when it is a non-empty object; in every other case (not a
// string, "", invalid JSON, an array or scalar, an empty object) a new empty object.
Value convertStringToDict(const Value* text);
inline Value convertStringToDict(const Value& text) { return convertStringToDict(&text); }
Value convertStringToDict(std::string_view text);
inline Value convertStringToDict(const std::string& text) {
  return convertStringToDict(std::string_view(text));
}
inline Value convertStringToDict(const char* text) {
  return text == nullptr ? Value::object() : convertStringToDict(std::string_view(text));
}

// Integer reading: 0 for nothing and null; a number's integer value (fractions truncated toward
// zero, out-of-range values clamped, NaN 0, true 1); for a non-empty string the integer of its
// leading decimal digits after blanks and one sign (clamped; 0 without digits); else 0.
std::int64_t intFrom(const Value* v) noexcept;
inline std::int64_t intFrom(const Value& v) noexcept { return intFrom(&v); }

}  // namespace melvo::Util_n

namespace melvo::foundation_detail {
// Leading decimal integer of a text (blanks, one sign, digits; clamped to 64 bits).
std::int64_t leadingInteger(std::string_view text) noexcept;
// A double truncated toward zero and clamped to 64 bits; NaN gives 0.
std::int64_t clampToInt64(double d) noexcept;
// Flag reading of server data: a number (or boolean) is true when not zero; a text is true
// when, after leading white space, one sign and leading zeros, it begins with "Y", "y", "T",
// "t" or a digit 1-9 ("true", "yes", "1"); anything else, nothing included, is false.
bool flagFrom(const Value* v) noexcept;
inline bool flagFrom(const Value& v) noexcept { return flagFrom(&v); }
// An id as text: a string as it is, an integer in decimal, an integral float without its
// fraction; "" for anything else.
std::string idText(const Value* v);
}  // namespace melvo::foundation_detail
