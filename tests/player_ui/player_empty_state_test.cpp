// The empty player's quick-play menu through the production composition: its rows online and
// offline, the panel's size, its rebuild on the launch data, and what the rows play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "content/display_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "feeds/surprise_me.h"
#include "player_ui/player_empty_state.h"
#include "player_ui/player_ui_fixture.h"
#include "service/app_data.h"
#include "service/data_manager.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;
using platform::IndexPath;

// Opens a player, empties its queue and taps through the menu that takes its place, checking the
// effect on the queue, the tabs, the service requests or a dialog. Each test starts with
// openEmpty, which waits for the browse data, plays one song, opens the player and then clears the
// queue. The menu is read through titles, which flattens its sections into row titles, and tapRow
// turns a title back into a table row. What a tap starts does not end at once, so the tests run
// finish, with settle before it where a service reply is awaited, before they look at the result.
class PlayerEmptyStateTest : public PlayerUiTest {
 protected:
  // The player opened on a cleared queue, with the browse data's stations in.
  std::shared_ptr<PlayerEmptyState> openEmpty() {
    // The station row is built from this data, so it has to be in before the player opens. A
    // timeout is recorded as a failure but does not stop the helper.
    EXPECT_TRUE(waitFor([] { return !DataManager::sharedManager().getFeaturedStation().empty(); }));
    playQueue({"Qk7Lm2Zx"});
    auto screen = openPlayer();
    // Cleared only after the player is open: the menu then appears on a screen that was already
    // showing a song. A null result means that the player did not open.
    logic().clearQueueAndSave(false);
    finish();
    return screen ? screen->emptyState : nullptr;
  }
  static std::vector<std::string> titles(const PlayerEmptyState& empty) {
    std::vector<std::string> rows;
    for (const auto& section : empty.quickPlayOptions) {
      for (const auto& row : section.contents) rows.push_back(row.item.value("title", ""));
    }
    return rows;
  }
  // The position in the flattened titles is used as a row of section 0, which is right only while
  // the menu keeps its rows in one section. An unknown title fails the assertion and returns from
  // this helper alone; the calling test runs on.
  static void tapRow(PlayerEmptyState& empty, const std::string& title) {
    const auto rows = titles(empty);
    const auto at = std::find(rows.begin(), rows.end(), title);
    ASSERT_NE(at, rows.end()) << title;
    empty.quickPlayTable->tapRow(IndexPath::forRow(at - rows.begin(), 0));
  }
  std::vector<std::string> queuedIds() {
    std::vector<std::string> ids{playing()};
    for (std::size_t i = 0; i < logic().queueLength(); ++i) ids.push_back(logic().getPlayerQueueTrack(i)->value("id", ""));
    return ids;
  }
};

TEST_F(PlayerEmptyStateTest, OnlineTheMenuOffersSearchTheChartTheFirstNonArtistStationAndASurprise) {
  auto empty = openEmpty();
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->isHidden());
  // The first featured station is an artist's: the second one is offered.
  EXPECT_EQ(titles(*empty), (std::vector<std::string>{"Search", "Weekly Top Songs", "Coastal Calm Radio", "Surprise Me"}));
  // The chart row carries the id that the play test below looks up in the service's catalogue.
  EXPECT_EQ(empty->quickPlayOptions[0].contents[1].item.value("id", ""), "9100003");
  // Four rows of 46 points fit on this screen: the panel clips the table's last point and stands
  // 28 points above the bottom safe area.
  EXPECT_EQ(empty->height(), 184);
  const double bottom = empty->bounds().height() - platform::Screen::main().safeAreaInsets().bottom;
  EXPECT_EQ(empty->quickPlayWrap->frame().height(), 183);
  EXPECT_EQ(empty->quickPlayTable->frame().height(), 184);
  EXPECT_EQ(empty->quickPlayWrap->frame().maxY(), bottom - 28);
  EXPECT_EQ(empty->emptyLabel->frame().maxY(), empty->quickPlayWrap->frame().origin.y);
  EXPECT_EQ(empty->emptyLabel->attributedText().string(),
            "\xF0\x9F\x98\xB4\xF0\x9F\x91\x8B\nIt\xE2\x80\x99s pretty quiet in here.\nGo find some tunes!");
  // On a short screen the panel gives way to the greeting, the bar and the controls.
  empty->setFrame({0, 0, empty->bounds().width(), 480});
  // The frame alone is not enough here: the heights are read after this explicit layout pass.
  empty->refreshLayout();
  EXPECT_LT(empty->height(), 184);
  EXPECT_EQ(empty->quickPlayTable->frame().height(), empty->height());
  // The one point of slack lets the greeting start just under the bar's lower edge.
  EXPECT_GE(empty->emptyLabel->frame().origin.y, player()->fauxNav->bounds().height() - 1);
}

TEST_F(PlayerEmptyStateTest, OfflineOnlyGoOnlineAndShuffleShowAndChangeNothing) {
  auto empty = openEmpty();
  AppData::getSingleton().setExplicitOfflineMode(true);
  empty->refreshData();
  EXPECT_EQ(titles(*empty), (std::vector<std::string>{"Go Online", "Shuffle Your Downloads"}));
  EXPECT_TRUE(empty->quickPlayOptions[0].noHeader);
  // Lays the table out first so that the row has a cell; the assertion then covers a missing cell
  // before its accessory view is read.
  empty->quickPlayTable->layoutIfNeeded();
  auto online = empty->quickPlayTable->cellForRow(IndexPath::forRow(0, 0));
  ASSERT_TRUE(online && online->accessoryView());
  for (const char* row : {"Go Online", "Shuffle Your Downloads"}) tapRow(*empty, row);
  finish();
  EXPECT_TRUE(logic().isEmpty());
  EXPECT_TRUE(display_context::isInOfflineMode());
  // The choice is taken at each rebuild: launch data applied online rebuilds the online menu,
  // a failed fetch does not.
  AppData::getSingleton().setExplicitOfflineMode(false);
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "failure"}});
  // Still the two offline rows although the mode is already online: neither the change of mode nor
  // the failed fetch rebuilds the menu by itself.
  EXPECT_EQ(titles(*empty).size(), 2u);
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "success"}});
  EXPECT_EQ(titles(*empty).size(), 4u);
}

TEST_F(PlayerEmptyStateTest, SearchClosesThePlayerOnTheSearchTab) {
  // The host shows the root stacks in its tab bar, home in front; the search stack has a page on it.
  auto tabs = std::make_shared<platform::TabBarController>();
  auto searchNC = app().getSearchNavigationController();
  ASSERT_TRUE(searchNC);
  tabs->setViewControllers({app().getHomeNavigationController(), searchNC});
  // The tab bar has to be in the window before the player opens over it, since the tap is expected
  // to change its selected tab.
  window->setRootViewController(tabs);
  world().runUntilIdle();
  // With a second page on the stack, the check for the search screen on top passes only if the tap
  // also pops back to it.
  searchNC->push(std::make_shared<platform::ViewController>(), false);
  world().runUntilIdle();
  auto empty = openEmpty();
  ASSERT_TRUE(empty);
  ASSERT_TRUE(app().playerOpen);

  tapRow(*empty, "Search");
  finish();
  EXPECT_FALSE(app().playerOpen);
  EXPECT_EQ(tabs->selectedViewController(), searchNC);
  EXPECT_EQ(searchNC->topViewController(), app().getSearchViewController());
  EXPECT_EQ(app().getCurrentTab(), RootTabSearch);
}

TEST_F(PlayerEmptyStateTest, SurpriseMeAsksForTwentySongsOfASurpriseListAndReplacesTheQueue) {
  auto empty = openEmpty();
  // The list asked for is compared with the first of these ids, so an empty array has to stop the
  // test before ids[0] is read.
  const auto ids = AppData::getSurpriseMeIDsArray();
  ASSERT_FALSE(ids.empty());
  // Forgets what opening the player requested, so that the count of one below belongs to the tap.
  service.clearRequests();
  tapRow(*empty, "Surprise Me");
  settle();
  finish();
  const auto requests = service.requestsFor(surprise_me::kMethod);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.at("count"), "20");
  EXPECT_EQ(requests[0].query.at("listid"), ids[0].get<std::string>());
  EXPECT_FALSE(logic().isEmpty());
  EXPECT_TRUE(empty->isHidden());
}

TEST_F(PlayerEmptyStateTest, ASurpriseWithoutSongsOrWithoutAReplySaysOops) {
  auto empty = openEmpty();
  // Two failures with the same outcome: a valid reply whose list is empty, and a connection that
  // drops on each attempt, so that a retry cannot rescue it.
  for (ScriptedReply reply : {ScriptedReply::json(Value{{"list", Value::array()}}), ScriptedReply::dropConnection().always()}) {
    service.clearScripts();
    service.script(surprise_me::kMethod, reply);
    tapRow(*empty, "Surprise Me");
    settle();
    finish();
    auto modal = shownModal(player());
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->dialogTitle(), "Oops!");
    EXPECT_TRUE(logic().isEmpty());
    // Closed before the next round, so that the dialog found there is the one raised by that
    // round's reply.
    modal->dismiss();
    finish();
  }
}

TEST_F(PlayerEmptyStateTest, TheChartAndTheStationRowsPlay) {
  auto empty = openEmpty();
  tapRow(*empty, "Weekly Top Songs");
  settle();
  finish();
  ASSERT_FALSE(logic().isEmpty());
  const Value* chart = service.catalogue().find("9100003");
  ASSERT_NE(chart, nullptr);
  // The chart plays from its top: the playing song is the first entry of the catalogue's list.
  EXPECT_EQ(playing(), (*chart)["list"][0].value("id", ""));
  // Empties the queue again so that the menu is back for the second tap and the station cannot
  // pass on the chart's songs.
  logic().clearQueueAndSave(false);
  finish();
  tapRow(*empty, "Coastal Calm Radio");
  settle();
  finish();
  EXPECT_EQ(logic().playerMode(), 2);
  EXPECT_FALSE(logic().isEmpty());
}

TEST_F(PlayerEmptyStateTest, TheHistorySheetIsAskedOfTheLibraryScreens) {
  auto empty = openEmpty();
  struct Recorder : HistoryModalPort {
    void showHistoryModal(const std::string& title, const std::string& message, const Value& top) override {
      calls.push_back({title, message, top});
    }
    struct Call {
      std::string title, message;
      Value top;
    };
    std::vector<Call> calls;
  };
  // With no port registered the call has to pass quietly. The single recorded call below also
  // shows that this early request is not kept and delivered later.
  empty->openHistoryModal();  // nothing answers yet
  auto recorder = std::make_shared<Recorder>();
  world().setService<HistoryModalPort>(recorder);
  empty->openHistoryModal();
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].title, "Recently Played");
  EXPECT_EQ(recorder->calls[0].message, "Quick play from your history.");
  EXPECT_EQ(recorder->calls[0].top["top_src"].value("entity_id", ""), "player_top_button");
}

}  // namespace
}  // namespace melvo::test
