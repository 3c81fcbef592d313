#pragma once
// Message digests. Text arguments are hashed as their bytes (UTF-8 for our strings).
#include <array>
#include <memory>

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
// The same over data given in pieces.
class HmacSha256 {
 public:
  explicit HmacSha256(ByteView key);
  ~HmacSha256();
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;
  void update(ByteView data);
  Sha256Digest finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};
// Equality that takes the same time wherever the buffers differ (for tags and digests).
bool constantTimeEqual(ByteView a, ByteView b);

// Lower-case hex: 40 digits for SHA-1, 32 for MD5.
std::string sha1Hex(std::string_view text);
std::string md5Hex(std::string_view text);

}  // namespace melvo::platform::crypto
