// Media events of the play queue in its three modes, the global parameters and the skip click,
// against a stand-in play queue.
#include <gtest/gtest.h>

#include <thread>

#include "analytics/media_events.h"
#include "analytics/ssid.h"
#include "analytics/tracking_dict.h"
#include "analytics_fixture.h"
#include "service/app_data.h"
#include "stand_in_screens.h"

namespace melvo::test {
namespace {

// Play queue whose answers are the public fields below, so a test sets up a situation by assigning
// them. setGlobalParams is the one override that changes a field: it keeps the parameters it is
// given, and globalParams hands them back for later events.
class FakePlayer : public PlayerLogicPort {
 public:
  bool empty = false;
  Value playing = Value::object();
  int mode = 0, contentMode = 0;
  bool shuffle = false, autoplay = false;
  unsigned speed = 1;
  Value library = Value::object();
  Value station = Value::object();
  // Returned whatever station is passed. With 1 the radio test expects the station's own mid_src,
  // with 0 one built from the playing song.
  int radioMode = 1;
  Value global = Value::object();
  Value partner = Value::object();
  std::string bitrate = "160", format = "mp3";

  bool isEmpty() override { return empty; }
  Value nowPlaying() override { return playing; }
  int playerMode() override { return mode; }
  int playerContentMode() override { return contentMode; }
  bool isShuffle() override { return shuffle; }
  bool isAutoplay() override { return autoplay; }
  unsigned podcastSpeed() override { return speed; }
  Value libraryContext() override { return library; }
  Value radioStation() override { return station; }
  int radioModeFor(const Value&) override { return radioMode; }
  Value globalParams() override { return global; }
  void setGlobalParams(Value params) override { global = std::move(params); }
  Value getThirdPartyVideosExtraData() override { return partner; }
  std::string getCurrentAudioQuality() override { return bitrate; }
  std::string getCurrentlyAudioFormat() override { return format; }
};

class FakePlayerScreen : public PlayerScreenStatePort {
 public:
  bool lyricsOpen = false;
  // getGlobalParamsForMedia takes no side argument, so GlobalParameters sets this field for each
  // case: 1 is expected to give video_mode "vertical" and 3 "full_screen".
  int side = 0;
  bool thumbsUp = false;
  bool isLyricsViewOpen() override { return lyricsOpen; }
  int controlsSide() override { return side; }
  bool thumpUpSong() override { return thumbsUp; }
};

class FakeLyrics : public LyricsPort {
 public:
  // Only whether Util::get returns a pointer for has_lyrics counts; the value behind it is not
  // read.
  bool hasLyrics(const Value& song) override { return Util::get(song, "has_lyrics") != nullptr; }
};

class FakeShell : public CurrentScreenPort {
 public:
  // Null until a test assigns a screen, which SkipClick does.
  std::shared_ptr<const TrackedScreen> screen;
  std::shared_ptr<const TrackedScreen> currentTrackedScreen() override { return screen; }
};

// The sec_name member is there to be removed: tests compare the stored top_src as a whole and
// expect screen_name alone.
const Value kTop = {{"screen_name", "home_screen_music"}, {"sec_name", "dropped"}};
const Value kBot = {{"entity_id", "so1"}, {"stream_entity_type", "song"}};

class MediaEventsTest : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    quietStore();
    SSID::getSingleton().initSSID();
    // Starts the session at the test clock's present, so that the table holds just what a test
    // logs; the tests that expect a count of 0 depend on this.
    SSID::getSingleton().setLast_event_time(world().clock().now());
    // The fixture keeps its own pointers to the registered objects, so a test can change a field
    // between two calls and the code under test sees the new value.
    world().setService<PlayerLogicPort>(player);
    world().setService<PlayerScreenStatePort>(screen);
    world().setService<LyricsPort>(lyrics);
    world().setService<CurrentScreenPort>(shell);
    player->playing = {{"id", "so1"}, {"type", "song"}, {"title", "Tune"}, {"top_src", kTop}, {"bot_src", kBot}};
  }
  // The stored event of the last call, name and detail.
  std::pair<std::string, Value> last() {
    auto r = rows();
    // With nothing stored the name is empty and the detail null, so comparisons fail instead of
    // reading past the end. A detail that is not JSON comes back as a discarded value, because
    // parsing is told not to throw.
    if (r.empty()) return {"", Value()};
    return {r.back().event.value_or(""), Value::parse(r.back().songid.value_or(""), nullptr, false)};
  }
  std::size_t count() { return rows().size(); }

  std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
  std::shared_ptr<FakePlayerScreen> screen = std::make_shared<FakePlayerScreen>();
  std::shared_ptr<FakeLyrics> lyrics = std::make_shared<FakeLyrics>();
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
};

TEST_F(MediaEventsTest, GlobalParameters) {
  struct Case {
    const char* what;
    Value item;
    int mode, content;
    bool lyricsOpen;
    unsigned speed;
    int side;
    Value expect;  // the members checked
  };
  const Value song = {{"type", "song"}, {"id", "s"}};
  const Value withLyrics = {{"type", "song"}, {"id", "s"}, {"has_lyrics", true}};
  const Value cached = {{"type", "song"}, {"localmediapath", "a.mp3"}};
  // Same type as an ordinary song: with content mode 2 it is expected to be reported as
  // "short_video", while an item of type "video" in that mode gives "video".
  const Value shortVideo = {{"type", "song"}};
  const Value video = {{"type", "video"}};
  // Each row lists only the members it is about. For example, the episode row passes content 1 and
  // speed 2 and expects "episode" and "1.5"; the downloaded row has a localmediapath, so its
  // bitrate is "cached" instead of the player's "160".
  const Case cases[] = {
      {"song in the queue", song, 0, 0, false, 1, 0,
       {{"player_mode", "queue"}, {"player_content_type", "audio"}, {"video_mode", "null"}, {"lyrics_mode", "null"},
        {"player_speed", "0"}, {"audio_bitrate", "160"}, {"media_type", "mp3"}}},
      {"episode at 1.5", song, 0, 1, false, 2, 0, {{"player_content_type", "episode"}, {"player_speed", "1.5"}}},
      {"lyrics panel open", withLyrics, 0, 0, true, 0, 0, {{"lyrics_mode", "expanded"}}},
      {"song with lyrics", withLyrics, 0, 0, false, 0, 0, {{"lyrics_mode", "horizontal"}}},
      {"downloaded", cached, 2, 0, false, 0, 0, {{"audio_bitrate", "cached"}, {"player_mode", "radio"}, {"thumbs", "up"}}},
      {"short video", shortVideo, 1, 2, false, 0, 1,
       {{"player_content_type", "short_video"}, {"video_mode", "vertical"}, {"thumbs", "up"}, {"player_mode", "library"}}},
      {"full-screen video", video, 0, 2, false, 0, 3, {{"player_content_type", "video"}, {"video_mode", "full_screen"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->side = c.side;
    // "up" is passed in every case, yet it should show up as thumbs only in the library and radio
    // modes (1 and 2); the check below requires queue mode to leave it out.
    Value p = MediaEventUtil::getGlobalParamsForMedia(&c.item, true, c.mode, c.content, c.lyricsOpen, false, c.speed, "up");
    EXPECT_EQ(p["shuffle_status"], true);
    EXPECT_EQ(p["auto_play"], false);
    // A member missing from p is read as null here, so it fails the comparison and is reported
    // under its key.
    for (auto it = c.expect.begin(); it != c.expect.end(); ++it) EXPECT_EQ(p[it.key()], it.value()) << it.key();
    if (c.mode == 0) {
      EXPECT_FALSE(p.contains("thumbs"));
    }
  }
  Value episode = {{"type", "episode"}};
  // Values without a known meaning leave their member out instead of falling back to a default:
  // speed 5 gives no player_speed, and mode 7 gives no player_mode.
  EXPECT_FALSE(MediaEventUtil::getGlobalParamsForMedia(&episode, false, 0, 1, false, false, 5, "null").contains("player_speed"));
  EXPECT_FALSE(MediaEventUtil::getGlobalParamsForMedia(&episode, false, 7, 9, false, false, 0, "null").contains("player_mode"));
  player->partner = {{"partner_id", "p9"}};
  EXPECT_EQ(MediaEventUtil::getGlobalParamsForMedia(&episode, false, 0, 0, false, false, 0, "null")["video_partner"], "p9");
}

TEST_F(MediaEventsTest, QueueModeEvent) {
  // The event's player_state is taken from the parameters stored in the player, so they must be
  // filled before logging; otherwise the player_mode check below would find nothing.
  media_events::updateGlobalPrams();
  Value params = {{"songid", "so1"}};
  media_events::logEvent(media_events::kMediaOpened, &params);
  auto [name, detail] = last();
  EXPECT_EQ(name, "iphone:player:mediaopened::;");
  EXPECT_EQ(detail["top_src"], (Value{{"screen_name", "home_screen_music"}}));
  EXPECT_EQ(detail["bot_src"], kBot);
  EXPECT_EQ(detail["songid"], "so1");
  EXPECT_EQ(detail["cache"], "0");
  EXPECT_EQ(detail["player_state"]["player_mode"], "queue");
  // buildEventParams sets this marker for media events, but it must be gone by the time the row is
  // stored.
  EXPECT_FALSE(detail.contains("vekEvent"));

  // The progress name carries its seconds.
  world().advance(30);
  media_events::logEvent(":progress::; 30", nullptr);
  EXPECT_EQ(last().first, "iphone:player:progress::; 30");
}

TEST_F(MediaEventsTest, MarkerOnlyForMediaEventNames) {
  for (const char* name : {":mediaopened::;", ":mediaend::;", ":progress::; 60", ":mediaunload::;", ":mediaload::;"}) {
    EXPECT_TRUE(media_events::isMediaEvent(name)) << name;
  }
  EXPECT_FALSE(media_events::isMediaEvent(":mediaseek::;"));
  // A trailing number is accepted after the progress name only; on another media event it makes
  // the name unknown.
  EXPECT_FALSE(media_events::isMediaEvent(":mediaopened::; 1"));
  Value seek = {{"event_params", {{"seek_mode", "manual"}}}};
  auto dict = media_events::buildEventParams(*player, ":mediaseek::;", &seek);
  // Stops the test on an empty result, since the next line dereferences it.
  ASSERT_TRUE(dict);
  EXPECT_FALSE(dict->contains("vekEvent"));
  EXPECT_EQ((*media_events::buildEventParams(*player, ":mediaend::;", nullptr))["vekEvent"], true);
}

TEST_F(MediaEventsTest, LibraryModeEvent) {
  player->mode = 1;
  // In library mode the sources come from this context and not from the playing song, whose
  // top_src names the home screen. The isBrandChannel member must not reach the stored event.
  player->library = {{"top_src", {{"screen_name", "library_screen"}, {"isBrandChannel", true}}},
                     {"bot_src", {{"entity_id", "lib"}}}};
  player->global = {{"player_mode", "library"}};
  media_events::logEvent(":mediapaused::;", nullptr);
  auto [name, detail] = last();
  EXPECT_EQ(name, "iphone:player:mediapaused::;");
  EXPECT_EQ(detail["top_src"], (Value{{"screen_name", "library_screen"}}));
  // The context's entity_id is kept and the two stream_entity members are added to it.
  EXPECT_EQ(detail["bot_src"], (Value{{"entity_id", "lib"},
                                      {"stream_entity_type", "station"},
                                      {"stream_entity_name", "My Library Player"}}));
  // Queue and radio events carry cache "0"; library events have no such member.
  EXPECT_FALSE(detail.contains("cache"));
  EXPECT_EQ(detail["player_state"], player->global);
}

TEST_F(MediaEventsTest, RadioModeEventsAndAutoplayRadio) {
  player->mode = 2;
  player->station = {{"stationId", "st1"}, {"top_src", {{"screen_name", "radio_list_screen"}}},
                     {"mid_src", {{"entity_id", "seed"}}}};
  media_events::logEvent(":mediaresumed::;", nullptr);
  auto detail = last().second;
  EXPECT_EQ(detail["top_src"], (Value{{"screen_name", "radio_list_screen"}}));
  EXPECT_EQ(detail["mid_src"], (Value{{"entity_id", "seed"}}));
  EXPECT_EQ(detail["cache"], "0");

  // The station still has its own mid_src, but in this mode it is replaced by one made from the
  // playing song: id "so1", title "Tune" and screen name "autoplay".
  player->radioMode = 0;
  world().advance(1);
  media_events::logEvent(":mediaresumed::;", nullptr);
  detail = last().second;
  EXPECT_EQ(detail["mid_src"], (Value{{"entity_id", "so1"},
                                      {"entity_name", "Tune"},
                                      {"entity_type", "song"},
                                      {"screen_name", "autoplay"}}));
}

TEST_F(MediaEventsTest, OfflineMarksTheTopSourceOnly) {
  AppData::getSingleton().setImplicitOfflineMode(true);
  media_events::logEvent(":mediaend::;", nullptr);
  EXPECT_EQ(last().second["top_src"]["screen_name"], "offline");
  // Being offline rewrites the screen name of an existing top_src; it must not create the source
  // when the item has none.
  player->playing.erase("top_src");
  world().advance(1);
  media_events::logEvent(":mediaend::;", nullptr);
  EXPECT_FALSE(last().second.contains("top_src"));
}

TEST_F(MediaEventsTest, NothingWhileTheQueueIsEmptyOrTheModeUnknown) {
  player->empty = true;
  media_events::logEvent(":mediaopened::;", nullptr);
  media_events::logSwipeEvent("next", "next");
  media_events::updateGlobalPrams();
  EXPECT_EQ(count(), 0u);
  // The empty queue also keeps updateGlobalPrams from storing anything, so the parameters are
  // still the initial empty object.
  EXPECT_TRUE(player->global.empty());
  player->empty = false;
  // Modes 0, 1 and 2 are queue, library and radio; 5 is none of them, so no event is stored.
  player->mode = 5;
  media_events::logEvent(":mediaopened::;", nullptr);
  player->mode = 0;
  // Back in queue mode, where an item without members is treated as nothing playing.
  player->playing = Value::object();
  media_events::logEvent(":mediaopened::;", nullptr);
  EXPECT_EQ(count(), 0u);
}

TEST_F(MediaEventsTest, GlobalParametersChangeOnlyWithTheNextItem) {
  // Takes the snapshot with shuffle off. The pause event therefore still reports false after the
  // switch, and true appears only once the second call has taken a new snapshot.
  media_events::updateGlobalPrams();
  player->shuffle = true;  // switched on while the song plays
  media_events::logEvent(":mediapaused::;", nullptr);
  EXPECT_EQ(last().second["player_state"]["shuffle_status"], false);
  media_events::updateGlobalPrams();  // the next item starts
  world().advance(1);
  media_events::logEvent(":mediaopened::;", nullptr);
  EXPECT_EQ(last().second["player_state"]["shuffle_status"], true);
}

TEST_F(MediaEventsTest, ProgressFromTheStreamerThreadIsRecordedOnTheMainLoop) {
  // Joined before last() reads the rows, so the logging call has already returned on the other
  // thread by then.
  std::thread([] { media_events::logEvent(":progress::; 30", nullptr); }).join();
  EXPECT_EQ(last().first, "iphone:player:progress::; 30");
}

TEST_F(MediaEventsTest, SkipClick) {
  auto album = std::make_shared<StandInScreen>(ScreenKind::Album);
  // The id of the open page is expected back as screen_page_id.
  album->details = {{"id", "al4"}};
  shell->screen = album;
  // The first argument fills both entity_id and entity_name, the second entity_type.
  media_events::logSwipeEvent("next", "swipe");
  auto [name, detail] = last();
  EXPECT_EQ(name, "iphone:click;");
  // Compares the whole detail, so a skip click must not carry player_state or top_src as the media
  // events do; the song appears only as songid inside extraInfo.
  EXPECT_EQ(detail, (Value{{"bot_src",
                            {{"entity_type", "swipe"},
                             {"entity_id", "next"},
                             {"entity_name", "next"},
                             {"screen_name", "album_screen"},
                             {"screen_page_id", "al4"},
                             {"extraInfo", {{"songid", "so1"}}}}}}));
}

}  // namespace
}  // namespace melvo::test
