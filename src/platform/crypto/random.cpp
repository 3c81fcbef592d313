/*
 * Draws bytes from the kernel and shapes them into integers, bounded numbers, strings and UUIDs.
 * Each of these paths ends in fillRandom, which either fills the whole buffer or aborts the
 * process, so callers have no failure to handle. Strings draw each character through uniform,
 * which in turn draws from random32.
 */
#include "platform/crypto/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/crypto/digest.h"

namespace melvo::platform::crypto {

void fillRandom(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop resumes
  // after the bytes already written.
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No secure randomness is a broken system: continuing would hand out predictable keys.
      std::fputs("melvo: the kernel random source failed\n", stderr);
      std::abort();
    }
  }
}

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  fillRandom(out);
  return out;
}

std::uint32_t random32() {
  std::uint32_t v;
  fillRandom({reinterpret_cast<std::uint8_t*>(&v), sizeof v});
  return v;
}

std::uint64_t random64() {
  std::uint64_t v;
  fillRandom({reinterpret_cast<std::uint8_t*>(&v), sizeof v});
  return v;
}

std::uint32_t uniform(std::uint32_t bound) {
  if (bound < 2) return 0;
  // Reject the low values that would make some results more likely than others:
  // 2^32 mod bound of them.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
  // For bound 10 the threshold is 6: draws 0 to 5 are redrawn, and the 4294967290 values left
  // divide evenly among ten results.
  for (;;) {
    const std::uint32_t r = random32();
    if (r >= threshold) return r % bound;
  }
}

std::uint64_t uniform64(std::uint64_t bound) {
  if (bound < 2) return 0;
  const std::uint64_t threshold = static_cast<std::uint64_t>(-bound) % bound;
  for (;;) {
    const std::uint64_t r = random64();
    if (r >= threshold) return r % bound;
  }
}

std::string randomString(std::size_t length, std::string_view alphabet) {
  std::string out;
  if (alphabet.empty()) return out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    // A character listed twice in the alphabet is twice as likely.
    out.push_back(alphabet[uniform(static_cast<std::uint32_t>(alphabet.size()))]);
  }
  return out;
}

std::string uuid() {
  std::uint8_t b[16];
  fillRandom(b);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  const std::string hex = hexUpper(b);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
         "-" + hex.substr(20, 12);
}

}  // namespace melvo::platform::crypto
