// Paged feeds against the local service: the page counter, the end of content, the explore feed
// and its rows, dropping the replies of an earlier generation; filter tags; explore records.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "modules/explore_feed.h"
#include "modules/paginated_feed.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using localservice::LocalService;
using localservice::ScriptedReply;
using namespace std::chrono_literals;

Value feedJson(const char* text) { return Value::parse(text); }

constexpr const char* kPagedMethod = "test.paged";

// One delegate callback. The message stays empty on success and carries the error's text on
// failure.
struct Outcome {
  bool success = false;
  std::string message;
};

// Callbacks are appended in the order they arrive, so outcomes[1] is the second one since the list
// was last cleared. Tests wait on the size of this list to know that a fetch has finished.
class RecordingFeedDelegate : public ApiProtocol {
 public:
  void didFetchSuccessfully(const Value&) override { outcomes.push_back({true, ""}); }
  void didFail(const MelvoError& error, const Value&) override { outcomes.push_back({false, error.message()}); }
  std::vector<Outcome> outcomes;
};

// A feed that asks for "p" = currentPage and keeps each reply's "data" items.
class CountingFeed : public PaginatedFeed {
 public:
  std::string apiEndPoint() override { return kPagedMethod; }
  // Reads currentPage at the moment of the call, so the "p" values the service records show how
  // the counter moved.
  ParamsResult getParams() override { return Value{{"p", std::to_string(currentPage)}}; }
  // The base class handles the reply first, then the ids are appended to what earlier pages left.
  // A reply whose "data" is missing or not an array adds nothing, and an item without an "id" adds
  // an empty string.
  void parse(const Value& reply, const Value& params) override {
    PaginatedFeed::parse(reply, params);
    if (const auto* data = reply.contains("data") ? &reply["data"] : nullptr; data && data->is_array()) {
      for (const auto& item : *data) items.push_back(item.value("id", ""));
    }
  }
  void removeOldData() override {
    PaginatedFeed::removeOldData();
    items.clear();
    ++resets;
  }
  std::vector<std::string> items;
  int resets = 0;
};

class PagedFeedTest : public ::testing::Test {
 protected:
  // The service must be running before its base URL can become the API host, and both must happen
  // before a feed fetches. A failed assertion here makes gtest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
  }
  test::DrivenWorld& world() { return tw.world(); }
  // Feeds built here all report to the fixture's one delegate, so a test that makes several in a
  // loop has to clear the recorded outcomes between rounds.
  template <class Feed>
  std::shared_ptr<Feed> make() {
    auto feed = std::make_shared<Feed>();
    feed->delegate = delegate;
    return feed;
  }
  // Waits up to ten seconds for a running total of callbacks, not for that many new ones: the
  // third fetch of a test waits for 3. Afterwards the loop is drained, so work queued behind the
  // callback has also run before the test looks at the feed. The result says whether the total was
  // reached before that drain.
  bool outcomes(std::size_t count) {
    const bool done = world().runUntil([&] { return delegate->outcomes.size() >= count; }, 10s);
    world().runUntilIdle();
    return done;
  }
  // Keeps one entry per request in the order the service lists them. A request without "p" shows
  // up as "?" instead of vanishing, so the length still equals the number of requests.
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> pages;
    for (const auto& request : service.requestsFor(kPagedMethod)) pages.push_back(request.param("p").value_or("?"));
    return pages;
  }
  // Both arguments are pasted in as raw JSON text, which lets a caller choose the type as well as
  // the value: true gives a boolean, 1 a number, and "true" with its own quotes a string.
  static ScriptedReply page(const char* ids, const char* lastPage = "false") {
    return ScriptedReply::json(Value::parse(std::string(R"({"status":"success","data":)") + ids +
                                            R"(,"last_page":)" + lastPage + "}"));
  }

  // Members are destroyed in reverse order of declaration, so this has to stay above the world.
  LocalService service;  // outlives the World
  test::TestWorld tw;
  std::shared_ptr<RecordingFeedDelegate> delegate = std::make_shared<RecordingFeedDelegate>();
};

TEST_F(PagedFeedTest, PagesCountUpAndFirstStartsOver) {
  auto feed = make<CountingFeed>();
  // Scripted replies are used up one per request, in the order they were added.
  service.script(kPagedMethod, page(R"([{"id":"a"}])"));
  service.script(kPagedMethod, page(R"([{"id":"b"}])"));
  service.script(kPagedMethod, page(R"([{"id":"c"}])"));
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  feed->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(2));
  feed->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(3));
  EXPECT_EQ(feed->items, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(feed->currentPage, 3);

  // `first` asks for page 1 again; the old results are gone before the reply is parsed.
  // The reply is held so the reset is seen before it, however fast the service answers.
  service.script(kPagedMethod, page(R"([{"id":"z"}])").holdUntil("z"));
  feed->fetchData(PaginatedFeed::PageType::first);
  // The loop has not run since fetchData, so the status, page and in-progress flag checked here
  // were set by the call itself.
  EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::unknown);
  EXPECT_EQ(feed->currentPage, 1);
  EXPECT_TRUE(feed->apiInProgress);
  EXPECT_EQ(feed->items.size(), 3u);  // the reset is queued on the main loop
  // The reply is still held, so an empty list after this can only come from the queued reset.
  world().runUntilIdle();
  EXPECT_TRUE(feed->items.empty());
  service.release("z");
  ASSERT_TRUE(outcomes(4));
  EXPECT_EQ(feed->items, (std::vector<std::string>{"z"}));
  // Each `next` raised the page before asking, and the second `first` put it back to 1.
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "3", "1"}));
  EXPECT_FALSE(feed->apiInProgress);
  EXPECT_EQ(*feed->latestParams, feedJson(R"({"p":"1"})"));
}

TEST_F(PagedFeedTest, AFailedPageIsAskedForAgainByReload) {
  auto feed = make<CountingFeed>();
  service.script(kPagedMethod, page(R"([{"id":"a"}])"));
  service.script(kPagedMethod, ScriptedReply::json(feedJson(R"({"status":"failure","message":"Busy"})")));
  service.script(kPagedMethod, page(R"([{"id":"b"}])"));
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  // This moves the counter to page 2, and the failed reply does not move it back.
  feed->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(2));
  EXPECT_FALSE(delegate->outcomes[1].success);
  EXPECT_EQ(delegate->outcomes[1].message, "Busy");
  EXPECT_FALSE(feed->apiInProgress);
  // Sends the current page again without counting up or clearing, hence the pages 1, 2, 2 and the
  // item from page 1 still in the list.
  feed->fetchData(PaginatedFeed::PageType::reload);
  ASSERT_TRUE(outcomes(3));
  EXPECT_TRUE(delegate->outcomes[2].success);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_EQ(feed->items, (std::vector<std::string>{"a", "b"}));
}

// Only true and the number 1 end the content. The string "true" and the number 2 do not, so a
// plain non-zero or non-empty test would break these cases.
TEST_F(PagedFeedTest, LastPageOnlyAsABoolean) {
  struct Case {
    const char* lastPage;
    ResponseStatus::Case status;
  };
  const Case cases[] = {
      {"true", ResponseStatus::Case::contentOver}, {"1", ResponseStatus::Case::contentOver},
      {"false", ResponseStatus::Case::success},    {"0", ResponseStatus::Case::success},
      {"\"true\"", ResponseStatus::Case::success}, {"2", ResponseStatus::Case::success},
  };
  for (const auto& c : cases) {
    // The delegate is shared by the rounds. With the previous entry left in, the wait for one
    // outcome would succeed before this round's reply came.
    delegate->outcomes.clear();
    auto feed = make<CountingFeed>();
    service.script(kPagedMethod, page(R"([{"id":"a"}])", c.lastPage));
    feed->fetchData(PaginatedFeed::PageType::first);
    ASSERT_TRUE(outcomes(1)) << c.lastPage;
    // Reaching the end is still a success for the delegate; only the feed's status tells the two
    // apart.
    EXPECT_TRUE(delegate->outcomes[0].success) << c.lastPage;
    EXPECT_EQ(feed->status.kind(), c.status) << c.lastPage;
  }
}

// A reply to a request made before a later `first` never lands in the new list.
TEST_F(PagedFeedTest, RepliesOfAnEarlierGenerationAreDropped) {
  auto feed = make<CountingFeed>();
  // The first request gets the held reply and the second one is answered at once, so the newer
  // reply overtakes the older.
  service.script(kPagedMethod, page(R"([{"id":"old"}])").holdUntil("old"));
  service.script(kPagedMethod, page(R"([{"id":"new"}])"));
  feed->fetchData(PaginatedFeed::PageType::next);  // page 2 of a list being shown
  // The `next` request must reach the service before `first` is sent. Otherwise the two could
  // arrive the other way round and the refresh would take the held reply.
  ASSERT_TRUE(service.waitForRequests(1, 10s));
  feed->fetchData(PaginatedFeed::PageType::first);  // pull to refresh while it is in flight
  ASSERT_TRUE(outcomes(1));
  EXPECT_EQ(feed->items, (std::vector<std::string>{"new"}));
  service.release("old");
  // A dropped reply calls no delegate method, so there is no outcome to wait for. The test waits
  // until no HTTP request is active, then drains the loop so that anything the late reply queued
  // has had its chance to change the list.
  ASSERT_TRUE(world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }, 10s));
  world().runUntilIdle();
  EXPECT_EQ(feed->items, (std::vector<std::string>{"new"}));
  EXPECT_EQ(delegate->outcomes.size(), 1u);
  // Two fetches were made but the generation is 1, so it does not count every fetch.
  EXPECT_EQ(feed->generation(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The explore feed

TEST_F(PagedFeedTest, ExploreParamsAndRequest) {
  auto feed = make<ExploreFeed>();
  auto params = feed->getParams();
  ASSERT_TRUE(params.ok());
  // Before any fetch the sign is empty and the page is already 1, sent as a string.
  EXPECT_EQ(params.params(), feedJson(R"({"next_sign":"","page":"1"})"));
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  const auto requests = service.requestsFor(ExploreFeed::kMethod);
  ASSERT_EQ(requests.size(), 1u);
  // Guards the indexing below; parameters beyond these three are allowed.
  ASSERT_GE(requests[0].queryList.size(), 3u);
  // The order is checked too: the method name comes first, then the feed's own parameters. An
  // empty next_sign is sent, not left out.
  EXPECT_EQ(requests[0].queryList[0], (std::pair<std::string, std::string>{"__call", ExploreFeed::kMethod}));
  EXPECT_EQ(requests[0].queryList[1], (std::pair<std::string, std::string>{"next_sign", ""}));
  EXPECT_EQ(requests[0].queryList[2], (std::pair<std::string, std::string>{"page", "1"}));
}

TEST_F(PagedFeedTest, ExploreRowsAndIndexesPageByPage) {
  auto feed = make<ExploreFeed>();
  // Two rows of three and two items, which become five cells in one flat list. The second reply
  // has one row of two and carries no next_sign.
  service.script(ExploreFeed::kMethod, ScriptedReply::json(feedJson(R"({"status":"success","next_sign":"s2","data":[
      {"type":"22left","data":[{"id":"1"},{"id":"2"},{"id":"3"}]},{"type":"standard","data":[{"id":"4"},{"id":"5"}]}]})")));
  service.script(ExploreFeed::kMethod, ScriptedReply::json(feedJson(R"({"status":"success","data":[
      {"type":"video16_9","data":[{"id":"6"},{"id":"7"}]}],"last_page":true})")));
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  EXPECT_EQ(feed->cellData.size(), 5u);
  ASSERT_EQ(feed->rowData.size(), 2u);
  EXPECT_EQ(feed->rowData[0].type, GridLayout::RowType::left22);
  EXPECT_EQ(feed->nextSign, "s2");
  // Indexes run on across rows, so the first page covers 0 to 4 and the second only 5 and 6. They
  // describe the latest page, not the whole list.
  std::vector<platform::IndexPath> firstPage;
  for (long i = 0; i < 5; ++i) firstPage.push_back(platform::IndexPath::forItem(i, 0));
  EXPECT_EQ(feed->lastPageIndexes, firstPage);

  feed->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(2));
  EXPECT_EQ(feed->cellData.size(), 7u);
  EXPECT_EQ(feed->lastPageIndexes,
            (std::vector<platform::IndexPath>{platform::IndexPath::forItem(5, 0), platform::IndexPath::forItem(6, 0)}));
  EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::contentOver);
  // A reply without next_sign clears the old value; "s2" is not kept.
  EXPECT_EQ(feed->nextSign, "");
  const auto second = service.requestsFor(ExploreFeed::kMethod).at(1);
  // The sign from the first reply goes out with the second request, together with the raised page
  // number.
  EXPECT_EQ(second.param("next_sign"), "s2");
  EXPECT_EQ(second.param("page"), "2");

  // Called directly here, so the lists are empty on return with no turn of the loop.
  feed->removeOldData();
  EXPECT_TRUE(feed->rowData.empty());
  EXPECT_TRUE(feed->cellData.empty());
  EXPECT_TRUE(feed->lastPageIndexes.empty());
}

TEST_F(PagedFeedTest, ExploreFailuresFromTheService) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool success;
    ResponseStatus::Case status;
  };
  // An error reply whose msg is content_over counts as a success that ends the feed, while a
  // failure reply sets the error status. When no JSON reply arrives, the delegate hears of a
  // failure but the status stays unknown.
  const Case cases[] = {
      {"failure", ScriptedReply::json(feedJson(R"({"status":"failure","message":"Try later"})")), false,
       ResponseStatus::Case::error},
      {"content over", ScriptedReply::json(feedJson(R"({"status":"error","error":{"msg":"content_over"}})")), true,
       ResponseStatus::Case::contentOver},
      {"dropped", ScriptedReply::dropConnection(), false, ResponseStatus::Case::unknown},
      {"not JSON", ScriptedReply::htmlErrorPage(), false, ResponseStatus::Case::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->outcomes.clear();
    // Removes the previous round's reply so that this round's is the one served.
    service.clearScripts(ExploreFeed::kMethod);
    // The table is const, so always() is applied to a copy.
    ScriptedReply reply = c.reply;
    service.script(ExploreFeed::kMethod, reply.always());
    auto feed = make<ExploreFeed>();
    feed->fetchData(PaginatedFeed::PageType::first);
    ASSERT_TRUE(outcomes(1));
    EXPECT_EQ(delegate->outcomes[0].success, c.success);
    EXPECT_EQ(feed->status.kind(), c.status);
    EXPECT_TRUE(feed->cellData.empty());
    // The flag has to drop after failures as well as successes.
    EXPECT_FALSE(feed->apiInProgress);
  }
  service.clearScripts(ExploreFeed::kMethod);
}

// The local service pages the catalogue's explore rows to the end.
TEST_F(PagedFeedTest, ExploreFeedReadsTheCatalogueToTheEnd) {
  auto feed = make<ExploreFeed>();
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  ASSERT_FALSE(feed->rowData.empty());
  EXPECT_NE(feed->nextSign, "");
  int pages = 1;
  // The cap of ten pages keeps the loop finite if the end is never reported; the status check
  // after the loop then fails.
  while (feed->status.kind() != ResponseStatus::Case::contentOver && pages < 10) {
    feed->fetchData(PaginatedFeed::PageType::next);
    // The page count doubles as the expected total of outcomes, since each page brings one
    // callback: fetching the second page waits for 2.
    ASSERT_TRUE(outcomes(static_cast<std::size_t>(++pages)));
    ASSERT_TRUE(delegate->outcomes.back().success);
  }
  EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::contentOver);
  EXPECT_GT(pages, 1);
  bool sawVideo = false;
  for (const auto& row : feed->rowData) {
    EXPECT_NE(row.type, GridLayout::RowType::none);
    // A row must hold exactly as many items as its layout has tiles.
    EXPECT_EQ(row.data.size(), GridLayout::tiles(row.type).size());
    if (row.type == GridLayout::RowType::video) {
      sawVideo = true;
      EXPECT_TRUE(row.data[0].videoURL);
      EXPECT_TRUE(row.data[0].videoThumbnail);
    }
  }
  // Without this, a catalogue with no video row would pass the checks above without running them.
  EXPECT_TRUE(sawVideo);
  for (const auto& item : feed->cellData) {
    EXPECT_FALSE(item.id.empty());
    EXPECT_FALSE(item.title.empty());
    EXPECT_NE(item.type, ContentType::none);
    EXPECT_TRUE(item.imageURL) << item.id;
  }
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(ExploreRecordsTest, Items) {
  const ExploreMiniObject plain(feedJson(R"({"id":"1","title":"T","subTitle":"S","type":"song","image":"https://x/i.jpg"})"));
  EXPECT_EQ(plain.subTitle, "S");
  EXPECT_EQ(plain.type, ContentType::song);
  EXPECT_EQ(plain.imageURL, "https://x/i.jpg");
  EXPECT_EQ(plain.videoThumbnail, "https://x/i.jpg");  // no more_info: the image
  EXPECT_FALSE(plain.videoURL);

  struct Case {
    const char* item;
    ContentType type;
    std::optional<std::string> image;
    std::optional<std::string> thumbnail;
    std::optional<std::string> video;
  };
  // "Song" gives other because matching is case-sensitive, while a type that is no string gives
  // none. A string under "image" wins even when it is no URL, and only a non-string such as 5
  // falls through to "image_url". Likewise a "video_url" that is present but null blocks the
  // preview URL, which is used only when the key is absent.
  const Case cases[] = {
      {R"({"type":"Song"})", ContentType::other, std::nullopt, std::nullopt, std::nullopt},
      {R"({"type":5})", ContentType::none, std::nullopt, std::nullopt, std::nullopt},
      {R"({"image":5,"image_url":"https://x/u"})", ContentType::none, "https://x/u", "https://x/u", std::nullopt},
      {R"({"image":"not a url","image_url":"https://x/u"})", ContentType::none, std::nullopt, std::nullopt,
       std::nullopt},
      {R"({"image_url":7})", ContentType::none, std::nullopt, std::nullopt, std::nullopt},
      {R"({"more_info":{"video_thumbnail":"https://x/t","video_url":"https://x/v","video_preview_url":"https://x/p"}})",
       ContentType::none, std::nullopt, "https://x/t", "https://x/v"},
      {R"({"more_info":{"video_url":null,"video_preview_url":"https://x/p"}})", ContentType::none, std::nullopt,
       std::nullopt, std::nullopt},
      {R"({"more_info":{"video_preview_url":"https://x/p"}})", ContentType::none, std::nullopt, std::nullopt,
       "https://x/p"},
  };
  for (const auto& c : cases) {
    const ExploreMiniObject item(feedJson(c.item));
    EXPECT_EQ(item.type, c.type) << c.item;
    EXPECT_EQ(item.imageURL, c.image) << c.item;
    EXPECT_EQ(item.videoThumbnail, c.thumbnail) << c.item;
    EXPECT_EQ(item.videoURL, c.video) << c.item;
  }
}

TEST(ExploreRecordsTest, RowTypes) {
  using R = GridLayout::RowType;
  // The names are matched exactly, so "Standard" gives none, as does a number or a missing type.
  // Note that "23left" and "23right" map to left33 and right33.
  const std::pair<const char*, R> cases[] = {
      {R"({"type":"standard"})", R::standard}, {R"({"type":"22left"})", R::left22},
      {R"({"type":"22right"})", R::right22},   {R"({"type":"23left"})", R::left33},
      {R"({"type":"23right"})", R::right33},   {R"({"type":"video16_9"})", R::video},
      {R"({"type":"Standard"})", R::none},     {R"({"type":1})", R::none},
      {R"({})", R::none},
  };
  for (const auto& [row, type] : cases) EXPECT_EQ(ExploreModel(feedJson(row)).type, type) << row;
  // One entry that is not an object empties the whole list; the valid item beside it is not kept.
  EXPECT_TRUE(ExploreModel(feedJson(R"({"type":"standard","data":[{"id":"1"},2]})")).data.empty());
  // Items are read even when the row has no type.
  EXPECT_EQ(ExploreModel(feedJson(R"({"data":[{"id":"1"},{"id":"2"}]})")).data.size(), 2u);
}

TEST(TagsTest, TagsOfAGridFeed) {
  // A missing "tags" key, or one entry that is not an object, yields no result at all. An empty
  // array is different: it gives a valid result with no cells.
  EXPECT_FALSE(TagsApi::from(feedJson(R"({"source":"x"})")));
  EXPECT_FALSE(TagsApi::from(feedJson(R"({"tags":[{"name":"a"},"b"]})")));
  const auto empty = TagsApi::from(feedJson(R"({"tags":[],"source":"search.getTagged"})"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->cellsData.empty());
  EXPECT_EQ(empty->endPoint, "search.getTagged");
  EXPECT_EQ(empty->focusedIndex, 0);

  // A "source" that is not a string only leaves the end point unset; the tags are still read.
  const auto api = TagsApi::from(feedJson(R"({"source":5,"tags":[
      {"name":"Albums","type_param_value":"album","source_view":"ss_condensed","hideMeta":true},
      {"name":"Songs","type_param_value":"Song","source_view":"CELLS_STANDARD"},
      {"name":7}]})"));
  ASSERT_TRUE(api);
  EXPECT_FALSE(api->endPoint);
  ASSERT_EQ(api->cellsData.size(), 3u);
  const Tag& albums = *api->cellsData[0];
  EXPECT_EQ(albums.name, "Albums");
  EXPECT_EQ(albums.type, ContentType::album);
  // "hideMeta" narrows the cell content to the title. The third tag, with neither that key nor a
  // source_view, falls back to basic with all content.
  EXPECT_EQ(albums.resultsScrollType, (VerticalScrollTypes{VerticalScrollTypes::Kind::condensed, CellType::Content::title}));
  EXPECT_FALSE(albums.isSelected);
  EXPECT_EQ(albums.currentPage, 1);
  EXPECT_EQ(albums.status.kind(), ResponseStatus::Case::unknown);
  EXPECT_EQ(api->cellsData[1]->type, ContentType::none);  // raw values are case-sensitive
  EXPECT_EQ(api->cellsData[1]->resultsScrollType.kind, VerticalScrollTypes::Kind::standard);
  // A name of the wrong type becomes an empty string and does not reject the tag.
  EXPECT_EQ(api->cellsData[2]->name, "");
  EXPECT_EQ(api->cellsData[2]->resultsScrollType, (VerticalScrollTypes{VerticalScrollTypes::Kind::basic, CellType::Content::all}));
}

// Any grid feed with the four members the tag keeps.
struct GridFeedResults {
  // These defaults differ from the unknown status and page 1 that parsed tags start with, so
  // finding them in the tag shows that they were copied.
  ResponseStatus status = ResponseStatus::contentOver();
  int currentPage = 4;
  std::vector<ModuleCellPtr> cellsData;
  std::vector<platform::IndexPath> lastPageIndexes = {platform::IndexPath::forItem(3, 0)};
};

TEST(TagsTest, SetDataCopiesTheFeedsResults) {
  GridFeedResults feed;
  feed.cellsData.push_back(std::make_shared<ModuleCell>(Value::object(), CellType::of(CellType::Kind::standard)));
  Tag tag(Value::object());
  tag.setData(feed);
  // Changing the feed after the copy shows that the tag has its own page number and list: it still
  // reads 4 and one cell. The indexes are left alone so the two sides can be compared.
  feed.currentPage = 9;
  feed.cellsData.clear();
  EXPECT_EQ(tag.status.kind(), ResponseStatus::Case::contentOver);
  EXPECT_EQ(tag.currentPage, 4);
  EXPECT_EQ(tag.cellsData.size(), 1u);
  EXPECT_EQ(tag.lastPageIndexes, feed.lastPageIndexes);
}

}  // namespace
}  // namespace melvo
