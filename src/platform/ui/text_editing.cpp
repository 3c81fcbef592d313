/*
 * Edits UTF-8 text through ranges counted in UTF-16 units, without converting the whole text for a
 * change. codePointLength is the step the other walks share: counting characters, cutting a
 * replacement to a limit and mapping a range to bytes. applyChange joins them in a fixed order:
 * check the range, cut to the room left, turn line breaks into spaces, ask the callback, then
 * replace the bytes.
 */
#include "platform/ui/text_editing.h"

#include <algorithm>

#include "platform/ui/text_input.h"

namespace melvo::platform::text_editing {

// The UTF-8 byte length of the code point starting with the byte.
size_t codePointLength(unsigned char lead) {
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xF0 >> 3 is
  // 0x1E, so 4. A stray continuation byte such as 0x80 falls through to 1, which keeps the walks
  // moving.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

size_t typeEachCharacter(const std::string& utf8, const std::function<bool(const std::string&)>& insert) {
  size_t typed = 0;
  for (size_t i = 0; i < utf8.size();) {
    // The minimum keeps a sequence cut off at the end of the text from reaching past it.
    size_t n = std::min(codePointLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    if (insert(utf8.substr(i, n))) ++typed;
    i += n;
  }
  return typed;
}

}  // namespace melvo::platform::text_editing

namespace melvo::platform::text_input {

size_t characterCount(std::string_view utf8) {
  size_t count = 0;
  for (size_t i = 0; i < utf8.size(); ++count) {
    i += std::min(text_editing::codePointLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
  }
  return count;
}

}  // namespace melvo::platform::text_input

namespace melvo::platform::text_editing {

TextRange lastCharacterRange(const std::string& text) {
  std::u16string current = AttributedString::toUTF16(text);
  if (current.empty()) return {0, 0};
  size_t length = 1;
  if (current.size() >= 2) {
    char16_t last = current.back();
    char16_t before = current[current.size() - 2];
    // A low surrogate right after a high one is one character: a letter followed by an emoji is 3
    // units and gives {1, 2}.
    if (last >= 0xDC00 && last <= 0xDFFF && before >= 0xD800 && before <= 0xDBFF) length = 2;
  }
  return {current.size() - length, length};
}

}  // namespace melvo::platform::text_editing

namespace melvo::platform::text_editing {

std::optional<std::pair<size_t, size_t>> byteRange(std::string_view text, TextRange range) {
  const size_t end = range.location + range.length;
  // The sum wrapped around, so the range cannot lie in any text.
  if (end < range.location) return std::nullopt;
  std::optional<size_t> first, last;
  size_t units = 0, i = 0;
  for (;;) {
    // Tested before the end, so an empty range gets both offsets at the same byte. For "a", an
    // emoji and "b", range {1, 2} gives bytes 1 to 5; {2, 1} starts inside the emoji, where units
    // jumps from 1 to 3, and gives nothing.
    if (units == range.location && !first) first = i;
    if (units == end) {
      last = i;
      break;
    }
    if (i >= text.size() || units > end) break;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t n = std::min(codePointLength(lead), text.size() - i);
    units += n == 4 ? 2 : 1;
    i += n;
  }
  if (!first || !last) return std::nullopt;
  return std::pair<size_t, size_t>{*first, *last};
}

std::string_view firstCharacters(std::string_view utf8, size_t characters) {
  size_t i = 0;
  for (size_t count = 0; count < characters && i < utf8.size(); ++count) {
    i += std::min(codePointLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
  }
  return utf8.substr(0, i);
}

std::optional<size_t> applyChange(std::string& text, TextRange range, std::string_view replacement,
                                  size_t maximumLength,
                                  const std::function<bool(TextRange, const std::string&)>& allow) {
  if (!byteRange(text, range)) return std::nullopt;
  std::string_view going = replacement;
  if (maximumLength > 0) {
    const auto span = byteRange(text, range);
    // Characters that stay once the range is gone. With "hello", range {1, 2} and a maximum of 6,
    // 3 are kept, so "abcd" goes in as "abc".
    const size_t kept = text_input::characterCount(text) -
                        text_input::characterCount(std::string_view(text).substr(span->first, span->second - span->first));
    // The text may already exceed the maximum; a plain unsigned subtraction would then wrap to a
    // huge room.
    const size_t room = kept < maximumLength ? maximumLength - kept : 0;
    going = firstCharacters(replacement, room);
    // An empty replacement is a deletion and passes even when there is no room.
    if (going.empty() && !replacement.empty()) return std::nullopt;
  }
  // A one-line text: a pasted line break is a space (a CR LF pair one space).
  std::string in;
  in.reserve(going.size());
  for (size_t i = 0; i < going.size(); ++i) {
    const char c = going[i];
    if (c == '\r' && i + 1 < going.size() && going[i + 1] == '\n') continue;
    in += c == '\n' || c == '\r' ? ' ' : c;
  }
  if (allow && !allow(range, in)) return std::nullopt;
  // The delegate may have changed the text itself: the range is looked for again.
  const auto span = byteRange(text, range);
  if (!span) return std::nullopt;
  text.replace(span->first, span->second - span->first, in);
  // A deletion answers 0, which callers must tell apart from the empty optional of a refusal.
  return text_input::characterCount(in);
}

}  // namespace melvo::platform::text_editing
