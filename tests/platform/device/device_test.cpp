/*
 * Checks the device facts and stores whose values must survive, or must not survive, a restart or
 * reinstall of the app, along with the classing of network interfaces. Tests that need persistence
 * run in a test world, change a service, restart and look the service up again in the new state.
 * The others build the object directly and feed it settings, files or an injected source. Failed
 * queries are kept apart from empty answers by optionals.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/device/cloud_store.h"
#include "platform/device/device_info.h"
#include "platform/device/interface_counters.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using test::WorldTest;

TEST(DeviceInfoTest, DecoderListFollowsConfiguredDecodersAndFailures) {
  DeviceInfo d;
  // The size stands for the number of decoders: by default one EAC3 decoder gives one description.
  // A format without a decoder gives 0, which is still a successful query.
  EXPECT_EQ(d.decoderListSize(kAudioFormatEAC3), DeviceInfo::kDecoderDescriptionSize);
  EXPECT_TRUE(d.readDecoderList(kAudioFormatEAC3, DeviceInfo::kDecoderDescriptionSize));
  EXPECT_EQ(d.decoderListSize(fourCC("aac ")), 0u);

  d.setEAC3Decoders(0);
  EXPECT_EQ(d.decoderListSize(kAudioFormatEAC3), 0u);
  d.setEAC3Decoders(2);
  // The size query and the read fail independently. Here the read fails although two decoders are
  // configured; below, the query itself fails and gives no value, unlike the 0 for no decoders.
  d.setDecoderReadFails(true);
  EXPECT_FALSE(d.readDecoderList(kAudioFormatEAC3, 24));
  d.setDecoderQueryFails(true);
  EXPECT_FALSE(d.decoderListSize(kAudioFormatEAC3).has_value());
}

TEST(DeviceInfoTest, FourCCPacksCharactersBigEndian) {
  // The characters e, c, - and 3 are 65, 63, 2D and 33 in hex, with the first one in the highest
  // byte.
  EXPECT_EQ(kAudioFormatEAC3, 0x65632D33u);
}

TEST_F(WorldTest, DeviceInfoIsOneServicePerWorldWithSettableFacts) {
  auto& d = world().service<DeviceInfo>();
  EXPECT_EQ(d.systemName(), "iOS");
  d.setMachine("iPhone10,4");
  d.setVendorIdentifier(std::nullopt);
  // The service is looked up again instead of reusing the reference, which shows that both lookups
  // reach the same object in this world.
  EXPECT_EQ(world().service<DeviceInfo>().machine(), "iPhone10,4");
  EXPECT_FALSE(world().service<DeviceInfo>().vendorIdentifier().has_value());
}

// The vendor identifier is the install's own: two installs are two devices to the service, and
// one install stays one device across its restarts.
TEST(DeviceVendorIdentifier, EachInstallHasItsOwnKeptForItsLife) {
  // Checks length, hyphen places and upper-case hex digits. The length comes first because the
  // index checks after it need at least 24 characters.
  const auto isUuid = [](const std::string& id) {
    return id.size() == 36 && id[8] == '-' && id[13] == '-' && id[18] == '-' && id[23] == '-' &&
           id.find_first_not_of("0123456789ABCDEF-") == std::string::npos;
  };
  std::string first;
  {
    // The first install lives in this inner scope, so it is gone before the second one is created
    // below.
    test::TestWorld install;
    // A missing identifier becomes an empty string, which isUuid then rejects with a readable
    // failure instead of an access to an empty optional.
    first = install.world().service<DeviceInfo>().vendorIdentifier().value_or("");
    EXPECT_TRUE(isUuid(first)) << first;
    // The generated identifier is also written to the secure store; that copy is what the restart
    // reads back.
    EXPECT_EQ(SecureStore::current().string(DeviceInfo::kVendorIdentifierKey), first);
    install.restart();
    EXPECT_EQ(install.world().service<DeviceInfo>().vendorIdentifier(), first);
    // A host's own identifier stands for that World only; the install keeps its own.
    install.world().service<DeviceInfo>().setVendorIdentifier("00000000-1111-2222-3333-444444444444");
    EXPECT_EQ(install.world().service<DeviceInfo>().vendorIdentifier(), "00000000-1111-2222-3333-444444444444");
    // The override was not written to the store, so the restart brings back the first identifier.
    install.restart();
    EXPECT_EQ(install.world().service<DeviceInfo>().vendorIdentifier(), first);
  }
  test::TestWorld other;
  const std::string second = other.world().service<DeviceInfo>().vendorIdentifier().value_or("");
  EXPECT_TRUE(isUuid(second)) << second;
  EXPECT_NE(second, first);
  // A kept value that is no identifier (a damaged item) is replaced by a new one, kept.
  ASSERT_TRUE(SecureStore::current().setString(DeviceInfo::kVendorIdentifierKey, "not an identifier"));
  // The stored value is examined when the service is set up again, so the replacement takes a
  // restart to appear.
  other.restart();
  const std::string third = other.world().service<DeviceInfo>().vendorIdentifier().value_or("");
  EXPECT_TRUE(isUuid(third)) << third;
  // The new identifier must also overwrite the damaged item, or each restart would yield another
  // one.
  EXPECT_EQ(SecureStore::current().string(DeviceInfo::kVendorIdentifierKey), third);
}

TEST_F(WorldTest, CloudStoreKeepsValuesAcrossRestartAndReinstallButNotTheAccount) {
  {
    auto& cloud = world().service<CloudStore>();
    EXPECT_FALSE(cloud.identityPresent());
    // Set to true so that the false expected after the restart proves a reset and not just an
    // untouched default.
    cloud.setIdentityPresent(true);
    cloud.set("SK_darkMode", true);
    cloud.set("SK_cellSecondOption", "Like");
    // Written and then removed, so the restart also shows that a removal is persisted.
    cloud.remove("SK_cellSecondOption");
    EXPECT_TRUE(cloud.synchronize());
  }
  tw.restart();
  {
    // Looked up afresh: the reference from before the restart is confined to its own block and is
    // not used again.
    auto& cloud = world().service<CloudStore>();
    EXPECT_FALSE(cloud.identityPresent());
    EXPECT_EQ(cloud.get("SK_darkMode"), Value(true));
    EXPECT_FALSE(cloud.contains("SK_cellSecondOption"));
  }
  tw.reinstall();
  EXPECT_EQ(world().service<CloudStore>().get("SK_darkMode"), Value(true));
}

TEST(CloudStoreTest, UnreadableFileStartsEmpty) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("melvo-cloud-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the store opens the file.
    std::ofstream(dir / "store.json") << "{not json";
  }
  CloudStore store(dir / "store.json");
  EXPECT_EQ(store.dictionaryRepresentation(), Value::object());
  store.set("a", 1);
  // The first store is still alive and was not asked to synchronize, so finding the value here
  // means that set wrote it to the file by itself.
  CloudStore again(dir / "store.json");
  EXPECT_EQ(again.get("a"), Value(1));
  std::filesystem::remove_all(dir);
}

TEST(CloudStoreTest, FileBeyondTheJsonReadersLimitsStartsEmpty) {
  auto dir = std::filesystem::temp_directory_path() / ("melvo-cloud-limits-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& refused : test::refusedJsonTexts()) {
    {
      // Each text also carries a harmless member. Were the reader to keep what it had parsed
      // before refusing, "kept" would appear and the comparison with an empty object would fail.
      // Opening the file truncates it, so no round sees the previous text.
      std::ofstream(dir / "store.json", std::ios::binary) << test::withMember(refused.text, R"("kept": 1)");
    }
    CloudStore store(dir / "store.json");
    EXPECT_EQ(store.dictionaryRepresentation(), Value::object()) << refused.name;
  }
  std::filesystem::remove_all(dir);
}

TEST(InterfaceCountersTest, KindsFollowPrefixSettings) {
  InterfaceCounters c;
  struct Case {
    const char* name;
    InterfaceKind kind;
  } cases[] = {{"en0", InterfaceKind::WiFi},          {"enp0s3", InterfaceKind::WiFi},
               {"eth0", InterfaceKind::WiFi},         {"wlan0", InterfaceKind::WiFi},
               {"pdp_ip0", InterfaceKind::Cellular},  {"wwan0", InterfaceKind::Cellular},
               {"lo", InterfaceKind::Other},          {"", InterfaceKind::Other}};
  // The match is by prefix, so "enp0s3" counts as WiFi through "en". A name that matches no
  // prefix, the empty one included, is Other.
  for (const auto& k : cases) EXPECT_EQ(c.kindOf(k.name), k.kind) << k.name;

  // Each setter replaces its list rather than adding to it: "wlan0" loses its kind, and "eth0"
  // moves from WiFi to Cellular.
  c.setWiFiPrefixes({"en"});
  c.setCellularPrefixes({"eth"});
  EXPECT_EQ(c.kindOf("eth0"), InterfaceKind::Cellular);
  EXPECT_EQ(c.kindOf("wlan0"), InterfaceKind::Other);
}

TEST(InterfaceCountersTest, InjectedSourceReplacesTheHostList) {
  InterfaceCounters c;
  c.setSource([] { return std::optional<std::vector<InterfaceEntry>>(std::vector<InterfaceEntry>{{"en0", true, true, 5, 7}}); });
  auto list = c.list();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].inBytes, 7u);
  // A source that reports failure passes through as no value; the list does not fall back to the
  // host's.
  c.setSource([] { return std::optional<std::vector<InterfaceEntry>>(); });
  EXPECT_FALSE(c.list().has_value());
  // Removing the source restores the reading from the host. Its contents depend on the machine, so
  // just the presence of a list is checked.
  c.setSource(nullptr);
  EXPECT_TRUE(c.list().has_value());  // the host's own list
}

}  // namespace
}  // namespace melvo::platform
