/*
 * Checks what UserData and DataManager leave in the cookie store, the secure store and the user
 * defaults, and what is still there after a restart or reinstall. Each test writes through the
 * static or singleton interface, then reads back through it or looks directly into the store
 * underneath. The fixture registers a recording tracker first, so the cookie tests can tell a
 * sweep that reported something from one that stayed silent. Time moves by explicit advances of
 * the test world, which lets rules measured in days run at once.
 */
#include <gtest/gtest.h>

#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/event_tracking_port.h"
#include "service/data_manager.h"
#include "service/user_data.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::CookieStorage;
using platform::UserDefaults;

// Keeps page views in two parallel vectors: the same index in both belongs to one call, so
// events[0] goes with songIds[0].
class RecordingTracker : public EventTrackingPort {
 public:
  void trackPageView(const std::string& event, const std::optional<std::string>& songId) override {
    events.push_back(event);
    songIds.push_back(songId);
  }
  std::vector<std::string> events;
  std::vector<std::optional<std::string>> songIds;
};

platform::Cookie cookie(const char* name, const char* value, const char* domain) {
  platform::Cookie c;
  c.name = name;
  c.value = value;
  c.domain = domain;
  c.expires = 2000000000.0;
  return c;
}

class UserCookiesTest : public test::WorldTest {
 protected:
  // The tracker is built by its member initializer, before SetUp runs, and ownership is shared
  // with the world, so the tests can still read what was recorded.
  void SetUp() override { world().setService<EventTrackingPort>(tracker); }
  std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
};

// Duplicates are matched by name alone: the two "I" cookies differ in value and domain, yet the
// later one goes. Three cookies less one duplicate leaves the two that the event reports as
// finalSize.
TEST_F(UserCookiesTest, DuplicateSweepKeepsTheFirstOfEachNameAndReports) {
  auto& store = CookieStorage::shared();
  store.set(cookie("I", "first", "melvo.com"));
  store.set(cookie("X", "x", "melvo.com"));
  store.set(cookie("I", "second", "api.melvo.com"));
  UserData::singleton().deleteDuplicateCookies();
  const auto left = store.all();
  // Stops the test here on a wrong count, since the next checks index into the vector.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].name, "I");
  EXPECT_EQ(left[0].value, "first");
  EXPECT_EQ(left[1].name, "X");
  ASSERT_EQ(tracker->events.size(), 1u);
  EXPECT_EQ(tracker->events[0],
            "ios:application:duplicatecookies::;:Initial Size = <3>, numDupes = <1>, size after del = <0>, finalSize = <2>");
  EXPECT_FALSE(tracker->songIds[0].has_value());
}

TEST_F(UserCookiesTest, NoDuplicatesNoChangeNoEvent) {
  auto& store = CookieStorage::shared();
  store.set(cookie("I", "1", "melvo.com"));
  store.set(cookie("P", "2", "melvo.com"));
  UserData::singleton().deleteDuplicateCookies();
  EXPECT_EQ(store.all().size(), 2u);
  EXPECT_TRUE(tracker->events.empty());
  UserData::singleton().clearAllCookies();
  EXPECT_TRUE(store.all().empty());
}

TEST_F(UserCookiesTest, KeychainKeepsUserNamesOnlyOnceAndWithoutPasswords) {
  auto& user = UserData::singleton();
  user.writeCredentialsToKeychain("asha@example.com", "secret");
  // Puts a gap between the first write for asha and all later writes, on which the strict date
  // comparison below relies.
  world().advance(5);
  user.writeCredentialsToKeychain("asha@example.com", "secret");
  // An empty name is dropped, so the four writes in this test leave two entries.
  user.writeCredentialsToKeychain("", "x");
  user.setSignupUsername("  ravi@example.com \n");
  // Without arguments the name comes from setSignupUsername, and the surrounding spaces and
  // newline are gone by the time it is saved.
  user.writeCredentialsToKeychain();
  const Value saved = user.getSavedCredentialsFromKeyChain();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]["username"], "ravi@example.com");  // newest first, trimmed
  EXPECT_EQ(saved[1]["username"], "asha@example.com");
  EXPECT_GT(saved[0]["modificationDate"].get<double>(), saved[1]["modificationDate"].get<double>());
  for (const auto& item : platform::SecureStore::current().passwords()) {
    EXPECT_TRUE(item.password.empty());
    EXPECT_TRUE(item.synchronizable);
  }
  tw.reinstall();  // the keychain survives
  EXPECT_EQ(UserData::singleton().getSavedCredentialsFromKeyChain().size(), 2u);
}

TEST_F(UserCookiesTest, FlagsAndTutorialsPersist) {
  EXPECT_FALSE(UserData::isUserPausedDownloading());
  EXPECT_FALSE(UserData::isInitialLibrarySyncCompleted());
  EXPECT_FALSE(UserData::didViewTutorial("player"));
  UserData::setPauseStateOfDownloading(true);
  UserData::finishInitialLibrarySyncing(true);
  UserData::setTutorialViewed("player");
  // A second tutorial must be added to the stored set, not replace it: both are expected after the
  // restart.
  UserData::setTutorialViewed("queue");
  UserData::setAppVersion();
  UserData::setPendingSongsWhenPaused(4);
  tw.restart();
  EXPECT_TRUE(UserData::isUserPausedDownloading());
  EXPECT_TRUE(UserData::isInitialLibrarySyncCompleted());
  EXPECT_TRUE(UserData::didViewTutorial("player"));
  EXPECT_TRUE(UserData::didViewTutorial("queue"));
  EXPECT_FALSE(UserData::didViewTutorial("search"));
  EXPECT_EQ(UserData::getAppVersion(), "8.6");
  EXPECT_EQ(UserData::getPendingSongsWhenPaused(), 0);  // not stored
  // Puts a plain string where the viewed tutorials are kept. Reading it counts as nothing viewed,
  // and the next write replaces it with a usable record.
  UserDefaults::standard().set("tutorials", "broken");
  EXPECT_FALSE(UserData::didViewTutorial("player"));
  UserData::setTutorialViewed("player");
  EXPECT_TRUE(UserData::didViewTutorial("player"));
}

TEST_F(UserCookiesTest, PushTokenStaysOutOfTheUserDefaults) {
  EXPECT_FALSE(UserData::getDeviceToken().has_value());
  UserData::setDeviceToken("a1b2c3d4");
  EXPECT_EQ(UserData::getDeviceToken(), Value("a1b2c3d4"));
  // The token lives in the secure store under kDeviceTokenKey, the entry the next test overwrites.
  EXPECT_FALSE(UserDefaults::standard().exists("DeviceToken"));
}

// Records kept as JSON text in the secure store are read back through the reader of outside
// JSON by every reader of them.
TEST_F(UserCookiesTest, StoredRecordsBeyondTheJsonReadersLimitsReadAsAbsent) {
  auto& store = platform::SecureStore::current();
  // Each refused text is planted in both records in turn, so neither reader can accept what the
  // other rejects.
  for (const auto& refused : test::refusedJsonTexts()) {
    store.setString(UserData::kDeviceTokenKey, refused.text);
    EXPECT_FALSE(UserData::getDeviceToken()) << refused.name;
    store.setString(DataManager::kDazUserDataKey, refused.text);
    EXPECT_FALSE(DataManager::getSavedDazUserData()) << refused.name;
  }
}

// Both timestamps count. At 31 days since opening and 5 + 31 = 36 since setting there is no
// highlight; 9 days and a second later, at 45 days and a second since setting, there is. Opening
// again turns it off although the set time is unchanged.
TEST_F(UserCookiesTest, CallerTuneHighlightRule) {
  EXPECT_TRUE(UserData::shouldHighlightVekTune());  // never opened nor set
  UserData::updateVekTuneSetTS();
  world().advance(5 * 86400);
  UserData::updateVekTuneOpenTS();
  world().advance(31 * 86400);  // opened 31 days ago, set 36 days ago
  EXPECT_FALSE(UserData::shouldHighlightVekTune());
  world().advance(9 * 86400 + 1);  // set 45 days and one second ago
  EXPECT_TRUE(UserData::shouldHighlightVekTune());
  UserData::updateVekTuneOpenTS();
  EXPECT_FALSE(UserData::shouldHighlightVekTune());
  EXPECT_FALSE(UserData::shouldHighlightVideoTab());
}

TEST_F(UserCookiesTest, OnboardingPages) {
  const Value pages = UserData::getOnboardPages();
  // The pages are checked by position, so their order is part of the result.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1]["title"], "Follow Artists & Playlists");
  EXPECT_EQ(pages[2]["foreground"], "Onboard Friends");
  EXPECT_EQ(pages[0]["background"], "");
}

}  // namespace
}  // namespace melvo
