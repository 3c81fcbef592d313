#pragma once
// The system's one UTF-8 check, repair and encoder. Well-formed UTF-8 has no overlong forms, no
// surrogates and nothing past U+10FFFF. Header-only over ICU's macros (no ICU library linked),
// so the runtime's JSON reader, a library below this one, checks and repairs with the same code.
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace melvo::platform {

namespace utf8_detail {
// The length of the well-formed sequence at `s[i]` (a byte of 0x80 or more), or the negated
// length of the maximal ill-formed subsequence there: the bytes a browser replaces with one
// U+FFFD (ICU's U8_NEXT takes the same subsequences).
inline std::ptrdiff_t sequenceAt(const std::uint8_t* s, std::size_t i, std::size_t n) noexcept {
  // U8_NEXT reads at most four bytes; the count fits its int32_t whatever the text's length.
  const auto window = static_cast<std::int32_t>(std::min<std::size_t>(n - i, 4));
  std::int32_t k = 0;
  UChar32 c;
  U8_NEXT(s + i, k, window, c);
  return c < 0 ? -static_cast<std::ptrdiff_t>(k) : static_cast<std::ptrdiff_t>(k);
}
}  // namespace utf8_detail

// Where the first ill-formed UTF-8 sequence starts, or npos when the bytes are well-formed
// (from `from` on). Runs of ASCII are passed eight bytes at a time: most text is ASCII.
inline std::size_t firstInvalidUtf8(std::string_view text, std::size_t from = 0) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const std::ptrdiff_t k = utf8_detail::sequenceAt(s, i, n);
    if (k < 0) return i;
    i += static_cast<std::size_t>(k);
  }
  return std::string_view::npos;
}

// Whether the bytes are well-formed UTF-8 (ICU's reading of it).
inline bool isValidUtf8(std::string_view text) noexcept {
  return firstInvalidUtf8(text) == std::string_view::npos;
}

// The text with each maximal ill-formed subsequence replaced by U+FFFD, as a browser decodes
// UTF-8; well-formed text comes back unchanged.
inline std::string withInvalidUtf8Replaced(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t bad = firstInvalidUtf8(text);
  if (bad == std::string_view::npos) return std::string(text);
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::string out;
  out.reserve(n + 16);
  std::size_t done = 0;
  while (bad != std::string_view::npos) {
    out.append(text.substr(done, bad - done));
    out.append(kReplacement);
    done = bad + static_cast<std::size_t>(-utf8_detail::sequenceAt(s, bad, n));
    bad = firstInvalidUtf8(text, done);
  }
  out.append(text.substr(done));
  return out;
}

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
