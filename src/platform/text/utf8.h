#pragma once
// The system's one UTF-8 check and encoder. Well-formed UTF-8 has no overlong forms, no
// surrogates and nothing past U+10FFFF.
#include <string>
#include <string_view>

namespace melvo::platform {

// Whether the bytes are well-formed UTF-8 (ICU's reading of it).
bool isValidUtf8(std::string_view text) noexcept;

// Appends the code point as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
inline void appendUtf8(std::string& out, char32_t codePoint) {
  char32_t cp = codePoint;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The code point alone as UTF-8 (appendUtf8 to an empty text).
inline std::string utf8Of(char32_t codePoint) {
  std::string out;
  appendUtf8(out, codePoint);
  return out;
}

}  // namespace melvo::platform
