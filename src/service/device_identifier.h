#pragma once
// A stable identifier token of the device that survives a reinstall: kept in the secure store
// under "id" (which wins) with a fallback copy in the user defaults under "ssid". Also the
// "did" cookie of the service, the MD5 and UUID helpers behind the hashed device id, and the
// developer console's swap to a test identifier and back.
#include <optional>
#include <string>

namespace melvo {

namespace platform {
class World;
}

class DeviceIDManager {
 public:
  static constexpr const char* kKeychainIdKey = "id";
  static constexpr const char* kKeychainOldIdKey = "old_id";
  static constexpr const char* kSsidDefaultsKey = "ssid";
  static constexpr const char* kDidDefaultsKey = "did";
  static constexpr const char* kDidCookieName = "did";
  static constexpr const char* kVendorPrefix = "did_v1_";
  static constexpr const char* kTestPrefix = "did_test_";
  static constexpr int kTestRandomLength = 16;

  DeviceIDManager() = default;
  explicit DeviceIDManager(platform::World&) {}

  static DeviceIDManager& getSingleton();

  std::string getIdentifierToken();
  // "did_v1_" and the vendor identifier; nothing when the device offers none.
  std::optional<std::string> getVendorIdentifier();
  void setAdIdentifierVendorIdentifier();
  // The "did" cookie and its defaults copy follow the install's vendor identifier: when it was
  // made anew (the secure store lost both its copies) they are set again at start, not only when
  // a new session begins. Nothing when they were never set or already carry it.
  void keepDidWithVendorIdentifier();
  // The MD5 of the text's UTF-8 bytes as 32 upper-case hex digits; nothing for nothing.
  std::optional<std::string> getMD5(const std::optional<std::string>& text);
  std::string hashedISU();
  static std::string GetUUID();
  std::string genRandomStringWithLen(int length);
  std::string easterEggRecreateIDForTest();
  std::optional<std::string> easterEggResetIDForTest();
};

}  // namespace melvo
