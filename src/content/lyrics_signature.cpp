/*
 * Builds the signature text of a lyrics request: `signNow` reads the clock and the configured salt
 * and hands both to `sign`.
 */
#include "content/lyrics_signature.h"

#include "foundation/ciphers.h"
#include "platform/crypto/base64.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/locale.h"

namespace melvo::LyricsSignature {

std::string sign(const std::string& songId, double unixSeconds, const std::string& salt) {
  const std::string day = platform::formatDate(unixSeconds, "yyyyMMdd", "en_US_POSIX", "UTC");
  const std::string hex = Util::getSHA1Hash(songId + day + salt);
  // The hex text is encoded as characters; the 20 raw digest bytes would give 28 characters and
  // another signature.
  return platform::crypto::base64Encode(platform::crypto::asBytes(hex));
}

std::string signNow(const std::string& songId) {
  return sign(songId, platform::World::current().clock().now(),
              platform::Configuration::current().string(platform::settings::lyricsSignatureSalt));
}

}  // namespace melvo::LyricsSignature
