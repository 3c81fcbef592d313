/*
 * These tests pin down how the device token is chosen, stored and replaced, with the platform
 * services supplied by a test world. A token request goes to the secure store first, then to the
 * "ssid" default, and otherwise builds a new token from the vendor identifier or, lacking one,
 * from a hashed UUID. Most tests share a fixture that sets a known vendor identifier before the
 * body runs, so expected tokens can be written out in full. The first token request fixes what
 * later ones return, so the tests arrange identifiers and defaults before making it.
 */
#include <gtest/gtest.h>

#include "platform/device/device_info.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/config_cookies.h"
#include "service/device_identifier.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::SecureStore;
using platform::UserDefaults;

constexpr const char* kVendor = "5B1D2C6E-8F0A-4C3B-9E7D-1A2B3C4D5E6F";

class DeviceIdentifierTest : public test::WorldTest {
 protected:
  void SetUp() override { world().service<platform::DeviceInfo>().setVendorIdentifier(kVendor); }
  DeviceIDManager& ids() { return DeviceIDManager::getSingleton(); }
};

TEST_F(DeviceIdentifierTest, FirstRunMakesTheVendorTokenAndStoresItEverywhere) {
  const std::string token = ids().getIdentifierToken();
  EXPECT_EQ(token, std::string("did_v1_") + kVendor);
  // The prefix "did_v1_" has 7 characters and the UUID text 36, which gives 43.
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(UserDefaults::standard().string("ssid"), token);
  EXPECT_EQ(UserDefaults::standard().string("did"), token);
  EXPECT_EQ(SecureStore::current().string("id"), token);
}

// Without a host's identifier the token is the install's own: each install is a device of its own.
TEST(DeviceIdentifierOfAnInstall, IsTheInstallsVendorIdentifier) {
  // Declared outside the block so that the value outlives the first world, which is destroyed
  // before the second one is built.
  std::string first;
  {
    test::TestWorld install;
    const auto vendor = install.world().service<platform::DeviceInfo>().vendorIdentifier();
    ASSERT_TRUE(vendor.has_value());
    first = DeviceIDManager::getSingleton().getIdentifierToken();
    EXPECT_EQ(first, "did_v1_" + *vendor);
    DeviceIDManager::getSingleton().setAdIdentifierVendorIdentifier();
    const auto cookies = platform::CookieStorage::shared().all();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].value, first);
  }
  test::TestWorld other;
  EXPECT_NE(DeviceIDManager::getSingleton().getIdentifierToken(), first);
}

TEST_F(DeviceIdentifierTest, SurvivesAReinstallThroughTheSecureStore) {
  const std::string token = ids().getIdentifierToken();
  tw.reinstall();
  // The new vendor identifier differs from the fixture's, so a token rebuilt after the reinstall
  // would not match; equality shows that the stored one was read back.
  world().service<platform::DeviceInfo>().setVendorIdentifier("00000000-1111-2222-3333-444444444444");
  EXPECT_EQ(DeviceIDManager::getSingleton().getIdentifierToken(), token);
  EXPECT_FALSE(UserDefaults::standard().exists("ssid"));  // not refilled
}

TEST_F(DeviceIdentifierTest, KeychainWinsOverTheDefaultsCopy) {
  UserDefaults::standard().set("ssid", "from-defaults");
  EXPECT_EQ(ids().getIdentifierToken(), "from-defaults");  // taken and written to the keychain
  EXPECT_EQ(SecureStore::current().string("id"), "from-defaults");
  // By now the secure store holds a token, so a later edit of the default has no effect on the
  // result.
  UserDefaults::standard().set("ssid", "changed");
  EXPECT_EQ(ids().getIdentifierToken(), "from-defaults");
}

TEST_F(DeviceIdentifierTest, WithoutVendorIdentifierTheTokenIsAHashedUUID) {
  // This has to precede the first token request, because a token already stored would be returned
  // without looking at the vendor identifier.
  world().service<platform::DeviceInfo>().setVendorIdentifier(std::nullopt);
  const std::string token = ids().getIdentifierToken();
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_FALSE(UserDefaults::standard().exists("did"));
  EXPECT_FALSE(ids().getVendorIdentifier().has_value());
  ids().setAdIdentifierVendorIdentifier();  // nothing to set
  EXPECT_TRUE(platform::CookieStorage::shared().all().empty());
}

TEST_F(DeviceIdentifierTest, Md5OfTextUsesItsUtf8Bytes) {
  EXPECT_EQ(ids().getMD5(std::string("")), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(ids().getMD5(std::string("abc")), "900150983CD24FB0D6963F7D28E17F72");
  // Non-ASCII texts hash their UTF-8 bytes, so two different texts never collide on the
  // digest of nothing.
  const auto a = ids().getMD5(std::string("caf\u00e9"));
  const auto b = ids().getMD5(std::string("\u0928\u092e\u0938\u094d\u0924\u0947"));
  EXPECT_EQ(a, "07117FE4A1EBD544965DC19573183DA2");
  EXPECT_NE(a, b);
  EXPECT_NE(a, ids().getMD5(std::string("")));
  // An absent text yields no digest at all, which callers can tell apart from the digest of an
  // empty text.
  EXPECT_FALSE(ids().getMD5(std::nullopt).has_value());
  EXPECT_EQ(ids().hashedISU(), ids().getMD5(std::string(kVendor)));
}

TEST_F(DeviceIdentifierTest, RandomStringsAndUUIDs) {
  EXPECT_EQ(ids().genRandomStringWithLen(0), "");
  EXPECT_EQ(ids().genRandomStringWithLen(-3), "");
  const std::string r = ids().genRandomStringWithLen(16);
  EXPECT_EQ(r.size(), 16u);
  EXPECT_EQ(r.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  EXPECT_EQ(DeviceIDManager::GetUUID().size(), 36u);
}

TEST_F(DeviceIdentifierTest, TestRecreateKeepsTheRealTokenAndResetRestoresIt) {
  const std::string real = ids().getIdentifierToken();
  const std::string t1 = ids().easterEggRecreateIDForTest();
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(t1.rfind("did_test_", 0), 0u);
  // The 9 characters of "did_test_" are followed by 16 more, which makes 25.
  EXPECT_EQ(t1.size(), 25u);
  EXPECT_EQ(ids().getIdentifierToken(), t1);
  EXPECT_EQ(UserDefaults::standard().string("ssid"), real);  // the defaults are not touched
  const std::string t2 = ids().easterEggRecreateIDForTest();  // "id" holds a test token now
  EXPECT_NE(t2, t1);
  // The second recreate must not save t1 over "old_id", or the reset below would bring back a test
  // token instead of the real one.
  EXPECT_EQ(SecureStore::current().string("old_id"), real);
  EXPECT_EQ(ids().easterEggResetIDForTest(), real);
  EXPECT_EQ(ids().getIdentifierToken(), real);
}

TEST_F(DeviceIdentifierTest, ResetWithoutSavedTokenChangesNothing) {
  const std::string real = ids().getIdentifierToken();
  // No recreate has run, so there is no saved token to restore: the call returns nothing and
  // leaves the current token in place.
  EXPECT_FALSE(ids().easterEggResetIDForTest().has_value());
  EXPECT_EQ(ids().getIdentifierToken(), real);
}

TEST_F(DeviceIdentifierTest, DidCookieHasTheServiceDomainPathAndExpiry) {
  // No token was requested beforehand, so this call alone has to produce the token, the "did"
  // default and the cookie.
  ids().setAdIdentifierVendorIdentifier();
  EXPECT_EQ(UserDefaults::standard().string("did"), std::string("did_v1_") + kVendor);
  const auto cookies = platform::CookieStorage::shared().all();
  ASSERT_EQ(cookies.size(), 1u);
  const auto& c = cookies[0];
  EXPECT_EQ(c.name, "did");
  EXPECT_EQ(c.value, std::string("did_v1_") + kVendor);
  EXPECT_EQ(c.domain, "melvo.com");
  EXPECT_FALSE(c.hostOnly);  // a leading-dot domain cookie
  EXPECT_EQ(c.path, "/");
  // The World starts on 2026-01-01: the cookie lasts until 2031-01-01 08:00 UTC.
  ASSERT_TRUE(c.expires.has_value());
  // 1924992000 is 2031-01-01 00:00 UTC in Unix seconds, and 8 * 3600 adds 28800 seconds to reach
  // 08:00.
  EXPECT_DOUBLE_EQ(*c.expires, 1924992000.0 + 8 * 3600);
  EXPECT_EQ(service_cookies::expiryYearString(), "2031-01-01 08:00:00 +0000");
}

}  // namespace
}  // namespace melvo
