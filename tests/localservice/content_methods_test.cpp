// The API methods over HTTP: content lookups, deep-link tokens, launch, home and browse data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "platform/storage/configuration.h"
#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

using ::testing::StartsWith;

// Reads a string member without throwing. A reply that is no object, a missing key and a value of
// another type all give an empty string, so an id sent as the number 2260001 does not equal
// "2260001" and the comparison fails.
std::string text(const Value& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Keeps the list's order, so comparing with a vector checks order as well as content. An item
// without a string id adds an empty string instead of being skipped, which keeps the length
// honest; a value that is no array gives an empty vector.
std::vector<std::string> idsOf(const Value& list) {
  std::vector<std::string> ids;
  if (list.is_array()) {
    for (const auto& item : list) ids.push_back(text(item, "id"));
  }
  return ids;
}

// All three parts are required: the status, an error member and a non-empty msg in it. The order
// matters, since text() already turns away a reply that is no object, and error is looked into
// only once contains() has found it. A bare array is therefore never a failure.
bool isFailure(const Value& reply) {
  return text(reply, "status") == "failure" && reply.contains("error") && !text(reply["error"], "msg").empty();
}

using ContentMethods = ServiceTest;

// Table-driven: each row pairs a method and its query with a check of the parsed reply, and the
// loop below runs the rows one by one. The expected ids and counts are those of the fixture's
// catalogue, so a change to those records must be carried over here.
TEST_F(ContentMethods, EachLookupAnswersFromTheCatalogue) {
  struct Case {
    std::string method;
    // Begins with "&" because it follows the parameter that names the method, as in
    // /api.php?__call=subscription.getCache&onlypids=true. Values stand as they go into the URL,
    // already percent-encoded where needed.
    std::string query;
    std::function<void(const Value&)> check;
  };
  // A method may appear in several rows, once for each shape its reply can take. Unknown ids
  // beside a known one are dropped without an error: Vd8Nq3Rt,nope gives a list of one video.
  const Case cases[] = {
      {"content.getAlbumDetails", "&albumid=2260001",
       [](const Value& r) {
         EXPECT_EQ(text(r, "id"), "2260001");
         EXPECT_EQ(r["list"].size(), 4u);
         EXPECT_TRUE(r["modules"].is_object());
         // Recommendations come from an API method; the artist's albums have a "more" row.
         EXPECT_EQ(text(r["modules"]["reco"], "source"), "reco.getAlbumReco");
         EXPECT_EQ(r["modules"]["reco"]["source_api"], true);
         EXPECT_TRUE(r["modules"]["albums"]["showMore"].is_object());
         EXPECT_EQ(r["albums"].size(), 3u);
       }},
      {"reco.getAlbumReco", "&albumid=2260001",
       [](const Value& r) {
         // Stops only this lambda when the reply is no array; the rows that follow still run.
         ASSERT_TRUE(r.is_array());
         EXPECT_EQ(r.size(), 3u);
         for (const auto& album : r) {
           EXPECT_EQ(text(album, "type"), "album");
           // An album must not be recommended on its own page.
           EXPECT_NE(text(album, "id"), "2260001");
         }
       }},
      {"playlist.getDetails", "&listid=9100001",
       [](const Value& r) {
         EXPECT_EQ(text(r, "type"), "playlist");
         EXPECT_EQ(r["list"].size(), 6u);
       }},
      {"playlist.getDetails", "&listid=9100003",
       [](const Value& r) { EXPECT_EQ(text(r["more_info"], "playlist_type"), "chart"); }},
      {"mix.getDetails", "&listid=9200001",
       [](const Value& r) {
         EXPECT_EQ(text(r, "type"), "mix");
         EXPECT_FALSE(r["list"].empty());
       }},
      {"artist.getArtistPageDetails", "&artistId=4510001",
       [](const Value& r) {
         EXPECT_EQ(text(r, "type"), "artist");
         EXPECT_FALSE(r["topSongs"]["songs"].empty());
         EXPECT_FALSE(r["topAlbums"]["albums"].empty());
         EXPECT_TRUE(r["modules"].contains("topSongs"));
       }},
      {"song.getDetails", "&pids=Hb4Wn8Ry,Xn5Fq2Lb",
       [](const Value& r) {
         // Songs come back in the order of pids, which also decides whose page the modules
         // describe.
         EXPECT_EQ(idsOf(r["songs"]), (std::vector<std::string>{"Hb4Wn8Ry", "Xn5Fq2Lb"}));
         // The first song's page: its artists and lyrics made by the page, recommendations asked.
         EXPECT_EQ(text(r["modules"]["artists"], "source"), "client");
         EXPECT_EQ(text(r["modules"]["lyrics"], "scroll_type"), "cells_text");
         EXPECT_EQ(text(r["modules"]["reco"], "source"), "reco.getMelvoSuggest");
         // Xn5Fq2Lb does have a videos module, as the next row shows, but here it is the second
         // song. Its absence proves that the modules follow the first id alone.
         EXPECT_FALSE(r["modules"].contains("videos"));
       }},
      {"song.getDetails", "&pids=Xn5Fq2Lb",
       [](const Value& r) {
         // Asked for by itself, the same song now decides the modules: videos, and no lyrics.
         EXPECT_FALSE(r["modules"].contains("lyrics"));
         EXPECT_EQ(text(r["modules"]["videos"], "source"), "video.getDetailList");
       }},
      {"video.getDetailList", "&video_pids=Vd8Nq3Rt,nope",
       [](const Value& r) { EXPECT_EQ(idsOf(r), std::vector<std::string>{"Vd8Nq3Rt"}); }},
      {"show.getHomePage", "&show_id=7710001&season_number=1",
       [](const Value& r) {
         EXPECT_EQ(text(r["show_details"], "id"), "7710001");
         // Seasons stand beside show_details in the reply, not inside it.
         EXPECT_FALSE(r["show_details"].contains("seasons"));
         // Both seasons are listed although the query names season 1; season_number narrows the
         // episodes only.
         EXPECT_EQ(r["seasons"].size(), 2u);
         EXPECT_EQ(idsOf(r["episodes"]), (std::vector<std::string>{"Ep2bRx4Y", "Ep1aQw7Z"}));  // show order desc
         for (const char* module : {"seasons", "episodes", "show_details", "show_starring"}) {
           EXPECT_EQ(text(r["modules"][module], "source"), "client") << module;
         }
         EXPECT_EQ(text(r["modules"]["episodes"]["showMore"], "source"), "show");
       }},
      {"show.getEpisodeDetails", "&episode_id=Ep3cSy9X",
       [](const Value& r) {
         EXPECT_EQ(idsOf(r["episodes"]), std::vector<std::string>{"Ep3cSy9X"});
         EXPECT_EQ(text(r["show_details"], "id"), "7710001");
       }},
      {"channel.getDetails", "&channel_id=5800001",
       [](const Value& r) {
         // Without entity_type the channel comes with its top lists; the next two rows name one
         // and get a page under "results" instead. Songs at p=2 and n=3 give a single id: page 1
         // takes the first three, so this is the fourth and last.
         EXPECT_EQ(text(r, "type"), "channel");
         EXPECT_FALSE(r["top_songs"].empty());
         EXPECT_FALSE(r["top_playlists"].empty());
       }},
      {"channel.getDetails", "&channel_id=5800001&entity_type=playlists&p=1&n=1",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), std::vector<std::string>{"9100001"}); }},
      {"channel.getDetails", "&channel_id=5800001&entity_type=songs&p=2&n=3",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), std::vector<std::string>{"Oe1Mr6Wp"}); }},
      {"video.getDetails", "&video_pid=Vd8Nq3Rt",
       [](const Value& r) {
         EXPECT_EQ(text(r, "type"), "video");
         EXPECT_EQ(text(r["more_info"], "content_category"), "U");
       }},
      {"content.getAlbums", "&p=1&n=2", [](const Value& r) { EXPECT_EQ(r["results"].size(), 2u); }},
      {"content.getCharts", "",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), (std::vector<std::string>{"9100003", "9100004"})); }},
      {"playlist.getFeaturedPlaylists", "&offset=1&size=10",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), (std::vector<std::string>{"9100001", "9100002"})); }},
      // "offset" numbers the first item (from 1), not a page.
      {"playlist.getFeaturedPlaylists", "&offset=2&size=10",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), std::vector<std::string>{"9100002"}); }},
      {"content.getAlbums", "&p=2&n=3", [](const Value& r) { EXPECT_EQ(r["data"], r["results"]); }},
      // The channel search's "params" arrives still encoded once; an album search's as JSON.
      {"search.getMoreResults", "&query=indie&p=1&n=100&params=%257B%2522type%2522%253A%2522channels%2522%257D",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), std::vector<std::string>{"5800002"}); }},
      {"search.getMoreResults", "&query=GLASS&p=1&n=20&params=%7B%22type%22%3A%22albums%22%7D",
       [](const Value& r) { EXPECT_EQ(idsOf(r["results"]), std::vector<std::string>{"2260002"}); }},
      {"playlist.getDetailsForFeaturedRandom", "&listid=9100001&count=2",
       [](const Value& r) { EXPECT_EQ(r["list"].size(), 2u); }},
  };
  for (const auto& c : cases) {
    // Puts the method and query into the message of any failure in this round, including those
    // raised inside the row's check.
    SCOPED_TRACE(c.method + c.query);
    Value reply = callJson(c.method, c.query);
    // A reply of another kind ends the whole test here, before a check indexes into it.
    ASSERT_TRUE(reply.is_object() || reply.is_array());  // recommendations are a bare array
    if (reply.is_object()) {
      EXPECT_FALSE(isFailure(reply));
    }
    // An ASSERT inside the check returns from the lambda only, so the loop goes on to the next
    // row.
    c.check(reply);
  }
}

TEST_F(ContentMethods, UnknownIdsAnswerWithTheFailureEnvelope) {
  // Covers an unknown id, a missing one, and an id that exists under another kind. For
  // song.getDetails neither of the two ids is known, so nothing is left to answer with.
  const std::pair<std::string, std::string> cases[] = {
      {"content.getAlbumDetails", "&albumid=0"},        {"content.getAlbumDetails", ""},
      {"reco.getAlbumReco", "&albumid=0"},
      {"content.getAlbumDetails", "&albumid=9100001"},  // a playlist id is no album
      {"playlist.getDetails", "&listid=2260001"},       {"mix.getDetails", "&listid=9100001"},
      {"artist.getArtistPageDetails", "&artistId=x"},   {"song.getDetails", "&pids=nope,none"},
      {"show.getHomePage", "&show_id=1"},               {"show.getAllEpisodes", "&show_id=1"},
      {"show.getEpisodeDetails", "&episode_id=1"},      {"channel.getDetails", "&channel_id=1"},
      {"video.getDetails", "&video_pid=Qk7Lm2Zx"},
  };
  for (const auto& [method, query] : cases) {
    // Uses call() and not callJson(), because the HTTP status is checked along with the body.
    auto reply = call(method, query);
    ASSERT_TRUE(reply) << method << query;
    // A refusal is still HTTP 200; a client can tell it only by the envelope in the body.
    EXPECT_EQ(reply->status, 200) << method << query;
    EXPECT_TRUE(isFailure(Value::parse(reply->body))) << method << query;
  }
}

TEST_F(ContentMethods, ModulesFalseLeavesThePageModulesOut) {
  for (const auto& [method, query] :
       std::vector<std::pair<std::string, std::string>>{{"content.getAlbumDetails", "&albumid=2260002"},
                                                        {"playlist.getDetails", "&listid=9100001"},
                                                        {"song.getDetails", "&pids=Hb4Wn8Ry"},
                                                        {"video.getDetails", "&video_pid=Vd8Nq3Rt"},
                                                        {"artist.getArtistPageDetails", "&artistId=4510001"}}) {
    // The first request shows that the method does send modules by default; without it, their
    // absence in the second would prove nothing.
    EXPECT_TRUE(callJson(method, query).contains("modules")) << method;
    EXPECT_FALSE(callJson(method, query + "&modules=false").contains("modules")) << method;
  }
}

TEST_F(ContentMethods, ListsArePagedWithTheirTotalKept) {
  Value page2 = callJson("playlist.getDetails", "&listid=9100003&p=2&n=3");
  Value all = callJson("playlist.getDetails", "&listid=9100003");
  ASSERT_EQ(page2["list"].size(), 3u);
  // Pages count from 1, so p=2 with n=3 begins at index (2 - 1) * 3 = 3 of the full list.
  EXPECT_EQ(page2["list"][0], all["list"][3]);
  // Stays the total of the whole playlist, not the 3 items of this page, and is sent as a string.
  EXPECT_EQ(text(page2, "list_count"), "10");
  // Page 5 would begin at index 12, past the 10 items: an empty list, not a failure.
  EXPECT_TRUE(callJson("playlist.getDetails", "&listid=9100003&p=5&n=3")["list"].empty());
  // Page 0 is answered as page 1.
  EXPECT_EQ(callJson("playlist.getDetails", "&listid=9100003&p=0&n=3")["list"][0], all["list"][0]);
}

// Here "page" starts at 0, unlike the "p" of other lists. With n_song=1, page=1 begins at index 1
// * 1 = 1, the second song of the full page.
TEST_F(ContentMethods, ArtistSongPagesCountFromZero) {
  Value all = callJson("artist.getArtistPageDetails", "&artistId=4510001");
  Value second = callJson("artist.getArtistPageDetails", "&artistId=4510001&type=songs&page=1&n_song=1");
  ASSERT_GE(all["topSongs"]["songs"].size(), 2u);
  ASSERT_EQ(second["topSongs"]["songs"].size(), 1u);
  EXPECT_EQ(second["topSongs"]["songs"][0], all["topSongs"]["songs"][1]);
}

TEST_F(ContentMethods, EpisodesBySeasonOrderAndPage) {
  EXPECT_EQ(idsOf(callJson("show.getAllEpisodes", "&show_id=7710001&season_number=2&sort_order=asc")),
            (std::vector<std::string>{"Ep3cSy9X", "Ep4dTz2W"}));
  // The show id may carry a season suffix: 7710001_2 finds the same show as 7710001.
  EXPECT_EQ(idsOf(callJson("show.getAllEpisodes", "&show_id=7710001_2&season_number=2&sort_order=desc")),
            (std::vector<std::string>{"Ep4dTz2W", "Ep3cSy9X"}));
  // Without sort_order this method lists episodes ascending, so page 1 of one item would be
  // Ep1aQw7Z and page 2 is Ep2bRx4Y. The show's home page lists the same season the other way
  // round.
  EXPECT_EQ(idsOf(callJson("show.getAllEpisodes", "&show_id=7710001&season_number=1&p=2&n=1")),
            std::vector<std::string>{"Ep2bRx4Y"});
  // "offset" is the episode number to begin with; one that no episode has begins at the first.
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } offsets[] = {
      {"&season_number=1&offset=1", {"Ep1aQw7Z", "Ep2bRx4Y"}},
      {"&season_number=1&offset=2", {"Ep2bRx4Y"}},
      {"&season_number=1&offset=1&n=1", {"Ep1aQw7Z"}},
      {"&season_number=2&offset=1&sort_order=desc", {"Ep3cSy9X"}},
      {"&season_number=2&offset=0", {"Ep3cSy9X", "Ep4dTz2W"}},
      {"&season_number=2&offset=9", {"Ep3cSy9X", "Ep4dTz2W"}},
  };
  // Sorting comes before the search for the offset. Season 2 descending is Ep4dTz2W, Ep3cSy9X;
  // beginning at episode 1 leaves only Ep3cSy9X. Offsets 0 and 9 match no episode and give the
  // full season, and n cuts the list after the start is found.
  for (const auto& c : offsets) {
    EXPECT_EQ(idsOf(callJson("show.getAllEpisodes", std::string("&show_id=7710001") + c.query)), c.ids) << c.query;
  }
  // Without a season the newest season's page is shown.
  EXPECT_EQ(idsOf(callJson("show.getHomePage", "&show_id=7710001&sort_order=asc")["episodes"]),
            (std::vector<std::string>{"Ep3cSy9X", "Ep4dTz2W"}));
}

TEST_F(ContentMethods, EveryDeepLinkTokenResolvesToItsRecord) {
  // Maps a catalogue kind to the "type" sent with its token. Songs have an empty one, which leaves
  // the parameter out, since a token without a type is read as a song's.
  const std::map<std::string, std::string> typeParam = {
      {"song", ""},         {"album", "album"}, {"playlist", "playlist"}, {"mix", "mix"},
      {"channel", "channel"}, {"artist", "artist"}, {"show", "show"},   {"episode", "episode"},
      {"video", "video"}};
  for (const auto& [kind, type] : typeParam) {
    for (const Value* record : service.catalogue().ofType(kind)) {
      std::string perma = text(*record, "perma_url");
      // The token is what follows the last slash of the record's own perma_url: a URL ending in
      // /abc gives abc.
      std::string token = perma.substr(perma.rfind('/') + 1);
      std::string id = text(*record, "id");
      SCOPED_TRACE(kind + " " + id);
      Value reply = callJson("content.decodeTokenAndFetchResults",
                             (type.empty() ? "" : "&type=" + type) + "&token=" + token + "&modules=false");
      ASSERT_TRUE(reply.is_object());
      EXPECT_FALSE(isFailure(reply));
      // The reply has the shape of the kind's own page, so the id sits in a different place for
      // each: in a list for songs and episodes, under show_details for shows, as artistId for
      // artists, and at the top level for the rest.
      if (kind == "song") {
        EXPECT_EQ(idsOf(reply["songs"]), std::vector<std::string>{id});
      } else if (kind == "show") {
        EXPECT_EQ(text(reply["show_details"], "id"), id);
        EXPECT_FALSE(reply["episodes"].empty());
      } else if (kind == "episode") {
        EXPECT_EQ(idsOf(reply["episodes"]), std::vector<std::string>{id});
      } else if (kind == "artist") {
        EXPECT_EQ(text(reply, "artistId"), id);
        EXPECT_FALSE(text(reply, "name").empty());
      } else {
        EXPECT_EQ(text(reply, "id"), id);
      }
    }
  }
}

TEST_F(ContentMethods, DeepLinkTokensOfTheWrongKindOrUnknownFail) {
  // A token is looked up only within the kind that "type" names, so one belonging to another kind
  // fails just like an unknown one.
  EXPECT_TRUE(isFailure(callJson("content.decodeTokenAndFetchResults", "&type=album&token=pLsSp2Kd7f")));
  EXPECT_TRUE(isFailure(callJson("content.decodeTokenAndFetchResults", "&token=aLhSl7Qp3e")));  // not a song
  EXPECT_TRUE(isFailure(callJson("content.decodeTokenAndFetchResults", "&type=album&token=nothing")));
  EXPECT_TRUE(isFailure(callJson("content.decodeTokenAndFetchResults", "&type=radio&token=rDtOr4Nx8a")));
  // A show opened by id without a token.
  Value show = callJson("content.decodeTokenAndFetchResults", "&show_id=7710001&season_number=1");
  EXPECT_EQ(text(show["show_details"], "id"), "7710001");
  EXPECT_EQ(show["episodes"].size(), 2u);
}

// ---- launch, home and browse ------------------------------------------------------------------

using LaunchMethods = ServiceTest;

// Every enciphered stream URL in a reply deciphers to media of this service.
void expectPlayableUrls(const Value& reply, const std::string& baseUrl) {
  // Counts the URLs found, so that a reply with none cannot pass unnoticed.
  int seen = 0;
  // Held in a std::function so that the lambda can call itself by name. It walks objects and
  // arrays to any depth; other values match neither branch and end the descent.
  std::function<void(const Value&)> scan = [&](const Value& v) {
    if (v.is_object()) {
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() == "encrypted_media_url" && it.value().is_string()) {
          ++seen;
          // Works only while the service enciphers with the default key, so a fixture that sets
          // another key would fail here.
          auto clear = decipherStreamUrl(it.value().get<std::string>(), kDefaultStreamUrlKey);
          // Leaves only the current call of scan; the callers further up go on with the remaining
          // values.
          ASSERT_TRUE(clear);
          EXPECT_THAT(*clear, StartsWith(baseUrl + "/media/"));
        }
        scan(it.value());
      }
    } else if (v.is_array()) {
      for (const auto& e : v) scan(e);
    }
  };
  scan(reply);
  EXPECT_GT(seen, 0);
}

TEST_F(LaunchMethods, LaunchDataCarriesTheConfigurationAndTheFirstHomePage) {
  Value launch = callJson("app.getLaunchData", "&powerup=true&p=1&n=10&fetch_fresh=1");
  ASSERT_TRUE(launch.is_object());
  const Value& config = launch["global_config"];
  ASSERT_TRUE(config.is_object());
  EXPECT_EQ(text(config, "app_version"), "120");
  EXPECT_TRUE(config["supported_languages"].is_array());
  EXPECT_TRUE(config["stream_config"]["bitrate"].is_object());
  // A number, not a boolean, and 0 as long as no user state has been set.
  EXPECT_EQ(launch["user_state"]["user_logged_in"], 0);
  EXPECT_FALSE(launch["top_searches"].empty());
  EXPECT_EQ(text(launch, "tracking_server"), service.baseUrl());

  // The home feed has 12 modules in all: n=10 gives ten here and leaves two for the second page,
  // hence last_page is false.
  ASSERT_EQ(launch["modules"].size(), 10u);
  EXPECT_EQ(launch["last_page"], false);
  for (auto it = launch["modules"].begin(); it != launch["modules"].end(); ++it) {
    // For the modules of this page, "source" is the name of a top-level key of the same reply,
    // which must hold that module's items. A module with source_api set names an API method there
    // instead.
    std::string source = text(it.value(), "source");
    EXPECT_TRUE(launch[source].is_array() && !launch[source].empty()) << it.key();
  }
  EXPECT_FALSE(launch["radio"]["featured_stations"].empty());
  EXPECT_FALSE(launch["top_shows"]["shows"].empty());
  expectPlayableUrls(launch, service.baseUrl());
}

TEST_F(LaunchMethods, FurtherHomePagesUntilTheLast) {
  Value page2 = callJson("app.getLaunchData", "&p=2&n=10");
  // The configuration goes out with the first page only.
  EXPECT_FALSE(page2.contains("global_config"));
  EXPECT_EQ(page2["last_page"], true);
  ASSERT_EQ(page2["modules"].size(), 2u);
  // A module whose items come from an API of their own names a method the service answers.
  const Value& allCharts = page2["modules"]["all_charts"];
  EXPECT_EQ(allCharts["source_api"], true);
  EXPECT_TRUE(service.hasMethod(text(allCharts, "source")));

  // Twelve modules in pages of five make 5, 5 and 2, so page 3 is the last one and is short.
  Value small = callJson("app.getLaunchData", "&p=3&n=5");
  EXPECT_EQ(small["modules"].size(), 2u);
  EXPECT_EQ(small["last_page"], true);
  // A page past the end is an empty set of modules, not a failure.
  EXPECT_TRUE(callJson("app.getLaunchData", "&p=9&n=10")["modules"].empty());
}

TEST_F(LaunchMethods, HomepageDataIsTheHomeFeedWithoutConfiguration) {
  Value home = callJson("content.getHomepageDataV2", "&type=all&p=1&n=6");
  EXPECT_FALSE(home.contains("global_config"));
  EXPECT_EQ(home["modules"].size(), 6u);
  EXPECT_EQ(home["last_page"], false);
  std::vector<long long> positions;
  for (const auto& entry : home["modules"]) positions.push_back(entry["position"].get<long long>());
  // The modules are keyed by name, so they are not met in display order. Sorting first checks that
  // positions 1 to 6 each occur exactly once, whichever module holds them.
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(positions, (std::vector<long long>{1, 2, 3, 4, 5, 6}));
}

TEST_F(LaunchMethods, BrowseModulesListChannelsOfEveryKind) {
  Value browse = callJson("content.getBrowseModules");
  const Value& channels = browse["browse_discover"];
  ASSERT_GE(channels.size(), 3u);
  std::set<std::string> kinds;
  int featured = 0;
  for (const auto& channel : channels) {
    EXPECT_EQ(text(channel, "type"), "channel");
    kinds.insert(text(channel, "sub_type"));
    // The flag is the string "true", not a JSON boolean.
    if (text(channel["more_info"], "is_featured") == "true") ++featured;
  }
  // Other sub_types may occur too; these three must.
  EXPECT_TRUE(kinds.count("mood") && kinds.count("genre") && kinds.count("brand"));
  EXPECT_GE(featured, 2);
  EXPECT_FALSE(browse["charts"].empty());
  EXPECT_FALSE(browse["top_shows"]["shows"].empty());
  EXPECT_FALSE(browse["radio"]["featured_stations"].empty());
}

TEST_F(LaunchMethods, AUserStateInTheServiceStateShowsInTheLaunchData) {
  // State set on the running service shows in the next reply; this object takes the place of the
  // signed-out default.
  service.setState("user_state", {{"user_logged_in", 1}, {"uid", "kestrel_m"}});
  Value launch = callJson("app.getLaunchData", "&p=1&n=10");
  EXPECT_EQ(launch["user_state"]["user_logged_in"], 1);
  EXPECT_EQ(text(launch["user_state"], "uid"), "kestrel_m");
}

using SubscriptionMethods = ServiceTest;

TEST_F(SubscriptionMethods, TheDownloadListIsTheSignedInUsersOwn) {
  // No user signed in: the failure envelope.
  EXPECT_TRUE(isFailure(callJson("subscription.getCache", "&onlypids=true")));

  service.setState("signed_in", "u1");
  // A signed-in user with no downloads gets an empty array, which is distinct from the failure
  // sent when nobody is signed in.
  EXPECT_EQ(callJson("subscription.getCache", "&onlypids=true"), Value::array());
  // Lists are keyed by user id. The song of u2 must not show up for u1, and "nope" is an id the
  // catalogue does not know.
  service.setState("downloaded_songs", {{"u1", {"Qk7Lm2Zx", "nope"}}, {"u2", {"Hb4Wn8Ry"}}});
  // With onlypids the stored ids come back as they are, unknown ones included.
  EXPECT_EQ(callJson("subscription.getCache", "&onlypids=true"), Value::array({"Qk7Lm2Zx", "nope"}));
  // Without onlypids the records, of the songs the catalogue knows.
  EXPECT_EQ(idsOf(callJson("subscription.getCache")), std::vector<std::string>{"Qk7Lm2Zx"});

  // Once a login cookie is recorded, only requests carrying it see the list.
  service.setState("login_cookie", "i-1");
  // u1 is still signed in, but this request carries no cookie, so it is refused.
  EXPECT_TRUE(isFailure(callJson("subscription.getCache", "&onlypids=true")));
  auto withCookie = client->Get("/api.php?__call=subscription.getCache&onlypids=true", {{"Cookie", "I=i-1"}});
  ASSERT_TRUE(withCookie);
  EXPECT_EQ(Value::parse(withCookie->body), Value::array({"Qk7Lm2Zx", "nope"}));
}

TEST_F(ContentMethods, LyricsAnswerOnlyRequestsSignedWithTheSharedSalt) {
  // Fixes the day that is part of the signed text, so the signatures below do not depend on the
  // clock.
  service.setState("lyrics_signature_day", "20260101");
  const auto signedFor = [](const std::string& id, const std::string& salt) {
    // The signature is the Base64 of the SHA-1 digest's hex text, not of its raw bytes, taken over
    // id, day and salt joined in that order. Base64 of hex digits never contains "+" or "/", so it
    // can go into the query without escaping.
    return platform::crypto::base64Encode(platform::crypto::asBytes(platform::crypto::sha1Hex(id + "20260101" + salt)));
  };
  const std::string good = signedFor("Hb4Wn8Ry", platform::kDefaultLyricsSignatureSalt);
  const Value reply = callJson("lyrics.getLyrics", "&lyrics_id=Hb4Wn8Ry&lyrics_sub=false&lyrics_sig=" + good);
  const std::string uri = text(reply, "lyrics_cdn_uri");
  // The lyrics are not in the reply itself, only the address of a text file on this same service,
  // which is fetched next to show that it is really served.
  ASSERT_EQ(uri, service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt");
  auto file = client->Get("/lyrics/Hb4Wn8Ry.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_FALSE(file->body.empty());
  struct Case {
    const char* name;
    std::string query;
  };
  // The last row is signed correctly, so its refusal comes from the song having no lyrics and not
  // from the signature.
  const Case refused[] = {
      {"other salt", "&lyrics_id=Hb4Wn8Ry&lyrics_sig=" + signedFor("Hb4Wn8Ry", "x")},
      {"other song's signature", "&lyrics_id=Qk7Lm2Zx&lyrics_sig=" + good},
      {"no signature", "&lyrics_id=Hb4Wn8Ry"},
      {"song without lyrics", "&lyrics_id=Qk7Lm2Zx&lyrics_sig=" + signedFor("Qk7Lm2Zx", platform::kDefaultLyricsSignatureSalt)},
  };
  for (const auto& c : refused) {
    EXPECT_TRUE(isFailure(callJson("lyrics.getLyrics", c.query))) << c.name;
  }
}

}  // namespace
}  // namespace melvo::localservice::testing
