// The radio home: featured and artist stations in their two scrollers, the empty state without
// stations, and a station tap that starts the station (artist stations in their own mode) or,
// without a radio language, shows the radio alert and records nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feeds/feeds_fixture.h"
#include "feeds/radio_home.h"
#include "foundation/value_guards.h"
#include "platform/net/reachability.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/launch_config.h"

namespace melvo::test {
namespace {

// The featuredType value decides the scroller: "artist" goes to the artist stations, while
// "featured" and an empty string both land among the featured ones. The name doubles as the query.
Value station(const std::string& id, const std::string& name, const char* featuredType) {
  return Value{{"id", id},
               {"type", "radio_station"},
               {"title", name},
               {"more_info", {{"featured_station_type", featuredType}, {"language", "english"}, {"query", name}}}};
}

class RadioHomeTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    goOnline();
    // Going online comes first so the refresh can reach the service, and settle() lets the answer
    // land before a test reads the supported languages.
    MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);  // the radio languages
    settle();
  }
  // Stations reach the screen through the shared DataManager, not through an argument, so they are
  // parsed before the controller is created and its view loads. Each call replaces radioNC, which
  // holds the navigation controller of the latest screen.
  RadioHomeVCPtr open(const Value& stations) {
    DataManager::sharedManager().parseBrowsepageData(Value{{"radio", {{"featured_stations", stations}}}});
    auto radio = std::make_shared<RadioHomeVC>();
    radioNC = MelvoNC::create(radio);
    radioNC->view()->setFrame({0, 0, 375, 667});
    radio->loadViewIfNeeded();
    world().runUntilIdle();
    return radio;
  }
  // Writes each section as title, colon and number of contents, so two stations under "Featured
  // Stations" read "Featured Stations:2" and one comparison covers order, titles and counts.
  std::vector<std::string> sectionSizes(const RadioHomeVC& radio) {
    std::vector<std::string> out;
    for (const auto& s : radio.sections()) {
      out.push_back(Util::checkAndReturnString(Util::get(s, "title")) + ":" + std::to_string(s["contents"].size()));
    }
    return out;
  }
  // Taps tile `item` of section `section`; the radio request's "mode", "" when none went out.
  std::string tapMode(const RadioHomeVCPtr& radio, long section, long item) {
    // Earlier requests, including those from opening the screen, are dropped so that the mode
    // found below belongs to this tap.
    service.clearRequests();
    auto strip = platform::CollectionView::create({0, 0, 375, 150}, std::make_shared<platform::CollectionViewFlowLayout>());
    // The section travels in the strip's tag, since the index path only counts within one strip
    // and its section is 0 here. Section 1, item 0 becomes tag 1 with path (0, 0).
    strip->setTag(section);
    radio->didSelectItem(*strip, platform::IndexPath::forItem(item, 0));
    settle();
    // Requests without a "mode" parameter are passed over, so other traffic set off by the tap
    // doesn't matter; the first one that has it gives the result.
    for (const auto& r : service.requests()) {
      if (auto mode = r.param("mode")) return *mode;
    }
    return "";
  }
  MelvoNCPtr radioNC;
  // Call this after SetUp has loaded the configuration, as the supported list must not be empty. A
  // failed ASSERT returns from this helper only, not from the calling test.
  void useRadioLanguage(bool radio) {
    const Value radioLanguages = DataManager::sharedManager().getSupportedRadioLanguages();
    ASSERT_TRUE(Util::isNonEmptyArray(radioLanguages));
    AppData::setLanguages({radio ? Util::checkAndReturnString(radioLanguages[0]) : std::string("nolanguage")});
  }
};

TEST_F(RadioHomeTest, StationsSplitIntoFeaturedAndArtistScrollers) {
  struct Case {
    const char* name;
    Value stations;
    std::vector<std::string> sections;
  };
  // In the first case f1 and f2 are featured, f2 by its empty type, and a1 is the artist station:
  // 2 and 1. In the second the featured section stays with 0 entries, which keeps the artist
  // stations at index 1.
  const Case cases[] = {
      {"both kinds", Value::array({station("f1", "Harbour FM", "featured"), station("a1", "Lina Moor Radio", "artist"),
                                   station("f2", "Night Ferry FM", "")}),
       {"Featured Stations:2", "Artist Stations:1"}},
      {"only artists", Value::array({station("a1", "Lina Moor Radio", "artist")}),
       {"Featured Stations:0", "Artist Stations:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto radio = open(c.stations);
    EXPECT_EQ(sectionSizes(*radio), c.sections);
    EXPECT_EQ(radio->sections()[0]["type"], 2100);
    EXPECT_EQ(radio->title(), "Radio");
    EXPECT_EQ(radio->mainTable->numberOfSections(), 2);
    EXPECT_FALSE(radio->errorState);
  }
}

TEST_F(RadioHomeTest, NoStationsShowTheEmptyState) {
  // With no stations at all both sections go, unlike the artist-only case, where an empty featured
  // section remains.
  auto radio = open(Value::array());
  EXPECT_TRUE(radio->sections().empty());
  // A fatal check, because describeTree below needs the error view to exist.
  ASSERT_TRUE(radio->errorState);
  const std::string tree = platform::describeTree(radio->errorState);
  EXPECT_NE(tree.find("Oops! 😬"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Sorry, we couldn't find this page."), std::string::npos) << tree;
}

TEST_F(RadioHomeTest, ATapStartsTheStationInItsMode) {
  useRadioLanguage(true);
  auto radio = open(Value::array({station("f1", "Harbour FM", "featured"), station("a1", "Lina Moor Radio", "artist")}));
  ASSERT_TRUE(radio->radioEnabled());
  EXPECT_EQ(tapMode(radio, 0, 0), "discover") << "a featured station starts in mode 10";
  EXPECT_EQ(tapMode(radio, 1, 0), "artistOnly") << "an artist station starts in mode 11";
  // tapMode clears requests between taps but the click events add up, so one for each of the two
  // taps makes 2.
  EXPECT_EQ(eventsNamed("iphone:click;").size(), 2u);
}

TEST_F(RadioHomeTest, WithoutARadioLanguageATapOnlyShowsTheAlert) {
  useRadioLanguage(false);
  auto radio = open(Value::array({station("f1", "Harbour FM", "featured")}));
  ASSERT_FALSE(radio->radioEnabled());
  // An empty mode means that no radio request went out; the click record is checked apart from it,
  // because a tap could be logged without starting a station.
  EXPECT_EQ(tapMode(radio, 0, 0), "");
  EXPECT_TRUE(eventsNamed("iphone:click;").empty());
}

}  // namespace
}  // namespace melvo::test
