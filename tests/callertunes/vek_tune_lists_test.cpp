// The caller-tune list pages (trending, requested) and the view-all routing of VekTuneUtil,
// through the production composition against the local service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "callertunes/vek_tune_lists.h"
#include "callertunes/vek_tune_util.h"
#include "content/vek_tune.h"
#include "detail/list_table_vc.h"
#include "foundation_ui/inline_tags.h"
#include "platform/ui/label.h"
#include "support/under_bars.h"
#include "vek_tunes_home_fixture.h"

namespace melvo::test {
namespace {

using std::chrono::seconds;

// Opens the lists through VekTuneUtil, as a tile on the tab would, then shows the pushed page by
// hand and compares its rows with the requests the local service recorded.
class VekTuneListsTest : public VekTunesHomeTest {
 protected:
  // A view-all tile of the kind tapped on the tab while it shows `query` (searching when set).
  void tapViewAll(const Value& item, const std::optional<std::string>& query = std::nullopt) {
    // The screen's search flag and the query passed below are kept in step; a call without a query
    // also clears a flag left by an earlier tap.
    screen->currentlySearching = query.has_value();
    VekTuneUtil::loadView(ContentType::more, item, nullptr, -1, screen, nullptr, query);
    // Lets the push finish, so that top() and the stack's size can be read straight after the tap.
    world().runUntilIdle();
  }

  // Gives null when the page on top is of another class, so callers assert the result before using
  // it.
  template <class Page>
  std::shared_ptr<Page> top() {
    return std::dynamic_pointer_cast<Page>(nc->topViewController());
  }

  // Shows the page (loading its view) and waits until `done` holds.
  template <class Page, class Done>
  bool showAndWait(const std::shared_ptr<Page>& page, Done done) {
    page->view()->setFrame({0, 0, 375, 667});
    // The begin and end pair takes the page through a full, unanimated appearance without a real
    // transition.
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    // The result is kept before the remaining work is drained: it tells whether the condition was
    // met within ten seconds of the test clock, whatever happens afterwards.
    const bool ok = world().runUntil(done, seconds(10));
    world().runUntilIdle();
    return ok;
  }

  // The picture name of the first badge in a text; "" without one.
  static std::string badge(const platform::AttributedString& text) {
    for (const auto& run : text.runs()) {
      // Runs without an attachment, or whose attachment has no image, are passed over, so plain
      // text before the badge does no harm.
      if (run.attributes.attachment && run.attributes.attachment->image) return run.attributes.attachment->image->name();
    }
    return {};
  }

  // Counts the first section only. That section and its "contents" must exist even when no row has
  // arrived: the test with unreadable replies expects 0 from here, not a missing key.
  static std::size_t rows(const Value& dataArray) { return dataArray.at(0).at("contents").size(); }

  // Keeps the order in which the messages were recorded, so index 0 is the first page asked for
  // and the page numbers can be checked in turn.
  std::vector<localservice::RecordedSocketMessage> messagesOf(const std::string& method) {
    std::vector<localservice::RecordedSocketMessage> out;
    for (auto& m : endpoint().messages()) {
      if (m.apiMethod == method) out.push_back(m);
    }
    return out;
  }
};

TEST(VekTuneListTexts, TitlesAreCutAtTenCharactersAndBadgesFollowTheCode) {
  // Ten or more characters are cut to the first nine plus " ...". The limit is on the character
  // count, not on the length of the result: the ten of "abcdefghij" become thirteen.
  EXPECT_EQ(vek_tune_lists::shortenedTitle("abcdefghijk"), "abcdefghi ...");
  EXPECT_EQ(vek_tune_lists::shortenedTitle("abcdefghij"), "abcdefghi ...");
  EXPECT_EQ(vek_tune_lists::shortenedTitle("abcdefghi"), "abcdefghi");
  // Characters, not bytes: nine accented letters stay whole.
  EXPECT_EQ(vek_tune_lists::shortenedTitle("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");

  struct Case {
    Value record;
    int tag;
  };
  // The code may come as text or as a number: "1234" and 1234 both count as live. Zero, empty
  // text, letters, a missing code and a missing "more_info" all fall back to requested.
  const std::vector<Case> cases = {
      {{{"more_info", {{"vcode", "1234"}}}}, InlineTagNowLive},
      {{{"more_info", {{"vcode", 1234}}}}, InlineTagNowLive},
      {{{"more_info", {{"vcode", "0"}}}}, InlineTagRequested},
      {{{"more_info", {{"vcode", ""}}}}, InlineTagRequested},
      {{{"more_info", {{"vcode", "abc"}}}}, InlineTagRequested},
      {{{"more_info", Value::object()}}, InlineTagRequested},
      {Value::object(), InlineTagRequested},
  };
  // The record is printed on failure, since the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(MediaCellVektune::statusTag(c.record), c.tag) << c.record.dump();
}

TEST_F(VekTuneListsTest, ViewAllTilesOfTheTabOpenTheirListsByKindAndSearch) {
  open();
  struct Case {
    const char* type;
    std::optional<std::string> query;
    const char* title;  // nullptr: nothing opens
    const char* className;
  };
  // The same "Other" tile opens nothing without a search and a song list with one. The list's
  // title is then built from the query and not from the tile's own "More": the eleven letters of
  // "abcdefghijk" give "abcdefghi ... Songs".
  const std::vector<Case> cases = {
      {"TrendingVekTune", std::nullopt, "Trending VekTunes", "VekTuneTrendingViewController"},
      {"RequestedVekTunes", std::nullopt, "Requested VekTunes", "RequestedVekTunesListVC"},
      {"Other", std::nullopt, nullptr, nullptr},
      {"Other", std::string("abcdefghijk"), "abcdefghi ... Songs", "VekTuneTrendingViewController"},
      {"Other", std::string("abc"), "abc Songs", "VekTuneTrendingViewController"},
  };
  for (const auto& c : cases) {
    // Back to the root before each tap, so that a stack of two means this tile pushed exactly one
    // page.
    nc->popToRoot(false);
    tapViewAll(Value{{"type", c.type}, {"title", "More"}}, c.query);
    if (!c.title) {
      EXPECT_EQ(nc->viewControllers().size(), 1u) << c.type;
      continue;
    }
    ASSERT_EQ(nc->viewControllers().size(), 2u) << c.type;
    EXPECT_STREQ(nc->topViewController()->className(), c.className);
    auto page = nc->topViewController();
    // Loads the view before the title is read, so a title set during loading is seen too.
    page->view();
    EXPECT_EQ(page->title(), c.title);
  }
}

TEST_F(VekTuneListsTest, TheRequestScreensViewAllOpensTheSongSearchListWithItsParams) {
  // With this argument the tab opens as the request screen, where an "Other" tile leads to
  // ListTableVC instead of the trending page.
  open(true);
  tapViewAll(Value{{"type", "Other"}}, std::string("abc"));
  EXPECT_EQ(nc->viewControllers().size(), 1u) << "nothing to page without params";

  tapViewAll(Value{{"type", "Other"}, {"params", {{"type", "songs"}}}}, std::string("abcdefghijk"));
  auto list = top<ListTableVC>();
  ASSERT_TRUE(list);
  // Only the title is shortened; entityId below keeps the whole query, because a cut one would
  // search for something else.
  EXPECT_EQ(list->title(), "abcdefghi ... songs");
  EXPECT_EQ(list->entityId, "abcdefghijk");
  // The tile's params are handed on as compact JSON text, not as an object.
  EXPECT_EQ(list->searchParams, R"({"type":"songs"})");
  EXPECT_EQ(list->sourceType, ListTableVC::kSourceSearch);
  EXPECT_EQ(list->entityType, 10);
  EXPECT_EQ(list->viewType(), 120);
}

TEST_F(VekTuneListsTest, TheTrendingPageAsksForItsFirstPageOnceAndPagesToAnEmptyEnd) {
  open();
  // Drops whatever the tab sent while opening, so the message counts below belong to the page
  // alone.
  endpoint().clearRecords();
  tapViewAll(Value{{"type", "TrendingVekTune"}});
  auto page = top<VekTuneTrendingViewController>();
  ASSERT_TRUE(page);
  // Both halves are needed: no request is out before the first one is sent either, so the wait
  // also demands rows.
  ASSERT_TRUE(showAndWait(page, [&] { return !page->requestOut() && rows(page->dataArray) > 0; }));
  EXPECT_FALSE(page->actInd->isAnimating());
  EXPECT_EQ(page->viewType(), 120);
  EXPECT_EQ(page->getScreenName(), "trending_vektune_page_screen");

  // The connection opened after the request was handed over: one first page, not two.
  auto asked = messagesOf("vektunepage.getMoreTrendingSongs");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query["p"], "1");
  EXPECT_EQ(asked[0].query["n"], "10");
  EXPECT_EQ(rows(page->dataArray), 10u);
  EXPECT_EQ(page->mainTable->numberOfRows(0), 10);
  // Each trending song carries its tune, as the same song does on the caller-tune page: the two
  // never disagree on whether it has one.
  for (const Value& song : page->dataArray.at(0).at("contents")) {
    EXPECT_TRUE(SongUtil::isVekTuneAvailable(song)) << song.value("id", "");
  }

  // The catalogue has 15: the second page adds 5, the third none and ends paging.
  page->fetchDataForPage(0);
  page->fetchDataForPage(0);  // one at a time
  ASSERT_TRUE(world().runUntil([&] { return !page->requestOut(); }, seconds(10)));
  // The second page brought 5 of the 10 asked for. A short page does not end paging; only the
  // empty third one does.
  EXPECT_EQ(rows(page->dataArray), 15u);
  page->fetchDataForPage(0);
  ASSERT_TRUE(world().runUntil([&] { return !page->requestOut(); }, seconds(10)));
  EXPECT_TRUE(page->endReached);
  EXPECT_FALSE(page->isFetching);
  page->fetchDataForPage(0);
  // Nothing is expected to go out here, so there is no condition to wait for; the world is simply
  // run until it has no work left.
  world().runUntilIdle();
  asked = messagesOf("vektunepage.getMoreTrendingSongs");
  // Five attempts, three messages: the first page on showing, then pages 2 and 3. The doubled call
  // while page 2 was out and the call after the end sent nothing.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].query["p"], "2");
  EXPECT_EQ(asked[2].query["p"], "3");
}

TEST_F(VekTuneListsTest, TheSearchListSendsItsQueryAndALostConnectionLetsTheSamePageBeAskedAgain) {
  open();
  endpoint().clearRecords();
  tapViewAll(Value{{"type", "Other"}}, std::string("a"));
  auto page = top<VekTuneTrendingViewController>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(showAndWait(page, [&] { return !page->requestOut() && rows(page->dataArray) > 0; }));
  // Remembered instead of written as a number: the test needs the count to stay the same, not to
  // be a certain size.
  const std::size_t first = rows(page->dataArray);
  auto asked = messagesOf("vektunepage.getMoreSongs");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query["query"], "a");

  // The next page's answer never comes: the connection drops.
  endpoint().script(localservice::SocketScript::dropConnection());
  page->fetchDataForPage(0);
  ASSERT_TRUE(world().runUntil([&] { return !page->isFetching; }, seconds(10)));
  // The two flags are checked apart, because either one left set could block the retry below.
  EXPECT_FALSE(page->requestOut());
  EXPECT_EQ(rows(page->dataArray), first);

  page->fetchDataForPage(0);
  ASSERT_TRUE(world().runUntil([&] { return !page->requestOut(); }, seconds(10)));
  asked = messagesOf("vektunepage.getMoreSongs");
  // Page 1, page 2 lost with the connection, page 2 again. The page number must therefore advance
  // on an answer and not on sending, or the lost page would be skipped.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].query["p"], "2");
  EXPECT_EQ(asked[2].query["p"], "2");
}

// The trending list pushed on the tab's stack starts its first rows below the navigation bar.
TEST_F(VekTuneListsTest, TheTrendingListsFirstRowsStartBelowTheBar) {
  open();
  tapViewAll(Value{{"type", "TrendingVekTune"}});
  auto page = top<VekTuneTrendingViewController>();
  ASSERT_TRUE(page);
  // More than one row, because rows 0 and 1 are both measured below.
  ASSERT_TRUE(showAndWait(page, [&] { return !page->requestOut() && rows(page->dataArray) > 1; }));
  window->layoutIfNeeded();
  // From here on this local name hides the fixture's top(), so the page has to be fetched before
  // it.
  const platform::CGFloat top = contentTop(*window, nc.get());
  // A precondition: if the content began at the safe area there would be no bar to hide the rows,
  // and the loop below would prove little.
  ASSERT_GT(top, window->windowSafeAreaInsets().top) << "the list shows the navigation bar";
  auto& table = *page->mainTable;
  for (long row : {0L, 1L}) {
    // Converted to window coordinates, so that it can be compared with the content top.
    const auto rect = table.convertRectTo(table.rectForRow(platform::IndexPath::forRow(row, 0)), nullptr);
    // Half a point of tolerance absorbs rounding in the layout.
    EXPECT_GE(rect.minY() + 0.5f, top) << "row " << row;
  }
  EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
}

TEST_F(VekTuneListsTest, UnreadableTrendingRepliesAddNothingAndPagingGoesOn) {
  open();
  // Three ways to be unreadable: text that does not parse, a valid value that is no object, and a
  // string that merely contains JSON. The last one is built as a string Value and is not parsed
  // into an object.
  const std::vector<localservice::SocketScript> scripts = {
      localservice::SocketScript::raw("not json"),
      localservice::SocketScript::withResp(Value(42)),
      localservice::SocketScript::withResp(Value(R"({"status":"success"})")),
  };
  for (const auto& script : scripts) {
    nc->popToRoot(false);
    // Scripted before the tile is tapped, since showing the page sends its first request and the
    // reply must be waiting by then.
    endpoint().script(script);
    tapViewAll(Value{{"type", "TrendingVekTune"}});
    auto page = top<VekTuneTrendingViewController>();
    ASSERT_TRUE(page);
    // No rows will come, so the wait looks only at the request being over.
    ASSERT_TRUE(showAndWait(page, [&] { return !page->requestOut(); }));
    EXPECT_EQ(rows(page->dataArray), 0u);
    EXPECT_FALSE(page->isFetching);
    // An unreadable reply must not be taken for an empty page: that would set endReached, and the
    // list could never load more.
    EXPECT_FALSE(page->endReached);
    EXPECT_FALSE(page->actInd->isAnimating());
  }
}

TEST_F(VekTuneListsTest, TheRequestedListPagesByFiveWithBadgesAndRetriesAFailedPage) {
  open();
  tapViewAll(Value{{"type", "RequestedVekTunes"}});
  auto list = top<RequestedVekTunesListVC>();
  ASSERT_TRUE(list);
  ASSERT_TRUE(showAndWait(list, [&] { return !list->isFetching; }));
  EXPECT_EQ(list->getScreenName(), "requested_vektune_page_screen");
  // This list's requests are read from the service's request records and not from the socket
  // endpoint the trending page uses.
  auto asked = service.requestsFor("vektune.vekTuneRequestStatus");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query["p"], "1");
  EXPECT_EQ(asked[0].query["n"], "5");
  ASSERT_EQ(rows(list->dataArray), 5u);

  // The table has to be laid out before cellForRow can hand back its visible cells.
  list->mainTable->layoutIfNeeded();
  auto first = std::dynamic_pointer_cast<MediaCellVektune>(list->mainTable->cellForRow(platform::IndexPath::forRow(0, 0)));
  auto second = std::dynamic_pointer_cast<MediaCellVektune>(list->mainTable->cellForRow(platform::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->reuseIdentifier(), "MC_Song-ReqVekTune");
  // The local service makes every third request live.
  EXPECT_EQ(badge(first->detailTextLabel()->attributedText()), "Tag Now Live");
  EXPECT_EQ(badge(second->detailTextLabel()->attributedText()), "Tag Requested");

  // A failed page and an error envelope: a toast, and the same page is asked for again.
  const std::vector<ScriptedReply> failures = {ScriptedReply::htmlErrorPage(503),
                                               ScriptedReply::json({{"status", "failure"}})};
  for (const auto& failure : failures) {
    // Removes the toast of the round before, so the one found below was raised by this failure.
    clearToast();
    service.script("vektune.vekTuneRequestStatus", failure);
    list->fetchDataForPage(0);
    ASSERT_TRUE(world().runUntil([&] { return !list->isFetching; }, seconds(10)));
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->type, AppAlertError);
    EXPECT_EQ(rows(list->dataArray), 5u);
  }
  list->fetchDataForPage(0);
  ASSERT_TRUE(world().runUntil([&] { return !list->isFetching; }, seconds(10)));
  EXPECT_EQ(rows(list->dataArray), 10u);
  asked = service.requestsFor("vektune.vekTuneRequestStatus");
  // Page 1, two failed tries at page 2 and the one that worked, which is why entries 1 to 3 all
  // carry "2".
  ASSERT_EQ(asked.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(asked[i].query["p"], "2");

  // 15 records: the fourth page is empty and ends paging.
  for (int i = 0; i < 2; ++i) {
    // The first round fetches page 3 with the last five records, the second the empty page 4.
    list->fetchDataForPage(0);
    ASSERT_TRUE(world().runUntil([&] { return !list->isFetching; }, seconds(10)));
  }
  EXPECT_TRUE(list->endReached);
  list->fetchDataForPage(0);
  // Read without running the world in between: a refused fetch must not even raise the flag.
  EXPECT_FALSE(list->isFetching);
  // The four from before plus pages 3 and 4; the call after the end added none.
  EXPECT_EQ(service.requestsFor("vektune.vekTuneRequestStatus").size(), 6u);
}

}  // namespace
}  // namespace melvo::test
