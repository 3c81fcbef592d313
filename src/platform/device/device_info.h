#pragma once
// The facts of the device the client runs on, as the platform would report them: the
// hardware identifier ("hw.machine", also the uname machine field), the model identifier
// ("hw.model"), system name and version, the interface idiom, the main screen, the vendor
// identifier, the appearance the user chose for the device, and the audio decoders present.
//
// Nothing is read from the Linux host: every value comes from here, with defaults that
// describe a current phone, and the demo and the tests set what they need. One instance per
// World: platform::World::current().service<DeviceInfo>().
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace melvo::platform {

class World;

enum class UserInterfaceIdiom { Phone, Pad };

// A four-character audio format code, as the platform writes them ('ec-3').
constexpr std::uint32_t fourCC(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}
inline constexpr std::uint32_t kAudioFormatEAC3 = fourCC("ec-3");

class DeviceInfo {
 public:
  // Defaults: an "iPhone13,2" on system "iOS" "14.2", phone idiom, a 390 x 844 point screen
  // at scale 3, the install's vendor identifier, light appearance, one E-AC-3 decoder.
  static constexpr const char* kDefaultMachine = "iPhone13,2";
  static constexpr const char* kDefaultModelIdentifier = "D53gAP";
  static constexpr const char* kSystemName = "iOS";
  static constexpr const char* kDefaultSystemVersion = "14.2";
  static constexpr double kDefaultFoundationVersion = 1751.108;
  // The secure store's item that keeps the install's vendor identifier.
  static constexpr const char* kVendorIdentifierKey = "vendor_identifier";

  // Without a World the vendor identifier is made afresh for this instance and kept nowhere.
  DeviceInfo() = default;
  explicit DeviceInfo(World& world) : world_(&world) {}

  // "hw.machine" / uname machine, e.g. "iPhone13,2" ("x86_64" for the simulator).
  std::string machine() const;
  void setMachine(std::string value);
  // "hw.model"; nothing when it cannot be read.
  std::optional<std::string> modelIdentifier() const;
  void setModelIdentifier(std::optional<std::string> value);

  std::string systemName() const { return kSystemName; }
  std::string systemVersion() const;
  void setSystemVersion(std::string value);
  // The Foundation framework version number of the system (1751.108 on 14.0).
  double foundationVersionNumber() const;
  void setFoundationVersionNumber(double value);

  // The generic model text ("iPhone", "iPad", "iPod touch") and its localised form.
  std::string model() const;
  void setModel(std::string value);
  std::string localizedModel() const;
  void setLocalizedModel(std::string value);

  UserInterfaceIdiom idiom() const;
  void setIdiom(UserInterfaceIdiom value);

  // Main screen bounds in points and its scale.
  double screenWidth() const;
  double screenHeight() const;
  double screenScale() const;
  void setScreen(double width, double height, double scale);

  // The vendor identifier (a UUID string); nothing when the system offers none. The install's
  // own unless a host set one: read from the secure store on first use, made there (a random
  // UUID) at the install's first start, the same for the install's life. A store that cannot
  // keep it (read-only) gives a new one each start, as the log says.
  std::optional<std::string> vendorIdentifier() const;
  // A host's own identifier (or none) in place of the install's, for this World's life.
  void setVendorIdentifier(std::optional<std::string> value);

  // The device appearance (the current trait collection's interface style) is dark.
  bool darkAppearance() const;
  void setDarkAppearance(bool value);

  // Audio-format service: the byte size of the decoder list of a format, nothing when the
  // query fails; and reading that list (false when the read fails). Each decoder takes 12
  // bytes (a class description). Only E-AC-3 is configured; other formats have no decoders.
  std::optional<std::uint32_t> decoderListSize(std::uint32_t format) const;
  bool readDecoderList(std::uint32_t format, std::uint32_t size) const;
  void setEAC3Decoders(std::uint32_t count);
  // Makes the size query (or the read) fail, as the service may.
  void setDecoderQueryFails(bool value);
  void setDecoderReadFails(bool value);
  static constexpr std::uint32_t kDecoderDescriptionSize = 12;

 private:
  mutable std::mutex mutex_;
  std::string machine_ = kDefaultMachine;
  std::optional<std::string> modelIdentifier_ = std::string(kDefaultModelIdentifier);
  std::string systemVersion_ = kDefaultSystemVersion;
  double foundationVersion_ = kDefaultFoundationVersion;
  std::string model_ = "iPhone";
  std::string localizedModel_ = "iPhone";
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  double screenWidth_ = 390, screenHeight_ = 844, screenScale_ = 3;
  World* world_ = nullptr;
  // Chosen on first use (the install's) or by the host.
  mutable std::optional<std::optional<std::string>> vendorIdentifier_;
  bool darkAppearance_ = false;
  std::uint32_t eac3Decoders_ = 1;
  bool decoderQueryFails_ = false;
  bool decoderReadFails_ = false;
};

}  // namespace melvo::platform
