#pragma once
// Message digests. Text arguments are hashed as their bytes (UTF-8 for our strings).
#include <array>

#include "platform/crypto/bytes.h"

namespace melvo::platform::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;

Sha1Digest sha1(ByteView data);
Md5Digest md5(ByteView data);

// Lower-case hex: 40 digits for SHA-1, 32 for MD5.
std::string sha1Hex(std::string_view text);
std::string md5Hex(std::string_view text);

}  // namespace melvo::platform::crypto
