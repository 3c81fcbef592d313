// The play queue's status services: speakers, cast reports, the control centre, the reset on
// log-out, a queue saved as a playlist and the app-state hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/av/audio_session.h"
#include "platform/av/now_playing_info_center.h"
#include "playback_fixture.h"

namespace melvo::test {
namespace {

using platform::AudioSessionPortDescription;
using platform::AudioSessionRouteDescription;

// Runs each test against a queue that already exists when the recording of notifications starts,
// so posts made while it is being created stay out of the counts.
class PlayerStatusTest : public PlaybackTest {
 protected:
  PlayerStatusTest() {
    player();  // the queue observes the session from its creation
    world().notifications().startRecording();
  }
  platform::AudioSession& session() { return world().service<platform::AudioSession>(); }
  platform::NowPlayingInfoCenter& info() { return world().service<platform::NowPlayingInfoCenter>(); }
  // Counts over everything recorded since the constructor. No test here restarts the recording, so
  // the tests compare running totals, not the posts of a single step.
  int speakerUpdates() {
    int count = 0;
    for (const auto& n : world().notifications().recorded()) count += n.name == PlayerLogic::kSpeakerUpdate;
    return count;
  }
  // Goes through the audio session instead of calling the queue, so the queue's own observation of
  // the session is what gets tested. The reason is the same for every route, including the return
  // to the built-in speaker.
  void route(std::vector<AudioSessionPortDescription> outputs) {
    AudioSessionRouteDescription r;
    r.outputs = std::move(outputs);
    session().changeRoute(r, platform::AudioSessionRouteChangeReasonNewDeviceAvailable);
  }
  void cast(const Value& userInfo) { world().notifications().post(PlayerLogic::kChromecastNotification, nullptr, userInfo); }
};

TEST_F(PlayerStatusTest, SpeakerStateFollowsTheRouteOutputs) {
  struct Case {
    const char* label;
    std::vector<AudioSessionPortDescription> outputs;
    bool airplay, bluetooth;
    int type;
    std::string name;
  };
  // The type is 0 for no external speaker, 1 for AirPlay and 2 for Bluetooth. With both connected
  // both flags are set, but AirPlay supplies the type and the name. A port with an empty name
  // falls back to a fixed one, and headphones or a car count as no speaker.
  const std::vector<Case> cases = {
      {"built-in speaker", {{platform::kAudioSessionPortBuiltInSpeaker, "Speaker", "s"}}, false, false, 0, ""},
      {"AirPlay and Bluetooth", {{platform::kAudioSessionPortAirPlay, "Living Room", "a"}, {platform::kAudioSessionPortBluetoothA2DP, "Buds", "b"}}, true, true, 1, "Living Room"},
      {"Bluetooth LE without a name", {{platform::kAudioSessionPortBluetoothLE, "", "b"}}, false, true, 2, "Bluetooth"},
      {"hands-free", {{platform::kAudioSessionPortBluetoothHFP, "Car kit", "h"}}, false, true, 2, "Car kit"},
      {"AirPlay without a name", {{platform::kAudioSessionPortAirPlay, "", "a"}}, true, false, 1, "AirPlay"},
      {"wired headphones and a car", {{platform::kAudioSessionPortHeadphones, "Wired", "w"}, {platform::kAudioSessionPortCarAudio, "Car", "c"}}, false, false, 0, ""},
  };
  // All cases run on one player, so each route must also undo the one before it. The last row
  // follows an AirPlay route and still expects false, type 0 and an empty name.
  int expectedPosts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    route(c.outputs);
    ++expectedPosts;
    EXPECT_EQ(player().airplayConnected(), c.airplay);
    EXPECT_EQ(player().bluetoothConnected(), c.bluetooth);
    EXPECT_EQ(player().speakersConnected(), c.airplay || c.bluetooth);
    EXPECT_EQ(player().getSpeakerType(), c.type);
    EXPECT_EQ(player().getSpeakerName(), c.name);
    EXPECT_EQ(speakerUpdates(), expectedPosts);
  }
  // An interruption refreshes the state too.
  session().beginInterruption();
  EXPECT_EQ(speakerUpdates(), expectedPosts + 1);
}

// The steps build on each other: each report is judged against the flags the previous one left.
TEST_F(PlayerStatusTest, CastReportsSetTheCastFields) {
  cast({{"status", "connected"}});
  EXPECT_TRUE(player().chromecastConnected());
  EXPECT_EQ(player().getSpeakerName(), "Chromecast");
  EXPECT_EQ(player().getSpeakerType(), 3);

  // Connecting drops the connected flag but keeps type 3, so a type of 3 does not by itself mean
  // that a cast device is connected.
  cast({{"status", "connecting"}});
  EXPECT_FALSE(player().chromecastConnected());
  EXPECT_TRUE(player().isCastConnecting());
  EXPECT_EQ(player().getSpeakerType(), 3);
  EXPECT_FALSE(player().speakersConnected());

  // Connects again first, because the unknown status on the next line needs a set flag to show
  // that it is kept.
  cast({{"status", "connected"}});
  cast({{"status", "something else"}});  // clears connecting, keeps connected
  EXPECT_TRUE(player().chromecastConnected());
  EXPECT_FALSE(player().isCastConnecting());

  cast({{"status", "available"}});
  EXPECT_FALSE(player().chromecastConnected());
  // One post for each of the five reports so far: connected, connecting, connected, the unknown
  // status and available. Even the unknown one posts.
  EXPECT_EQ(speakerUpdates(), 5);

  // No user info, or no status: nothing changes and nothing is posted.
  cast({{"state", "connected"}});
  cast(Value());
  EXPECT_FALSE(player().chromecastConnected());
  EXPECT_EQ(speakerUpdates(), 5);
}

// Starts from an info that already has a title and a rate of 1.0, so the test can tell an update
// in place from a rebuilt dictionary, which would lose the title.
TEST_F(PlayerStatusTest, ControlCentreChangesRateAndPositionOnly) {
  platform::NowPlayingInfo written;
  written.properties = {{platform::kMediaItemPropertyTitle, "Kept"}, {platform::kNowPlayingInfoPropertyPlaybackRate, 1.0}};
  info().setNowPlayingInfo(written);

  player().updateControlCenter();  // nothing plays
  auto now = info().nowPlayingInfo();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->properties[platform::kMediaItemPropertyTitle], "Kept");
  EXPECT_EQ(now->properties[platform::kNowPlayingInfoPropertyPlaybackRate], 0);
  // Checked apart from the value, because comparing with 0 would also accept a floating-point 0.0.
  EXPECT_TRUE(now->properties[platform::kNowPlayingInfoPropertyPlaybackRate].is_number_integer());
  EXPECT_DOUBLE_EQ(now->properties[platform::kNowPlayingInfoPropertyElapsedPlaybackTime].get<double>(), 0.0);

  // A paused update writes rate 0 whatever position comes with it; the playing one below writes
  // 1.0 and its position of 42.5.
  player().updateControlCenterDetails(false, 12);
  EXPECT_EQ(info().nowPlayingInfo()->properties[platform::kNowPlayingInfoPropertyPlaybackRate], 0);
  player().updateControlCenterDetails(true, 42.5);
  now = info().nowPlayingInfo();
  EXPECT_EQ(now->properties[platform::kNowPlayingInfoPropertyPlaybackRate], 1.0);
  EXPECT_DOUBLE_EQ(now->properties[platform::kNowPlayingInfoPropertyElapsedPlaybackTime].get<double>(), 42.5);
  EXPECT_EQ(now->properties[platform::kMediaItemPropertyTitle], "Kept");
}

TEST_F(PlayerStatusTest, LogOutEmptiesOnlyTheLibraryQueueAndClearsTheInfo) {
  // Mode 1 is emptied by the log-out and mode 0 keeps its three songs, while the now-playing info
  // is cleared in both.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    player().addToQueue(songs({"a", "b", "c"}));
    player().setPlayerMode(mode);
    // Sets an empty info so that there is something to clear: the check after the reset looks for
    // no info at all, not for one without properties.
    info().setNowPlayingInfo(platform::NowPlayingInfo{});
    player().resetOnLogOut();
    EXPECT_FALSE(info().nowPlayingInfo());
    EXPECT_EQ(player().isEmpty(), mode == 1);
    // Mode 0 leaves a, b and c queued. Without this clear, the next round would add the same ids
    // again and run into the duplicate question.
    player().clearQueueAndSave(false);
  }
}

TEST_F(PlayerStatusTest, QueueSavedAsPlaylistBecomesTheQueueEntryOnlyFromThePlayer) {
  const Value playlist = {{"id", "pl-9"}, {"type", "playlist"}, {"title", "Saved"}};
  struct Case {
    const char* label;
    Value reply;
    bool fromPlayer;
    bool adopted;
  };
  // The queue entry changes only when three things hold together: the save came from the player,
  // the reply has details, and the details carry an id. Each of the first three rows breaks one of
  // them.
  const std::vector<Case> cases = {
      {"not from the player", {{"details", playlist}}, false, false},
      {"no details", {{"status", "success"}}, true, false},
      {"details without an id", {{"details", {{"title", "x"}}}}, true, false},
      {"saved from the player", {{"details", playlist}}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh entry for each case, so that type 0 and an empty id mean "not adopted" and not
    // something left by an earlier row.
    player().setQueueobj(HistoryObject::make());
    player().queueSaved(c.reply, c.fromPlayer);
    EXPECT_EQ(player().queueobj()->type, c.adopted ? HistoryEntryType::Playlist : 0);
    EXPECT_EQ(player().queueobj()->entryId, c.adopted ? "pl-9" : "");
  }
}

TEST_F(PlayerStatusTest, BackgroundStoresTheQueue) {
  player().addToQueue(songs({"a", "b"}));
  // Overwrites the stored upcoming list with an empty one, since adding songs already stores the
  // queue. The b read back below can then come only from the background hook; a is missing because
  // it is the playing item.
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerQueueKey, Value::array());
  player().enterBackgroundState();
  EXPECT_EQ(ids(*stored(PlayerLogic::kPlayerQueueKey)), strings({"b"}));
}

}  // namespace
}  // namespace melvo::test
