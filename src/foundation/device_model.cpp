/*
 * Turns the hardware identifier the device reports, such as "iPhone12,8", into readable names, and
 * answers questions about system version, force touch and E-AC-3 decoding. Two independent tables
 * do the naming: an ordered rule list in which the last match wins, and an exact-match map with
 * coarse fallbacks. The two table functions take their inputs as arguments, and thin wrappers feed
 * them from the current World's DeviceInfo. Device facts are read again on each call, except the
 * model name, which is worked out once per World and shared by later calls.
 */
#include "foundation/device_model.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/shell_port.h"
#include "platform/device/device_info.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

using platform::DeviceInfo;
using platform::World;

constexpr const char* kUnknownHardware = "Unknown Hardware";
constexpr const char* kVersionSeparator = "  \u2022  ";
constexpr const char* kIPhoneSimulator = "iPhone Simulator";
constexpr const char* kIPadSimulator = "iPad Simulator";
// The bound itself counts as a tablet: a simulator 767 wide is named as an iPhone, one 768 wide as
// an iPad.
constexpr double kTabletScreenWidth = 768;

// Looked up on each call and not kept in a static, so the answers follow whichever World is
// current.
DeviceInfo& device() { return World::current().service<DeviceInfo>(); }

// substr cuts at the end of the text, so a text shorter than the prefix compares unequal and needs
// no size check.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The size test must come first: for a shorter text the subtraction would wrap around and substr
// would throw.
bool endsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// One test of the model-name table: begins-with (prefix) or equals, over alternative keys.
struct Rule {
  bool prefix;
  // Views of string literals in the table, which outlive it.
  std::vector<std::string_view> keys;
  const char* name;
};
// The rules are tried only for identifiers that begin with the family's prefix; unknownName stands
// when none of them matches.
struct Family {
  std::string_view prefix;
  const char* unknownName;
  std::vector<Rule> rules;
};

// Values for Rule::prefix in the rows below: P for a begins-with test, E for equality.
constexpr bool P = true;
constexpr bool E = false;

// Row order matters inside a family, because the last matching rule gives the name. A broad prefix
// row must stand before the exact rows that refine it: "iPhone10,3" first matches the prefix
// "iPhone10" (iPhone 8) and then its own row (iPhone X). Swapped, it would end up as iPhone 8.
const std::vector<Family>& families() {
  static const std::vector<Family> table = {
      {"iPhone",
       "iPhone (Unknown)",
       {{P, {"iPhone3"}, "iPhone 4"},
        {P, {"iPhone4"}, "iPhone 4s"},
        {P, {"iPhone5"}, "iPhone 5"},
        {E, {"iPhone5,3", "iPhone5,4"}, "iPhone 5c"},
        {P, {"iPhone6"}, "iPhone 5s"},
        {P, {"iPhone7"}, "iPhone 6"},
        {E, {"iPhone7,1"}, "iPhone 6 Plus"},
        {P, {"iPhone8"}, "iPhone 6s"},
        {E, {"iPhone8,2"}, "iPhone 6s Plus"},
        {E, {"iPhone8,4"}, "iPhone SE"},
        {P, {"iPhone9"}, "iPhone 7"},
        {E, {"iPhone9,2", "iPhone9,4"}, "iPhone 7 Plus"},
        {P, {"iPhone10"}, "iPhone 8"},
        {E, {"iPhone10,2", "iPhone10,5"}, "iPhone 8 Plus"},
        {E, {"iPhone10,3", "iPhone10,6"}, "iPhone X"},
        {P, {"iPhone11,2"}, "iPhone XS"},
        {P, {"iPhone11,8"}, "iPhone XR"},
        {P, {"iPhone11,4", "iPhone11,6"}, "iPhone XS MAX"},
        {P, {"iPhone12,1"}, "iPhone 11"},
        {P, {"iPhone12,3"}, "iPhone 11 Pro"},
        {P, {"iPhone12,5"}, "iPhone 11 Pro Max"},
        {P, {"iPhone12,8"}, "iPhone SE 2nd Gen"},
        {P, {"iPhone13,1"}, "iPhone 12 Mini"},
        {P, {"iPhone13,2"}, "iPhone 12"},
        {P, {"iPhone13,3"}, "iPhone 12 Pro"},
        {P, {"iPhone13,4"}, "iPhone 12 Pro Max"}}},
      {"iPod",
       "iPod Touch (Unknown)",
       {{P, {"iPod4"}, "iPod Touch (4th Gen)"},
        {P, {"iPod5"}, "iPod Touch (5th Gen)"},
        {P, {"iPod7"}, "iPod Touch (6th Gen)"},
        {P, {"iPod1,1"}, "iPod Touch (1st Gen)"},
        {P, {"iPod2,1"}, "iPod Touch (2nd Gen)"},
        {P, {"iPod3,1"}, "iPod Touch (3rd Gen)"},
        {P, {"iPod4,1"}, "iPod Touch (4th Gen)"},
        {P, {"iPod5,1"}, "iPod Touch (5th Gen)"},
        {P, {"iPod7,1"}, "iPod Touch (6th Gen)"},
        {P, {"iPod9,1"}, "iPod Touch (7th Gen)"}}},
      {"iPad",
       "iPad (Unknown)",
       {{P, {"iPad2"}, "iPad 2"},
        {E, {"iPad2,5", "iPad2,6", "iPad2,7"}, "iPad mini (1st Gen)"},
        {P, {"iPad3"}, "iPad 3"},
        {E, {"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad 4"},
        {P, {"iPad4"}, "iPad Air"},
        {E, {"iPad4,4", "iPad4,5", "iPad4,6"}, "iPad mini (2nd Gen)"},
        {E, {"iPad4,7", "iPad4,8", "iPad4,9"}, "iPad mini (3rd Gen)"},
        {E, {"iPad5,1", "iPad5,2"}, "iPad mini (4th Gen)"},
        {E, {"iPad5,3", "iPad5,4"}, "iPad Air 2"},
        {E, {"iPad6,3", "iPad6,4"}, "iPad Pro (9.7 Inch)"},
        {E, {"iPad6,7", "iPad6,8"}, "iPad Pro (12 Inch)"},
        {E, {"iPad6,11", "iPad6,12"}, "iPad (5th Gen)"},
        {E, {"iPad7,1", "iPad7,2"}, "iPad Pro (12 Inch, 2nd Gen)"},
        {E, {"iPad7,3", "iPad7,4"}, "iPad Pro (10.5 Inch)"},
        {E, {"iPad7,5", "iPad7,6"}, "iPad (6th Gen)"},
        {E, {"iPad7,11", "iPad7,12"}, "iPad (7th Gen)"},
        {E, {"iPad8,1", "iPad8,2", "iPad8,3", "iPad8,4"}, "iPad Pro (11-inch)"},
        {E, {"iPad8,5", "iPad8,6", "iPad8,7", "iPad8,8"}, "iPad Pro (12.9-inch) (3rd Gen)"},
        {P, {"iPad8,9", "iPad8,10"}, "iPad Pro (11-inch) (4th Gen)"},
        {P, {"iPad8,11", "iPad8,12"}, "iPad Pro (12.9-inch) (4th Gen)"},
        {E, {"iPad11,1", "iPad11,2"}, "iPad mini (5th Gen)"},
        {E, {"iPad11,3", "iPad11,4"}, "iPad Air (3rd Gen)"},
        {E, {"iPad11,6", "iPad11,7"}, "iPad (8th Gen)"},
        {E, {"iPad13,1", "iPad13,2"}, "iPad Air (4th Gen)"}}},
  };
  return table;
}

// The consumption-name dictionary. A row "iPhone9" could never match
// (an iPhone 7 reports "iPhone9,1" or "iPhone9,3"); those two identifiers are named "iPhone 7"
// instead, as the model-name table names them.
const std::map<std::string, std::string, std::less<>>& consumptionTable() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> t;
    auto add = [&t](std::initializer_list<const char*> keys, const char* name) {
      // emplace leaves an existing key alone, so if an identifier were listed twice the first row
      // would win, the opposite of the rule table above.
      for (const char* k : keys) t.emplace(k, name);
    };
    add({"i386"}, "Simulator");
    add({"iPod1,1", "iPod2,1", "iPod3,1", "iPod4,1"}, "iPod Touch");
    add({"iPhone1,1", "iPhone1,2", "iPhone2,1"}, "iPhone");
    add({"iPad1,1", "iPad3,1", "iPad3,4"}, "iPad");
    add({"iPad2,1"}, "iPad 2");
    add({"iPhone3,1", "iPhone3,3"}, "iPhone 4");
    // Spelling differs from the rule table, which has "iPhone 4s"; names from the two tables
    // cannot be compared with each other.
    add({"iPhone4,1"}, "iPhone 4S");
    add({"iPhone5,1", "iPhone5,2"}, "iPhone 5");
    add({"iPad2,5", "iPad4,4", "iPad4,5"}, "iPad Mini");
    add({"iPhone5,3", "iPhone5,4"}, "iPhone 5c");
    add({"iPhone6,1", "iPhone6,2"}, "iPhone 5s");
    add({"iPhone7,1"}, "iPhone 6 Plus");
    add({"iPhone7,2"}, "iPhone 6");
    add({"iPad4,1", "iPad4,2"}, "iPad Air");
    add({"iPhone8,1"}, "iPhone 6S");
    add({"iPhone8,2"}, "iPhone 6S Plus");
    add({"iPhone8,4"}, "iPhone SE");
    add({"iPhone9,1", "iPhone9,3"}, "iPhone 7");
    add({"iPhone9,2", "iPhone9,4"}, "iPhone 7 Plus");
    add({"iPhone10,1", "iPhone10,4"}, "iPhone 8");
    add({"iPhone10,2", "iPhone10,5"}, "iPhone 8 Plus");
    // This table tells apart variants that the rule table joins: "iPhone10,3" and "iPhone10,6" are
    // both "iPhone X" there.
    add({"iPhone10,3"}, "iPhone X Global");
    add({"iPhone10,6"}, "iPhone X GSM");
    add({"iPhone11,2"}, "iPhone XS");
    add({"iPhone11,4"}, "iPhone XS Max");
    add({"iPhone11,6"}, "iPhone XS Max Global");
    add({"iPhone11,8"}, "iPhone XR");
    add({"iPhone12,1"}, "iPhone 11");
    add({"iPhone12,3"}, "iPhone 11 Pro");
    add({"iPhone12,5"}, "iPhone 11 Pro Max");
    add({"iPhone12,8"}, "iPhone SE 2nd Gen");
    add({"iPhone13,1"}, "iPhone 12 Mini");
    add({"iPhone13,2"}, "iPhone 12");
    add({"iPhone13,3"}, "iPhone 12 Pro");
    add({"iPhone13,4"}, "iPhone 12 Pro Max");
    return t;
  }();
  return table;
}

// The model name, kept for the World's lifetime once worked out.
struct HardwareNameCache {
  // Guards name: it is written only inside the call_once and read only after it, so threads racing
  // on the first call wait for the finished text.
  std::once_flag once;
  std::string name;
};

// Only the system's side is rounded. With a framework number of 1770.5 this gives 1770, so
// isiOSGTE(1770) holds but isiOSGTE(1770.25) does not.
float roundedFoundationVersion() {
  return static_cast<float>(std::floor(device().foundationVersionNumber()));
}

}  // namespace

// The name is refined step by step: "iPhone7,1" goes from "Unknown Hardware" to "iPhone
// (Unknown)", then "iPhone 6", then "iPhone 6 Plus". An identifier of a known family without a
// rule, such as "iPhone14,5", stops at the family's unknown name; an empty one stays "Unknown
// Hardware".
std::string Util::hardwareNameFor(const std::string& identifier, double screenWidth) {
  std::string name = kUnknownHardware;
  for (const auto& family : families()) {
    if (!startsWith(identifier, family.prefix)) continue;
    name = family.unknownName;
    for (const auto& rule : family.rules) {
      for (auto key : rule.keys) {
        if (rule.prefix ? startsWith(identifier, key) : identifier == key) {
          name = rule.name;
          // Leaves the key loop only. The later rules must still run, or the prefix row would hide
          // the exact one and "iPhone7,1" would stay "iPhone 6".
          break;
        }
      }
    }
  }
  // "i386" is caught by its ending; "x86_64" ends in "64" and needs its own test. Only the screen
  // width tells the two simulators apart.
  if (endsWith(identifier, "86") || identifier == "x86_64") {
    name = screenWidth < kTabletScreenWidth ? kIPhoneSimulator : kIPadSimulator;
  }
  return name;
}

std::string Util::getHardware(bool withSystemVersion) {
  auto& cache = World::current().service<HardwareNameCache>();
  // Machine and screen width are read on the first call only. Should that work throw, the flag
  // stays unset and the next call tries again.
  std::call_once(cache.once, [&cache] {
    auto& d = device();
    cache.name = hardwareNameFor(d.machine(), d.screenWidth());
  });
  // The version is added outside the cache, so it is read each time, and this form keeps its
  // blanks.
  if (withSystemVersion) return cache.name + kVersionSeparator + device().systemVersion();
  // Changes a copy: the cached name must keep its blanks for the form with the version. Other
  // characters stay, so "iPhone (Unknown)" gives "iPhone_(Unknown)".
  std::string out = cache.name;
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  return out;
}

bool Util::is3DTouchAvailable() {
  // The system version is compared numerically: "9.0" and later may have force touch.
  const std::string version = device().systemVersion();
  char* end = nullptr;
  // Reads the leading number only, "9.3.5" as 9.3. Compared as text, "10.0" would sort before
  // "9.0".
  const double v = std::strtod(version.c_str(), &end);
  // An unmoved end pointer means that no number was read, as with an empty version; this counts as
  // not available.
  if (end == version.c_str() || v < 9.0) return false;
  // No answer from the shell counts as no.
  return shell_port::currentVCForceTouchAvailable().value_or(false);
}

bool Util::isiOSGT(double version) { return roundedFoundationVersion() > static_cast<float>(version); }
bool Util::isiOSGTE(double version) { return roundedFoundationVersion() >= static_cast<float>(version); }
bool Util::isiOSLT(double version) { return roundedFoundationVersion() < static_cast<float>(version); }
bool Util::isiOSLTE(double version) { return roundedFoundationVersion() <= static_cast<float>(version); }
// Can hold only for whole numbers, since the system's side has been rounded down.
bool Util::isiOSEqualTo(double version) { return roundedFoundationVersion() == static_cast<float>(version); }

// Asks for the list's size first and then reads a list of that size; a missing or zero size
// answers 0 without the read.
int DDPDecoderIsAvailable() {
  auto& d = device();
  const auto size = d.decoderListSize(platform::kAudioFormatEAC3);
  if (!size || *size == 0) return 0;
  return d.readDecoderList(platform::kAudioFormatEAC3, *size) ? 1 : 0;
}

bool Util_n::isDolbySupported() { return DDPDecoderIsAvailable() != 0; }

// The exact row wins, then the family name found anywhere in the identifier: "iPhone14,5" gives
// "iPhone". "i386" has a row, but "x86_64" matches nothing and gets the generic model text.
std::string DAZDeviceSoftwareInfo::consumptionNameFor(const std::string& identifier,
                                                      const std::string& genericModel) {
  const auto& table = consumptionTable();
  if (auto it = table.find(identifier); it != table.end()) return it->second;
  if (identifier.find("iPod") != std::string::npos) return "iPod Touch";
  if (identifier.find("iPad") != std::string::npos) return "iPad";
  if (identifier.find("iPhone") != std::string::npos) return "iPhone";
  return genericModel;
}

std::string DAZDeviceSoftwareInfo::getConsumptionDeviceName() {
  auto& d = device();
  return consumptionNameFor(d.machine(), d.model());
}

std::string DAZDeviceSoftwareInfo::getDeviceType() { return DeviceInfo::kSystemName; }

std::string DAZDeviceSoftwareInfo::getDeviceName() {
  return device().modelIdentifier().value_or(kUnreadableDeviceName);
}

std::string DAZDeviceSoftwareInfo::getDeviceVersion() { return device().systemVersion(); }

std::string DAZDeviceSoftwareInfo::getOperatingSystem() {
  return getDeviceType() + " " + getDeviceVersion();
}

std::string DAZDeviceSoftwareInfo::getDeviceID() { return device().vendorIdentifier().value_or(""); }
std::string DAZDeviceSoftwareInfo::getDeviceModel() { return device().model(); }
std::string DAZDeviceSoftwareInfo::getDeviceLocalizedModel() { return device().localizedModel(); }

std::string DAZDeviceSoftwareInfo::getDeviceUserInterfaceIdiom() {
  // Every idiom other than Pad gets the phone text.
  return device().idiom() == platform::UserInterfaceIdiom::Pad ? "iPad" : "iPhone/iPod";
}

}  // namespace melvo
