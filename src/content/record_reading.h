#pragma once
// How the content model reads one value of a record. Every accessor of the content classes
// reads through these, so the rules live in one place:
//
// Kinds. A *text* is a string of at least one character; a *number* is any JSON number or a
// boolean (booleans are numbers in server data); a *dict* or *list* is an object or array with
// at least one entry. Anything else, null and a missing key included, counts as missing.
//
// Flags (the platform's boolValue): a number is true when it is not zero; a string is true
// when, after leading white space, one optional sign and leading zeros, it begins with "Y",
// "y", "T", "t" or a digit 1-9 ("true", "yes", "1", " +007"); "false", "no", "0", "" and
// every other kind are false.
//
// Integers (the platform's integerValue): a number gives its value truncated toward zero
// (clamped to 64 bits, true 1); a string gives the integer of its leading decimal digits after
// white space and one optional sign ("12abc" 12, "abc" 0, " -3" -3), clamped to 64 bits.
//
// Many readers accept only some kinds: `explicit_content` counts only as text, a channel's
// `is_featured` as text or number. The "OfText" and "OfTextOrNumber" forms apply the rule to
// those kinds only and give false / 0 for the others.
//
// The primitive rules are the foundation's (foundation_detail::flagFrom, Util_n::intFrom);
// these wrappers add the kind checks. Nothing here throws.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/value_guards.h"
#include "platform/runtime/value.h"

namespace melvo::Read {

// ---- kinds
inline bool isText(const Value* v) noexcept { return Util::isNonEmptyString(v); }
inline bool isNumber(const Value* v) noexcept { return v != nullptr && (v->is_number() || v->is_boolean()); }
inline bool isDict(const Value* v) noexcept { return Util::isNonEmptyDictionary(v); }
inline bool isList(const Value* v) noexcept { return Util::isNonEmptyArray(v); }
inline bool isDict(const Value& v) noexcept { return Util::isNonEmptyDictionary(&v); }

namespace detail {
// A member name as a record's sorted members are searched for it, in the order std::string
// sorts (unsigned bytes, then length). Member names are short: their first sixteen bytes are
// compared as two big-endian numbers (zero-padded, so a prefix sorts first), which takes no
// loop, no call and few branches the search cannot predict.
struct NameWords {
  std::uint64_t high = 0;  // bytes 0-7
  std::uint64_t low = 0;   // bytes 8-15
};
inline std::uint64_t maskedWord(std::uint64_t littleEndian, std::size_t bytes) noexcept {
  if (bytes < 8) littleEndian &= (std::uint64_t{1} << (8 * bytes)) - 1;
  return __builtin_bswap64(littleEndian);
}
inline NameWords wordsOf(std::string_view name) noexcept {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, name.data(), name.size() < 16 ? name.size() : 16);
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::memcpy(&high, bytes, 8);
  std::memcpy(&low, bytes + 8, 8);
  return {__builtin_bswap64(high), __builtin_bswap64(low)};
}
// A key's words in two loads: a std::string holds capacity() + 1 bytes, at least the sixteen
// of its in-place buffer, and the bytes past its end are masked off.
inline NameWords wordsOf(const std::string& key) noexcept {
  if (key.capacity() < 15) return wordsOf(std::string_view(key));
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::memcpy(&high, key.data(), 8);
  std::memcpy(&low, key.data() + 8, 8);
  const std::size_t size = key.size();
  return {maskedWord(high, size), maskedWord(low, size < 8 ? 0 : size - 8)};
}
struct MemberName {
  explicit MemberName(std::string_view name) noexcept : text(name), words(wordsOf(name)) {}
  std::string_view text;
  NameWords words;
};
// Negative, zero or positive as the key sorts before, with or after the name.
inline int compareName(const std::string& key, const MemberName& name) noexcept {
  const NameWords words = wordsOf(key);
  if (words.high != name.words.high) return words.high < name.words.high ? -1 : 1;
  if (words.low != name.words.low) return words.low < name.words.low ? -1 : 1;
  if (key.size() > 16 && name.text.size() > 16) return std::string_view(key).substr(16).compare(name.text.substr(16));
  return key.size() == name.text.size() ? 0 : (key.size() < name.text.size() ? -1 : 1);
}
inline bool operator<(const std::string& key, const MemberName& name) noexcept { return compareName(key, name) < 0; }
inline bool operator<(const MemberName& name, const std::string& key) noexcept { return compareName(key, name) > 0; }
}  // namespace detail

// ---- members of a record (nullptr when the record is not an object or the member is not of
// the kind)
inline const Value* member(const Value* record, std::string_view key) noexcept {
  if (record == nullptr || !record->is_object()) return nullptr;
  const auto& members = record->get_ref<const Value::object_t&>();
  const auto it = members.find(detail::MemberName{key});
  return it == members.end() ? nullptr : &it->second;
}
inline const Value* member(const Value& record, std::string_view key) noexcept { return member(&record, key); }
inline const Value* text(const Value* record, std::string_view key) noexcept {
  const Value* v = member(record, key);
  return isText(v) ? v : nullptr;
}
inline const Value* text(const Value& record, std::string_view key) noexcept { return text(&record, key); }
inline const Value* dict(const Value* record, std::string_view key) noexcept {
  const Value* v = member(record, key);
  return isDict(v) ? v : nullptr;
}
inline const Value* dict(const Value& record, std::string_view key) noexcept { return dict(&record, key); }
inline const Value* list(const Value* record, std::string_view key) noexcept {
  const Value* v = member(record, key);
  return isList(v) ? v : nullptr;
}
inline const Value* list(const Value& record, std::string_view key) noexcept { return list(&record, key); }

// The record's more_info when it is a dict.
inline const Value* moreInfo(const Value* record) noexcept { return dict(record, "more_info"); }
inline const Value* moreInfo(const Value& record) noexcept { return dict(&record, "more_info"); }

// The string of a text value; "" for anything else.
inline const std::string& str(const Value* v) noexcept {
  static const std::string kEmpty;
  return isText(v) ? v->get_ref<const std::string&>() : kEmpty;
}
// The text member `key`; "" when it is not text.
inline std::string textOf(const Value* record, std::string_view key) { return str(text(record, key)); }
inline std::string textOf(const Value& record, std::string_view key) { return str(text(&record, key)); }
// The first text among the keys, in order; "".
std::string firstText(const Value* record, std::initializer_list<std::string_view> keys);
inline std::string firstText(const Value& record, std::initializer_list<std::string_view> keys) {
  return firstText(&record, keys);
}
// The same read in place, for a caller that only reads it (valid while the record is).
const std::string& firstTextRef(const Value* record, std::initializer_list<std::string_view> keys) noexcept;
inline const std::string& firstTextRef(const Value& record, std::initializer_list<std::string_view> keys) noexcept {
  return firstTextRef(&record, keys);
}

// ---- flags
// Any kind: numbers and strings by the rule above; everything else false.
bool flag(const Value* v) noexcept;
inline bool flagOfText(const Value* v) noexcept { return isText(v) && flag(v); }
inline bool flagOfTextOrNumber(const Value* v) noexcept { return (isText(v) || isNumber(v)) && flag(v); }

// ---- integers
// Any kind: numbers and strings by the rule above; everything else 0.
std::int64_t integer(const Value* v) noexcept;
inline std::int64_t integerOfText(const Value* v) noexcept { return isText(v) ? integer(v) : 0; }
inline std::int64_t integerOfTextOrNumber(const Value* v) noexcept {
  return (isText(v) || isNumber(v)) ? integer(v) : 0;
}
// a + b held at the 64-bit limits instead of overflowing: counts and durations summed over a
// list of server records may each read as the largest integer.
std::int64_t addClamped(std::int64_t a, std::int64_t b) noexcept;
// Cut to a signed 32-bit integer (clamped).
std::int32_t clamp32(std::int64_t n) noexcept;
// A count or duration from the service (fans, followers, plays, seconds): its integer reading,
// a negative one read as absent (0), so every form of the text agrees.
inline std::int64_t count(const Value* v) noexcept {
  const std::int64_t n = integer(v);
  return n < 0 ? 0 : n;
}
inline std::int64_t countOfTextOrNumber(const Value* v) noexcept {
  return (isText(v) || isNumber(v)) ? count(v) : 0;
}
// A count shown to the user as unsigned: negatives become 0.
inline std::uint64_t nonNegative(std::int64_t n) noexcept { return n < 0 ? 0 : static_cast<std::uint64_t>(n); }

// ---- id text: a text as it is, an integral number in decimal; "" otherwise.
std::string idText(const Value* v);

// ---- display helpers
// Every word (a run between white space) with its first letter upper case and the rest lower
// case: "hindi" -> "Hindi", "bOLLYwood music" -> "Bollywood Music".
std::string capitalized(std::string_view text);
// Every occurrence of `from` replaced by `to`.
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
// Texts joined with `separator`, empty ones included.
std::string join(const std::initializer_list<std::string_view>& parts, std::string_view separator);

}  // namespace melvo::Read
