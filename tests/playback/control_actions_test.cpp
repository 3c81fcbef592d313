// The player screen's actions on the now-playing item against the local service: station
// ratings, like, download, the caller-tune button, the 15-second skips, the podcast speed and
// the questions the controls ask.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/colors.h"
#include "platform/graphics/color.h"
#include "playback/radio_fixture.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

class ControlActionsTest : public RadioTest {
 protected:
  // The flag lives on the AppData singleton rather than in the fixture, so it holds for everything
  // that follows until it is set back.
  void goOffline(bool offline) { AppData::getSingleton().setExplicitOfflineMode(offline); }
  // Plays the queue until the first item really plays on the simulated backend.
  void playQueue(std::initializer_list<const char*> songs) {
    player().addToQueue(records(songs));
    settle();
    world().advance(2);
  }
};

TEST_F(ControlActionsTest, ThumbsRateTheSongOnTheStationAndThumbsDownSkipsFirst) {
  playQueue({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"});
  player().setRadioStation(Value{{"stationId", "st7"}});
  player().thumbsUp();
  settle();
  const auto like = last("webradio.likeSong");
  EXPECT_EQ(like.param("stationid"), "st7");
  EXPECT_EQ(like.param("pid"), "Qk7Lm2Zx");
  EXPECT_EQ(like.param("type"), "scratch");
  // Only the presence of t is checked, as the test fixes no value for it.
  EXPECT_TRUE(like.param("t"));

  player().thumbsDown();
  settle();
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
  // The second song already plays here, yet the dislike names the first: the rated id has to be
  // taken before the skip changes the playing item.
  EXPECT_EQ(last("webradio.dislikeSong").param("pid"), "Qk7Lm2Zx");

  // Offline, or without a station: the skip happens, nothing is sent.
  service.clearRequests();
  goOffline(true);
  // Nothing settles between this call and the check of the playing item, so the skip must be
  // complete when thumbsDown returns.
  player().thumbsDown();
  goOffline(false);
  EXPECT_EQ(playing(), "Tz1Cv6Ga");
  // The player is online again, so only the station can hold the request back: no id, an empty id,
  // and the number 7, which does not count as a station id because it is not a string.
  for (const Value& station : {Value::object(), Value{{"stationId", ""}}, Value{{"stationId", 7}}}) {
    player().setRadioStation(station);
    player().thumbsUp();
  }
  settle();
  // Both lists were emptied after the first half, whose own like and dislike would otherwise be
  // found here.
  EXPECT_TRUE(service.requestsFor("webradio.likeSong").empty());
  EXPECT_TRUE(service.requestsFor("webradio.dislikeSong").empty());
}

TEST_F(ControlActionsTest, ThumbsUpInModeZeroRatesOnTheAutoplayPreviewStation) {
  service.script("webradio.getSong", localservice::ScriptedReply::json(batchOf({"Tz1Cv6Ga", "Pm9Ds3Ku"})));
  playQueue({"Qk7Lm2Zx"});
  // The test sets no station itself; the id comes from the player once the song plays. A missing
  // id becomes an empty string and stops the test at the assertion, so the last check cannot pass
  // by comparing two empty ids.
  const std::string station = player().radioStation().value("stationId", "");
  ASSERT_FALSE(station.empty());
  player().thumbsUp();
  settle();
  EXPECT_EQ(last("webradio.likeSong").param("stationid"), station);
}

TEST_F(ControlActionsTest, LikeAndDownloadAskTheLoggedOutUserToLogInAndChangeNothing) {
  playQueue({"Qk7Lm2Zx"});
  UserData::singleton().setLoggedIn(false);
  player().likeTapped();
  player().downloadTapped();
  EXPECT_TRUE(alerts->liked.empty());
  EXPECT_TRUE(dialogs->dialogs.empty());

  UserData::singleton().setLoggedIn(true);
  player().likeTapped();
  // Exactly one like, from the second tap: the tap made while logged out was not kept and carried
  // out after the login.
  ASSERT_EQ(alerts->liked.size(), 1u);
  EXPECT_EQ(alerts->liked.front().value("id", ""), "Qk7Lm2Zx");
  player().downloadTapped();
  EXPECT_TRUE(dialogs->dialogs.empty()) << "online, the download button does nothing here";
  goOffline(true);
  player().downloadTapped();
  ASSERT_EQ(dialogs->dialogs.size(), 1u);
  EXPECT_EQ(dialogs->dialogs.back().title, "You're Currently Offline");
  EXPECT_EQ(dialogs->dialogs.back().message, "Please go online to perform action");
}

TEST_F(ControlActionsTest, TheCallerTuneButtonOpensTheSheetOnlineOnly) {
  playQueue({"Qk7Lm2Zx"});
  EXPECT_TRUE(player().isVekTuneAvailable());
  alerts->callerTunes = false;
  EXPECT_FALSE(player().isVekTuneAvailable());

  // The button reports itself unavailable at this point, yet the tap still opens the sheet:
  // availability is a question for the caller, and the tap does not repeat it.
  player().vekTuneTapped();
  ASSERT_EQ(alerts->prompts.size(), 1u);
  EXPECT_EQ(alerts->prompts.front().value("id", ""), "Qk7Lm2Zx");
  ASSERT_EQ(alerts->topSources.size(), 1u);
  EXPECT_EQ(alerts->topSources.front()["top_src"].value("entity_id", ""), "vektune_avail_icon");
  EXPECT_EQ(alerts->topSources.front()["top_src"].value("screen_name", ""), "player_screen");

  goOffline(true);
  player().vekTuneTapped();
  // The count stays at the one prompt from the online tap, so being offline brings the dialog
  // instead of a second sheet.
  EXPECT_EQ(alerts->prompts.size(), 1u);
  ASSERT_FALSE(dialogs->dialogs.empty());
  EXPECT_EQ(dialogs->dialogs.back().title, "You're Currently Offline");
}

TEST_F(ControlActionsTest, SkipsMoveFifteenSecondsAndTheSpeedIsKept) {
  playQueue({"Qk7Lm2Zx"});
  auto& streamer = MelvoStreamer::getInstance();
  const double start = streamer.getStreamingProgress();
  player().jumpAheadTapped();
  world().runUntilIdle();
  EXPECT_NEAR(streamer.getStreamingProgress(), std::trunc(start + 15), 0.5);
  player().jumpBackTapped();
  world().runUntilIdle();
  // A skip lands on a whole second, so going ahead and back need not return to the exact start.
  // From 2.7 the player goes to 17 and then to 2, which is 0.7 away from the start but matches its
  // truncated value.
  EXPECT_NEAR(streamer.getStreamingProgress(), std::trunc(start), 0.5);

  EXPECT_EQ(player().getPodcastSpeed(), 1u);
  player().setPodcastSpeed(3);
  EXPECT_EQ(player().getPodcastSpeed(), 3u);
}

TEST_F(ControlActionsTest, TheControlsQuestions) {
  EXPECT_FALSE(player().isVekTuneAvailable()) << "nothing plays";
  EXPECT_FALSE(player().nowPlayingHasCards());
  playQueue({"Qk7Lm2Zx"});
  EXPECT_TRUE(player().hasAvaliableTracks());
  EXPECT_FALSE(player().nowPlayingHasCards());

  // Without art, the accent colour follows the appearance.
  EXPECT_EQ(player().getNowPlayingAccentColor(), Styles_n::getCustomColor(0x121212));

  // The tap is compared with the setting found beforehand, so the check holds whether autoplay was
  // on or off.
  const bool before = Settings::singleton().isAutoPlay();
  player().handleAutoplayTap();
  EXPECT_NE(Settings::singleton().isAutoPlay(), before);
}

}  // namespace
}  // namespace melvo::test
