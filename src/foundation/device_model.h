#pragma once
// Device model names and capabilities: the model name sent with every request as
// "device_type", the consumption-device name, the other device facts, the E-AC-3 decoder
// test and system-version comparisons. The facts come from platform::DeviceInfo.
#include <string>

namespace melvo {

namespace Util {
// The model name of the hardware identifier, worked out on the first call and kept for the
// World's lifetime. With the system version: "<name>  •  <version>" (e.g. "iPhone 12  •  14.2");
// without: the name with every blank replaced by "_" (e.g. "iPhone_12_Pro").
std::string getHardware(bool withSystemVersion);
// The name table alone, for an identifier and a main-screen width (no caching).
std::string hardwareNameFor(const std::string& identifier, double screenWidth);

// Capability and version questions.
bool is3DTouchAvailable();
// Compare the system's Foundation framework version number (rounded down, as a float) with
// a framework version number.
bool isiOSGT(double version);
bool isiOSGTE(double version);
bool isiOSLT(double version);
bool isiOSLTE(double version);
bool isiOSEqualTo(double version);
// There is no tablet layout: always false.
inline bool isiPad() { return false; }
// Whether the tablet container is in landscape: there is none on the phone idiom, so never.
inline bool isLandscape() { return false; }
}  // namespace Util

namespace Util_n {
bool isDolbySupported();
}  // namespace Util_n

// Asks the audio-format service whether an E-AC-3 decoder exists: 1 when the decoder list
// has a non-zero size and can be read, else 0.
int DDPDecoderIsAvailable();

class DAZDeviceSoftwareInfo {
 public:
  static constexpr const char* kUnreadableDeviceName = "######";
  static std::string getConsumptionDeviceName();
  // The table alone, for an identifier and the generic model text.
  static std::string consumptionNameFor(const std::string& identifier, const std::string& genericModel);
  static std::string getDeviceType();  // "iOS"
  static std::string getDeviceName();  // "hw.model", "######" when unreadable
  static std::string getDeviceVersion();
  static std::string getOperatingSystem();  // "iOS 14.2"
  static std::string getDeviceID();  // vendor identifier ("" when none)
  static std::string getDeviceModel();
  static std::string getDeviceLocalizedModel();
  static std::string getDeviceUserInterfaceIdiom();  // "iPad" or "iPhone/iPod"
};

}  // namespace melvo
