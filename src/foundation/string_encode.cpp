/*
 * Both encoders share one percent-encoding routine and differ only in the characters they leave
 * raw.
 */
#include "foundation/string_encode.h"

#include <cstdint>

#include "platform/runtime/percent_encoding.h"
#include "platform/text/utf8.h"

namespace melvo::StringEncode {

std::string encodeString(std::string_view text, unsigned long /*encoding*/) {
  return *platform::percentEncode(text, platform::kUrlQueryAllowedCharacters);
}

std::string encodeURLString(std::string_view text) {
  return *platform::percentEncode(text, platform::kUnreservedCharacters);
}

std::optional<std::string> decodeString(std::string_view text, unsigned long /*encoding*/) {
  auto out = platform::percentDecode(text);
  // A malformed escape fails first; bytes that decode but are not UTF-8, as from "%FF", fail
  // second.
  if (!out || !platform::isValidUtf8(*out)) return std::nullopt;
  return out;
}

bool containString(std::string_view text, std::string_view needle) noexcept {
  // find reports an empty needle at position 0, hence the separate test.
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

}  // namespace melvo::StringEncode
