/*
 * Computes SHA-1, MD5, SHA-256 and HMAC-SHA-256 through nettle, writes bytes as hexadecimal and
 * compares byte strings. The plain hashes share one template that runs init, update and finish on
 * a local context, so no state outlives a call. HMAC keeps its keyed context in an object instead,
 * so a message can arrive in pieces before the result is taken.
 */
#include "platform/crypto/digest.h"

#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace melvo::platform::crypto {

namespace {
std::string hexWith(ByteView bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0xA7 gives digits[10], then digits[7], so "a7" in lower case.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}
// One pass of a nettle hash over the data.
template <class Ctx, class Digest>
Digest digestOf(void (*init)(Ctx*), void (*update)(Ctx*, size_t, const uint8_t*),
                void (*finish)(Ctx*, size_t, uint8_t*), ByteView data) {
  Ctx ctx;
  init(&ctx);
  update(&ctx, data.size(), data.data());
  Digest out;
  // The digest type's own size sets how many bytes are written, so it must not exceed the hash's
  // output.
  finish(&ctx, out.size(), out.data());
  return out;
}
}  // namespace

std::string hexLower(ByteView bytes) { return hexWith(bytes, "0123456789abcdef"); }
std::string hexUpper(ByteView bytes) { return hexWith(bytes, "0123456789ABCDEF"); }

Sha1Digest sha1(ByteView data) { return digestOf<sha1_ctx, Sha1Digest>(sha1_init, sha1_update, sha1_digest, data); }
Md5Digest md5(ByteView data) { return digestOf<md5_ctx, Md5Digest>(md5_init, md5_update, md5_digest, data); }
Sha256Digest sha256(ByteView data) {
  return digestOf<sha256_ctx, Sha256Digest>(sha256_init, sha256_update, sha256_digest, data);
}

struct HmacSha256::Context {
  hmac_sha256_ctx ctx;
};

HmacSha256::HmacSha256(ByteView key) : context_(std::make_unique<Context>()) {
  hmac_sha256_set_key(&context_->ctx, key.size(), key.data());
}
// Defaulted here because destroying the owned Context needs its full definition.
HmacSha256::~HmacSha256() = default;

void HmacSha256::update(ByteView data) { hmac_sha256_update(&context_->ctx, data.size(), data.data()); }

Sha256Digest HmacSha256::finish() {
  Sha256Digest out;
  // Nettle also resets the context here, keeping the key, so a later update begins a new message.
  hmac_sha256_digest(&context_->ctx, out.size(), out.data());
  return out;
}

Sha256Digest hmacSha256(ByteView key, ByteView data) {
  HmacSha256 mac(key);
  mac.update(data);
  return mac.finish();
}

bool constantTimeEqual(ByteView a, ByteView b) {
  // Differing lengths return at once; for equal lengths the time taken does not depend on where
  // the bytes differ. Two empty views are equal without their pointers being read.
  return a.size() == b.size() && (a.empty() || memeql_sec(a.data(), b.data(), a.size()) != 0);
}

std::string sha1Hex(std::string_view text) { return hexLower(sha1(asBytes(text))); }
std::string md5Hex(std::string_view text) { return hexLower(md5(asBytes(text))); }

}  // namespace melvo::platform::crypto
