#include <gtest/gtest.h>

#include "foundation/device_model.h"
#include "foundation/shell_port.h"
#include "platform/device/device_info.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::DeviceInfo;

TEST(HardwareNameTest, ModelNameTable) {
  struct Case {
    const char* id;
    double width;
    const char* name;
  } cases[] = {
      {"iPhone10,4", 375, "iPhone 8"},           // prefix row, no later row matches
      {"iPhone10,3", 375, "iPhone X"},
      {"iPhone14,2", 390, "iPhone (Unknown)"},   // no row names it
      {"iPhone13,2", 390, "iPhone 12"},
      {"iPhone13,4", 428, "iPhone 12 Pro Max"},
      {"iPhone11,6", 414, "iPhone XS MAX"},
      {"iPhone7,1", 414, "iPhone 6 Plus"},       // equals row after the prefix row
      {"iPhone7,2", 375, "iPhone 6"},
      {"iPhone5,3", 320, "iPhone 5c"},
      {"iPad4,5", 768, "iPad mini (2nd Gen)"},   // later equals row overrides prefix "iPad4"
      {"iPad4,1", 768, "iPad Air"},
      {"iPad8,10", 834, "iPad Pro (11-inch) (4th Gen)"},
      {"iPad99,1", 768, "iPad (Unknown)"},
      {"iPod9,1", 320, "iPod Touch (7th Gen)"},
      {"iPod4,1", 320, "iPod Touch (4th Gen)"},
      {"x86_64", 390, "iPhone Simulator"},
      {"x86_64", 1024, "iPad Simulator"},
      {"i386", 320, "iPhone Simulator"},
      {"Watch5,1", 200, "Unknown Hardware"},
      {"", 390, "Unknown Hardware"},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::hardwareNameFor(c.id, c.width), c.name) << c.id;
}

TEST(HardwareNameTest, ConsumptionNameTable) {
  struct Case {
    const char* id;
    const char* name;
  } cases[] = {
      {"iPhone10,4", "iPhone 8"},  {"iPhone10,3", "iPhone X Global"}, {"iPhone10,6", "iPhone X GSM"},
      {"i386", "Simulator"},       {"x86_64", "GenericModel"},        {"iPod9,1", "iPod Touch"},
      {"iPad13,1", "iPad"},        {"iPhone14,2", "iPhone"},          {"iPhone9,1", "iPhone 7"},
      {"iPhone9,4", "iPhone 7 Plus"}, {"iPad4,5", "iPad Mini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DAZDeviceSoftwareInfo::consumptionNameFor(c.id, "GenericModel"), c.name) << c.id;
  }
}

class FakeShell : public ShellPort {
 public:
  bool hasCurrentVC() override { return screen; }
  std::optional<bool> currentVCForceTouchAvailable() override {
    if (!screen) return std::nullopt;
    return forceTouch;
  }
  void currentVCToggleUIMode() override {}
  void currentVCUpdateUIMode() override {}
  bool screen = true;
  std::optional<bool> forceTouch = true;
};

class DeviceModelTest : public test::WorldTest {
 protected:
  DeviceInfo& device() { return world().service<DeviceInfo>(); }
};

TEST_F(DeviceModelTest, HardwareIsWorkedOutOnceAndFormattedBothWays) {
  device().setMachine("iPhone13,3");
  device().setSystemVersion("14.2");
  EXPECT_EQ(Util::getHardware(false), "iPhone_12_Pro");
  EXPECT_EQ(Util::getHardware(true), "iPhone 12 Pro  \u2022  14.2");
  // Kept for the process: a later change of the facts does not rename the device.
  device().setMachine("x86_64");
  device().setScreen(1024, 768, 2);
  EXPECT_EQ(Util::getHardware(false), "iPhone_12_Pro");
}

TEST_F(DeviceModelTest, UnknownIphoneFormsUnderscoredName) {
  device().setMachine("iPhone14,2");
  EXPECT_EQ(Util::getHardware(false), "iPhone_(Unknown)");
}

TEST_F(DeviceModelTest, SimulatorNameDependsOnScreenWidthAtFirstCall) {
  device().setMachine("x86_64");
  device().setScreen(1024, 768, 2);
  EXPECT_EQ(Util::getHardware(false), "iPad_Simulator");
  device().setScreen(390, 844, 3);
  EXPECT_EQ(Util::getHardware(false), "iPad_Simulator");
}

TEST_F(DeviceModelTest, SoftwareInfoFacts) {
  device().setSystemVersion("14.2");
  EXPECT_EQ(DAZDeviceSoftwareInfo::getDeviceType(), "iOS");
  EXPECT_EQ(DAZDeviceSoftwareInfo::getOperatingSystem(), "iOS 14.2");
  EXPECT_EQ(DAZDeviceSoftwareInfo::getDeviceUserInterfaceIdiom(), "iPhone/iPod");
  device().setIdiom(platform::UserInterfaceIdiom::Pad);
  EXPECT_EQ(DAZDeviceSoftwareInfo::getDeviceUserInterfaceIdiom(), "iPad");
  device().setModelIdentifier(std::nullopt);
  EXPECT_EQ(DAZDeviceSoftwareInfo::getDeviceName(), "######");
  device().setVendorIdentifier("5B1D2C6E-8F0A-4C3B-9E7D-1A2B3C4D5E6F");
  EXPECT_EQ(DAZDeviceSoftwareInfo::getDeviceID(), "5B1D2C6E-8F0A-4C3B-9E7D-1A2B3C4D5E6F");
  device().setMachine("x86_64");
  device().setModel("iPhone");
  EXPECT_EQ(DAZDeviceSoftwareInfo::getConsumptionDeviceName(), "iPhone");
}

TEST_F(DeviceModelTest, DolbyFollowsTheDecoderList) {
  EXPECT_TRUE(Util_n::isDolbySupported());
  device().setEAC3Decoders(0);
  EXPECT_EQ(DDPDecoderIsAvailable(), 0);
  device().setEAC3Decoders(1);
  device().setDecoderReadFails(true);
  EXPECT_FALSE(Util_n::isDolbySupported());
  device().setDecoderReadFails(false);
  device().setDecoderQueryFails(true);
  EXPECT_FALSE(Util_n::isDolbySupported());
}

TEST_F(DeviceModelTest, ForceTouchNeedsVersionNineAndAScreenThatSaysSo) {
  EXPECT_FALSE(Util::is3DTouchAvailable());  // no shell: no current screen
  auto shell = std::make_shared<FakeShell>();
  world().setService<ShellPort>(shell);
  device().setSystemVersion("14.2");
  EXPECT_TRUE(Util::is3DTouchAvailable());
  shell->forceTouch = std::nullopt;
  EXPECT_FALSE(Util::is3DTouchAvailable());
  shell->forceTouch = true;
  device().setSystemVersion("8.4");
  EXPECT_FALSE(Util::is3DTouchAvailable());
  device().setSystemVersion("10.0");  // numeric, not textual, comparison
  EXPECT_TRUE(Util::is3DTouchAvailable());
  shell->screen = false;
  EXPECT_FALSE(Util::is3DTouchAvailable());
}

TEST_F(DeviceModelTest, VersionComparisonsUseTheRoundedFoundationNumber) {
  device().setFoundationVersionNumber(1751.108);
  EXPECT_TRUE(Util::isiOSEqualTo(1751));
  EXPECT_TRUE(Util::isiOSGT(1750.9));
  EXPECT_FALSE(Util::isiOSGT(1751));
  EXPECT_TRUE(Util::isiOSGTE(1751));
  EXPECT_TRUE(Util::isiOSLT(1751.5));
  EXPECT_TRUE(Util::isiOSLTE(1751));
  EXPECT_FALSE(Util::isiOSLT(1751));
  EXPECT_FALSE(Util::isiPad());
}

}  // namespace
}  // namespace melvo
