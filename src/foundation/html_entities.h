#pragma once
// HTML character references in titles, subtitles and descriptions sent by the service.
//
// Two decoders:
//  - Util::convertHTMLEntities: the older fixed list of 18 replacements (the common forms of
//    "&", "'", '"', "<", ">", the no-break space and "©"), used by most record accessors.
//  - Util_n::cleanString: trims blanks and tabs, then decodes every named reference of the
//    Characters maps and every decimal or hexadecimal reference whose code is in those maps;
//    an unknown reference of 4 to 10 characters is removed.
// Both give "" for anything that is not a non-empty string.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/value.h"

namespace melvo {

// Characters is a namespace reopened per concern (the title initials live with the text
// helpers). Its maps are built once, on first use, and kept for the process.
namespace Characters {
// "&quot;" -> 34 ...: 88 named references (whole, with "&" and ";"), case-sensitive.
const std::map<std::string, int, std::less<>>& sequenceMap();
// "34" -> "\"" ...: the replacement text of each code number of sequenceMap, in decimal.
const std::map<std::string, std::string, std::less<>>& characterMap();
// The named character reference of HTML (the full list of the HTML standard) that starts
// `text` (which follows the "&"), the longest one as HTML reads it: its replacement text (UTF-8)
// and the bytes of `text` it takes. Nothing when no name starts the text.
std::optional<std::pair<std::string_view, std::size_t>> longestHtmlReference(std::string_view text);
// The character reference that follows an "&" (`text` starts after it), as HTML reads it in
// text: a name of that list, or "#" and decimal digits or "#x" and hexadecimal digits with an
// optional ";" (no character, surrogates and C1 controls read as HTML reads them). The
// replacement text (UTF-8) and the bytes of `text` it takes; nothing when the "&" is plain text.
std::optional<std::pair<std::string, std::size_t>> readHtmlReference(std::string_view text);
// The longest name in that list, ";" included.
inline constexpr std::size_t kLongestHtmlReferenceName = 32;
const std::string& middot();        // "·"
const std::string& tripleMiddot();  // "···"
}  // namespace Characters

namespace Util {
std::string convertHTMLEntities(const Value* text);
inline std::string convertHTMLEntities(const Value& text) { return convertHTMLEntities(&text); }
std::string convertHTMLEntities(std::string_view text);
// The same on a text handed over (no copy of it when nothing is replaced).
std::string convertHTMLEntities(std::string&& text);
inline std::string convertHTMLEntities(const std::string& text) {
  return convertHTMLEntities(std::string_view(text));
}
inline std::string convertHTMLEntities(const char* text) {
  return text == nullptr ? std::string() : convertHTMLEntities(std::string_view(text));
}
}  // namespace Util

namespace Util_n {
std::string cleanString(const Value* text);
inline std::string cleanString(const Value& text) { return cleanString(&text); }
std::string cleanString(std::string_view text);
inline std::string cleanString(const std::string& text) { return cleanString(std::string_view(text)); }
inline std::string cleanString(const char* text) {
  return text == nullptr ? std::string() : cleanString(std::string_view(text));
}
}  // namespace Util_n

namespace StringExtension {
// `String.htmlDecoded`: the plain text of the string read as an HTML document (UTF-8): tags
// dropped (a line break element gives a new line, script and style content is dropped),
// character references resolved as HTML reads them in text (every named reference of HTML,
// with or without ";" where HTML allows that; decimal and hexadecimal ones). Text that is not
// valid UTF-8 comes back unchanged, as does text without markup.
std::string htmlDecoded(std::string_view text);
}  // namespace StringExtension

}  // namespace melvo
