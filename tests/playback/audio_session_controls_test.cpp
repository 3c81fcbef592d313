// The streamer's audio plumbing with the play queue on the simulated media backend: the audio
// session, interruptions, a lost output route, the lock-screen commands and their tracking, and
// the now-playing info with its artwork.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <map>
#include <string>
#include <vector>

#include "analytics/melvo_analytics.h"
#include "foundation/ciphers.h"
#include "foundation_ui/current_vc.h"
#include "platform/av/audio_session.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/av/remote_command_center.h"
#include "platform/av/simulated_backend.h"
#include "platform/device/device_info.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/json_reader.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/ui/image_loader.h"
#include "playback/melvo_streamer.h"
#include "playback/streamer_audio_session.h"
#include "playback_fixture.h"

namespace melvo::test {
namespace {

using platform::RemoteCommandHandlerStatus;
// The simulated backend finds its media by full URL, so an address built here must match the
// registered one exactly. Registering the same URL again is how a test gives a song other delays.
constexpr const char* kMediaBase = "http://127.0.0.1:1/media/";

// The application object, as far as interruptions ask it.
struct ForegroundApp : AppDelegatePort {
  // The one answer that matters in these tests. It starts true so that interruptions and the stop
  // command take effect, and a test turns it false to reach the paths that refuse. The other
  // methods answer with null, 0 or false.
  bool foreground = true;
  platform::ViewControllerPtr getCurrentNC() override { return nullptr; }
  platform::ViewControllerPtr getPlayerVC() override { return nullptr; }
  bool playerOpen() override { return false; }
  long getCurrentTab() override { return 0; }
  void setCurrentTab(long) override {}
  platform::ViewControllerPtr getRootNC(long) override { return nullptr; }
  platform::ViewControllerPtr getHomeViewController() override { return nullptr; }
  platform::ViewControllerPtr getSearchViewController() override { return nullptr; }
  platform::ViewControllerPtr getLibraryViewController() override { return nullptr; }
  platform::ViewControllerPtr getBrowseViewController() override { return nullptr; }
  bool didAppEnteredForegroundAtleastOnce() override { return foreground; }
};

// Image fetches held until the test answers them.
struct HeldFetches {
  // Keyed by URL, so a second fetch of the same address takes the place of the callback waiting
  // there.
  std::map<std::string, platform::ImageFetchCallback> pending;
  void answer(const std::string& url, const platform::Color& color) {
    auto it = pending.find(url);
    // A failed assertion returns from this helper only. The calling test is marked as failed but
    // goes on.
    ASSERT_NE(it, pending.end()) << url;
    auto bytes = platform::ImageCodec::encodePNG(*platform::Image::filled(4, 4, color));
    platform::ImageFetchReply reply;
    reply.status = 200;
    reply.body.assign(bytes.begin(), bytes.end());
    // The callback is taken out and its entry erased before it runs. If it asked for the same URL
    // again, the new entry would otherwise be the one erased.
    auto callback = std::move(it->second);
    pending.erase(it);
    callback(std::move(reply));
  }
};

// Runs the real streamer controls and player with two services replaced: the application port,
// whose foreground answer a test can change, and an image loader whose fetches wait in a map. Time
// moves only as the tests advance the world, so delays and positions can be stated in seconds.
class AudioControlsTest : public PlaybackTest {
 protected:
  AudioControlsTest() {
    // Both replacements go in before the player is first asked for, so that what it sets up can
    // find them. The members declared at the end of the class are already initialized when this
    // body runs.
    world().setService<AppDelegatePort>(app);
    platform::ImageLoader::Options options;
    // The lambda keeps its own share of the map, so the loader may outlive the fixture. It returns
    // an empty function, which offers no way to cancel: a fetch stays pending until a test answers
    // it.
    options.fetch = [fetches = fetches](const std::string& url, platform::ImageFetchCallback callback) {
      fetches->pending[url] = std::move(callback);
      return std::function<void()>();
    };
    world().setService<platform::ImageLoader>(std::make_shared<platform::ImageLoader>(options));
    player();
  }

  // The services are looked up at each call and not kept, so a test that restarts in the middle
  // holds no reference from before the restart.
  platform::RemoteCommandCenter& commands() { return world().service<platform::RemoteCommandCenter>(); }
  platform::AudioSession& session() { return world().service<platform::AudioSession>(); }
  platform::NowPlayingInfoCenter& info() { return world().service<platform::NowPlayingInfoCenter>(); }
  StreamerAudioSession& controls() { return StreamerAudioSession::shared(); }
  MelvoStreamer& streamer() { return MelvoStreamer::getInstance(); }

  // Makes a song record and the simulated media it plays, tied together by the URL. The media must
  // be registered before the record is queued, because queueing starts playback.
  Value track(const std::string& id, double duration = 60) {
    const std::string url = std::string(kMediaBase) + id + ".mp3";
    platform::SimulatedMedia media;
    media.duration = duration;
    world().service<platform::SimulatedMediaRegistry>().add(url, media);
    Value s = song(id);
    // The record carries the address encrypted while the registry knows it in plain form, so a
    // song plays only if decryption gives back exactly the same string.
    s["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
    // The album and the artist carry the entity "&amp;" so that the now-playing test can check
    // that it is shown as a plain "&".
    s["more_info"]["album"] = "Album &amp; " + id;
    s["more_info"]["artistMap"]["artists"] = Value::array({Value{{"name", "Ada &amp; Vale"}, {"role", "singer"}}});
    return s;
  }
  // Adding to the empty queue starts the first song. The two seconds cover its start, so the tests
  // begin with a song under way and less than five seconds played.
  void startQueue(std::initializer_list<const char*> list) {
    Value items = Value::array();
    for (const char* id : list) items.push_back(track(id));
    player().addToQueue(items);
    world().advance(2);
  }
  std::string playing() { return player().getNowPlaying().value("id", std::string()); }
  // Gives the first target's answer. A disabled command returns no answers, which becomes nullopt
  // here and fails the comparison without reading an empty vector.
  static std::optional<RemoteCommandHandlerStatus> status(const std::vector<RemoteCommandHandlerStatus>& all) {
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  // The stored analytics events of that name, their details read back.
  std::vector<Value> clicks() {
    // The loop runs first so that events still on their way are handed over, and the flush then
    // writes them. Reading the table earlier could miss the latest ones.
    world().runUntilIdle();
    MelvoAnalytics::sharedAnalytics().flush();
    std::vector<Value> out;
    auto db = platform::SqliteDatabase::open(world().service<platform::Sandbox>().documents() / "statsDb.sql",
                                             platform::SqliteDatabase::ReadWrite);
    if (!db) return out;
    // The details are read as JSON from the songid column. The order by id lets the caller compare
    // the events with its steps one by one.
    auto s = db->prepare("SELECT event, songid FROM stats ORDER BY id");
    while (s && s.step() == platform::SqliteStatement::Step::Row) {
      // Other events are passed over, and a row whose details do not parse is left out, so the
      // size of the result counts readable lock-screen clicks.
      if (s.columnText(0) != StreamerAudioSession::kLockScreenClickEvent) continue;
      if (auto v = platform::readJson(s.columnText(1).value_or(""))) out.push_back(*v);
    }
    return out;
  }

  // Shared with the world's services: a test that changes the flag or answers a fetch works on the
  // very objects the player uses.
  std::shared_ptr<ForegroundApp> app = std::make_shared<ForegroundApp>();
  std::shared_ptr<HeldFetches> fetches = std::make_shared<HeldFetches>();
};

TEST_F(AudioControlsTest, SessionAndCommandsAreSetUpWithTheQueue) {
  controls().setupAudioSession();
  EXPECT_EQ(session().category(), platform::kAudioSessionCategoryPlayback);
  EXPECT_TRUE(session().isActive());
  // This is 0.1 in single precision widened to double. The check compares doubles, so a session
  // set with the double 0.1 would not match.
  EXPECT_DOUBLE_EQ(session().preferredIOBufferDuration(), 0.10000000149011612);
  for (auto* command : {&commands().playCommand(), &commands().pauseCommand(), &commands().togglePlayPauseCommand(),
                        &commands().nextTrackCommand(), &commands().previousTrackCommand(),
                        &commands().changePlaybackPositionCommand()}) {
    EXPECT_TRUE(command->isEnabled()) << command->name();
    // Exactly one target: with two, a single press would act twice, and a toggle would undo
    // itself.
    EXPECT_EQ(command->targetCount(), 1u) << command->name();
  }
  // Stop is off by default. The tests that fire it switch it on by hand first.
  EXPECT_FALSE(commands().stopCommand().isEnabled());
  controls().disabledRemoteControlEvents();
  EXPECT_FALSE(commands().playCommand().isEnabled());
  controls().enabledRemoteControlEvents();
  EXPECT_TRUE(commands().playCommand().isEnabled());
  controls().unsubscribeFromRemoteControlEvents();
  EXPECT_TRUE(commands().playCommand().fire().empty());  // disabled
  // Unsubscribing also disables the command, and a disabled one returns no status. Switched on
  // again it answers NoSuchContent, so the silence above did not come from the disabled flag
  // alone.
  commands().playCommand().setEnabled(true);
  EXPECT_EQ(commands().playCommand().fire(), std::vector<RemoteCommandHandlerStatus>{platform::RemoteCommandHandlerStatusNoSuchContent});
}

TEST_F(AudioControlsTest, OlderSystemsGetNoPositionCommand) {
  // The fixture has already made a player under the default version. The order matters: restart,
  // set the version, and only then ask for the player, because the commands are set up for the
  // version found at that time.
  PlaybackTest::restart();
  world().service<platform::DeviceInfo>().setFoundationVersionNumber(1240.1);
  player();
  EXPECT_FALSE(commands().changePlaybackPositionCommand().isEnabled());
  EXPECT_EQ(commands().changePlaybackPositionCommand().targetCount(), 0u);
}

TEST_F(AudioControlsTest, EveryCommandActsAndIsTrackedAsItsTableSays) {
  startQueue({"a", "b", "c"});
  ASSERT_TRUE(player().isPlaying());
  // The command to fire, the state expected a second later and the names expected in its tracking
  // event.
  struct Step {
    platform::RemoteCommand* command;
    bool paused;
    const char* nowPlaying;
    const char* name;
    const char* type;
  };
  // The rows form one run and depend on their order: each starts in the state the row before left.
  // The two toggles pause and resume, next goes to b, and previous returns to a because b has
  // played for a second at most. The last row shows that stop acts as a pause and is tracked as
  // one, under "pause_button".
  const std::vector<Step> steps = {
      {&commands().pauseCommand(), true, "a", "pause_button", "pause"},
      {&commands().playCommand(), false, "a", "play_button", "play"},
      {&commands().togglePlayPauseCommand(), true, "a", "toggle_button", "toggle"},
      {&commands().togglePlayPauseCommand(), false, "a", "toggle_button", "toggle"},
      {&commands().nextTrackCommand(), false, "b", "next_button", "next"},
      {&commands().previousTrackCommand(), false, "a", "prev_button", "prev"},
      {&commands().stopCommand(), true, "a", "pause_button", "pause"},
  };
  // Without this the last step would return no status, since a disabled command does not reach its
  // handler.
  commands().stopCommand().setEnabled(true);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command->name());
    EXPECT_EQ(status(step.command->fire()), platform::RemoteCommandHandlerStatusSuccess);
    // One second is enough for a song change to settle, yet keeps b well below the five seconds
    // after which previous would restart it.
    world().advance(1);
    EXPECT_EQ(player().isPaused(), step.paused);
    EXPECT_EQ(playing(), step.nowPlaying);
  }
  const auto tracked = clicks();
  // Seven steps must leave seven events. A missing or doubled one would shift the comparison
  // below, so the count is asserted first.
  ASSERT_EQ(tracked.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tracked[i].value("entity_id", ""), steps[i].name);
    EXPECT_EQ(tracked[i].value("entity_name", ""), steps[i].name);
    EXPECT_EQ(tracked[i].value("entity_type", ""), steps[i].type);
    EXPECT_EQ(tracked[i]["bot_src"].value("screen_name", ""), "lock_screen");
  }
  // The song in the event is the one playing when the command came, which is a after the step back
  // from b.
  EXPECT_EQ(tracked.back()["bot_src"]["extraInfo"], (Value{{"songid", "a"}}));
}

TEST_F(AudioControlsTest, PreviousRestartsPastFiveSecondsOrWithoutAPreviousItem) {
  startQueue({"a", "b"});
  EXPECT_EQ(status(commands().previousTrackCommand().fire()), platform::RemoteCommandHandlerStatusSuccess);
  EXPECT_EQ(playing(), "a");  // nothing before: restarted
  // Checked before time moves on, while the seek to the start is still under way. The song's id
  // alone could not tell a restart from a command that did nothing.
  EXPECT_TRUE(streamer().isSeeking());
  player().playNext();
  // Still under five seconds, so the command goes back to a.
  world().advance(4);  // 3 s played
  commands().previousTrackCommand().fire();
  world().advance(1);
  EXPECT_EQ(playing(), "a");
  player().playNext();
  // Now the same command stays on b and starts it again. One second later the progress is below 2;
  // without the restart it would be well past 5.
  world().advance(8);  // past 5 s
  commands().previousTrackCommand().fire();
  world().advance(1);
  EXPECT_EQ(playing(), "b");
  EXPECT_LT(streamer().getStreamingProgress(), 2.0);
}

TEST_F(AudioControlsTest, AnotherPlayerOnTheOutputRefusesEveryCommandButThePositionChange) {
  startQueue({"a", "b"});
  // The flag alone makes the handlers refuse; no second player runs in this test.
  controls().vekTunePreviewPlaying = true;
  // Enabled so that the status comes from the handler's refusal. A disabled stop would give no
  // status and fail the comparison.
  commands().stopCommand().setEnabled(true);
  for (auto* command : {&commands().playCommand(), &commands().pauseCommand(), &commands().stopCommand(),
                        &commands().togglePlayPauseCommand(), &commands().nextTrackCommand(),
                        &commands().previousTrackCommand()}) {
    EXPECT_EQ(status(command->fire()), platform::RemoteCommandHandlerStatusNoActionableNowPlayingItem) << command->name();
  }
  EXPECT_EQ(playing(), "a");
  EXPECT_TRUE(player().isPlaying());
  // Seeking does not look at the flag. The tolerance of 1.5 below leaves room for the second that
  // passes after the seek to 20.
  EXPECT_EQ(status(commands().changePlaybackPositionCommand().fire(20)), platform::RemoteCommandHandlerStatusSuccess);
  world().advance(1);
  EXPECT_NEAR(streamer().getStreamingProgress(), 20, 1.5);
  // Neither the refused commands nor the position change leaves a click event, so only commands
  // that acted are tracked.
  EXPECT_TRUE(clicks().empty());
}

TEST_F(AudioControlsTest, StopIsRefusedBeforeTheAppCameToTheForeground) {
  startQueue({"a"});
  // Turned off only after the queue has started, so that there is playback for the refusal to
  // leave alone.
  app->foreground = false;
  commands().stopCommand().setEnabled(true);
  EXPECT_EQ(status(commands().stopCommand().fire()), platform::RemoteCommandHandlerStatusNoActionableNowPlayingItem);
  EXPECT_TRUE(player().isPlaying());
}

TEST_F(AudioControlsTest, InterruptionsResumeWhatPlayedButNotALockScreenPause) {
  startQueue({"a"});
  session().beginInterruption();
  // No time is advanced between the interruption and these checks, so the pause and the written
  // rate of 0 must be in place when the call returns.
  EXPECT_TRUE(player().isPaused());
  EXPECT_EQ(info().nowPlayingInfo()->properties[platform::kNowPlayingInfoPropertyPlaybackRate], 0);
  session().endInterruption();
  world().advance(1);
  EXPECT_TRUE(player().isPlaying());

  session().beginInterruption();
  // The player is already paused by the interruption, so this changes nothing audible. It still
  // counts as the user's wish and cancels the resume that the end of the interruption would bring.
  commands().pauseCommand().fire();
  session().endInterruption();
  world().advance(1);
  EXPECT_FALSE(player().isPlaying());

  // Before the app came to the foreground nothing is done.
  commands().playCommand().fire();
  // Playback has to run again before the last part, or the check that an interruption leaves it
  // running would have nothing to show.
  world().advance(1);
  app->foreground = false;
  session().beginInterruption();
  EXPECT_TRUE(player().isPlaying());
}

TEST_F(AudioControlsTest, AnInterruptedLoadResumesWhenTheCallEnds) {
  // track() registers this URL without a delay. The entry added below takes its place before the
  // song is queued, and without it the song would start too soon to be caught loading.
  Value slow = track("slow");
  platform::SimulatedMedia media;
  media.duration = 60;
  media.startDelay = 5;
  world().service<platform::SimulatedMediaRegistry>().add(std::string(kMediaBase) + "slow.mp3", media);
  player().addToQueue(Value::array({slow}));
  // One second into a start delay of five, so the song is still loading and has not yet played.
  world().advance(1);
  ASSERT_TRUE(player().isBuffering());
  session().beginInterruption();
  EXPECT_FALSE(player().isBuffering());
  session().endInterruption();
  // Six seconds cover the whole start delay of five, even if the load begins again from nothing.
  world().advance(6);
  EXPECT_TRUE(player().isPlaying());
}

TEST_F(AudioControlsTest, OnlyALostHeadsetPausesPlayback) {
  using platform::AudioSessionRouteDescription;
  // The port's type stands in all three fields of the single output, so a route differs from
  // another only by its type.
  const auto routeOf = [](const char* type) {
    AudioSessionRouteDescription r;
    r.outputs = {{type, type, type}};
    return r;
  };
  struct Case {
    const char* label;
    const char* lost;
    int reason;
    bool pauses;
  };
  // A pause needs both conditions. The car and AirPlay rows keep reason 2 and change the port; the
  // last row keeps the headphones and changes the reason to 3. Neither change leads to a pause.
  const std::vector<Case> cases = {
      {"wired headphones unplugged", platform::kAudioSessionPortHeadphones, 2, true},
      {"Bluetooth speaker gone", platform::kAudioSessionPortBluetoothA2DP, 2, true},
      {"car output gone", platform::kAudioSessionPortCarAudio, 2, false},
      {"AirPlay gone", platform::kAudioSessionPortAirPlay, 2, false},
      {"headphones, other reason", platform::kAudioSessionPortHeadphones, 3, false},
  };
  startQueue({"a"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A row that pauses leaves the player paused for the next one. Playback is restored first, or
    // a later row could appear to pause without doing so.
    if (!player().isPlaying()) commands().playCommand().fire();
    world().advance(1);
    ASSERT_TRUE(player().isPlaying());
    // The port is made the current output before it is lost. The second call names only the
    // speaker and a reason, so what was lost can be known only from the route before it.
    session().changeRoute(routeOf(c.lost), platform::AudioSessionRouteChangeReasonNewDeviceAvailable);
    session().changeRoute(platform::AudioSession::builtInSpeakerRoute(), c.reason);
    EXPECT_EQ(player().isPaused(), c.pauses);
  }
  // Unplugged while paused: nothing more.
  session().changeRoute(routeOf(platform::kAudioSessionPortHeadphones), 1);
  session().changeRoute(platform::AudioSession::builtInSpeakerRoute(), 2);
  EXPECT_TRUE(player().isPaused());
}

TEST_F(AudioControlsTest, NowPlayingInfoIsWrittenWholeAndLateArtworkStaysWithItsItem) {
  info().startRecording();
  startQueue({"a", "b"});
  auto now = info().nowPlayingInfo();
  ASSERT_TRUE(now);
  // A reference into this info, so it is read only before now is assigned again further down.
  const Value& p = now->properties;
  EXPECT_EQ(p[platform::kMediaItemPropertyTitle], "Title a");
  EXPECT_EQ(p[platform::kMediaItemPropertyArtist], "Ada & Vale");
  EXPECT_EQ(p[platform::kMediaItemPropertyAlbumTitle], "Album & a");
  EXPECT_TRUE(p.contains(platform::kMediaItemPropertyPlaybackDuration));
  EXPECT_EQ(p[platform::kNowPlayingInfoPropertyPlaybackRate], 1.0);
  ASSERT_TRUE(now->artwork);
  EXPECT_EQ(now->artwork->bounds().width, 320);
  // While the fetch is unanswered the artwork is the default image. This name is also what tells
  // below that a's late picture did not arrive on b.
  EXPECT_EQ(now->artwork->imageWithSize({320, 320})->name(), StreamerAudioSession::kDefaultArtworkImage);

  // a's large artwork is still on its way when b starts: it must not land on b.
  ASSERT_FALSE(fetches->pending.empty());
  // The addresses are copied first because answering erases entries from the map, which would
  // break a loop over the map itself.
  std::vector<std::string> aUrls;
  for (const auto& [url, cb] : fetches->pending) aUrls.push_back(url);
  player().playNext();
  world().advance(2);
  for (const auto& url : aUrls) {
    // Only a's pictures are answered here. Those of b must stay pending for the second half, where
    // blue instead of red shows whose picture arrived.
    if (url.find("/a") != std::string::npos) fetches->answer(url, platform::Color::rgb(1, 0, 0));
  }
  // Lets a late picture go all the way to a possible write before the info is read. Checked
  // sooner, a wrong write could be missed.
  world().runUntilIdle();
  now = info().nowPlayingInfo();
  EXPECT_EQ(now->properties[platform::kMediaItemPropertyTitle], "Title b");
  EXPECT_EQ(now->artwork->imageWithSize({320, 320})->name(), StreamerAudioSession::kDefaultArtworkImage);

  std::vector<std::string> bUrls;
  for (const auto& [url, cb] : fetches->pending) {
    if (url.find("/b") != std::string::npos) bUrls.push_back(url);
  }
  ASSERT_FALSE(bUrls.empty());
  for (const auto& url : bUrls) fetches->answer(url, platform::Color::rgb(0, 0, 1));
  world().runUntilIdle();
  now = info().nowPlayingInfo();
  EXPECT_EQ(now->properties[platform::kMediaItemPropertyTitle], "Title b");
  EXPECT_EQ(now->artwork->imageWithSize({320, 320})->pixelColor(0, 0), platform::Color::rgb(0, 0, 1));
}

// The info's elapsed time is written when the play state changes; the position the centre gives
// (the desktop controls' Position, the host's now-playing position) follows the song as it plays,
// through the late artwork's write, and holds while it is paused.
TEST_F(AudioControlsTest, TheNowPlayingPositionFollowsTheSongAndHoldsWhilePaused) {
  startQueue({"a"});
  ASSERT_TRUE(player().isPlaying());
  // Kept for comparison: this stored value must stay as it is while the position moves on.
  const double elapsed = platform::NowPlayingInfoCenter::numberOf(
      info().nowPlayingInfo()->properties, platform::kNowPlayingInfoPropertyElapsedPlaybackTime);
  world().advance(3);
  EXPECT_NEAR(info().position(), streamer().getStreamingProgress(), 0.05);
  EXPECT_GT(info().position(), 3);
  // The stored time has not changed although three seconds have passed, so the position is worked
  // out from that time and the time gone by since, not read from the property alone.
  EXPECT_EQ(platform::NowPlayingInfoCenter::numberOf(info().nowPlayingInfo()->properties,
                                                     platform::kNowPlayingInfoPropertyElapsedPlaybackTime),
            elapsed);
  // The large artwork arrives: the info is written again with the same elapsed time.
  std::vector<std::string> urls;
  for (const auto& [url, cb] : fetches->pending) urls.push_back(url);
  ASSERT_FALSE(urls.empty());
  for (const auto& url : urls) fetches->answer(url, platform::Color::rgb(1, 0, 0));
  world().runUntilIdle();
  // The write with the artwork carries the old elapsed time. If it also restarted the clock, the
  // position would fall back by about three seconds here.
  EXPECT_NEAR(info().position(), streamer().getStreamingProgress(), 0.05);
  world().advance(2);
  EXPECT_NEAR(info().position(), streamer().getStreamingProgress(), 0.05);
  player().pause();
  world().runUntilIdle();
  const double paused = info().position();
  EXPECT_NEAR(paused, streamer().getStreamingProgress(), 0.05);
  world().advance(5);
  // Compared exactly, without a tolerance: five seconds of pause may not move the position at all.
  EXPECT_EQ(info().position(), paused);
}

// A pause that lands on a song change, while the next song loads (its player still holds the
// song before, at that song's end), writes the next song's start: the position written after a
// change is the new item's, never the end time of the one before.
TEST_F(AudioControlsTest, APauseWhileTheNextSongLoadsWritesThatSongsStart) {
  // The two moments are right at the song change and halfway through the one-second load.
  for (const double into : {0.0, 0.5}) {
    SCOPED_TRACE(into);
    // This registers b without a delay. The slow entry below takes its place and must be there
    // before the songs start.
    Value next = track("b");
    platform::SimulatedMedia slow;
    slow.duration = 60;
    slow.loadDelay = 1;
    world().service<platform::SimulatedMediaRegistry>().add(std::string(kMediaBase) + "b.mp3", slow);
    player().playSongs(Value::array({track("a", 4), next}), 0, nullptr, {});
    // Song a lasts four seconds and ends by itself. Steps of 0.1 notice the change at most 0.1 s
    // late, so even with the half second added the pause falls at about 0.6 s, inside the load.
    // The limit of 100 steps ends the wait after ten seconds.
    for (int step = 0; step < 100 && playing() != "b"; ++step) world().advance(0.1);
    ASSERT_EQ(playing(), "b");
    world().advance(into);
    ASSERT_TRUE(streamer().isWaiting()) << "b still loads";
    info().startRecording();
    // Writes made for a are dropped, so the loop below sees only what the pause causes.
    info().clearWrites();
    player().pause();
    world().runUntilIdle();
    const auto written = info().nowPlayingInfo();
    ASSERT_TRUE(written);
    EXPECT_EQ(platform::NowPlayingInfoCenter::textOf(written->properties, platform::kMediaItemPropertyTitle),
              "Title b");
    // The whole series is checked and not just its last entry: a write of a's end time, about 4,
    // fails even if a 0 follows it.
    for (const auto& write : info().writes()) {
      ASSERT_TRUE(write);
      EXPECT_EQ(platform::NowPlayingInfoCenter::numberOf(write->properties,
                                                         platform::kNowPlayingInfoPropertyElapsedPlaybackTime),
                0);
    }
    EXPECT_EQ(info().position(), 0);
    EXPECT_EQ(streamer().getStreamingProgress(), 0);
    world().advance(2);  // b has loaded, paused at its start
    EXPECT_EQ(info().position(), 0);
    player().resume();
    world().advance(2);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_NEAR(info().position(), streamer().getStreamingProgress(), 0.05);
    // Two seconds after resuming from 0 the position can be about 2 at most. A remainder of a's
    // four seconds would exceed this limit.
    EXPECT_LT(info().position(), 2.1);
    // The second round uses the same player, so the queue is emptied for it to begin with a again.
    player().clearQueueAndSave(false);
    world().advance(1);
  }
}

TEST_F(AudioControlsTest, ADownloadedSongShowsItsSavedArtworkWithoutAFetch) {
  const auto folder = world().service<platform::Sandbox>().root() / "Documents" / "ProImageCache";
  std::filesystem::create_directories(folder);
  const auto png = platform::ImageCodec::encodePNG(*platform::Image::filled(4, 4, platform::Color::rgb(0, 1, 0)));
  // The stream is a temporary and closes at the end of this statement, so the picture is complete
  // on disk before the first case reads it.
  std::ofstream(folder / "d.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<std::streamsize>(png.size()));
  struct Case {
    std::string localImage;
    bool saved;  // the saved file is shown; else the default, and the network artwork is fetched
  };
  // The saved case first: nothing may have been fetched before it (a fetch of the same artwork
  // stays pending, unanswered, for the cases after it).
  const std::vector<Case> cases = {{"d.png", true}, {"missing.png", false}, {"none", false}, {"../d.png", false}};
  // Only the first name leads to a file in the folder. A missing file, the word "none" and a path
  // that leaves the folder fall back to the default image.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.localImage);
    Value song = track("d");
    song["localimagepath"] = c.localImage;
    // Both ways of writing the info must choose the same picture, so the pair of checks runs for
    // either one.
    for (bool withArt : {false, true}) {
      if (withArt) {
        controls().setMPDetailsWithArt(song, true);
      } else {
        controls().setMPDetails(song);
      }
      world().runUntilIdle();  // the loader starts its fetches on the main loop
      auto now = info().nowPlayingInfo();
      ASSERT_TRUE(now && now->artwork);
      auto image = now->artwork->imageWithSize({320, 320});
      if (c.saved) {
        EXPECT_EQ(image->pixelColor(0, 0), platform::Color::rgb(0, 1, 0));
        // The right colour alone would not show that the network was left unused; the empty map
        // does.
        EXPECT_TRUE(fetches->pending.empty());
      } else {
        EXPECT_EQ(image->name(), StreamerAudioSession::kDefaultArtworkImage);
        EXPECT_FALSE(fetches->pending.empty());
      }
    }
  }
}

}  // namespace
}  // namespace melvo::test
