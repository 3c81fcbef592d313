// The streaming-bitrate preferences: the stored choice and the automatic flag, the automatic
// bitrate by network, the rate name, the quality maps and the small stored flags.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/reachability.h"
#include "platform/net/telephony.h"
#include "platform/storage/user_defaults.h"
#include "service/data_manager.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::RadioAccessTechnology;
using platform::Reachability;
using platform::ReachabilityStatus;
using platform::Telephony;
using platform::UserDefaults;

Value bitrateJson(const char* text) { return Value::parse(text); }

// Each test starts on Wi-Fi, where the automatic bitrate is 96, so 96 in the tests below means the
// automatic value was used.
class UserBitrateTest : public test::WorldTest {
 protected:
  void SetUp() override { onNetwork(ReachabilityStatus::WiFi, std::nullopt); }
  // The status is reported (on the main loop) once monitoring runs.
  void onNetwork(ReachabilityStatus status, std::optional<RadioAccessTechnology> technology) {
    // The radio technology is set before the status, so both are in place when the main loop
    // delivers the report. Without running the loop, a test could still read the previous network.
    Telephony::shared().setRadioAccessTechnology("s1", technology);
    Reachability::shared().setStatus(status);
    Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  static UserDefaults& defaults() { return UserDefaults::standard(); }
  // Replaces the whole global configuration with this one section, so nothing from an earlier call
  // remains.
  static void streamConfig(const char* config) {
    DataManager::sharedManager().setGlobalConfig(Value{{"stream_config", bitrateJson(config)}});
  }
};

// With no flag stored the mode is automatic, and the selected bitrate is then the network's
// default.
TEST_F(UserBitrateTest, NothingStoredMeansAutomatic) {
  EXPECT_TRUE(UserData::getAutoBitrate());
  EXPECT_EQ(UserData::getUserSelectedBitrate(), UserData::defaultNetworkBitrate());
  EXPECT_EQ(UserData::getUserSelectedBitrate(), 96);
  EXPECT_EQ(UserData::getUserStreamingRateString(), "Auto");
}

// A missing flag means automatic, and the first read of it also removes a leftover choice. Turning
// automatic off later therefore finds no 160 and falls back to the Wi-Fi value.
TEST_F(UserBitrateTest, AChoiceWithoutTheFlagIsDroppedOnFirstRead) {
  defaults().set(UserData::kUserSelectedBitrateKey, "160");
  EXPECT_TRUE(UserData::getAutoBitrate());
  EXPECT_FALSE(defaults().exists(UserData::kUserSelectedBitrateKey));
  UserData::setAutoBitrate(false);
  EXPECT_EQ(UserData::getUserSelectedBitrate(), 96);  // not 160
}

TEST_F(UserBitrateTest, AStoredChoiceAndItsName) {
  // A rate gets a name only if it is in available_bitrates and also has an entry in bitrates_map.
  // 96 passes the first test and fails the second, and 48 fails both.
  streamConfig(R"({"available_bitrates":["32","96","160","320"],
      "bitrates_map":{"32":{"name":"Low"},"160":{"name":"High"},"320":{"name":"Extreme"}}})");
  UserData::setAutoBitrate(false);
  UserData::setUserSelectedBitrate(320);
  // The choice is kept as text, although it is set and read as a number.
  EXPECT_EQ(defaults().get(UserData::kUserSelectedBitrateKey), Value("320"));
  EXPECT_EQ(UserData::getUserSelectedBitrate(), 320);
  EXPECT_EQ(UserData::getUserStreamingRateString(), "Extreme");

  UserData::setUserSelectedBitrate(96);  // listed, but the map has no name
  EXPECT_EQ(UserData::getUserStreamingRateString(), "");
  UserData::setUserSelectedBitrate(48);  // not listed
  EXPECT_EQ(UserData::getUserStreamingRateString(), "");

  // The launch data sends the list as numbers: read alike.
  streamConfig(R"({"available_bitrates":[32,96,160,320],"bitrates_map":{"160":{"name":"High"}}})");
  UserData::setUserSelectedBitrate(160);
  EXPECT_EQ(UserData::getUserStreamingRateString(), "High");
  // The map knows 160, but without the list no rate counts as available, so the name is empty.
  streamConfig(R"({"bitrates_map":{"160":{"name":"High"}}})");
  EXPECT_EQ(UserData::getUserStreamingRateString(), "");
}

// A stored text has to give a positive number to count as a choice. No digits, zero, a negative
// number and an empty text all lead to the network's default.
TEST_F(UserBitrateTest, AChoiceWithoutDigitsFallsBackToTheAutomaticBitrate) {
  UserData::setAutoBitrate(false);
  for (const char* stored : {"high", "0", "-96", ""}) {
    defaults().set(UserData::kUserSelectedBitrateKey, stored);
    EXPECT_EQ(UserData::getUserSelectedBitrate(), 96) << stored;
  }
}

TEST_F(UserBitrateTest, AutomaticBitrateByNetwork) {
  struct Case {
    const char* name;
    ReachabilityStatus status;
    std::optional<RadioAccessTechnology> technology;
    const char* config;  // stream_config, or nullptr for none
    int kbps;
  };
  // Mixes numbers and text on purpose, since both forms have to be read alike.
  const char* full = R"({"bitrate":{"2g":16,"3g":"64","4g":160}})";
  // A cellular generation first looks for its own entry, and a missing, zero, negative or wrongly
  // typed one falls back to 12 for 2G and 48 for 3G and LTE. CDMA types use the 2g entry: with
  // only 3g configured, CDMAEVDORevA gives 12, not 64. Wi-Fi, no network and an unknown generation
  // give 96 whatever the configuration says.
  const Case cases[] = {
      {"Wi-Fi ignores the configuration", ReachabilityStatus::WiFi, std::nullopt, full, 96},
      {"no network", ReachabilityStatus::NotReachable, std::nullopt, full, 96},
      {"2G", ReachabilityStatus::Cellular, RadioAccessTechnology::Edge, full, 16},
      {"3G as text", ReachabilityStatus::Cellular, RadioAccessTechnology::HSDPA, full, 64},
      {"LTE", ReachabilityStatus::Cellular, RadioAccessTechnology::LTE, full, 160},
      {"CDMA reads 2g", ReachabilityStatus::Cellular, RadioAccessTechnology::CDMA1x, full, 16},
      {"unknown generation", ReachabilityStatus::Cellular, RadioAccessTechnology::NR, full, 96},
      {"no generation", ReachabilityStatus::Cellular, std::nullopt, full, 96},
      {"2G without config", ReachabilityStatus::Cellular, RadioAccessTechnology::GPRS, nullptr, 12},
      {"3G without config", ReachabilityStatus::Cellular, RadioAccessTechnology::WCDMA, nullptr, 48},
      {"LTE without config", ReachabilityStatus::Cellular, RadioAccessTechnology::LTE, nullptr, 48},
      {"CDMA without 2g", ReachabilityStatus::Cellular, RadioAccessTechnology::CDMAEVDORevA,
       R"({"bitrate":{"3g":64}})", 12},
      {"a 0 entry is no bitrate", ReachabilityStatus::Cellular, RadioAccessTechnology::LTE,
       R"({"bitrate":{"4g":0}})", 48},
      {"a negative entry is no bitrate", ReachabilityStatus::Cellular, RadioAccessTechnology::Edge,
       R"({"bitrate":{"2g":"-5"}})", 12},
      {"an entry of another kind", ReachabilityStatus::Cellular, RadioAccessTechnology::Edge,
       R"({"bitrate":{"2g":[16]}})", 12},
  };
  // Network and configuration both persist between rounds, so each round sets the two again.
  for (const auto& c : cases) {
    onNetwork(c.status, c.technology);
    if (c.config != nullptr) {
      streamConfig(c.config);
    } else {
      // An empty configuration clears what the previous case installed, so the built-in fallbacks
      // are what is measured.
      DataManager::sharedManager().setGlobalConfig(Value::object());
    }
    EXPECT_EQ(UserData::defaultNetworkBitrate(), c.kbps) << c.name;
    EXPECT_EQ(UserData::getUserSelectedBitrate(), c.kbps) << c.name;  // automatic
  }
}

TEST_F(UserBitrateTest, QualityMaps) {
  // The maps are not inverses: 160 AAC goes to 128 MP3, which goes back to 96 AAC. A rate without
  // a pair gets the 64 MP3 or 48 AAC level, as 0 does here and 96 does in the other direction.
  const std::pair<int, int> aacToMp3[] = {{12, 16}, {48, 64}, {96, 128}, {160, 128}, {320, 320}, {0, 64}};
  for (const auto& [aac, mp3] : aacToMp3) EXPECT_EQ(UserData::mappedAudioQualityFromAACToMP3(aac), mp3) << aac;
  const std::pair<int, int> mp3ToAac[] = {{16, 12}, {64, 48}, {128, 96}, {320, 320}, {96, 48}};
  for (const auto& [mp3, aac] : mp3ToAac) EXPECT_EQ(UserData::mappedAudioQualityFromMP3ToAAC(mp3), aac) << mp3;
  EXPECT_EQ(UserData::getUserCacheQuality(), 160);
  EXPECT_EQ(UserData::getUserCacheQualityString(), "Normal");
  UserData::shouldCacheOverCellular(true);
  EXPECT_FALSE(UserData::canCacheOverCellular());
}

// Clearing removes the choice and also stores the automatic flag as true. It does so even with
// nothing chosen, and it overrides an automatic flag that was turned off.
TEST_F(UserBitrateTest, ClearingForgetsTheChoice) {
  UserData::singleton().clearUserSelectedBitrate();
  EXPECT_FALSE(defaults().exists(UserData::kUserSelectedBitrateKey));
  EXPECT_EQ(defaults().get(UserData::kAutoNetworkBitrateKey), Value(true));
  UserData::setAutoBitrate(false);
  UserData::setUserSelectedBitrate(320);
  UserData::singleton().clearUserSelectedBitrate();
  EXPECT_FALSE(defaults().exists(UserData::kUserSelectedBitrateKey));
  EXPECT_TRUE(UserData::getAutoBitrate());
}

TEST_F(UserBitrateTest, SocialAndLanguageSelectorFlags) {
  EXPECT_TRUE(UserData::isStreamToFacebookEnabled());  // absent
  struct Case {
    Value stored;
    bool enabled;
  };
  // Sharing is on when the value is absent, null, empty or exactly enabled. Other values turn it
  // off, including yes and the number 1.
  const Case cases[] = {{"enabled", true}, {"", true}, {"disabled", false}, {"yes", false}, {Value(), true}, {1, false}};
  for (const auto& c : cases) {
    defaults().set(UserData::kStreamToFacebookKey, c.stored);
    EXPECT_EQ(UserData::isStreamToFacebookEnabled(), c.enabled) << c.stored.dump();
  }
  UserData::shouldStreamToFacebook(false);
  EXPECT_EQ(defaults().get(UserData::kStreamToFacebookKey), Value("disabled"));
  UserData::shouldStreamToFacebook(true);
  EXPECT_EQ(defaults().get(UserData::kStreamToFacebookKey), Value("enabled"));

  EXPECT_FALSE(UserData::languagesSet());
  // A stored null counts as not set, the same as a missing key.
  defaults().set(UserData::kViewedLanguageSelectorKey, Value());
  EXPECT_FALSE(UserData::languagesSet());
  UserData::languagesSetter(true);
  EXPECT_EQ(defaults().get(UserData::kViewedLanguageSelectorKey), Value(true));
  EXPECT_TRUE(UserData::languagesSet());
  UserData::languagesSetter(false);
  EXPECT_FALSE(UserData::languagesSet());
}

}  // namespace
}  // namespace melvo
