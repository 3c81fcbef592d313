/*
 * Encrypts and decrypts media URLs and phone numbers with DES in ECB mode carried as Base64, each
 * kind under its own configured key. A song record is judged playable by its local path or,
 * failing that, by its id and what its encrypted URL decrypts to. The remaining helpers hash text,
 * derive an identifier from a UUID and read the encrypted id of a logged-in user.
 */
#include "foundation/ciphers.h"

#include <array>
#include <cstring>

#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/cipher.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/random.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/utf8.h"

namespace melvo::Util {

namespace crypto = platform::crypto;

namespace {

constexpr std::string_view kEncUidKey = "enc_uid";
constexpr std::string_view kIdKey = reply_keys::kId;
constexpr std::array<std::string_view, 4> kMediaMarkers = {".mp3", ".mp4", ".m3u8", ".m4a"};
constexpr std::string_view kMp3Marker = ".mp3";

// The DES key: the key string's bytes in a zero-filled buffer, first 8 bytes.
std::array<std::uint8_t, crypto::kDesKeySize> desKey(std::string_view setting) {
  std::array<std::uint8_t, crypto::kDesKeySize> key{};
  if (!platform::World::exists()) return key;
  const std::string text = platform::Configuration::current().string(setting);
  // The smaller size bounds the copy on both sides: a 5-byte setting fills bytes 0 to 4 and leaves
  // the rest zero, a 12-byte one is cut after byte 7.
  std::memcpy(key.data(), text.data(), std::min(text.size(), key.size()));
  return key;
}

std::optional<std::string> decipher(std::string_view text, std::string_view setting) {
  const crypto::Bytes cipher = crypto::base64Decode(text);
  const auto key = desKey(setting);
  auto plain = crypto::desEcbDecrypt(key, cipher);
  // The two failures stay distinct: a cipher that yields nothing gives an empty string, while
  // decrypted bytes that are not UTF-8 give nullopt. The URL checks refuse both.
  if (!plain) return std::string();
  std::string out = crypto::toString(*plain);
  if (!platform::isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<std::string> decipher(const Value* text, std::string_view setting) {
  // A missing or non-string value takes the same path as empty text, so callers can pass a lookup
  // result without testing it.
  if (text == nullptr || !text->is_string()) return decipher(std::string_view(), setting);
  return decipher(std::string_view(text->get_ref<const std::string&>()), setting);
}

std::string encipher(std::string_view plain, std::string_view setting) {
  const auto key = desKey(setting);
  auto cipher = crypto::desEcbEncrypt(key, crypto::asBytes(plain));
  return cipher ? crypto::base64Encode(*cipher) : std::string();
}

bool isBlankOrLineBreak(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's text, which must outlive it; text made only of blanks
// gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlankOrLineBreak(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlankOrLineBreak(s.back())) s.remove_suffix(1);
  return s;
}

// A template because the size of a std::array is part of its type: the full marker list and the
// single MP3 marker are different types.
template <class Markers>
bool isPlayableUrl(const std::optional<std::string>& text, const Markers& markers) {
  if (!text || text->empty()) return false;
  // Trimmed before the scheme test, which looks at the very start of the text and is
  // case-sensitive; a leading line break would otherwise fail a good URL.
  const std::string_view t = trim(*text);
  if (t.empty()) return false;
  if (!t.starts_with("http:") && !t.starts_with("https:")) return false;
  for (std::string_view m : markers) {
    // A marker counts anywhere in the text, so a query string after ".mp4" does not matter.
    if (t.find(m) != std::string_view::npos) return true;
  }
  return false;
}

// The id test of a song record: present, not null, not empty (a string, list or object with
// content; any number).
bool hasUsableId(const Value* id) {
  if (id == nullptr || id->is_null()) return false;
  if (id->is_string()) return !id->get_ref<const std::string&>().empty();
  if (id->is_array() || id->is_object()) return !id->empty();
  return true;
}

}  // namespace

std::optional<std::string> decryptMediaUrl(std::string_view text) {
  return decipher(text, platform::settings::streamUrlDesKey);
}
std::optional<std::string> decryptMediaUrl(const Value* text) {
  return decipher(text, platform::settings::streamUrlDesKey);
}
std::optional<std::string> decryptPhoneNumber(std::string_view text) {
  return decipher(text, platform::settings::phoneDesKey);
}
std::optional<std::string> decryptPhoneNumber(const Value* text) {
  return decipher(text, platform::settings::phoneDesKey);
}

std::string encryptMediaUrl(std::string_view plain) { return encipher(plain, platform::settings::streamUrlDesKey); }
std::string encryptPhoneNumber(std::string_view plain) { return encipher(plain, platform::settings::phoneDesKey); }

bool isValidMediaUrl(const std::optional<std::string>& text) { return isPlayableUrl(text, kMediaMarkers); }
bool isValidMP3Url(const std::optional<std::string>& text) {
  return isPlayableUrl(text, std::array<std::string_view, 1>{kMp3Marker});
}

bool isValidSongObject(const Value* song) {
  if (song == nullptr || !song->is_object()) return false;
  // A local path settles the answer before the id is looked at and before anything is decrypted.
  if (const Value* local = get(song, kLocalMediaPathKey); local != nullptr && !local->is_null()) return true;
  if (!hasUsableId(get(song, kIdKey))) return false;
  return isValidMediaUrl(decryptMediaUrl(get(song, kEncryptedMediaUrlKey)));
}

std::string getSHA1Hash(std::string_view text) { return crypto::sha1Hex(text); }

std::string md5HexDigest(std::string_view text) {
  // The digest covers the text as a C string: up to its first NUL.
  const auto nul = text.find('\0');
  // A text of "ab", NUL, "cd" is hashed as "ab", whereas getSHA1Hash passes on the whole view.
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return crypto::md5Hex(text);
}

std::optional<std::string> hashedISU() {
  // The UUID is requested anew on each call and nothing is stored here, so a caller that needs the
  // same value later has to keep it.
  const std::string id = crypto::uuid();
  if (id.empty()) return std::nullopt;
  return crypto::hexUpper(crypto::md5(crypto::asBytes(id)));
}

std::string getEncryptedUidFrom(const Value* user) {
  // Login state comes first: with no port or nobody logged in, the record is not read at all.
  // Every refusal gives the same empty string, so a caller cannot tell a logged-out user from a
  // record without the id.
  auto* login = platform::findPort<LoginStatePort>("foundation");
  if (login == nullptr || !login->loggedIn()) return {};
  if (!isNonEmptyDictionary(user)) return {};
  const Value* uid = get(user, kEncUidKey);
  return isNonEmptyString(uid) ? uid->get<std::string>() : std::string();
}

}  // namespace melvo::Util
