#pragma once
// Message digests. Text arguments are hashed as their bytes (UTF-8 for our strings).
#include <array>

#include "platform/crypto/bytes.h"

namespace melvo::platform::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Sha1Digest sha1(ByteView data);
Md5Digest md5(ByteView data);
Sha256Digest sha256(ByteView data);
// HMAC-SHA256 of the data under the key (any length).
Sha256Digest hmacSha256(ByteView key, ByteView data);
// Equality that takes the same time wherever the buffers differ (for tags and digests).
bool constantTimeEqual(ByteView a, ByteView b);

// Lower-case hex: 40 digits for SHA-1, 32 for MD5.
std::string sha1Hex(std::string_view text);
std::string md5Hex(std::string_view text);

}  // namespace melvo::platform::crypto
