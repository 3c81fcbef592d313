// The streamer's states and transport on the simulated backend: pause, resume, stop, seeks,
// speed, the 15-second skips, the end of an item, player errors under the cap, stale reports
// and the connection loss.
#include <gtest/gtest.h>

#include <cmath>

#include "streamer_fixture.h"

namespace melvo {
namespace {

using test::StreamerTest;
namespace pf = platform;

// Drives one streamer over simulated media and checks it from two sides: what its queries answer,
// and which calls and events the recording delegate collects. A test uses load to leave an item
// still loading, or play to carry it on until it plays or fails. Playback time follows the world's
// clock, which a test moves with advance, so positions can be compared with exact numbers;
// runUntilIdle finishes pending work without moving that clock. The delegate's record is cleared
// before an action whose calls are compared, since starting an item leaves entries of its own.
TEST_F(StreamerTest, QueriesWithoutAPlayer) {
  EXPECT_EQ(streamer().getStreamerState(), StreamerStateNoPlayer);
  EXPECT_FALSE(streamer().isPlaying());
  EXPECT_FALSE(streamer().isWaiting());
  EXPECT_FALSE(streamer().isPaused());
  // Idle is the one state predicate that holds before anything is loaded. Stopping stays false, so
  // a streamer that never had an item can be told from one that was stopped.
  EXPECT_TRUE(streamer().isIdle());
  EXPECT_FALSE(streamer().isStopping());
  EXPECT_FALSE(streamer().isValid());
  EXPECT_EQ(streamer().getStreamingProgress(), 0);
  EXPECT_EQ(streamer().getDuration(), 0);
  EXPECT_EQ(streamer().getPlayingMediaEventData(), Value::object());
  EXPECT_FALSE(streamer().isChromeCasting());
}

TEST_F(StreamerTest, PauseResumeAndUserPauseLogTheirEvents) {
  play(song("a"));
  world().advance(10);
  delegate->clear();
  streamer().setPause();
  EXPECT_TRUE(streamer().isPaused());
  EXPECT_FALSE(streamer().isPlaying());
  EXPECT_EQ(streamer().playerItemState(), StreamerStatePaused);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"pause"});
  auto paused = delegate->eventsNamed(MelvoStreamer::kMediaPaused);
  ASSERT_EQ(paused.size(), 1u);
  EXPECT_EQ(paused[0].params["event_params"]["songid"], "a");
  // The pause event gives its position in milliseconds as a string, 10 s becoming "10000", while
  // the resume event below gives whole seconds, "10".
  EXPECT_EQ(paused[0].params["event_params"]["end_pos"], "10000");
  const double position = streamer().getStreamingProgress();
  world().advance(5);
  // Five seconds of world time pass, yet the position must not move while paused.
  EXPECT_DOUBLE_EQ(streamer().getStreamingProgress(), position);

  streamer().resumePlayback();
  EXPECT_TRUE(streamer().isPlaying());
  auto resumed = delegate->eventsNamed(MelvoStreamer::kMediaResumed);
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_EQ(resumed[0].params, (Value{{"songid", "a"}, {"resume_time", "10"}}));
  world().advance(2);
  // Two seconds have passed, but only more than 1.5 are asked for, which leaves playback up to
  // half a second to get going again.
  EXPECT_GT(streamer().getStreamingProgress(), position + 1.5);
}

TEST_F(StreamerTest, StopPlaybackStopsTheItemAndTheTimers) {
  play(song("a"));
  ASSERT_TRUE(streamer().isTimerRunning());
  delegate->clear();
  streamer().stopPlayback();
  EXPECT_TRUE(streamer().isStopping());
  EXPECT_FALSE(streamer().isTimerRunning());
  EXPECT_EQ(streamer().getCurrentPid(), "");
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"stopped"});
  // The item is gone but the player is not: this line dereferences it, so stopPlayback must keep
  // the player object.
  EXPECT_FALSE(streamer().mainPlayer()->currentItem());
  // The full stop keeps the player object for the next load.
  streamer().stopStreamer();
  EXPECT_TRUE(streamer().mainPlayer());
  play(song("b"));
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_TRUE(streamer().isTimerRunning());
}

TEST_F(StreamerTest, SeekWaitsAtTheAskedPositionAndLandsOnWholeSeconds) {
  play(song("a"));
  world().advance(4);
  const double before = streamer().getStreamingProgress();
  delegate->clear();
  registry().add(std::string(kBase) + "a.mp3", {});
  streamer().seekToTime(12.7f);
  EXPECT_TRUE(streamer().isWaiting());
  // While the seek is pending the reported position is the target, not the old position. The
  // expected value is widened from float because 12.7f is about 12.6999998, which would not match
  // the double 12.7.
  EXPECT_DOUBLE_EQ(streamer().getStreamingProgress(), static_cast<double>(12.7f));
  // The event is logged when the seek is asked for, before the world runs on. It carries the
  // position left behind and the unrounded target.
  auto seek = delegate->eventsNamed(MelvoStreamer::kMediaSeek);
  ASSERT_EQ(seek.size(), 1u);
  const Value& params = seek[0].params["event_params"];
  EXPECT_EQ(params["songid"], "a");
  EXPECT_EQ(params["seek_mode"], "manual");
  EXPECT_DOUBLE_EQ(params["start_time"].get<double>(), before);
  EXPECT_DOUBLE_EQ(params["end_time"].get<double>(), static_cast<double>(12.7f));
  world().runUntilIdle();
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_FALSE(streamer().isWaiting());
  // The fraction is cut off rather than rounded: 12.7 lands on 12, not 13.
  EXPECT_NEAR(streamer().getStreamingProgress(), 12.0, 1e-9);
  EXPECT_EQ(delegate->count("play"), 2);  // the seek started and finished
}

// Stopped (the queue cleared, say), the player has no item: a seek from the lock screen or the
// desktop must not leave the streamer waiting for one. A seek while the next item is still
// loading waits for it and lands.
TEST_F(StreamerTest, SeekWithNoItemDoesNothingButOneWhileAnItemLoadsLands) {
  play(song("a"));
  streamer().stopPlayback();
  delegate->clear();
  streamer().seekToTime(2);
  EXPECT_FALSE(streamer().isWaiting());
  EXPECT_TRUE(streamer().isStopping());
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(delegate->eventsNamed(MelvoStreamer::kMediaSeek).empty());

  pf::SimulatedMedia slow;
  slow.loadDelay = 2;
  load(song("b", slow));
  streamer().seekToTime(30);
  EXPECT_TRUE(streamer().isWaiting());
  world().advance(4);
  EXPECT_TRUE(streamer().isPlaying());
  // Of the 4 seconds advanced, 2 go to loading, so about 2 seconds at most are played from 30; the
  // upper bound of 33 leaves some room.
  EXPECT_GE(streamer().getStreamingProgress(), 30);
  EXPECT_LT(streamer().getStreamingProgress(), 33);
}

TEST_F(StreamerTest, SeekInterruptedByAnotherWaitsForTheNewerOne) {
  pf::SimulatedMedia media;
  media.bufferingSpeed = 1;  // targets far ahead are outside the loaded range
  media.seekDelay = 1;
  play(song("a", media));
  streamer().seekToTime(100);
  streamer().seekToTime(150);
  world().runUntilIdle();
  // The seek takes a second of world time and none has passed, so the streamer still waits, and it
  // shows 150, the newer target. The end of the seek to 100 must not end this wait.
  EXPECT_TRUE(streamer().isWaiting());
  EXPECT_DOUBLE_EQ(streamer().getStreamingProgress(), 150);
  world().advance(2);
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_GE(streamer().getStreamingProgress(), 150);
  // One of the 2 seconds goes to the seek, leaving about one of play after 150.
  EXPECT_LT(streamer().getStreamingProgress(), 152.5);
}

TEST_F(StreamerTest, SpeedFollowsTheIndexWhereTheItemCanChangeIt) {
  EXPECT_EQ(MelvoStreamer::getSpeedValue(0), 0.5);
  EXPECT_EQ(MelvoStreamer::getSpeedValue(1), 1.0);
  EXPECT_EQ(MelvoStreamer::getSpeedValue(2), 1.5);
  EXPECT_EQ(MelvoStreamer::getSpeedValue(3), 2.0);
  // An index outside 0 to 3, on either side, falls back to normal speed.
  EXPECT_EQ(MelvoStreamer::getSpeedValue(4), 1.0);
  EXPECT_EQ(MelvoStreamer::getSpeedValue(-1), 1.0);
  streamer().setPlayerSpeed(2);  // no player: nothing
  load(song("a"));
  streamer().setPlayerSpeed(2);  // not ready yet: it cannot play faster
  EXPECT_EQ(streamer().mainPlayer()->rate(), 1.0);
  world().advance(1);
  streamer().pausePlayer();
  streamer().setPlayerSpeed(2);
  EXPECT_EQ(streamer().mainPlayer()->rate(), 1.5);
  // Setting a speed also starts a paused item: the rate goes to 1.5 and the state back to playing.
  EXPECT_EQ(streamer().playerItemState(), StreamerStatePlaying);
}

TEST_F(StreamerTest, SkipsMoveFifteenSecondsOnlyWhilePlaying) {
  pf::SimulatedMedia media;
  media.seekDelay = 0;
  play(song("a", media));
  streamer().seekToTime(40);
  world().runUntilIdle();
  world().advance(0.9);
  ASSERT_NEAR(streamer().getStreamerProgress(), 40.9, 1e-6);
  // The skip counts from 40.9 and lands on a whole second: 40.9 - 15 = 25.9, cut to 25. The
  // forward skip then gives 25 + 15 = 40.
  streamer().setPlayerBackward();
  world().runUntilIdle();
  EXPECT_NEAR(streamer().getStreamerProgress(), 25, 1e-6);
  streamer().setPlayerForward();
  world().runUntilIdle();
  EXPECT_NEAR(streamer().getStreamerProgress(), 40, 1e-6);
  streamer().pausePlayer();
  // Paused, the skip is dropped rather than kept for later, so the position stays at 40.
  streamer().setPlayerForward();
  world().runUntilIdle();
  EXPECT_NEAR(streamer().getStreamerProgress(), 40, 1e-6);
  EXPECT_TRUE(delegate->eventsNamed(MelvoStreamer::kMediaSeek).size() == 1);  // the skips log nothing
}

TEST_F(StreamerTest, ItemEndLogsEndAndUnloadOfThatItemBeforeTheQueueMovesOn) {
  pf::SimulatedMedia media;
  media.duration = 20;
  play(song("a", media));
  delegate->clear();
  // The queue starts the next item from inside the end report.
  std::size_t eventsAtFinish = 0;
  delegate->onFinished = [&] { eventsAtFinish = delegate->events.size(); };
  world().advance(25);
  EXPECT_TRUE(streamer().isStopping());
  EXPECT_EQ(delegate->count("finished"), 1);
  const auto names = delegate->eventNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], MelvoStreamer::kMediaEnd);
  EXPECT_EQ(delegate->events[0].params, (Value{{"songid", "a"}}));
  EXPECT_EQ(names[1], MelvoStreamer::kMediaUnload);
  // The end position is the item's own length in milliseconds, 20 s, although the clock ran for
  // 25.
  EXPECT_EQ(delegate->events[1].params["event_params"]["end_pos"], "20000");
  EXPECT_EQ(delegate->events[1].params["event_params"]["songid"], "a");
  // Both events were already recorded when the finished call came. Logged later, they could name
  // the item the queue starts from inside that call.
  EXPECT_EQ(eventsAtFinish, 2u);
  EXPECT_NEAR(streamer().getDuration(), 20, 1e-9);
}

TEST_F(StreamerTest, PlayerErrorsMoveOnUntilTheFourthInARow) {
  pf::SimulatedMedia broken;
  broken.openFailure = pf::MediaError::make(pf::MediaErrorCode::CannotOpen, "Cannot open", "The data is damaged.");
  int moved = 0;
  delegate->onFinished = [&] { ++moved; };
  for (int i = 0; i < 4; ++i) {
    play(song("bad" + std::to_string(i), broken));
    EXPECT_FALSE(streamer().mainPlayer());  // dropped; the next load makes a new one
    // The first three failures each move the queue on, giving 1, 2 and 3. The fourth reports its
    // failure but leaves the count at 3, which keeps a queue of broken items from running on
    // without end.
    EXPECT_EQ(moved, std::min(i + 1, 3));
  }
  auto failed = delegate->eventsNamed(MelvoStreamer::kMediaFailed);
  ASSERT_EQ(failed.size(), 4u);
  // The message logged is the error's longer description, not its "Cannot open" title.
  EXPECT_EQ(failed[0].params, (Value{{"songid", "bad0"}, {"error_msg", "The data is damaged."}, {"error_code", -2}}));
  // An item that plays resets the count.
  play(song("good"));
  EXPECT_EQ(streamer().playerErrorCount(), 0);
}

TEST_F(StreamerTest, ReportOfAnOlderItemIsIgnored) {
  pf::SimulatedMedia slow;
  slow.startDelay = 5;
  load(song("a"));
  world().advance(1);
  load(song("b", slow));
  auto player = streamer().mainPlayer();
  // A ready report naming the previous item's address is not the streamed item's.
  player->mediaUrl = std::string(kBase) + "a.mp3";
  streamer().playerStatusReadyToPlayforAudio(*player);
  streamer().playerStatusLikelyToKeepUp(true, *player);
  EXPECT_TRUE(streamer().isWaiting());
  // With the streamed item's address back in place, its own reports match again and can end the
  // wait; 6 seconds outlast its start delay of 5.
  player->mediaUrl = streamer().currentlyPlayingAudioUrl;
  world().advance(6);
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_EQ(streamer().getCurrentPid(), "b");
}

TEST_F(StreamerTest, StallAndEmptyBufferWaitUnlessPaused) {
  pf::SimulatedMedia media;
  media.stalls = {{5, 3}};
  play(song("a", media));
  world().advance(4.5);
  EXPECT_TRUE(streamer().isWaiting());
  world().advance(4);
  EXPECT_TRUE(streamer().isPlaying());
  streamer().pausePlayer();
  // The report is delivered by hand while paused. Taking it as a stall would turn the user's pause
  // into waiting.
  streamer().playerStatusBufferEmptyforAudio(*streamer().mainPlayer());
  EXPECT_TRUE(streamer().isPaused());
}

TEST_F(StreamerTest, ConnectionBackWithoutACutOffAdRestartsNothing) {
  play(song("a"));
  streamer().setConnLostTime();
  EXPECT_TRUE(streamer().connLostTime());
  streamer().pausePlayer();
  world().advance(10);
  // The call clears the lost-connection mark even when there is nothing to restart. It must
  // neither ask the queue for the next item nor undo the pause made in the meantime.
  streamer().restartSongAfterConnLost();
  world().runUntilIdle();
  EXPECT_FALSE(streamer().connLostTime());
  EXPECT_EQ(delegate->count("next"), 0);
  EXPECT_TRUE(streamer().isPaused());
}

}  // namespace
}  // namespace melvo
