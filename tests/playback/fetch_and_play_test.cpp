// Fetch and play against the local service: the request of each entity kind, the queue and
// start track its reply gives, the history entry, the failure toast for replies of the wrong
// shape, overtaken replies, and recommendations appended behind the queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/show_util.h"
#include "content/song_util.h"
#include "playback/history_object.h"
#include "playback/radio_fixture.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Builds the whole expected text, so a comparison also checks which word the type gives.
// MediaTypes::Album must yield "Oops... sorry, we couldn't find that album. Please try again!".
std::string failureToast(int type) {
  return "Oops... sorry, we couldn't find that " + MediaUtil_n::getMediaTypeString(type) + ". Please try again!";
}

// The tapped song serves twice: its more_info names the album to fetch, and its own id picks the
// track to start from. The reply's four songs all reach the queue, so starting in the album must
// not cut off the rest.
TEST_F(RadioTest, ASongOnAFeedPlaysItsAlbumFromThatSong) {
  const Value tapped = record("Hb4Wn8Ry");
  const std::string albumId = tapped["more_info"].value("album_id", "");
  player().fetchAndPlay(albumId, MediaTypes::Album, &tapped, nullptr);
  settle();
  const auto request = last("content.getAlbumDetails");
  EXPECT_EQ(request.param("albumid"), albumId);
  EXPECT_EQ(request.param("modules"), "false");
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
  EXPECT_EQ(player().getFullQueue().size(), 4u);
  EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Album);
  // front() is the waiting toast, which goes up for 10 s before the reply is in. The last alert of
  // any kind has to be a dismiss, so the toast is taken down on success instead of running out its
  // time.
  EXPECT_EQ(alerts->of("toast").front(), PlayerLogic::kOneMomentToast);
  EXPECT_EQ(alerts->timers().front(), 10.0);
  EXPECT_EQ(alerts->shown.back().kind, "dismiss");
}

TEST_F(RadioTest, TheStartTrackPlaysWhenTheListHoldsRecordsWithoutAnId) {
  const Value tapped = record("Hb4Wn8Ry");
  const std::string albumId = tapped["more_info"].value("album_id", "");
  Value album = record(albumId);
  // The first row has no id and drops out of the queue, so the tapped song stands at index 2 in
  // the reply but at index 1 in the queue. A start position counted in the reply would point past
  // the end of the two queued songs.
  album["list"] = Value::array({Value{{"title", "A heading, not a song"}}, record("Qk7Lm2Zx"), tapped});
  service.script("content.getAlbumDetails", ScriptedReply::json(album));
  player().fetchAndPlay(albumId, MediaTypes::Album, &tapped, nullptr);
  settle();
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
  EXPECT_EQ(ids(player().getFullQueue()), strings({"Qk7Lm2Zx", "Hb4Wn8Ry"}));
}

// Each row runs twice over: once with the service's own reply, then with replies of the wrong
// shape against the queue the good reply left. A null firstPlayed or an entryType of -1 means that
// the row leaves that value unchecked.
TEST_F(RadioTest, EachKindAsksItsMethodPlaysAndABadReplyShowsTheFailureToast) {
  struct Case {
    std::string id;
    int type;
    const char* method;
    std::map<std::string, std::string> params;
    const char* firstPlayed;
    int entryType;
  };
  const Value episode = record("Ep2bRx4Y");
  // Two song ids travel in one comma-separated "pids" value, and the entry then becomes a Queue
  // instead of a Song. The show id "7710001_4" is sent as "7710001", and with no tapped episode
  // both offset and season_number are "0", whatever the suffix says.
  for (const auto& c : std::vector<Case>{
           {"Qk7Lm2Zx", MediaTypes::Song, "song.getDetails", {{"pids", "Qk7Lm2Zx"}}, "Qk7Lm2Zx",
            HistoryEntryType::Song},
           {"Qk7Lm2Zx,Hb4Wn8Ry", MediaTypes::Song, "song.getDetails", {{"pids", "Qk7Lm2Zx,Hb4Wn8Ry"}}, "Qk7Lm2Zx",
            HistoryEntryType::Queue},
           {"9100001", MediaTypes::Playlist, "playlist.getDetails", {{"listid", "9100001"}}, nullptr, -1},
           {"9200001", MediaTypes::Mix, "mix.getDetails", {{"listid", "9200001"}}, nullptr, -1},
           {"5800001", MediaTypes::Channel, "channel.getDetails", {{"channel_id", "5800001"}}, nullptr,
            HistoryEntryType::Channel},
           {"Vd8Nq3Rt", MediaTypes::Video, "video.getDetails", {{"video_pid", "Vd8Nq3Rt"}}, "Vd8Nq3Rt",
            HistoryEntryType::Video},
           {"7710001_4", MediaTypes::Show, "show.getAllEpisodes",
            {{"show_id", "7710001"}, {"n", "10"}, {"offset", "0"}, {"season_number", "0"}}, "Ep1aQw7Z", -1},
           {"Ep1aQw7Z", MediaTypes::Episode, "show.getEpisodeDetails", {{"episode_id", "Ep1aQw7Z"}}, "Ep1aQw7Z", -1},
       }) {
    SCOPED_TRACE(c.method + std::string(" ") + c.id);
    // The toast list is compared as a whole further down, so alerts left by the row before would
    // make it fail.
    alerts->shown.clear();
    player().fetchAndPlay(c.id, c.type, nullptr, nullptr);
    settle();
    const auto request = last(c.method);
    EXPECT_EQ(request.param("modules"), "false");
    for (const auto& [name, value] : c.params) EXPECT_EQ(request.param(name), value) << name;
    EXPECT_FALSE(player().isEmpty());
    if (c.firstPlayed != nullptr) {
      EXPECT_EQ(playing(), c.firstPlayed);
    }
    if (c.entryType >= 0) {
      EXPECT_EQ(player().queueobj()->type, c.entryType);
    }
    EXPECT_EQ(alerts->of("toast"), std::vector<std::string>{PlayerLogic::kOneMomentToast}) << "only the waiting toast";

    // The same kind with replies of the wrong shape: the failure toast for 2 s, the queue unchanged.
    const auto queue = ids(player().getFullQueue());
    // Taken after the good reply, as the state that each of the bad replies has to leave
    // untouched.
    const std::string before = playing();
    // The four shapes are an object with an unknown key, an empty object, an empty array, and
    // known keys holding the wrong types. The last one catches code that tests for a key but not
    // for the type of its value.
    for (const Value& bad : {Value{{"unexpected", true}}, Value::object(), Value::array(),
                             Value{{"songs", "text"}, {"episodes", Value::array({1, 2})}, {"list", 5}}}) {
      SCOPED_TRACE(bad.dump());
      alerts->shown.clear();
      service.script(c.method, ScriptedReply::json(bad));
      player().fetchAndPlay(c.id, c.type, nullptr, nullptr);
      settle();
      // Removes the scripted reply before the next round. song.getDetails stands in two rows, so a
      // reply left behind could be served to the second one.
      service.clearScripts(c.method);
      // back() is used because the waiting toast comes first here too; the failure toast follows
      // when the reply turns out to be unusable.
      EXPECT_EQ(alerts->of("toast").back(), failureToast(c.type));
      EXPECT_EQ(alerts->timers().back(), 2.0);
      EXPECT_EQ(ids(player().getFullQueue()), queue);
      EXPECT_EQ(playing(), before);
    }
    // Empties the queue for the next row. Otherwise its check that the player is not empty could
    // pass on songs from this one.
    player().clearQueueAndSave(false);
  }
}

// With a tapped episode the request depends on that episode's number and season, unlike a show
// opened without one, which asks with offset 0 and season 0. The reply must then start at the
// tapped episode.
TEST_F(RadioTest, AShowIsAskedFromTheTappedEpisodesNumberAndSeasonAndPlaysThatEpisode) {
  const Value tracking{{"top_src", {{"screen_name", "show"}}}};
  // The first and second episodes of season 1, and the second of season 2.
  for (const char* id : {"Ep1aQw7Z", "Ep2bRx4Y", "Ep4dTz2W"}) {
    SCOPED_TRACE(id);
    const Value episode = record(id);
    // Shuffle is switched on before each fetch, so that finding it off afterwards shows that
    // playing a show turned it off.
    player().setShuffle(true);
    player().fetchAndPlay("7710001", MediaTypes::Show, &episode, &tracking);
    settle();
    const auto request = last("show.getAllEpisodes");
    EXPECT_EQ(request.param("offset"), std::to_string(EpisodeUtil::getNumberForEpisode(episode)));
    EXPECT_EQ(request.param("season_number"), std::to_string(EpisodeUtil::getSeasonNumberForEpisode(episode)));
    EXPECT_FALSE(player().isShuffle());
    // An ASSERT leaves the test at once, so nothing after it looks at a playing item in an empty
    // queue.
    ASSERT_FALSE(player().getFullQueue().empty());
    EXPECT_EQ(playing(), id) << "the tapped episode plays";
    // The history entry is the tapped episode with the reply's count.
    ASSERT_TRUE(player().queueobj());
    EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Show);
    player().clearQueueAndSave(false);
  }
}

// Two early ends. An empty id gives the failure toast at once, without a waiting toast before it,
// which is why nothing is settled before that check. An artist has no request on this road, so the
// waiting toast shows, nothing is asked, and a second timer of 1 s follows.
TEST_F(RadioTest, EmptyIdsAndKindsWithoutARequest) {
  player().fetchAndPlay("", MediaTypes::Album, nullptr, nullptr);
  EXPECT_EQ(alerts->of("toast"), std::vector<std::string>{failureToast(MediaTypes::Album)});
  alerts->shown.clear();
  // Resets the count, so the zero below speaks for the artist call alone.
  service.clearRequests();
  player().fetchAndPlay("x1", MediaTypes::Artist, nullptr, nullptr);
  settle();
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(alerts->of("toast"), std::vector<std::string>{PlayerLogic::kOneMomentToast});
  EXPECT_EQ(alerts->timers(), (std::vector<double>{10.0, 1.0})) << "the waiting toast leaves after a second";
  EXPECT_TRUE(player().isEmpty());
}

TEST_F(RadioTest, ANetworkFailureShowsTheFailureToast) {
  // One song is queued first, so that an unchanged queue can be told from one that was emptied by
  // the failure.
  player().addToQueue(records({"Qk7Lm2Zx"}));
  settle();
  // One reply is an HTML error page, the other is JSON that does not parse. Both must end in the
  // same toast as a well-formed reply without the album.
  for (const ScriptedReply& failure : {ScriptedReply::htmlErrorPage(), ScriptedReply::malformedJson()}) {
    alerts->shown.clear();
    service.script("content.getAlbumDetails", failure);
    player().fetchAndPlay("2260001", MediaTypes::Album, nullptr, nullptr);
    settle();
    service.clearScripts("content.getAlbumDetails");
    EXPECT_EQ(alerts->of("toast").back(), failureToast(MediaTypes::Album));
    EXPECT_EQ(ids(player().getFullQueue()), strings({"Qk7Lm2Zx"}));
  }
}

TEST_F(RadioTest, AnEarlierReplyNeverReplacesTheQueueOfALaterRequest) {
  // The album's reply is held back under the name "first", so the playlist asked for later can be
  // answered before it.
  service.script("content.getAlbumDetails", ScriptedReply().holdUntil("first"));
  player().fetchAndPlay("2260001", MediaTypes::Album, nullptr, nullptr);
  // The second fetch must wait until the first request has reached the service; otherwise the
  // order of the two requests would be left to chance.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  player().fetchAndPlay("9100001", MediaTypes::Playlist, nullptr, nullptr);
  // Runs until the playlist fills the queue while the album's reply is still held. That queue is
  // the reference for the comparison at the end.
  world().runUntil([&] { return !player().isEmpty(); }, std::chrono::seconds(10));
  const auto playlistQueue = ids(player().getFullQueue());
  ASSERT_FALSE(playlistQueue.empty());
  // Lets the overtaken reply arrive. settle() gives it time to be handled, so the comparison
  // checks that it was dropped and not merely still on its way.
  service.release("first");
  settle();
  EXPECT_EQ(ids(player().getFullQueue()), playlistQueue);
}

TEST_F(RadioTest, RecommendationsAreAppendedBehindTheQueue) {
  player().addToQueue(records({"Qk7Lm2Zx"}));
  settle();
  player().fetchAndAddRecos(record("Qk7Lm2Zx"));
  settle();
  const auto request = last("reco.getreco");
  EXPECT_EQ(request.param("pid"), "Qk7Lm2Zx");
  EXPECT_EQ(request.param("n"), "50");
  // Every other song of the catalogue that may play here joins behind the queue.
  std::size_t playable = 0;
  for (const Value* song : service.catalogue().ofType("song")) {
    // Adds the condition itself, which counts as 1 when true and 0 when false. The seed song is
    // left out because it is in the queue already, and songs that may not be played are not
    // expected to join.
    playable += song->value("id", "") != "Qk7Lm2Zx" && SongUtil::isSongAvailableForPlay(*song);
  }
  // With no playable song in the catalogue the size check would pass without anything having been
  // appended.
  ASSERT_GT(playable, 0u);
  EXPECT_EQ(player().getFullQueue().size(), 1 + playable);
  EXPECT_EQ(player().getFullQueue()[0].value("id", ""), "Qk7Lm2Zx");
  // An empty list, an object in place of a list and an error page add nothing, and they take
  // nothing away from the songs appended before.
  for (const ScriptedReply& nothing : {ScriptedReply::json(Value::array()), ScriptedReply::json(Value::object()),
                                       ScriptedReply::htmlErrorPage()}) {
    service.script("reco.getreco", nothing);
    player().fetchAndAddRecos(record("Qk7Lm2Zx"));
    settle();
    service.clearScripts("reco.getreco");
    EXPECT_EQ(player().getFullQueue().size(), 1 + playable);
  }
  // The alerts are not cleared anywhere in this test, so this covers the good reply and the three
  // useless ones: recommendations come and fail without a toast.
  EXPECT_TRUE(alerts->of("toast").empty());
}

}  // namespace
}  // namespace melvo::test
