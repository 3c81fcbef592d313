// Autoplay against the local service: the preview asked for when a queue is built in mode 0,
// the takeover at the end of the queue, a start at a tapped preview song, leaving autoplay, and
// the conditions under which the preview applies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/radio_fixture.h"
#include "service/app_data.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Builds queues with known songs and a scripted preview, then moves through them by ending songs
// directly. The setting is turned on for the whole class, so a test that expects no autoplay has
// to find the reason elsewhere or turn it off.
class AutoplayTest : public RadioTest {
 protected:
  AutoplayTest() { Settings::singleton().setIsAutoPlay(true); }

  // A queue of the given songs, with the station's preview answered by `preview`.
  void queueWithPreview(std::initializer_list<const char*> queue, std::initializer_list<const char*> preview) {
    // The script must be in place before the queue is built, because building it is what asks for
    // the preview.
    service.script("webradio.getSong", ScriptedReply::json(batchOf(preview)));
    player().addToQueue(records(queue));
    settle();
    // With the script gone, later batches get the service's own answer. With the requests cleared,
    // what a test finds afterwards was caused by its own steps.
    service.clearScripts("webradio.getSong");
    service.clearRequests();
  }
  // Ends the playing item the way the streamer does.
  void finish() {
    // Calls the handler directly, so that a song can end without its duration having to pass.
    // Settling then lets the requests this causes be answered.
    player().handleStreamerFinished();
    settle();
  }
};

TEST_F(AutoplayTest, AQueueInModeZeroAsksAPreviewOfFiveFromItsSongs) {
  queueWithPreview({"Qk7Lm2Zx", "Hb4Wn8Ry"}, {"Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni"});
  EXPECT_EQ(player().autoplayQueueLength(), 5u);
  // The track is null when there is no preview. An empty list then fails the comparison instead of
  // passing a null on.
  EXPECT_EQ(ids(player().getAutoplayPreviewTrack(0) ? QueueList{player().getAutoplayPreviewTrack(0)} : QueueList{}),
            strings({"Tz1Cv6Ga"}));
  // The station already exists, yet the mode stays 0: a preview is only prepared and does not take
  // over the queue.
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_EQ(player().radioStation().value("stationName", ""), "Autoplay");
  EXPECT_EQ(player().radioStation().value("stationType", ""), "station-autoplay");
  EXPECT_EQ(posts(PlayerLogic::kAutoplayChange), 1);
  // The station inherits the tracking of the queue it continues; nothing is shown.
  EXPECT_TRUE(alerts->shown.empty());

  // Asked again: exactly the Part's parameters.
  player().fetchAutoplayPreview();
  settle();
  // The helper cleared the requests of the first preview, so these come from the second call.
  const auto create = last("webradio.createEntityStation");
  // The songs of the queue are sent as one parameter, a JSON array written as text, in queue
  // order.
  EXPECT_EQ(create.param("entity_id"), R"(["Qk7Lm2Zx","Hb4Wn8Ry"])");
  EXPECT_EQ(create.param("entity_type"), "queue");
  EXPECT_EQ(create.param("mode"), "discover");
  EXPECT_FALSE(create.param("explicit"));
  const auto batch = last("webradio.getSong");
  EXPECT_EQ(batch.param("k"), "5");
  EXPECT_EQ(batch.param("type"), "scratch");
  // The batch is asked from the station that the first request created, so the two requests depend
  // on each other in this order.
  EXPECT_EQ(batch.param("stationid"), player().radioStation().value("stationId", ""));
}

TEST_F(AutoplayTest, FailuresAreSilentAndKeepTheOldPreview) {
  queueWithPreview({"Qk7Lm2Zx", "Hb4Wn8Ry"}, {"Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni"});
  struct Case {
    const char* method;
    ScriptedReply reply;
  };
  // The failures cover both steps of the preview. For the batch: a page that is not JSON, an
  // object without songs and an entry whose song is not a record. For the station: a reported
  // failure and broken JSON.
  for (const auto& c : std::vector<Case>{
           {"webradio.getSong", ScriptedReply::htmlErrorPage()},
           {"webradio.getSong", ScriptedReply::json(Value::object())},
           {"webradio.getSong", ScriptedReply::json(Value{{"0", {{"song", "x"}}}})},
           {"webradio.createEntityStation", ScriptedReply::json(Value{{"status", "failure"}, {"message", "no"}})},
           {"webradio.createEntityStation", ScriptedReply::malformedJson()},
       }) {
    SCOPED_TRACE(c.method);
    service.script(c.method, c.reply);
    player().fetchAutoplayPreview();
    settle();
    // Removed before the next row, so that a row fails at its own step and not at one left over.
    service.clearScripts(c.method);
    // The preview from the start of the test has to survive the five failures in turn, so nothing
    // may be cleared before a new answer proves usable.
    EXPECT_EQ(player().autoplayQueueLength(), 5u);
    EXPECT_EQ(player().getAutoplayPreviewTrack(0)->value("id", ""), "Tz1Cv6Ga");
  }
  EXPECT_TRUE(alerts->shown.empty()) << "autoplay fails silently";
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_FALSE(player().radioStation().value("stationId", "").empty());
}

TEST_F(AutoplayTest, ThePreviewOfAnEarlierQueueNeverReplacesTheNewerOne) {
  service.script("webradio.createEntityStation", ScriptedReply().holdUntil("earlier"));
  player().addToQueue(records({"Qk7Lm2Zx"}));
  // Waits until the first queue's request has reached the service. Otherwise the newer queue's
  // request might be the one held, and the test would check the wrong order.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  player().playSongs(records({"Xn5Fq2Lb", "Ju3Kp7Ve"}), 0, nullptr, nullptr);
  // Waits for the newer preview itself and not for all work to end, because the earlier request is
  // still open.
  world().runUntil([&] { return player().autoplayQueueLength() > 0; }, std::chrono::seconds(15));
  ASSERT_GT(player().autoplayQueueLength(), 0u);
  const Value station = player().radioStation();
  const auto preview = ids(QueueList{player().getAutoplayPreviewTrack(0)});
  // The older answer arrives last. The station and the first preview song were copied before this,
  // so replacing either would show below.
  service.release("earlier");
  settle();
  EXPECT_EQ(player().radioStation(), station);
  EXPECT_EQ(ids(QueueList{player().getAutoplayPreviewTrack(0)}), preview);
}

TEST_F(AutoplayTest, NothingIsAskedForAnEmptyQueueOfflineOrInRadio) {
  player().fetchAutoplayPreview();
  settle();
  EXPECT_TRUE(service.requestsFor("webradio.createEntityStation").empty()) << "empty queue";
  player().addToQueue(records({"Qk7Lm2Zx"}));
  settle();
  // Building the queue has itself asked for a station; that request must not count against the
  // cases that follow.
  service.clearRequests();
  // Offline mode is on only during the call and off again before the loop runs, so the refusal has
  // to be decided inside the call.
  AppData::getSingleton().setExplicitOfflineMode(true);
  player().fetchAutoplayPreview();
  AppData::getSingleton().setExplicitOfflineMode(false);
  player().prepareForRadio();
  player().fetchAutoplayPreview();
  settle();
  EXPECT_TRUE(service.requestsFor("webradio.createEntityStation").empty());
}

TEST_F(AutoplayTest, TheEndOfTheQueueTurnsThePreviewIntoAStationOfTwenty) {
  queueWithPreview({"Qk7Lm2Zx", "Hb4Wn8Ry"}, {"Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni"});
  // Read before the takeover, to show that the batch below continues the preview's station and
  // does not create another.
  const std::string station = player().radioStation().value("stationId", "");
  // The first end only moves to the second song of the user's queue. The takeover comes with the
  // next one, when no songs are left.
  finish();
  ASSERT_EQ(playing(), "Hb4Wn8Ry");
  EXPECT_TRUE(service.requestsFor("webradio.getSong").empty()) << "mode 0 asks no station";

  finish();
  EXPECT_EQ(playing(), "Tz1Cv6Ga");
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_TRUE(player().isAutoplay());
  // The preview songs have moved into the player's queue, so the preview is empty.
  EXPECT_EQ(player().autoplayQueueLength(), 0u);
  EXPECT_EQ(ids(player().originalQueue()), strings({"Qk7Lm2Zx", "Hb4Wn8Ry"})) << "the user's queue is kept";
  EXPECT_EQ(ids(player().playbackHistory()), strings({"Qk7Lm2Zx", "Hb4Wn8Ry"}));
  const auto batch = last("webradio.getSong");
  // The station is filled to twenty: five songs came from the preview, so 15 are asked for.
  EXPECT_EQ(batch.param("k"), "15");
  EXPECT_EQ(batch.param("stationid"), station);
  EXPECT_EQ(batch.param("songid"), "Tz1Cv6Ga");
  // The four preview songs left and what the station adds (songs that cannot play are dropped).
  EXPECT_GT(player().playerQueue().size(), 4u);
  // One preview song plays and four wait, so the 15 asked for bring the queue to 19 at most.
  EXPECT_LE(player().playerQueue().size(), 19u);

  // Each advance asks for as many songs as it used.
  service.clearRequests();
  finish();
  EXPECT_EQ(playing(), "Pm9Ds3Ku");
  EXPECT_EQ(last("webradio.getSong").param("k"), "1");
}

TEST_F(AutoplayTest, TheSettingOffOrRepeatKeepsThePreviewUnusedAndTheQueueStops) {
  struct Case {
    const char* label;
    bool setting, repeat;
  };
  for (const Case& c : {Case{"setting off", false, false}, Case{"repeat on", true, true}}) {
    SCOPED_TRACE(c.label);
    // Removes the queue and preview of the row before, so that the two preview songs counted below
    // were fetched in this row.
    player().clearQueueAndSave(false);
    Settings::singleton().setIsAutoPlay(c.setting);
    queueWithPreview({"Qk7Lm2Zx"}, {"Tz1Cv6Ga", "Pm9Ds3Ku"});
    EXPECT_EQ(player().autoplayQueueLength(), 2u) << "the preview is still fetched";
    // Repeat is set after the preview has arrived: it does not stop the fetch, only the use of
    // what was fetched.
    player().setRepeat(c.repeat);
    EXPECT_FALSE(player().showAutoplayPreview());
    // The queue holds one song, so this steps past its end, the point where autoplay would take
    // over.
    player().playNextAnimated();
    settle();
    EXPECT_EQ(player().playerMode(), 0);
    EXPECT_FALSE(player().isAutoplay());
    EXPECT_EQ(playing(), "Qk7Lm2Zx");
    player().setRepeat(false);
  }
}

TEST_F(AutoplayTest, AQueueOfEpisodesOnlyHasNoAutoplay) {
  player().addToQueue(records({"Ep1aQw7Z", "Ep2bRx4Y"}));
  settle();
  EXPECT_TRUE(player().isOnlyPodcasts());
  // The setting is on here, so the refusal comes from what the queue contains.
  EXPECT_FALSE(player().modeSupportsAutoplay());
  EXPECT_FALSE(player().showAutoplayPreview());
}

TEST_F(AutoplayTest, ATappedPreviewSongStartsAutoplayThere) {
  queueWithPreview({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"},
                   {"Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni", "Bw2Ez9Qo", "Fy7Ua5Jd"});
  // The queue leaves out the playing song: four were added and three wait.
  ASSERT_EQ(player().playerQueue().size(), 3u);
  // The index counts from 0, so 2 is the third preview song. The two before it are skipped.
  player().playAutoplayTrack(2);
  settle();
  EXPECT_EQ(playing(), "Lg6Hs4Ni");
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_TRUE(player().isAutoplay());
  // What played: the song playing at the tap. The upcoming songs and the preview songs passed
  // over never played.
  EXPECT_EQ(ids(player().playbackHistory()), strings({"Qk7Lm2Zx"}));
  // The tapped song and the two after it make three of the twenty, so 17 are asked for.
  EXPECT_EQ(last("webradio.getSong").param("k"), "17");

  // A tap beyond the preview changes nothing.
  const auto queue = ids(player().playerQueue());
  player().playAutoplayTrack(40);
  EXPECT_EQ(ids(player().playerQueue()), queue);
}

TEST_F(AutoplayTest, ATapAfterSongsPlayedRecordsWhatPlayedShuffledOrNot) {
  for (bool shuffle : {false, true}) {
    SCOPED_TRACE(shuffle);
    queueWithPreview({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"},
                     {"Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni", "Bw2Ez9Qo", "Fy7Ua5Jd"});
    // Shuffle may change the order, so the playing song is read only after it is set, and the
    // expected history comes from what is seen to play.
    player().setShuffle(shuffle);
    const std::string first = playing();
    finish();
    const std::string second = playing();
    // If the song had not changed, the two-entry history below would prove nothing.
    ASSERT_NE(first, second);
    ASSERT_GE(player().autoplayQueueLength(), 1u);
    player().playAutoplayTrack(0);
    settle();
    EXPECT_TRUE(player().isAutoplay());
    // The order is that of playing, not that of the queue, and the songs that were still waiting
    // do not appear.
    EXPECT_EQ(ids(player().playbackHistory()), (std::vector<std::string>{first, second}));
    // The next round builds a new queue on the same player, so both the old one and shuffle are
    // put away first.
    player().clearQueueAndSave(true);
    player().setShuffle(false);
    settle();
  }
}

TEST_F(AutoplayTest, LeavingAutoplayRestartsTheUsersQueueAndAsksANewPreview) {
  queueWithPreview({"Qk7Lm2Zx", "Hb4Wn8Ry"}, {"Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb"});
  // Two ends are needed: the first leads to the user's second song, the next to the takeover.
  finish();
  finish();
  ASSERT_TRUE(player().isAutoplay());
  // The requests made during the takeover are dropped, so the station request checked at the end
  // can only come from leaving autoplay.
  service.clearRequests();
  player().stopAutoplay();
  settle();
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_FALSE(player().isAutoplay());
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  // The station's songs are gone and the user's queue is whole again, including the songs that had
  // already played.
  EXPECT_EQ(ids(player().getFullQueue()), strings({"Qk7Lm2Zx", "Hb4Wn8Ry"}));
  // The new preview starts from the user's songs and not from the station that was left.
  EXPECT_EQ(last("webradio.createEntityStation").param("entity_id"), R"(["Qk7Lm2Zx","Hb4Wn8Ry"])");
}

}  // namespace
}  // namespace melvo::test
