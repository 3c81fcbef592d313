#pragma once
// Block ciphers with PKCS#7 padding: AES-128/256 in CBC mode and DES in ECB mode.
// Encryption never fails for a key of the right size; decryption reports a wrong length
// or bad padding (the usual sign of a wrong key or damaged data) as nullopt.
#include <optional>
#include <span>

#include "platform/crypto/bytes.h"

namespace melvo::platform::crypto {

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kDesBlockSize = 8;
inline constexpr std::size_t kDesKeySize = 8;

// AES-CBC with PKCS#7. The key is 16 bytes (AES-128) or 32 bytes (AES-256); the IV 16 bytes.
// nullopt when a size is wrong.
std::optional<Bytes> aesCbcEncrypt(ByteView key, ByteView iv, ByteView plain);
// The same over whole blocks already padded, in place (no copy of a large buffer); false when
// a size is wrong (the blocks then unchanged).
bool aesCbcEncryptBlocks(ByteView key, ByteView iv, std::span<std::uint8_t> blocks);
// nullopt when a size is wrong, the data is not a whole number of blocks (or empty), or the
// padding is not valid PKCS#7.
std::optional<Bytes> aesCbcDecrypt(ByteView key, ByteView iv, ByteView cipher);

// DES-ECB with PKCS#7. The key is 8 bytes; DES ignores each byte's parity bit.
std::optional<Bytes> desEcbEncrypt(ByteView key, ByteView plain);
std::optional<Bytes> desEcbDecrypt(ByteView key, ByteView cipher);

// PKCS#7 helpers (exposed for tests and for callers that pad themselves).
Bytes pkcs7Pad(ByteView data, std::size_t blockSize);
// The unpadded length, or nullopt when the padding is invalid.
std::optional<std::size_t> pkcs7UnpaddedLength(ByteView data, std::size_t blockSize);

}  // namespace melvo::platform::crypto
