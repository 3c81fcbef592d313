#include "platform/ui/text_editing.h"

#include <algorithm>

#include "platform/ui/text_input.h"

namespace melvo::platform::text_editing {

// The UTF-8 byte length of the code point starting with the byte.
size_t codePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

size_t typeEachCharacter(const std::string& utf8, const std::function<bool(const std::string&)>& insert) {
  size_t typed = 0;
  for (size_t i = 0; i < utf8.size();) {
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
    if (last >= 0xDC00 && last <= 0xDFFF && before >= 0xD800 && before <= 0xDBFF) length = 2;
  }
  return {current.size() - length, length};
}

}  // namespace melvo::platform::text_editing
