// An item that fails, on the simulated backend: the error alert shows at once and the streamer
// stops; the failure is reported (the media event, the error count, the move to the next item)
// when the alert is answered, against the item that failed; a lost connection keeps the item
// and the queue, and played again the item goes on where it stopped. A queued record whose
// stream address no longer plays is asked for again by id, once, and plays at its new address.
#include <gtest/gtest.h>

#include "content/song_util.h"
#include "foundation/ciphers.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "open_player_app.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/log.h"
#include "playback_fixture.h"
#include "service/settings.h"
#include "streamer_fixture.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

namespace pf = platform;

class StreamerFailureTest : public test::StreamerTest {
 protected:
  StreamerFailureTest() { world().setService<AppDelegatePort>(app); }

  static pf::SimulatedMedia failingAt(double seconds, pf::MediaErrorCode code) {
    pf::SimulatedMedia media;
    media.failAt = std::make_pair(seconds, pf::MediaError::make(code, "Failed", "the test's failure"));
    return media;
  }
  static pf::SimulatedMedia notOpening(pf::MediaErrorCode code) {
    pf::SimulatedMedia media;
    media.openFailure = pf::MediaError::make(code, "Failed", "the test's failure");
    return media;
  }
  std::vector<std::string> failedIds() {
    std::vector<std::string> ids;
    for (const auto& e : delegate->eventsNamed(MelvoStreamer::kMediaFailed)) ids.push_back(e.params.value("songid", ""));
    return ids;
  }

  std::shared_ptr<test::OpenPlayerApp> app = std::make_shared<test::OpenPlayerApp>();
};

TEST_F(StreamerFailureTest, AFailureIsReportedAgainstItsItemWhenItsAlertIsAnswered) {
  struct Case {
    const char* name;
    pf::SimulatedMedia media;
    double failsAfter;  // seconds of the clock from the load
    bool movesOn;       // the queue goes to the next item once the alert is answered
  };
  // A server not reached is tried again for a while first (a service restarting).
  constexpr double kRetried = MelvoStreamer::kUnreachableRetrySeconds + 3;
  const Case cases[] = {
      {"the item does not open", notOpening(pf::MediaErrorCode::CannotOpen), 1, true},
      {"a segment is missing while it plays", failingAt(20, pf::MediaErrorCode::NotFound), 21, true},
      {"the server is not reached", notOpening(pf::MediaErrorCode::Unreachable), 1 + kRetried, false},
      {"the connection is lost while it plays", failingAt(20, pf::MediaErrorCode::ConnectionLost), 21 + kRetried,
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(song("ok" + std::to_string(n)));  // an item that plays clears the error count
    const std::string id = "bad" + std::to_string(n++);
    delegate->clear();
    load(song(id, c.media));
    world().advance(c.failsAfter);
    // Reported at once by the alert; the item stops, neither playing nor loading.
    EXPECT_TRUE(app->presentedAlert());
    EXPECT_FALSE(streamer().isPlaying());
    EXPECT_FALSE(streamer().isWaiting());
    EXPECT_EQ(delegate->count("failed"), 1);
    // Nothing moves while nobody answers.
    world().advance(30);
    EXPECT_EQ(delegate->count("finished"), 0);
    EXPECT_TRUE(failedIds().empty());
    EXPECT_EQ(streamer().playerErrorCount(), 0);
    ASSERT_TRUE(app->tap("OK"));
    EXPECT_EQ(failedIds(), std::vector<std::string>{id});
    EXPECT_EQ(streamer().playerErrorCount(), 1);
    EXPECT_EQ(delegate->count("finished"), c.movesOn ? 1 : 0);
    world().advance(1);
  }
}

TEST_F(StreamerFailureTest, ALateAnswerNamesTheFailedItemAndLeavesTheOneThatPlays) {
  load(song("bad", notOpening(pf::MediaErrorCode::CannotOpen)));
  world().advance(1);
  ASSERT_TRUE(app->presentedAlert());
  // The alert does not hold the player: the user plays something else meanwhile.
  play(song("b"));
  ASSERT_TRUE(streamer().isPlaying());
  delegate->clear();
  ASSERT_TRUE(app->tap("OK"));
  EXPECT_EQ(failedIds(), std::vector<std::string>{"bad"});
  EXPECT_EQ(delegate->count("finished"), 0);
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_EQ(streamer().getCurrentPid(), "b");
}

TEST_F(StreamerFailureTest, AnItemWhoseConnectionWasLostLoadsAgainWhereItStopped) {
  const Value lost = song("a", failingAt(42.5, pf::MediaErrorCode::ConnectionLost));
  load(lost);
  world().advance(44 + MelvoStreamer::kUnreachableRetrySeconds + 3);
  ASSERT_TRUE(app->tap("OK"));
  registry().add(std::string(kBase) + "a.mp3", pf::SimulatedMedia{});  // the service answers again
  load(lost);
  EXPECT_NEAR(streamer().getStreamingProgress(), 42.5, 1e-9);
  world().advance(1);
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_GE(streamer().getStreamingProgress(), 42);
  // Only that item, and only its next load, goes on from there.
  load(song("b"));
  world().advance(1);
  load(lost);
  world().advance(1);
  EXPECT_LT(streamer().getStreamingProgress(), 2);
}

// An item stopped while its asset still loads (the queue cleared) never goes into the player:
// it played after the stop, and stayed there through the next load, whose item its end passed
// for, so the queue moved on and that item's own failure was never shown.
TEST_F(StreamerFailureTest, AnItemStoppedWhileItLoadsNeitherPlaysNorEndsTheNextOne) {
  pf::SimulatedMedia slow;
  slow.loadDelay = 2;
  slow.duration = 5;
  load(song("stopped", slow));
  world().advance(1);
  streamer().stopPlayback();
  world().advance(3);  // its asset has loaded meanwhile
  ASSERT_TRUE(streamer().mainPlayer());
  EXPECT_FALSE(streamer().mainPlayer()->currentItem());
  EXPECT_EQ(streamer().mainPlayer()->rate(), 0);
  pf::SimulatedMedia failing = notOpening(pf::MediaErrorCode::CannotOpen);
  failing.loadDelay = 10;  // longer than what is left of the stopped item
  delegate->clear();
  load(song("bad", failing));
  world().advance(12);
  EXPECT_EQ(delegate->count("finished"), 0);
  ASSERT_TRUE(app->presentedAlert());
  ASSERT_TRUE(app->tap("OK"));
  EXPECT_EQ(failedIds(), std::vector<std::string>{"bad"});
  EXPECT_EQ(delegate->count("finished"), 1);
}


// A song with a muted clip behind it, both stalled on a slow service: the song's failure is
// said once, with one alert; the clip's failure says nothing of its own (it is no item of the
// queue) and its player goes, whether the song plays or fails.
TEST_F(StreamerFailureTest, AClipThatFailsBehindASongRaisesNoAlertOfItsOwn) {
  const bool cases[] = {false, true};  // the song fails too
  int n = 0;
  for (const bool songFails : cases) {
    SCOPED_TRACE(songFails ? "the song and its clip fail" : "the clip alone fails");
    const std::string id = "clipped" + std::to_string(n);
    const std::string clip = "http://127.0.0.1:1/clip-" + std::to_string(n++) + ".mp4";
    registry().add(clip, notOpening(pf::MediaErrorCode::Unreachable));
    Value item = songFails ? song(id, notOpening(pf::MediaErrorCode::Unreachable)) : song(id);
    item["more_info"]["shortie"] = Value{{"media_url", clip}};
    pf::LogCapture log;
    load(item);
    streamer().playShortieVideoforAudio(item);
    ASSERT_TRUE(streamer().loopingPlayer());
    // The song's service not reached is tried again for a while first.
    world().advance(2 + MelvoStreamer::kUnreachableRetrySeconds + 3);
    int said = 0;
    for (const auto& entry : log.entries()) {
      said += entry.level == pf::LogLevel::Warning && entry.message.find("Playback not available") != std::string::npos;
    }
    EXPECT_EQ(said, songFails ? 1 : 0);
    EXPECT_EQ(app->presentedAlert() != nullptr, songFails);
    EXPECT_FALSE(streamer().loopingPlayer()) << "the clip's player went";
    EXPECT_EQ(streamer().isPlaying(), !songFails);
    if (songFails) {
      ASSERT_TRUE(app->tap("OK"));
      world().advance(1);
    }
    EXPECT_FALSE(app->presentedAlert());
  }
}

// The clip behind a song whose connection was lost comes back with the song's load again, as
// any clip does: only while videos are on.
TEST_F(StreamerFailureTest, TheClipComesBackWithTheReloadOnlyWhileVideosAreOn) {
  const std::string clipUrl = std::string(kBase) + "reload-clip.mp4";
  pf::SimulatedMedia clip;
  clip.duration = 4;
  clip.hasVideo = true;
  clip.frameRate = 30;
  registry().add(clipUrl, clip);
  const bool cases[] = {true, false};  // videos on
  int n = 0;
  for (const bool videos : cases) {
    SCOPED_TRACE(videos ? "videos on" : "videos off");
    const std::string id = "reloaded" + std::to_string(n++);
    Value item = song(id, failingAt(5, pf::MediaErrorCode::ConnectionLost));
    item["more_info"]["shortie"] = Value{{"media_url", clipUrl}};
    load(item);
    streamer().playShortieVideoforAudio(item);
    world().advance(1);
    ASSERT_TRUE(streamer().hasLoopingVideo);
    Settings::singleton().setIsVideoEnabled(videos);
    registry().add(std::string(kBase) + id + ".mp3", pf::SimulatedMedia{});  // the service answers again
    world().advance(5 + MelvoStreamer::kUnreachableFirstRetry + 1);
    ASSERT_TRUE(streamer().isPlaying()) << "loaded again";
    EXPECT_EQ(streamer().hasLoopingVideo, videos);
    const auto looping = streamer().loopingPlayer();
    EXPECT_EQ(looping && looping->currentItem() != nullptr, videos);
    Settings::singleton().setIsVideoEnabled(true);
    streamer().stopPlayback();
    world().advance(1);
  }
}

// The play queue over the simulated backend, with the player screen open for the alert.
class QueueFailureTest : public test::PlaybackTest {
 protected:
  static constexpr const char* kBase = "http://127.0.0.1:1/media/";
  QueueFailureTest() { world().setService<AppDelegatePort>(app); }

  pf::SimulatedMediaRegistry& registry() { return world().service<pf::SimulatedMediaRegistry>(); }
  // A song streamed from `url`, described by `media` in the registry (undescribed: it does not load).
  Value songAt(const std::string& id, const std::string& url, std::optional<pf::SimulatedMedia> media = pf::SimulatedMedia{}) {
    if (media) registry().add(url, *media);
    Value record = test::song(id);
    record["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
    return record;
  }
  Value playable(const std::string& id, pf::SimulatedMedia media = {}) { return songAt(id, std::string(kBase) + id + ".mp3", media); }
  std::string playing() { return player().getNowPlaying().value("id", std::string()); }
  // A service not reached is tried again this long before its failure is said.
  static constexpr double kRetried = MelvoStreamer::kUnreachableRetrySeconds + 3;
  // The alert comes once the item's record was asked for again (real I/O), and is on show once
  // its presentation has ended.
  bool alertShows() {
    const bool shows = world().runUntil([&] { return app->presentedAlert() != nullptr; }, std::chrono::seconds(10));
    world().advance(1);
    return shows;
  }

  std::shared_ptr<test::OpenPlayerApp> app = std::make_shared<test::OpenPlayerApp>();
};

TEST_F(QueueFailureTest, AnOutageKeepsTheQueueAndPlayGoesOnWithTheSameItem) {
  const struct {
    const char* name;
    std::function<void(PlayerLogic&)> press;
  } presses[] = {
      {"the play button", [](PlayerLogic& p) { p.togglePlayPause(); }},
      {"the desktop's play", [](PlayerLogic& p) { p.resume(); }},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    pf::SimulatedMedia lost;
    lost.failAt = std::make_pair(30.0, pf::MediaError::make(pf::MediaErrorCode::ConnectionLost, "Lost"));
    player().playSongs(Value::array({playable("a", lost), playable("b"), playable("c")}), 0, nullptr, {});
    world().advance(31 + kRetried);
    ASSERT_TRUE(alertShows());
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(player().isBuffering());
    ASSERT_TRUE(app->tap("OK"));
    world().advance(10);
    EXPECT_FALSE(app->presentedAlert());
    EXPECT_EQ(playing(), "a");
    EXPECT_EQ(ids(player().playerQueue()), strings({"b", "c"}));
    // The service answers again: play goes on with the same item, where it stopped.
    registry().add(std::string(kBase) + "a.mp3", pf::SimulatedMedia{});
    press.press(player());
    world().advance(1);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(playing(), "a");
    EXPECT_GE(player().streamer().getStreamingProgress(), 30);
    EXPECT_EQ(ids(player().playerQueue()), strings({"b", "c"}));
    player().clearQueueAndSave(false);
  }
}

// A queue stopped while its item waits to be loaded again after an unreachable service stays
// stopped: the retry is not made.
TEST_F(QueueFailureTest, AStoppedQueueMakesNoRetry) {
  pf::SimulatedMedia unreachable;
  unreachable.keyLoadFailure = pf::MediaError::make(pf::MediaErrorCode::Unreachable, "Unreachable");
  player().playSongs(Value::array({playable("a", unreachable)}), 0, nullptr, {});
  world().advance(0.2);
  ASSERT_TRUE(player().isBuffering()) << "waiting for the retry";
  player().clearQueueAndSave(false);
  registry().add(std::string(kBase) + "a.mp3", pf::SimulatedMedia{});
  world().advance(kRetried);
  EXPECT_FALSE(player().isPlaying());
  EXPECT_FALSE(player().isBuffering());
  EXPECT_EQ(app->presentedAlert(), nullptr);
}

// Where a failed item goes on from is its own place: an item that never started (its asset
// failed while the player still held the item before, at that item's end) starts at its start;
// one that failed again before it reached its point keeps that point.
TEST_F(QueueFailureTest, AnItemResumesFromItsOwnPlace) {
  const auto unreachable = [] {
    pf::SimulatedMedia media;
    media.keyLoadFailure = pf::MediaError::make(pf::MediaErrorCode::Unreachable, "Unreachable");
    return media;
  };
  pf::SimulatedMedia shortSong;
  shortSong.duration = 5;
  pf::SimulatedMedia lost;
  lost.failAt = std::make_pair(30.0, pf::MediaError::make(pf::MediaErrorCode::ConnectionLost, "Lost"));
  const struct {
    const char* name;
    std::vector<Value> queue;
    double failsAfter;
    std::string failing;
    int playsWhileDown;  // presses of play before the service answers again
    double from;         // where the item goes on from once it answers
  } cases[] = {
      {"the next item is not reached", {playable("a", shortSong), playable("b", unreachable())}, 6 + kRetried, "b", 0, 0},
      {"pressed while the service is still down", {playable("c", lost), playable("d")}, 31 + kRetried, "c", 2, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().playSongs(Value(c.queue), 0, nullptr, {});
    world().advance(c.failsAfter);
    ASSERT_TRUE(alertShows());
    ASSERT_TRUE(app->tap("OK"));
    world().advance(1);
    ASSERT_EQ(playing(), c.failing);
    for (int i = 0; i < c.playsWhileDown; ++i) {
      registry().add(std::string(kBase) + c.failing + ".mp3", unreachable());
      player().togglePlayPause();
      world().advance(kRetried);
      ASSERT_TRUE(alertShows());
      ASSERT_TRUE(app->tap("OK"));
      world().advance(1);
      ASSERT_EQ(playing(), c.failing);
    }
    registry().add(std::string(kBase) + c.failing + ".mp3", pf::SimulatedMedia{});
    player().togglePlayPause();
    world().advance(1);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(playing(), c.failing);
    EXPECT_GE(player().streamer().getStreamingProgress(), c.from);
    EXPECT_LT(player().streamer().getStreamingProgress(), c.from + 2);
    player().clearQueueAndSave(false);
    world().advance(1);
  }
}

// Skips while the service is away fail one item after another: the alert on show tells of the
// outage. An item skipped to under it fails too (its address asked for again meanwhile, the
// reply coming only once the alert was answered): no second alert for it.
TEST_F(QueueFailureTest, SkipsDuringAnOutageRaiseOneAlert) {
  localservice::LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  ApiHosts::setApiServerHostName(service.baseUrl());
  // The first item's address is asked for again and fails at once; the skipped-to item's
  // request is held until the test lets it go.
  service.script("song.getParam", localservice::ScriptedReply::htmlErrorPage(503));
  service.script("song.getParam", localservice::ScriptedReply::htmlErrorPage(503).holdUntil("outage").always());
  pf::SimulatedMedia lost;
  lost.failAt = std::make_pair(5.0, pf::MediaError::make(pf::MediaErrorCode::ConnectionLost, "Lost"));
  pf::SimulatedMedia unreachable;
  unreachable.keyLoadFailure = pf::MediaError::make(pf::MediaErrorCode::Unreachable, "Unreachable");
  player().playSongs(Value::array({playable("a", lost), playable("b", unreachable), playable("c", unreachable)}), 0,
                     nullptr, {});
  world().advance(6 + kRetried);
  ASSERT_TRUE(alertShows());
  const auto first = app->presentedAlert();
  player().playNext();
  world().advance(1);
  player().playNext();
  world().advance(kRetried);
  ASSERT_EQ(playing(), "c");
  EXPECT_EQ(app->presentedAlert(), first);
  ASSERT_TRUE(app->tap("OK"));
  world().advance(1);
  // The held reply comes and the item's failure is handled: noted at once, or left to an alert.
  const int errorsBefore = player().streamer().playerErrorCount();
  service.release("outage");
  ASSERT_TRUE(world().runUntil(
      [&] { return player().streamer().playerErrorCount() > errorsBefore || app->presentedAlert() != nullptr; },
      std::chrono::seconds(10)));
  world().runUntilIdle();
  world().advance(1);
  EXPECT_FALSE(app->presentedAlert());
  // The service answers again: a press of play plays the item.
  registry().add(std::string(kBase) + "c.mp3", pf::SimulatedMedia{});
  player().togglePlayPause();
  world().advance(1);
  EXPECT_TRUE(player().isPlaying());
  EXPECT_EQ(playing(), "c");
  player().clearQueueAndSave(false);
  world().advance(1);
  service.stop();
}

// An item skipped to under the alert that then plays (the service came back) ends that outage:
// a later outage of the same player raises its own alert.
TEST_F(QueueFailureTest, AnItemThatPlaysAfterASkipUnderTheAlertEndsThatOutage) {
  pf::SimulatedMedia lost;
  lost.failAt = std::make_pair(5.0, pf::MediaError::make(pf::MediaErrorCode::ConnectionLost, "Lost"));
  pf::SimulatedMedia hourLong;
  hourLong.duration = 3600;
  player().playSongs(Value::array({playable("a", lost), playable("b", hourLong), playable("c")}), 0, nullptr, {});
  world().advance(6 + kRetried);
  ASSERT_TRUE(alertShows());
  player().playNext();
  world().advance(1);
  ASSERT_EQ(playing(), "b");
  ASSERT_TRUE(player().isPlaying());
  ASSERT_TRUE(app->tap("OK"));
  world().advance(600);
  // Another outage: the next item cannot be reached.
  pf::SimulatedMedia unreachable;
  unreachable.keyLoadFailure = pf::MediaError::make(pf::MediaErrorCode::Unreachable, "Unreachable");
  registry().add(std::string(kBase) + "c.mp3", unreachable);
  player().playNext();
  world().advance(kRetried);
  EXPECT_TRUE(alertShows());
  EXPECT_EQ(playing(), "c");
  if (app->presentedAlert()) EXPECT_TRUE(app->tap("OK"));
  player().clearQueueAndSave(false);
  world().advance(1);
}

// A video's stream address is no field of the song record the queue asks for: a failed video
// is reported as it stands.
TEST_F(QueueFailureTest, AVideoThatFailsIsNotAskedForAsASong) {
  localservice::LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  ApiHosts::setApiServerHostName(service.baseUrl());
  Value video = songAt("Vd8Nq3Rt", std::string(kBase) + "Vd8Nq3Rt.mp4", std::nullopt);  // does not load
  video["type"] = "video";
  player().playSongs(Value::array({video, playable("b")}), 0, nullptr, {});
  ASSERT_TRUE(alertShows());
  EXPECT_EQ(playing(), "Vd8Nq3Rt");
  EXPECT_TRUE(service.requestsFor("song.getParam").empty());
  ASSERT_TRUE(app->tap("OK"));
  world().advance(1);
  player().clearQueueAndSave(false);
  world().advance(1);
  service.stop();
}

// A queued record whose address no longer plays is asked for again by id, once; a fresh
// address is written into every queued copy and plays.
TEST_F(QueueFailureTest, AnItemWhoseAddressFailsIsAskedForAgainOnce) {
  localservice::LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  ApiHosts::setApiServerHostName(service.baseUrl());
  const std::string id = "Qk7Lm2Zx";
  const Value* record = service.catalogue().find(id);
  ASSERT_NE(record, nullptr);
  const std::string fresh = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(*record)).value_or("");
  const std::string stale = "http://127.0.0.1:1/media/" + id + ".mp3";
  struct Case {
    const char* name;
    bool staleRecord;     // the queued record names another address than the service's
    bool freshPlays;
    bool serviceAnswers;
    bool plays;
  };
  const Case cases[] = {
      {"an old address, the service's plays", true, true, true, true},
      {"the service's own address", false, false, true, false},
      {"the new address fails too", true, false, true, false},
      {"the service answers with an error page", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry().remove(fresh);
    if (c.freshPlays) registry().add(fresh, pf::SimulatedMedia{});
    service.clearScripts();
    if (!c.serviceAnswers) {
      service.script("song.getParam", localservice::ScriptedReply::htmlErrorPage(503).always());
    }
    service.clearRequests();
    Value queued = *record;
    if (c.staleRecord) queued["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(stale);
    player().playSongs(Value::array({queued, playable("b")}), 0, nullptr, {});
    if (c.plays) {
      ASSERT_TRUE(world().runUntil([&] { return player().streamer().currentlyPlayingAudioUrl == fresh; },
                                   std::chrono::seconds(10)));
      world().advance(1);
      EXPECT_TRUE(player().isPlaying());
      EXPECT_EQ(playing(), id);
      EXPECT_FALSE(app->presentedAlert());
      // Every copy of the song holds the new address, the stored queue too.
      EXPECT_EQ(Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(*player().originalQueue().front())), fresh);
      world().runUntilIdle();
      const auto storedNowPlaying = stored(stored_queue::kNowPlayingKey);
      ASSERT_TRUE(storedNowPlaying);
      EXPECT_EQ(Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(*storedNowPlaying)), fresh);
    } else {
      ASSERT_TRUE(alertShows());
      EXPECT_EQ(playing(), id);
      ASSERT_TRUE(app->tap("OK"));
      world().advance(1);  // the alert has gone
    }
    EXPECT_EQ(service.requestsFor("song.getParam").size(), 1u);
    player().clearQueueAndSave(false);
    world().advance(1);
  }
  service.stop();
}

}  // namespace
}  // namespace melvo
