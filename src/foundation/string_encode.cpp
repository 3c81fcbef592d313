#include "foundation/string_encode.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "platform/runtime/percent_encoding.h"

namespace melvo::foundation_detail {

bool isValidUtf8(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  if (static_cast<std::size_t>(n) != text.size()) return false;  // beyond ICU's index range
  std::int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(codePoint), error);
  if (error) {
    length = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buffer), length, 0xFFFD);
  }
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace melvo::foundation_detail

namespace melvo::StringEncode {

std::string encodeString(std::string_view text, unsigned long /*encoding*/) {
  return *platform::percentEncode(text, platform::kUrlQueryAllowedCharacters);
}

std::string encodeURLString(std::string_view text) {
  return *platform::percentEncode(text, platform::kUnreservedCharacters);
}

std::optional<std::string> decodeString(std::string_view text, unsigned long /*encoding*/) {
  auto out = platform::percentDecode(text);
  if (!out || !foundation_detail::isValidUtf8(*out)) return std::nullopt;
  return out;
}

bool containString(std::string_view text, std::string_view needle) noexcept {
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

}  // namespace melvo::StringEncode
