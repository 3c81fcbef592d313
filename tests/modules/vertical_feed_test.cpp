// The vertical grid feed against the local service: which method it calls and with what, the
// category and view-more variants, the item list of a reply, and the replies it drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_fixture.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Records the feed's outcomes and layout changes, as the grid screen would get them.
class RecordingGrid final : public VerticalFeedProtocol {
 public:
  void didFetchSuccessfully(const Value&) override { outcomes.push_back("success"); }
  // The prefix lets a test recognise a failure without knowing its message.
  void didFail(const MelvoError& error, const Value&) override { outcomes.push_back("fail: " + error.message()); }
  void updatedScrollType() override { ++layoutChanges; }
  std::vector<std::string> outcomes;
  int layoutChanges = 0;
};

class VerticalFeedTest : public GridTest {
 protected:
  // Makes a feed of the given class and connects it to the recording screen. A null feed is passed
  // on as it is, for the caller to check. The screen is attached after the feed is made, so
  // layoutChanges counts only what happens from then on.
  template <class Feed = VerticalFeed>
  std::shared_ptr<Feed> feedOf(const Value& data) {
    auto feed = VerticalFeed::make<Feed>(&data);
    if (feed) {
      // The same screen fills both roles, fetch outcomes through one pointer and layout changes
      // through the other. The first is weak, and the fixture's own pointer keeps the screen
      // alive.
      feed->delegate = std::weak_ptr<ApiProtocol>(std::static_pointer_cast<VerticalFeedProtocol>(screen));
      feed->verticalFeedDelegate = screen;
    }
    return feed;
  }
  // The count is a running total since the list was last cleared, not the number of new outcomes:
  // a test waiting for its second fetch asks for 2.
  bool outcomes(std::size_t count) {
    return waitFor([&] { return screen->outcomes.size() >= count; });
  }
  static ScriptedReply reply(const char* json) { return ScriptedReply::json(Value::parse(json)); }

  std::shared_ptr<RecordingGrid> screen = std::make_shared<RecordingGrid>();
};

// Both a null pointer and a value that is not a dictionary give no feed, for the derived class as
// well.
TEST_F(VerticalFeedTest, NoDictionaryNoFeed) {
  EXPECT_EQ(VerticalFeed::make(nullptr), nullptr);
  const Value text = "grid";
  EXPECT_EQ(VerticalFeed::make(&text), nullptr);
  EXPECT_EQ(VerticalFeed::make<CategoryApi>(&text), nullptr);
}

TEST_F(VerticalFeedTest, MethodChoice) {
  struct Case {
    const char* name;
    const char* data;
    const char* query;  // typed into the search, "" for none
    const char* method;
  };
  // The order the rows pin down: a search with a query goes first, then the source if there are
  // tags, then "api", then "source". An "api" of the wrong type still counts as present, so 7
  // gives an empty method and the source is not tried.
  const Case cases[] = {
      {"api before source", R"({"api":"grid.a","source":"grid.s"})", "", "grid.a"},
      {"source alone", R"({"source":"grid.s"})", "", "grid.s"},
      {"api not a string hides source", R"({"api":7,"source":"grid.s"})", "", ""},
      {"nothing", R"({"title":"x"})", "", ""},
      {"tags take the source", R"({"api":"grid.a","source":"grid.s","tags":[{"name":"A"}]})", "", "grid.s"},
      {"search while a query is set",
       R"({"api":"grid.a","source":"grid.s","tags":[],"search_api":"grid.q","search_param":{}})", "lan", "grid.q"},
      {"search without a query", R"({"api":"grid.a","search_api":"grid.q"})", "", "grid.a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto feed = feedOf(Value::parse(c.data));
    ASSERT_TRUE(feed);
    // Only the row whose data has a "search_api" sets a query, since searchApi is dereferenced
    // here without a check.
    if (*c.query != '\0') feed->searchApi->setQuery(c.query);
    EXPECT_EQ(feed->apiEndPoint(), c.method);
  }
  // The category feed has a method of its own and ignores the "api" in its data.
  EXPECT_EQ(feedOf<CategoryApi>(Value::parse(R"({"api":"grid.a"})"))->apiEndPoint(), "podcast.getCategory");
}

TEST_F(VerticalFeedTest, PageAndSizeParameters) {
  struct Case {
    const char* name;
    const char* data;
    Value pageTwo;  // the parameters of the second page
  };
  // A name or size that can't be used falls back to its default, "p", "n" or 10, and each one
  // separately. A name holding "&" or "=" is refused, as it could smuggle a further parameter into
  // the request, and the size "8" is refused for being a string.
  const Case cases[] = {
      {"defaults", R"({"source":"grid.s"})", Value{{"p", "2"}, {"n", "10"}}},
      {"page named, size not", R"({"source":"grid.s","page_param":"page"})", Value{{"page", "2"}, {"n", "10"}}},
      {"both named, size given", R"({"source":"grid.s","page_param":"pg","size_param":"count","default_size":4})",
       Value{{"pg", "2"}, {"count", "4"}}},
      {"names that would add parameters", R"({"source":"grid.s","page_param":"p&debug=1","size_param":"n=5"})",
       Value{{"p", "2"}, {"n", "10"}}},
      {"empty or mistyped names and size", R"({"source":"grid.s","page_param":"","size_param":3,"default_size":"8"})",
       Value{{"p", "2"}, {"n", "10"}}},
      {"a focused tag's type", R"({"source":"grid.s","tags":[{"name":"Songs","type_param_value":"song"}]})",
       Value{{"type", "song"}, {"p", "2"}, {"n", "10"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto feed = feedOf(Value::parse(c.data));
    // The page is set by hand, so the parameters of page two can be read without a request; the
    // numbers come out as strings.
    feed->currentPage = 2;
    const auto params = feed->getParams();
    ASSERT_TRUE(params.ok());
    EXPECT_EQ(params.params(), c.pageTwo);
  }
}

TEST_F(VerticalFeedTest, TheSecondPageGoesOutWithTheNamedParameters) {
  auto feed = feedOf(Value::parse(R"({"source":"grid.getNewReleases","page_param":"page","default_size":4})"));
  // The second page is asked for only after the first has been answered, so the two requests can't
  // overtake each other.
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  feed->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(2));
  EXPECT_EQ(asked("grid.getNewReleases", "page"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(asked("grid.getNewReleases", "n"), (std::vector<std::string>{"4", "4"}));
  // Two pages of four make eight cells, and lastPageIndexes names only those the second page
  // added, 4 to 7.
  EXPECT_EQ(feed->cellsData.size(), 8u);
  EXPECT_EQ(feed->lastPageIndexes,
            (std::vector<platform::IndexPath>{platform::IndexPath::forItem(4, 0), platform::IndexPath::forItem(5, 0),
                                              platform::IndexPath::forItem(6, 0), platform::IndexPath::forItem(7, 0)}));
}

TEST_F(VerticalFeedTest, CategoryAndViewMoreParameters) {
  struct Case {
    const char* name;
    bool category;  // else view more
    const char* data;
    Value params;
  };
  // An id or type that is missing or not a string is left out and does not stop the request. The
  // category feed reads "category_type" and passes over a plain "type", while the view-more feed
  // sends its source along and lets its own "type" win over the focused tag's.
  const Case cases[] = {
      {"category without a type", true, R"({"id":"8800001","type":"category"})",
       Value{{"category_id", "8800001"}, {"p", "1"}, {"n", "10"}}},
      {"category with a type", true, R"({"id":"8800001","category_type":"episode"})",
       Value{{"category_id", "8800001"}, {"category_type", "episode"}, {"p", "1"}, {"n", "10"}}},
      {"category without an id", true, R"({"category_type":7})", Value{{"p", "1"}, {"n", "10"}}},
      {"view more", false, R"({"source":"grid.s","type":"album"})",
       Value{{"source", "grid.s"}, {"type", "album"}, {"p", "1"}, {"n", "10"}}},
      {"view more whose type is a number", false, R"({"source":"grid.s","type":3})",
       Value{{"source", "grid.s"}, {"p", "1"}, {"n", "10"}}},
      {"view more's type replaces a tag's", false,
       R"({"source":"grid.s","type":"album","tags":[{"name":"S","type_param_value":"song"}]})",
       Value{{"source", "grid.s"}, {"type", "album"}, {"p", "1"}, {"n", "10"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value data = Value::parse(c.data);
    // Held as the base class, so both kinds of feed go through the same check below.
    std::shared_ptr<VerticalFeed> feed;
    if (c.category) {
      feed = feedOf<CategoryApi>(data);
    } else {
      feed = feedOf<ViewMoreApi>(data);
    }
    const auto params = feed->getParams();
    ASSERT_TRUE(params.ok());
    EXPECT_EQ(params.params(), c.params);
  }

  // The category's page as the service answers it.
  auto feed = feedOf<CategoryApi>(Value::parse(R"({"id":"8800001","category_type":"episode"})"));
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  EXPECT_EQ(screen->outcomes[0], "success");
  // Ten items were asked for and four came; the feed then stands at contentOver.
  EXPECT_EQ(feed->cellsData.size(), 4u);
  for (const auto& item : feed->cellsData) EXPECT_EQ(item->type, ContentType::episode);
  EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::contentOver);
}

TEST_F(VerticalFeedTest, ItemsFromDataBeforeResults) {
  struct Case {
    const char* name;
    const char* reply;
    std::vector<std::string> ids;
  };
  // "results" is read only when "data" is absent. In the third row "data" is there but holds a
  // string among its records, which gives an empty list: neither the good record "d1" nor "r1" is
  // taken. An empty list is still reported as an outcome.
  const Case cases[] = {
      {"data wins", R"({"status":"success","data":[{"id":"d1"}],"results":[{"id":"r1"},{"id":"r2"}]})", {"d1"}},
      {"results alone", R"({"status":"success","results":[{"id":"r1"},{"id":"r2"}]})", {"r1", "r2"}},
      {"data not a list of records", R"({"status":"success","data":[{"id":"d1"},"x"],"results":[{"id":"r1"}]})", {}},
      {"neither", R"({"status":"success"})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without scripts or outcomes left from the one before; with an old outcome in
    // the list, the wait below would return before this reply had arrived.
    service.clearScripts("grid.s");
    service.script("grid.s", reply(c.reply));
    screen->outcomes.clear();
    auto feed = feedOf(Value::parse(R"({"source":"grid.s","scroll_type":"CELLS_STANDARD"})"));
    feed->fetchData(PaginatedFeed::PageType::first);
    ASSERT_TRUE(outcomes(1));
    std::vector<std::string> ids;
    for (const auto& item : feed->cellsData) {
      ids.push_back(item->id);
      EXPECT_EQ(item->cellType, CellType::of(CellType::Kind::standard));
      // The record moved from the reply into its cell whole.
      EXPECT_EQ(item->originalJSON, Value({{"id", item->id}}));
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(feed->lastPageIndexes.size(), c.ids.size());
    // The reply's envelope stays readable after its records have moved into the cells.
    ASSERT_TRUE(feed->originalJSON);
    EXPECT_EQ(feed->originalJSON->value("status", ""), "success");
  }
}

// A reply for tag A that comes after the switch to tag B is dropped; B's list stays as it is.
TEST_F(VerticalFeedTest, AReplyForTheTagLeftBehindIsDropped) {
  auto feed = feedOf(menuGridData());
  feed->fetchData(PaginatedFeed::PageType::first);  // Songs
  ASSERT_TRUE(outcomes(1));
  ASSERT_EQ(feed->cellsData.size(), 6u);

  // Albums, fetched and shown.
  feed->updateTag(1);
  EXPECT_EQ(screen->layoutChanges, 1);
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(2));
  // A copy to compare with at the end. The cells are held by pointer, so equality there means the
  // very same cells and not merely equal ones.
  const auto albums = feed->cellsData;
  ASSERT_FALSE(albums.empty());
  for (const auto& item : albums) EXPECT_EQ(item->type, ContentType::album);

  // Back on Songs, page 2 goes out and is held; the user moves to Albums (restored, no fetch).
  feed->updateTag(0);
  EXPECT_EQ(feed->cellsData.size(), 6u) << "Songs' saved list, without a request";
  // The script must be in place before the fetch, and its reply waits at the service until "late"
  // is released.
  service.script("grid.getMenuItems", ScriptedReply::json(Value::parse(
                                          R"({"status":"success","data":[{"id":"late","type":"song"}]})"))
                                          .holdUntil("late"));
  feed->fetchData(PaginatedFeed::PageType::next);
  // The third request is this one, after the first pages of Songs and Albums. Waiting for it makes
  // sure that page 2 is really under way before the tag changes.
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("grid.getMenuItems").size() >= 3; }));
  // The switch has to come before the release; the other way round the reply could arrive while
  // Songs is still focused and would be rightly added.
  feed->updateTag(1);
  service.release("late");
  // A dropped reply gives no outcome to wait for, so the test lets everything settle before it
  // checks that nothing changed.
  ASSERT_TRUE(settle());
  EXPECT_EQ(screen->outcomes.size(), 2u) << "no outcome for the dropped reply";
  EXPECT_EQ(feed->cellsData, albums);
  EXPECT_EQ(feed->tagsApi->cellsData[1]->cellsData, albums);
  EXPECT_EQ(feed->tagsApi->cellsData[0]->cellsData.size(), 6u) << "Songs' saved list untouched too";
}

TEST_F(VerticalFeedTest, AFailedLaterPageIsAskedForAgain) {
  auto feed = feedOf(plainGridData());
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  // One reply is well-formed JSON that reports a failure, the other can't be parsed; both must
  // leave the feed in the same state.
  const Case cases[] = {
      {"failure envelope", reply(R"({"status":"failure","error":{"msg":"Busy"}})")},
      {"not JSON", ScriptedReply::htmlErrorPage()},
  };
  // Starts at 1 for the first page already received and goes up by one with each further fetch, as
  // outcomes() expects a total.
  std::size_t count = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script("grid.getMenuItems", c.reply);
    feed->fetchData(PaginatedFeed::PageType::next);
    ASSERT_TRUE(outcomes(++count));
    EXPECT_EQ(screen->outcomes.back().rfind("fail", 0), 0u) << screen->outcomes.back() << " " << screen->outcomes.size();
    // Asking for the next page moves on to 2 and the failure takes it back to 1, so the next
    // request is for page 2 again and no page is skipped.
    EXPECT_EQ(feed->currentPage, 1) << "back to the last page received";
  }
  feed->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(++count));
  // One request for page 1 and three for page 2: two that failed and the one that succeeded. The
  // twelve cells come from the two good replies, so the failed ones added nothing.
  EXPECT_EQ(asked("grid.getMenuItems", "p"), (std::vector<std::string>{"1", "2", "2", "2"}));
  EXPECT_EQ(feed->cellsData.size(), 12u);
}

TEST_F(VerticalFeedTest, LayoutFollowsSearchAndTags) {
  auto feed = feedOf(menuGridData());
  EXPECT_EQ(feed->title, "New Music");
  EXPECT_EQ(feed->scrollType(), VerticalScrollTypes::from(std::string("CELLS_STANDARD"), true)) << "the first tag's";
  feed->updateTag(1);
  EXPECT_EQ(feed->scrollType(), VerticalScrollTypes::from(std::string("SS_BASIC"), true));
  // An index past the last tag is ignored: the focus stays on 1 and no layout change is told,
  // which the count of 1 below confirms.
  feed->updateTag(7);  // no such tag
  EXPECT_EQ(feed->tagsApi->focusedIndex, 1);
  EXPECT_EQ(screen->layoutChanges, 1);
  // The count goes from 1 to 2 when the search begins with "l", stays there for "la", and reaches
  // 3 when the query is emptied.
  feed->searchApi->setQuery("l");
  feed->searchApi->setQuery("la");  // no change of emptiness: no new set-up
  EXPECT_EQ(feed->scrollType(), (VerticalScrollTypes{VerticalScrollTypes::Kind::basic, CellType::Content::all}));
  feed->searchApi->setQuery("");
  EXPECT_EQ(screen->layoutChanges, 3);

  // "source_view" gives the layout when "scroll_type" is absent. A "scroll_type" that is there but
  // not a string hides it, and the feed takes the layout it would have with no name at all.
  auto plain = feedOf(Value::parse(R"({"source_view":"CELLS_STANDARD","hideMeta":true})"));
  EXPECT_EQ(plain->defaultScrollType.kind, VerticalScrollTypes::Kind::standard);
  auto layoutNotText = feedOf(Value::parse(R"({"scroll_type":5,"source_view":"CELLS_STANDARD"})"));
  EXPECT_EQ(layoutNotText->defaultScrollType, VerticalScrollTypes::from(std::nullopt, true));
}

TEST_F(VerticalFeedTest, CurrentPlayingWithNothingPlaying) {
  auto feed = feedOf(plainGridData());
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  // Marks the third cell as the one playing, though nothing plays. The update therefore returns
  // index 2 as the cell before and no cell now, and clears the stored id.
  feed->currentPlayingId = feed->cellsData[2]->id;
  const auto [before, now] = feed->updateCurrentPlaying();
  EXPECT_EQ(before, std::optional<std::size_t>(2));
  EXPECT_EQ(now, std::nullopt);
  EXPECT_EQ(feed->currentPlayingId, "");
}

}  // namespace
}  // namespace melvo::test
