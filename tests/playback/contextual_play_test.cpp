// Contextual play, section play and direct play: which list each kind of parent screen queues,
// from which position, what it records once the queue is in place, and which taps fetch the
// item's entity or start a station (against the local service).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ciphers.h"
#include "foundation/view_type.h"
#include "platform/av/simulated_backend.h"
#include "playback/contextual_play.h"
#include "playback/fake_play_screen.h"
#include "playback/history_object.h"
#include "playback/melvo_streamer.h"
#include "playback/play_roads_fixture.h"

namespace melvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---- list screens: the screen's own list, no request -----------------------------------------

struct ListCase {
  const char* name;
  // Decides which list contextualPlay() takes from the screen; the members filled in by setUp are
  // the ones that view type is expected to read.
  int viewType;
  // May be null, in which case the screen is used just as FakePlayScreen::make() returns it.
  std::function<void(FakePlayScreen&)> setUp;
  Value tapped;
  // With 0 or a negative value the tapped item decides where the list starts. A positive value is
  // an index into the list, or on a show page an episode number.
  std::int64_t position;
  // A null value here makes the loop pass a null pointer, not a pointer to a null value.
  Value tracking;
  std::vector<std::string> queue;  // empty: the queue stays empty
  // Empty when the play is expected to start nothing.
  std::string nowPlaying;
  int entryType;                    // the queue's history entry after the play; 0: not looked at
  // The calls the screen must have received, in this order and with no others; an empty list means
  // the screen is told nothing.
  std::vector<std::string> screenCalls;
};

TEST_F(PlayRoadsTest, EachListScreenQueuesItsOwnListFromTheRightPosition) {
  const Value tapB = item("b");
  const Value album{{"id", "al1"}, {"type", "album"}, {"title", "Album"}, {"list", itemsOf({"a", "b", "c"})}};
  const std::vector<ListCase> cases = {
      {"library row alone", ViewType::Library, nullptr, tapB, 0, Value(), {"b"}, "b", HistoryEntryType::Song, {}},
      {"album page plays the page's songs from the tapped one", ViewType::AlbumPage,
       [&](FakePlayScreen& s) { s.album = album; }, tapB, 0, Value(), {"a", "b", "c"}, "b", HistoryEntryType::Album, {}},
      {"playlist page plays its songs and is told", ViewType::PlaylistPage,
       [](FakePlayScreen& s) {
         s.details = Value{{"id", "pl1"}, {"type", "playlist"}, {"list", itemsOf({"a", "b", "c"})}};
       },
       tapB, 0, Value(), {"a", "b", "c"}, "b", 0, {"setCurrentPage", "songPlayTapped"}},
      {"mix page is a playlist page", ViewType::MixPage,
       [](FakePlayScreen& s) { s.details = Value{{"id", "mx"}, {"type", "mix"}, {"list", itemsOf({"a", "b"})}}; },
       item("a"), 0, Value(), {"a", "b"}, "a", 0, {"setCurrentPage", "songPlayTapped"}},
      {"a given position wins over the tapped item", ViewType::AlbumPage, [&](FakePlayScreen& s) { s.album = album; },
       tapB, 2, Value(), {"a", "b", "c"}, "c", 0, {}},
      {"a negative position counts as 0", ViewType::AlbumPage, [&](FakePlayScreen& s) { s.album = album; }, tapB, -4,
       Value(), {"a", "b", "c"}, "b", 0, {}},
      {"show page: the position is an episode number", ViewType::ShowPage,
       [](FakePlayScreen& s) {
         // The episodes run from 4 down to 1 so that number and index differ: position 3 as an
         // episode number is e3 at index 1, while as an index it would be e1.
         Value episodes = Value::array();
         for (int n : {4, 3, 2, 1}) episodes.push_back(item("e" + std::to_string(n), "episode", n));
         s.show = Value{{"id", "sh1"}, {"type", "show"}, {"episodes", episodes}};
       },
       item("e3", "episode", 3), 3, Value(), {"e4", "e3", "e2", "e1"}, "e3", HistoryEntryType::Show, {}},
      {"show page with absolute_index: the position is an index", ViewType::ShowPage,
       [](FakePlayScreen& s) {
         // The same list and the same position 3 as the case before, but absolute_index makes it
         // an index, and the entry at index 3 is e1.
         Value episodes = Value::array();
         for (int n : {4, 3, 2, 1}) episodes.push_back(item("e" + std::to_string(n), "episode", n));
         s.show = Value{{"id", "sh1"}, {"type", "show"}, {"episodes", episodes}};
       },
       item("e1", "episode", 1), 3, Value{{"absolute_index", "1"}}, {"e4", "e3", "e2", "e1"}, "e1", 0, {}},
      {"show page without episodes plays nothing", ViewType::ShowPage,
       [](FakePlayScreen& s) { s.show = Value{{"id", "sh1"}, {"type", "show"}}; }, item("e1", "episode", 1), 1,
       Value(), {}, "", 0, {}},
      {"downloaded videos play the tapped one", play_roads::kDownloadedVideosView, nullptr, item("v1", "video"), 0,
       Value(), {"v1"}, "v1", HistoryEntryType::Video, {}},
      {"library playlist list plays nothing", ViewType::LibraryPlaylistList, nullptr, tapB, 0, Value(), {}, "", 0, {}},
      {"history plays the visible songs", ViewType::History,
       [](FakePlayScreen& s) { s.visible = itemsOf({"h1", "b", "h3"}); }, tapB, 0, Value(), {"h1", "b", "h3"}, "b",
       HistoryEntryType::Queue, {}},
      {"episode list of a show", ViewType::ShowEpisodeList,
       [](FakePlayScreen& s) {
         // This flag is what makes the screen count as a list screen. The next case leaves it out,
         // with the same entities, and nothing is queued.
         s.listTable = true;
         s.entities = itemsOf({"e1", "e2"}, "episode");
         s.entity = Value{{"id", "sh1"}, {"type", "show"}};
       },
       item("e2", "episode"), 0, Value(), {"e1", "e2"}, "e2", HistoryEntryType::Show, {}},
      {"an episode list that is no list screen plays nothing", ViewType::ShowEpisodeList,
       [](FakePlayScreen& s) { s.entities = itemsOf({"e1", "e2"}, "episode"); }, item("e2", "episode"), 0, Value(),
       {}, "", 0, {}},
      {"genre channel: the tapped song then every top song", ViewType::ChannelPageGenre,
       [](FakePlayScreen& s) {
         // The tapped song x is not among these. It goes in front of them, so the queue becomes x,
         // t1, t2 and starts at x.
         s.allSongs = itemsOf({"t1", "t2"});
         s.channel = Value{{"id", "ch1"}, {"type", "channel"}, {"title", "Channel"}};
       },
       item("x"), 0, Value(), {"x", "t1", "t2"}, "x", HistoryEntryType::Channel, {}},
      {"top songs of a channel", play_roads::kTopSongsOfChannelView,
       [](FakePlayScreen& s) {
         // As with the episode list, the entities are used only when this flag is set; the case
         // after this one has entities without it and plays nothing.
         s.listTable = true;
         s.entities = itemsOf({"t1", "t2", "t3"});
       },
       item("t3"), 0, Value(), {"t1", "t2", "t3"}, "t3", HistoryEntryType::Channel, {}},
      {"top songs that are no list screen play nothing", play_roads::kTopSongsOfGenreView,
       [](FakePlayScreen& s) { s.entities = itemsOf({"t1"}); }, item("t1"), 0, Value(), {}, "", 0, {}},
      {"artist page plays its top songs and asks for more", ViewType::ArtistPage,
       [](FakePlayScreen& s) {
         // The songs sit one level down, under topSongs. The later "broken" case puts a string
         // there instead, and the play must then queue nothing and not fail. The 2 in the expected
         // fetchLonger call is the number of songs found here.
         s.details = Value{{"id", "ar1"}, {"type", "artist"}, {"topSongs", {{"songs", itemsOf({"s1", "s2"})}}}};
       },
       item("s2"), 0, Value(), {"s1", "s2"}, "s2", 0, {"fetchLonger:2:NO"}},
      {"artist page whose data does not read plays nothing", ViewType::ArtistPage,
       [](FakePlayScreen& s) { s.details = Value{{"id", "ar1"}, {"topSongs", "broken"}}; }, item("s2"), 0, Value(),
       {}, "", 0, {}},
      {"library artist page plays the library songs", ViewType::LibraryArtistPage,
       [](FakePlayScreen& s) { s.libSongs = itemsOf({"l1", "l2"}); }, item("l2"), 0, Value(), {"l1", "l2"}, "l2", 0,
       {}},
      {"artist songs list without a first group plays nothing", ViewType::ArtistSongs, nullptr, item("s1"), 0, Value(),
       {}, "", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed between cases because many of them tap "b" again. Tapping the item that is already
    // playing pauses it and queues nothing, so a leftover queue would spoil the next case.
    clearQueue();
    auto screen = FakePlayScreen::make(c.viewType);
    if (c.setUp) c.setUp(*screen);
    // The tracking pointer refers to the case itself, which outlives both this call and the
    // runUntilIdle() after it.
    player().contextualPlay(c.tapped, c.position, screen, c.tracking.is_null() ? nullptr : &c.tracking);
    world().runUntilIdle();
    EXPECT_THAT(queueIds(), ElementsAreArray(c.queue));
    EXPECT_EQ(nowPlayingId(), c.nowPlaying);
    // Cases with 0 skip this check, among them those that queue nothing and so have no new entry
    // to look at.
    if (c.entryType != 0) {
      EXPECT_EQ(player().queueobj()->type, c.entryType);
    }
    EXPECT_THAT(screen->calls, ElementsAreArray(c.screenCalls));
  }
  // Checked once after the loop and so covers all the cases together: list screens play from what
  // they hold and send the service nothing.
  EXPECT_THAT(methodsAsked(), IsEmpty());
}

TEST_F(PlayRoadsTest, AnArtistSongListAsksTheArtistPageForMoreOnlyWhenShort) {
  // The two sides of the limit: with 49 songs the artist page is asked for more, with 50 it is
  // not.
  for (std::size_t count : {49u, 50u}) {
    SCOPED_TRACE(count);
    clearQueue();
    Value contents = Value::array();
    for (std::size_t i = 0; i < count; ++i) contents.push_back(item("s" + std::to_string(i)));
    auto artist = FakePlayScreen::make(ViewType::ArtistPage);
    // The list itself has no way to load more in this test; the screen that opened it does, and
    // this flag marks that screen as an artist page.
    artist->artistPage = true;
    auto list = FakePlayScreen::make(ViewType::ArtistSongs);
    list->groups = Value::array({Value{{"contents", contents}}});
    list->opener = artist;
    // Position 0 leaves the start to the tapped song, contents[3], whose id is s3.
    player().contextualPlay(contents[3], 0, list, nullptr);
    EXPECT_EQ(player().getFullQueue().size(), count);
    EXPECT_EQ(nowPlayingId(), "s3");
    if (count == 49) {
      // The request goes to the opener and carries the number of songs the list already had.
      EXPECT_THAT(artist->calls, ElementsAre("fetchLonger:49:NO"));
    } else {
      EXPECT_THAT(artist->calls, IsEmpty());
    }
  }
}

TEST_F(PlayRoadsTest, TheDownloadsListPlaysSavedSongsOfTheTappedKind) {
  // Builds a library record whose cachestate is text, as "3" or "1". In this test only records
  // with state 3 are queued.
  auto saved = [](const char* id, const char* type, int state) {
    Value s = item(id, type);
    s["cachestate"] = std::to_string(state);
    return s;
  };
  library->downloaded["d1"] = saved("d1", "song", 3);
  library->downloaded["d2"] = saved("d2", "song", 1);  // still downloading
  library->downloaded["d3"] = saved("d3", "episode", 3);
  library->downloaded["d4"] = saved("d4", "song", 3);
  auto downloads = FakePlayScreen::make(ViewType::DownloadsList);

  player().contextualPlay(item("d4"), 0, downloads, nullptr);
  // Two filters are at work: d2 is left out for its state and d3 for its kind, so the songs d1 and
  // d4 remain and play starts at the tapped d4.
  EXPECT_THAT(queueIds(), ElementsAre("d1", "d4"));
  EXPECT_EQ(nowPlayingId(), "d4");

  clearQueue();
  Value episode = item("d3", "episode");
  episode["contentType"] = "Episode";
  // An episode tap turns the kind filter round: d3 alone is queued and the saved songs are left
  // out.
  player().contextualPlay(episode, 0, downloads, nullptr);
  EXPECT_THAT(queueIds(), ElementsAre("d3"));
}

TEST_F(PlayRoadsTest, AHistoryRowInTheLibraryIsFetchedFirstAndQueuesNothing) {
  auto library = FakePlayScreen::make(ViewType::Library);
  const Value tracking{{"top_src", {{"screen_name", "library"}}}};
  Value row = item("h1");
  // Either mark sends a tap to the fetch: isHistory on this song, mini_obj on the video below.
  row["isHistory"] = true;
  Value video = item("v1", "video");
  video["mini_obj"] = true;
  // Carries the same isHistory mark as the song, but an album is not fetched from here, which is
  // why three taps give only two fetches.
  Value album{{"id", "al"}, {"type", "album"}, {"isHistory", true}};
  for (const Value* tapped : {&row, &video, &album}) player().contextualPlay(*tapped, 0, library, &tracking);
  EXPECT_THAT(recorder->fetches, ElementsAre("fetch:h1:6:1", "fetch:v1:9:1"));
  // The caller's tracking must reach the fetch unchanged, since it is the fetch that stands in for
  // the play here.
  EXPECT_EQ(recorder->fetchExtras.front(), tracking);
  EXPECT_THAT(queueIds(), IsEmpty());
}

TEST_F(PlayRoadsTest, TappingThePlayingItemPausesAndResumesWithoutQueuing) {
  const std::string url = "http://127.0.0.1:1/media/a.mp3";
  // Registers media for the URL so the item can really start. The pause branch needs something
  // that is playing or buffering, which a queue entry alone does not give.
  world().service<platform::SimulatedMediaRegistry>().add(url, platform::SimulatedMedia{});
  Value streamable = item("a");
  // The item holds its URL in encrypted form, so the test encrypts the very URL it registered
  // above.
  streamable["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
  auto album = FakePlayScreen::make(ViewType::AlbumPage);
  album->album = Value{{"id", "al1"}, {"type", "album"}, {"list", Value::array({streamable, item("b")})}};
  player().contextualPlay(item("a"), 0, album, nullptr);
  world().advance(2);
  // Pausing depends on this state, so the test stops here if playback has not begun; the checks
  // below would otherwise mean nothing.
  ASSERT_TRUE(player().isPlaying() || player().isBuffering());
  // Changes the page's list after the first play. If the next taps queued again, the queue would
  // become x, a; finding a, b at the end shows that they did not.
  album->album["list"] = itemsOf({"x", "a"});

  // Position 1 is where "a" stands in the changed list, so position and tapped item agree and both
  // name the item already playing.
  player().contextualPlay(item("a"), 1, album, nullptr);
  EXPECT_TRUE(player().isPaused());
  player().contextualPlay(item("a"), 1, album, nullptr);
  EXPECT_FALSE(player().isPaused());
  EXPECT_THAT(queueIds(), ElementsAre("a", "b"));
  EXPECT_THAT(recorder->events, ElementsAre("iphone::songs:pause::click;|", "iphone::songs:pause::click;|"));
}

TEST_F(PlayRoadsTest, TheFollowUpOfAListPlayStaysUntilTheNextListPlay) {
  auto history = FakePlayScreen::make(ViewType::History);
  history->visible = itemsOf({"a", "b"});
  player().contextualPlay(item("b"), 0, history, nullptr);
  // A history screen's play gets an entry id of its own even though the screen has no album or
  // show to name it after.
  const std::string entryId = player().queueobj()->entryId;
  EXPECT_FALSE(entryId.empty());

  // An album play clears it first: the entry now names the album.
  auto album = FakePlayScreen::make(ViewType::AlbumPage);
  album->album = Value{{"id", "al1"}, {"type", "album"}, {"title", "Album One"}, {"list", itemsOf({"c"})}};
  // No clearQueue() before this play, on purpose: the second list play itself has to replace what
  // the first left in the history entry.
  player().contextualPlay(item("c"), 0, album, nullptr);
  EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Album);
  EXPECT_EQ(player().queueobj()->entryId, "al1");
}

TEST_F(PlayRoadsTest, AnAlbumPlayNamesTheAlbumWithItsSongCountWhereverTheCountComesFrom) {
  // The songs move into the queue; the history entry still counts them as the record does.
  struct CountCase {
    const char* name;
    // Merged over the album's own members, so the record keeps its three songs and gains at most
    // one count member.
    Value extra;  // members merged into the album
    // The list always holds 3 songs. A result of 7 or 12 can therefore only come from list_count
    // or from song_count, and shows that these win over counting the list.
    std::uint64_t count;
    const char* tapped;  // another song each time: tapping the one playing would pause it
  };
  const std::vector<CountCase> cases = {
      {"counted by its list", Value::object(), 3, "a"},
      {"its list_count", Value{{"list_count", "7"}}, 7, "b"},
      {"its more_info song_count", Value{{"more_info", {{"song_count", 12}}}}, 12, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto album = FakePlayScreen::make(ViewType::AlbumPage);
    album->album = Value{{"id", "al1"}, {"type", "album"}, {"title", "Album One"}, {"list", itemsOf({"a", "b", "c"})}};
    // update() replaces members of the same name and adds the others; the list is in none of the
    // extras, so it stays as it was.
    album->album.update(c.extra);
    player().contextualPlay(item(c.tapped), 0, album, nullptr);
    EXPECT_THAT(queueIds(), ElementsAre("a", "b", "c"));
    EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Album);
    // Read after the play has filled the queue, so the count must have been kept from the record
    // and not taken from a list emptied on the way.
    EXPECT_EQ(player().queueobj()->songCount, c.count);
    EXPECT_EQ(album->album["list"].size(), 3u) << "the page's own record is untouched";
  }
}

// ---- feed screens: the item's entity is fetched and played -----------------------------------

TEST_F(PlayRoadsTest, AFeedTapFetchesTheEntityAndStartsAtTheTappedItem) {
  const Value albumSongs = record("2260001")["list"];
  // The expected start when the album itself is tapped, as there is then no single song to start
  // from.
  const std::string firstOfAlbum = ids(albumSongs).front();
  struct FeedCase {
    const char* name;
    int viewType;  // -1: no parent screen
    // The record handed to contextualPlay(). For a song the id asked for below is that of its
    // album, so it differs from the tapped id; for videos, episodes and albums it is the item's
    // own.
    Value tapped;
    const char* method;
    // Each method has its own name for the id parameter, so the name is checked along with the
    // value.
    const char* idParam;
    const char* id;
    std::vector<std::string> queue;
    std::string nowPlaying;
  };
  const std::vector<FeedCase> cases = {
      {"home: a song plays its album", ViewType::Home, record("Tz1Cv6Ga"), "content.getAlbumDetails", "albumid",
       "2260001", ids(albumSongs), "Tz1Cv6Ga"},
      {"song page counts as a feed", ViewType::SongPage, record("Hb4Wn8Ry"), "content.getAlbumDetails", "albumid",
       "2260001", ids(albumSongs), "Hb4Wn8Ry"},
      {"no parent: an album plays from its start", -1, record("2260001"), "content.getAlbumDetails", "albumid",
       "2260001", ids(albumSongs), firstOfAlbum},
      {"search: a video", ViewType::Search, record("Vd8Nq3Rt"), "video.getDetails", "video_pid", "Vd8Nq3Rt",
       {"Vd8Nq3Rt"}, "Vd8Nq3Rt"},
      {"grid: an episode", ViewType::GeneralGrid, record("Ep2bRx4Y"), "show.getEpisodeDetails", "episode_id",
       "Ep2bRx4Y", {"Ep2bRx4Y"}, "Ep2bRx4Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearQueue();
    // The service keeps its requests from one case to the next, and three cases use the same album
    // method. Without this the count of one request would fail from the second case on.
    service.clearRequests();
    // -1 gives a null screen, which must be treated like a feed and not stop the play.
    auto screen = c.viewType < 0 ? nullptr : FakePlayScreen::make(c.viewType);
    player().contextualPlay(c.tapped, 0, screen, nullptr);
    // The queue is filled from the service's reply, so nothing can be checked before the exchange
    // has finished.
    settle();
    auto requests = service.requestsFor(c.method);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param(c.idParam).value_or(""), c.id);
    EXPECT_EQ(requests[0].param("modules").value_or(""), "false");
    EXPECT_THAT(queueIds(), ElementsAreArray(c.queue));
    // The whole album is queued but play starts at the tapped song, wherever it stands in the
    // album.
    EXPECT_EQ(nowPlayingId(), c.nowPlaying);
  }
}

TEST_F(PlayRoadsTest, ASongWithoutAlbumOnAFeedShowsTheFailureToast) {
  // With no album to ask for, the failure is found before a request is made: the toast appears
  // although the service is never asked.
  Value loose = item("loose");
  player().contextualPlay(loose, 0, FakePlayScreen::make(ViewType::Home), nullptr);
  settle();
  EXPECT_THAT(methodsAsked(), IsEmpty());
  EXPECT_THAT(messages(), ::testing::Contains("toast:3:Oops... sorry, we couldn't find that album. Please try again!"));
  EXPECT_THAT(queueIds(), IsEmpty());
}

TEST_F(PlayRoadsTest, AFeedReplyArrivingAfterAListPlayLeavesTheNewerQueue) {
  localservice::ScriptedReply held;
  // Holds the reply back until release("album") is called, which fixes the order of events: feed
  // tap, list play, then the feed's reply.
  held.heldUntil = "album";
  service.script("content.getAlbumDetails", held);
  player().contextualPlay(record("Tz1Cv6Ga"), 0, FakePlayScreen::make(ViewType::Home), nullptr);
  // Makes sure the request has reached the service before the second play. Otherwise the test
  // could pass without a late reply ever being on its way.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));

  auto history = FakePlayScreen::make(ViewType::History);
  history->visible = itemsOf({"h1", "h2"});
  player().contextualPlay(history->visible[1], 0, history, nullptr);
  // The newer play takes effect at once while the older request is still open; this is the queue
  // that must survive.
  ASSERT_THAT(queueIds(), ElementsAre("h1", "h2"));

  service.release("album");
  // Gives the late reply time to be delivered and dealt with, so the unchanged queue below is not
  // just a reply that has yet to arrive.
  settle();
  EXPECT_EQ(service.requestsFor("content.getAlbumDetails").size(), 1u);
  EXPECT_THAT(queueIds(), ElementsAre("h1", "h2"));
}

// ---- other screens: a station from the tapped item -------------------------------------------

TEST_F(PlayRoadsTest, TheQueueScreenStartsASongOrVideoStation) {
  const Value tracking{{"top_src", {{"screen_name", "player"}}}};
  for (const char* id : {"Tz1Cv6Ga", "Vd8Nq3Rt"}) {
    SCOPED_TRACE(id);
    service.clearRequests();
    startedAt.reset();
    player().contextualPlay(record(id), 0, FakePlayScreen::make(ViewType::Player), &tracking);
    // Checked before settle(): the tapped item is already playing while the station's reply may
    // still be outstanding.
    EXPECT_EQ(nowPlayingId(), id);
    settle();
    auto requests = service.requestsFor("webradio.createStation");
    ASSERT_EQ(requests.size(), 1u);
    // The station is seeded with the id of the tapped item, for a song and a video alike.
    EXPECT_EQ(requests[0].param("pid").value_or(""), id);
  }
  service.clearRequests();
  // An album tapped on the same screen starts no station; only the song and the video above do.
  // The requests are cleared first so that theirs are not counted.
  player().contextualPlay(record("2260001"), 0, FakePlayScreen::make(ViewType::Player), &tracking);
  settle();
  EXPECT_THAT(service.requestsFor("webradio.createStation"), IsEmpty());
}

// ---- section and direct play -----------------------------------------------------------------

TEST_F(PlayRoadsTest, ASectionPlaysItsDictionariesWithTheirSourcesFromThePosition) {
  const Value section{{"title", "Videos"},
                      {"contents", Value::array({item("v1", "video"), "not a record", item("v2", "video"),
                                             item("s3", "song")})}};
  auto home = FakePlayScreen::make(ViewType::Home);
  // The string in the contents is dropped before the position is applied: v2 is at index 2 in the
  // section but at index 1 among the records, which matches the 1 passed here.
  player().sectionPlay(item("v2", "video"), 1, &section, home, nullptr);
  EXPECT_THAT(queueIds(), ElementsAre("v1", "v2", "s3"));
  EXPECT_EQ(nowPlayingId(), "v2");
  // Looks at an item's source as it stands in the queue; the section passed in is const, so the
  // mark is put on the queued copy.
  EXPECT_TRUE(player().getFullQueue()[1].contains("bot_src"));
  EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Queue);  // mixed kinds

  clearQueue();
  const Value videosOnly{{"contents", Value::array({item("v1", "video"), item("v2", "video")})}};
  player().sectionPlay(item("v1", "video"), 0, &videosOnly, home, nullptr);
  // When all the records are of one kind the entry takes that kind: two videos give Video, where
  // the mixed section gave Queue.
  EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Video);

  clearQueue();
  // Without a section there is no list to take, so the tapped item is queued alone.
  player().sectionPlay(item("v9", "video"), 0, nullptr, home, nullptr);
  EXPECT_THAT(queueIds(), ElementsAre("v9"));

  clearQueue();
  // Position 2 is one past the end of a list of two. The play is refused even though the tapped v1
  // is in the list: nothing is queued and the unavailable dialog is shown.
  player().sectionPlay(item("v1", "video"), 2, &videosOnly, home, nullptr);
  EXPECT_THAT(queueIds(), IsEmpty());
  // The count covers the whole test, so it also shows that none of the three plays before brought
  // up the dialog.
  EXPECT_EQ(dialogs->unavailable.size(), 1u);
}

TEST_F(PlayRoadsTest, DirectPlayQueuesTheListWithTheTracking) {
  const Value tracking{{"top_src", {{"screen_name", "deeplink"}}}};
  // Position 1 counts from 0 and so starts at "b"; the items before it stay in the queue.
  player().directPlay(itemsOf({"a", "b", "c"}), 1, &tracking);
  EXPECT_THAT(queueIds(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(nowPlayingId(), "b");
  // The source is put on each queued item and not just on the one that starts, so later items
  // still carry it when their turn comes.
  for (const Value& queued : player().getFullQueue()) EXPECT_EQ(queued["top_src"], tracking["top_src"]);
}

}  // namespace
}  // namespace melvo::test
