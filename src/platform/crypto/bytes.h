#pragma once
// Byte buffers shared by the cipher, digest and encoding helpers.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace melvo::platform::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text as they stand (UTF-8 for our strings).
inline ByteView asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline Bytes toBytes(std::string_view text) {
  auto v = asBytes(text);
  return Bytes(v.begin(), v.end());
}
inline std::string toString(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Lower-case hexadecimal, two digits per byte.
std::string hexLower(ByteView bytes);
// Upper-case hexadecimal, two digits per byte.
std::string hexUpper(ByteView bytes);

}  // namespace melvo::platform::crypto
