#pragma once
// Base64 with the standard alphabet ("+", "/", "=" padding).
#include "platform/crypto/bytes.h"

namespace melvo::platform::crypto {

std::string base64Encode(ByteView data);
// Lenient decoding: characters outside the alphabet (line breaks, blanks, "=") are skipped.
// Trailing bits that do not make up a whole byte are dropped; never fails.
Bytes base64Decode(std::string_view text);

}  // namespace melvo::platform::crypto
