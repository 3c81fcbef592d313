#include "platform/crypto/base64.h"

#include <nettle/base64.h>

namespace melvo::platform::crypto {

namespace {

bool inAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64Encode(ByteView data) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  if (!data.empty()) base64_encode_raw(out.data(), data.size(), data.data());
  return out;
}

Bytes base64Decode(std::string_view text) {
  // The decoder is strict about what it reads; leniency is ours: only alphabet characters
  // reach it, so padding, line breaks and stray characters are skipped alike.
  std::string clean;
  clean.reserve(text.size());
  for (unsigned char c : text) {
    if (inAlphabet(c)) clean.push_back(static_cast<char>(c));
  }
  Bytes out(BASE64_DECODE_LENGTH(clean.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t length = out.size();
  if (!base64_decode_update(&ctx, &length, out.data(), clean.size(), clean.data())) return {};
  // Bits left over that do not make up a whole byte are dropped (the final check fails on
  // them, which is not an error here).
  out.resize(length);
  return out;
}

}  // namespace melvo::platform::crypto
