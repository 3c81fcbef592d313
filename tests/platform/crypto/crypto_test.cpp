/*
 * Known-answer and boundary checks for the AES, DES, padding, digest, base64 and random helpers.
 * Fixed inputs go through each cipher or hash and are compared as hex text with published results,
 * while ciphers and base64 are also reversed to prove the round trip. Ciphers return an
 * optional-like result, so success is asserted before it is dereferenced and a refusal shows as
 * false. The random tests have no fixed answers and check bounds, form and distinctness instead.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/crypto/base64.h"
#include "platform/crypto/cipher.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/random.h"

namespace melvo::platform::crypto {
namespace {

// Turns two hex digits at a time into a byte, so "0a1b" gives {0x0a, 0x1b}. Writing the bound as i
// + 1 < size avoids unsigned wrap on empty input and drops an odd last digit. A pair that does not
// start with a number makes std::stoi throw, which fails the test.
Bytes fromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// NIST SP 800-38A, F.2: four blocks under CBC with IV 000102..0f.
constexpr std::string_view kSp80038aIv = "000102030405060708090a0b0c0d0e0f";
constexpr std::string_view kSp80038aPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// One key size of the parameterized test. The cipher field holds the four data blocks without the
// padding block, because the published vectors are unpadded.
struct AesVector {
  const char* name;
  std::string_view key;
  std::string_view cipher;
};

class AesKnownAnswer : public ::testing::TestWithParam<AesVector> {};

TEST_P(AesKnownAnswer, MatchesNistVectorAndRoundTrips) {
  const auto& v = GetParam();
  const Bytes key = fromHex(v.key), iv = fromHex(kSp80038aIv), plain = fromHex(kSp80038aPlain);
  // The 64 plain bytes become 80: four blocks that must equal the vector, then a block of padding.
  // That last block is not compared with a published value; decrypting it below is what checks it.
  auto out = aesCbcEncrypt(key, iv, plain);
  ASSERT_TRUE(out);
  // A whole number of blocks gains one block of padding; the NIST blocks come first.
  ASSERT_EQ(out->size(), plain.size() + kAesBlockSize);
  EXPECT_EQ(hexLower(ByteView(*out).first(plain.size())), v.cipher);
  auto back = aesCbcDecrypt(key, iv, *out);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);
  // The same blocks encrypted in place, whole or a piece at a time with the chain carried over
  // (the last cipher block of a piece is the next piece's IV).
  for (std::size_t firstPiece : {plain.size(), kAesBlockSize, 3 * kAesBlockSize}) {
    // A fresh copy each round, since the block function overwrites its input and adds no padding.
    // With a first piece of 16, bytes 0 to 15 are encrypted first and then serve as IV for the
    // remaining 48. With 48, bytes 32 to 47 are the IV for the last 16.
    Bytes blocks = plain;
    const std::span<std::uint8_t> all(blocks);
    ASSERT_TRUE(aesCbcEncryptBlocks(key, iv, all.first(firstPiece)));
    // The full-length round has no second piece, so it skips the chained call.
    if (firstPiece < plain.size()) {
      // The order matters: this span must already hold cipher text from the first call. It lies
      // just before the bytes being written, so the IV is not overwritten while it is in use.
      ASSERT_TRUE(aesCbcEncryptBlocks(key, all.subspan(firstPiece - kAesBlockSize, kAesBlockSize),
                                      all.subspan(firstPiece)));
    }
    EXPECT_EQ(hexLower(blocks), v.cipher) << "first piece " << firstPiece;
  }
}

// The lambda names each instance after its key size instead of a number. GoogleTest requires these
// names to be unique and free of spaces and punctuation such as hyphens.
INSTANTIATE_TEST_SUITE_P(
    Sp80038a, AesKnownAnswer,
    ::testing::Values(
        AesVector{"Aes128", "2b7e151628aed2a6abf7158809cf4f3c",
                  "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                  "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        AesVector{"Aes256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                  "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                  "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Aes, PaddingLengthsRoundTrip) {
  const Bytes key(16, 7), iv(16, 0);
  // Lengths on both sides of the block edges, where padding changes most: 15 bytes need one pad
  // byte, 16 need a whole extra block.
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
    Bytes plain(n, static_cast<std::uint8_t>(n));
    auto out = aesCbcEncrypt(key, iv, plain);
    ASSERT_TRUE(out);
    // Padding is never empty, so the size goes up to the next multiple strictly above n: 0 gives
    // 16, 15 gives 16, 16 gives 32 and 100 gives 112.
    EXPECT_EQ(out->size(), (n / 16 + 1) * 16) << n;
    auto back = aesCbcDecrypt(key, iv, *out);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, plain) << n;
  }
}

TEST(Aes, RejectsBadSizesAndDamagedData) {
  const Bytes key(16, 1), iv(16, 0);
  // One wrong size per call, the other arguments being valid, so each refusal can have just one
  // cause: a 15-byte key, a 24-byte key, then an 8-byte IV.
  EXPECT_FALSE(aesCbcEncrypt(Bytes(15, 1), iv, Bytes{1}));
  EXPECT_FALSE(aesCbcEncrypt(Bytes(24, 1), iv, Bytes{1}));  // AES-192 is not offered
  EXPECT_FALSE(aesCbcEncrypt(key, Bytes(8, 0), Bytes{1}));
  // The text has 15 characters, so the output is a single block with one pad byte. Cutting a byte
  // from it below leaves 15, which is not a whole block.
  auto out = aesCbcEncrypt(key, iv, toBytes("some plain text"));
  ASSERT_TRUE(out);
  EXPECT_FALSE(aesCbcDecrypt(key, iv, Bytes{}));
  EXPECT_FALSE(aesCbcDecrypt(key, iv, ByteView(*out).first(out->size() - 1)));
  // A wrong key almost always breaks the padding (it does for this fixed pair).
  EXPECT_FALSE(aesCbcDecrypt(Bytes(16, 2), iv, *out));
  Bytes damaged = *out;
  // Changing one cipher byte garbles the whole block it belongs to on decryption, the pad byte
  // included. Key, IV and text are fixed, so the outcome is the same on each run.
  damaged.back() ^= 0x5a;
  EXPECT_FALSE(aesCbcDecrypt(key, iv, damaged));
}

TEST(Des, KnownAnswers) {
  struct Case {
    std::string_view key, plain, cipher;
  };
  // The classic worked example, and NIST SP 800-17 variable-plaintext / variable-key entries.
  const Case cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
  };
  // Eight plain bytes are a whole DES block, so padding adds a second one and the output is 16
  // bytes. The published value covers the first 8; the decryption then checks that the padding
  // block comes off again.
  for (const auto& c : cases) {
    auto out = desEcbEncrypt(fromHex(c.key), fromHex(c.plain));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 16u);
    EXPECT_EQ(hexLower(ByteView(*out).first(8)), c.cipher) << c.key;
    auto back = desEcbDecrypt(fromHex(c.key), *out);
    ASSERT_TRUE(back);
    EXPECT_EQ(hexLower(*back), c.plain);
  }
}

// DES takes 56 of the 64 key bits and leaves the lowest bit of each byte for parity, so keys that
// differ just there must encrypt alike.
TEST(Des, IgnoresParityBits) {
  const Bytes plain = toBytes("https://example.test/a.mp3");
  auto a = desEcbEncrypt(toBytes("70218453"), plain);
  Bytes flipped = toBytes("70218453");
  // Flips the parity bit of each byte, turning "70218453" into "61309542".
  for (auto& b : flipped) b ^= 1;
  auto b = desEcbEncrypt(flipped, plain);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

TEST(Des, RejectsBadInput) {
  const Bytes key = toBytes("70218453");
  EXPECT_FALSE(desEcbEncrypt(toBytes("7021845"), Bytes{1}));
  EXPECT_FALSE(desEcbDecrypt(key, Bytes{}));
  EXPECT_FALSE(desEcbDecrypt(key, Bytes(7, 0)));
  // "hello" is padded with three bytes of value 3. Under another key the block decrypts to other
  // bytes, and for this fixed pair they do not form valid padding.
  auto out = desEcbEncrypt(key, toBytes("hello"));
  ASSERT_TRUE(out);
  EXPECT_FALSE(desEcbDecrypt(toBytes("60872315"), *out));
}

// Separates a valid length of 0 from no length at all. A block of eight 8s is pure padding and
// gives 0, while empty data has no pad byte to read and gives nullopt.
TEST(Pkcs7, UnpaddingTable) {
  struct Case {
    Bytes data;
    std::optional<std::size_t> length;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 1}, 7},
      {{8, 8, 8, 8, 8, 8, 8, 8}, 0},
      {{1, 2, 3, 4, 5, 6, 7, 0}, std::nullopt},   // zero pad byte
      {{1, 2, 3, 4, 5, 6, 7, 9}, std::nullopt},   // longer than a block
      {{1, 2, 3, 4, 5, 6, 3, 2}, std::nullopt},   // inconsistent pad bytes
      {{1, 2, 3}, std::nullopt},                  // not a whole block
      {{}, std::nullopt},
  };
  // The last byte tells how many bytes to drop: a final 1 in a block of 8 leaves 7. The hex of the
  // data is printed on failure, as the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(pkcs7UnpaddedLength(c.data, 8), c.length) << hexLower(c.data);
}

TEST(Digest, Sha1RfcVectors) {
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // These 56 bytes plus the marker byte and the 8-byte length come to 65, one more than a SHA-1
  // block, so the padding spills into a second block.
  EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes fill exactly 15625 blocks of 64, which leaves the final block to padding alone
  // and exercises long input.
  std::string million(1000000, 'a');
  EXPECT_EQ(sha1Hex(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Digest, Md5RfcVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [in, hex] : cases) EXPECT_EQ(md5Hex(in), hex) << in;
}

TEST(Digest, Sha256AndHmacVectors) {
  EXPECT_EQ(hexLower(sha256(asBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test cases 2 and 6 (a key longer than the block is hashed first).
  EXPECT_EQ(hexLower(hmacSha256(asBytes("Jefe"), asBytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hexLower(hmacSha256(Bytes(131, 0xaa), asBytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  EXPECT_TRUE(constantTimeEqual(Bytes{1, 2, 3}, Bytes{1, 2, 3}));
  EXPECT_FALSE(constantTimeEqual(Bytes{1, 2, 3}, Bytes{1, 2, 4}));
  // Different lengths compare unequal even when the shorter value is a prefix of the longer.
  EXPECT_FALSE(constantTimeEqual(Bytes{1, 2}, Bytes{1, 2, 3}));
  EXPECT_TRUE(constantTimeEqual(Bytes{}, Bytes{}));
}

TEST(Digest, HashesUtf8BytesOfNonAsciiText) {
  // "é" is the two bytes c3 a9.
  EXPECT_EQ(sha1Hex("\xc3\xa9"), hexLower(sha1(Bytes{0xc3, 0xa9})));
  // The lone byte e9 is the Latin-1 form of the same letter. A different hash shows that the
  // text's bytes are hashed as given, without conversion between encodings.
  EXPECT_NE(sha1Hex("\xc3\xa9"), sha1Hex("\xe9"));
  EXPECT_EQ(hexUpper(Bytes{0xab, 0x01}), "AB01");
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  // The inputs grow from 0 to 6 bytes, so each remainder modulo 3 occurs: one byte left over ends
  // in two padding signs, two bytes in one, none in no sign.
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64Encode(asBytes(plain)), encoded);
    EXPECT_EQ(toString(base64Decode(encoded)), plain);
  }
}

TEST(Base64, DecodingSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(toString(base64Decode("Zm9v\r\nYmFy")), "foobar");
  EXPECT_EQ(toString(base64Decode(" Zm 9v Ym\tE= ")), "fooba");
  // Six digits carry 36 bits, which make four bytes; the 4 bits left over are dropped.
  EXPECT_EQ(toString(base64Decode("Zm9vYg")), "foob");  // missing padding
  EXPECT_EQ(toString(base64Decode("Zm=9v")), "foo");    // padding sign inside is skipped too
  EXPECT_TRUE(base64Decode("!!!***").empty());
  EXPECT_TRUE(base64Decode("Z").empty());  // six bits make no byte
  // Each byte value once, so all 64 digits of the alphabet get used. 256 is 85 groups of three
  // plus one byte, so the padded ending is covered too.
  const Bytes all = [] {
    Bytes b(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
  }();
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Random, UniformStaysInBoundsAndCoversThem) {
  // A bound of 0 leaves no valid value below it; the functions answer 0 rather than dividing by
  // it.
  EXPECT_EQ(uniform(0), 0u);
  EXPECT_EQ(uniform(1), 0u);
  EXPECT_EQ(uniform64(0), 0u);
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < 30000; ++i) {
    auto r = uniform(3);
    ASSERT_LT(r, 3u);
    ++counts[r];
  }
  // Expected 10000 each; a fair source lands this far off with negligible probability.
  for (int c : counts) EXPECT_GT(c, 9000);
  // Just over half the 32-bit range, so 2^32 is far from a multiple of the bound. Just the upper
  // limit is checked here, not the spread.
  for (int i = 0; i < 1000; ++i) ASSERT_LT(uniform(0x80000001u), 0x80000001u);
  for (int i = 0; i < 1000; ++i) ASSERT_LT(uniform64(5), 5u);
}

TEST(Random, BytesAndStrings) {
  EXPECT_EQ(randomBytes(0).size(), 0u);
  // Two equal draws of 32 random bytes would have a chance of 1 in 2^256, so this does not fail by
  // luck.
  EXPECT_NE(randomBytes(32), randomBytes(32));
  const std::string s = randomString(64, kAlphanumerics);
  EXPECT_EQ(s.size(), 64u);
  EXPECT_EQ(s.find_first_not_of(kAlphanumerics), std::string::npos);
  // With no characters to choose from, the result is empty whatever length was asked for.
  EXPECT_EQ(randomString(5, ""), "");
}

TEST(Random, UuidHasThePlatformForm) {
  // Upper-case hex with the version digit fixed at 4 and the variant digit one of 8, 9, A or B, as
  // a random UUID requires. regex_match must cover the whole string, so extra characters fail.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string u = uuid();
    EXPECT_TRUE(std::regex_match(u, form)) << u;
    seen.insert(u);
  }
  // The set drops duplicates, so a size of 100 means that no identifier came twice.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace melvo::platform::crypto
