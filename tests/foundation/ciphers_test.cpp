/*
 * Checks the text ciphers against fixed cipher texts and round trips, then the rules built on
 * them: which URLs count as playable, which song records are valid, and when a user's encrypted id
 * is handed out. The fixtures tie the code to outside output, while the round trips cover texts
 * that have no fixture. Keys come from the current configuration and login state from a registered
 * service, so most tests run inside a test world and change it before calling. Two kinds of
 * failure are kept apart throughout: empty text and no value.
 */
#include "foundation/ciphers.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/storage/configuration.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::Configuration;
namespace settings = platform::settings;

// Produced independently of this code (a general-purpose DES-ECB/PKCS#7 tool) under the
// service's default keys.
constexpr std::string_view kMp3Url = "https://media.example.test/a/b.mp3?t=1";
// The 38 bytes of the URL are padded to 40, five DES blocks, which makes 56 Base64 characters.
constexpr std::string_view kMp3UrlUnderMediaKey = "yDa1K2GlcT15AGIaE9eByq3x0fwcR0IJhG3CkwPgpba4bZf6YcEF/w==";
constexpr std::string_view kClipUrl = "https://cdn.example.test/v/clip.mp4";
// Serves two tests: as text under the wrong key while the defaults hold, and as readable text once
// the media key setting is changed.
constexpr std::string_view kClipUrlUnderPhoneKey = "dVbX/+lMDEl3bQ5u4g5gifxsZKtfDzer34Jjyx4lBW+G0R1LJqvgeg==";
constexpr std::string_view kPhone = "9876543210";
constexpr std::string_view kPhoneUnderPhoneKey = "HKlgMectx2263W79kvs7Qw==";
// Neither byte can occur in UTF-8, so this deciphers properly and fails only when the result is
// turned into text.
constexpr std::string_view kNotUtf8UnderMediaKey = "OfsNa3ENPy0=";  // the bytes ff fe

// Tests here change settings and services without restoring them, so they depend on the base
// fixture for their starting state.
class CiphersTest : public test::WorldTest {};

TEST_F(CiphersTest, DeciphersServiceTextUnderTheDefaultKeys) {
  EXPECT_EQ(Util::decryptMediaUrl(kMp3UrlUnderMediaKey), std::string(kMp3Url));
  EXPECT_EQ(Util::decryptPhoneNumber(kPhoneUnderPhoneKey), std::string(kPhone));
  const Value v(kMp3UrlUnderMediaKey);
  EXPECT_EQ(Util::decryptMediaUrl(&v), std::string(kMp3Url));
}

TEST_F(CiphersTest, FailuresGiveEmptyTextOrNothing) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> expected;
  };
  // Bytes that cannot be deciphered give empty text; deciphered bytes that are not UTF-8 give no
  // value. The truncated case keeps 20 Base64 characters, which are 15 bytes: one whole block and
  // seven bytes over.
  const Case cases[] = {
      {"empty", "", ""},
      {"seven bytes", "AQIDBAUGBw==", ""},
      {"not base64 at all", "%%%%", ""},
      {"truncated cipher text", std::string(kMp3UrlUnderMediaKey.substr(0, 20)), ""},
      {"another key", std::string(kClipUrlUnderPhoneKey), ""},
      {"not UTF-8", std::string(kNotUtf8UnderMediaKey), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::decryptMediaUrl(c.text), c.expected) << c.what;
  // A value that is not a string, or no value at all, counts as empty input and not as the UTF-8
  // failure above.
  const Value number(5);
  EXPECT_EQ(Util::decryptMediaUrl(&number), "");
  EXPECT_EQ(Util::decryptMediaUrl(static_cast<const Value*>(nullptr)), "");
}

TEST_F(CiphersTest, LineBreaksAndBlanksInTheBase64AreSkipped) {
  std::string split(kMp3UrlUnderMediaKey);
  split.insert(16, "\r\n");
  split.insert(8, " ");
  // Three characters have been inserted by now, so this break lands before original character 27,
  // inside a Base64 group of four. Blanks must therefore be dropped before the characters are
  // grouped.
  split.insert(30, "\n");
  EXPECT_EQ(Util::decryptMediaUrl(split), std::string(kMp3Url));
}

TEST_F(CiphersTest, KeysComeFromTheSettings) {
  auto& config = Configuration::current();
  // Under this media key the clip text becomes readable and the MP3 fixture, made under the
  // default key, stops deciphering.
  config.set(settings::streamUrlDesKey, "60872315");
  EXPECT_EQ(Util::decryptMediaUrl(kClipUrlUnderPhoneKey), std::string(kClipUrl));
  EXPECT_EQ(Util::decryptMediaUrl(kMp3UrlUnderMediaKey), "");
  config.set(settings::phoneDesKey, "12345678");
  EXPECT_EQ(Util::decryptPhoneNumber(kPhoneUnderPhoneKey), "");
  // Both directions must read the changed phone key, or this round trip would fail.
  EXPECT_EQ(Util::decryptPhoneNumber(Util::encryptPhoneNumber("+91 98")), "+91 98");
}

TEST_F(CiphersTest, EncipherRoundTrips) {
  // ECB takes no random input, so the same text and key give the same cipher text and an exact
  // comparison works.
  EXPECT_EQ(Util::encryptMediaUrl(kMp3Url), kMp3UrlUnderMediaKey);
  // The lengths sit around the 8-byte block: under PKCS#7, 8 bytes of text gain a whole block of
  // padding. The last text has 22 characters but 24 bytes, so padding must count bytes.
  for (std::string_view plain : {"", "x", "12345678", "https://h.test/\xc3\xa9t\xc3\xa9.m4a"}) {
    EXPECT_EQ(Util::decryptMediaUrl(Util::encryptMediaUrl(plain)), std::string(plain));
    EXPECT_EQ(Util::decryptPhoneNumber(Util::encryptPhoneNumber(plain)), std::string(plain));
  }
}

TEST(MediaUrlTest, PlayabilityTable) {
  struct Case {
    std::optional<std::string> url;
    bool media, mp3;
  };
  // A playable URL, once trimmed, begins with a lower-case http or https scheme and contains a
  // known lower-case extension. The last row shows that no slashes are needed after the colon. The
  // MP3 check is narrower: each row that passes it is playable too.
  const Case cases[] = {
      {std::nullopt, false, false},
      {"", false, false},
      {" \n\t", false, false},
      {"https://h.test/a.mp3", true, true},
      {"http://h.test/a.m4a", true, false},
      {"https://h.test/a.m3u8", true, false},
      {"https://h.test/v.mp4?sig=abc&e=1", true, false},  // marker before a query
      {"https://h.test/a.mp3.bak", true, true},           // anywhere in the text
      {"  https://h.test/a.mp3 \r\n", true, true},        // trimmed first
      {"HTTPS://h.test/a.mp3", false, false},             // scheme is case-sensitive
      {"ftp://h.test/a.mp3", false, false},
      {"file:///a.mp3", false, false},
      {"https://h.test/a.ogg", false, false},
      {"https://h.test/a.MP3", false, false},
      {"http:a.mp3", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Util::isValidMediaUrl(c.url), c.media) << c.url.value_or("<nothing>");
    EXPECT_EQ(Util::isValidMP3Url(c.url), c.mp3) << c.url.value_or("<nothing>");
  }
}

TEST_F(CiphersTest, SongObjectTable) {
  // Enciphered with the keys in force now, so the table does not depend on the fixtures above. The
  // second text deciphers well and fails only on its extension.
  const std::string good = Util::encryptMediaUrl("https://h.test/s.mp3");
  const std::string bad = Util::encryptMediaUrl("https://h.test/s.ogg");
  struct Case {
    const char* what;
    Value song;
    bool valid;
  };
  // A local path settles the matter before the id or stream is looked at: the first row has no id
  // and a number for its stream. Otherwise both a non-empty id and a stream that deciphers to a
  // playable URL are needed.
  const Case cases[] = {
      {"local copy wins", {{"localmediapath", "/x/1.mp3"}, {"encrypted_media_url", 5}}, true},
      {"playable stream", {{"id", "42"}, {"encrypted_media_url", good}}, true},
      {"numeric id", {{"id", 42}, {"encrypted_media_url", good}}, true},
      {"no id", {{"encrypted_media_url", good}}, false},
      {"empty id", {{"id", ""}, {"encrypted_media_url", good}}, false},
      {"null id", {{"id", nullptr}, {"encrypted_media_url", good}}, false},
      {"unplayable stream", {{"id", "42"}, {"encrypted_media_url", bad}}, false},
      {"no stream", {{"id", "42"}}, false},
      {"garbage stream", {{"id", "42"}, {"encrypted_media_url", "not-cipher"}}, false},
      {"not a record", Value::array({1}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::isValidSongObject(c.song), c.valid) << c.what;
  EXPECT_FALSE(Util::isValidSongObject(nullptr));
}

TEST(DigestTest, HexDigestsOfUtf8Text) {
  EXPECT_EQ(Util::getSHA1Hash("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Util::getSHA1Hash("caf\xc3\xa9"), "f424452a9673918c6f09b0cdd35b20be8e6ae7d7");
  EXPECT_EQ(Util::md5HexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Up to the first NUL, as a C string.
  EXPECT_EQ(Util::md5HexDigest(std::string_view("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DigestTest, HashedIsuIsAnUpperCaseMd5) {
  const std::regex form("[0-9A-F]{32}");
  auto a = Util::hashedISU();
  auto b = Util::hashedISU();
  // Asserted, not just expected, because both results are dereferenced below.
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::regex_match(*a, form)) << *a;
  EXPECT_NE(*a, *b);  // a new UUID each time
}

// The test keeps its own pointer to this object, so it can flip the flag after registering it and
// see whether the next call asks again.
class FakeLogin : public LoginStatePort {
 public:
  bool in = false;
  bool loggedIn() override { return in; }
};

TEST_F(CiphersTest, EncryptedUidOnlyForASignedInUser) {
  const Value user = {{"enc_uid", "U123"}, {"username", "a"}};
  // Has to run before the service is registered, since it covers a world with no login port.
  EXPECT_EQ(Util::getEncryptedUidFrom(user), "") << "no login port: nobody is signed in";
  auto login = std::make_shared<FakeLogin>();
  world().setService<LoginStatePort>(login);
  EXPECT_EQ(Util::getEncryptedUidFrom(user), "");
  login->in = true;
  EXPECT_EQ(Util::getEncryptedUidFrom(user), "U123");
  // With the user signed in, a missing, non-string or empty id still gives empty text, as does a
  // null record.
  EXPECT_EQ(Util::getEncryptedUidFrom(Value::object()), "");
  EXPECT_EQ(Util::getEncryptedUidFrom(Value{{"enc_uid", 7}}), "");
  EXPECT_EQ(Util::getEncryptedUidFrom(Value{{"enc_uid", ""}}), "");
  EXPECT_EQ(Util::getEncryptedUidFrom(nullptr), "");
}

}  // namespace
}  // namespace melvo
