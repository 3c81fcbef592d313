// The listening-history screen against the local service: the Recent rows, the All Tracks pages
// and their day sections, the paging rules across tab switches, failures and empty replies, what
// a tapped track plays, and where the tab strip and the lists lie under the navigation bar.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "dialogs/empty_error_state.h"
#include "feeds/group_vc.h"
#include "library_ui/history_vc.h"
#include "below_bars_checks.h"
#include "library_ui_fixture.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "platform/ui/table_view.h"
#include "playback/player_logic.h"
#include "shell/segment_tabs.h"

namespace melvo::test {
namespace {

// 2024-03-05 12:00 UTC and the day before.
constexpr double kMarch5 = 1709640000;
constexpr double kMarch4 = kMarch5 - 86400;

Value entry(double ts, const std::string& id) { return Value{{"ts", ts}, {"media", songRecord(id, "Song " + id)}}; }

class HistoryScreenTest : public LibraryUiTest {
 protected:
  void SetUp() override {
    LibraryUiTest::SetUp();
    openLibrary();
  }
  void openHistory() {
    history = HistoryVC::create();
    nc->push(history, false);
    world().runUntilIdle();
    history->view()->layoutIfNeeded();
  }
  void setEntries(const Value& entries) { service.setState(localservice::kListeningHistoryKey, entries); }
  // Taps a tab of the strip as the user does; with `wait`, until the requests are answered.
  void tapTab(std::size_t index, bool wait = true) {
    history->sortTabs->tabs().at(index)->tap();
    if (wait) {
      settle();
    } else {
      world().runUntilIdle();
    }
  }
  std::vector<std::string> dayTitles() const {
    std::vector<std::string> out;
    for (const auto& s : history->sections()) out.push_back(s.value("title", ""));
    return out;
  }
  std::vector<std::string> pagesAsked() {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor(HistoryVC::kMethod)) out.push_back(r.query.at("page") + "/" + r.query.at("size"));
    return out;
  }
  std::string emptyTitle() const {
    auto* state = dynamic_cast<EmptyErrorState*>(history->errorState.get());
    return state && !state->isHidden() ? state->title : std::string();
  }
  // `count` entries of one day, ids h0, h1, ...
  static Value entries(std::size_t count, std::size_t first = 0) {
    Value out = Value::array();
    for (std::size_t i = first; i < first + count; ++i) out.push_back(entry(kMarch5 - double(i), "h" + std::to_string(i)));
    return out;
  }

  std::shared_ptr<HistoryVC> history;
};

TEST_F(HistoryScreenTest, AnEmptyHistoryOpensOnRecentWithItsEmptyStateAndAClearButton) {
  openHistory();
  EXPECT_FALSE(history->allTracksSelected());
  EXPECT_EQ(emptyTitle(), HistoryVC::kEmptyTitle);
  ASSERT_TRUE(history->clearBtn);
  history->clearBtn->tap();
  settle();
  EXPECT_TRUE(service.requestsFor(HistoryVC::kMethod).empty()) << "Recent asks the service nothing";
}

TEST_F(HistoryScreenTest, AllTracksAsksPageZeroThenTheNextPageOnScrollAndGroupsByDay) {
  // A full first page (36 on Wi-Fi): one day split by another gives two sections of one title.
  Value all = Value::array({entry(kMarch5, "a"), entry(kMarch4, "b"), entry(kMarch5 - 10, "c")});
  Value more = entries(40, 3);
  for (const auto& e : more) all.push_back(e);
  setEntries(all);
  openHistory();
  tapTab(1);
  ASSERT_EQ(pagesAsked(), (std::vector<std::string>{"0/36"}));
  const auto titles = dayTitles();
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Mar 5, 2024");
  EXPECT_EQ(titles[1], "Mar 4, 2024");
  EXPECT_EQ(titles[2], "Mar 5, 2024");
  EXPECT_EQ(history->historyTracks.size(), 36u);
  EXPECT_FALSE(history->endReached);
  // Near the end of the table the next page is asked for and appended; it is short, so it ends.
  auto& table = *history->mainTable;
  table.setContentOffset({0, std::max<platform::CGFloat>(0, table.contentSize().height - table.bounds().height())});
  settle();
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0/36", "1/36"}));
  EXPECT_EQ(history->historyTracks.size(), 43u);
  EXPECT_TRUE(history->endReached);
  // Back and forth after the end: nothing more is asked, the tracks stay.
  tapTab(0);
  tapTab(1);
  EXPECT_EQ(pagesAsked().size(), 2u);
  EXPECT_EQ(history->historyTracks.size(), 43u);
  EXPECT_EQ(history->getVisibleSongs().size(), 43u);
}

TEST_F(HistoryScreenTest, ARepliesOtherFormsAreReadTheSameWay) {
  // "songs" in place of "results"; an entry with "song" in place of "media"; one with neither.
  service.script(HistoryVC::kMethod,
                 localservice::ScriptedReply::json(Value{
                     {"songs", Value::array({entry(kMarch5, "a"),
                                             Value{{"ts", std::to_string(kMarch5)}, {"song", songRecord("b")}},
                                             Value{{"ts", kMarch5}}})}}));
  openHistory();
  tapTab(1);
  ASSERT_EQ(history->historyTracks.size(), 3u);
  const Value songs = history->getVisibleSongs();
  EXPECT_EQ(songs[0].value("id", ""), "a");
  EXPECT_EQ(songs[1].value("id", ""), "b");
  EXPECT_EQ(songs[2], Value::object());
  EXPECT_EQ(dayTitles(), (std::vector<std::string>{"Mar 5, 2024"}));
  EXPECT_TRUE(history->endReached);
}

TEST_F(HistoryScreenTest, AFailedOrEmptyFirstPageIsAskedForAgainByTheNextSwitch) {
  struct Case {
    const char* name;
    localservice::ScriptedReply reply;
    const char* shown;
  };
  const Case cases[] = {
      {"failure envelope", localservice::ScriptedReply::json(localservice::failureReply("no")), kGroupEmptyTitle},
      {"dropped connection", localservice::ScriptedReply::dropConnection(), kGroupEmptyTitle},
      {"empty reply", localservice::ScriptedReply::json(Value{{"results", Value::array()}}), HistoryVC::kEmptyTitle},
  };
  setEntries(entries(2));
  openHistory();
  std::size_t asked = 0;
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    // Every answer of the case is the scripted one (the transport may send a request again on
    // a fresh connection after a dropped one).
    service.script(HistoryVC::kMethod, c.reply.always());
    tapTab(1);
    ASSERT_GT(pagesAsked().size(), asked);
    asked = pagesAsked().size();
    EXPECT_EQ(pagesAsked().back(), "0/36");
    EXPECT_EQ(emptyTitle(), c.shown);
    EXPECT_FALSE(history->isFetching);
    EXPECT_TRUE(history->historyTracks.empty());
    service.clearScripts(HistoryVC::kMethod);
    tapTab(0);
  }
  // The next switch asks page 0 again and shows the tracks.
  tapTab(1);
  EXPECT_EQ(pagesAsked().size(), asked + 1);
  EXPECT_EQ(pagesAsked().back(), "0/36");
  EXPECT_EQ(history->historyTracks.size(), 2u);
  EXPECT_EQ(emptyTitle(), "");
}

TEST_F(HistoryScreenTest, AReplyAfterTheSwitchBackToRecentIsKeptForAllTracks) {
  storeAlbumQueues(1);
  setEntries(entries(2));
  openHistory();
  ASSERT_EQ(history->sections()[0]["contents"].size(), 1u);
  service.script(HistoryVC::kMethod, localservice::ScriptedReply{}.holdUntil("history"));
  tapTab(1, false);
  ASSERT_TRUE(world().runUntil([&] { return !service.requestsFor(HistoryVC::kMethod).empty(); },
                               std::chrono::seconds(10)));
  tapTab(0, false);
  service.release("history");
  settle();
  // The Recent row stays; the tracks are kept and show on All Tracks without a new request.
  ASSERT_EQ(history->sections().size(), 1u);
  EXPECT_EQ(history->sections()[0]["contents"][0].value("type", ""), "album");
  EXPECT_EQ(history->historyTracks.size(), 2u);
  tapTab(1);
  EXPECT_EQ(pagesAsked().size(), 1u);
  EXPECT_EQ(dayTitles(), (std::vector<std::string>{"Mar 5, 2024"}));
}

TEST_F(HistoryScreenTest, ATappedTrackPlaysTheLoadedListFromItsFirstOccurrence) {
  const Value x = *service.catalogue().find("Qk7Lm2Zx", "song");
  const Value y = *service.catalogue().find("Hb4Wn8Ry", "song");
  setEntries(Value::array({Value{{"ts", kMarch5}, {"media", x}}, Value{{"ts", kMarch5 - 1}, {"media", y}},
                           Value{{"ts", kMarch5 - 2}, {"media", x}}}));
  openHistory();
  tapTab(1);
  EXPECT_EQ(history->getStartPosition("Qk7Lm2Zx"), 0u);
  EXPECT_EQ(history->getStartPosition("Hb4Wn8Ry"), 1u);
  EXPECT_EQ(history->getStartPosition("nope"), 0u);
  // The older occurrence of x is tapped: the whole list plays from the newest one.
  history->didSelectRow(*history->mainTable, platform::IndexPath::forRow(2, 0));
  settle();
  auto& player = PlayerLogic::singleton();
  ASSERT_GE(player.originalQueue().size(), 3u);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 3; ++i) ids.push_back(player.originalQueue()[i]->value("id", ""));
  EXPECT_EQ(ids, (std::vector<std::string>{"Qk7Lm2Zx", "Hb4Wn8Ry", "Qk7Lm2Zx"}));
  EXPECT_EQ(countEvents("iphone:click;"), 1);
}

TEST_F(HistoryScreenTest, ARecentSongRowBeyondTheLoadedTracksPlaysInsideTheList) {
  // Recent: two albums, then a song at row 2; All Tracks holds one track.
  auto& store = QueueHistoryManager::getSingleton();
  auto song = HistoryObject::make();
  song->type = HistoryEntryType::Song;
  song->entryId = "Hb4Wn8Ry";
  song->name = "Song";
  song->timestamp = world().clock().now();
  world().advance(1.0);
  store.storeToDB(song);
  storeAlbumQueues(2);
  const Value x = *service.catalogue().find("Qk7Lm2Zx", "song");
  setEntries(Value::array({Value{{"ts", kMarch5}, {"media", x}}}));
  openHistory();
  tapTab(1);
  tapTab(0);
  ASSERT_EQ(history->sections()[0]["contents"].size(), 3u);
  ASSERT_EQ(history->sections()[0]["contents"][2].value("type", ""), "song");
  history->didSelectRow(*history->mainTable, platform::IndexPath::forRow(2, 0));
  settle();
  auto& player = PlayerLogic::singleton();
  ASSERT_FALSE(player.originalQueue().empty());
  // The All Tracks list, started inside it.
  EXPECT_EQ(player.originalQueue()[0]->value("id", ""), "Qk7Lm2Zx");
}

// ---------------------------------------------------------------- placement

struct PlacementCase {
  const char* name;
  bool allTracks;  // the tab shown
  bool rows;       // stored queues (Recent) or recorded tracks (All Tracks); else the empty state
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// Pushed on the library tab with the navigation bar shown, the bar lies over the top of the
// screen's view: the tab strip must start below it and the list (or the empty state) below the
// strip, in either tab, and again once a page pushed over the screen has been popped.
class HistoryPlacementTest : public HistoryScreenTest, public ::testing::WithParamInterface<PlacementCase> {
 protected:
  void layOut() {
    world().runUntilIdle();
    nc->view()->layoutIfNeeded();
    history->view()->layoutIfNeeded();
    world().runUntilIdle();
  }
  platform::CGFloat barBottom() { return shownBarBottom(*nc); }
  void expectBelow(const char* what, const platform::Rect& rect, platform::CGFloat top) {
    test::expectBelow(what, rect, top, window->bounds().height());
  }
  void expectPlaced(const PlacementCase& c) {
    ASSERT_EQ(nc->topViewController(), history);
    ASSERT_TRUE(history->sortTabs);
    ASSERT_EQ(history->allTracksSelected(), c.allTracks);
    const platform::CGFloat bar = barBottom();
    ASSERT_GT(bar, 44);
    const auto strip = inWindow(*history->sortTabs);
    expectBelow("tab strip", strip, bar);
    ASSERT_EQ(emptyTitle().empty(), c.rows);
    if (!c.rows) {
      expectBelow("empty state", inWindow(*history->errorState), strip.maxY());
      return;
    }
    auto& table = *history->mainTable;
    ASSERT_GT(history->numberOfSections(table), 0);
    ASSERT_GT(history->numberOfRows(table, 0), 0);
    // The table fills the view; the view kit insets its rows below the bars and the strip.
    const auto row = table.convertRectTo(table.rectForRow(platform::IndexPath::forRow(0, 0)), nullptr);
    expectBelow("first row", row, strip.maxY());
  }
};

TEST_P(HistoryPlacementTest, TheTabStripAndTheFirstRowLieBelowTheNavigationBar) {
  const auto& c = GetParam();
  if (c.rows) {
    storeAlbumQueues(3);
    setEntries(entries(3));
  } else {
    setEntries(Value::array());
  }
  openHistory();
  if (c.allTracks) tapTab(1);
  layOut();
  {
    SCOPED_TRACE("opened");
    expectPlaced(c);
  }
  // A page pushed over the screen hides and shows the bar as it comes and goes.
  nc->push(HistoryVC::create(), false);
  world().runUntilIdle();
  nc->pop(false);
  layOut();
  {
    SCOPED_TRACE("back from a pushed page");
    expectPlaced(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Tabs, HistoryPlacementTest,
                         ::testing::Values(PlacementCase{"RecentEmpty", false, false},
                                           PlacementCase{"RecentRows", false, true},
                                           PlacementCase{"AllTracksEmpty", true, false},
                                           PlacementCase{"AllTracksRows", true, true}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvo::test
