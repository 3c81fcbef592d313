// Taps on the search screen's results through the production composition (the player, the
// page factory of the detail pages, the load-more grids against the local service), and the
// developer console typed into the search box.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "content/module_sections.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_pages.h"
#include "foundation/view_type.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/device/pasteboard.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "service/device_identifier.h"
#include "search/search_eggs.h"
#include "search_fixture.h"
#include "service/app_data.h"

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
    ASSERT_EQ(search->sections().size(), 2u);
    tapRow(1, 0);
    ASSERT_TRUE(settle()) << "the list's first page is answered before it is counted";
    if (std::string(c.screen).empty()) {
      EXPECT_EQ(nc->viewControllers().size(), 1u);
      continue;
    }
    auto grid = std::dynamic_pointer_cast<MelvoVC_n>(nc->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_STREQ(grid->className(), c.screen);
    EXPECT_EQ(grid->viewType(), c.viewType);
    EXPECT_EQ(grid->title(), c.title);
    const auto requests = service.requestsFor("search.getMoreResults");
    ASSERT_EQ(requests.size(), before + 1) << "the list asks for its first page";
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
