/*
 * Checks how server configuration, stored defaults and cookies turn into the answers AppData
 * gives. The tests feed flag dictionaries to the parse methods or place a configuration in
 * DataManager, then read the outcome through AppData and, for values that persist, through
 * UserDefaults or the cookie storage. These objects are shared, so steps within a test build on
 * one another and their order matters. A call to tw.restart() plays a new launch: what reads back
 * after it has come from storage, not memory.
 */
#include <gtest/gtest.h>

#include "platform/net/cookie_storage.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/data_counters.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::UserDefaults;

class AppConfigTest : public test::WorldTest {
 protected:
  // The launch data and its global configuration, as the holder keeps them after a launch.
  void setLaunch(Value launch) { DataManager::sharedManager().setAppLaunchData(std::move(launch)); }
  // Reads the whole configuration, changes one key and sets it back, so the other keys it held
  // survive.
  void setGlobal(const char* key, Value value) {
    Value global = DataManager::sharedManager().getGlobalConfig();
    global[key] = std::move(value);
    DataManager::sharedManager().setGlobalConfig(std::move(global));
  }
  AppData& app() { return AppData::getSingleton(); }
  UserDefaults& defaults() { return UserDefaults::standard(); }
};

TEST_F(AppConfigTest, FeatureFlagsParseAndPersist) {
  // The flags do not share one parsing rule, so each gets a different form: "TRUE" turns
  // af_enabled on but leaves force_https off, and the number 1 is enough for dolby_enabled.
  app().parseSDKFlagInfo(Value{{"af_enabled", "TRUE"},
                               {"carriers_available", "true"},
                               {"cf_enabled", "yes"},
                               {"force_https", "TRUE"},
                               {"dolby_enabled", 1},
                               {"is_homepod_enabled", "true"}});
  EXPECT_TRUE(app().isAppsflyerEnable());       // any case
  EXPECT_TRUE(app().carriersAvailable());
  // "yes" is not taken as true.
  EXPECT_FALSE(app().crossFadeEnabledFromBE());
  EXPECT_TRUE(app().isCleverTapEnabled());      // missing: on
  EXPECT_FALSE(app().force_https());            // only the exact lower-case text
  EXPECT_TRUE(app().isdDolby_enabled());        // a true number
  EXPECT_TRUE(app().homepod_enabled());
  // The stored keys differ from the server's names: af_enabled is kept as af_enabled_key,
  // clevertap as cleverTap_enabled_key. The start-up load depends on them.
  EXPECT_EQ(defaults().get("af_enabled_key"), Value(true));
  // The on that a missing flag falls back to is stored like a received value.
  EXPECT_EQ(defaults().get("cleverTap_enabled_key"), Value(true));
  EXPECT_EQ(defaults().get("dolby_enabled"), Value(true));
  EXPECT_EQ(defaults().get("homepod_enabled"), Value(true));
  EXPECT_FALSE(defaults().exists("force_https"));

  // A second reply replaces the first and is not merged with it: is_homepod_enabled is absent
  // here, so homepod_enabled() falls from true to false below.
  app().parseSDKFlagInfo(Value{{"force_https", true}, {"clevertap", 1}, {"af_enabled", ""}});
  EXPECT_TRUE(app().force_https());         // a JSON true
  EXPECT_TRUE(app().isCleverTapEnabled());   // not text: on, as when missing
  EXPECT_FALSE(app().isAppsflyerEnable());
  EXPECT_FALSE(app().homepod_enabled());
}

TEST_F(AppConfigTest, StartUpLoadOfPersistedFlags) {
  // With nothing stored yet, the load gives each flag its own starting value: CleverTap on, the
  // other two off.
  app().getSDKFlagInfo();
  EXPECT_FALSE(app().isAppsflyerEnable());
  EXPECT_TRUE(app().isCleverTapEnabled());
  EXPECT_FALSE(app().isVekAnalyticsEnabled());
  app().parseSDKFlagInfo(Value{{"af_enabled", "true"}, {"clevertap", "false"}, {"is_homepod_enabled", "true"}});
  tw.restart();
  AppData::getSingleton().getSDKFlagInfo();
  EXPECT_TRUE(AppData::getSingleton().isAppsflyerEnable());
  // A stored false must win over the starting value of on, which applies only while nothing is
  // stored.
  EXPECT_FALSE(AppData::getSingleton().isCleverTapEnabled());
  EXPECT_TRUE(AppData::getSingleton().homepod_enabled());
  EXPECT_FALSE(AppData::getSingleton().isdDolby_enabled());  // not loaded at start-up
}

TEST_F(AppConfigTest, LanguagesResolveFromDefaultsThenCookieThenFallback) {
  setGlobal("supported_languages", Value{"hindi", "english", "tamil"});
  defaults().set("currentLanguage", "punjabi");
  // Without a list or a cookie, the single currentLanguage joins the fallback languages. English
  // is among them because supported_languages names it; tamil is supported too but is not added.
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"hindi", "english", "punjabi"}));

  platform::Cookie other;
  other.name = "L";
  other.value = "";
  other.domain = "other.example";
  platform::CookieStorage::shared().set(other);  // empty values are skipped
  platform::Cookie l;
  l.name = "L";
  // The value is percent-encoded: %2C decodes to the comma that separates the two languages.
  l.value = "tamil%2Ctelugu";
  l.domain = "example.org";
  platform::CookieStorage::shared().set(l);
  // The cookie now outranks currentLanguage, so punjabi is gone from the answer. Its domain,
  // example.org, is not the service's, and it is used all the same.
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"tamil", "telugu"}));

  // The plural key outranks the cookie; getLanguage() then gives the first entry of the list.
  defaults().set("currentLanguages", "bengali,marathi");
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"bengali", "marathi"}));
  EXPECT_EQ(AppData::getLanguage(), "bengali");
  // An empty text counts as not set, so the lookup falls through to the cookie and its first
  // language.
  defaults().set("currentLanguages", "");
  EXPECT_EQ(AppData::getLanguage(), "tamil");
}

TEST_F(AppConfigTest, FallbackWithoutEnglishSupport) {
  // No supported_languages are set here, so English is left out of the fallback and Hindi stands
  // alone.
  EXPECT_EQ(AppData::getLanguagesArray(), std::vector<std::string>{"hindi"});
  EXPECT_EQ(AppData::getLanguagesStringWithFormatting(true), "Hindi");
}

TEST_F(AppConfigTest, SetLanguagesStoresDefaultsAndTheLCookie) {
  AppData::setLanguages({"hindi", "english"});
  EXPECT_EQ(defaults().get("currentLanguages"), Value("hindi,english"));
  const auto cookies = platform::CookieStorage::shared().all();
  // Stops the test on a wrong count, since the lines below index the first cookie.
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "L");
  EXPECT_EQ(cookies[0].value, "hindi,english");
  EXPECT_EQ(cookies[0].domain, "melvo.com");
  // Not host-only, so the cookie goes to subdomains of melvo.com as well.
  EXPECT_FALSE(cookies[0].hostOnly);
  EXPECT_EQ(cookies[0].path, "/");
  ASSERT_TRUE(cookies[0].expires.has_value());
  EXPECT_DOUBLE_EQ(*cookies[0].expires, 1924992000.0 + 8 * 3600);  // 2031-01-01 08:00 UTC
  // The flag chooses between text for display, with capitals and a space after the comma, and the
  // plain form that is also stored.
  EXPECT_EQ(AppData::getLanguagesStringWithFormatting(true), "Hindi, English");
  EXPECT_EQ(AppData::getLanguagesStringWithFormatting(false), "hindi,english");
  AppData::setLanguage("tamil");
  // A cookie is identified by its name, domain and path; all three are the same here, so the
  // second call overwrites the first.
  EXPECT_EQ(platform::CookieStorage::shared().all().size(), 1u);  // replaced
  EXPECT_EQ(AppData::getLanguagesArray(), std::vector<std::string>{"tamil"});
}

// The service's cookies go where the service is: the domain setting when it is set, else the
// default domain while the content service lies inside it, else the content service's own host.
TEST_F(AppConfigTest, TheLCookieFollowsTheContentServiceUnlessItsDomainIsSet) {
  struct Case {
    const char* cookieDomain;  // nullptr: not set
    const char* apiServerHost;  // nullptr: not set
    const char* domain;
    bool hostOnly;
  } cases[] = {
      {nullptr, nullptr, "melvo.com", false},
      {nullptr, "https://qa.melvo.com", "melvo.com", false},
      {nullptr, "http://127.0.0.1:8080", "127.0.0.1", true},
      {nullptr, "https://API.example.com:8443", "api.example.com", true},
      {nullptr, "http://[::1]:8080", "::1", true},
      {".example.org", "http://127.0.0.1:8080", "example.org", false},
      {"svc.example.org", "https://www.melvo.com", "svc.example.org", true},
  };
  auto& settings = platform::Configuration::current();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cookieDomain ? c.cookieDomain : "-") + " " + (c.apiServerHost ? c.apiServerHost : "-"));
    // Both settings are cleared first, so a null in a row really means "not set" whatever the row
    // before it used.
    settings.reset(platform::settings::serviceCookieDomain);
    settings.reset(platform::settings::apiServerHost);
    if (c.cookieDomain) settings.set(platform::settings::serviceCookieDomain, c.cookieDomain);
    if (c.apiServerHost) settings.set(platform::settings::apiServerHost, c.apiServerHost);
    AppData::setLanguages({"punjabi"});
    const auto cookies = platform::CookieStorage::shared().all();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].domain, c.domain);
    EXPECT_EQ(cookies[0].hostOnly, c.hostOnly);
    platform::CookieStorage::shared().removeAll();
  }
}

TEST_F(AppConfigTest, RadioLanguages) {
  // Covers no, one, two and more languages: commas separate all but the last pair, which takes
  // "and" without a comma. Every word gets a capital, as "old english" shows.
  struct Case {
    std::vector<std::string> radio;
    const char* list;
  } cases[] = {{{}, ""},
               {{"hindi"}, "Hindi"},
               {{"hindi", "tamil"}, "Hindi and Tamil"},
               {{"hindi", "tamil", "old english"}, "Hindi, Tamil and Old English"},
               {{"a", "b", "c", "d"}, "A, B, C and D"}};
  for (const auto& c : cases) {
    setGlobal("radio_supported_languages", Value(c.radio));
    EXPECT_EQ(AppData::getSupportedRadioLanguagesList(), c.list);
  }
  setGlobal("radio_supported_languages", Value{"Hindi", "Tamil"});
  // The comparison ignores case on both sides: "hINDI" matches the configured "Hindi".
  EXPECT_TRUE(AppData::isRadioSupportedFor("hINDI"));
  EXPECT_FALSE(AppData::isRadioSupportedFor("english"));
  // One supported language among those chosen is enough: tamil is on the radio list, english is
  // not.
  AppData::setLanguages({"english", "tamil"});
  EXPECT_TRUE(AppData::isRadioSupported());
  AppData::setLanguages({"english"});
  EXPECT_FALSE(AppData::isRadioSupported());
}

TEST_F(AppConfigTest, SurpriseMeAndTopSongLists) {
  setLaunch(Value{{"global_config",
                   {{"random_songs_listid", {{"a", {{"listid", "101"}}}, {"b", {{"title", "none"}}}, {"c", {{"listid", 102}}}}}}}});
  // Entry "b" has no listid and is passed over. The ids keep their JSON type, one text and one
  // number.
  EXPECT_EQ(AppData::getSurpriseMeIDsArray(), (std::vector<Value>{"101", 102}));
  const Value s101 = "101", n102 = 102, s102 = "102", empty = "";
  EXPECT_TRUE(AppData::isAnySurpriseMe(&s101));
  EXPECT_TRUE(AppData::isAnySurpriseMe(&n102));
  // Matching respects the type: the list holds the number 102, so the text "102" is not found.
  EXPECT_FALSE(AppData::isAnySurpriseMe(&s102));
  EXPECT_FALSE(AppData::isAnySurpriseMe(&empty));
  EXPECT_FALSE(AppData::isAnySurpriseMe(nullptr));

  setGlobal("weekly_top_songs_listid", Value{{"hindi", {{"listid", "t1"}}}, {"english", {{"listid", "t2"}}}});
  AppData::setLanguages({"english", "tamil", "hindi"});
  // The ids follow the order of the chosen languages, not of the configuration: english gives t2,
  // tamil has no list and is skipped, hindi gives t1.
  EXPECT_EQ(AppData::getTop15IDsArray(), (std::vector<Value>{"t2", "t1"}));
  const Value t1 = "t1", t9 = "t9";
  EXPECT_TRUE(AppData::isAnyTop15(&t1));
  EXPECT_FALSE(AppData::isAnyTop15(&t9));
  EXPECT_EQ(AppData::getLangugageOfTop15ID(&t1), "hindi");
  EXPECT_EQ(AppData::getLangugageOfTop15ID(&t9), "");
  // A null id answers with the first chosen language, unlike an unknown id, which gives an empty
  // text.
  EXPECT_EQ(AppData::getLangugageOfTop15ID(nullptr), "english");
}

TEST_F(AppConfigTest, UpgradeBookkeeping) {
  // The running build is 120, so "121" is newer even as text, an equal 120 is not, and "abc" does
  // not count as a number.
  const Value newer = {{"app_version", "121"}}, same = {{"app_version", 120}}, text = {{"app_version", "abc"}};
  EXPECT_TRUE(app().isUpgradeNeeded(&newer));
  EXPECT_FALSE(app().isUpgradeNeeded(&same));
  EXPECT_FALSE(app().isUpgradeNeeded(&text));
  EXPECT_FALSE(app().isUpgradeNeeded(nullptr));

  const Value update = {{"url", "https://example.org/u"}, {"frequency", 7}};
  // The call also records what it showed: the address goes into the defaults, and the answers
  // below depend on it.
  EXPECT_TRUE(app().needToShowUpgradeScreen(&update));
  EXPECT_EQ(defaults().get("update_url"), Value("https://example.org/u"));
  world().advance(6 * 86400);
  // Six days is short of the frequency of 7, which counts in days.
  EXPECT_FALSE(app().needToShowUpgradeScreen(&update));
  const Value other = {{"url", "https://example.org/v"}, {"frequency", 7}};
  // A different address is shown at once, without waiting out the seven days.
  EXPECT_TRUE(app().needToShowUpgradeScreen(&other));
  world().advance(8 * 86400);
  // Eight days after the same address was last shown, the seven are over.
  EXPECT_TRUE(app().needToShowUpgradeScreen(&other));
  const Value noFrequency = {{"url", "https://example.org/v"}};
  EXPECT_FALSE(app().needToShowUpgradeScreen(&noFrequency));
}

TEST_F(AppConfigTest, ExperimentsOnePerFeature) {
  setLaunch(Value{{"ab_test_exp",
                   {{"e1", {{"feature-id", "f"}, {"variant", "A"}}},
                    {"e2", {{"feature-id", "f"}, {"variant", "B"}}},
                    {"e3", {{"variant", ""}}},
                    {"e4", "not a dictionary"}}}});
  // One experiment is kept per feature-id: e1 takes "f", so e2 is dropped. e3 has no feature-id
  // and stays, its empty variant left out; e4 is no dictionary and is skipped.
  EXPECT_EQ(Util_n::getABTestArray(), (Value{{{"exp_id", "e1"}, {"variant", "A"}}, {{"exp_id", "e3"}}}));
  setLaunch(Value{{"ab_test_exp", Value::array()}});
  EXPECT_EQ(Util_n::getABTestArray(), Value::array());
}

TEST_F(AppConfigTest, BitrateTextForDiagnostics) {
  EXPECT_EQ(AppData::getBitrate(), "");
  defaults().set("meas_bitrate", 1234.5);
  EXPECT_EQ(AppData::getBitrate(), "1234.50");
  EXPECT_TRUE(defaults().exists("meas_bitrate"));  // left in place
  DataCounters::addMeasurement(2000);
  // The first measurement becomes the estimate outright; the stored 1234.5 is not blended in.
  EXPECT_EQ(AppData::getBitrate(), "2000.00");
}

TEST_F(AppConfigTest, TrackingServerAndSwitches) {
  // ping_server is used only when tracking_server is missing, and an empty tracking_server keeps
  // the address already held.
  app().parseTrackingServer(Value{{"ping_server", "https://ping.example"}});
  EXPECT_EQ(app().getTrackingServer(), "https://ping.example");
  app().parseTrackingServer(Value{{"tracking_server", "https://t.example"}, {"ping_server", "x"}});
  EXPECT_EQ(app().getTrackingServer(), "https://t.example");
  app().parseTrackingServer(Value{{"tracking_server", ""}});
  EXPECT_EQ(app().getTrackingServer(), "https://t.example");

  world().notifications().startRecording();
  EXPECT_FALSE(app().crossFadeEnabled());
  app().setCrossFade(true);
  EXPECT_FALSE(app().crossFadeEnabled());  // the server has not enabled it
  EXPECT_TRUE(app().isCrossFadeOn());
  // Crossfade needs both switches, the user's and the server's; only now are both on.
  app().setCrossFadeEnabledFromBE(true);
  EXPECT_TRUE(app().crossFadeEnabled());
  EXPECT_EQ(app().getCrossFadeDuration(), 10);
  EXPECT_EQ(app().getCrossFadeGainChange(), 40);
  app().setCrossFadeDuration(6);
  EXPECT_EQ(app().getCrossFadeDuration(), 6);
  app().allowCrashForDebugging(true);
  EXPECT_TRUE(app().getCrashStateForDebugging());
  const auto posts = world().notifications().recorded();
  // Three of the four setters post: setCrossFadeEnabledFromBE changes the state silently.
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].name, "com.melvo.crossfade.statechange");
  EXPECT_EQ(posts[0].userInfo, (Value{{"state", true}}));
  EXPECT_EQ(posts[1].userInfo, (Value{{"duration", 6}}));
  EXPECT_EQ(posts[2].name, "com.melvo.crashlytics.debug");

  app().setVekUpdateRequired(true);
  app().setLast_registerdevice_time(1234);
  EXPECT_EQ(app().last_registerdevice_time(), 1234);
  tw.restart();
  EXPECT_TRUE(AppData::getSingleton().isVekUpdateRequired());
  EXPECT_EQ(AppData::getSingleton().last_registerdevice_time(), 1234);

  app().setLast_registerdevice_time(0);  // a stored 0 reads as "never"
  tw.restart();
  EXPECT_EQ(AppData::getSingleton().last_registerdevice_time(), -1);
}

// Runs with no launch data set: the getters must still give usable values, an empty list or a
// fallback, rather than fail.
TEST(AppConfigWithoutLaunchDataTest, NeutralAnswers) {
  test::TestWorld tw;
  EXPECT_EQ(AppData::getLanguagesArray(), std::vector<std::string>{"hindi"});
  EXPECT_TRUE(AppData::getSurpriseMeIDsArray().empty());
  EXPECT_EQ(Util_n::getABTestArray(), Value::array());
  EXPECT_EQ(AppData::getSingleton().last_registerdevice_time(), -1);
  EXPECT_EQ(AppData::getAppVersion(), "8.6");
  // This is the build that isUpgradeNeeded compares with in UpgradeBookkeeping.
  EXPECT_EQ(AppData::getBuildNumber(), "120");
}

}  // namespace
}  // namespace melvo
