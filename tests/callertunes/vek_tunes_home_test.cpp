// The caller-tune tab: its load (sections, heights, header, footer, insets), request mode, live
// search over the websocket, failures and their error state, the events of the screen and of
// the footer actions, and the appearance notices.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dialogs/empty_error_state.h"
#include "foundation_ui/view_extensions.h"
#include "modules/search_empty_views.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/stack_view.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "support/under_bars.h"
#include "vek_tunes_home_fixture.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

using localservice::SocketScript;

// open() returns only after the first load has settled, so these checks read a finished screen.
// Modules come back by header title, or by name when a module has no header, which lets one
// expected list prove both the order and the section count.
TEST_F(VekTunesHomeTest, TheHomeListShowsOneSectionPerModuleUnderTheSearchHeaderAndAboveTheActions) {
  open();
  const std::vector<std::string> expected = {"Trending Caller Tunes", "Songs with Caller Tunes",
                                             "Artists with Caller Tunes", "Featured", "Browse",
                                             "In Your Artist's Voice", "Name Tunes", "Recommended for You"};
  EXPECT_EQ(moduleNames(), expected) << "modules without items are left out, the rest by position";
  auto& table = *screen->tableView;
  EXPECT_EQ(table.numberOfSections(), static_cast<long>(expected.size()));
  EXPECT_EQ(table.tableHeaderView(), screen->headerView);
  EXPECT_FALSE(screen->headerView->searchView->isHidden());
  EXPECT_EQ(table.tableFooterView(), screen->footerStackView);
  const auto& arranged = screen->footerStackView->arrangedSubviews();
  // The size must be asserted before the two lookups below, since indexing a shorter list would be
  // undefined.
  ASSERT_EQ(arranged.size(), 2u);
  EXPECT_EQ(arranged[0], screen->vekTuneQuickActionView) << "the quick action first";
  EXPECT_EQ(arranged[1], screen->searchMoreVekTuneView);
  EXPECT_EQ(table.contentInset().top, 37) << "27, and 10 more in home mode";
  EXPECT_EQ(table.contentInset().bottom, 12);
  // The screen keeps one horizontal offset per section, so the vector must be as long as the
  // module list. The fresh offset of -27 is negative, which starts each row's content 27 points in
  // from the left edge.
  EXPECT_EQ(screen->contentOffsets, std::vector<platform::Point>(expected.size(), platform::Point{-27, 0}));
  EXPECT_FALSE(screen->loader->isAnimating());
  EXPECT_EQ(screen->getScreenName(), "home_screen_vektunes");
  EXPECT_EQ(screen->viewType(), 120);
}

// The tab draws its own top (no navigation bar): its search field stands below the status
// bar's band, not inside it.
TEST_F(VekTunesHomeTest, TheSearchFieldStandsBelowTheStatusBarsBand) {
  // Set before open() so that the very first layout already sees the band; the layout pass after
  // open() then settles anything that still depends on the insets.
  window->setWindowSafeAreaInsets({44, 0, 34, 0});  // a phone with a status bar band
  open();
  window->layoutIfNeeded();
  const platform::CGFloat band = window->windowSafeAreaInsets().top;
  // Without a band above zero the comparison below could pass while proving nothing.
  ASSERT_GT(band, 0);
  // The field must clear the lower of two edges, the status band and the top of the content area.
  // The half point absorbs rounding in the conversion to window coordinates.
  EXPECT_GE(topInWindow(*screen->headerView->searchView) + 0.5f, std::max(band, contentTop(*window, nc.get())));
  // Comparing with an empty list, rather than checking a count, makes a failure print the faults
  // found.
  EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
}

TEST_F(VekTunesHomeTest, AnEmptyHomeListKeepsTheHeaderAndTheActionsWithoutTheNoResultsView) {
  // Scripted before open(), because open() itself sends the request this reply is for. The status
  // is a success with no modules in it, which has to be told apart from a failed load.
  service.script("vektunepage.getHomepageData", ScriptedReply::json({{"status", "success"}, {"modules", Value::object()}}));
  open();
  EXPECT_TRUE(screen->feed->modules.empty());
  EXPECT_EQ(screen->tableView->tableHeaderView(), screen->headerView);
  EXPECT_EQ(screen->tableView->tableFooterView(), screen->footerStackView);
  // An empty home list gets no empty-state view; that view takes the footer's place only when a
  // search finds nothing, as the test with the query zzqq shows.
  EXPECT_FALSE(screen->emptyStateView);
  EXPECT_FALSE(screen->errorState);
}

TEST_F(VekTunesHomeTest, SectionGeometryFollowsEachModulesHeaderFooterAndLayout) {
  open();
  auto& table = *screen->tableView;
  // Builds a module straight from JSON, bypassing the service, with items i0, i1 and so on. Only
  // the number of items matters to the heights checked here.
  auto module = [&](const Value& json, int items) {
    auto m = std::make_shared<VekTuneModule>("m", json);
    Value list = Value::array();
    for (int i = 0; i < items; ++i) list.push_back({{"id", "i" + std::to_string(i)}, {"title", "t"}});
    m->setCellsData(list);
    return m;
  };
  struct Case {
    const char* what;
    Value json;
    int items;
    platform::CGFloat header;
    platform::CGFloat footer;
  };
  // For a floating type, min() is the smallest positive normal value, not the most negative one. A
  // module without a header is thus expected to take practically no height, yet not exactly zero.
  const platform::CGFloat tiny = std::numeric_limits<platform::CGFloat>::min();
  const std::vector<Case> cases = {
      {"no header", {{"noHeader", true}, {"scroll_type", "CELLS_STANDARD"}}, 3, tiny, 15},
      {"empty header", {{"title", ""}, {"subtitle", ""}, {"scroll_type", "CELLS_STANDARD"}}, 2, 21, 15},
      {"footer record", {{"title", ""}, {"noFooter", false}, {"scroll_type", "CELLS_STANDARD"}}, 1, 21, 8},
  };
  // The row heights follow from the item counts: 3 items give 135 + 16 = 151, 2 items give 90 + 8
  // = 98, and a single item gives 45 with no gap at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The feed's list is replaced directly, so the table has to be reloaded to bring its section
    // count down from the home list's to one.
    screen->feed->modules = {module(c.json, c.items)};
    table.reloadData();
    EXPECT_EQ(screen->heightForHeader(table, 0), c.header);
    EXPECT_EQ(screen->heightForFooter(table, 0), c.footer);
    // The standard caller-tune list: n rows of 45 with 8 between.
    EXPECT_EQ(screen->heightForRow(table, platform::IndexPath::forRow(0, 0)), c.items * 45 + (c.items - 1) * 8);
    // Holds in both directions: a module without a header must yield no view, and one with a
    // header must yield a view even when its title and subtitle are empty.
    EXPECT_EQ(screen->viewForHeader(table, 0) == nullptr, !screen->feed->modules[0]->header);
  }
  // A view-more entry counts as one more item.
  screen->feed->modules = {module({{"scroll_type", "CELLS_STANDARD"}, {"view_more", {{"type", "song"}}}}, 2)};
  // Two items and the view-more entry make three rows, so 135 + 16 = 151, the same height as three
  // plain items.
  EXPECT_EQ(screen->heightForRow(table, platform::IndexPath::forRow(0, 0)), 3 * 45 + 2 * 8);
}

TEST_F(VekTunesHomeTest, TheRequestScreenSearchesSongFacetsWithoutFooterOrCurrentTune) {
  // Request mode comes from create(true) rather than from the root-tab factory, which makes the
  // home form of the same class.
  open(true);
  EXPECT_EQ(screen->title(), "Search VekTunes");
  EXPECT_EQ(screen->getScreenName(), "request_vektune_page_screen");
  EXPECT_EQ(screen->feed->searchApi, "vektunepage.getSongFacet");
  EXPECT_EQ(screen->headerView->searchApi, "vektunepage.getSongFacet");
  ASSERT_EQ(screen->feed->modules.size(), 1u);
  EXPECT_EQ(screen->feed->modules[0]->scrollType.kind, HorizontalScrollTypes::Kind::cellStandard);
  EXPECT_EQ(screen->tableView->tableFooterView(), nullptr) << "no footer actions";
  // This is the plain top inset; the home form adds 10 to it and ends at 37.
  EXPECT_EQ(screen->tableView->contentInset().top, 27);
  EXPECT_FALSE(screen->hidesNavBar);

  // Taps are recorded without making the item the screen's top source.
  const Value topSource = screen->topSrcData;
  screen->didSelectRowAt(0, screen->feed->modules[0]);
  EXPECT_EQ(screen->topSrcData, topSource);
  EXPECT_EQ(storedEvents("iphone:click;").size(), 1u);

  // Hands the screen a current tune and then reloads, so a module for it would have had its chance
  // to appear by the time the list is checked. The first module must still not be the current-tune
  // one.
  screen->currentVekTuneUpdated({"com.melvoSDK.currentVekTune", nullptr, Value{{"vcode", "77"}}});
  screen->updateData(true);
  ASSERT_TRUE(waitLoaded());
  EXPECT_NE(screen->feed->modules[0]->name, VekTunesHomeVC::kCurrentModuleName);
  auto field = SearchBarExtension::textField(*screen->headerView->searchView->searchBar);
  // Both the field and its placeholder are checked here because the lines below dereference them.
  ASSERT_TRUE(field && field->attributedPlaceholder());
  EXPECT_EQ(field->attributedPlaceholder()->string(), "Search VekTunes");
  // No underline here: the field keeps its own rounded edge (no flat fill in its place).
  EXPECT_EQ(field->borderStyle, platform::TextBorderStyle::RoundedRect);
  EXPECT_EQ(screen->headerView->searchView->searchBar->searchFieldBackgroundImage(platform::kControlStateNormal), nullptr);
}

TEST_F(VekTunesHomeTest, ASearchGoesOverTheSocketAfterThePauseAndClearingReturnsToTheHomeList) {
  open();
  // Drops whatever was recorded during open(), so that the count of zero below speaks for this
  // search alone.
  endpoint().clearRecords();
  // Answered late, so that the state while it is out can be seen.
  endpoint().script(SocketScript::answerAfter(std::chrono::milliseconds(1000)));
  auto bar = screen->headerView->searchView->searchBar;
  // Types directly instead of through type(), which would also move the clock past the pause and
  // hide the moment before anything is sent.
  bar->typeText("lan");
  world().runUntilIdle();
  EXPECT_EQ(endpoint().messageCount(), 0u) << "nothing before the pause";
  // The clock is moved by exactly the debounce interval, so the search has to start as soon as the
  // pause is over. The reply is still 1000 ms away, which leaves the searching state open to
  // inspection.
  world().advance(SearchView::kDebounceSeconds);
  world().runUntilIdle();
  EXPECT_TRUE(screen->currentlySearching);
  EXPECT_TRUE(screen->loader->isAnimating());
  EXPECT_TRUE(SearchBarExtension::isLoading(*bar));
  EXPECT_EQ(screen->tableView->tableFooterView(), nullptr) << "the actions go while searching";
  ASSERT_TRUE(waitLoaded());
  // At least one message is enough; only the last one is examined, as it carries the text the
  // search ended with.
  ASSERT_GE(endpoint().messageCount(), 1u);
  const auto message = endpoint().messages().back();
  EXPECT_EQ(message.apiMethod, "vektunepage.get");
  EXPECT_EQ(message.query.at("query"), "lan");
  EXPECT_FALSE(screen->feed->modules.empty());
  EXPECT_FALSE(SearchBarExtension::isLoading(*bar));
  EXPECT_EQ(screen->tableView->tableFooterView(), nullptr) << "results have no footer";
  EXPECT_EQ(screen->tableView->tableHeaderView(), screen->headerView);

  // Clearing the text: back to the home list, with the loader, the bar emptied. The list's reply
  // is held so that the loader is seen while it is out.
  service.script("vektunepage.getHomepageData", ScriptedReply::delayed(std::chrono::milliseconds(0)).holdUntil("home"));
  // Clearing goes through the same pause as typing, so the clock has to be advanced again before
  // the home list is requested.
  bar->clear();
  world().advance(SearchView::kDebounceSeconds);
  world().runUntilIdle();
  EXPECT_FALSE(screen->currentlySearching);
  EXPECT_TRUE(screen->loader->isAnimating());
  // The reply must be released before waiting: while it is held the feed stays in progress, and
  // waitLoaded() would run out its ten seconds and return false.
  service.release("home");
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(bar->text(), "");
  EXPECT_EQ(screen->tableView->tableFooterView(), screen->footerStackView);
  EXPECT_EQ(screen->feed->modules.size(), 8u);
}

TEST_F(VekTunesHomeTest, ASearchWithoutResultsNamesTheQueryUnderTheHeader) {
  open();
  type("zzqq");
  ASSERT_TRUE(waitLoaded());
  EXPECT_TRUE(screen->feed->modules.empty());
  ASSERT_TRUE(screen->emptyStateView);
  EXPECT_EQ(screen->tableView->tableFooterView(), screen->emptyStateView);
  // The label is held weakly by the view, hence the lock. The query stands on its own line after
  // the newline.
  EXPECT_EQ(screen->emptyStateView->topLabel.lock()->text(), "We searched near and far for\nzzqq");
  // One success comes from the home load in open() and the other from the search.
  EXPECT_EQ(storedEvents("iphone:success").size(), 2u) << "a search without results is a success";
}

TEST_F(VekTunesHomeTest, PullToRefreshDuringASearchReturnsToTheHomeListWithAnEmptyBar) {
  open();
  type("lan");
  ASSERT_TRUE(waitLoaded());
  // pull() reports whether the control took the gesture; were it refused, the checks below would
  // be looking at the old search state.
  ASSERT_TRUE(screen->tableView->refreshControl()->pull());
  EXPECT_FALSE(screen->currentlySearching);
  EXPECT_FALSE(screen->loader->isAnimating()) << "the control shows its own indicator";
  EXPECT_EQ(screen->headerView->searchView->searchBar->text(), "");
  // Waits on the refresh control rather than through waitLoaded(), since the control is what shows
  // this load's progress and it must also be seen to stop.
  ASSERT_TRUE(world().runUntil([&] { return !screen->refreshControl->isRefreshing(); }, std::chrono::seconds(10)));
  EXPECT_EQ(screen->feed->modules.size(), 8u);
  EXPECT_EQ(screen->tableView->tableFooterView(), screen->footerStackView);
}

TEST_F(VekTunesHomeTest, ANewerTextWhileASearchIsOutDropsTheOlderAnswer) {
  open();
  // The first search is never answered, so it is still out when the second text arrives.
  endpoint().script(SocketScript::withhold());
  type("lan");
  // Proves that the older request really is pending; otherwise the test would only show two
  // searches one after the other.
  ASSERT_TRUE(screen->feed->webSocketApiInProgress);
  auto bar = screen->headerView->searchView->searchBar;
  // Empties the bar without letting the pause pass, so the next text replaces lan instead of
  // following a search for an empty string.
  bar->setText("");
  type("zzqq");
  // Succeeds only if the in-progress flag is cleared although lan gets no answer, so the newer
  // search has to take over the feed's state and not wait behind the older one.
  ASSERT_TRUE(waitLoaded());
  EXPECT_TRUE(screen->feed->modules.empty()) << "the answer for the newest text";
  EXPECT_EQ(screen->emptyStateView->topLabel.lock()->text(), "We searched near and far for\nzzqq");
}

TEST_F(VekTunesHomeTest, AFailedLoadShowsTheErrorWithRefreshAndALaterSuccessHidesIt) {
  // The scripted failure serves one request. The refresh further down sends the same method again
  // and gets the normal eight modules.
  service.script("vektunepage.getHomepageData",
                 ScriptedReply::json({{"status", "failure"}, {"error", {{"msg", "Caller tunes are resting"}}}}));
  open();
  auto state = std::dynamic_pointer_cast<EmptyErrorState>(screen->errorState);
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->isHidden());
  EXPECT_EQ(state->title, "Oops! \xF0\x9F\x98\xAC");
  EXPECT_EQ(state->message, "No Response from Server") << "the message of a failure envelope's error";
  EXPECT_EQ(state->buttonLabel, "Refresh");
  // The header leaves the table along with the footer while the error shows, which is why the
  // recovery at the end checks that it has been put back.
  EXPECT_EQ(screen->tableView->tableHeaderView(), nullptr);
  EXPECT_EQ(screen->tableView->tableFooterView(), nullptr);
  EXPECT_EQ(storedEvents("iphone:failure").size(), 1u);

  // "Refresh" hides it and loads again with the loader.
  state->actionTapped();
  // The error view is hidden, not discarded, so the pointer held here stays valid and later checks
  // look at its hidden flag rather than for null.
  EXPECT_TRUE(state->isHidden());
  EXPECT_TRUE(screen->loader->isAnimating());
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(screen->feed->modules.size(), 8u);

  // A failure, then a pull to refresh that succeeds: the fresh list is not left under the error.
  service.script("vektunepage.getHomepageData", ScriptedReply::malformedJson());
  // The second failure is of another kind, a body that cannot be parsed, and comes from a reload
  // instead of a first load; both must lead to the same error state.
  screen->updateData(true);
  ASSERT_TRUE(waitLoaded());
  ASSERT_TRUE(screen->errorState && !screen->errorState->isHidden());
  screen->tableView->refreshControl()->pull();
  ASSERT_TRUE(world().runUntil([&] { return !screen->refreshControl->isRefreshing(); }, std::chrono::seconds(10)));
  world().runUntilIdle();
  EXPECT_TRUE(screen->errorState->isHidden());
  EXPECT_EQ(screen->tableView->tableHeaderView(), screen->headerView);
}

TEST_F(VekTunesHomeTest, SearchFailuresShowTheErrorStateAndAnEmptyTextLeavesIt) {
  struct Case {
    const char* what;
    SocketScript script;
    // Off by default, so just the case that gets no answer at all has to move the clock to the
    // time-out.
    bool timesOut = false;  // no answer: the request's time-out ends it
  };
  const std::vector<Case> cases = {
      {"failure envelope", SocketScript::withResp(Value{{"status", "failure"}, {"error", {{"msg", "no facets"}}}})},
      {"closed socket", SocketScript::closeConnection(1011, "gone")},
      {"a binary frame", SocketScript::raw(R"({"resp":"{}"})", true)},
      {"no answer", SocketScript::withhold(), true},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    endpoint().script(c.script);
    // Earlier cases have already sent messages, so the wait below needs a count relative to this
    // point.
    const std::size_t sent = endpoint().messageCount();
    type("lan");
    if (c.timesOut) {
      // The endpoint must have received the search before the clock is moved. The time-out then
      // ends a request that is truly out, and the loader can be checked as still running just
      // before it.
      EXPECT_TRUE(endpoint().waitForMessages(sent + 1, std::chrono::seconds(10)));
      world().runUntilIdle();
      EXPECT_TRUE(screen->loader->isAnimating());
      world().advance(VekTuneSocketFeed::kSocketRequestTimeoutSeconds);
      world().runUntilIdle();
    }
    // Records the failure and goes on instead of asserting, so that one broken case does not keep
    // the others from running.
    if (!waitLoaded() || !screen->errorState) {
      ADD_FAILURE() << "no error state";
      continue;
    }
    EXPECT_FALSE(screen->errorState->isHidden());
    EXPECT_EQ(screen->tableView->tableHeaderView(), nullptr);
    EXPECT_FALSE(screen->feed->webSocketApiInProgress) << "a later search is not refused";
    // Emptying the text hides it and reloads the home list.
    auto bar = screen->headerView->searchView->searchBar;
    bar->clear();
    world().advance(SearchView::kDebounceSeconds);
    world().runUntilIdle();
    EXPECT_TRUE(screen->errorState->isHidden());
    EXPECT_TRUE(waitLoaded());
    // Having the home list back also gives the next case the same starting state as the first.
    EXPECT_EQ(screen->feed->modules.size(), 8u);
  }
}

TEST_F(VekTunesHomeTest, LoadEventsNameTheMethodUsed) {
  open();
  type("lan");
  ASSERT_TRUE(waitLoaded());
  const auto successes = storedEvents("iphone:success");
  ASSERT_EQ(successes.size(), 2u);
  // In the order the loads happen: the home list over HTTP from open(), then the search over the
  // socket. Both share a context and differ only in the method name.
  const std::pair<const char*, const char*> expected[] = {{"vektunepage", "vektunepage.getHomepageData"},
                                                          {"vektunepage", "vektunepage.get"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const Value& botSrc = successes[i]["bot_src"];
    EXPECT_EQ(botSrc.value("context", ""), expected[i].first) << botSrc.dump();
    EXPECT_EQ(botSrc.value("contextId", ""), expected[i].second) << botSrc.dump();
    EXPECT_EQ(botSrc.value("screen_name", ""), "home_screen_vektunes");
  }
  const auto searches = storedEvents("iphone:get_autocomplete");
  // Just one such event is expected although two loads ran, so the home load must not record one.
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].value("query", ""), "lan");
}

TEST_F(VekTunesHomeTest, RowTapsAndLongPressesCarryTheQueryOnlyWhileSearchingAndTheModuleHeader) {
  open();
  // Keeps its own reference, because the search below replaces the feed's modules while the checks
  // at the end still read this one's items and header.
  const auto module = screen->feed->modules[0];
  screen->didSelectRowAt(1, module);
  screen->longPressAt(0, module);
  type("lan");
  ASSERT_TRUE(waitLoaded());
  const auto found = screen->feed->modules[0];
  screen->didSelectRowAt(0, found);

  const auto clicks = storedEvents("iphone:click;");
  ASSERT_EQ(clicks.size(), 2u);
  // The key must be missing altogether on the home list, not present with an empty value.
  EXPECT_FALSE(clicks[0].contains("query"));
  EXPECT_EQ(clicks[1].value("query", ""), "lan");
  const std::string entity = clicks[0]["bot_src"].dump();
  EXPECT_NE(entity.find(module->cellsData[1]->id), std::string::npos) << entity;
  EXPECT_NE(entity.find(module->header->title), std::string::npos) << "the module header is the section";
  const auto presses = storedEvents("iphone:long_press;");
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_FALSE(presses[0].contains("query"));
  // A tap on the home screen makes its item the screen's top source.
  EXPECT_NE(screen->topSrcData.dump().find(found->cellsData[0]->id), std::string::npos);
}

TEST_F(VekTunesHomeTest, RowsAreConfiguredForTheScreenAndTheirTapsReachIt) {
  open();
  auto row = std::dynamic_pointer_cast<VekTunesTableViewCell>(
      screen->tableView->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->module, screen->feed->modules[0]);
  EXPECT_EQ(row->parentVC.lock(), screen);
  EXPECT_EQ(row->query, "");
  auto header = std::dynamic_pointer_cast<VTModuleHeaderView>(screen->viewForHeader(*screen->tableView, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->header, screen->feed->modules[0]->header);
  // A tap on the row's second item, where it lies on screen.
  row->collectionView->layoutIfNeeded();
  // A cell exists only for an item that has been laid out, hence the layout pass just before.
  // Index 1 is used so that a tap wrongly reported as the first item would be noticed.
  auto item = row->collectionView->cellForItem(platform::IndexPath::forItem(1, 0));
  ASSERT_TRUE(item);
  // Converts the middle of the cell to window coordinates, which is what the touch helper is given
  // along with the window.
  const auto centre = item->convertPointTo({item->bounds().midX(), item->bounds().midY()}, nullptr);
  // Sends a touch through the window instead of calling didSelectRowAt, so the path from the item
  // through its row to the screen is covered as well.
  test::tap(*window, centre);
  world().runUntilIdle();
  const auto clicks = storedEvents("iphone:click;");
  ASSERT_FALSE(clicks.empty());
  EXPECT_NE(clicks.front()["bot_src"].dump().find(screen->feed->modules[0]->cellsData[1]->id), std::string::npos)
      << clicks.front().dump();

  // While searching, the rows carry the query.
  type("lan");
  ASSERT_TRUE(waitLoaded());
  // The search reloads the table, so the row is fetched anew; the earlier pointer may no longer be
  // the one on display.
  row = std::dynamic_pointer_cast<VekTunesTableViewCell>(screen->tableView->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->query, "lan");
}

// A list-layout module lays every item out in its row, however many: wherever the tab is
// scrolled, the row holds the cells of the items on screen (not one per item), each where the
// whole row's layout puts it, and a tap lands on the item drawn under it.
TEST_F(VekTunesHomeTest, ALongListModuleHoldsTheCellsOfAScreenWhereverTheTabIsScrolled) {
  open();
  auto module = std::make_shared<VekTuneModule>(
      "long", Value{{"title", "Trending"}, {"subtitle", ""}, {"scroll_type", "CELLS_STANDARD"}, {"position", 1}});
  Value items = Value::array();
  // At 45 points an item and 8 between, 3000 items make a row of 135000 + 23992 = 158992 points,
  // far more than the hundred screens required below.
  for (int i = 0; i < 3000; ++i) {
    items.push_back(Value{{"id", "long" + std::to_string(i)}, {"type", "song"}, {"title", "Song " + std::to_string(i)}});
  }
  module->setCellsData(items);
  screen->feed->modules = {module};
  // There is now a single section, so the offsets are cut to one to stay in step with the modules.
  screen->contentOffsets.assign(1, platform::Point{0, 0});
  platform::TableView& table = *screen->tableView;
  table.reloadData();
  nc->view()->layoutIfNeeded();
  const platform::CGFloat screenful = table.bounds().height();
  // The furthest offset at which the content still fills the table, so the last stop of the loop
  // shows the end of the list.
  const platform::CGFloat end = table.contentSize().height - screenful;
  ASSERT_GT(end, 100 * screenful);
  // Covers the top, a spot a few screens down, a spot far down that does not fall on a whole
  // screen, and the very end. Cells are thus reused both near to and far from where they were
  // first made.
  for (const platform::CGFloat at : {platform::CGFloat{0}, 3 * screenful, 40.5f * screenful, end}) {
    SCOPED_TRACE(at);
    table.setContentOffset({0, at});
    nc->view()->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<VekTunesTableViewCell>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
    if (!row) {
      ADD_FAILURE() << "no row";
      continue;
    }
    const auto shown = row->collectionView->indexPathsForVisibleItems();
    EXPECT_FALSE(shown.empty());
    // A table 667 points high shows about 13 items at 53 points each, so 40 leaves room for some
    // extra cells but would catch a row that holds all 3000.
    EXPECT_LE(shown.size(), 40u) << "cells of items off screen are held";
    for (const auto& path : shown) {
      const auto cell = row->collectionView->cellForItem(path);
      const auto placed = row->collectionView->layoutAttributesForItem(path);
      if (!cell || !placed) {
        ADD_FAILURE() << "item " << path.item() << " not placed";
        continue;
      }
      // Compares the drawn place, converted to the row's coordinates, with the frame in the whole
      // row's layout. However the collection view is moved or sized inside the row, the item must
      // not shift.
      EXPECT_EQ(cell->convertRectTo(cell->bounds(), row.get()), placed->frame) << path.item();
      // Both rectangles are in the table's coordinates, so this fails for a cell that is held but
      // lies wholly outside the visible part.
      EXPECT_TRUE(cell->convertRectTo(cell->bounds(), &table).intersects(table.bounds())) << path.item();
    }
  }
  // Scrolled back into the middle, a tap on the middle item shown reaches that item.
  table.setContentOffset({0, 40.5f * screenful});
  nc->view()->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<VekTunesTableViewCell>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  const auto shown = row->collectionView->indexPathsForVisibleItems();
  ASSERT_FALSE(shown.empty());
  // The middle entry is chosen because the first and last items shown may be cut off by the
  // table's edges, where their centre could lie out of reach of a tap.
  const platform::IndexPath middle = shown[shown.size() / 2];
  const auto cell = row->collectionView->cellForItem(middle);
  ASSERT_TRUE(cell);
  test::tap(*window, cell->convertPointTo({cell->bounds().midX(), cell->bounds().midY()}, nullptr));
  world().runUntilIdle();
  const auto clicks = storedEvents("iphone:click;");
  ASSERT_FALSE(clicks.empty());
  // The quotes are part of the text looked for, so the id must match as a whole: without the
  // closing one, long50 would also be found in long509.
  EXPECT_NE(clicks.back()["bot_src"].dump().find("\"long" + std::to_string(middle.item()) + "\""), std::string::npos)
      << middle.item() << ": " << clicks.back().dump();
}

TEST_F(VekTunesHomeTest, FooterActionsRecordTheirPositionsAndOpenTheirScreens) {
  open();
  screen->vekTuneQuickActionView->quickActionStackViewTapped();
  ASSERT_EQ(nc->viewControllers().size(), 2u);
  EXPECT_EQ(nc->topViewController()->title(), "Quick Action");
  // Pops without animation so that the stack is back to its root at once; the count of two after
  // the next push depends on it.
  nc->popToRoot(false);
  screen->searchMoreVekTuneView->searchMoreVekTuneButton->tap();
  ASSERT_EQ(nc->viewControllers().size(), 2u);
  auto request = std::dynamic_pointer_cast<VekTunesHomeVC>(nc->topViewController());
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->isRequestVekTuneVC);
  // The request screen is given its source when it is opened: the button that led to it and the
  // screen that button was on.
  EXPECT_EQ(request->topSrcData.value("entity_id", ""), "request_vektune");
  EXPECT_EQ(request->topSrcData.value("screen_name", ""), "home_screen_vektunes");

  const auto clicks = storedEvents("iphone:click;");
  ASSERT_EQ(clicks.size(), 2u);
  // The screen gives the module count (and one more); events count positions from 1.
  const std::size_t modules = screen->feed->modules.size();
  EXPECT_EQ(clicks[0]["bot_src"].value("entity_id", ""), "quick_action");
  // With the eight home modules, the quick action is recorded at position 9 and the request button
  // after it at 10, both as strings.
  EXPECT_EQ(clicks[0]["bot_src"].value("entity_pos", ""), std::to_string(modules + 1)) << clicks[0].dump();
  EXPECT_EQ(clicks[1]["bot_src"].value("entity_id", ""), "request_vektune");
  EXPECT_EQ(clicks[1]["bot_src"].value("entity_pos", ""), std::to_string(modules + 2));
}

TEST_F(VekTunesHomeTest, TheQuickActionShowsTheChosenOptionAndFollowsChanges) {
  open();
  // The last pair is an option outside the known range, which must fall back to the same text as
  // 0.
  const std::pair<int, const char*> cases[] = {{0, "None"}, {1, "Download"}, {2, "Like"}, {3, "Set VekTune"}, {7, "None"}};
  for (const auto& [option, text] : cases) {
    // The label is read straight after the setting changes, without running the loop, so the view
    // has to update within this call.
    Settings::setCellSecondOption(option);
    EXPECT_EQ(screen->vekTuneQuickActionView->currentQuickActionLabel->text(), text) << option;
  }
}

TEST_F(VekTunesHomeTest, TheFauxBarsDividerFadesInOverTheFirstTwelvePointsUnderIt) {
  open();
  auto bar = FauxNav::initInView(screen);
  ASSERT_TRUE(bar);
  bar->setFrame({0, 0, 375, 64});
  screen->fauxNav = bar;
  // The bar is 64 high, so at an offset of -64 the content just touches its lower edge. From there
  // the alpha is (offset + 64) / 12, held between 0 and 1: -58 gives 6 / 12 = 0.5 and -52 gives 12
  // / 12 = 1.
  const std::pair<double, double> cases[] = {{-100, 0}, {-64, 0}, {-58, 0.5}, {-52, 1}, {200, 1}};
  for (const auto& [offset, alpha] : cases) {
    screen->tableView->setContentOffset({0, static_cast<platform::CGFloat>(offset)});
    EXPECT_FLOAT_EQ(bar->bevel()->alpha(), alpha) << "offset " << offset;
  }
}

TEST_F(VekTunesHomeTest, EveryAppearancePostsHideTabAndIsAViewEvent) {
  int hides = 0;
  // Registered before open(), because open() already contains the first of the two appearances
  // counted.
  auto token = world().notifications().addObserver("com.dravolen.melvo.hideTab", nullptr,
                                                   [&](const platform::Notification&) { ++hides; });
  open();
  disappear();
  appear();
  EXPECT_EQ(hides, 2);
  EXPECT_EQ(storedEvents("iphone:view;").size(), 2u);
  // Unlike the notice and the view event, the question to the host is tied to loading the view, so
  // a second appearance must not repeat it.
  EXPECT_EQ(host->currentTuneAsks, 1) << "asked once, when the view loaded";
}

TEST_F(VekTunesHomeTest, TheBackButtonHandsTheScreenToTheHost) {
  open();
  screen->dismissVC();
  ASSERT_EQ(host->dismissed.size(), 1u);
  // The host must be handed this very screen, so the pointers are compared; the flag beside it is
  // false because going back is not a close.
  EXPECT_EQ(host->dismissed[0].first, screen.get());
  EXPECT_FALSE(host->dismissed[0].second);
}

}  // namespace
}  // namespace melvo::test
