// Fetch-then-act against the local service: the request of each kind, every action on each
// kind's reply, the wait and not-found toasts, failures, and late replies that must not replace
// a newer queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "content/song_util.h"
#include "foundation/view_type.h"
#include "library/remote_fetcher.h"
#include "library_service_fixture.h"
#include "playback/fake_play_screen.h"
#include "playback/history_object.h"
#include "playback/playback_install.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A fetch that gets past the id check shows these two entries first. The outcome follows them: a
// "dismiss", or a shorter timer that may come with a message.
constexpr const char* kWait[] = {"timer:10.0", "toast:2:One Moment..."};

// Only the playlist sheet is recorded, as no test here looks at the other dialogs; they are
// accepted and ignored.
struct RecordingSheets : QueueDialogsPort {
  std::vector<Value> playlistSheets;
  void showDialog(const QueueDialog&) override {}
  void showUnavailableModal(const Value&) override {}
  void showPlaylistModal(const Value& playlist) override { playlistSheets.push_back(playlist); }
  void showSaveQueueModal(const Value&) override {}
};

// The tests run the real player and fetcher against the local service and judge them by four
// records: the player's queue, the alert log, the social calls and the requests the service
// received.
class FetchThenActTest : public LibraryServiceTest {
 protected:
  void SetUp() override {
    LibraryServiceTest::SetUp();
    world().setService<QueueDialogsPort>(sheets);
    installPlayback(world());
    // Alerts and requests are cleared as the last step, so whatever the setup itself caused does
    // not count in a test's exact comparisons.
    alerts->shown.clear();
    service.clearRequests();
  }
  void TearDown() override {
    // The playback error alert of an unstreamable catalogue song sits on the tab's screen.
    world().advance(1);
    // Presented screens are dismissed without animation, then given a second of world time to
    // finish, all before the base fixture tears down.
    for (const auto& screen : app->nav->viewControllers()) {
      if (screen->presentedViewController()) screen->dismiss(false);
    }
    world().advance(1);
    LibraryServiceTest::TearDown();
  }

  PlayerLogic& player() { return PlayerLogic::singleton(); }
  // This waits for the reply and its action to be done. Tests that need a reply still on its way
  // call RemoteFetcher directly instead.
  void fetch(const std::string& id, int contentType, int action, const Value* tracking = nullptr) {
    RemoteFetcher::fetchEntity(Value(id), contentType, action, nullptr, tracking);
    settle();
  }
  // The screen on top of the tab.
  void showScreen(const std::shared_ptr<FakePlayScreen>& screen) { app->nav->setViewControllers({screen}, false); }
  // An item without an id shows up as an empty string, so it breaks a comparison rather than
  // vanishing from it.
  std::vector<std::string> queueIds() {
    std::vector<std::string> out;
    for (const auto& item : player().getFullQueue()) out.push_back(item.value("id", ""));
    return out;
  }
  // Expected queues are built with the availability check of SongUtil, so a catalogue song that
  // may not play is left out of the expectation too.
  std::vector<std::string> playable(const Value& list) {
    std::vector<std::string> out;
    for (const auto& item : list) {
      if (SongUtil::isSongAvailableForPlay(item)) out.push_back(item.value("id", ""));
    }
    return out;
  }
  // The toasts after the wait toast, which must come first.
  std::vector<std::string> afterWait() {
    // The size is tested before the two entries are read. On a mismatch the whole log is returned,
    // so the caller's own failure message shows what was there.
    if (alerts->shown.size() < 2 || alerts->shown[0] != kWait[0] || alerts->shown[1] != kWait[1]) {
      ADD_FAILURE() << "no wait toast first";
      return alerts->shown;
    }
    return std::vector<std::string>(alerts->shown.begin() + 2, alerts->shown.end());
  }
  std::size_t requests(const std::string& method) { return service.requestsFor(method).size(); }
  std::string notFound(const std::string& word) {
    return "toast:3:Oops... sorry, we couldn't find that " + word + ". Please try again!";
  }

  std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
};

// ---- requests --------------------------------------------------------------------------------

TEST_F(FetchThenActTest, EachKindAsksItsMethodWithItsIdAndNoModules) {
  struct Case {
    int type;
    const char* id;
    const char* method;
    const char* idParam;
  };
  // Playlist and Chart share one method and one id parameter, so for them the request alone does
  // not reveal the kind. Elsewhere the parameter name differs from method to method, even in its
  // spelling style.
  const Case cases[] = {
      {FetchContentTypes::Album, kAlbum1, "content.getAlbumDetails", "albumid"},
      {FetchContentTypes::Playlist, kCataloguePlaylist, "playlist.getDetails", "listid"},
      {FetchContentTypes::Chart, "9100003", "playlist.getDetails", "listid"},
      {FetchContentTypes::Show, kShow1, "show.getHomePage", "show_id"},
      {FetchContentTypes::Channel, "5800001", "channel.getDetails", "channel_id"},
      {FetchContentTypes::Artist, "4510001", "artist.getArtistPageDetails", "artistId"},
      {FetchContentTypes::Song, kSong1, "song.getDetails", "pids"},
      {FetchContentTypes::Mix, "9200001", "mix.getDetails", "listid"},
      {FetchContentTypes::Episode, kEpisode1, "show.getEpisodeDetails", "episode_id"},
      {FetchContentTypes::Video, kVideo1, "video.getDetails", "video_pid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    service.clearRequests();
    fetch(c.id, c.type, 0);  // action 0 does nothing with the reply
    auto asked = service.requestsFor(c.method);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param(c.idParam).value_or(""), c.id);
    EXPECT_EQ(asked[0].param("modules").value_or(""), "false");
    // Only the song request carries this parameter; for the other nine kinds its mere presence is
    // an error.
    EXPECT_EQ(asked[0].param("api_source_page").has_value(), c.type == FetchContentTypes::Song);
  }
}

TEST_F(FetchThenActTest, AMissingIdOrAnUnknownKindAsksNothing) {
  // Null, an empty string and a number are all refused at once, before the wait toast and without
  // a request, which is why no settling is needed. The message still names the kind asked for.
  for (const Value& id : {Value(), Value(""), Value(12)}) {
    alerts->shown.clear();
    RemoteFetcher::fetchEntity(id, FetchContentTypes::Song, FetchAction::Play, nullptr, nullptr);
    EXPECT_THAT(alerts->shown, ElementsAre("timer:2.0", notFound("song")));
  }
  alerts->shown.clear();
  // With a usable id but an unknown kind, the wait toast has already been shown, so it is cut
  // short by a one-second timer and no message follows.
  fetch(kSong1, 12, FetchAction::Play);
  EXPECT_THAT(alerts->shown, ElementsAre(kWait[0], kWait[1], "timer:1.0"));
  EXPECT_EQ(service.requestCount(), 0u);
}

// ---- replies ---------------------------------------------------------------------------------

TEST_F(FetchThenActTest, AnUnusableReplyNamesTheKind) {
  // The second song stays playable while the first loses its rights, which shows that the first
  // one decides and the fetch does not move on to the next.
  Value laterPlayable = Value::array({record(kSong1), record(kSong2)});
  laterPlayable[0]["more_info"]["rights"]["code"] = "1";
  service.script("song.getDetails", ScriptedReply::json(Value{{"songs", laterPlayable}}));
  struct Case {
    int type;
    const char* id;
    const char* word;
  };
  // The word in the message does not always match the kind: a mix is called a playlist, and both
  // videos and shows are called content.
  const Case cases[] = {
      {FetchContentTypes::Song, kSong1, "song"},  // the first song may not play
      {FetchContentTypes::Song, "nosuchsong", "song"},
      {FetchContentTypes::Album, "0", "album"},
      {FetchContentTypes::Chart, "0", "chart"},
      {FetchContentTypes::Mix, "0", "playlist"},
      {FetchContentTypes::Video, "0", "content"},
      {FetchContentTypes::Show, kShow1, "content"},  // a show page is a dictionary, never a list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.id);
    alerts->shown.clear();
    fetch(c.id, c.type, FetchAction::Play);
    EXPECT_THAT(afterWait(), ElementsAre("timer:2.0", notFound(c.word)));
  }
  EXPECT_THAT(queueIds(), IsEmpty());
}

TEST_F(FetchThenActTest, ANetworkFailureEndsTheWaitWithAMessage) {
  ScriptedReply dropped;
  // The connection is dropped before any reply, and the user sees the same message as for an album
  // that does not exist.
  dropped.drop = localservice::DropMode::kBeforeReply;
  service.script("content.getAlbumDetails", dropped);
  fetch(kAlbum1, FetchContentTypes::Album, FetchAction::Play);
  EXPECT_THAT(afterWait(), ElementsAre("timer:2.0", notFound("album")));
  EXPECT_THAT(queueIds(), IsEmpty());
}

TEST_F(FetchThenActTest, KindsWithoutAnActionOnlyEndTheWait) {
  // These six pairs of kind and action are fetched normally but lead nowhere. Each must still
  // close its wait toast, or it would stay up until its ten-second timer.
  fetch("4510001", FetchContentTypes::Artist, FetchAction::Play);
  fetch(kEpisode1, FetchContentTypes::Episode, FetchAction::Play);
  fetch("5800001", FetchContentTypes::Channel, FetchAction::LikeAgain);
  fetch(kAlbum1, FetchContentTypes::Album, FetchAction::Station);
  fetch(kAlbum1, FetchContentTypes::Album, FetchAction::Share);
  fetch(kAlbum1, FetchContentTypes::Album, 6);
  std::vector<std::string> expected;
  // Three entries for each of six fetches give 18 in all, with no error message among them.
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {kWait[0], kWait[1], "dismiss"});
  EXPECT_THAT(alerts->shown, ElementsAreArray(expected));
  EXPECT_THAT(queueIds(), IsEmpty());
  EXPECT_THAT(social->calls, IsEmpty());
  EXPECT_THAT(sheets->playlistSheets, IsEmpty());
  // Both station methods are summed, so a station started by either road would fail the test.
  EXPECT_EQ(requests("webradio.createTagStation") + requests("webradio.createStation"), 0u);
}

// ---- actions ---------------------------------------------------------------------------------

TEST_F(FetchThenActTest, PlayQueueAndPlayNextActOnTheFetchedRecord) {
  const Value tracking{{"top_src", {{"screen_name", "deeplink"}}}};
  const auto albumSongs = playable(record(kAlbum1)["list"]);
  fetch(kAlbum1, FetchContentTypes::Album, FetchAction::Play, &tracking);
  EXPECT_THAT(queueIds(), ElementsAreArray(albumSongs));
  // The tracking data passed with the fetch has to reach the queued item itself, under the same
  // key.
  EXPECT_EQ(player().getFullQueue()[0]["top_src"], tracking["top_src"]);
  EXPECT_EQ(alerts->shown.back(), "dismiss");

  // Adding puts the video after the album's songs and leaves those in place, hence the expectation
  // of the old list plus one id.
  fetch(kVideo1, FetchContentTypes::Video, FetchAction::AddToQueue);
  auto expected = albumSongs;
  expected.push_back(kVideo1);
  EXPECT_THAT(queueIds(), ElementsAreArray(expected));

  // Play next on a queue of the video alone (the chart shares songs with the album).
  player().clearQueueAndSave(false);
  fetch(kVideo1, FetchContentTypes::Video, FetchAction::AddToQueue);
  ASSERT_THAT(queueIds(), ElementsAre(kVideo1));
  // The upcoming items as the play-next left them (the unstreamable catalogue songs move the
  // queue on afterwards).
  std::vector<std::string> upcoming;
  auto watch = world().notifications().addObserver(PlayerLogic::kQueueChange, nullptr, [&](const auto&) {
    // Only the first non-empty state is kept; later changes of the queue would overwrite the one
    // that play-next produced.
    if (!upcoming.empty()) return;
    for (const auto& item : player().playerQueue()) upcoming.push_back((*item).value("id", ""));
  });
  fetch(kEpisode1, FetchContentTypes::Episode, FetchAction::PlayNext);  // an episode has no action
  EXPECT_THAT(upcoming, IsEmpty());
  fetch("9100004", FetchContentTypes::Chart, FetchAction::PlayNext);
  const auto chartSongs = playable(record("9100004")["list"]);
  // This guards the range built below, which would run past the end if fewer items had been
  // captured. Only the front is compared, because the snapshot may hold further items behind the
  // chart's songs.
  ASSERT_GE(upcoming.size(), chartSongs.size());
  EXPECT_THAT(std::vector<std::string>(upcoming.begin(), upcoming.begin() + static_cast<long>(chartSongs.size())),
              ElementsAreArray(chartSongs));
}

TEST_F(FetchThenActTest, AFetchedSongPlaysThroughTheItemDispatch) {
  // With no screen of a list in front, a song plays its album from that song.
  fetch(kSong2, FetchContentTypes::Song, FetchAction::Play);
  EXPECT_EQ(requests("song.getDetails"), 1u);
  // The song's reply is followed by a second request for its album, and the album's playable songs
  // then form the whole queue, not just the song that was asked for.
  EXPECT_EQ(requests("content.getAlbumDetails"), 1u);
  EXPECT_THAT(queueIds(), ElementsAreArray(playable(record(kAlbum1)["list"])));
}

TEST_F(FetchThenActTest, AStationStartsFromASongOrAChannel) {
  // A song needs the Station action and seeds the station with its own id. A channel gets there
  // through plain Play and uses the other method, so the two requests are told apart by name.
  fetch(kSong1, FetchContentTypes::Song, FetchAction::Station);
  auto songStation = service.requestsFor("webradio.createStation");
  ASSERT_EQ(songStation.size(), 1u);
  EXPECT_EQ(songStation[0].param("pid").value_or(""), kSong1);

  fetch("5800001", FetchContentTypes::Channel, FetchAction::Play);
  EXPECT_EQ(requests("webradio.createTagStation"), 1u);
}

TEST_F(FetchThenActTest, APlaylistIsAddedToTheLibraryAndOtherKindsAreLiked) {
  fetch(kCataloguePlaylist, FetchContentTypes::Playlist, FetchAction::Like);
  // The library is flushed before its ids are read, so the addition is settled by then.
  library().flush();
  EXPECT_THAT(idsOf(library().getIdsforPlaylists()), Contains(kCataloguePlaylist));
  EXPECT_THAT(social->calls, IsEmpty());

  fetch("9100003", FetchContentTypes::Chart, FetchAction::Like);
  fetch("5800001", FetchContentTypes::Channel, FetchAction::Like);
  // A chart is followed under the type "playlist", and the exact list also proves that the
  // catalogue playlist before it caused no social call.
  EXPECT_THAT(social->calls, ElementsAre("follow:playlist:9100003", "follow:channel:5800001"));
}

TEST_F(FetchThenActTest, ALikedItemIsUnlikedByItsRecord) {
  // The page and its facts are in place before the fetch begins. With them, LikeAgain on the chart
  // produces an unfollow, where plain Like on the same chart produces a follow.
  auto page = FakePlayScreen::make(ViewType::ChartPage);
  page->facts = ParentScreenFacts{ParentScreenFacts::Kind::PlaylistPage, true, false};
  showScreen(page);
  fetch("9100003", FetchContentTypes::Chart, FetchAction::LikeAgain);
  EXPECT_THAT(social->calls, ElementsAre("unfollow:playlist:9100003"));
}

TEST_F(FetchThenActTest, ThePlaylistSheetGetsTheFetchedRecord) {
  fetch(kAlbum1, FetchContentTypes::Album, FetchAction::AddToPlaylist);
  fetch("5800001", FetchContentTypes::Channel, FetchAction::AddToPlaylist);
  // Two fetches yield one sheet: the channel's request to be added to a playlist is ignored. The
  // count is asserted first because the lines below index into the list.
  ASSERT_EQ(sheets->playlistSheets.size(), 1u);
  EXPECT_EQ(sheets->playlistSheets[0].value("id", ""), kAlbum1);
  // The sheet receives the full fetched record with its songs, not just the id that was passed in.
  EXPECT_TRUE(sheets->playlistSheets[0]["list"].is_array());
}

// ---- the player's roads through the installed port -------------------------------------------

TEST_F(FetchThenActTest, AHistoryRowOfTheLibraryIsFetchedAndPlayed) {
  auto screen = FakePlayScreen::make(ViewType::Library);
  showScreen(screen);
  Value row = record(kSong2);
  // The flag marks the row as history, and playing it from the library screen then goes out to
  // fetch the song by its id instead of staying with the row's own data.
  row["isHistory"] = true;
  player().contextualPlay(row, 0, screen, nullptr);
  // contextualPlay returns while the fetch is still running, so the request and the queue can be
  // checked only after settling.
  settle();
  auto asked = service.requestsFor("song.getDetails");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].param("pids").value_or(""), kSong2);
  // The song request made by this road also names a source page; the test requires some value
  // without fixing which.
  EXPECT_FALSE(asked[0].param("api_source_page").value_or("").empty());
  EXPECT_FALSE(queueIds().empty());
}

// ---- late replies ----------------------------------------------------------------------------

TEST_F(FetchThenActTest, ALateFetchedPlayNeverReplacesANewerQueue) {
  ScriptedReply held;
  // The service keeps this reply back until the test releases "first", which puts the order of
  // events in the test's hands.
  held.heldUntil = "first";
  service.script("content.getAlbumDetails", held);
  RemoteFetcher::fetchEntity(Value(kAlbum1), FetchContentTypes::Album, FetchAction::Play, nullptr, nullptr);
  // The request must have reached the service before the user plays something else; otherwise the
  // test would not show a play overtaking an earlier fetch.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));

  // The user plays a list of a screen meanwhile.
  auto history = FakePlayScreen::make(ViewType::History);
  history->visible = records({kVideo1});
  player().contextualPlay(history->visible[0], 0, history, nullptr);
  ASSERT_THAT(queueIds(), ElementsAre(kVideo1));

  service.release("first");
  settle();
  // The album arrives after the newer play and is discarded, so the queue still holds the video
  // alone. The wait toast is closed all the same.
  EXPECT_THAT(queueIds(), ElementsAre(kVideo1));
  EXPECT_EQ(alerts->shown.back(), "dismiss");

  // Two fetched plays: only the later one plays, whichever reply comes first.
  service.script("content.getAlbumDetails", [] {
    ScriptedReply late;
    late.heldUntil = "second";
    return late;
  }());
  RemoteFetcher::fetchEntity(Value(kAlbum1), FetchContentTypes::Album, FetchAction::Play, nullptr, nullptr);
  // The count runs over the whole test, so the first album request is part of it.
  ASSERT_TRUE(service.waitForRequests(2, std::chrono::seconds(10)));
  // The chart is asked for later but answered first. Its songs make up the queue at once, and the
  // album released afterwards must not push them out.
  fetch("9100004", FetchContentTypes::Chart, FetchAction::Play);
  const auto chartSongs = playable(record("9100004")["list"]);
  EXPECT_THAT(queueIds(), ElementsAreArray(chartSongs));
  service.release("second");
  settle();
  EXPECT_THAT(queueIds(), ElementsAreArray(chartSongs));
}

TEST_F(FetchThenActTest, AQueuedFetchStillLandsAfterANewerPlay) {
  ScriptedReply held;
  held.heldUntil = "queue";
  // This is the counterpart to the late play: a held AddToQueue takes nothing away from a newer
  // queue, so it is not dropped.
  service.script("video.getDetails", held);
  RemoteFetcher::fetchEntity(Value(kVideo1), FetchContentTypes::Video, FetchAction::AddToQueue, nullptr, nullptr);
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  fetch(kAlbum1, FetchContentTypes::Album, FetchAction::Play);
  service.release("queue");
  settle();
  // The album played in the meantime comes first and the video lands behind it, although the video
  // was requested earlier.
  auto expected = playable(record(kAlbum1)["list"]);
  expected.push_back(kVideo1);
  EXPECT_THAT(queueIds(), ElementsAreArray(expected));
}

}  // namespace
}  // namespace melvo::test
