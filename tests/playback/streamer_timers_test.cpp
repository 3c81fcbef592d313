// The streamer's timers on the virtual clock: the 0.2 s progress tick reaching the delegate,
// the 30-second progress events, the media event data and the video view time.
#include <gtest/gtest.h>

#include "platform/runtime/loop_core.h"
#include "streamer_fixture.h"

namespace melvo {
namespace {

using test::StreamerTest;
namespace pf = platform;

TEST_F(StreamerTest, ProgressTicksReachTheDelegateOnlyWhilePlaying) {
  play(song("a"));
  delegate->clear();
  world().advance(2);
  EXPECT_GE(delegate->progressTicks, 9);
  EXPECT_LE(delegate->progressTicks, 11);
  EXPECT_NEAR(streamer().getLastStreamerProgress(), streamer().getStreamingProgress(), 0.2 + 1e-9);
  streamer().pausePlayer();
  delegate->clear();
  world().advance(2);
  EXPECT_EQ(delegate->progressTicks, 0);
  streamer().playPlayer();
  world().advance(1);
  EXPECT_GT(delegate->progressTicks, 0);
  streamer().stopPlayback();
  delegate->clear();
  world().advance(2);
  EXPECT_EQ(delegate->progressTicks, 0);
}

// The pieces of work the main loop ran while the virtual clock moved `seconds` on: each is a
// wake-up of a real host's main thread.
std::uint64_t mainLoopWorkOver(test::DrivenWorld& world, double seconds) {
  const auto& core = dynamic_cast<pf::detail::MainRunLoop&>(world.mainLoop()).core();
  const std::uint64_t before = core->tasksRun();
  world.advance(seconds);
  return core->tasksRun() - before;
}

// An item that does not play leaves the main loop at rest (its timers read nothing that moves,
// and a host at rest must not wake five times a second for them); played again, the ticks and
// the 30-second marks go on.
TEST_F(StreamerTest, TheTimersRestWhileTheItemDoesNotPlay) {
  struct Case {
    const char* still;
    std::function<void()> stop;
    std::function<void()> goOn;
  };
  const std::vector<Case> cases = {
      {"paused", [&] { streamer().setPause(); }, [&] { streamer().resumePlayback(); }},
      {"paused by the player", [&] { streamer().pausePlayer(); }, [&] { streamer().playPlayer(); }},
      {"stopped", [&] { streamer().stopPlayback(); }, [&] { play(song("b")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.still);
    play(song("a"));
    EXPECT_GE(mainLoopWorkOver(world(), 1), 5u) << "the progress tick runs while playing";
    c.stop();
    world().advance(1);
    delegate->clear();
    EXPECT_LE(mainLoopWorkOver(world(), 60), 2u);
    EXPECT_EQ(delegate->progressTicks, 0);
    c.goOn();
    world().advance(1);
    EXPECT_GE(delegate->progressTicks, 4);
    world().advance(35);
    EXPECT_EQ(delegate->eventsNamed(":progress::; 30").size(), 1u);
  }
}

TEST_F(StreamerTest, ProgressEventsAtEachThirtySecondMarkOnce) {
  play(song("a"));
  world().advance(100);
  const auto names = delegate->eventNames();
  std::vector<std::string> progress;
  for (const auto& n : names) {
    if (n.rfind(":progress::;", 0) == 0) progress.push_back(n);
  }
  EXPECT_EQ(progress, (std::vector<std::string>{":progress::; 30", ":progress::; 60", ":progress::; 90"}));
  EXPECT_EQ(delegate->eventsNamed(":progress::; 30")[0].params, (Value{{"songid", "a"}}));
  // A new load starts the marks again.
  play(song("b"));
  world().advance(35);
  EXPECT_EQ(delegate->eventsNamed(":progress::; 30").size(), 2u);
  EXPECT_EQ(streamer().lastReportedProgressBucket(), 30);
}

TEST_F(StreamerTest, ProgressMarkRule) {
  struct Case {
    std::vector<int> ticks;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {{28, 33, 38}, {":progress::; 30"}},
      {{49}, {":progress::; 30"}},
      {{50}, {}},
      {{29}, {}},
      {{33, 65, 35}, {":progress::; 30", ":progress::; 60", ":progress::; 30"}},
  };
  for (const auto& c : cases) {
    play(song("a"));  // a load forgets the last mark
    delegate->clear();
    const Value params{{"songid", "a"}};
    for (int p : c.ticks) streamer().reportPlayerProgressAt(p, streamer().loadCount(), params, delegate.get());
    EXPECT_EQ(delegate->eventNames(), c.events);
  }
}

TEST_F(StreamerTest, AProgressTickOfAReplacedItemIsDropped) {
  // A tick sampled for "a" reaches the timer thread after "b" was loaded: it logs nothing and
  // leaves "b" its own 30-second mark.
  play(song("a"));
  const std::uint64_t sampledLoad = streamer().loadCount();
  play(song("b"));
  delegate->clear();
  streamer().reportPlayerProgressAt(33, sampledLoad, Value{{"songid", "a"}}, delegate.get());
  EXPECT_TRUE(delegate->eventNames().empty());
  EXPECT_EQ(streamer().lastReportedProgressBucket(), 0);
  streamer().reportPlayerProgressAt(31, streamer().loadCount(), Value{{"songid", "b"}}, delegate.get());
  ASSERT_EQ(delegate->eventNames(), std::vector<std::string>{":progress::; 30"});
  EXPECT_EQ(delegate->eventsNamed(":progress::; 30")[0].params, (Value{{"songid", "b"}}));
}

TEST_F(StreamerTest, NoProgressEventsWhilePausedOrWaiting) {
  pf::SimulatedMedia media;
  media.startDelay = 40;  // waits 40 s before it plays
  load(song("a", media));
  world().advance(35);
  streamer().pausePlayer();
  world().advance(60);
  for (const auto& n : delegate->eventNames()) EXPECT_NE(n.rfind(":progress::;", 0), 0u) << n;
}

TEST_F(StreamerTest, MediaEventDataOfAPlayer) {
  play(song("a"));
  auto player = streamer().mainPlayer();
  player->initial_buffer_time = 2;
  player->total_buffer_time = 3;
  player->total_playtime = 7;
  player->start_time = 1700000000;
  const Value data = streamer().getPlayingMediaEventData();
  const Value& params = data["event_params"];
  EXPECT_EQ(params["initial_buffer_time"], "2000");
  EXPECT_EQ(params["total_buffer_time"], "5000");
  EXPECT_EQ(params["total_playtime"], "7000");
  EXPECT_EQ(params["start_time"], "1700000000000");
  EXPECT_EQ(params["songid"], "a");
  EXPECT_FALSE(params.contains("vid_viewtime"));
  EXPECT_EQ(streamer().getPlayingMediaEventData(nullptr), Value::object());
}

TEST_F(StreamerTest, VideoViewTimeIsScreenTimeLessBuffering) {
  play(song("v"));
  streamer().mainPlayer()->bufferingStart.reset();  // not buffering
  streamer().playerViewStatus(true);
  streamer().updateVideoViewStartTimeStamp();
  world().advance(35);
  streamer().mainPlayer()->total_viewed_buffer_time = platform::Duration::seconds(5);
  world().advance(5);
  EXPECT_EQ(streamer().getVideoViewTimeInMilliSeconds(), 35000);
  streamer().updateVideoViewTime();
  EXPECT_EQ(streamer().getVideoViewTimeInMilliSeconds(), 35000);
  world().advance(10);  // the screen is closed: no more viewing
  EXPECT_EQ(streamer().getVideoViewTimeInMilliSeconds(), 35000);
  streamer().resetVideoViewTime();
  EXPECT_EQ(streamer().getVideoViewTimeInMilliSeconds(), -5000);
  // Without the player screen open nothing starts counting.
  streamer().playerViewStatus(false);
  streamer().updateVideoViewStartTimeStamp();
  EXPECT_FALSE(streamer().videoViewStartTimestamp);
}

// The streamer's intervals (the spacing of ad breaks, the window after a lost connection in
// which a cut-off ad moves on, the video's view time) go by the monotonic clock: a wall clock
// set back or forward meanwhile (a time-zone or network time correction) changes none of them.
TEST_F(StreamerTest, IntervalsIgnoreAWallClockSetBackOrForward) {
  const std::string adUrl = "http://127.0.0.1:1/ads/intro.mp3";
  registry().add(adUrl, {});
  for (const double shift : {-3600.0, 3600.0}) {
    SCOPED_TRACE(shift);
    {
      SCOPED_TRACE("an ad break 5 s after the last is not consumed");
      auto& s = streamer();
      s.setAdBreaks(Value::array({"30000", "60000", "90000"}));
      ASSERT_TRUE(s.checkAndUpdateIfAdbreakPassedAtTime(65, true));
      world().shiftWallClock(shift);
      world().advance(5);
      EXPECT_FALSE(s.checkAndUpdateIfAdbreakPassedAtTime(95, true));
      world().advance(30);
      EXPECT_TRUE(s.checkAndUpdateIfAdbreakPassedAtTime(95, true)) << "30 s on, it is";
      s.showingMidrollAd = false;
    }
    for (const double after : {5.0, 20.0}) {
      SCOPED_TRACE("an ad cut off by a lost connection, the connection back after " + std::to_string(after) + " s");
      play(song("a"));
      streamer().playIntroAd(&adUrl);
      streamer().setConnLostTime();
      streamer().pausePlayer();
      delegate->clear();
      world().advance(after);
      world().shiftWallClock(shift);
      streamer().restartSongAfterConnLost();
      world().runUntilIdle();
      EXPECT_EQ(delegate->count("next"), after < MelvoStreamer::kAdCutOffWindowSeconds ? 1 : 0);
      EXPECT_FALSE(streamer().connLostTime());
    }
    {
      SCOPED_TRACE("the video's view time");
      play(song("v"));
      streamer().mainPlayer()->bufferingStart.reset();
      streamer().playerViewStatus(true);
      streamer().resetVideoViewTime();
      streamer().updateVideoViewStartTimeStamp();
      world().advance(10);
      world().shiftWallClock(shift);
      world().advance(2);
      EXPECT_EQ(streamer().getVideoViewTimeInMilliSeconds(), 12000);
      streamer().updateVideoViewTime();
      streamer().playerViewStatus(false);
    }
  }
}

TEST_F(StreamerTest, ANewTimerThreadReplacesTheOld) {
  play(song("a"));
  play(song("b"));
  play(song("c"));
  delegate->clear();
  world().advance(1);
  // One thread's ticks only: five in a second.
  EXPECT_GE(delegate->progressTicks, 4);
  EXPECT_LE(delegate->progressTicks, 6);
}

}  // namespace
}  // namespace melvo
