// The feed geometry in the production composition: installSdk answers the lower layers' ports
// with the real Layout, so a click recorded in the event store names its section's layout and
// the foundation styles read the real size table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/melvo_analytics.h"
#include "analytics/tracking_dict.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "melvo/localservice/local_service.h"
#include "platform/ui/scroll_view.h"
#include "service/api_url.h"
#include "service/data_manager.h"
#include "foundation_ui/layout_constants.h"
#include "platform/storage/sqlite.h"
#include "platform/ui/screen.h"
#include "sdk/install_sdk.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

// Runs the installed SDK end to end and checks what comes out at the far side of each port: rows
// in the analytics database, heights from the foundation layer, and sections built from a fetched
// browse reply. `storedDetails` reads the event database directly, so an event must first be
// flushed from the analytics object. The browse test starts its own service and sets the API host
// before fetching, because the fetch goes to whichever host is set.
class FeedLayoutWiringTest : public WorldTest {
 protected:
  void SetUp() override { installSdk(world()); }

  // The detail of every stored event of the name.
  std::vector<Value> storedDetails(const std::string& name) {
    // Pending main-loop work runs first so that events it records are included in the flush; the
    // query sees only what has been written to the database.
    world().runUntilIdle();
    MelvoAnalytics::sharedAnalytics().flush();
    std::vector<Value> out;
    auto db = platform::SqliteDatabase::open(MelvoAnalytics::sharedAnalytics().databasePath(),
                                             platform::SqliteDatabase::ReadWrite);
    // A database or statement that cannot be opened gives an empty list, which the caller's size
    // check turns into a failure.
    if (!db) return out;
    auto s = db->prepare("SELECT event, songid FROM stats ORDER BY id");
    if (!s) return out;
    while (s.step() == platform::SqliteStatement::Step::Row) {
      if (s.columnText(0).value_or("") != name) continue;
      // Parsing is told not to throw, so malformed text yields a discarded value instead of ending
      // the test. The detail is read from the `songid` column, and a null there counts as an empty
      // object.
      out.push_back(Value::parse(s.columnText(1).value_or("{}"), nullptr, false));
    }
    return out;
  }
};

TEST_F(FeedLayoutWiringTest, AClickNamesTheLayoutOfItsSection) {
  // The section carries only the number 5001; the name expected in the stored event has to come
  // from the layout lookup.
  const Value section = {{"type", 5001}, {"title", "Shorts"}, {"sec_id", "m3"}, {"sec_pos", 2}};
  const Value entity = {{"type", "song"}, {"id", "so1"}, {"title", "Tune"}, {"entity_pos", 0}};
  Util_n::trackPageView("iphone:click;", Util_n::appendBottomSourceToDict(nullptr, &section, &entity, nullptr));
  const auto clicks = storedDetails("iphone:click;");
  ASSERT_EQ(clicks.size(), 1u);
  // Searching the dumped text finds the key at whatever depth it is nested. The pattern has no
  // space after the colon because the dump is compact.
  const std::string dump = clicks[0].dump();
  EXPECT_NE(dump.find("\"sec_type\":\"SS_SHORT_VIDEOS\""), std::string::npos) << dump;
}

TEST_F(FeedLayoutWiringTest, FoundationReadsTheSizeTable) {
  platform::Screen::main().setBounds(320, 700);
  EXPECT_EQ(layout_metrics::heightFor(layout_metrics::kFeatureMetaTopMarginCode), 28);
  EXPECT_EQ(layout_metrics::heightFor(LayoutSize::MenuRow), 46);
  EXPECT_EQ(layout_metrics::heightFor(LayoutSize::SettingsHeader), 95.5);
  // A code with no entry in the table gives 0 rather than an error.
  EXPECT_EQ(layout_metrics::heightFor(17), 0);
}

// The browse reply of the local service, as the browse page gets it, becomes one section a
// module in position order, each with its heights.
TEST_F(FeedLayoutWiringTest, BrowseModulesOfTheServiceBecomeSections) {
  localservice::LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  ApiHosts::setApiServerHostName(service.baseUrl());
  DataManager::sharedManager().fetchBrowsepageData();
  // The fetch completes on the main loop, so the loop is run until the data manager holds data.
  ASSERT_TRUE(world().runUntil([] { return !DataManager::sharedManager().getBrowseData().empty(); },
                               std::chrono::seconds(15)));
  const Value reply = DataManager::sharedManager().getBrowseData();
  const Value sections = DataUtil::sortModuleDataBasedOnPosition(ModuleAdapter::getModuleData(reply));
  ASSERT_EQ(sections.size(), DataUtil::getModules(reply).size()) << sections.dump();
  // Starting at -1 lets position 0 pass, while the strict comparison below rejects two sections
  // sharing a position.
  long lastPosition = -1;
  for (const auto& section : sections) {
    SCOPED_TRACE(section.value("sec_id", ""));
    EXPECT_EQ(Layout::typeFor(section), DataUtil::getSectionType(section));
    EXPECT_NE(Layout::typeFor(section), 0) << "every layout name of the catalogue parses";
    EXPECT_FALSE(section["contents"].empty());
    EXPECT_GT(section["position"].get<long>(), lastPosition);
    lastPosition = section["position"].get<long>();
  }
  auto scroller = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, 390, 800));
  std::vector<double> headers, rows;
  Layout::cacheHeights(sections, nullptr, scroller.get(), headers, rows);
  EXPECT_EQ(headers.size(), sections.size());
  EXPECT_EQ(rows.size(), sections.size());
  service.stop();
}

}  // namespace
}  // namespace melvo::test
