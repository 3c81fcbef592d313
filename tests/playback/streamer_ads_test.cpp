// The streamer's ads slot: the ad flags in the queries and the mid-roll ad-break list.
#include <gtest/gtest.h>

#include "platform/runtime/notification_center.h"
#include "streamer_fixture.h"

namespace melvo {
namespace {

using test::StreamerTest;

TEST_F(StreamerTest, AdBreaksPassConsumeAndComeBackOnASeekBackward) {
  auto& s = streamer();
  s.setAdBreaks(Value::array({"30000", "60000", "90000"}));
  EXPECT_EQ(s.getNextAdBreakTimestamp(), 30);
  EXPECT_FALSE(s.checkAndUpdateIfAdbreakPassedAtTime(45, false));
  EXPECT_EQ(s.passedAdBreaks(), Value::array({"30000"}));
  EXPECT_EQ(s.getPendingAdbreaks(), Value::array({"60000", "90000"}));

  std::vector<Value> posted;
  auto token = world().notifications().addObserver(MelvoStreamer::kAdConsumedNotification, nullptr,
                                                   [&](const platform::Notification& n) { posted.push_back(n.userInfo); });
  EXPECT_TRUE(s.checkAndUpdateIfAdbreakPassedAtTime(65, true));
  EXPECT_TRUE(s.showingMidrollAd);
  world().runUntilIdle();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (Value{{"adbreaks", Value::array({"30000", "90000"})}}));
  // Within 30 s of that break no other is consumed.
  EXPECT_FALSE(s.checkAndUpdateIfAdbreakPassedAtTime(95, true));

  s.updateAdBreaksSeekingBackward(10);
  EXPECT_EQ(s.passedAdBreaks(), Value::array());
  EXPECT_EQ(s.getPendingAdbreaks(), Value::array({"30000", "90000"}));
  EXPECT_EQ(s.shouldBreakSlot(song("a")), 3);
  s.setAdBreaks(Value("not a list"));
  EXPECT_EQ(s.getNextAdBreakTimestamp(), 0);
}

TEST_F(StreamerTest, WhileAnAudioAdPlaysTheQueriesReadTheAdsPlayer) {
  play(song("a"));
  registry().add("http://127.0.0.1:1/ads/intro.mp3", {});
  const std::string url = "http://127.0.0.1:1/ads/intro.mp3";
  streamer().playIntroAd(&url);
  EXPECT_TRUE(streamer().audioAdPlaying);
  EXPECT_EQ(streamer().getStreamerState(), StreamerStateWaiting);
  world().advance(1);
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_EQ(streamer().getStreamerState(), StreamerStatePlaying);
  // The progress tick stays quiet and seeks are refused while an ad plays.
  delegate->clear();
  world().advance(1);
  EXPECT_EQ(delegate->progressTicks, 0);
  streamer().seekToTime(50);
  EXPECT_TRUE(delegate->eventsNamed(MelvoStreamer::kMediaSeek).empty());
  // A load ends the ad.
  load(song("b"));
  EXPECT_FALSE(streamer().audioAdPlaying);
}

}  // namespace
}  // namespace melvo
