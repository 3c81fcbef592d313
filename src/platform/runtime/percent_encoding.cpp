/*
 * Converts text to and from "%XX" form in one pass over the input, keeping no state between calls.
 * Encoding takes one of two paths, by byte or by UTF-8 character, depending on whether the set
 * carries a code point predicate. Decoding consults no set and rejects malformed escapes.
 */
#include "platform/runtime/percent_encoding.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace melvo::platform {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEncoded(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    // A plain char may be signed, so a byte such as 0xC3 could otherwise give a negative index
    // into kHex.
    const auto b = static_cast<unsigned char>(ch);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
}

}  // namespace

std::optional<std::string> percentEncode(std::string_view text, const PercentEncodeSet& allowed) {
  std::string out;
  out.reserve(text.size());
  const auto keepsCodePoint = allowed.keepsCodePoint();
  if (keepsCodePoint == nullptr) {
    for (char ch : text) {
      if (allowed.keepsAscii(static_cast<unsigned char>(ch))) {
        out.push_back(ch);
      } else {
        appendEncoded(out, std::string_view(&ch, 1));
      }
    }
    return out;
  }
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  // ICU's macro indexes with 32-bit integers, so a text whose length does not survive the
  // narrowing is refused.
  if (static_cast<std::size_t>(n) != text.size()) return std::nullopt;
  std::int32_t i = 0;
  while (i < n) {
    const std::int32_t start = i;
    UChar32 c;
    // Moves i past the whole character and sets c negative on ill-formed UTF-8.
    U8_NEXT(s, i, n, c);
    if (c < 0) return std::nullopt;
    const std::string_view character = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    const bool keep = c < 0x80 ? allowed.keepsAscii(static_cast<unsigned char>(c)) : keepsCodePoint(static_cast<char32_t>(c));
    if (keep) {
      out.append(character);
    } else {
      appendEncoded(out, character);
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  const auto hexValue = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;  // a "%" too near the end
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "%2F", hi is 2 and lo is 15, giving 47, the "/" byte.
    out.push_back(static_cast<char>((hi << 4) | lo));
    i += 2;
  }
  return out;
}

}  // namespace melvo::platform
