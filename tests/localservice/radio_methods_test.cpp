// Stations and recommendations of the local service: a station follows from its seed, its
// batches come in both reply shapes and continue where the last one ended or from the listener's
// song, refusals carry a message, dislikes leave a station.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

class RadioMethodsTest : public ServiceTest {
 protected:
  std::string create(const std::string& method, const std::string& query) {
    Value reply = callJson(method, query);
    EXPECT_TRUE(reply.is_object()) << reply.dump();
    return reply.value("stationid", std::string());
  }
  // The song ids of a batch reply of either shape.
  static std::vector<std::string> batch(const Value& reply) {
    std::vector<std::string> ids;
    if (reply.contains("song")) return {reply["song"].value("id", std::string())};
    for (std::size_t i = 0; reply.contains(std::to_string(i)); ++i) {
      ids.push_back(reply[std::to_string(i)]["song"].value("id", std::string()));
    }
    return ids;
  }
  std::vector<std::string> songs(const std::string& station, int k, const std::string& listening = "") {
    const std::string song = listening.empty() ? "" : "&next=1&songid=" + listening;
    return batch(
        callJson("webradio.getSong", "&stationid=" + station + "&k=" + std::to_string(k) + "&type=scratch" + song));
  }
  std::vector<std::string> order(const std::string& station) {
    return service.stateSnapshot()["radio_stations"][station]["order"].get<std::vector<std::string>>();
  }
};

TEST_F(RadioMethodsTest, TheSameSeedGivesTheSameStationWhateverTheTime) {
  const std::string a = create("webradio.createStation", "&pid=Qk7Lm2Zx&query=x&mode=discover&t=1.0");
  const std::string b = create("webradio.createStation", "&pid=Qk7Lm2Zx&query=x&mode=discover&t=2.0");
  const std::string other = create("webradio.createStation", "&pid=Hb4Wn8Ry&query=x&mode=discover&t=1.0");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
}

TEST_F(RadioMethodsTest, BatchesContinueTheStationInBothShapesAndLeaveTheSeedSongsForLast) {
  const std::string station =
      create("webradio.createEntityStation", "&entity_id=%5B%22Qk7Lm2Zx%22%2C%22Hb4Wn8Ry%22%5D&entity_type=queue");
  const auto first = songs(station, 5);
  ASSERT_EQ(first.size(), 5u);
  const auto one = songs(station, 1);
  ASSERT_EQ(one.size(), 1u);  // the "song" shape
  const auto rest = songs(station, 7);
  std::vector<std::string> all = first;
  all.insert(all.end(), one.begin(), one.end());
  all.insert(all.end(), rest.begin(), rest.end());
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 13u) << "13 other songs before any repeat";
  EXPECT_THAT(all, ::testing::Not(::testing::Contains("Qk7Lm2Zx")));
  EXPECT_THAT(songs(station, 2), ::testing::UnorderedElementsAre("Qk7Lm2Zx", "Hb4Wn8Ry"));
  EXPECT_EQ(songs(station, 20).size(), 20u) << "the station goes round";
}

TEST_F(RadioMethodsTest, ABatchContinuesFromTheListenersSong) {
  const std::string station = create("webradio.createFeaturedStation", "&name=Coastal%20Calm%20Radio");
  const auto all = order(station);
  ASSERT_EQ(all.size(), 15u);
  const auto first = songs(station, 5);
  ASSERT_EQ(first, std::vector<std::string>(all.begin(), all.begin() + 5));
  // A song the station handed out: the listener is where the station's cursor is.
  EXPECT_EQ(songs(station, 1, first[0]), std::vector<std::string>{all[5]});
  // A song it has not handed out lately: the station goes on after that song's place.
  EXPECT_EQ(songs(station, 2, all[10]), std::vector<std::string>({all[11], all[12]}));
}

// A station made anew while the listener's queue still holds another station's songs: the
// first ask from such a song moves the cursor after its place; asked again with the same song (a
// batch that brought nothing the listener can play), the station goes on from its cursor instead
// of handing out the same songs again.
TEST_F(RadioMethodsTest, AskedAgainFromTheSameSongTheStationGoesOn) {
  const std::string station = create("webradio.createFeaturedStation", "&name=Coastal%20Calm%20Radio");
  const auto all = order(station);
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(songs(station, 1, all[6]), std::vector<std::string>{all[7]});
  EXPECT_EQ(songs(station, 1, all[6]), std::vector<std::string>{all[8]});
  EXPECT_EQ(songs(station, 2, all[6]), std::vector<std::string>({all[9], all[10]}));
}

TEST_F(RadioMethodsTest, TheListenersSongNeverComesBackAsTheNextOne) {
  // A listener whose queue, with the song playing, holds a whole turn of the station: each
  // advance asks for one song while that queue rolls.
  const std::string station = create("webradio.createFeaturedStation", "&name=Coastal%20Calm%20Radio");
  std::vector<std::string> queue = songs(station, 15);
  ASSERT_EQ(queue.size(), 15u);
  std::string playing = queue.front();
  queue.erase(queue.begin());
  for (int advance = 0; advance < 40; ++advance) {
    SCOPED_TRACE(advance);
    const auto next = songs(station, 1, playing);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0], playing);
    queue.push_back(next[0]);
    playing = queue.front();
    queue.erase(queue.begin());
  }
}

TEST_F(RadioMethodsTest, AnArtistStationStartsWithTheArtistsSongs) {
  const std::string station = create("webradio.createArtistStation", "&name=Tavi%20Ormond&artistid=4510001&mode=artistOnly");
  const auto first = songs(station, 1);
  ASSERT_EQ(first.size(), 1u);
  Value song = callJson("song.getDetails", "&pids=" + first[0])["songs"][0];
  EXPECT_EQ(song["more_info"]["artistMap"]["primary_artists"][0]["id"], "4510001");
}

TEST_F(RadioMethodsTest, RefusedSeedsAnswerAFailureWithAMessage) {
  for (const auto& [method, query] : std::vector<std::pair<std::string, std::string>>{
           {"webradio.createStation", "&pid=&query="},
           {"webradio.createEntityStation", "&entity_id=%5B%22%22%5D&entity_type=queue"},
           {"webradio.createEntityStation", "&entity_id=nonsense"},
           {"webradio.createArtistStation", "&name="},
           {"webradio.createTagStation", "&tags=%5B%5D&type=genre"},
           {"webradio.createFeaturedStation", "&name="}}) {
    SCOPED_TRACE(method + query);
    Value reply = callJson(method, query);
    EXPECT_EQ(reply.value("status", ""), "failure");
    EXPECT_FALSE(reply.value("message", "").empty());
    EXPECT_FALSE(reply.contains("stationid"));
  }
  EXPECT_EQ(callJson("webradio.getSong", "&stationid=st-unknown&k=3").value("status", ""), "failure");
}

TEST_F(RadioMethodsTest, ADislikedSongLeavesTheStation) {
  const std::string station = create("webradio.createFeaturedStation", "&name=Coastal%20Calm%20Radio");
  const auto first = songs(station, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(callJson("webradio.dislikeSong", "&stationid=" + station + "&pid=" + first[0]).value("status", ""),
            "success");
  EXPECT_THAT(songs(station, 30), ::testing::Not(::testing::Contains(first[0])));
  EXPECT_EQ(service.stateSnapshot()["radio_ratings"].size(), 1u);
}

TEST_F(RadioMethodsTest, RecommendationsAreOtherSongsUpToN) {
  Value reply = callJson("reco.getreco", "&pid=Qk7Lm2Zx&n=50");
  ASSERT_TRUE(reply.is_array());
  EXPECT_EQ(reply.size(), 14u);
  for (const auto& song : reply) EXPECT_NE(song.value("id", ""), "Qk7Lm2Zx");
  EXPECT_EQ(callJson("reco.getreco", "&pid=Qk7Lm2Zx&n=3").size(), 3u);
  EXPECT_EQ(callJson("reco.getreco", "&pid=nope&n=3").value("status", ""), "failure");
}

}  // namespace
}  // namespace melvo::localservice::testing
