// The caller-tune feeds: reading replies into modules (both roads, the request variant, paging),
// the list feed's parameters and initialisers, and loads against the local service over HTTP
// and the websocket, with stale, failed and bad answers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callertunes/vektune_feed.h"
#include "callertunes/vektune_home_feed.h"
#include "melvo/localservice/catalogue.h"
#include "vektune_socket_fixture.h"

namespace melvo {
namespace {

using localservice::ScriptedReply;
using localservice::SocketScript;
using Kind = HorizontalScrollTypes::Kind;

// One call to the feed's delegate. The message stays empty on success, and params is what the feed
// passed along.
struct Outcome {
  bool success = false;
  std::string message;
  Value params;
};

// Stands in for a screen and keeps each outcome in the order it came, so the index of an outcome
// is the number of loads reported before it.
class RecordingFeedScreen : public ApiProtocol {
 public:
  void didFetchSuccessfully(const Value& params) override { outcomes.push_back({true, "", params}); }
  void didFail(const MelvoError& error, const Value& params) override {
    outcomes.push_back({false, error.message(), params});
  }
  std::vector<Outcome> outcomes;
};

// A module object; `viewMoreType` empty: no view_more.
Value moduleObject(const std::string& source, int position, const std::string& viewMoreType = "",
                   const std::string& layout = "SS_BASIC") {
  Value m = {{"source", source}, {"position", position}, {"scroll_type", layout}, {"title", source}};
  if (!viewMoreType.empty()) m["view_more"] = {{"type", viewMoreType}};
  return m;
}

// itemList(2, "s") gives the ids s0 and s1 with the vcodes "70" and "71". A count of zero gives an
// empty list, which a module cannot be kept with.
Value itemList(int count, const std::string& prefix) {
  Value items = Value::array();
  for (int i = 0; i < count; ++i) {
    items.push_back({{"id", prefix + std::to_string(i)}, {"title", prefix}, {"type", "vektune"}, {"vcode", "7" + std::to_string(i)}});
  }
  return items;
}

// Modules from HTTP are named by their key in the "modules" object. Those from the socket come in
// an array and have no name, so their source stands in.
std::vector<std::string> namesOf(const std::vector<VekTuneModulePtr>& modules) {
  std::vector<std::string> names;
  for (const auto& m : modules) names.push_back(m->name.empty() ? m->source : m->name);
  return names;
}

// Parsing needs no service: replies are built in the test and handed straight to parseReply.
class VekTuneFeedParseTest : public test::WorldTest {};

TEST_F(VekTuneFeedParseTest, TheRequestVariantKeepsOneTrendingOrSongModuleInTheStandardLayout) {
  struct Case {
    const char* what;
    Value modules;
    std::vector<std::string> kept;
  };
  // In the first case the album has the wrong type and the song has no items under "empty", which
  // leaves the trending module. In the second the position does not decide: a_song is kept with
  // position 2 although b_trend has 1.
  const std::vector<Case> cases = {
      {"album with items, song without, trending with",
       {{"album", moduleObject("album", 1, "album")},
        {"song", moduleObject("empty", 2, "song")},
        {"trend", moduleObject("trend", 3, "TrendingVekTune")}},
       {"trend"}},
      {"two qualify: the first met",
       {{"a_song", moduleObject("songs", 2, "song")}, {"b_trend", moduleObject("trend", 1, "TrendingVekTune")}},
       {"a_song"}},
      {"type differing in case", {{"t", moduleObject("trend", 1, "trendingvektune")}}, {}},
      {"no view_more", {{"t", moduleObject("trend", 1)}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto feed = std::make_shared<VekTuneHomeFeed>();
    // This flag switches the filter on; the same reply without it would keep every module that has
    // items.
    feed->isRequestVekTuneVC = true;
    const Value reply = {{"modules", c.modules}, {"album", itemList(2, "al")}, {"trend", itemList(3, "tr")},
                         {"songs", itemList(1, "so")}};
    feed->parseReply(reply, ConnectionType::standard);
    EXPECT_EQ(namesOf(feed->modules), c.kept);
    for (const auto& m : feed->modules) {
      EXPECT_EQ(m->scrollType.kind, Kind::cellStandard);
      // Each module came in as SS_BASIC. The new layout is written into its stored JSON as well as
      // its scroll type, so both have to agree.
      EXPECT_EQ(m->originalJSON.value("scroll_type", ""), "CELLS_STANDARD");
      EXPECT_EQ(m->cellsData.size(), reply[m->source].size());
      // front() can be called because a module without items is dropped and none in the list is
      // empty.
      EXPECT_EQ(m->cellsData.front()->cellType, HorizontalScrollTypes::of(Kind::cellStandard).cellType());
    }
  }
}

TEST_F(VekTuneFeedParseTest, HttpRepliesKeepEveryModuleWithItemsInPositionOrder) {
  auto feed = std::make_shared<VekTuneHomeFeed>();
  // z_no_position shares the album's items but has no position, and sorts before position 1.
  // x_not_an_object is skipped, "empty" has no items, and y_mixed_items goes as a whole because
  // one of its two items is a number.
  const Value reply = {
      {"modules",
       {{"album", moduleObject("album", 3, "album")},
        {"song", moduleObject("empty", 2, "song")},
        {"trend", moduleObject("trend", 1, "TrendingVekTune", "CELLS_STANDARD")},
        {"x_not_an_object", 4},
        {"y_mixed_items", moduleObject("mixed", 0)},
        {"z_no_position", {{"source", "album"}}}}},
      {"album", itemList(2, "al")},
      {"trend", itemList(3, "tr")},
      {"mixed", Value::array({Value{{"id", "1"}}, 5})}};
  // The request variant is off here, so type and layout do not decide what stays.
  feed->parseReply(reply, ConnectionType::standard);
  EXPECT_EQ(namesOf(feed->modules), (std::vector<std::string>{"z_no_position", "trend", "album"}));
  EXPECT_EQ(feed->modules[1]->scrollType.kind, Kind::cellStandard);  // its own layout
  EXPECT_EQ(feed->modules[2]->scrollType.kind, Kind::basic);
  EXPECT_TRUE(feed->isCellEmpty);  // HTTP replies leave it
  EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::success);

  // A reply without modules empties the list.
  feed->parseReply(Value{{"status", "success"}}, ConnectionType::standard);
  EXPECT_TRUE(feed->modules.empty());
}

TEST_F(VekTuneFeedParseTest, SocketAnswersGiveUnnamedModulesAndTellWhetherAnyCame) {
  struct Case {
    const char* what;
    Value modules;
    std::vector<std::string> sources;
    bool empty;
  };
  // The modules must come as an array on this road; an object, the shape HTTP uses, gives none. In
  // the last case the number 7 is skipped, and the equal positions need a stable sort: c, a, b
  // stays and does not become a, b, c.
  const std::vector<Case> cases = {
      {"one of two with items", Value::array({moduleObject("songs", 1), moduleObject("nothing", 2)}), {"songs"}, false},
      {"none with items", Value::array({moduleObject("nothing", 1)}), {}, true},
      {"not an array", Value{{"songs", moduleObject("songs", 1)}}, {}, true},
      {"positions 3, 1, 2", Value::array({moduleObject("c", 3), moduleObject("a", 1), moduleObject("b", 2)}),
       {"a", "b", "c"}, false},
      {"equal positions keep the answer order",
       Value::array({moduleObject("c", 0), 7, moduleObject("a", 0), moduleObject("b", 0)}), {"c", "a", "b"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto feed = std::make_shared<VekTuneHomeFeed>();
    feed->isRequestVekTuneVC = true;  // no filter on this road
    // Starts from the opposite of the expected value, so the check fails if parsing leaves the
    // flag alone.
    feed->isCellEmpty = !c.empty;
    const Value answer = {{"modules", c.modules}, {"songs", itemList(2, "s")}, {"a", itemList(1, "a")},
                          {"b", itemList(1, "b")}, {"c", itemList(1, "c")}};
    feed->parseReply(answer, ConnectionType::webSocket);
    EXPECT_EQ(namesOf(feed->modules), c.sources);
    for (const auto& m : feed->modules) EXPECT_EQ(m->name, "");
    EXPECT_EQ(feed->isCellEmpty, c.empty);
  }
}

TEST_F(VekTuneFeedParseTest, ListPagesAppendAndNameTheirSections) {
  // Paging must give the same modules and indexes on both roads; the one difference, isCellEmpty,
  // is checked at the end.
  for (ConnectionType road : {ConnectionType::standard, ConnectionType::webSocket}) {
    SCOPED_TRACE(static_cast<int>(road));
    const Value empty = Value::object();
    auto feed = VekTuneFeed::with(&empty);
    // Builds one page in the shape of the road, an object keyed by source for HTTP or an array for
    // the socket, and puts one item under each source. `last` sets last_page, which ends paging.
    auto page = [&](std::vector<std::pair<std::string, int>> modules, bool last) {
      Value reply = {{"status", "success"}, {"last_page", last}};
      Value list = road == ConnectionType::standard ? Value::object() : Value::array();
      for (const auto& [source, position] : modules) {
        if (road == ConnectionType::standard) {
          list[source] = moduleObject(source, position);
        } else {
          list.push_back(moduleObject(source, position));
        }
        reply[source] = itemList(1, source);
      }
      reply["modules"] = list;
      return reply;
    };
    // Positions 3, 1, 2 sort to p1a, p1b, p1c. On a first page all three sections count as new.
    feed->parseReply(page({{"p1c", 3}, {"p1a", 1}, {"p1b", 2}}, false), road);
    EXPECT_EQ(feed->lastPageIndexes.size(), 3u);
    EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::success);
    // Positions order the modules within one page: p2a has position 1 but still follows p1c with
    // position 3. The new sections are therefore 3 and 4, which a table can insert without
    // touching the earlier ones.
    feed->parseReply(page({{"p2b", 2}, {"p2a", 1}}, true), road);
    EXPECT_EQ(namesOf(feed->modules), (std::vector<std::string>{"p1a", "p1b", "p1c", "p2a", "p2b"}));
    EXPECT_EQ(feed->lastPageIndexes,
              (std::vector<platform::IndexPath>{platform::IndexPath::forRow(0, 3), platform::IndexPath::forRow(0, 4)}));
    EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::contentOver);
    // The socket road clears the flag because modules came; the HTTP road leaves it at its
    // starting value, true.
    EXPECT_EQ(feed->isCellEmpty, road == ConnectionType::standard);
  }
}

TEST_F(VekTuneFeedParseTest, ListParametersFollowThePageDictionaryWithSafeNames) {
  struct Case {
    const char* what;
    Value data;
    std::map<std::string, std::string> params;
  };
  // The keys come from server data and become query names, so just ASCII letters, digits and
  // underscores are accepted. "p&id=9" would otherwise add an id parameter to the request. Any
  // other key, an empty one or a number falls back to "p" or "n".
  const std::vector<Case> cases = {
      {"named keys", {{"page_param", "page"}, {"size_param", "count"}}, {{"page", "2"}, {"count", "10"}}},
      {"no keys", Value::object(), {{"p", "2"}, {"n", "10"}}},
      {"keys that would add parameters", {{"page_param", "p&id=9"}, {"size_param", "n=50"}}, {{"p", "2"}, {"n", "10"}}},
      {"empty, mistyped and non-ASCII keys", {{"page_param", ""}, {"size_param", 7}}, {{"p", "2"}, {"n", "10"}}},
      {"a key with a space or a letter outside ASCII", {{"page_param", "pa ge"}, {"size_param", "c\xC3\xB6unt"}},
       {{"p", "2"}, {"n", "10"}}},
      {"underscores and digits", {{"page_param", "page_no2"}, {"size_param", "PER_page"}},
       {{"page_no2", "2"}, {"PER_page", "10"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto feed = VekTuneFeed::with(&c.data);
    if (!feed) {
      ADD_FAILURE() << "no feed";
      continue;
    }
    // Set by hand to show that the page number follows the feed's counter; the size stays 10 in
    // all cases.
    feed->currentPage = 2;
    const ParamsResult params = feed->getParams();
    EXPECT_TRUE(params.ok());
    if (params.ok()) EXPECT_EQ(params.params(), Value(c.params));
  }
  // The artist feed is built from a cell and not from a dictionary, so it uses the default names
  // and adds the cell's id.
  auto artist = std::make_shared<VekTuneModuleCell>(Value{{"id", "4510002"}, {"title", "Selka Rhee"}},
                                                    HorizontalScrollTypes::of(Kind::vekTuneArtist).cellType());
  auto page = VekTuneFeed::with("vektunepage.getArtistCallerTune", "vektunepage.getArtistCallerTuneFacet", artist);
  EXPECT_EQ(page->getParams().params(), (Value{{"p", "1"}, {"n", "10"}, {"id", "4510002"}}));
  // Without a cell the id is sent empty and not left out; the "?" would show a missing key.
  auto nobody = VekTuneFeed::with("m", "s", nullptr);
  EXPECT_EQ(nobody->getParams().params().value("id", "?"), "");
}

TEST_F(VekTuneFeedParseTest, ListInitialisersReadTheirSources) {
  // No dictionary, or a value of another type, gives no feed at all, so callers have to check the
  // result. An empty dictionary is enough for a feed with default texts.
  EXPECT_EQ(VekTuneFeed::with(nullptr), nullptr);
  const Value notADictionary = Value::array();
  EXPECT_EQ(VekTuneFeed::with(&notADictionary), nullptr);

  const Value empty = Value::object();
  auto plain = VekTuneFeed::with(&empty);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->title, "");
  EXPECT_EQ(plain->subtitle, "");
  EXPECT_EQ(plain->apiEndpoint, "");
  EXPECT_EQ(plain->searchPlaceholderText, "Search VekTune");
  // No search API is nullopt and not an empty string, which is how a page can tell that it has no
  // search.
  EXPECT_EQ(plain->searchApi, std::nullopt);
  EXPECT_FALSE(plain->subtypeArtist);

  // The subtitle is a number here and is read as an empty text; the other keys are taken as they
  // stand.
  const Value menu = {{"title", "Moods"}, {"subtitle", 4}, {"search_placeholder", "Search Moods"},
                      {"search_api", "vektunepage.getSongFacet"}, {"source", "vektunepage.getMenuTunes"}};
  auto moods = VekTuneFeed::with(&menu);
  EXPECT_EQ(moods->title, "Moods");
  EXPECT_EQ(moods->subtitle, "");
  EXPECT_EQ(moods->searchPlaceholderText, "Search Moods");
  EXPECT_EQ(moods->searchApi, "vektunepage.getSongFacet");
  EXPECT_EQ(moods->apiEndPoint(), "vektunepage.getMenuTunes");
  EXPECT_EQ(moods->data, menu);

  auto artist = std::make_shared<VekTuneModuleCell>(Value{{"id", "4510002"}, {"title", "Selka Rhee"}},
                                                    HorizontalScrollTypes::of(Kind::vekTuneArtist).cellType());
  auto page = VekTuneFeed::with("vektunepage.getArtistCallerTune", "vektunepage.getArtistCallerTuneFacet", artist);
  EXPECT_TRUE(page->subtypeArtist);
  EXPECT_EQ(page->title, "Selka Rhee");
  EXPECT_EQ(page->subtitle, "Say \u201CHello\u201D, to your loved ones with some of your favourite artist\u2019s voice!");
  EXPECT_EQ(page->searchPlaceholderText, "Search Selka Rhee Tunes");
  EXPECT_EQ(page->searchApi, "vektunepage.getArtistCallerTuneFacet");
  EXPECT_EQ(page->moduleCellData, artist);
  // An artist feed keeps the cell in moduleCellData and leaves data empty, so code that reads data
  // has to allow for nullopt.
  EXPECT_EQ(page->data, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Against the local service

class VekTuneFeedLoadTest : public test::VekTuneServiceTest {
 protected:
  // Makes the test's one screen the delegate and hands the same feed back. Several feeds can
  // report to it in one test, so their outcomes are counted together.
  template <class Feed>
  std::shared_ptr<Feed> watch(std::shared_ptr<Feed> feed) {
    feed->delegate = screen;
    return feed;
  }
  // Waits for at least `count` outcomes since the list was last cleared, then lets queued work
  // finish. An outcome too many would thus have arrived before a test checks the exact number.
  bool outcomes(std::size_t count) {
    const bool done = until([&] { return screen->outcomes.size() >= count; });
    world().runUntilIdle();
    return done;
  }
  // A home feed searching over its socket, its first search sent.
  std::shared_ptr<VekTuneHomeFeed> searchingHomeFeed(const std::string& query) {
    // The order matters: the socket must exist before its query is set, and the connection type
    // must be switched before fetchData, which picks the road by it.
    auto feed = watch(std::make_shared<VekTuneHomeFeed>());
    feed->setDefaultSocket("vektunepage.get");
    feed->connectionType = ConnectionType::webSocket;
    feed->defaultSocket->query = query;
    feed->fetchData(PaginatedFeed::PageType::first);
    return feed;
  }
  // The message expected for an answer that cannot be read, as opposed to one that reports an
  // error.
  static std::string invalidData() { return ApiError::kInvalidDataMessage; }

  std::shared_ptr<RecordingFeedScreen> screen = std::make_shared<RecordingFeedScreen>();
};

TEST_F(VekTuneFeedLoadTest, TheHomeFeedLoadsTheHomePageOverHttp) {
  auto feed = watch(std::make_shared<VekTuneHomeFeed>());
  feed->fetchData(PaginatedFeed::PageType::first);
  EXPECT_TRUE(feed->apiInProgress);
  feed->fetchData(PaginatedFeed::PageType::first);  // one HTTP load at a time
  ASSERT_TRUE(outcomes(1));
  ASSERT_TRUE(screen->outcomes[0].success) << screen->outcomes[0].message;
  EXPECT_FALSE(feed->apiInProgress);
  const auto requests = service.requestsFor("vektunepage.getHomepageData");
  ASSERT_EQ(requests.size(), 1u);
  // The home feed adds no parameters of its own, neither page nor size.
  EXPECT_EQ(ownParams(requests[0].query), (std::map<std::string, std::string>{}));

  // Every module with items (the one without is dropped), by position.
  EXPECT_EQ(namesOf(feed->modules),
            (std::vector<std::string>{"trending_vektunes", "vektune_songs", "vektune_artists", "featured_vektunes",
                                      "vektune_menus", "artist_voice_tunes", "name_tunes", "recommended_vektunes"}));
  // The indexes follow the order just checked: 2 is vektune_artists, 5 artist_voice_tunes and 6
  // name_tunes. All three subtypes are set from the items while the reply is read.
  EXPECT_EQ(feed->modules[2]->scrollType.kind, Kind::vekTuneArtist);
  EXPECT_EQ(feed->modules[2]->cellsData[0]->subtype, VekTuneType::artist);
  EXPECT_EQ(feed->modules[5]->cellsData[0]->subtype, VekTuneType::artistTune);
  EXPECT_EQ(feed->modules[6]->cellsData[0]->subtype, VekTuneType::nameTune);
  EXPECT_TRUE(feed->modules[0]->cellsData[0]->vcode.has_value());

  // The request variant: only the trending module, in the standard cell layout.
  feed->isRequestVekTuneVC = true;
  // The same feed loads again with the filter on, and the eight modules are replaced, not added
  // to.
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(2));
  EXPECT_EQ(namesOf(feed->modules), (std::vector<std::string>{"trending_vektunes"}));
}

TEST_F(VekTuneFeedLoadTest, TheHomeFeedSearchesOverItsSocketOneRequestAtATime) {
  // The first search gets no answer, so it stays out for as long as the test needs it. The script
  // serves one message; the next search is answered normally.
  endpoint().script(SocketScript::withhold());
  auto feed = searchingHomeFeed("lan");
  EXPECT_EQ(feed->searchApi, "vektunepage.get");
  EXPECT_TRUE(feed->webSocketApiInProgress);
  // Nothing is known about the result while the search is out.
  EXPECT_EQ(feed->status.kind(), ResponseStatus::Case::unknown);
  ASSERT_TRUE(untilMessages(1));
  feed->fetchData(PaginatedFeed::PageType::first);  // refused while the first is out
  // Gives a second message time to go out if the feed had sent one after all; the count must stay
  // at one.
  world().runUntilIdle();
  EXPECT_EQ(endpoint().messageCount(), 1u);

  // A standard load clears the flag; the next search goes out and is answered.
  feed->connectionType = ConnectionType::standard;
  // Taking the standard road gives up the waiting search without reporting it: the first outcome
  // is that of the HTTP load.
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  feed->connectionType = ConnectionType::webSocket;
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(2));
  ASSERT_TRUE(screen->outcomes[1].success) << screen->outcomes[1].message;
  EXPECT_EQ(screen->outcomes[1].params, Value::object());
  // Two messages for three socket fetches: the refused one was not queued for later either.
  EXPECT_EQ(endpoint().messageCount(), 2u);
  EXPECT_FALSE(feed->webSocketApiInProgress);
  EXPECT_FALSE(feed->isCellEmpty);
  ASSERT_FALSE(feed->modules.empty());
  for (const auto& m : feed->modules) EXPECT_EQ(m->name, "");
  EXPECT_EQ(feed->modules[0]->source, "songs");

  // A search without matches: no modules, isCellEmpty.
  feed->defaultSocket->query = "zzzz";
  // Finding nothing is a success with an empty list, not a failure. A screen has to look at
  // isCellEmpty to show its no-results state.
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(3));
  EXPECT_TRUE(screen->outcomes[2].success);
  EXPECT_TRUE(feed->modules.empty());
  EXPECT_TRUE(feed->isCellEmpty);
}

TEST_F(VekTuneFeedLoadTest, UnreadableAndErrorAnswersFail) {
  // The two error shapes keep their text in different places: "failure" has it at the top in
  // "message", "error" inside an object in "msg".
  const Value failure = {{"status", "failure"}, {"message", "Tunes are resting"}};
  const Value error = {{"status", "error"}, {"error", {{"code", "X"}, {"msg", "No tunes here"}}}};
  struct Case {
    const char* what;
    SocketScript script;
    std::string message;
  };
  // The first five cannot be read: the frame, or the text in "resp", is not JSON or not an object.
  // The others can be read but report an error, and the service's own text then goes to the
  // screen. An error without details gets a standard message.
  const std::vector<Case> cases = {
      {"not JSON", SocketScript::raw("not json"), invalidData()},
      {"not an object", SocketScript::raw("[1, 2]"), invalidData()},
      {"resp a number", SocketScript::withResp(5), invalidData()},
      {"resp text holding an array", SocketScript::withResp("[1, 2]"), invalidData()},
      {"resp text that is not JSON", SocketScript::withResp("{\"modules\": "), invalidData()},
      {"status failure", SocketScript::withResp(failure.dump()), "Tunes are resting"},
      {"status error", SocketScript::withResp(error.dump()), "No tunes here"},
      {"status error without details", SocketScript::withResp(Value{{"status", "error"}}.dump()),
       BaseApiModel::kNoResponseMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen is shared by all cases, so index 0 is this case's outcome only after clearing.
    screen->outcomes.clear();
    endpoint().script(c.script);
    auto feed = searchingHomeFeed("lan");
    if (!outcomes(1)) {
      // Records the failure and goes on with the next case; an ASSERT would end the whole test,
      // and reading outcomes[0] would run past the empty list.
      ADD_FAILURE() << "no outcome";
      continue;
    }
    EXPECT_FALSE(screen->outcomes[0].success);
    EXPECT_EQ(screen->outcomes[0].message, c.message);
    EXPECT_EQ(screen->outcomes[0].params, Value::object());
    EXPECT_FALSE(feed->webSocketApiInProgress);
    EXPECT_TRUE(feed->modules.empty());
  }
}

// Every frame that answers no request fails the search out at once, as the search tab fails the
// same frames, not at its time-out (no time passes here): the service's error, an object without
// a reply, a reply of another action or without a token, a token this client never gave, and a
// text frame that is not UTF-8 (the socket fails).
TEST_F(VekTuneFeedLoadTest, FramesThatAnswerNoRequestFailTheSearchAtOnce) {
  // A good answer that would succeed with the right envelope, so each case that carries it fails
  // because of what is around it.
  const std::string answerText = Value{{"modules", Value::array()}}.dump();
  struct Case {
    const char* what;
    std::string frame;  // {token}: the token of the request out
  };
  // Some frames carry the real token, so that the missing or other action alone is at fault.
  // "{token}x" turns into a token that differs from the real one by its last letter.
  const Case cases[] = {
      {"the service's error", R"({"action":"error","resp":"Unknown method"})"},
      {"an object without a reply", R"({"a":1})"},
      {"a reply without an action", Value{{"resp", answerText}, {"token", "{token}"}}.dump()},
      {"another action", Value{{"action", "other"}, {"resp", answerText}, {"token", "{token}"}}.dump()},
      {"no token", Value{{"action", "search"}, {"resp", answerText}}.dump()},
      {"a token that is no text", Value{{"action", "search"}, {"resp", answerText}, {"token", 5}}.dump()},
      {"a token never given", Value{{"action", "search"}, {"resp", answerText}, {"token", "{token}x"}}.dump()},
      {"a token without a time", Value{{"action", "search"}, {"resp", answerText}, {"token", "soon:lan"}}.dump()},
      {"not UTF-8", std::string("{\"action\":\"search\",\"resp\":\"\xC3\x28\"}")},
  };
  // The token of a search for "lan" now (the clock stands still: every search's token).
  endpoint().script(SocketScript::withhold());
  // This search is sent just to learn the token, and its answer is withheld so that it cannot add
  // an outcome.
  auto probe = searchingHomeFeed("lan");
  ASSERT_TRUE(untilMessages(1));
  const std::string token = probe->defaultSocket->lastToken().value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->outcomes.clear();
    std::string frame = c.frame;
    // The 7 is the length of "{token}". Frames without the placeholder are sent as they stand.
    if (const auto at = frame.find("{token}"); at != std::string::npos) frame.replace(at, 7, token);
    endpoint().script(SocketScript::raw(frame));
    auto feed = searchingHomeFeed("lan");
    // The cases rest on this: with a different token, a frame could fail for its token and hide
    // that its action was not checked.
    EXPECT_EQ(feed->defaultSocket->lastToken(), token);
    if (!outcomes(1)) {
      ADD_FAILURE() << "the search still waits";
      continue;
    }
    EXPECT_FALSE(screen->outcomes[0].success);
    // A flag left up would make the feed refuse later searches, as it does while one is out.
    EXPECT_FALSE(feed->webSocketApiInProgress) << "a later search is not refused";
    EXPECT_TRUE(feed->modules.empty());
  }
}

TEST_F(VekTuneFeedLoadTest, AnswersOfAnEarlierRequestOrAnotherRoadAreIgnored) {
  // No search is answered by the service in this test; the answers are handed to the feed
  // directly, so their order and source are under control.
  endpoint().script(SocketScript::withhold().always());
  world().advance(1.0);  // a request time after the "1.0" of the earlier request below
  auto feed = searchingHomeFeed("lan");
  ASSERT_TRUE(untilMessages(1));
  const std::string token = feed->defaultSocket->lastToken().value();
  CallerTuneConnection& socket = *feed->defaultSocket->socket();
  // Builds a good answer with one module of two tunes for any token. A token is the request's
  // time, a colon and the query, as in "1.0:lan".
  auto answer = [](const std::string& token) {
    const Value resp = {{"modules", Value::array({moduleObject("songs", 1)})}, {"songs", itemList(2, "s")}};
    return Value{{"action", "search"}, {"resp", resp.dump()}, {"token", token}}.dump();
  };

  // Another connection's answer, and the answer of a request sent earlier (its token's time is
  // older): not the answer of the request out, which still waits.
  auto other = CallerTuneConnection::toSocketHost();
  feed->webSocketDidReceiveMessage(*other, answer(token));
  // The other connection's closing must not end the search either; it is told apart from the
  // feed's own by identity.
  feed->webSocketDidDisconnect(*other, std::nullopt);
  feed->webSocketDidReceiveMessage(socket, answer("1.0:lan"));
  EXPECT_TRUE(feed->webSocketApiInProgress);
  EXPECT_TRUE(screen->outcomes.empty());

  // The right token, after the screen went back to the standard road: ends the request, but is
  // not read by the standard rules nor reported.
  feed->connectionType = ConnectionType::standard;
  feed->webSocketDidReceiveMessage(socket, answer(token));
  // The flag has to drop although nothing is reported, or the next search would be refused.
  EXPECT_FALSE(feed->webSocketApiInProgress);
  EXPECT_TRUE(feed->modules.empty());
  EXPECT_TRUE(screen->outcomes.empty());

  // The answer of the current request is read once; a repeat is ignored. The wall clock set back
  // a day meanwhile (a time correction) does not make the earlier request's answer look newer.
  feed->connectionType = ConnectionType::webSocket;
  world().shiftWallClock(-86400);
  // The token holds the request's time, so moving on by a second makes the second token newer and
  // different from the first.
  world().advance(1.0);
  feed->fetchData(PaginatedFeed::PageType::first);
  const std::string second = feed->defaultSocket->lastToken().value();
  EXPECT_NE(second, token);
  feed->webSocketDidReceiveMessage(socket, answer(token));  // the older request's answer
  // The older answer arrives while the new search waits; reading it would show the results of an
  // earlier request.
  EXPECT_TRUE(screen->outcomes.empty());
  feed->webSocketDidReceiveMessage(socket, answer(second));
  feed->webSocketDidReceiveMessage(socket, answer(second));
  // The second delivery finds no request out and adds no outcome, so one is left for the four
  // answers given since the switch back.
  ASSERT_EQ(screen->outcomes.size(), 1u);
  EXPECT_TRUE(screen->outcomes[0].success);
  EXPECT_EQ(feed->modules.size(), 1u);
}

TEST_F(VekTuneFeedLoadTest, AClosedConnectionEndsTheSearchAndTheNextOneReconnects) {
  // One round closes the connection properly, the other cuts it; the feed has to end the search in
  // both.
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "closed");
    screen->outcomes.clear();
    endpoint().clearRecords();
    // The search must still be waiting when the connection ends, so its answer is withheld.
    endpoint().script(SocketScript::withhold());
    auto feed = searchingHomeFeed("lan");
    EXPECT_TRUE(untilMessages(1));
    if (drop) {
      endpoint().dropAll();
    } else {
      endpoint().closeAll(1001, "going away");
    }
    if (!outcomes(1)) {
      ADD_FAILURE() << "the search still waits";
      continue;
    }
    EXPECT_FALSE(screen->outcomes[0].success);
    EXPECT_FALSE(feed->webSocketApiInProgress);

    // The same feed is used again without any new set-up: fetching has to open a new connection by
    // itself.
    feed->fetchData(PaginatedFeed::PageType::first);
    if (!outcomes(2)) {
      ADD_FAILURE() << "the next search is not answered";
      continue;
    }
    EXPECT_TRUE(screen->outcomes[1].success) << screen->outcomes[1].message;
    // One handshake for the first connection and one for the next. The records are cleared at the
    // start of each round, so the count does not carry over.
    EXPECT_EQ(endpoint().handshakeCount(), 2u);
  }
}

TEST_F(VekTuneFeedLoadTest, AnHttpReplyAfterTheSwitchToTheSocketIsDropped) {
  // The service keeps the HTTP reply back until release("home"), so it can arrive after the
  // search's answer.
  service.script("vektunepage.getHomepageData", ScriptedReply{}.holdUntil("home"));
  auto feed = watch(std::make_shared<VekTuneHomeFeed>());
  feed->setDefaultSocket("vektunepage.get");
  feed->fetchData(PaginatedFeed::PageType::first);
  // The request must have reached the service before the switch; otherwise there would be no late
  // reply to drop.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));

  feed->connectionType = ConnectionType::webSocket;
  feed->defaultSocket->query = "lan";
  feed->fetchData(PaginatedFeed::PageType::first);
  // Starting the search gives up the HTTP load, so the flag drops although its reply is still to
  // come.
  EXPECT_FALSE(feed->apiInProgress);
  ASSERT_TRUE(outcomes(1));
  const std::size_t searched = feed->modules.size();
  ASSERT_GT(searched, 0u);

  service.release("home");
  // A dropped reply reports no outcome to wait for, so its arrival is seen by originalData being
  // filled.
  ASSERT_TRUE(until([&] { return feed->originalData.has_value(); }));  // the HTTP reply arrived
  world().runUntilIdle();
  EXPECT_EQ(screen->outcomes.size(), 1u);
  EXPECT_EQ(feed->modules.size(), searched);
  // The empty name marks a module of the socket road; the home page's reply would have brought
  // "trending_vektunes".
  EXPECT_EQ(feed->modules[0]->name, "");

  // Back on the standard road without a load in between: a reply of that road arriving then
  // would be current, and the next standard load is not refused.
  feed->connectionType = ConnectionType::standard;
  feed->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(2));
  EXPECT_TRUE(screen->outcomes[1].success);
  EXPECT_EQ(feed->modules[0]->name, "trending_vektunes");
}

TEST_F(VekTuneFeedLoadTest, ListFeedsPageOverHttpWithTheirOwnKeys) {
  // The tile comes from the service's own catalogue, so the keys it names are the ones the service
  // reads.
  const Value& home = service.catalogue().document("vektune")["home"];
  const Value& menuTile = home["vektune_menus"][0];
  auto menu = watch(VekTuneFeed::with(&menuTile));
  menu->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  ASSERT_TRUE(screen->outcomes[0].success) << screen->outcomes[0].message;
  // Ten tunes in five moods make five modules a page.
  EXPECT_EQ(menu->modules.size(), 5u);
  menu->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(2));
  EXPECT_EQ(menu->modules.size(), 10u);
  ASSERT_EQ(menu->lastPageIndexes.size(), 5u);
  // Five sections were there before, numbered 0 to 4, so the second page starts at section 5. Each
  // new section is named by its row 0.
  EXPECT_EQ(menu->lastPageIndexes.front(), platform::IndexPath::forRow(0, 5));
  auto asked = service.requestsFor("vektunepage.getMenuTunes");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(ownParams(asked[1].query), (std::map<std::string, std::string>{{"page", "2"}, {"count", "10"}}));
  EXPECT_EQ(menu->status.kind(), ResponseStatus::Case::success);
  menu->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(3));
  // The third page is the last, and the status tells the page to stop asking; after the second it
  // was still success.
  EXPECT_EQ(menu->status.kind(), ResponseStatus::Case::contentOver);

  // An artist's page: id, p, n; its one page is the last.
  auto artist = std::make_shared<VekTuneModuleCell>(home["vektune_artists"][1], CellType());
  auto page = watch(VekTuneFeed::with("vektunepage.getArtistCallerTune", "vektunepage.getArtistCallerTuneFacet", artist));
  page->fetchData(PaginatedFeed::PageType::first);
  // The fourth outcome, as the menu feed's three are still in the shared list.
  ASSERT_TRUE(outcomes(4));
  EXPECT_EQ(ownParams(service.requestsFor("vektunepage.getArtistCallerTune").at(0).query),
            (std::map<std::string, std::string>{{"id", "4510002"}, {"p", "1"}, {"n", "10"}}));
  // The artist's three tunes fit into the first page of ten, so paging ends with it.
  ASSERT_EQ(page->modules.size(), 1u);
  EXPECT_EQ(page->modules[0]->cellsData.size(), 3u);
  EXPECT_EQ(page->status.kind(), ResponseStatus::Case::contentOver);
}

TEST_F(VekTuneFeedLoadTest, ListFeedsSearchPageByPageOverTheirSocket) {
  auto artist = std::make_shared<VekTuneModuleCell>(Value{{"id", "4510002"}, {"title", "Selka Rhee"}}, CellType());
  auto page = watch(VekTuneFeed::with("vektunepage.getArtistCallerTune", "vektunepage.getArtistCallerTuneFacet", artist));
  // The search API's name decides what kind of request the socket builds, which the next line
  // checks. searchApi must hold a value here, as it does for an artist feed.
  page->setDefaultSocket(*page->searchApi);
  ASSERT_EQ(page->defaultSocket->requestType, VekTuneSocketRequest::GetArtistCallerTune);
  page->connectionType = ConnectionType::webSocket;
  // An empty query matches all of the artist's tunes. With a page size of 2, the three tunes make
  // two pages of two and one.
  page->defaultSocket->query = "";
  page->defaultSocket->artistId = "4510002";
  page->defaultSocket->n = "2";
  page->fetchData(PaginatedFeed::PageType::first);
  ASSERT_TRUE(outcomes(1));
  ASSERT_TRUE(screen->outcomes[0].success) << screen->outcomes[0].message;
  ASSERT_EQ(page->modules.size(), 1u);
  EXPECT_EQ(page->modules[0]->cellsData.size(), 2u);
  EXPECT_EQ(page->status.kind(), ResponseStatus::Case::success);

  page->fetchData(PaginatedFeed::PageType::next);
  ASSERT_TRUE(outcomes(2));
  // The feed's counter is passed on to the socket, which writes it into the message as "p". The
  // two have to move together, or the same page would be asked for twice.
  EXPECT_EQ(page->currentPage, 2);
  EXPECT_EQ(page->defaultSocket->currentPage, 2);
  auto sent = endpoint().messages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].query.at("p"), "2");
  EXPECT_EQ(sent[1].query.at("artist_id"), "4510002");
  // The second page comes as a module of its own, even for the same artist, and its section index
  // is 1.
  EXPECT_EQ(page->modules.size(), 2u);
  EXPECT_EQ(page->lastPageIndexes, (std::vector<platform::IndexPath>{platform::IndexPath::forRow(0, 1)}));
  EXPECT_EQ(page->status.kind(), ResponseStatus::Case::contentOver);

  // A first page starts over.
  page->fetchData(PaginatedFeed::PageType::first);
  // Checked before the answer can arrive: the old modules go as soon as the first page is asked
  // for, and the counter returns to 1 at the same time.
  EXPECT_TRUE(page->modules.empty());
  EXPECT_EQ(page->currentPage, 1);
  ASSERT_TRUE(outcomes(3));
  EXPECT_EQ(endpoint().messages().back().query.at("p"), "1");
  EXPECT_EQ(page->modules.size(), 1u);
}

}  // namespace
}  // namespace melvo
