/*
 * Decodes a text one code point at a time with ICU's U8_NEXT and stops at the first ill-formed
 * sequence; an empty text passes.
 */
#include "platform/text/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace melvo::platform {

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

}  // namespace melvo::platform
