#pragma once
// Ciphers and digests of server data: the DES-enciphered stream URLs and phone numbers, the
// playability test of a deciphered URL, and the hex digests used for ids and signatures.
//
// The DES keys are settings (platform::settings::streamUrlDesKey / phoneDesKey) shared with
// the service; they are read from the current World's Configuration, never written here.
// Nothing here throws: a wrong key or damaged text deciphers to "", text that is not UTF-8
// to nothing.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo {

// Whether a user is signed in. The signed-in user object (service layer) implements this and
// registers it in the World; without it nobody is signed in.
class LoginStatePort {
 public:
  virtual ~LoginStatePort() = default;
  virtual bool loggedIn() = 0;
};

}  // namespace melvo

namespace melvo::Util {

// Key of the enciphered stream URL in a content record.
inline constexpr std::string_view kEncryptedMediaUrlKey = "encrypted_media_url";
inline constexpr std::string_view kLocalMediaPathKey = "localmediapath";

// Base64 text (characters outside the alphabet skipped) -> DES-ECB/PKCS#7 under the stream-URL
// key -> UTF-8 text. "" when the cipher fails (empty input, length not a multiple of 8, bad
// padding); nothing when the bytes are not valid UTF-8. A non-string value counts as "".
std::optional<std::string> decryptMediaUrl(std::string_view text);
std::optional<std::string> decryptMediaUrl(const Value* text);
// The same under the phone-number key.
std::optional<std::string> decryptPhoneNumber(std::string_view text);
std::optional<std::string> decryptPhoneNumber(const Value* text);

// The inverse operations (what the service does): the Base64 of the DES-ECB/PKCS#7 cipher
// text of `plain` under the configured key. For the local service and round-trip tests.
std::string encryptMediaUrl(std::string_view plain);
std::string encryptPhoneNumber(std::string_view plain);

// True when the text, trimmed of blanks and line breaks, is non-empty, starts with "http:" or
// "https:" (case-sensitive) and contains ".mp3", ".mp4", ".m3u8" or ".m4a".
bool isValidMediaUrl(const std::optional<std::string>& text);
// The same with ".mp3" as the only marker.
bool isValidMP3Url(const std::optional<std::string>& text);

// A song record is playable when it has a local copy ("localmediapath"), or when its "id" is a
// non-empty value and its deciphered "encrypted_media_url" passes isValidMediaUrl.
bool isValidSongObject(const Value* song);
inline bool isValidSongObject(const Value& song) { return isValidSongObject(&song); }

// SHA-1 of the UTF-8 bytes, 40 lower-case hex digits.
std::string getSHA1Hash(std::string_view text);
// MD5 of the UTF-8 bytes up to the first NUL, 32 lower-case hex digits.
std::string md5HexDigest(std::string_view text);

// The hashed device id: 32 upper-case hex digits of the MD5 of a freshly generated UUID
// string, as the device-identifier manager forms it.
std::optional<std::string> hashedISU();

// The user's "enc_uid" when a user is signed in, `user` is a non-empty object and "enc_uid"
// a non-empty string; else "".
std::string getEncryptedUidFrom(const Value* user);
inline std::string getEncryptedUidFrom(const Value& user) { return getEncryptedUidFrom(&user); }

}  // namespace melvo::Util
