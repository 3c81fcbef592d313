#pragma once
// Text and count helpers that turn server data into display text: trimming, counts with
// thousands separators, plural words, condensed counts such as 12.3K, and the initials shown
// on placeholder art.
//
// Every helper answers with a neutral value (the empty string) for input of the wrong kind;
// nothing throws.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo::Util {

// Line breaks removed from both ends, then blanks and tabs from both ends of that result (so
// a line break behind an edge blank survives). "" unless the argument is a non-empty string.
std::string trimWhitespace(const Value* text);
inline std::string trimWhitespace(const Value& text) { return trimWhitespace(&text); }
std::string trimWhitespace(std::string_view text);
inline std::string trimWhitespace(const std::string& text) { return trimWhitespace(std::string_view(text)); }
inline std::string trimWhitespace(const char* text) {
  return text == nullptr ? std::string() : trimWhitespace(std::string_view(text));
}

// The integer with thousands commas in the "en_US" decimal style: 1234567 gives "1,234,567".
std::string addCommas(std::int64_t value);

// "<count with commas> <word>", with "s" appended to the word unless the count is exactly 1:
// ("song", 1200) gives "1,200 songs".
std::string pluralize(std::string_view word, std::uint64_t count);

}  // namespace melvo::Util

namespace melvo::Util_n {

// "" unless the argument is a non-empty string. With andLineBreaks, line breaks are removed
// from both ends and then blanks and tabs from both ends of that result; without, only blanks
// and tabs.
std::string trimWhitespace(const Value* text, bool andLineBreaks);
inline std::string trimWhitespace(const Value& text, bool andLineBreaks) {
  return trimWhitespace(&text, andLineBreaks);
}
std::string trimWhitespace(std::string_view text, bool andLineBreaks);
inline std::string trimWhitespace(const std::string& text, bool andLineBreaks) {
  return trimWhitespace(std::string_view(text), andLineBreaks);
}
inline std::string trimWhitespace(const char* text, bool andLineBreaks) {
  return text == nullptr ? std::string() : trimWhitespace(std::string_view(text), andLineBreaks);
}
// Blanks and tabs only (line breaks stay).
inline std::string trimWhitespace(const Value* text) { return trimWhitespace(text, false); }
inline std::string trimWhitespace(const Value& text) { return trimWhitespace(&text, false); }
inline std::string trimWhitespace(std::string_view text) { return trimWhitespace(text, false); }
inline std::string trimWhitespace(const std::string& text) { return trimWhitespace(std::string_view(text), false); }
inline std::string trimWhitespace(const char* text) { return trimWhitespace(text, false); }

inline std::string addCommas(std::int64_t value) { return Util::addCommas(value); }
inline std::string pluralize(std::string_view word, std::uint64_t count) { return Util::pluralize(word, count); }

// The text cut to at most `units` UTF-16 code units (the platform's string length: a character
// outside the Basic Multilingual Plane counts 2) at the last code-point boundary at or below
// the count, so a character is never split; the whole text when it is not longer.
std::string utf16Prefix(std::string_view utf8, std::size_t units);
// The short count text: up to 9999 with commas ("9,999"); above, one decimal and a suffix
// K, M or B with ".0" dropped ("10K", "12.3K", "1.5M"; a value that rounds to 1000K reads
// "1M"); the sign kept ("-25K"); "" from 10^12 on.
std::string condenseNumber(std::int64_t n);

}  // namespace melvo::Util_n

namespace melvo::Characters {

// The initials of an item's display title, for placeholder art: every character but the ASCII
// letters and the blank is dropped, the rest split at blanks, and the first letter of at most
// three words upper-cased ("Top 50 Hindi Songs" gives "THS"). "" unless the item is a
// non-empty dictionary with a non-empty title.
std::string getInitials(const Value* item);
inline std::string getInitials(const Value& item) { return getInitials(&item); }

}  // namespace melvo::Characters
