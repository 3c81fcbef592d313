// The single-source list page against the local service: the request of each source and its
// page size, paging (replace on the first page, append later, a short or empty page ends), the
// episode order tabs (replace, persist, no mixing with a late reply of the old order), failed
// pages, and the follow flag of its rows.
#include <gtest/gtest.h>

#include "detail/detail_fixture.h"
#include "detail/list_table_vc.h"
#include "foundation/page_sizes.h"
#include "platform/storage/user_defaults.h"
#include "shell/segment_tabs.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Tests here share one path: script the service if the default answers won't do, open a page on
// the navigation stack, wait with answered(), then compare the page's rows with the requests the
// service recorded.
class ListTableTest : public DetailTest {
 protected:
  // Ids and titles carry the same running index, so songs(100, 2) gives "Track 100" and "Track
  // 101". Passing separate ranges for separate replies lets a test tell from a title which reply a
  // row came from.
  static Value songs(int from, int count) {
    Value out = Value::array();
    for (int i = from; i < from + count; ++i) {
      out.push_back(detailSong("t" + std::to_string(i), "Track " + std::to_string(i)));
    }
    return out;
  }
  // Lists travel under "results"; the "no results" failure below is a well-formed reply that lacks
  // this key.
  static Value results(const Value& items) { return Value{{"results", items}}; }

  // The source, entity type, id and order are set before the push and before view(), so the first
  // request already carries them. An empty sortOrder leaves the choice to the page. The page may
  // still be fetching when this returns, so callers that expect a reply go on to answered().
  std::shared_ptr<ListTableVC> open(std::int32_t source, std::int32_t entityType, const std::string& id,
                                    const std::string& sortOrder = "") {
    auto page = ListTableVC::create();
    page->sourceType = source;
    page->entityType = entityType;
    page->entityId = id;
    page->sortOrder = sortOrder;
    // The same text is expected back unchanged as the "params" parameter of the search request.
    if (source == ListTableVC::kSourceSearch) page->searchParams = R"({"type":"songs"})";
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }
  // A finished fetch is not the same as a successful one: isFetching is false after a failed reply
  // too. Callers therefore look at errorState and the entities as well.
  bool answered(const std::shared_ptr<ListTableVC>& page) {
    return waitFor([&] { return !page->isFetching; });
  }
  // Drags the table a point past its end (a list shorter than the page bounces).
  void scrollToEnd(ListTableVC& page) {
    auto& table = *page.mainTable;
    // Rows added by the last reply count in contentSize only once the table is laid out.
    table.layoutIfNeeded();
    // This is negative when the content is shorter than the table: 300 points of rows in a 600
    // point table give -300, which the next line clamps to 0, for a target of 1.
    const double end = table.contentSize().height - table.bounds().size.height;
    auto target = static_cast<platform::CGFloat>(std::max(end, 0.0) + 1);
    // Setting the offset the table already has would be no movement. With 1000 points of content
    // in a 600 point table the first drag goes to 401 and a repeated one to 402. This matters
    // after a failed page, when the content height has not changed.
    if (table.contentOffset().y == target) target += 1;  // a second drag from where the first ended
    table.setContentOffset({0, target});
    world().runUntilIdle();
  }
  std::vector<std::string> titles(const ListTableVC& page) {
    std::vector<std::string> out;
    // A row without a title gives an empty string, so it still takes its place in the comparison.
    for (const auto& item : page.getEntities()) out.push_back(item.value("title", ""));
    return out;
  }
  // Gives one entry per request, in the order they arrived, so the result shows both how many were
  // sent and which pages they asked for. A request lacking the parameter shows up as "?" instead
  // of being skipped.
  std::vector<std::string> asked(const char* method, const char* key = "p") {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor(method)) out.push_back(r.param(key).value_or("?"));
    return out;
  }
};

TEST_F(ListTableTest, EachSourceAsksItsMethodWithItsPageSize) {
  // The grid size is read from the same function at run time, so the channel and show cases follow
  // it, while search is held to a fixed 20.
  const std::string grid = std::to_string(Util_n::getItemsPerFetchForGrid());
  struct Case {
    const char* name;
    std::int32_t source;
    std::int32_t entityType;
    std::string id;
    const char* method;
    std::map<std::string, std::string> params;
  };
  // The show case opens with no order and still expects "asc" to be sent. The channel case expects
  // entity type 10 to go out as the word "songs".
  const Case cases[] = {
      {"search: 20 a page",
       ListTableVC::kSourceSearch,
       10,
       "light",
       ListTableVC::kSearchMoreMethod,
       {{"p", "1"}, {"n", "20"}, {"query", "light"}, {"params", R"({"type":"songs"})"}}},
      {"channel songs: the grid size",
       ListTableVC::kSourceChannel,
       10,
       "5800001",
       ListTableVC::kChannelMethod,
       {{"p", "1"}, {"n", grid}, {"channel_id", "5800001"}, {"entity_type", "songs"}}},
      {"show episodes: the grid size, the order settled to asc",
       ListTableVC::kSourceShow,
       40,
       "7710001",
       ListTableVC::kShowEpisodesMethod,
       {{"p", "1"}, {"n", grid}, {"show_id", "7710001"}, {"sort_order", "asc"}, {"season_number", "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count of exactly one request below holds per case, so requests of the previous page must
    // not be left in the record.
    service.clearRequests();
    auto page = open(c.source, c.entityType, c.id);
    ASSERT_TRUE(answered(page));
    const auto requests = service.requestsFor(c.method);
    ASSERT_EQ(requests.size(), 1u);
    for (const auto& [key, value] : c.params) EXPECT_EQ(requests[0].param(key).value_or("<none>"), value) << key;
    EXPECT_FALSE(page->getEntities().empty());
    EXPECT_FALSE(page->errorState != nullptr);
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(ListTableTest, ASourceWithoutARequestShowsTheEmptyState) {
  service.clearRequests();
  // Nothing is waited for after this: the empty state has to be there as soon as open() returns,
  // because no reply will come to trigger it.
  auto page = open(30, 10, "4510001");
  EXPECT_TRUE(page->errorState != nullptr);
  for (const char* method : {ListTableVC::kChannelMethod, ListTableVC::kSearchMoreMethod,
                             ListTableVC::kShowEpisodesMethod}) {
    EXPECT_TRUE(asked(method).empty()) << method;
  }
  EXPECT_TRUE(page->getEntities().empty());
}

TEST_F(ListTableTest, PagesAppendUntilAShortOrEmptyPage) {
  // A page counts as full at this size, so the cases are built from it; 3 and 5 stand for short
  // pages.
  const int n = Util_n::getItemsPerFetchForGrid();
  struct Case {
    const char* name;
    std::vector<int> pageSizes;  // what the service answers, page by page
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"a short second page ends", {n, 3}, {"1", "2"}},
      {"a full page then an empty one ends", {n, 0}, {"1", "2"}},
      {"a short first page asks nothing more", {5}, {"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    service.clearRequests();
    // Serves as the next first index and, after the loop, as the total. For {n, 3} the replies
    // hold songs 0 to n-1 and n to n+2, from ends at n+3, and the last title must be "Track n+2".
    int from = 0;
    // The replies are queued before the page opens, because opening it already sends the first
    // request.
    for (int size : c.pageSizes) {
      service.script(ListTableVC::kChannelMethod, ScriptedReply::json(results(songs(from, size))));
      from += size;
    }
    auto page = open(ListTableVC::kSourceChannel, 10, "5800001");
    ASSERT_TRUE(answered(page));
    // Scrolls once per scripted page, which is one scroll more than the later pages need. For {n,
    // 3} the first scroll fetches page 2 and the second must send nothing; for {5} the single
    // scroll must send nothing.
    for (std::size_t i = 1; i < c.pageSizes.size() + 1; ++i) {
      scrollToEnd(*page);
      ASSERT_TRUE(answered(page));
    }
    EXPECT_EQ(asked(ListTableVC::kChannelMethod), c.asked);
    EXPECT_TRUE(page->endReached);
    const auto shown = page->getEntities();
    ASSERT_EQ(static_cast<int>(shown.size()), from);
    EXPECT_EQ(shown.back().value("title", ""), "Track " + std::to_string(from - 1));
    // The table's rows must match the entities exactly, with no extra row left at the bottom once
    // the end is reached.
    EXPECT_EQ(page->numberOfRows(*page->mainTable, 0), from);
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(ListTableTest, FailedPages) {
  const int n = Util_n::getItemsPerFetchForGrid();
  struct Case {
    const char* name;
    ScriptedReply failure;
  };
  // The three failures break at different depths: no answer at all, a body that cannot be parsed,
  // and valid JSON without the list.
  const Case cases[] = {
      {"dropped connection", ScriptedReply::dropConnection()},
      {"not JSON", ScriptedReply::malformedJson()},
      {"no results", ScriptedReply::json(Value{{"status", "failure"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first page: the empty state, nothing to play.
    service.clearScripts();
    service.script(ListTableVC::kChannelMethod, c.failure);
    auto first = open(ListTableVC::kSourceChannel, 10, "5800001");
    ASSERT_TRUE(answered(first));
    EXPECT_TRUE(first->errorState != nullptr);
    EXPECT_TRUE(first->getEntities().empty());
    nc->pop(false);
    world().runUntilIdle();
  }
  // A later page that fails keeps the list and is asked for again at the next scroll.
  service.clearScripts();
  service.clearRequests();
  // The first reply must be a full page, or the list would end there and the failing second reply
  // would never be requested.
  service.script(ListTableVC::kChannelMethod, ScriptedReply::json(results(songs(0, n))));
  service.script(ListTableVC::kChannelMethod, ScriptedReply::malformedJson());
  service.script(ListTableVC::kChannelMethod, ScriptedReply::json(results(songs(n, 2))));
  auto page = open(ListTableVC::kSourceChannel, 10, "5800001");
  ASSERT_TRUE(answered(page));
  scrollToEnd(*page);
  ASSERT_TRUE(answered(page));
  EXPECT_EQ(static_cast<int>(page->getEntities().size()), n);
  EXPECT_FALSE(page->errorState != nullptr);
  // The failed page added no rows, so this scroll aims at the same end as the last one.
  scrollToEnd(*page);
  ASSERT_TRUE(answered(page));
  // Page 2 appears twice because a failure must not move the page number on; had it done so, the
  // third request would ask for "3" and the songs of page 2 would be missing from the list.
  EXPECT_EQ(asked(ListTableVC::kChannelMethod), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_EQ(static_cast<int>(page->getEntities().size()), n + 2);
}

TEST_F(ListTableTest, EpisodeOrderReplacesTheListAndIsKeptPerShow) {
  const std::string key = ListTableVC::episodeSortOrderKey("7710001");
  // The literal is spelled out because orders are stored under this name; a changed key would no
  // longer find the orders already saved.
  EXPECT_EQ(key, "kEpisodeSortOrder_7710001");
  auto page = open(ListTableVC::kSourceShow, 40, "7710001", "asc");
  ASSERT_TRUE(answered(page));
  ASSERT_TRUE(page->sortTabs);
  ASSERT_EQ(page->sortTabs->tabs().size(), 2u);
  EXPECT_EQ(page->sortTabs->tabs()[0]->titleForState(0).value_or(""), "Oldest");
  EXPECT_EQ(page->sortTabs->getSelectedTab(), 0u);
  const auto ascending = titles(*page);
  // With a single episode the reversed list would equal the original, and the comparison below
  // would prove nothing.
  ASSERT_GT(ascending.size(), 1u);

  service.clearRequests();
  page->sortTabs->tabs()[0]->tap();  // the tab already selected
  world().runUntilIdle();
  EXPECT_TRUE(service.requestsFor(ListTableVC::kShowEpisodesMethod).empty());

  page->sortTabs->tabs()[1]->tap();
  ASSERT_TRUE(answered(page));
  EXPECT_EQ(asked(ListTableVC::kShowEpisodesMethod, "sort_order"), std::vector<std::string>{"desc"});
  // A new order starts again at page 1, since page numbers of one order mean nothing in the other.
  EXPECT_EQ(asked(ListTableVC::kShowEpisodesMethod), std::vector<std::string>{"1"});
  auto descending = titles(*page);
  std::reverse(descending.begin(), descending.end());
  // Equality also shows that the old rows were replaced: appended rows would make the list twice
  // as long.
  EXPECT_EQ(descending, ascending);
  EXPECT_EQ(platform::UserDefaults::standard().string(key).value_or(""), "desc");
  nc->pop(false);
  world().runUntilIdle();

  // Opened again without an order: the stored one, with its tab selected.
  service.clearRequests();
  // No order is passed, so "desc" can come only from what the tab tap stored.
  auto again = open(ListTableVC::kSourceShow, 40, "7710001");
  ASSERT_TRUE(answered(again));
  EXPECT_EQ(asked(ListTableVC::kShowEpisodesMethod, "sort_order"), std::vector<std::string>{"desc"});
  EXPECT_EQ(again->sortOrder, "desc");
}

TEST_F(ListTableTest, AReplyOfTheOldOrderIsDroppedAfterASortChange) {
  // The replies use separate index ranges and sizes (3 old, 2 new, 4 on opening), so both the
  // count and the titles tell which reply is showing.
  const Value oldOrder = results(songs(0, 3));
  const Value newOrder = results(songs(100, 2));
  service.script(ListTableVC::kShowEpisodesMethod, ScriptedReply::json(results(songs(50, 4))));
  // Replies go out in the order scripted: the opening request takes the four songs, the page 2
  // request takes this held one, and the sort change takes the third.
  service.script(ListTableVC::kShowEpisodesMethod, ScriptedReply::json(oldOrder).holdUntil("old"));
  service.script(ListTableVC::kShowEpisodesMethod, ScriptedReply::json(newOrder));
  auto page = open(ListTableVC::kSourceShow, 40, "7710001", "asc");
  ASSERT_TRUE(answered(page));
  // A page of the ascending order is in flight when the order changes.
  page->page = 2;
  // The four songs of the opening reply are a short page and ended the list, so the end is undone
  // by hand to put page 2 in flight.
  page->endReached = false;
  page->fetchDataForPage(2);
  // The held reply must be taken by the page 2 request. Changing the order before that request has
  // arrived could give the held reply to the new order instead.
  ASSERT_TRUE(waitFor([&] { return service.requestsFor(ListTableVC::kShowEpisodesMethod).size() == 2; }));
  page->sortBy("desc");
  // Two rows can come only from the new order's reply, so it has been applied while the old one is
  // still held.
  ASSERT_TRUE(waitFor([&] { return page->getEntities().size() == 2; }));
  service.release("old");
  // Gives the released reply time to reach the page; checking at once would pass even if it were
  // about to be applied.
  settle();
  EXPECT_EQ(titles(*page), (std::vector<std::string>{"Track 100", "Track 101"}));
  // Dropping the late reply must not leave the page marked as fetching.
  EXPECT_FALSE(page->isFetching);
}

TEST_F(ListTableTest, FollowUpdatesSetTheFlagOfArtistAndUserRows) {
  // One row for each kind: an artist, a user, and an episode, which must not take the flag.
  const Value rows = Value::array({Value{{"id", "4510001"}, {"type", "artist"}, {"title", "Tavi Ormond"}},
                                   Value{{"id", "u1"}, {"type", "user"}, {"title", "Someone"}},
                                   Value{{"id", "e1"}, {"type", "episode"}, {"title", "Episode"}}});
  service.script(ListTableVC::kSearchMoreMethod, ScriptedReply::json(results(rows)));
  auto page = open(ListTableVC::kSourceSearch, 30, "o");
  ASSERT_TRUE(answered(page));
  struct Case {
    const char* name;
    Value info;
    // The flag is text, "true" or "false"; an empty string means that the row has no such key yet.
    std::vector<std::string> flags;  // "is_followed" of the three rows after it
  };
  // The cases run in order on one page and build on each other. The artist's "true" from the first
  // is still expected in the second, and "false", "true", "" after the third must survive the last
  // three, which change nothing.
  const Case cases[] = {
      {"an artist followed",
       {{"status", "success"}, {"type", "follow"}, {"personType", "artist"}, {"typeID", "4510001"}},
       {"true", "", ""}},
      {"a user followed",
       {{"status", "success"}, {"type", "follow"}, {"personType", "user"}, {"typeID", "u1"}},
       {"true", "true", ""}},
      {"the artist unfollowed",
       {{"status", "success"}, {"type", "unfollow"}, {"personType", "artist"}, {"typeID", "4510001"}},
       {"false", "true", ""}},
      {"another person type leaves the row",
       {{"status", "success"}, {"type", "follow"}, {"personType", "show"}, {"typeID", "e1"}},
       {"false", "true", ""}},
      {"an id not in the list",
       {{"status", "success"}, {"type", "follow"}, {"personType", "artist"}, {"typeID", "nobody"}},
       {"false", "true", ""}},
      {"a failure changes nothing",
       {{"status", "failure"}, {"type", "follow"}, {"personType", "user"}, {"typeID", "u1"}, {"reason", "No"}},
       {"false", "true", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world().notifications().post(kFollowUpdateNotification, nullptr, c.info);
    world().runUntilIdle();
    std::vector<std::string> flags;
    for (const auto& row : page->getEntities()) flags.push_back(row.value("is_followed", ""));
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace
}  // namespace melvo::test
