/*
 * Settles on one device token and keeps it in the secure store, so later calls stop at the first
 * lookup. The user defaults act as fallback for the token and also hold the vendor-based id, which
 * is mirrored in a cookie. The console's test swap overwrites the very entry the token lookup
 * reads first, so it takes effect at the next call.
 */
#include "service/device_identifier.h"

#include "platform/crypto/bytes.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/random.h"
#include "platform/device/device_info.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/config_cookies.h"

namespace melvo {

namespace {
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
platform::SecureStore& keychain() { return platform::SecureStore::current(); }
std::optional<std::string> vendor() {
  return platform::World::current().service<platform::DeviceInfo>().vendorIdentifier();
}
}  // namespace

DeviceIDManager& DeviceIDManager::getSingleton() {
  return platform::World::current().service<DeviceIDManager>();
}

std::string DeviceIDManager::getIdentifierToken() {
  if (auto stored = keychain().string(kKeychainIdKey)) return *stored;
  std::string token;
  if (auto copy = defaults().string(kSsidDefaultsKey)) {
    token = *copy;
  } else if (auto v = getVendorIdentifier()) {
    token = *v;
    defaults().set(kSsidDefaultsKey, token);
    defaults().set(kDidDefaultsKey, token);
  } else {
    // A random UUID gives a different hash on each run, so it is the stored copies that make this
    // token stable. The "did" default is left alone, since there is no vendor identifier to put in
    // it.
    token = getMD5(GetUUID()).value_or("");
    defaults().set(kSsidDefaultsKey, token);
  }
  // A failed write is ignored: the next call finds the user-defaults copy.
  keychain().setString(kKeychainIdKey, token);
  return token;
}

std::optional<std::string> DeviceIDManager::getVendorIdentifier() {
  auto v = vendor();
  if (!v || v->empty()) return std::nullopt;
  return kVendorPrefix + *v;
}

void DeviceIDManager::setAdIdentifierVendorIdentifier() {
  auto d = getVendorIdentifier();
  if (!d) return;
  defaults().set(kDidDefaultsKey, *d);
  platform::CookieStorage::shared().set(service_cookies::makeCookie(kDidCookieName, *d));
}

void DeviceIDManager::keepDidWithVendorIdentifier() {
  const auto kept = defaults().string(kDidDefaultsKey);
  if (!kept) return;
  // With "did_v1_A" kept and a vendor identifier now "B", "did_v1_B" differs and both copies are
  // rewritten. A device that offers no identifier keeps the old value.
  if (const auto d = getVendorIdentifier(); d && *d != *kept) setAdIdentifierVendorIdentifier();
}

std::optional<std::string> DeviceIDManager::getMD5(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto digest = platform::crypto::md5(platform::crypto::asBytes(*text));
  return platform::crypto::hexUpper(digest);
}

std::string DeviceIDManager::hashedISU() {
  // The bare vendor identifier is hashed, without the "did_v1_" prefix. Without one, a new UUID is
  // hashed and not stored, so two calls give different results.
  auto v = vendor();
  return getMD5(v && !v->empty() ? *v : GetUUID()).value_or("");
}

std::string DeviceIDManager::GetUUID() { return platform::crypto::uuid(); }

std::string DeviceIDManager::genRandomStringWithLen(int length) {
  // Checked before the cast: -1 as std::size_t would ask for an enormous string.
  if (length < 1) return "";
  return platform::crypto::randomString(static_cast<std::size_t>(length), platform::crypto::kAlphanumerics);
}

std::string DeviceIDManager::easterEggRecreateIDForTest() {
  // A second swap in a row finds a "did_test_" token here, so the original saved by the first one
  // is not overwritten.
  if (auto current = keychain().string(kKeychainIdKey); current && current->find("did_v1") != std::string::npos) {
    keychain().setString(kKeychainOldIdKey, *current);
  }
  const std::string token = kTestPrefix + genRandomStringWithLen(kTestRandomLength);
  keychain().setString(kKeychainIdKey, token);
  return token;
}

std::optional<std::string> DeviceIDManager::easterEggResetIDForTest() {
  auto old = keychain().string(kKeychainOldIdKey);
  // With no saved original the current token stays. The saved one is not removed, so a reset can
  // be repeated.
  if (old && !old->empty()) keychain().setString(kKeychainIdKey, *old);
  return old;
}

}  // namespace melvo
