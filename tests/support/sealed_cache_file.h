#pragma once
// The disk cache's file form made here independently of the cache's own code, for tests that
// check the bytes it writes: "MelvoDC" 0x02, the AES-128-CBC cipher text (zero IV, the key the
// setting's bytes with the first one zeroed) of the archive, then the HMAC-SHA256 tag.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"
#include "platform/crypto/cipher.h"
#include "platform/crypto/digest.h"
#include "platform/storage/configuration.h"

namespace melvo::test {

inline constexpr std::string_view kCacheFileHeader{"MelvoDC\x02", 8};

inline std::array<std::uint8_t, 16> cacheFileKey() {
  std::array<std::uint8_t, 16> key{};
  const std::string ks = platform::Configuration::current().string(platform::settings::diskCacheKey);
  std::memcpy(key.data(), ks.data(), std::min<std::size_t>(ks.size(), 16));
  key[0] = 0;
  return key;
}

inline platform::crypto::Sha256Digest cacheFileTagKey() {
  return platform::crypto::hmacSha256(cacheFileKey(), platform::crypto::asBytes("com.melvo.diskcache.tag"));
}

// A file of the current form around the given archive bytes (which need not be valid CBOR).
inline std::string sealedCacheFile(const platform::crypto::Bytes& archive) {
  auto cipher = platform::crypto::aesCbcEncrypt(cacheFileKey(), platform::crypto::Bytes(16, 0), archive);
  std::string file = std::string(kCacheFileHeader) + platform::crypto::toString(*cipher);
  return file + platform::crypto::toString(platform::crypto::hmacSha256(cacheFileTagKey(), platform::crypto::asBytes(file)));
}

}  // namespace melvo::test
