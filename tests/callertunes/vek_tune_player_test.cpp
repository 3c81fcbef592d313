// The preview player through the production composition, on the virtual clock.
#include "preview_fixture.h"

#include "foundation_ui/current_vc.h"
#include "platform/av/audio_session.h"
#include "platform/ui/alert_controller.h"

namespace melvo {
namespace {

namespace pf = platform;
using test::PreviewTest;

// Supplies the section, source and parameters that the player's events are expected to carry. The
// source is an open field, so a test can swap in one with an unusable screen name.
struct Responder : VTPlayerEventRespondable {
  Value sectionDetails() const override { return Value{{"section_id", "s1"}}; }
  Value bottomSource() const override { return source; }
  Value eventParams() const override { return Value{{"vcode", "7301001"}}; }
  Value source = Value{{"screen_name", "vektune_menu"}, {"entity_type", "button"}};
};

class VekTunePlayerTest : public PreviewTest {
 protected:
  // Starts the preview of the link as a list cell or a sheet row does.
  void preview(const std::string& link, bool continuePlayback, const Responder* who = nullptr) {
    // play() takes no link and uses the one set last, so the tune has to be set first.
    player().setNewTune(link);
    player().play(who, continuePlayback);
  }
  // The player's failure alert answered as the user does: the preview learns of the failure then.
  void answerFailureAlert() {
    const auto screen = Util_n::currentVC();
    const auto alert = screen ? std::dynamic_pointer_cast<pf::AlertController>(screen->presentedViewController()) : nullptr;
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
    // checks still run.
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->tapAction("OK"));
    // Gives the alert's handler time to run, because the callers check the preview's state right
    // after.
    advance(1);
  }
};

TEST_F(VekTunePlayerTest, APreviewTakesTheOutputOverAndHandsItBackWhenItEnds) {
  startMainPlayback();
  preview(firstLink(), true);
  EXPECT_FALSE(streamer().isPlaying()) << "the main playback pauses";
  EXPECT_TRUE(player().wasPlaying);
  // No time has passed on the virtual clock, so the clip is still loading, yet the main playback
  // is paused and the flag is up already.
  EXPECT_EQ(player().playerState, VTPlayerState::playerBuffering);
  EXPECT_TRUE(previewFlag());
  // While a preview holds the output, a remote pause command is answered as having nothing to act
  // on.
  EXPECT_EQ(StreamerAudioSession::shared().pauseCommand({}), pf::RemoteCommandHandlerStatusNoActionableNowPlayingItem);
  advance(1);
  EXPECT_EQ(player().playerState, VTPlayerState::playerPlaying);
  EXPECT_EQ(player().vekTuneStreamer->rate(), 1);
  EXPECT_EQ(countNotices(std::string("VekTuneWillPlay ") + firstLink()), 1);

  // One second has been played already, so a further full clip length runs safely past the end.
  advance(kClipSeconds);
  EXPECT_EQ(player().playerState, VTPlayerState::playerPaused);
  EXPECT_EQ(countNotices(std::string("VekTunePaused ") + firstLink()), 1);
  EXPECT_FALSE(previewFlag());
  EXPECT_TRUE(streamer().isPlaying()) << "a list cell's preview gives the main playback back at once";
  EXPECT_FALSE(player().wasPlaying);
  // The session is no longer observed once the preview is over, so a later interruption cannot
  // reach a finished one.
  EXPECT_FALSE(player().observingSession());
}

TEST_F(VekTunePlayerTest, WhetherTheMainPlaybackComesBackOnItsOwnDependsOnWhoStartedThePreview) {
  struct Case {
    const char* name;
    bool continuePlayback;
    bool fails;
    bool mainBackBeforeFlush;
  };
  // The outcome follows continuePlayback alone: clips that end and clips that fail are paired to
  // show that failing makes no difference.
  const Case cases[] = {
      {"sheet row, clip ends", false, false, false},
      {"sheet row, clip fails", false, true, false},
      {"list cell, clip ends", true, false, true},
      {"list cell, clip fails (gives the playback back, as an end does)", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startMainPlayback();
    preview(c.fails ? secondLink() : firstLink(), c.continuePlayback);
    // Two seconds beyond the clip leave room for loading, or for the failure to turn up.
    advance(kClipSeconds + 2);
    if (c.fails) answerFailureAlert();
    EXPECT_FALSE(previewFlag());
    EXPECT_EQ(streamer().isPlaying(), c.mainBackBeforeFlush);
    // Called in every case, also when the main playback is back already. It leaves the player
    // disposed and without a link, so the next case starts afresh.
    player().flushPlayerData();
    EXPECT_TRUE(streamer().isPlaying()) << "the flush gives it back in every case";
    EXPECT_EQ(player().playerState, VTPlayerState::playerDisposed);
    EXPECT_EQ(player().currentVink, "");
  }
}

TEST_F(VekTunePlayerTest, ASecondLinkTakesThePlayerOverWithoutPausingTheMainPlaybackAgain) {
  startMainPlayback();
  preview(firstLink(), false);
  advance(1);
  auto first = player().vekTuneStreamer;
  preview(secondLink(), false);
  EXPECT_EQ(countNotices(std::string("VekTuneSet ") + firstLink()), 1);
  EXPECT_EQ(player().vekTuneStreamer, first) << "one player for every preview";
  // The main playback is already paused when the second preview starts. Reading its state anew
  // would store false, and it would never be given back.
  EXPECT_TRUE(player().wasPlaying) << "the first preview's value is kept";
  // Earlier notices are dropped, so the count below covers the repeated link only.
  notices.clear();
  preview(secondLink(), false);
  EXPECT_EQ(countNotices(std::string("VekTuneSet ") + secondLink()), 0) << "the same link again is no take-over";
}

TEST_F(VekTunePlayerTest, APreviewPausedWhileLoadingStaysPausedAndSilent) {
  preview(firstLink(), false);
  // The pause arrives while the clip is still loading. Becoming ready later must not start it,
  // hence the two seconds and the check for no "will play" notice.
  player().pause(nullptr);
  advance(2);
  EXPECT_EQ(player().playerState, VTPlayerState::playerPaused);
  EXPECT_EQ(countNotices(std::string("VekTuneWillPlay ") + firstLink()), 0);
  EXPECT_EQ(player().vekTuneStreamer->rate(), 0);
}

TEST_F(VekTunePlayerTest, RepeatedPlaysStackNoHandlers) {
  // Each play could add its own handlers for interruptions and for going to the background; if
  // they piled up, one event would post three notices instead of one.
  for (int i = 0; i < 3; ++i) preview(firstLink(), false);
  advance(1);
  // Interruptions before the first foreground are ignored, so the flag has to be set for this one
  // to count.
  MelvoSDKDelegate::doorway().appEnteredForegroundAtleastOnce = true;
  notices.clear();
  pf::AudioSession::sharedInstance().beginInterruption();
  EXPECT_EQ(countNotices(std::string("VekTunePaused ") + firstLink()), 1);
  notices.clear();
  // The interruption has already paused the preview, yet going to the background still posts its
  // own notice, and again just one.
  world().notifications().post(VekTunePlayer::kBackgroundNotification);
  EXPECT_EQ(countNotices(std::string("VekTunePaused ") + firstLink()), 1);
}

TEST_F(VekTunePlayerTest, OnlyABeganInterruptionAfterTheFirstForegroundAndALostRouteToTheSpeakerPause) {
  auto headphones = [] {
    pf::AudioSessionRouteDescription route;
    route.outputs.push_back({pf::kAudioSessionPortHeadphones, "Headphones", "h1"});
    return route;
  };
  auto speakerNamedOtherwise = [] {
    pf::AudioSessionRouteDescription route;
    route.outputs.push_back({pf::kAudioSessionPortBuiltInSpeaker, "iPhone Speaker", "s1"});
    return route;
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool pauses;
  };
  auto& session = pf::AudioSession::sharedInstance();
  auto& app = MelvoSDKDelegate::doorway();
  // Each interruption case sets the foreground flag itself, so none depends on what the case
  // before it left behind.
  const Case cases[] = {
      {"interruption before the first foreground", [&] { app.appEnteredForegroundAtleastOnce = false; session.beginInterruption(); }, false},
      {"interruption that ends", [&] { app.appEnteredForegroundAtleastOnce = true; session.endInterruption(); }, false},
      {"interruption that begins", [&] { app.appEnteredForegroundAtleastOnce = true; session.beginInterruption(); }, true},
      {"new device", [&] { session.changeRoute(headphones(), pf::AudioSessionRouteChangeReasonNewDeviceAvailable); }, false},
      {"old device gone, headphones left", [&] { session.changeRoute(headphones(), pf::AudioSessionRouteChangeReasonOldDeviceUnavailable); }, false},
      {"old device gone, the speaker (by its type) left",
       [&] { session.changeRoute(speakerNamedOtherwise(), pf::AudioSessionRouteChangeReasonOldDeviceUnavailable); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    preview(firstLink(), false);
    advance(1);
    // An ASSERT, since "still playing" proves nothing unless the preview was playing before the
    // event.
    ASSERT_EQ(player().playerState, VTPlayerState::playerPlaying);
    c.act();
    EXPECT_EQ(player().playerState, c.pauses ? VTPlayerState::playerPaused : VTPlayerState::playerPlaying);
    // Ends this preview, so a paused player is not carried into the next case.
    player().flushPlayerData();
  }
}

TEST_F(VekTunePlayerTest, EventsCarryTheResponderSourcesAndTimes) {
  Responder who;
  preview(firstLink(), false, &who);
  advance(1);
  world().advance(5);
  player().pause(&who);
  Responder anonymous;
  // The screen name is a number here, so it cannot be used as text and the event has to fall back
  // to the default screen.
  anonymous.source = Value{{"screen_name", 7}};
  preview(secondLink(), false, &anonymous);
  advance(2);
  answerFailureAlert();

  const auto starts = trackingOf(VekTunePlayer::kStartEvent);
  // Both previews record a start, also the one whose clip fails afterwards.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_TRUE(starts[0]["event_params"].contains("start_ts"));
  EXPECT_EQ(starts[0]["event_params"]["vcode"], "7301001");
  const auto pauses = trackingOf(VekTunePlayer::kPauseEvent);
  // Only the first preview was paused by a call; the failed one records a failure event and no
  // pause event.
  ASSERT_EQ(pauses.size(), 1u);
  // One second and then five pass on the virtual clock between the play and the pause, which makes
  // six.
  EXPECT_NEAR(pauses[0]["event_params"]["total_playtime"].get<double>(), 6, 0.01);
  const auto failures = trackingOf(VekTunePlayer::kFailureEvent);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]["event_params"]["error_code"], static_cast<int>(pf::MediaErrorCode::NotFound));
  EXPECT_EQ(failures[0]["event_params"]["error_msg"], "The file was not found.");
  EXPECT_NE(events().back().find("VekTuneMenuVC"), std::string::npos)
      << "a bottom source without a text screen name records under the default screen";
}

TEST_F(VekTunePlayerTest, AFailureBeforeAnyStartEventRecordsNothing) {
  // No responder is passed, so no start event is recorded and the failure has none to belong to.
  preview(secondLink(), false);
  advance(2);
  answerFailureAlert();
  EXPECT_EQ(player().playerState, VTPlayerState::playerDisposed);
  // The notice is posted all the same, so whoever listens for this link learns that it has
  // stopped, even though no event is recorded.
  EXPECT_EQ(countNotices(std::string("VekTunePaused ") + secondLink()), 1);
  EXPECT_TRUE(eventsNamed(VekTunePlayer::kFailureEvent).empty());
}

TEST_F(VekTunePlayerTest, APlayWithoutALinkShowsTheErrorToastAndPauses) {
  preview("", false);
  EXPECT_EQ(alerts().titleStr.string(), VekTunePlayer::kNoLinkError);
  // The player ends up paused and not buffering, so it does not wait for a clip that cannot come.
  EXPECT_EQ(player().playerState, VTPlayerState::playerPaused);
  EXPECT_FALSE(previewFlag());
  // The notice carries the link, which is empty here, so nothing follows the space.
  EXPECT_EQ(countNotices("VekTunePaused "), 1);
}

}  // namespace
}  // namespace melvo
