// The caller-tune tab and the host: the current tune the host pushes (before or after a load),
// the "My VekTunes" module with its fallbacks, the removal through the host with its answers,
// and the language change that waits for the next appearance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callertunes/vek_tune_cells.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "shell/melvo_sdk_delegate.h"
#include "vek_tunes_home_fixture.h"

namespace melvo::test {
namespace {

// A complete answer from the host. The title and subtitle appear in the item, while vcode and
// digitalServiceId come back as the pair passed to the host on a removal.
const Value kTune = {{"title", "Evening Tide"}, {"subtitle", "Lina Moor"}, {"imageUrl", "http://127.0.0.1:1/art/t.jpg"},
                     {"vcode", "7301002"}, {"digitalServiceId", "dsid-9"}};

// Plays both ends of the exchange: pushes and answers go in through the SDK doorway as from a
// host, and the remove tap is a posted notification. The screen's modules, offsets and loader then
// show the effect.
class CurrentVekTuneTest : public VekTunesHomeTest {
 protected:
  // The host's answer through the doorway, as a host gives it.
  void push(const Value& info) { MelvoSDKDelegate::doorway().handleCurrentVekTuneData(info); }
  void answer(bool success, const std::optional<std::string>& error = std::nullopt) {
    MelvoSDKDelegate::doorway().deactiveVekTuneResponse(success, error);
  }
  // Posted without a sender, so it names no tapped cell; the test with two screens goes through a
  // real cell instead.
  void tapRemove() { world().notifications().post("com.melvoSDK.remoteCurrentVekTuneTap", nullptr, Value()); }
  // A push changes nothing on screen by itself, so tests call this to make the current tune module
  // appear.
  void reload() {
    screen->updateData(true);
    ASSERT_TRUE(waitLoaded());
  }
  // Gives null when the first module is not the current tune's or has no cells, so callers assert
  // on the result first. The module list itself must not be empty, since front() is called
  // unchecked.
  std::shared_ptr<VekTuneModuleCell> currentItem() const {
    const auto& first = screen->feed->modules.front();
    return first->name == VekTunesHomeVC::kCurrentModuleName && !first->cellsData.empty() ? first->cellsData[0] : nullptr;
  }
};

TEST_F(CurrentVekTuneTest, APushShowsMyVekTunesFromTheNextHomeLoad) {
  // Before the first load: the host answers the pull at once.
  push(kTune);  // no screen yet: nobody keeps it
  open();
  EXPECT_EQ(moduleNames().front(), "Trending Caller Tunes");
  push(kTune);
  EXPECT_EQ(moduleNames().front(), "Trending Caller Tunes") << "nothing reloads on a push";
  reload();
  // The eight modules of the home answer plus the one for the current tune.
  ASSERT_EQ(moduleNames().size(), 9u);
  EXPECT_EQ(moduleNames().front(), "My VekTunes");
  // The offsets run parallel to the modules, one for each, so inserting a module must insert an
  // offset too.
  EXPECT_EQ(screen->contentOffsets.size(), 9u);
  const auto item = currentItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "vek_tune_current");
  EXPECT_EQ(item->title, "Evening Tide");
  EXPECT_EQ(item->subtype, VekTuneType::songTune);
  EXPECT_EQ(item->originalJSON.value("isCurrentVekTune", false), true);
  EXPECT_EQ(item->originalJSON["more_info"].value("vcode", ""), "7301002");
  EXPECT_EQ(item->originalJSON["more_info"].value("ctr", 0), 100);
  EXPECT_EQ(screen->feed->modules.front()->scrollType.kind, HorizontalScrollTypes::Kind::myVekTune);

  // Searching shows no current tune; the home list again does.
  type("lan");
  ASSERT_TRUE(waitLoaded());
  EXPECT_NE(screen->feed->modules.front()->name, VekTunesHomeVC::kCurrentModuleName);
}

TEST_F(CurrentVekTuneTest, AnswerPulledAtLoadIsShownByTheFirstLoad) {
  class AnsweringHost : public RecordingHost {
   public:
    // Answers inside the request itself, so the push arrives while the screen is still asking. The
    // base call comes first to keep the count of asks.
    void getCurrentVekTuneData() override {
      RecordingHost::getCurrentVekTuneData();
      MelvoSDKDelegate::doorway().handleCurrentVekTuneData(kTune);
    }
  };
  auto answering = std::make_shared<AnsweringHost>();
  // Set before open(), because the screen asks its host for the tune while it loads.
  HostDelegates::current().setDelegate(answering);
  open();
  EXPECT_EQ(answering->currentTuneAsks, 1);
  EXPECT_EQ(moduleNames().front(), "My VekTunes");
}

TEST_F(CurrentVekTuneTest, TheItemFallsBackWhereTheHostLeavesTextsOut) {
  struct Case {
    const char* what;
    Value info;
    std::string title;
    std::string subtitle;
  };
  // A title that is missing, empty or not text becomes "Live VekTune". A subtitle that is missing
  // or not text becomes a single space, but an empty text is kept as it is.
  const std::vector<Case> cases = {
      {"both given", kTune, "Evening Tide", "Lina Moor"},
      {"empty title, no subtitle", {{"title", ""}, {"vcode", "71"}}, "Live VekTune", " "},
      {"no title, subtitle not text", {{"subtitle", 5}, {"vcode", "72"}}, "Live VekTune", " "},
      {"title not text, empty subtitle", {{"title", 3}, {"subtitle", ""}, {"vcode", "73"}}, "Live VekTune", ""},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    push(c.info);
    // The pushes replace one another, so each case needs its own reload before its item can be
    // read.
    reload();
    const auto item = currentItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, c.title);
    EXPECT_EQ(item->subTitle, c.subtitle);
  }
  // A push without a non-empty code never reaches the screen.
  push({{"title", "No code"}, {"vcode", ""}});
  reload();
  // 73 is the code of the last case in the table: a refused push neither replaces nor clears the
  // tune already held.
  EXPECT_EQ(currentItem()->originalJSON["more_info"].value("vcode", ""), "73") << "the last accepted push stays";
}

TEST_F(CurrentVekTuneTest, TheServersOwnTuneModuleGivesWayToTheCurrentOne) {
  open();
  push(kTune);
  auto server = std::make_shared<VekTuneModule>("vek_tune", Value{{"title", "Server tune"}});
  screen->feed->modules.insert(screen->feed->modules.begin(), server);
  // The offset goes in with the module to keep both lists aligned. Its odd value of 99 shows later
  // whether the old entry was dropped or taken over.
  screen->contentOffsets.insert(screen->contentOffsets.begin(), platform::Point{99, 0});
  screen->addCurrentVekTuneCell();
  EXPECT_EQ(moduleNames().front(), "My VekTunes");
  EXPECT_EQ(moduleNames()[1], "Trending Caller Tunes");
  // The new module starts at -27, not at the 99 of the server's module, so the old offset went
  // away with its module.
  EXPECT_EQ(screen->contentOffsets.front(), (platform::Point{-27, 0}));
  EXPECT_EQ(screen->contentOffsets.size(), screen->feed->modules.size());
}

// Runs the whole removal twice, once for each form of success, and checks that the modules below
// move up together with their scroll positions.
TEST_F(CurrentVekTuneTest, ARemovalAsksTheHostOnceAndSuccessDropsTheModuleKeepingOtherRowsOffsets) {
  struct Case {
    const char* what;
    Value success;
  };
  const std::vector<Case> cases = {{"the doorway's number 1", 1}, {"a Boolean true", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recording host lives through both passes, so its list is emptied to let each pass expect
    // exactly one request.
    host->removals.clear();
    open();
    push(kTune);
    reload();
    // The user scrolls to the third module ("Songs with Caller Tunes") and slides its strip.
    screen->tableView->scrollToRow(platform::IndexPath::forRow(0, 2), platform::TableViewScrollPosition::Top, false);
    screen->tableView->layoutIfNeeded();
    auto strip = std::dynamic_pointer_cast<VekTunesTableViewCell>(
        screen->tableView->cellForRow(platform::IndexPath::forRow(0, 2)));
    ASSERT_TRUE(strip && strip->collectionView);
    // Moves the strip away from its resting offset, so that a kept position can be told from a
    // reset one.
    strip->collectionView->setContentOffset({140, 0});
    tapRemove();
    EXPECT_TRUE(screen->loader->isAnimating());
    tapRemove();
    ASSERT_EQ(host->removals.size(), 1u) << "a tap while the host has not answered asks nothing";
    EXPECT_EQ(host->removals[0], (std::pair<std::string, std::string>{"7301002", "dsid-9"}));

    // Posts the answer directly instead of through answer(), which takes a bool and could not
    // carry the number 1 as such.
    world().notifications().post("com.melvoSDK.deactivateResponse", nullptr, Value{{"success", c.success}});
    EXPECT_FALSE(screen->loader->isAnimating());
    EXPECT_TRUE(screen->currentVekTuneData.empty());
    EXPECT_EQ(moduleNames().front(), "Trending Caller Tunes");
    ASSERT_EQ(screen->contentOffsets.size(), 8u);
    screen->tableView->layoutIfNeeded();
    // The strip was at index 2. With the module at index 0 gone it is at index 1 and must still
    // have its 140.
    EXPECT_EQ(screen->contentOffsets[1], (platform::Point{140, 0})) << "the other rows keep their place";
    EXPECT_EQ(screen->contentOffsets[0], (platform::Point{-27, 0}));
    // Checks the cell on screen as well as the stored list: the cell now in row 1 must show the
    // same module at the same offset.
    auto moved = std::dynamic_pointer_cast<VekTunesTableViewCell>(
        screen->tableView->cellForRow(platform::IndexPath::forRow(0, 1)));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->module->header->title, "Songs with Caller Tunes");
    EXPECT_EQ(moved->collectionView->contentOffset(), (platform::Point{140, 0}));
  }
  const auto successes = storedEvents("iphone:success");
  int removals = 0;
  for (const auto& e : successes) {
    // Other actions may store success events too, so those with another context are skipped before
    // counting.
    if (e["bot_src"].value("context", "") != "remove_vektune") continue;
    ++removals;
    EXPECT_EQ(e["bot_src"].value("contextId", ""), "7301002");
    EXPECT_EQ(e.value("vcode", ""), "7301002");
    EXPECT_FALSE(e.contains("vekEvent")) << "the marker is not stored";
  }
  EXPECT_EQ(removals, 2);
}

TEST_F(CurrentVekTuneTest, AnyOtherAnswerIsAFailureThatKeepsTheTune) {
  // Success given as 0, as the text "1", as false, and not given at all: each must count as a
  // failure. The last also has an error that is not text.
  const std::vector<Value> answers = {Value{{"success", 0}, {"error", "Not now"}}, Value{{"success", "1"}},
                                      Value{{"success", false}}, Value{{"error", 5}}};
  open();
  push(kTune);
  reload();
  for (const Value& info : answers) {
    SCOPED_TRACE(info.dump());
    world().advance(1);  // the event store drops a repeat within the same second
    tapRemove();
    world().notifications().post("com.melvoSDK.deactivateResponse", nullptr, info);
    EXPECT_FALSE(screen->removalPending());
    EXPECT_EQ(moduleNames().front(), "My VekTunes");
    EXPECT_FALSE(screen->currentVekTuneData.empty());
  }
  // Four answers, four requests: had a failure left the removal pending, the following taps would
  // have been ignored.
  EXPECT_EQ(host->removals.size(), answers.size()) << "after an answer the next tap asks again";
  const auto failures = storedEvents("iphone:failure");
  ASSERT_EQ(failures.size(), answers.size());
  EXPECT_EQ(failures[0]["bot_src"].value("error_msg", ""), "Not now");
  // The default "x" tells a missing key from an empty one: the field must be there and hold an
  // empty text when the host gives no error.
  EXPECT_EQ(failures[1]["bot_src"].value("error_msg", "x"), "");
  EXPECT_EQ(failures[0]["bot_src"].value("context", ""), "remove_vektune");
}

// The tune is pushed but never loaded into the list, so there is no module to take out. The eight
// modules must stay, and the later reload must not bring the tune up.
TEST_F(CurrentVekTuneTest, ASuccessfulRemovalWithoutTheModuleOnlyForgetsTheTune) {
  open();
  push(kTune);
  tapRemove();
  answer(true);
  EXPECT_TRUE(screen->currentVekTuneData.empty());
  EXPECT_EQ(screen->feed->modules.size(), 8u);
  reload();
  EXPECT_EQ(moduleNames().front(), "Trending Caller Tunes");
}

TEST_F(CurrentVekTuneTest, NoRequestWithoutATuneAHostOrFromTheRequestScreen) {
  open();
  tapRemove();
  EXPECT_FALSE(screen->loader->isAnimating());
  EXPECT_TRUE(host->removals.empty()) << "no current tune known";

  push(kTune);
  auto request = VekTunesHomeVC::create(true);
  request->loadViewIfNeeded();
  // Pushed again now that the request screen exists, so that it has had the chance to learn of a
  // tune as well.
  push(kTune);
  tapRemove();
  EXPECT_EQ(host->removals.size(), 1u) << "the request screen leaves the request to the tab";
  // Ends the pending removal; otherwise the tap further down would be ignored for that reason and
  // not for want of a host.
  answer(true);

  // An empty weak pointer stands for a host that is gone. The tune is pushed once more so that the
  // missing host is the one thing in the way.
  HostDelegates::current().setDelegate(std::weak_ptr<VekMelvoDelegate>());
  push(kTune);
  tapRemove();
  EXPECT_FALSE(screen->loader->isAnimating()) << "without a host the removal starts no loader";
}

// The tab and a copy of it pushed from home both hear the remove tap: only the screen whose
// table holds the tapped cell asks the host.
TEST_F(CurrentVekTuneTest, ARemoveTapAsksTheHostOnlyFromTheScreenThatShowsIt) {
  open();
  // Made through the root screens, as the app would make another tab screen, so both instances
  // listen to the same notifications.
  auto copy = std::dynamic_pointer_cast<VekTunesHomeVC>(RootScreens::current().makeScreen(RootTabVekTunes));
  ASSERT_TRUE(copy);
  copy->loadViewIfNeeded();
  push(kTune);
  reload();
  ASSERT_EQ(moduleNames().front(), "My VekTunes");
  // Cells exist only after layout, first for the table and then for the strip inside the row;
  // without it the lookups below could find nothing.
  screen->tableView->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<VekTunesTableViewCell>(screen->tableView->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row && row->collectionView);
  row->collectionView->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<MyVekTuneCell>(row->collectionView->cellForItem(platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(cell);
  // Goes through the cell's own method, so the request can be traced to the table that holds the
  // cell.
  cell->removeVektune();
  ASSERT_EQ(host->removals.size(), 1u);
  EXPECT_TRUE(screen->removalPending());
  EXPECT_FALSE(copy->removalPending());
  // The answer is heard by both screens, so the copy drops its tune although it never asked.
  answer(true);
  EXPECT_TRUE(screen->currentVekTuneData.empty());
  EXPECT_TRUE(copy->currentVekTuneData.empty()) << "both forget the removed tune";
}

TEST_F(CurrentVekTuneTest, ALanguageChangeReloadsAtTheNextAppearanceNotAtOnce) {
  open();
  // Drops the requests of the first load, so that the counts below cover what the language change
  // causes.
  service.clearRequests();
  world().notifications().post("com.melvo.userData.languageChange", nullptr, Value());
  world().runUntilIdle();
  // The change is only noted in this flag; the next appearance reads it, reloads and clears it.
  EXPECT_TRUE(screen->cookiesUpdated);
  EXPECT_FALSE(screen->loader->isAnimating());
  EXPECT_TRUE(service.requestsFor("vektunepage.getHomepageData").empty());
  disappear();
  appear();
  EXPECT_TRUE(screen->loader->isAnimating());
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(service.requestsFor("vektunepage.getHomepageData").size(), 1u);
  EXPECT_FALSE(screen->cookiesUpdated);
  // A second appearance with the flag cleared must not load again, which shows that one change
  // leads to one reload.
  disappear();
  appear();
  world().runUntilIdle();
  EXPECT_FALSE(screen->loader->isAnimating()) << "once";
}

}  // namespace
}  // namespace melvo::test
