#pragma once
// Cryptographically secure randomness from the kernel, and UUIDs.
#include <cstdint>

#include "platform/crypto/bytes.h"

namespace melvo::platform::crypto {

void fillRandom(std::span<std::uint8_t> out);
Bytes randomBytes(std::size_t count);
std::uint32_t random32();
std::uint64_t random64();
// A uniformly drawn number in [0, bound), without modulo bias. 0 when bound is 0.
std::uint32_t uniform(std::uint32_t bound);
std::uint64_t uniform64(std::uint64_t bound);
// `length` characters drawn uniformly from `alphabet` (empty alphabet: empty result).
std::string randomString(std::size_t length, std::string_view alphabet);
inline constexpr std::string_view kAlphanumerics =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A random (version 4) UUID in the platform's canonical form: 36 characters, upper-case
// hexadecimal with hyphens, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string uuid();

}  // namespace melvo::platform::crypto
