#pragma once
// Keyboard editing shared by the text field and the search bar: typing goes in one character
// (code point) at a time so a delegate can refuse each one, and a backspace removes a whole
// character, never half of a UTF-16 surrogate pair.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/attributed_string.h"

namespace melvo::platform::text_editing {

// The UTF-8 byte length of the code point starting with the byte (1 for a malformed one).
size_t codePointLength(unsigned char lead);

// Hands each code point of `utf8` to `insert` in order; returns how many it accepted.
// A malformed lead byte counts as a character of its own so nothing is skipped.
size_t typeEachCharacter(const std::string& utf8, const std::function<bool(const std::string&)>& insert);

// The UTF-16 range of the last character of `text` (empty text: an empty range at 0).
TextRange lastCharacterRange(const std::string& text);

// The byte range of `text` that the UTF-16 range covers; nothing when the range lies outside
// the text or an end falls inside a character. Reads the text up to the range's end once,
// converts nothing.
std::optional<std::pair<size_t, size_t>> byteRange(std::string_view text, TextRange range);

// The beginning of `utf8` that holds at most `characters` characters (code points), cut
// between characters; reads no further than that.
std::string_view firstCharacters(std::string_view utf8, size_t characters);

// One change of an edited text (a key, a paste, a deletion), as the field and the search bar
// make it: the range (UTF-16 units, as the platform counts) must lie in the text, a maximum
// length (characters; 0: none) cuts the replacement to the room left (a paste cut at the limit;
// a change that adds nothing where something was to go in is refused), the delegate's question
// (`allow`, given the replacement as it will go in: a one-line text, whose line breaks are
// spaces, a CR LF pair one) comes next, and the text is changed in
// place at a cost of the bytes before the range plus the change: a megabyte pasted at the end
// is no copy of the whole text in another encoding. Answers the characters that went in, or
// nothing when the change was refused.
std::optional<size_t> applyChange(std::string& text, TextRange range, std::string_view replacement,
                                  size_t maximumLength,
                                  const std::function<bool(TextRange, const std::string&)>& allow);

}  // namespace melvo::platform::text_editing
