#pragma once
// Keyboard editing shared by the text field and the search bar: typing goes in one character
// (code point) at a time so a delegate can refuse each one, and a backspace removes a whole
// character, never half of a UTF-16 surrogate pair.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/text/attributed_string.h"

namespace melvo::platform::text_editing {

// The UTF-8 byte length of the code point starting with the byte (1 for a malformed one).
size_t codePointLength(unsigned char lead);

// Hands each code point of `utf8` to `insert` in order; returns how many it accepted.
// A malformed lead byte counts as a character of its own so nothing is skipped.
size_t typeEachCharacter(const std::string& utf8, const std::function<bool(const std::string&)>& insert);

// The UTF-16 range of the last character of `text` (empty text: an empty range at 0).
TextRange lastCharacterRange(const std::string& text);

}  // namespace melvo::platform::text_editing
