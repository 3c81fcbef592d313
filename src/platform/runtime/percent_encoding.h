#pragma once
// The one percent-encoder of the system, parametrised by the set of characters left as they
// are. Every other byte is written as "%XX" with upper-case hex digits.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace melvo::platform {

class PercentEncodeSet {
 public:
  // Letters, digits and "-._~" (RFC 3986's unreserved characters) and the ASCII characters of
  // `extra`. With `keepsCodePoint`, the non-ASCII characters it accepts stay too (the text must
  // then be valid UTF-8).
  constexpr explicit PercentEncodeSet(std::string_view extra = "", bool (*keepsCodePoint)(char32_t) = nullptr)
      : keepsCodePoint_(keepsCodePoint) {
    for (int c = 'a'; c <= 'z'; ++c) ascii_[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) ascii_[c] = true;
    for (int c = '0'; c <= '9'; ++c) ascii_[c] = true;
    for (char c : std::string_view("-._~")) ascii_[static_cast<unsigned char>(c)] = true;
    for (char c : extra) {
      if (static_cast<unsigned char>(c) < 0x80) ascii_[static_cast<unsigned char>(c)] = true;
    }
  }
  constexpr bool keepsAscii(unsigned char c) const { return c < 0x80 && ascii_[c]; }
  bool (*keepsCodePoint() const)(char32_t) { return keepsCodePoint_; }

 private:
  std::array<bool, 128> ascii_{};
  bool (*keepsCodePoint_)(char32_t) = nullptr;
};

// One query VALUE: nothing it holds can add or split parameters.
inline constexpr PercentEncodeSet kUnreservedCharacters{};
// What a whole query or URL text may hold raw (the sub-delimiters, ":", "@", "/" and "?").
inline constexpr PercentEncodeSet kUrlQueryAllowedCharacters{"!$&'()*+,;=:@/?"};

// The encoded text. Nothing only for a set that keeps non-ASCII characters and a text that is
// not valid UTF-8; with an ASCII set every byte is encoded and a value always comes back.
std::optional<std::string> percentEncode(std::string_view text, const PercentEncodeSet& allowed);

// The text with each "%XX" decoded, once ("%2541" is "%41"); nothing when a "%" is not followed
// by two hex digits. What the decoded bytes may be is the caller's rule.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace melvo::platform
