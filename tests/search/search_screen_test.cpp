// The search screen through the production composition against the local service: the
// debounce and the answer cache, which replies are accepted, the result sections, the
// overlays with their events, and the two requests the screen must not disturb or repeat.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/module_sections.h"
#include "dialogs/app_alert.h"
#include "foundation/disk_cache.h"
#include "foundation_ui/text_measure.h"
#include "melvo/localservice/websocket_endpoint.h"
#include "playback/player_logic.h"
#include "platform/net/http_client.h"
#include "platform/ui/button.h"
#include "search_fixture.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "support/under_bars.h"

namespace melvo::test {
namespace {

// Hands the screen a reply of `answer` for "ab" at `time`, its results table's change records
// and errors cleared first, and lays the window out; answers the results table.
platform::TableView& showReplyOnCleanTable(SearchVC& search, platform::Window& window, double time,
                                           const Value& answer) {
  auto& table = *search.searchTable;
  table.clearRowAnimations();
  table.clearErrors();
  Value reply = socketReply(time, "ab", answer);
  search.handleResponse(reply);
  window.layoutIfNeeded();
  return table;
}

TEST_F(SearchTest, TheFieldSitsInTheShownNavigationBar) {
  EXPECT_FALSE(nc->isNavigationBarHidden());
  EXPECT_FALSE(nc->navigationBar().isHidden());
  ASSERT_TRUE(search->searchBar);
  EXPECT_EQ(search->navigationItem().titleView(), search->searchBar->getWrapper());
  EXPECT_EQ(search->searchBar->delegate(), search);
  EXPECT_TRUE(search->searchBar->isFirstResponder()) << "the keyboard comes up on the first appearance";
  EXPECT_EQ(MelvoSDKDelegate::doorway().currentTab, RootTabSearch);
}

TEST_F(SearchTest, OneRequestPerPauseAndAnsweredTextsComeFromTheCache) {
  const std::size_t before = socketMessages();
  type("h");
  advance(0.1);
  type("a");
  advance(0.1);
  type("r");
  advance(0.29);
  EXPECT_EQ(socketMessages(), before) << "nothing before the pause";
  // The token carries the monotonic time replies are ordered by; search_client_ts the wall time.
  const double sentAt = world().clock().now() + 0.01;
  const double orderedAt = world().clock().monotonic() + 0.01;
  advance(0.01);
  ASSERT_TRUE(waitForSocketMessages(before + 1));
  ASSERT_TRUE(waitForAnswer());
  const auto sent = service.webSocket().messages().back();
  EXPECT_EQ(sent.apiMethod, "autocomplete.get");
  EXPECT_EQ(sent.query.at("query"), "har");
  char token[64];
  std::snprintf(token, sizeof token, "%f:har", orderedAt);
  EXPECT_EQ(sent.token.value_or(""), token);
  EXPECT_EQ(std::atoll(sent.query.at("search_client_ts").c_str()), static_cast<long long>(sentAt * 1000));
  EXPECT_TRUE(sent.binary);
  advance(1);
  EXPECT_EQ(socketMessages(), before + 1) << "one message in all";
  EXPECT_TRUE(search->searchTableShowing());
  const auto answered = sectionTitles();
  EXPECT_FALSE(answered.empty());

  // Emptying the field brings the empty state back; the same text again (pasted: typed letter by
  // letter, the pause started by "ha" would still send it when it ends) shows at once from the
  // cache and sends nothing.
  DiskCache::current().waitUntilIdle();
  bar().clear();
  world().runUntilIdle();
  EXPECT_FALSE(search->searchTableShowing());
  ASSERT_TRUE(bar().replace({0, 0}, "har"));
  world().runUntilIdle();
  EXPECT_TRUE(search->searchTableShowing());
  EXPECT_EQ(sectionTitles(), answered);
  EXPECT_TRUE(search->overlayView->isHidden());
  advance(1);
  EXPECT_EQ(socketMessages(), before + 1);
}

TEST_F(SearchTest, TheSearchKeyDuringThePauseSendsTheTextOnce) {
  const std::size_t before = socketMessages();
  type("harbour");
  bar().tapSearchButton();
  world().runUntilIdle();
  ASSERT_TRUE(waitForSocketMessages(before + 1));
  advance(1);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(socketMessages(), before + 1) << "the debounce was stopped by the immediate search";
}

TEST_F(SearchTest, AKeystrokeLeavesTheApplicationsOtherRequestsRunning) {
  localservice::ScriptedReply held;
  held.heldUntil = "launch";
  service.script("app.getLaunchData", held);
  std::string status;
  auto token = world().notifications().addObserver("fetchHomePageStatus", nullptr, [&](const auto& n) {
    const std::string s = Util::checkAndReturnString(Util::get(n.userInfo, "status"));
    if (s != "fetching") status = s;
  });
  DataManager::sharedManager().fetchHomepageData();
  ASSERT_GT(platform::HttpClient::shared().activeCount(), 0u) << "the launch fetch is in flight";
  type("x");
  service.release("launch");
  ASSERT_TRUE(waitFor([&] { return !status.empty(); }));
  EXPECT_EQ(status, "success") << "the launch fetch in flight was not cancelled";
}

struct AcceptanceCase {
  const char* name;
  const char* typed;        // the text in the field when the reply arrives
  double shownTime;         // a reply already shown at this time (0: none)
  double replyTime;
  const char* replyQuery;
  bool shown;
};

TEST_F(SearchTest, WhichRepliesAreShown) {
  const AcceptanceCase cases[] = {
      {"an answer for a prefix of the text", "abc", 0, 100, "ab", true},
      {"an answer for the whole text", "abc", 0, 100, "abc", true},
      {"an answer for a longer text after shortening", "ab", 0, 100, "abc", false},
      {"an older token after a newer one", "abc", 200, 100, "abc", false},
      {"the same time as the one shown", "abc", 100, 100, "abc", true},
      {"a query with a colon", "a:b c", 0, 100, "a:b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar().setText(c.typed);
    search->hideError();
    search->loadedSearchTime = 0;
    search->setGroupData(Value::array());
    if (c.shownTime > 0) {
      Value first = socketReply(c.shownTime, c.replyQuery, songsAnswer({"old"}));
      search->handleResponse(first);
    }
    Value reply = socketReply(c.replyTime, c.replyQuery, songsAnswer({"new"}));
    search->handleResponse(reply);
    const bool showsNew = !search->sections().empty() &&
                          Util::checkAndReturnString(Util::get(search->sections()[0]["contents"][0], "id")) == "new";
    EXPECT_EQ(showsNew, c.shown);
  }
}

TEST_F(SearchTest, TheResultsStartBelowTheSearchField) {
  // The results table lies from the wrapper's height down, under the navigation bar holding
  // the field: its "Songs" header and first row start below the bar.
  bar().setText("ab");
  search->loadedSearchTime = 0;
  auto& table = showReplyOnCleanTable(*search, *window, 100, songsAnswer({"s1", "s2"}));
  ASSERT_TRUE(search->searchTableShowing());
  auto& navBar = nc->navigationBar();
  const platform::CGFloat barBottom = navBar.convertRectTo(navBar.bounds(), nullptr).maxY();
  auto header = table.headerView(0);
  ASSERT_TRUE(header);
  EXPECT_GE(header->convertRectTo(header->bounds(), nullptr).minY() + 0.5f, barBottom);
  EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
}

// Typing on mostly narrows the same answer: only the result rows whose item changed are made
// again, rows are added or taken at a section's end (the others keep their cells), the first
// answer reloads the table, and the main table under the results shows no rows meanwhile.
TEST_F(SearchTest, TypingOnRemakesOnlyTheResultRowsThatChanged) {
  using Change = platform::TableRowAnimationRecord::Change;
  const struct {
    const char* name;
    std::vector<std::string> ids;
    bool wholeReload;
    std::vector<long> remade;  // the rows made again when not the whole table
    std::vector<long> added;
    std::vector<long> taken;
  } steps[] = {
      {"the first answer", {"s1", "s2", "s3"}, true, {}, {}, {}},
      {"one row changed", {"s1", "s2", "s4"}, false, {2}, {}, {}},
      {"nothing changed", {"s1", "s2", "s4"}, false, {}, {}, {}},
      {"two rows changed", {"s5", "s2", "s6"}, false, {0, 2}, {}, {}},
      {"a row more", {"s5", "s2", "s6", "s7"}, false, {}, {3}, {}},
      {"two rows fewer, one changed", {"s8", "s2"}, false, {0}, {}, {2, 3}},
  };
  bar().setText("ab");
  search->loadedSearchTime = 0;
  double time = 100;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto& table = showReplyOnCleanTable(*search, *window, time++, songsAnswer(step.ids));
    EXPECT_TRUE(search->searchTableShowing());
    EXPECT_EQ(table.lastError(), "");
    EXPECT_EQ(search->mainTable->numberOfSections(), 0);
    const long rows = table.numberOfRows(0);
    EXPECT_EQ(rows, static_cast<long>(step.ids.size()));
    for (std::size_t r = 0; r < step.ids.size() && static_cast<long>(r) < rows; ++r) {
      auto cell = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(platform::IndexPath::forRow(static_cast<long>(r), 0)));
      if (!cell) {
        ADD_FAILURE() << "no cell in row " << r;
        continue;
      }
      EXPECT_EQ(Util::checkAndReturnString(Util::get(cell->getMediaData(), "id")), step.ids[r]);
    }
    std::vector<long> remade, added, taken;
    for (const auto& record : table.rowAnimations()) {
      auto& into = record.change == Change::ReloadRows ? remade : record.change == Change::InsertRows ? added : taken;
      EXPECT_TRUE(record.change == Change::ReloadRows || record.change == Change::InsertRows ||
                  record.change == Change::DeleteRows);
      for (const auto& path : record.rows) into.push_back(path.row());
    }
    if (step.wholeReload) {
      EXPECT_TRUE(table.rowAnimations().empty());
    } else {
      EXPECT_EQ(remade, step.remade);
      EXPECT_EQ(added, step.added);
      EXPECT_EQ(taken, step.taken);
    }
  }
  // Emptying the field brings the main table's rows back.
  bar().clear();
  world().runUntilIdle();
  EXPECT_FALSE(search->searchTableShowing());
  EXPECT_EQ(search->mainTable->numberOfSections(), static_cast<long>(search->sections().size()));
}

// Sections that come, go or change their header on the way keep no stale row: each cell on show
// is the new answer's item at its place.
TEST_F(SearchTest, ResultSectionsThatComeGoOrChangeShowTheNewAnswersRows) {
  using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
  const auto answerOf = [](const Groups& groups) {
    Value modules = Value::array();
    Value answer = Value::object();
    int position = 1;
    for (const auto& [source, ids] : groups) {
      modules.push_back(Value{{"source", source},
                              {"position", position++},
                              {"scroll_type", "cells_standard"},
                              {"title", "Title " + source},
                              {"subtitle", ""}});
      Value items = Value::array();
      for (const auto& id : ids) items.push_back(songRecord(id, "Song " + id));
      answer[source] = std::move(items);
    }
    answer["modules"] = std::move(modules);
    return answer;
  };
  using Change = platform::TableRowAnimationRecord::Change;
  const struct {
    const char* name;
    Groups groups;
    std::vector<Change> changes;  // none: the table was reloaded
  } steps[] = {
      {"two sections", {{"songs", {"a1", "a2"}}, {"albums", {"b1"}}}, {}},
      {"the second taken", {{"songs", {"a1", "a2"}}}, {Change::DeleteSections}},
      {"a section added, a row changed",
       {{"songs", {"a1", "a3"}}, {"albums", {"b2", "b3"}}},
       {Change::InsertSections, Change::ReloadRows}},
      {"the first section another one", {{"albums", {"b2", "b3"}}}, {Change::DeleteSections, Change::ReloadSections}},
      {"another one again, a section added",
       {{"songs", {"a1"}}, {"videos", {"c1", "c2", "c3"}}},
       {Change::InsertSections, Change::ReloadSections}},
  };
  bar().setText("ab");
  search->loadedSearchTime = 0;
  double time = 100;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto& table = showReplyOnCleanTable(*search, *window, time++, answerOf(step.groups));
    EXPECT_TRUE(search->searchTableShowing());
    EXPECT_EQ(table.lastError(), "");
    std::vector<Change> changes;
    for (const auto& record : table.rowAnimations()) changes.push_back(record.change);
    EXPECT_EQ(changes, step.changes);
    const long sections = table.numberOfSections();
    EXPECT_EQ(sections, static_cast<long>(step.groups.size()));
    for (std::size_t s = 0; s < step.groups.size() && static_cast<long>(s) < sections; ++s) {
      const auto& ids = step.groups[s].second;
      EXPECT_EQ(Util::checkAndReturnString(Util::get(search->sections()[s], "title")), "Title " + step.groups[s].first);
      const long rows = table.numberOfRows(static_cast<long>(s));
      EXPECT_EQ(rows, static_cast<long>(ids.size()));
      for (std::size_t r = 0; r < ids.size() && static_cast<long>(r) < rows; ++r) {
        const auto path = platform::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s));
        auto cell = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(path));
        if (!cell) {
          ADD_FAILURE() << "no cell at " << path.description();
          continue;
        }
        EXPECT_EQ(Util::checkAndReturnString(Util::get(cell->getMediaData(), "id")), ids[r]) << path.description();
      }
    }
  }
}

// A row kept from an earlier answer still marks the song playing now: when another song plays
// between two answers, the rows of the song playing then and now are made again.
TEST_F(SearchTest, RowsOfTheSongPlayingThenAndNowAreMadeAgainBetweenAnswers) {
  bar().setText("ab");
  search->loadedSearchTime = 0;
  double time = 100;
  auto& table = *search->searchTable;
  const auto answer = [&](const std::vector<std::string>& ids) {
    table.clearRowAnimations();
    Value reply = socketReply(time++, "ab", songsAnswer(ids));
    search->handleResponse(reply);
    window->layoutIfNeeded();
    std::vector<long> remade;
    for (const auto& record : table.rowAnimations()) {
      for (const auto& path : record.rows) remade.push_back(path.row());
    }
    return remade;
  };
  const auto marked = [&](long row) {
    auto cell = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(platform::IndexPath::forRow(row, 0)));
    return cell && cell->getNowPlaying();
  };
  const auto play = [&](const std::string& id) {
    PlayerLogic::singleton().playSongs(Value::array({songRecord(id, "Song " + id)}), 0, nullptr, {});
    world().runUntilIdle();
    return MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
  };
  const std::vector<std::string> ids = {"s1", "s2", "s3"};
  answer(ids);
  ASSERT_EQ(play("s2"), "s2");
  EXPECT_EQ(answer(ids), std::vector<long>{1});
  EXPECT_TRUE(marked(1));
  ASSERT_EQ(play("s3"), "s3");
  EXPECT_EQ(answer(ids), (std::vector<long>{1, 2}));
  EXPECT_FALSE(marked(1));
  EXPECT_TRUE(marked(2));
  EXPECT_TRUE(answer(ids).empty()) << "nothing changed since";
}

// An answer whose text or value equals the one shown keeps the rows shown; the rows always show
// the answer to the text in the field, whatever came in between: an answer kept for a shorter
// text, the empty state while the field was empty, or a reply whose text is that of an answer
// shown earlier.
TEST_F(SearchTest, RowsShowTheAnswerForTheFieldWhateverWasShownBefore) {
  const struct {
    const char* name;
    const char* text;                 // the field's text, as if typed
    std::vector<std::string> reply;   // the reply's rows; none: the field's change shows the rows
    std::vector<std::string> shown;   // the rows on show; none: the results do not show
  } steps[] = {
      {"a first answer", "a", {"s1", "s2"}, {"s1", "s2"}},
      {"another answer", "ab", {"s3", "s4"}, {"s3", "s4"}},
      {"the answer kept for the shorter text", "a", {}, {"s1", "s2"}},
      {"a reply of the text shown before the kept one", "ac", {"s3", "s4"}, {"s3", "s4"}},
      {"the same reply again", "acd", {"s3", "s4"}, {"s3", "s4"}},
      {"the field emptied", "", {}, {}},
      {"the reply shown last, after the empty state", "ad", {"s3", "s4"}, {"s3", "s4"}},
      {"an answer of the same shape", "ade", {"s1", "s2"}, {"s1", "s2"}},
  };
  // Recent searches give the empty state rows of its own.
  search->addToRecentSearches(songRecord("r1", "Song r1"));
  search->addToRecentSearches(songRecord("r2", "Song r2"));
  search->loadedSearchTime = 0;
  double time = 100;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    bar().setText(step.text);
    search->textDidChange(bar(), step.text);
    if (!step.reply.empty()) {
      Value reply = socketReply(time++, step.text, songsAnswer(step.reply));
      search->handleResponse(reply);
    }
    world().runUntilIdle();
    window->layoutIfNeeded();
    if (step.shown.empty()) {
      EXPECT_FALSE(search->searchTableShowing());
      EXPECT_FALSE(search->sections().empty()) << "the empty state has rows";
      continue;
    }
    EXPECT_TRUE(search->searchTableShowing());
    auto& table = *search->searchTable;
    if (table.numberOfSections() != 1 || table.numberOfRows(0) != static_cast<long>(step.shown.size())) {
      ADD_FAILURE() << table.numberOfSections() << " sections, not one of " << step.shown.size() << " rows";
      continue;
    }
    for (std::size_t r = 0; r < step.shown.size(); ++r) {
      auto cell = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(platform::IndexPath::forRow(static_cast<long>(r), 0)));
      if (!cell) {
        ADD_FAILURE() << "no cell in row " << r;
        continue;
      }
      EXPECT_EQ(Util::checkAndReturnString(Util::get(cell->getMediaData(), "id")), step.shown[r]);
      EXPECT_EQ(Util::checkAndReturnString(Util::get(search->sections()[0]["contents"][r], "id")), step.shown[r]);
    }
  }
}

// Every frame that answers a waiting search ends it, with the answer or with "no results": a
// frame that is a JSON object but no usable answer, or a connection the service closes, must not
// leave the spinner turning.
TEST_F(SearchTest, EveryFrameShapeEndsTheWaitingSearch) {
  struct Case {
    const char* name;
    std::optional<localservice::SocketScript> script;  // none: the service's own answer
    bool answer;
  };
  const std::string answerText = songsAnswer({"x"}).dump();
  const Case cases[] = {
      {"an object without an action", localservice::SocketScript::raw(R"({"a":1})"), false},
      {"the service's error for an unknown method",
       localservice::SocketScript::raw(R"({"action":"error","resp":"Unknown method"})"), false},
      {"another action", localservice::SocketScript::raw(Value{{"action", "other"}, {"resp", answerText},
                                                               {"token", "1.0:harbour"}}.dump()), false},
      {"an answer that is a number", localservice::SocketScript::withResp(5), false},
      {"an answer that is not a dictionary", localservice::SocketScript::withResp("[1,2]"), false},
      {"a token without a colon", localservice::SocketScript::raw(Value{{"action", "search"}, {"resp", answerText},
                                                                        {"token", "12.5harbour"}}.dump()), false},
      {"a token whose time is no number", localservice::SocketScript::raw(Value{{"action", "search"},
                                                                                {"resp", answerText},
                                                                                {"token", "soon:harbour"}}.dump()),
       false},
      {"an answer without a token", localservice::SocketScript::raw(Value{{"action", "search"},
                                                                           {"resp", answerText}}.dump()),
       false},
      {"a text frame that is not UTF-8",
       localservice::SocketScript::raw(std::string("{\"action\":\"search\",\"resp\":\"\xC3\x28\"}")), false},
      {"the service closing the connection", localservice::SocketScript::closeConnection(1011, "gone"), false},
      {"the service's answer", std::nullopt, true},  // last: an answer is kept for its text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.script) service.webSocket().script(*c.script);
    bar().setText("");
    search->loadedSearchTime = 0;
    type("harbour");
    advance(0.3);
    if (!waitForAnswer()) {
      ADD_FAILURE() << "the spinner still turns";
      continue;
    }
    EXPECT_FALSE(search->acSpinner->isAnimating());
    EXPECT_EQ(WebSocketMelvo::sharedManager().socketTimeOutTimer(), nullptr);
    if (c.answer) {
      EXPECT_EQ(overlayText(), "");
      EXPECT_FALSE(search->sections().empty());
    } else {
      EXPECT_EQ(overlayText(),
                "We searched near and far for\n\"harbour\"\n\nCan't find any results.\nTry another spelling or different "
                "terms.");
    }
  }
}

TEST_F(SearchTest, TheAnswerToAnEarlierQueryLeavesTheNewerOneWaiting) {
  bar().setText("abc");
  search->loadedSearchTime = 0;
  // Asked for another text: it does not end the search of "abc", which still waits for its own.
  Value earlier = socketReply(1.0, "xyz", songsAnswer({"x"}));
  EXPECT_FALSE(search->handleResponse(earlier));
  EXPECT_EQ(overlayText(), "");
  // An answer that is not a dictionary is a failure, and replies of requests sent before it
  // are dropped.
  Value broken{{"action", "search"}, {"resp", "[1,2]"}, {"token", "1.0:abc"}};
  EXPECT_TRUE(search->handleResponse(broken));
  EXPECT_EQ(overlayText(), "We searched near and far for\n\"abc\"\n\nCan't find any results.\nTry another spelling or different terms.");
  Value late = socketReply(world().clock().monotonic() - 1, "abc", songsAnswer({"late"}));
  EXPECT_FALSE(search->handleResponse(late));
  EXPECT_FALSE(overlayText().empty()) << "a reply to a request sent before the failure is dropped";
}

// The wall clock set back or forward while the app runs (a time-zone or network time correction)
// changes nothing for search: the pause before a request, the matching of its answer and the
// request's time-out all go by the monotonic clock.
TEST_F(SearchTest, AWallClockSetBackOrForwardLeavesSearchAlone) {
  const struct {
    const char* name;
    double shift;
    const char* text;
  } steps[] = {
      {"set back an hour", -3600, "harbour"},
      {"set back a day", -86400, "tavi"},
      {"set forward two days", 2 * 86400, "harb"},
      {"set back again", -3600, "ta"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t before = socketMessages();
    bar().setText("");
    world().runUntilIdle();
    type(step.text);
    advance(0.2);
    world().shiftWallClock(step.shift);
    advance(0.09);
    EXPECT_EQ(socketMessages(), before) << "the pause is 0.3 s of monotonic time";
    advance(0.01);
    ASSERT_TRUE(waitForSocketMessages(before + 1));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(overlayText(), "");
    EXPECT_FALSE(search->sections().empty());
    EXPECT_FALSE(search->acSpinner->isAnimating());
    EXPECT_EQ(WebSocketMelvo::sharedManager().socketTimeOutTimer(), nullptr);
  }
  // A request left unanswered ends after 30 s of monotonic time, wherever the wall clock went.
  const std::size_t before = socketMessages();
  service.webSocket().script(localservice::SocketScript::withhold());
  bar().setText("");
  type("silent");
  advance(0.3);
  ASSERT_TRUE(waitForSocketMessages(before + 1));
  world().shiftWallClock(-86400);
  advance(29.5);
  EXPECT_TRUE(search->acSpinner->isAnimating());
  EXPECT_EQ(overlayText(), "");
  world().shiftWallClock(2 * 86400);
  advance(0.5);
  EXPECT_FALSE(search->acSpinner->isAnimating());
  EXPECT_NE(overlayText(), "");
}

TEST_F(SearchTest, ResultSectionsSkipEmptyAndClientModulesAndFollowModulesWithTheirShowMoreRow) {
  bar().setText("q");
  Value answer{
      {"modules",
       Value::array({Value{{"source", "albums"}, {"position", 2}, {"scroll_type", "cells_standard"}, {"title", "Albums"},
                           {"showMore", {{"type", "album"}, {"params", {{"type", "albums"}}}}}},
                     Value{{"source", "songs"}, {"position", 1}, {"scroll_type", "cells_standard"}, {"title", "Songs"}},
                     Value{{"source", "empty"}, {"position", 0}, {"scroll_type", "cells_standard"}, {"title", "Empty"}},
                     Value{{"source", "Client"}, {"position", 0}, {"scroll_type", "cells_standard"}, {"title", "Mine"}},
                     Value{{"source", "api"}, {"position", 0}, {"source_api", "true"}, {"title", "Api"}},
                     Value{{"source", "playlists"}, {"position", 3}, {"scroll_type", "cells_standard"},
                           {"title", "Playlists"}}})},
      {"albums", Value::array({Value{{"id", "a1"}, {"type", "album"}, {"title", "Album"}}})},
      {"songs", Value::array({songRecord("s1")})},
      {"empty", Value::array()},
      {"Client", Value::array({songRecord("c1")})},
      {"api", Value::array({songRecord("p1")})},
      {"playlists", Value::array({Value{{"id", "p9"}, {"type", "playlist"}, {"title", "List"}}})}};
  search->parseResults(&answer, "q", false);
  EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Songs", "Albums", "", "Playlists"}));
  const Value& more = search->sections()[2];
  EXPECT_EQ(more["type"], 111);
  EXPECT_EQ(more["sec_id"], "albums");
  EXPECT_EQ(more["sec_pos"], "0") << "albums came first in the answer";
  EXPECT_EQ(more["contents"][0]["title"], "More Albums");
  EXPECT_EQ(search->sections()[0]["sec_pos"], "1");

  // Only modules without items, or of the client: no results.
  Value none{{"modules", Value::array({Value{{"source", "CLIENT"}, {"position", 1}, {"title", "Mine"}},
                                       Value{{"source", "songs"}, {"position", 2}, {"title", "Songs"}}})},
             {"CLIENT", Value::array({songRecord("c1")})}};
  search->parseResults(&none, "q", false);
  EXPECT_EQ(overlayText(), "We searched near and far for\n\"q\"\n\nCan't find any results.\nTry another spelling or different terms.");
  EXPECT_FALSE(retryShown());
}

TEST_F(SearchTest, OverlaysForBlankQueriesAndFailures) {
  // Spaces only: nothing is sent; the no-results overlay names the spaces, without Retry.
  const std::size_t before = socketMessages();
  bar().setText("   ");
  bar().tapSearchButton();
  world().runUntilIdle();
  EXPECT_EQ(overlayText(), "We searched near and far for\n\"   \"\n\nCan't find any results.\nTry another spelling or different terms.");
  EXPECT_FALSE(retryShown());
  EXPECT_EQ(countEvents("iphone:search:no_results:ui:view;|q:   ;"), 1);
  advance(1);
  EXPECT_EQ(socketMessages(), before);

  // No network: "Having trouble connecting." with Retry; Retry on an emptied field asks for a
  // query.
  platform::Reachability::shared().setStatus(platform::ReachabilityStatus::NotReachable);
  world().runUntilIdle();
  bar().setText("abc");
  search->handleFailure(std::nullopt);
  EXPECT_EQ(overlayText(), "Having trouble connecting.\n\nPlease try again.");
  EXPECT_TRUE(retryShown());
  EXPECT_EQ(countEvents("iphone:search:no_network:ui:view;|q:abc;"), 1);
  bar().setText("");
  search->errorRetry->tap();
  world().runUntilIdle();
  EXPECT_EQ(AppAlert::getSingleton().titleStr.string(), "Please enter a query.");
  EXPECT_EQ(countEvents("iphone:search:no_network:retry::click;|q:;"), 1);

  // Online again with an empty field: the generic failure with Retry.
  platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
  world().runUntilIdle();
  search->handleFailure(std::nullopt);
  EXPECT_EQ(overlayText(), "Oops! Something went wrong.\n\nPlease try again.");
  EXPECT_TRUE(retryShown());
}

// A pasted text of any length: the field keeps its first 256 characters (one change, one
// request after the pause), and the no-results message that quotes it reads whole in the overlay
// under the field.
TEST_F(SearchTest, ALongQueryIsCutToTheFieldsLengthAndItsNoResultsMessageReadsWhole) {
  const std::string pasted = std::string(1 << 20, 'q');
  EXPECT_EQ(bar().insertText(pasted), SearchField::kMaximumQueryLength);
  world().runUntilIdle();
  EXPECT_EQ(bar().text(), std::string(SearchField::kMaximumQueryLength, 'q'));
  EXPECT_EQ(bar().insertText("more"), 0u) << "full";
  search->showNoResults();
  ASSERT_FALSE(overlayText().empty());
  const auto& label = *search->errorLabel;
  const float height = Util::multilineAttributedStringHeight(label.attributedText(), label.bounds().width());
  EXPECT_LE(height, label.bounds().height()) << "the message's first line is cut under the field";
  // A deep link's query is the field's too.
  search->searchFromDeepLink(std::string(1000, 'd'));
  EXPECT_EQ(search->currentSearchString, std::string(SearchField::kMaximumQueryLength, 'd'));
}

TEST_F(SearchTest, ADroppedConnectionShowsNoResultsForTheText) {
  service.webSocket().script(localservice::SocketScript::dropConnection());
  type("harbour");
  advance(0.3);
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(overlayText().rfind("We searched near and far for\n\"harbour\"", 0), 0u) << overlayText();
}

TEST_F(SearchTest, ConsoleTextIsNeverSearched) {
  const std::size_t before = socketMessages();
  for (const char* text : {">>", ">> server", ">"}) {
    bar().setText("");
    type(text);
    advance(1);
    EXPECT_FALSE(search->searchTableShowing()) << text;
  }
  EXPECT_EQ(socketMessages(), before);
  // One ">" followed by more is searched like any text.
  bar().setText("");
  type(">a");
  advance(0.3);
  EXPECT_TRUE(waitForSocketMessages(before + 1));
}

TEST_F(SearchTest, TheAnswerCacheIsEmptiedBySuccessfulHomeFetches) {
  Util::saveDataToDisk(SearchVC::kAnswerCacheFile, "abc", songsAnswer({"s1"}));
  DiskCache::current().waitUntilIdle();
  ASSERT_TRUE(Util::loadDataFromDisk(SearchVC::kAnswerCacheFile, "abc"));
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "failure"}});
  EXPECT_TRUE(Util::loadDataFromDisk(SearchVC::kAnswerCacheFile, "abc"));
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "success"}});
  EXPECT_FALSE(Util::loadDataFromDisk(SearchVC::kAnswerCacheFile, "abc"));
}

}  // namespace
}  // namespace melvo::test
