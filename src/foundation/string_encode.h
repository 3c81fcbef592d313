#pragma once
// Percent encoding and decoding of URL parts, and a literal substring test.
//
// Two encoders, the caller chooses:
//  - encodeString leaves every character a URL query may hold raw (letters, digits, "-._~",
//    the sub-delimiters "!$&'()*+,;=", ":", "@", "/" and "?"): for a whole query or URL text.
//  - encodeURLString leaves only the unreserved characters (letters, digits, "-._~") raw:
//    for one query VALUE, which must never add or split parameters ("&", "=", "+", "?", "#"
//    and every other delimiter are encoded).
// Both write every other byte of the UTF-8 text as "%XX" with upper-case hex digits.
#include <optional>
#include <string>
#include <string_view>

namespace melvo::StringEncode {

// The text-encoding argument is accepted for the callers' sake and not used (always UTF-8).
std::string encodeString(std::string_view text, unsigned long encoding = 4);
std::string encodeURLString(std::string_view text);

// Every "%XX" replaced by its byte, the result read as UTF-8. Nothing when a "%" is not
// followed by two hex digits or the result is not valid UTF-8. "+" stays "+".
std::optional<std::string> decodeString(std::string_view text, unsigned long encoding = 4);

// Whether `needle` occurs in `text` (literal, case-sensitive); an empty needle never does.
bool containString(std::string_view text, std::string_view needle) noexcept;

}  // namespace melvo::StringEncode
