// The item dispatch: play, add to queue and play next for each MediaType, what is fetched first,
// what opens a station, and the toasts the user sees (against the local service).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/media_util.h"
#include "content/song_util.h"
#include "foundation/view_type.h"
#include "playback/fake_play_screen.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_roads_fixture.h"
#include "service/app_data.h"
#include "service/data_manager.h"

namespace melvo::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class DispatchTest : public PlayRoadsTest {
 protected:
  // A song with a looping clip of its own.
  static Value looping(const std::string& id) {
    Value s = item(id);
    s["more_info"]["shortie"] = Value{{"media_url", "http://127.0.0.1:1/clip.mp4"}};
    return s;
  }
  // Stations start if the configuration supports one of the user's languages, so both sides are
  // set to "english". The configuration is read, changed in one key and written back, which keeps
  // its other settings.
  void requireRadio() {
    Value global = DataManager::sharedManager().getGlobalConfig();
    global["radio_supported_languages"] = Value::array({"english"});
    DataManager::sharedManager().setGlobalConfig(global);
    AppData::setLanguages({"english"});
  }
  // The ids of the songs of a list that may be played now.
  static std::vector<std::string> playable(const Value& list) {
    // Keeps the order of the list, because the tests compare it with the queue position by
    // position.
    std::vector<std::string> out;
    for (const Value& entry : list) {
      if (SongUtil::isSongAvailableForPlay(entry)) out.push_back(entry.value("id", ""));
    }
    return out;
  }
  // Insists on exactly one request. Any other number comes back as a text such as "<2 requests>",
  // and a missing parameter as "<absent>", so a failed comparison says what went wrong instead of
  // reading past the list.
  std::string param(const std::string& method, const std::string& name) {
    auto requests = service.requestsFor(method);
    if (requests.size() != 1) return "<" + std::to_string(requests.size()) + " requests>";
    return requests[0].param(name).value_or("<absent>");
  }
};

// ---- play ------------------------------------------------------------------------------------

TEST_F(DispatchTest, PlayingEachKindTakesItsRoad) {
  // The artist row below opens a station, which needs radio to be available for the user's
  // language.
  requireRadio();
  const Value albumSongs = record("2260001")["list"];
  Value historyRow = record("Hb4Wn8Ry");
  // The record is complete, yet this mark sends it down another road: it is fetched by its own id
  // and plays alone, where an unmarked song would bring its album.
  historyRow["isHistory"] = true;
  Value bareAlbum = record("2260002");
  // Without "list" the same record has to be fetched. The expected queue is still taken from the
  // full record, so the fetch has to bring back the songs that were removed here.
  bareAlbum.erase("list");
  Value barePlaylist = record("9100002");
  barePlaylist.erase("list");
  Value bareMix = record("9200001");
  bareMix.erase("list");
  struct Case {
    const char* name;
    Value item;
    int type;
    const char* method;  // the one request the road makes ("" none)
    const char* idParam;
    std::string id;
    std::vector<std::string> queue;  // {} : not looked at
  };
  // Containers that already hold songs are played without a request and those without are fetched.
  // A complete song is asked for as its album, so its row names the album's id and not its own.
  // The expected lists go through playable() because songs that may not be played do not reach the
  // queue.
  const std::vector<Case> cases = {
      {"a complete song plays its album from it", record("Tz1Cv6Ga"), MediaTypes::Song, "content.getAlbumDetails",
       "albumid", "2260001", playable(albumSongs)},
      {"a history row is fetched and played", historyRow, MediaTypes::Song, "song.getDetails", "pids", "Hb4Wn8Ry",
       {"Hb4Wn8Ry"}},
      {"an album with songs becomes the queue", record("2260003"), MediaTypes::Album, "", "", "",
       playable(record("2260003")["list"])},
      {"an album without songs is fetched", bareAlbum, MediaTypes::Album, "content.getAlbumDetails", "albumid",
       "2260002", playable(record("2260002")["list"])},
      {"a playlist with songs becomes the queue", record("9100001"), MediaTypes::Playlist, "", "", "",
       playable(record("9100001")["list"])},
      {"a playlist without songs is fetched", barePlaylist, MediaTypes::Playlist, "playlist.getDetails", "listid",
       "9100002", playable(record("9100002")["list"])},
      {"a mix without songs is fetched as a mix", bareMix, MediaTypes::Mix, "mix.getDetails", "listid", "9200001",
       playable(record("9200001")["list"])},
      {"an artist starts its station, named by its id", record("4510001"), MediaTypes::Artist,
       "webradio.createArtistStation", "artistid", "4510001", {}},
      {"an episode plays by its number", record("Ep2bRx4Y"), MediaTypes::Episode, "show.getEpisodeDetails",
       "episode_id", "Ep2bRx4Y", {"Ep2bRx4Y"}},
      {"a show is fetched", record("7710001"), MediaTypes::Show, "show.getAllEpisodes", "show_id", "7710001", {}},
      {"a channel is fetched", record("5800001"), MediaTypes::Channel, "channel.getDetails", "channel_id", "5800001",
       {}},
      {"a station record does nothing", record("6300001"), MediaTypes::RadioStation, "", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearQueue();
    // param() accepts exactly one request, so the requests of earlier rows must not be counted
    // with this one's.
    service.clearRequests();
    MediaUtil_n::play(c.item, c.type, nullptr, nullptr);
    settle();
    if (std::string(c.method).empty()) {
      EXPECT_THAT(methodsAsked(), IsEmpty());
    } else {
      EXPECT_EQ(param(c.method, c.idParam), c.id);
    }
    // An empty list means that the row does not look at the queue, not that the queue has to be
    // empty.
    if (!c.queue.empty()) {
      EXPECT_THAT(queueIds(), ElementsAreArray(c.queue));
    }
  }
  // The recorder notes the fetches made for incomplete songs and videos. None of the rows above
  // may end there.
  EXPECT_THAT(recorder->fetches, IsEmpty());
}

// Two things make an item incomplete here: missing rights and a true mini_obj. The text "false" in
// mini_obj does not, so s2 goes straight into the queue.
TEST_F(DispatchTest, IncompleteSongsAndVideosAreFetchedWithTheActionOfTheTap) {
  Value noRights = item("s1");
  noRights["more_info"].erase("rights");
  Value mini = item("v1", "video");
  mini["mini_obj"] = true;
  Value notMini = item("s2");
  notMini["mini_obj"] = "false";
  const Value tracking{{"top_src", {{"screen_name", "search"}}}};
  MediaUtil_n::play(noRights, MediaTypes::Song, &tracking, nullptr);
  MediaUtil_n::play(mini, MediaTypes::Video, &tracking, nullptr);
  MediaUtil_n::addToQueue(noRights, MediaTypes::Song, &tracking, nullptr);
  MediaUtil_n::playNext(mini, MediaTypes::Video, &tracking, nullptr);
  MediaUtil_n::addToQueue(notMini, MediaTypes::Song, &tracking, nullptr);
  // Each entry reads id, type and action. Songs carry 6 and videos 9; the action at the end is 1
  // for play, 2 for add to queue and 10 for play next, so the fetch can finish what the tap began.
  EXPECT_THAT(recorder->fetches, ElementsAre("fetch:s1:6:1", "fetch:v1:9:1", "fetch:s1:6:2", "fetch:v1:9:10"));
  EXPECT_EQ(recorder->fetchExtras.front(), tracking);
  EXPECT_THAT(queueIds(), ElementsAre("s2"));
}

// A song that may not be played gets a dialog instead of a toast, and nothing is put in the queue
// behind it.
TEST_F(DispatchTest, AnUnplayableSongOpensTheUnavailableDialog) {
  MediaUtil_n::play(unplayable("u1"), MediaTypes::Song, nullptr, nullptr);
  ASSERT_EQ(dialogs->unavailable.size(), 1u);
  EXPECT_EQ(dialogs->unavailable[0].value("contentType", ""), "song");
  EXPECT_THAT(queueIds(), IsEmpty());
}

// This form of play takes the section and the position of the tap. The whole section becomes the
// queue and playback starts at that position, so index 1 gives the queue c1, v2, c3 with v2
// playing.
TEST_F(DispatchTest, VideosAndLoopingSongsPlayTheirSection) {
  auto home = FakePlayScreen::make(ViewType::Home);
  const Value section{{"title", "Clips"},
                      {"contents", Value::array({looping("c1"), item("v2", "video"), looping("c3")})}};
  MediaUtil_n::play(item("v2", "video"), &section, 1, MediaTypes::Video, nullptr, home);
  EXPECT_THAT(queueIds(), ElementsAre("c1", "v2", "c3"));
  EXPECT_EQ(nowPlayingId(), "v2");

  clearQueue();
  MediaUtil_n::play(looping("c3"), &section, 2, MediaTypes::Song, nullptr, home);
  EXPECT_THAT(queueIds(), ElementsAre("c1", "v2", "c3"));
  EXPECT_EQ(nowPlayingId(), "c3");

  clearQueue();
  // Without a section the looping song plays alone, and it is still given a bot_src of its own.
  MediaUtil_n::play(looping("c9"), nullptr, 0, MediaTypes::Song, nullptr, home);
  EXPECT_THAT(queueIds(), ElementsAre("c9"));
  EXPECT_TRUE(player().getFullQueue()[0].contains("bot_src"));

  clearQueue();
  // The section has three entries, so 3 is one past its last index. Nothing is queued, although c1
  // itself is part of the section.
  MediaUtil_n::play(looping("c1"), &section, 3, MediaTypes::Song, nullptr, home);
  EXPECT_THAT(queueIds(), IsEmpty());
}

// When the parent is a playlist page, the page is asked to play or add the songs it shows itself,
// and the tracking is handed to it. Play next arrives there as addTapped with 1. The fake page
// merely notes the calls, which is why the queue stays empty.
TEST_F(DispatchTest, APlaylistPageParentPlaysAndQueuesItsOwnList) {
  auto page = FakePlayScreen::make(ViewType::PlaylistPage);
  page->playlistPage = true;
  const Value tracking{{"top_src", {{"screen_name", "playlist"}}}};
  MediaUtil_n::play(record("9100001"), MediaTypes::Playlist, &tracking, page);
  MediaUtil_n::playNext(record("9100001"), MediaTypes::Chart, &tracking, page);
  EXPECT_THAT(page->calls, ElementsAre("playTapped", "addTapped:1"));
  EXPECT_EQ(page->lastTracking, tracking);
  EXPECT_THAT(queueIds(), IsEmpty());
}

TEST_F(DispatchTest, TheParentsOwnSourcesStandInForTrackingWithoutATopSource) {
  auto page = FakePlayScreen::make(ViewType::Home);
  page->topSrc = Value{{"top_src", {{"screen_name", "home"}}}};
  // Tracking that is present but lacks top_src is the case of interest: the parent's source has to
  // fill the gap. With a top_src of its own, as in the second half, the caller's wins over the
  // parent's.
  const Value withoutTop{{"bot_src", {{"entity_id", "x"}}}};
  MediaUtil_n::play(record("2260003"), MediaTypes::Album, &withoutTop, page);
  EXPECT_EQ(player().getFullQueue()[0]["top_src"], page->topSrc["top_src"]);

  clearQueue();
  const Value withTop{{"top_src", {{"screen_name", "search"}}}};
  MediaUtil_n::play(record("2260003"), MediaTypes::Album, &withTop, page);
  EXPECT_EQ(player().getFullQueue()[0]["top_src"], withTop["top_src"]);
}

// The second song is checked because a key taken once from the first song would read "r1" there;
// each queued song has to carry its own id.
TEST_F(DispatchTest, AUserWithRecentSongsPlaysThemWithTheirStreamKeys) {
  Value user{{"id", "u9"}, {"type", "user"}, {"recent_songs", itemsOf({"r1", "r2"})}};
  MediaUtil_n::play(user, MediaTypes::User, nullptr, nullptr);
  EXPECT_THAT(queueIds(), ElementsAre("r1", "r2"));
  EXPECT_EQ(player().getFullQueue()[1]["bot_src"].value("stream_entity_id", ""), "r2");
}

// Three refusals that are decided before anything is asked: an artist marked as having no radio,
// an episode that may not be played, and a user without recent songs. The first two give toasts,
// the third an alert.
TEST_F(DispatchTest, TheUserSeesWhyNothingPlays) {
  Value noRadio = record("4510002");
  noRadio["isRadioPresent"] = false;
  MediaUtil_n::play(noRadio, MediaTypes::Artist, nullptr, nullptr);
  MediaUtil_n::play(unplayable("ep9"), MediaTypes::Episode, nullptr, nullptr);
  // A user without recent songs has no songs to make a station from.
  const Value user{{"id", "u9"}, {"type", "user"}, {"title", "Someone"}};
  MediaUtil_n::play(user, MediaTypes::User, nullptr, nullptr);
  settle();
  EXPECT_THAT(messages(), ElementsAre("toast:3:Oops!Our bad,couldn't fetch artist radio!",
                                      "toast:3:Sorry!\nthis episode is not available.",
                                      std::string("alert:3:Oops!|") + PlayerLogic::kStationErrorText));
  EXPECT_THAT(methodsAsked(), IsEmpty());
  EXPECT_TRUE(service.requestsFor("webradio.createEntityStation").empty());
  // Mode 0 shows that the refused stations did not leave the player in radio mode; a started
  // station sets 2.
  EXPECT_EQ(player().playerMode(), 0);
}

// The waiting toast goes up for 10 s before the reply is known, and the failure toast of 2 s
// follows it. The order of both lists matters here.
TEST_F(DispatchTest, AFetchedPlayShowsTheWaitToastAndAFailureToastWhenTheEntityIsMissing) {
  Value missing{{"id", "0000000"}, {"type", "album"}, {"title", "Gone"}};
  MediaUtil_n::play(missing, MediaTypes::Album, nullptr, nullptr);
  settle();
  EXPECT_THAT(messages(), ElementsAre("toast:2:One Moment...",
                                      "toast:3:Oops... sorry, we couldn't find that album. Please try again!"));
  EXPECT_THAT(alerts->timers(), ElementsAre(10.0, 2.0));
  EXPECT_THAT(queueIds(), IsEmpty());
}

// ---- add to queue and play next -------------------------------------------------------------

TEST_F(DispatchTest, QueuingEachKind) {
  Value historyMix = record("9200001");
  historyMix["isMixed"] = true;
  Value show = record("7710001");
  show["episodes"] = itemsOf({"e1", "e2"}, "episode");
  struct Case {
    const char* name;
    Value item;
    int type;
    std::vector<std::string> added;  // the ids behind the playing "now"
  };
  const std::vector<Case> cases = {
      {"a song", item("s1"), MediaTypes::Song, {"s1"}},
      {"a video", item("v1", "video"), MediaTypes::Video, {"v1"}},
      {"an album's songs", record("2260003"), MediaTypes::Album, playable(record("2260003")["list"])},
      {"an album without songs adds nothing", Value{{"id", "al"}, {"type", "album"}}, MediaTypes::Album, {}},
      {"a chart's songs", record("9100004"), MediaTypes::Chart, playable(record("9100004")["list"])},
      {"a listening-history mix adds nothing", historyMix, MediaTypes::Mix, {}},
      {"an episode", item("e5", "episode"), MediaTypes::Episode, {"e5"}},
      {"a show's episodes", show, MediaTypes::Show, {"e1", "e2"}},
      {"an artist adds nothing", record("4510001"), MediaTypes::Artist, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearQueue();
    // Something has to be playing already, since adding to an empty queue replaces it. With "now"
    // in front, each row shows just what was put behind it.
    player().addToQueue(Value::array({item("now")}), 0, true, 0);
    MediaUtil_n::addToQueue(c.item, c.type, nullptr, nullptr);
    std::vector<std::string> expected{"now"};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_THAT(queueIds(), ElementsAreArray(expected));
  }
  // Covers all the rows at once, as the requests are not cleared between them: none of these
  // additions asks the service for anything.
  EXPECT_THAT(methodsAsked(), IsEmpty());
}

// The album meets an empty queue, so adding it starts it from its first playable song. The song
// sent by play next must then stand at the front of playerQueue(), ahead of the rest of the album.
TEST_F(DispatchTest, PlayNextGoesBehindThePlayingItemAndAnEmptyQueueIsReplaced) {
  MediaUtil_n::addToQueue(record("2260003"), MediaTypes::Album, nullptr, nullptr);
  const auto albumIds = playable(record("2260003")["list"]);
  EXPECT_THAT(queueIds(), ElementsAreArray(albumIds));
  EXPECT_EQ(nowPlayingId(), albumIds.front());

  MediaUtil_n::playNext(item("n1"), MediaTypes::Song, nullptr, nullptr);
  ASSERT_GE(player().playerQueue().size(), 1u);
  EXPECT_EQ((*player().playerQueue().front()).value("id", ""), "n1");
}

TEST_F(DispatchTest, AnEpisodeIsAddedThroughItsCodeEvenToAnEmptyQueue) {
  MediaUtil_n::playNext(item("e1", "episode"), MediaTypes::Episode, nullptr, nullptr);
  EXPECT_THAT(queueIds(), ElementsAre("e1"));
}

// The completion needs both conditions. v1 is a video but starts the queue, s1 joins a running
// queue but is a song, and v2 meets both, so the count ends at 1. A caller must not rely on it as
// a sign that any item was added.
TEST_F(DispatchTest, TheQueueCompletionRunsOnlyForAVideoJoiningARunningQueue) {
  int completions = 0;
  const auto done = [&] { ++completions; };
  MediaUtil_n::addToQueue(item("v1", "video"), MediaTypes::Video, nullptr, nullptr, 0, done);
  EXPECT_EQ(completions, 0);
  MediaUtil_n::addToQueue(item("s1"), MediaTypes::Song, nullptr, nullptr, 0, done);
  EXPECT_EQ(completions, 0);
  MediaUtil_n::playNext(item("v2", "video"), MediaTypes::Video, nullptr, nullptr, done);
  EXPECT_EQ(completions, 1);
  EXPECT_THAT(queueIds(), ElementsAre("v1", "s1", "v2"));
}

// ---- stations from search --------------------------------------------------------------------

TEST_F(DispatchTest, ASearchResultStartsAFeaturedStationByItsTitle) {
  requireRadio();
  const Value tracking{{"top_src", {{"screen_name", "search"}}}};
  MediaUtil_n::startStationFromSearch(Value{{"id", "r1"}, {"type", "radio_station"}}, "english", &tracking);
  settle();
  EXPECT_THAT(methodsAsked(), IsEmpty());

  MediaUtil_n::startStationFromSearch(Value{{"id", "r1"}, {"title", "Coastal Calm Radio"}}, "english", &tracking);
  settle();
  EXPECT_EQ(param("webradio.createFeaturedStation", "name"), "Coastal Calm Radio");
  EXPECT_EQ(param("webradio.createFeaturedStation", "language"), "english");
  // The player is in mode 2 once the station has started, against the 0 it keeps when a station is
  // refused.
  EXPECT_EQ(player().playerMode(), 2);
}

// The result has a title and would start a station otherwise, so the user's language is what stops
// it. The alert must come before any request is made.
TEST_F(DispatchTest, WithoutRadioForTheUsersLanguagesTheRadioAlertShows) {
  AppData::setLanguages({"klingon"});
  MediaUtil_n::startStationFromSearch(Value{{"title", "Coastal Calm Radio"}}, "english", nullptr);
  settle();
  EXPECT_THAT(methodsAsked(), IsEmpty());
  ASSERT_EQ(messages().size(), 1u);
  // Checks the alert's title alone; the text after the bar is left open.
  EXPECT_THAT(messages()[0], ::testing::StartsWith("alert:2:Radio Under Construction|"));
}

}  // namespace
}  // namespace melvo::test
