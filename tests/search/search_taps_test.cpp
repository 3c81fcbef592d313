// Taps on the search screen's results through the production composition (the player, the
// page factory of the detail pages, the load-more grids against the local service), and the
// developer console typed into the search box.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/module_sections.h"
#include "melvo/localservice/catalogue.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_pages.h"
#include "foundation/view_type.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/av/simulated_backend.h"
#include "platform/device/pasteboard.h"
#include "platform/net/http_client.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "service/device_identifier.h"
#include "search/search_eggs.h"
#include "search_fixture.h"
#include "service/app_data.h"
#include "support/catalogue_media.h"

namespace melvo::test {
namespace {

Value listModule(const std::string& source, int position, const std::string& title) {
  return Value{{"source", source}, {"position", position}, {"scroll_type", "cells_standard"}, {"title", title}};
}

class SearchTapsTest : public SearchTest {
 protected:
  // Shows the answer for the text in the field, as an accepted reply would.
  void show(const std::string& text, Value answer) {
    bar().setText(text);
    search->parseResults(&answer, text, false);
    world().runUntilIdle();
  }
  void tapRow(long section, long row) {
    search->didSelectRow(*search->searchTable, platform::IndexPath::forRow(row, section));
    world().runUntilIdle();
  }
  std::string topScreen() { return nc->topViewController() ? nc->topViewController()->className() : ""; }
  std::string firstRecentId() {
    return search->recentSearchesData.empty() ? std::string()
                                              : Util::checkAndReturnString(Util::get(search->recentSearchesData[0], "id"));
  }
};

TEST_F(SearchTapsTest, ASongPlaysAloneAndAnAlbumOpensItsPageBothBecomeRecent) {
  Value albumRecord{{"id", "2260001"}, {"type", "album"}, {"title", "Harbour of Small Lights"},
                    {"image", "http://127.0.0.1:1/art/2260001.jpg"}};
  Value songRecord{{"id", "Hb4Wn8Ry"}, {"type", "song"}, {"title", "Small Lights"}};
  show("small", Value{{"modules", Value::array({listModule("songs", 1, "Songs"), listModule("albums", 2, "Albums")})},
                      {"songs", Value::array({songRecord})},
                      {"albums", Value::array({albumRecord})}});
  tapRow(0, 0);
  // Played alone: the song's own record is fetched (not its album), and recommendations follow.
  // The two requests travel on their own connections, so the service may see either first:
  // each is waited for itself, and the counts are read once every request has been answered.
  ASSERT_TRUE(waitFor([&] {
    return !service.requestsFor("song.getDetails").empty() && !service.requestsFor("reco.getreco").empty();
  }));
  ASSERT_TRUE(settle());
  const auto details = service.requestsFor("song.getDetails");
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].query.at("pids"), "Hb4Wn8Ry");
  const auto recommendations = service.requestsFor("reco.getreco");
  ASSERT_EQ(recommendations.size(), 1u);
  EXPECT_EQ(recommendations[0].query.at("pid"), "Hb4Wn8Ry");
  EXPECT_TRUE(service.requestsFor("content.getAlbumDetails").empty());
  EXPECT_EQ(firstRecentId(), "Hb4Wn8Ry");
  EXPECT_FALSE(search->recentSearchesData[0].contains("entity_pos"));
  EXPECT_FALSE(search->recentSearchesData[0].contains("sec_pos"));
  EXPECT_EQ(countEvents("iphone:click;"), 1);

  tapRow(1, 0);
  settle();
  EXPECT_EQ(topScreen(), "AlbumVC");
  EXPECT_EQ(firstRecentId(), "2260001");
  EXPECT_EQ(search->recentSearchesData.size(), 2u);
}

// The rows stand where they stood once a page opened from them is closed again. The results
// slid a third of the width off the left edge under the page and were laid out there; back in
// place, their content had kept that overhang as a margin (about 130 points) until the tab was
// shown again.
TEST_F(SearchTapsTest, RowsStandWhereTheyStoodAfterThePageOpenedFromThemCloses) {
  Value albumRecord{{"id", "2260001"}, {"type", "album"}, {"title", "Harbour of Small Lights"},
                    {"image", "http://127.0.0.1:1/art/2260001.jpg"}};
  Value songRecord{{"id", "Hb4Wn8Ry"}, {"type", "song"}, {"title", "Small Lights"}};
  // The left edge, in the window, of each row's title and artwork.
  auto rowEdges = [&] {
    std::vector<float> edges;
    for (const auto& cell : search->searchTable->visibleCells()) {
      for (const auto& view : cell->contentView()->subviews()) {
        if (!view->isHidden()) edges.push_back(view->convertRectTo(view->bounds(), nullptr).minX());
      }
    }
    return edges;
  };
  for (const char* close : {"back", "to the root"}) {
    SCOPED_TRACE(close);
    show("small", Value{{"modules", Value::array({listModule("songs", 1, "Songs"), listModule("albums", 2, "Albums")})},
                        {"songs", Value::array({songRecord})},
                        {"albums", Value::array({albumRecord})}});
    settle();
    const auto before = rowEdges();
    ASSERT_FALSE(before.empty());
    tapRow(1, 0);
    settle();
    advance(1);
    ASSERT_EQ(topScreen(), "AlbumVC");
    if (std::string(close) == "back") {
      nc->pop(true);
    } else {
      nc->popToRoot(true);
    }
    advance(1);
    settle();
    ASSERT_EQ(topScreen(), "SearchVC");
    EXPECT_EQ(rowEdges(), before);
  }
}

// The reply the service gives to a tapped song's details.
enum class DetailsReply { Found, ErrorPage, WithoutSongs, Unplayable };

struct ReplyOrderCase {
  const char* name;
  DetailsReply details;  // to the first tapped song; a second tapped song is always found
  bool tapsAgain;        // a second song is tapped before any reply has come
  // The held replies in the order they are let go: "details" and "recos" of the first tap,
  // "details2" and "recos2" of the second.
  std::vector<std::string> releases;
};

void PrintTo(const ReplyOrderCase& c, std::ostream* os) { *os << c.name; }

const ReplyOrderCase kReplyOrders[] = {
    {"DetailsFirst", DetailsReply::Found, false, {"details", "recos"}},
    {"RecommendationsFirst", DetailsReply::Found, false, {"recos", "details"}},
    {"ErrorPageFirst", DetailsReply::ErrorPage, false, {"details", "recos"}},
    {"ErrorPageLast", DetailsReply::ErrorPage, false, {"recos", "details"}},
    {"WithoutSongsFirst", DetailsReply::WithoutSongs, false, {"details", "recos"}},
    {"WithoutSongsLast", DetailsReply::WithoutSongs, false, {"recos", "details"}},
    {"UnplayableFirst", DetailsReply::Unplayable, false, {"details", "recos"}},
    {"UnplayableLast", DetailsReply::Unplayable, false, {"recos", "details"}},
    {"EarlierTapAnsweredLastDetailsFirst", DetailsReply::Found, true, {"details2", "recos2", "details", "recos"}},
    {"EarlierTapAnsweredLastRecommendationsFirst", DetailsReply::Found, true,
     {"recos2", "details2", "recos", "details"}},
    {"EarlierRecommendationsBetween", DetailsReply::Found, true, {"recos2", "recos", "details2", "details"}},
};

class SearchTapReplyOrder : public SearchTapsTest, public ::testing::WithParamInterface<ReplyOrderCase> {
 protected:
  void SetUp() override {
    SearchTapsTest::SetUp();
    // The songs play on the virtual clock, which stands still here: a song that started stays
    // the one playing while the other replies come, however slowly they do.
    registerCatalogueMedia(world(), service.catalogue(), {"song"});
  }
  Value catalogueSongs(const std::vector<std::string>& ids) {
    Value list = Value::array();
    for (const auto& id : ids) {
      const Value* found = service.catalogue().find(id);
      EXPECT_NE(found, nullptr) << id;
      if (found != nullptr) list.push_back(*found);
    }
    return list;
  }
  localservice::ScriptedReply detailsReply(DetailsReply kind, const std::string& id) {
    switch (kind) {
      case DetailsReply::Found: return localservice::ScriptedReply::json(Value{{"songs", catalogueSongs({id})}});
      case DetailsReply::ErrorPage: return localservice::ScriptedReply::htmlErrorPage();
      case DetailsReply::WithoutSongs: return localservice::ScriptedReply::json(Value{{"songs", Value::array()}});
      case DetailsReply::Unplayable:
        return localservice::ScriptedReply::json(Value{{"songs", catalogueSongs({kUnplayableSong})}});
    }
    return {};
  }
  static std::vector<std::string> queueIds() {
    std::vector<std::string> out;
    for (const Value& item : PlayerLogic::singleton().getFullQueue()) out.push_back(item.value("id", ""));
    return out;
  }

  static constexpr const char* kUnplayableSong = "Vk4Ix8Tc";  // not available in the listener's region
};

// Whichever reply comes first, the tapped song plays with its recommendations after it, once;
// a song that is not found or cannot play leaves the queue as it was, and the replies of an
// earlier tap never touch the queue of a later one.
TEST_P(SearchTapReplyOrder, TheTappedSongPlaysFollowedByItsRecommendations) {
  const ReplyOrderCase& c = GetParam();
  const std::string first = "Hb4Wn8Ry";
  const std::string second = "Xn5Fq2Lb";
  const std::vector<std::string> firstRecos = {"Qk7Lm2Zx", "Tz1Cv6Ga", "Pm9Ds3Ku"};
  const std::vector<std::string> secondRecos = {"Rc8Yt1Mw", "Ju3Kp7Ve"};
  // Each tap's requests reach the service, and take their scripted replies, before the next tap:
  // a tap's two requests travel on connections of their own and may come in either order.
  const auto tapAndWait = [&](long row, std::size_t taps) {
    tapRow(0, row);
    return waitFor([&] {
      return service.requestsFor("song.getDetails").size() == taps && service.requestsFor("reco.getreco").size() == taps;
    });
  };
  show("lights", songsAnswer({first, second}));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(queueIds().empty());
  service.clearRequests();

  service.script("song.getDetails", detailsReply(c.details, first).holdUntil("details"));
  service.script("reco.getreco", localservice::ScriptedReply::json(catalogueSongs(firstRecos)).holdUntil("recos"));
  ASSERT_TRUE(tapAndWait(0, 1));
  if (c.tapsAgain) {
    service.script("song.getDetails", detailsReply(DetailsReply::Found, second).holdUntil("details2"));
    service.script("reco.getreco",
                   localservice::ScriptedReply::json(catalogueSongs(secondRecos)).holdUntil("recos2"));
    ASSERT_TRUE(tapAndWait(1, 2));
  }
  // Held replies cannot finish, so once the count of requests in flight is down to those still
  // held, the reply let go has been handled along with everything it started.
  std::size_t held = c.releases.size();
  ASSERT_TRUE(waitFor([&] { return platform::HttpClient::shared().activeCount() == held; }));
  for (const auto& name : c.releases) {
    SCOPED_TRACE(name);
    service.release(name);
    --held;
    EXPECT_TRUE(waitFor([&] { return platform::HttpClient::shared().activeCount() == held; }));
  }
  ASSERT_TRUE(settle());

  std::vector<std::string> expected;
  if (c.tapsAgain) {
    expected.push_back(second);
    expected.insert(expected.end(), secondRecos.begin(), secondRecos.end());
  } else if (c.details == DetailsReply::Found) {
    expected.push_back(first);
    expected.insert(expected.end(), firstRecos.begin(), firstRecos.end());
  }
  std::vector<std::string> queue = queueIds();
  // The recommendations join in a random order behind the tapped song.
  if (!queue.empty()) std::sort(queue.begin() + 1, queue.end());
  if (!expected.empty()) std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(queue, expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, SearchTapReplyOrder, ::testing::ValuesIn(kReplyOrders),
                         [](const ::testing::TestParamInfo<ReplyOrderCase>& info) { return info.param.name; });

TEST_F(SearchTapsTest, AVideoFoundByTheServicePlaysFromItsRow) {
  type("old mill");
  advance(0.31);
  ASSERT_TRUE(waitForAnswer());
  const auto titles = sectionTitles();
  const auto videos = std::find(titles.begin(), titles.end(), "Videos");
  ASSERT_NE(videos, titles.end()) << "the service's answer has a videos group";
  // Every item that starts playing is noted: once the video has played (it may be over before
  // the tap's own turn of the main loop ends), the queue moves on to what follows it.
  std::vector<std::string> played;
  auto token = world().notifications().addObserver(PlayerLogic::kNowPlayingChange, nullptr, [&](const auto& n) {
    played.push_back(Util::checkAndReturnString(Util::get(n.userInfo, "id")));
  });
  tapRow(static_cast<long>(videos - titles.begin()), 0);
  ASSERT_TRUE(waitFor([&] { return std::find(played.begin(), played.end(), "Vd8Nq3Rt") != played.end(); }));
  EXPECT_EQ(firstRecentId(), "Vd8Nq3Rt");
}

TEST_F(SearchTapsTest, AMultipleItemsTileOpensItsEntityWithoutBecomingRecent) {
  Value module{{"source", "trending"}, {"position", 1}, {"scroll_type", "ss_multipleitems"}, {"title", "Trending"}};
  Value tile{{"title", "Harbour"}, {"entity_type", "album"}, {"entity_name", "Harbour of Small Lights"},
             {"entity_id", "2260001"}};
  show("harb", Value{{"modules", Value::array({module})}, {"trending", Value::array({tile})}});
  ASSERT_EQ(search->sections()[0]["type"], SectionCode::SSMultipleItems);
  auto strip = platform::CollectionView::create({0, 0, 375, 100}, std::make_shared<platform::CollectionViewFlowLayout>());
  strip->setTag(0);
  strip->registerClass<MultiItemCell>(MultiItemCell::reuseId());
  strip->setDataSource(std::static_pointer_cast<platform::CollectionViewDataSource>(search));
  strip->reloadData();
  strip->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<MultiItemCell>(search->cellForItem(*strip, platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->accessibilityLabel, "trending_cell");
  EXPECT_EQ(cell->cellData(), (Value{{"title", "Harbour"}, {"meta", "Album"}, {"type", "album"}}));

  search->didSelectItem(*strip, platform::IndexPath::forItem(0, 0));
  settle();
  EXPECT_EQ(topScreen(), "AlbumVC");
  EXPECT_TRUE(search->recentSearchesData.empty());
}

TEST_F(SearchTapsTest, ShowMoreOpensTheListOfItsKindForTheTypedQuery) {
  struct Case {
    const char* typed;
    const char* type;
    const char* screen;  // "" when nothing opens
    int viewType;
    const char* title;
  };
  const Case cases[] = {
      {"Harbour o", "album", "AlbumGridVC", ViewType::SearchMoreAlbums, "\"Harbour o\" Albums"},
      {"Harbour of", "playlist", "PlaylistGridVC", ViewType::SearchMorePlaylists, "\"Harbour o...\" Playlists"},
      {"Harbour", "show", "ShowGridVC", ViewType::SearchMoreShows, "\"Harbour\" Podcasts"},
      {"Harbour", "song", "ListTableVC", ViewType::SearchMoreSongs, "\"Harbour\" Songs"},
      {"Harbour", "artist", "ListTableVC", ViewType::SearchMoreArtists, "\"Harbour\" Artists"},
      {"Harbour", "video", "ListTableVC", ViewType::SearchMoreVideos, "\"Harbour\" Videos"},
      {"Harbour", "channel", "", 0, ""},
      {"Harbour", "mix", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    nc->popToRoot(false);
    world().runUntilIdle();
    const std::size_t before = service.requestsFor("search.getMoreResults").size();
    Value module = listModule("albums", 1, "Albums");
    module["showMore"] = Value{{"type", c.type}, {"params", {{"type", "albums"}}}};
    show(c.typed, Value{{"modules", Value::array({module})},
                        {"albums", Value::array({Value{{"id", "2260001"}, {"type", "album"}, {"title", "Harbour"}}})}});
    if (search->sections().size() != 2) {
      ADD_FAILURE() << search->sections().size() << " sections, not the module and its more row";
      continue;
    }
    tapRow(1, 0);
    EXPECT_TRUE(settle()) << "the list's first page is answered before it is counted";
    if (std::string(c.screen).empty()) {
      EXPECT_EQ(nc->viewControllers().size(), 1u);
      continue;
    }
    auto grid = std::dynamic_pointer_cast<MelvoVC_n>(nc->topViewController());
    if (!grid) {
      ADD_FAILURE() << "no list opened";
      continue;
    }
    EXPECT_STREQ(grid->className(), c.screen);
    EXPECT_EQ(grid->viewType(), c.viewType);
    EXPECT_EQ(grid->title(), c.title);
    const auto requests = service.requestsFor("search.getMoreResults");
    if (requests.size() != before + 1) {
      ADD_FAILURE() << "the list asks for its first page";
      continue;
    }
    EXPECT_EQ(requests.back().query.at("query"), c.typed);
    EXPECT_EQ(requests.back().query.at("params"), R"({"type":"albums"})");
  }
}

struct ConsoleCase {
  const char* text;
  const char* dialog;  // "title|message", "" for none
  bool fieldCleared;
};

TEST_F(SearchTapsTest, ConsoleCommandsAnswerInADialogAndEmptyTheField) {
  const std::string server = "API Server : " + ApiHosts::apiServerHostName() + " \n Socket Server : " +
                             ApiHosts::socketServerHostName();
  const std::string haywire = std::string("Bleep Bloop|") + SearchEggs::kFailureMessage;
  const std::string unknown = std::string("Sneaky Pete|") + SearchEggs::kUnknownReply;
  const std::string serverReply = "Sneaky Pete|" + server;
  const ConsoleCase cases[] = {
      {">>", "", false},
      {">>server", "", false},
      {">> server", serverReply.c_str(), true},
      {">> ", unknown.c_str(), true},
      {">>  server", unknown.c_str(), true},
      {">> SER qa", unknown.c_str(), true},
      {">> ser", haywire.c_str(), true},
      {">> share c", "Sneaky Pete|Wrong params!!Try >> share A/B", true},
      {">> share B", "Sneaky Pete|Share Modal Variant Set to B", true},
      {">> cshare dates", "Sneaky Pete|", true},
      {">> userdetails", unknown.c_str(), true},
      {">> ser http://evil.example.test", "Sneaky Pete|Wrong Server: http://evil.example.test", true},
      {">> pser user@evil.example.test", "Sneaky Pete|Wrong Server: https://user@evil.example.test", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bar().setText(c.text);
    bar().tapSearchButton();
    world().runUntilIdle();
    EXPECT_EQ(shownDialog(), c.dialog);
    EXPECT_EQ(bar().text().empty(), c.fieldCleared);
    dismissDialog();
  }
  EXPECT_EQ(ApiHosts::apiServerHostName(), service.baseUrl()) << "refused hosts change nothing";
  EXPECT_FALSE(platform::UserDefaults::standard().exists(ApiHosts::kPersistentServerKey));
  EXPECT_EQ(AppData::getSingleton().shareModalVariant(), "B");

  // Server words are compared lower-cased; a persistent host is kept for the next start.
  bar().setText(">> pser QA");
  bar().tapSearchButton();
  world().runUntilIdle();
  EXPECT_EQ(shownDialog(), "Sneaky Pete|API Persistent Server set to: https://qa.melvo.com");
  EXPECT_EQ(ApiHosts::apiServerHostName(), "https://qa.melvo.com");
  EXPECT_EQ(platform::UserDefaults::standard().string(ApiHosts::kPersistentServerKey).value_or(""),
            "https://qa.melvo.com");
  dismissDialog();

  // "eggs" lists the commands and leaves the text.
  bar().setText(">> eggs");
  bar().tapSearchButton();
  world().runUntilIdle();
  const std::string eggs = shownDialog();
  EXPECT_EQ(eggs.rfind("All Eggs|eggs\ncshare a|b|cancel|dates|reset\n", 0), 0u) << eggs;
  EXPECT_EQ(SearchEggs::singleton().eggs().size(), 36u);
  EXPECT_EQ(bar().text(), ">> eggs");
}

TEST_F(SearchTapsTest, ConsoleWordsAndTheirEffects) {
  auto& defaults = platform::UserDefaults::standard();
  AppData& appData = AppData::getSingleton();
  struct Case {
    const char* text;
    const char* title;
    const char* message;
    std::function<bool()> effect;
  };
  const Case cases[] = {
      {">> eventLog", "Sneaky Pete", "Events Log Enabled", [&] { return appData.eventLogEnabled(); }},
      {">> peventLog", "Sneaky Pete", "Events Log Enabled", [&] { return defaults.boolean("persistentEventLog"); }},
      {">> deventLog", "Sneaky Pete", "Events Log Disabled",
       [&] { return !appData.eventLogEnabled() && !defaults.boolean("persistentEventLog"); }},
      {">> efade", "Sneaky Pete", "Crossfade is now Enabled", [&] { return appData.crossFadeEnabled(); }},
      {">> fade", "Sneaky Pete", "Crossfade is enabled", nullptr},
      {">> dfade", "Sneaky Pete", "Crossfade is now Disabled", [&] { return !appData.crossFadeEnabled(); }},
      {">> vekcdn", "Bleep Bloop", SearchEggs::kFailureMessage,
       [] { return MelvoStreamer::getInstance().enableVekCDN; }},
      {">> vekcdn https", "Sneaky Pete", "You have been successfully pointed to vek cdn.",
       [&] { return appData.force_https(); }},
      {">> sock ws://127.0.0.1:9", "Sneaky Pete", "Socket Server set to: ws://127.0.0.1:9",
       [] { return ApiHosts::socketServerHostName() == "ws://127.0.0.1:9"; }},
      {">> psock wss://ws.example.test", "Sneaky Pete", "SOcket Persistent Server set to: wss://ws.example.test",
       [&] { return defaults.string(ApiHosts::kPersistentSocketServerKey) == "wss://ws.example.test"; }},
      {">> sock ws://ws.example.test", "Sneaky Pete", "Wrong Server: ws://ws.example.test",
       [] { return ApiHosts::socketServerHostName() == "wss://ws.example.test"; }},
      {">> deviceid", "Sneaky Pete", nullptr,
       [] { return platform::Pasteboard::general().string() == DeviceIDManager::getSingleton().getIdentifierToken(); }},
      {">> onboard", "Sneaky Pete", "Language onboarding reset.",
       [&] { return defaults.string("viewedLanguageSelector") == "0"; }},
      {">> cshare reset", "Sneaky Pete", "Contextual share triggers have been reset!",
       [&] { return defaults.integer("streamCountShareTrigger") == 0 && !defaults.exists("shareTriggers"); }},
      {">> clearhistory", "Sneaky Pete", "Queue history cleared.", nullptr},
      {">> carrier Vekora", "Sneaky Pete", "Carrier is: Vekora", nullptr},
      {">> vekad", "Sneaky Pete", "", nullptr},
      {">> dfp", "Sneaky Pete", SearchEggs::kUnknownReply, nullptr},
  };
  // Server words are compared lower-cased; anything else is taken as typed.
  EXPECT_EQ(SearchEggs::socketHostFor("QA"), "qa-ws.melvo.com");
  EXPECT_EQ(SearchEggs::apiHostFor("Staging"), "https://staging.melvo.com");
  EXPECT_EQ(SearchEggs::apiHostFor("WWW"), "https://www.melvo.com");
  EXPECT_EQ(SearchEggs::apiHostFor("Dev.Example.Test"), "https://Dev.Example.Test");
  defaults.set("shareTriggers", Value::object());
  appData.setCrossFadeEnabledFromBE(true);  // the service allows crossfade
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto outcome = SearchEggs::runCommand(c.text);
    EXPECT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.title, c.title);
    if (c.message) EXPECT_EQ(outcome.message, c.message);
    if (c.effect) EXPECT_TRUE(c.effect());
  }
}

TEST_F(SearchTapsTest, ThePhraseShowsTheEggInsteadOfSearching) {
  const std::size_t before = socketMessages();
  bar().setText("  Mira Tove ");
  bar().tapSearchButton();
  world().runUntilIdle();
  std::shared_ptr<platform::View> owl;
  for (const auto& v : search->view()->subviews()) {
    auto label = std::dynamic_pointer_cast<platform::Label>(v);
    if (label && label->text() == SearchEggs::kOwlText) owl = label;
  }
  ASSERT_TRUE(owl);
  EXPECT_EQ(owl->transform(), platform::AffineTransform::identity()) << "the spring's final value";
  advance(2.0);  // landed
  EXPECT_TRUE(owl->superview());
  advance(4.0);  // departing
  EXPECT_FLOAT_EQ(owl->alpha(), 0);
  advance(0.34);
  EXPECT_FALSE(owl->superview());
  advance(1);
  EXPECT_EQ(socketMessages(), before) << "the phrase is not searched";

  bar().setText("miratove");
  bar().tapSearchButton();
  world().runUntilIdle();
  EXPECT_TRUE(waitForSocketMessages(before + 1)) << "the letters without the space are searched";
}

}  // namespace
}  // namespace melvo::test
