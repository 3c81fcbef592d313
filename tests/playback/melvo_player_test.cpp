// The player object on the simulated backend: loading and preparing, failures and the alert,
// observers, delegate order, buffering and play-time figures, and the equaliser tap.
#include "playback/melvo_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation_ui/current_vc.h"
#include "platform/av/audio_tap.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "service/app_data.h"
#include "service/event_tracking_port.h"
#include "open_player_app.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

namespace pf = platform;

// Tests register their own media under this address before loading it, so one address can stand
// for a good, slow or failing song.
constexpr const char* kSong = "https://media.example/song.mp3";

// An error is recorded twice: as a tag in calls, for its place in the order, and in full in
// errors. playerItemDidFail is not overridden, so the inherited answer applies, which lets the
// player go on to its alert.
class RecordingDelegate : public MelvoPlayerDelegate {
 public:
  void playerItemDidReachEnd(const pf::Notification&, MelvoPlayer&) override { calls.push_back("end"); }
  void playerItemDidStall(const pf::Notification&, MelvoPlayer&) override { calls.push_back("stall"); }
  void playerDidErrorOccured(const pf::MediaError& error, MelvoPlayer&) override {
    calls.push_back("error");
    errors.push_back(error);
  }
  void playerStatusReadyToPlayforAudio(MelvoPlayer&) override { calls.push_back("ready"); }
  void playerStatusLikelyToKeepUp(bool likely, MelvoPlayer&) override { calls.push_back(likely ? "likely" : "unlikely"); }
  void playerStatusBufferEmptyforAudio(MelvoPlayer&) override { calls.push_back("empty"); }
  void playerStatusBufferFullforAudio(MelvoPlayer&) override { calls.push_back("full"); }
  void playerReadyToPlayHandling(MelvoPlayer&) override { calls.push_back("handling"); }
  std::vector<std::string> calls;
  std::vector<pf::MediaError> errors;
};

class RecordingTracker : public EventTrackingPort {
 public:
  void trackPageView(const std::string& event, const std::optional<std::string>& text) override {
    // An absent text is stored as an empty string, so the two cannot be told apart in events.
    events.emplace_back(event, text.value_or(""));
  }
  std::vector<std::pair<std::string, std::string>> events;
};

class MelvoPlayerTest : public test::WorldTest {
 protected:
  // The tracker and the app are registered before any test loads something. The delegate is set on
  // the fixture's player alone; tests that create further players must set it themselves if they
  // want reports.
  void SetUp() override {
    world().setService<EventTrackingPort>(tracker);
    world().setService<AppDelegatePort>(app);
    player->delegate = delegate;
  }
  pf::SimulatedMediaRegistry& registry() { return world().service<pf::SimulatedMediaRegistry>(); }
  void add(const std::string& url, pf::SimulatedMedia media) { registry().add(url, std::move(media)); }
  // startDelay is the time from loaded to ready and adds to loadDelay: 2.3 s of loading and 0.5 s
  // of start delay make an item ready 2.8 s after the fetch.
  static pf::SimulatedMedia media(double duration = 30, double startDelay = 0.5) {
    pf::SimulatedMedia m;
    m.duration = duration;
    m.startDelay = startDelay;
    return m;
  }
  double now() { return world().clock().now(); }
  std::shared_ptr<pf::AlertController> presentedAlert() { return app->presentedAlert(); }

  std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
  std::shared_ptr<test::OpenPlayerApp> app = std::make_shared<test::OpenPlayerApp>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<MelvoPlayer> player = MelvoPlayer::create();
};

TEST_F(MelvoPlayerTest, LoadsPreparesAndReportsInOrder) {
  auto m = media(4, 0.5);
  m.loadDelay = 2.3;
  add(kSong, m);
  double start = now();
  player->fetchAssetsWithUrl(kSong, 0);
  EXPECT_EQ(player->mediaType, PlayerMediaTypeAudio);
  EXPECT_TRUE(player->assetFetchPending);
  EXPECT_FALSE(player->hasM3u8File);
  EXPECT_EQ(player->start_time, static_cast<std::int64_t>(start));
  // 2.4 s lies between the end of the load at 2.3 s and readiness at 2.8 s, so the checks below
  // see an item that is attached but not ready.
  world().advance(2.4);
  world().runUntil([&] { return !player->assetFetchPending; });
  ASSERT_TRUE(player->currentItem());
  EXPECT_EQ(player->currentItem()->preferredForwardBufferDuration, 5.0);
  EXPECT_EQ(player->currentItem()->audioTimePitchAlgorithm, pf::TimePitchAlgorithm::LowQualityZeroLatency);
  EXPECT_FALSE(player->automaticallyWaitsToMinimizeStalling);
  // The load took 2.3 s and the figure keeps whole seconds, so it is 2.
  EXPECT_EQ(player->initial_buffer_time, 2);
  EXPECT_TRUE(player->observersRegistered());
  // Before the item is ready there is no buffer figure, and the player says so with NaN. NaN
  // equals nothing, itself included, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(player->playerItemBufferDuration()));
  EXPECT_FALSE(player->playerItemDuration().isValid());
  // Play is asked for at 2.4 s, before the item is ready; the request is kept and playback begins
  // at 2.8 s.
  player->play();
  world().advance(1);
  EXPECT_EQ(player->playerItemDuration().seconds, 4);
  EXPECT_NEAR(player->playerItemCurrentTime().seconds, 0.6, 1e-6);  // ready at 2.8 s, now 3.4 s
  EXPECT_GT(player->playerItemBufferDuration(), 0.5);
  world().advance(10);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"handling", "ready", "likely", "full", "end"}));
}

TEST_F(MelvoPlayerTest, PlaylistUrlsAndPitchAndBufferSettingsByType) {
  struct Case {
    int type;
    std::string url;
    bool m3u8;
    pf::TimePitchAlgorithm pitch;
    double forwardBuffer;
    bool layer;
  };
  // The last two columns describe the video types, 2 and 4, which get a layer and no forward
  // buffer preference. The pitch algorithm differs for type 3 alone.
  const Case cases[] = {
      {3, "https://media.example/talk.mp3", false, pf::TimePitchAlgorithm::TimeDomain, 5.0, false},
      {2, "https://media.example/clip.m3u8", true, pf::TimePitchAlgorithm::LowQualityZeroLatency, 0, true},
      {4, "https://media.example/clip.mp4", false, pf::TimePitchAlgorithm::LowQualityZeroLatency, 0, true},
  };
  for (const auto& c : cases) {
    add(c.url, media());
    // A new player for each row keeps the settings of one type from showing up in the next.
    auto p = MelvoPlayer::create();
    p->fetchAssetsWithUrl(c.url, c.type);
    EXPECT_EQ(p->hasM3u8File, c.m3u8) << c.url;
    EXPECT_EQ(p->videoLayer != nullptr, c.layer) << c.url;
    world().runUntil([&] { return p->currentItem() != nullptr; });
    ASSERT_TRUE(p->currentItem()) << c.url;
    EXPECT_EQ(p->currentItem()->audioTimePitchAlgorithm, c.pitch) << c.url;
    EXPECT_EQ(p->currentItem()->preferredForwardBufferDuration, c.forwardBuffer) << c.url;
    // The layer column doubles as the expected value here: the items of the types with a layer are
    // the ones that start on the first eligible variant.
    EXPECT_EQ(p->currentItem()->startsOnFirstEligibleVariant, c.layer) << c.url;
    if (c.layer) {
      EXPECT_EQ(p->videoLayer->player(), p);
      // Detaching clears the layer's player but keeps the layer object, so attaching can put the
      // same player back.
      p->deAttachVideoLayer();
      EXPECT_EQ(p->videoLayer->player(), nullptr);
      p->attachVideoLayer();
      EXPECT_EQ(p->videoLayer->player(), p);
    }
  }
}

TEST_F(MelvoPlayerTest, FailedKeyLoadShowsTheAlertTracksAndTellsTheDelegate) {
  auto m = media();
  m.keyLoadFailure = pf::MediaError::make(pf::MediaErrorCode::NetworkFailed, "Offline", "No connection");
  add(kSong, m);
  // Capturing begins before the load, because the warning is logged when the alert comes up and
  // not when it is answered.
  pf::LogCapture log;
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return !player->assetFetchPending; });
  world().advance(1);  // the alert's presentation completes
  EXPECT_TRUE(delegate->errors.empty()) << "the delegate learns of the error when the alert is answered";
  // What the alert says is logged as a warning, with the error: a host without a screen sees it.
  const auto said = log.entries();
  // rfind with position 0 matches at the start of the message only, so this is a prefix test. The
  // text must open with the alert's title and a parenthesis, and the error's description must
  // follow somewhere.
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const pf::LogCapture::Entry& e) {
    return e.level == pf::LogLevel::Warning &&
           e.message.rfind("Playback not available at this time. Please try again later. (", 0) == 0 &&
           e.message.find("Offline") != std::string::npos;
  }));
  auto alert = presentedAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Playback not available at this time. Please try again later.");
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0].title, "OK");
  EXPECT_EQ(alert->actions()[0].style, pf::AlertActionStyle::Cancel);
  // Tapping OK is what passes the error on: errors was empty before this and holds one entry after
  // it.
  EXPECT_TRUE(alert->tapAction("OK"));
  world().advance(1);
  EXPECT_FALSE(app->screen->presentedViewController());
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].localizedDescription, "Offline");
  ASSERT_EQ(tracker->events.size(), 1u);
  EXPECT_EQ(tracker->events[0].first, "iphone:playback:song::error");
  // Only the start of the tracked text is compared; whatever follows the reason is left open.
  EXPECT_EQ(tracker->events[0].second.rfind("MelvoPlayer:PLAYBACK ERROR;Description:Offline;Reason:No connection;", 0), 0u);
  EXPECT_TRUE(player->isDisposing());
}

// Nobody can answer an alert that no screen on show holds: the error is reported at once then.
TEST_F(MelvoPlayerTest, AnErrorWaitsForItsAlertUnlessNoScreenCanShowIt) {
  auto m = media();
  m.openFailure = pf::MediaError::make(pf::MediaErrorCode::CannotOpen, "Cannot Open", "damaged");
  add(kSong, m);
  struct Case {
    const char* name;
    bool screen;
    bool screenBusy;  // the screen already presents another controller
    bool inWindow;    // the screen is on show
    bool waits;
  };
  // The row without a screen keeps inWindow true on purpose: with false, the loop would put a new
  // controller in app->screen and the row would have a screen after all.
  const Case cases[] = {
      {"a screen shows the alert", true, false, true, true},
      {"no screen", false, false, true, false},
      {"the screen presents something else", true, true, true, false},
      {"the screen is in no window", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->show(c.screen ? pf::ViewController::create() : nullptr);
    // Assigning the member directly, without show(), gives the app a screen that is not on show.
    if (!c.inWindow) app->screen = pf::ViewController::create();
    // The other controller is presented before the load starts, so the screen is already taken
    // when the failure arrives. The row that asks for this has a screen, so the pointer is not
    // null.
    if (c.screenBusy) app->screen->present(pf::ViewController::create(), false);
    // All rows share one delegate, so errors left from the row before would spoil the count.
    delegate->errors.clear();
    auto p = MelvoPlayer::create();
    p->delegate = delegate;
    p->fetchAssetsWithUrl(kSong, 1);
    world().runUntil([&] { return !p->assetFetchPending; });
    world().advance(1);
    EXPECT_EQ(delegate->errors.size(), c.waits ? 0u : 1u);
    // In the busy row something is presented, but it is no alert, so null is expected there too.
    EXPECT_EQ(presentedAlert() != nullptr, c.waits);
    if (c.waits) {
      EXPECT_TRUE(app->tap("OK"));
      EXPECT_EQ(delegate->errors.size(), 1u);
    }
  }
}

// A delegate that loads the item again itself has no alert shown; a later report shows it.
TEST_F(MelvoPlayerTest, ADelegateThatTakesTheFailureOverHasItReportedLater) {
  // Returning false from playerItemDidFail takes the failure over: the player then shows no alert,
  // tracks nothing and does not call playerDidErrorOccured. The error is kept so that the test can
  // hand it back.
  struct TakingDelegate : RecordingDelegate {
    bool playerItemDidFail(const pf::MediaError& error, MelvoPlayer&) override {
      failures.push_back(error);
      return false;
    }
    std::vector<pf::MediaError> failures;
  };
  auto taking = std::make_shared<TakingDelegate>();
  player->delegate = taking;
  auto m = media();
  m.openFailure = pf::MediaError::make(pf::MediaErrorCode::NotFound, "Not Found");
  add(kSong, m);
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return !player->assetFetchPending; });
  world().advance(1);
  ASSERT_EQ(taking->failures.size(), 1u);
  EXPECT_FALSE(presentedAlert());
  EXPECT_TRUE(tracker->events.empty());
  // Reporting the kept error by hand goes through the usual steps: alert and tracking first, then
  // the delegate once OK is tapped.
  player->reportError(taking->failures[0]);
  world().advance(1);
  ASSERT_TRUE(presentedAlert());
  EXPECT_EQ(tracker->events.size(), 1u);
  EXPECT_TRUE(app->tap("OK"));
  ASSERT_EQ(taking->errors.size(), 1u);
  EXPECT_EQ(taking->errors[0].code, static_cast<int>(pf::MediaErrorCode::NotFound));
}

TEST_F(MelvoPlayerTest, AdsPlayerReportsAtOnceWithoutAlertOrTracking) {
  auto m = media();
  // The media loads without an error of its own but cannot be played, so the player has to make up
  // the error itself, with its own domain and code 0.
  m.playable = false;
  add(kSong, m);
  player->adsPlaying = true;
  player->fetchAssetsWithUrl(kSong, 1);
  // With adsPlaying set there is no alert to answer, so the test can wait for the delegate's error
  // directly.
  world().runUntil([&] { return !delegate->errors.empty(); });
  ASSERT_EQ(delegate->errors.size(), 1u);
  const auto& error = delegate->errors[0];
  EXPECT_EQ(error.domain, "StitchedStreamPlayer");
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.localizedDescription, "Item cannot be played");
  EXPECT_EQ(error.localizedFailureReason, "The assets tracks were loaded, but could not be made playable.");
  EXPECT_FALSE(presentedAlert());
  EXPECT_TRUE(tracker->events.empty());
  EXPECT_FALSE(player->currentItem());
}

TEST_F(MelvoPlayerTest, ItemFailingWhilePlayingGoesThroughTheFailurePath) {
  auto m = media(30, 0);
  // The item fails at 3 s of media. With no start delay, the 5 s advanced after play() go past
  // that point.
  m.failAt = {{3.0, pf::MediaError::make(pf::MediaErrorCode::ConnectionLost, "Lost")}};
  add(kSong, m);
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return player->currentItem() != nullptr; });
  player->play();
  world().advance(5);
  // The alert shows at once; the delegate hears of the error when it is answered.
  EXPECT_TRUE(app->tap("OK"));
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].localizedDescription, "Lost");
  // The failure also takes the observers off and stops the player, so a failed item sends no
  // further changes.
  EXPECT_FALSE(player->observersRegistered());
  EXPECT_EQ(player->rate(), 0);
}

// Each wait is cut to whole seconds before it is added to the total. The three waits here last
// 1.7, 4.0 and 3.2 s and add 1, 4 and 3, which makes 8, although together they last 8.9 s.
TEST_F(MelvoPlayerTest, BufferingFiguresCountWholeSecondsAtRateOne) {
  auto m = media(100, 0);
  // Each pair is a position in the media and the length of the stall there: 3.5 s at position 2,
  // then 2 s at position 10.
  m.stalls = {{2, 3.5}, {10, 2}};
  add(kSong, m);
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return player->currentItem() != nullptr; });
  world().advance(1.7);
  // The load's buffering spell ends when playback starts at rate 1.0.
  player->play();
  EXPECT_EQ(player->total_buffer_time, 1);
  EXPECT_FALSE(player->bufferingStart);
  world().advance(2);  // stalls at 2 s of media: rate 0, buffer empty
  EXPECT_TRUE(player->bufferingStart);
  world().advance(4);  // the stall is over; the streamer would play again
  // The open wait is not closed by this rate either. The play() below still counts it from its
  // beginning, 4.0 s back.
  player->setRate(1.5);  // another rate counts nothing
  EXPECT_EQ(player->total_buffer_time, 1);
  player->play();
  EXPECT_EQ(player->total_buffer_time, 5);  // 1 + 4.0 s since the stall began
  // Buffering while paused counts from the moment it began when playback resumes.
  world().advance(8.2);
  // Playback resumed at position 2 and reached the stall at 10 after 8.0 s, so the pause comes 0.2
  // s into the wait. With the 3 s below that makes 3.2 s, although the stall itself lasts 2 s.
  player->pause();
  world().advance(3);
  player->play();
  EXPECT_EQ(player->total_buffer_time, 8);  // 5 + 3.2 s since the second stall began
  // resetTrackingData keeps the total across items.
  player->fetchAssetsWithUrl(kSong, 1);
  EXPECT_EQ(player->total_buffer_time, 8);
  // "full" is reported on every change of the flag, also when it clears at a stall.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"handling", "ready", "likely", "empty", "unlikely", "stall",
                                                       "likely", "full", "empty", "unlikely", "full", "stall",
                                                       "likely", "full"}));
}

TEST_F(MelvoPlayerTest, ViewedBufferTimeOnlyForAnOpenVideoPlayer) {
  add(kSong, media(100, 0));
  // Set before the load, so the viewed wait is already running when the item appears.
  player->playerOpen = true;
  player->fetchAssetsWithUrl(kSong, 2);
  world().runUntil([&] { return player->currentItem() != nullptr; });
  EXPECT_TRUE(player->viewed_buffer_start_time);
  world().advance(1.5);
  // Reading the figure while the wait is still open includes the time so far.
  EXPECT_NEAR(player->getVideoTotalViewedBufferTime().inSeconds(), 1.5, 1e-6);
  player->play();
  world().advance(10);
  // play() closed the wait, so ten more seconds leave the figure at 1.5 and the start mark is
  // cleared.
  EXPECT_NEAR(player->getVideoTotalViewedBufferTime().inSeconds(), 1.5, 1e-6);
  EXPECT_FALSE(player->viewed_buffer_start_time);
}

TEST_F(MelvoPlayerTest, ConsumptionClockAddsWholeSecondsBetweenCalls) {
  // At X.4 s and then (X + 3).9 s of the clock: truncated, three whole seconds apart.
  const double monotonic = world().clock().monotonic();
  // Brings the clock to .4 of a second from wherever it stands: at 12.7 it advances 0.7 to 13.4.
  // The step is always positive, since 1.4 is more than any fraction of a second.
  world().advance(std::floor(monotonic) + 1.4 - monotonic);
  player->updateConsumptionClock();
  // The first call has no earlier mark to measure from, so it sets one and adds nothing.
  EXPECT_EQ(player->total_playtime, 0);
  world().advance(3.5);  // .4 -> .9 three seconds later
  player->updateConsumptionClock();
  // From 13.4 to 16.9, cut to whole seconds, is 16 - 13 = 3. Rounding both ends would give 17 - 13
  // = 4.
  EXPECT_EQ(player->total_playtime, 3);
  player->resetTrackingData();
  world().advance(2);
  // The reset dropped the mark as well as the total, so this call starts afresh and the 2 s before
  // it are not counted.
  player->updateConsumptionClock();
  EXPECT_EQ(player->total_playtime, 0);
}

// The player's figures are intervals of the monotonic clock: a wall clock set back or forward
// while the item loads, waits for data or plays changes none of them (set back, a wait measured
// by the wall clock came out negative). The load's start is sent as a date, the wall clock's.
TEST_F(MelvoPlayerTest, FiguresIgnoreAWallClockSetBackOrForward) {
  // Each pass moves the wall clock three times: during the load, during the stall and during
  // playback. An hour either way would swamp any figure taken from it.
  for (const double shift : {-3600.0, 3600.0}) {
    SCOPED_TRACE(shift);
    auto m = media(100, 0);
    m.loadDelay = 2.5;
    m.stalls = {{2, 3.5}};
    add(kSong, m);
    // A new player starts with all its figures at zero; totals would otherwise carry over from the
    // first pass.
    player = MelvoPlayer::create();
    player->delegate = delegate;
    player->playerOpen = true;
    const double loadDate = now();
    player->fetchAssetsWithUrl(kSong, 2);
    EXPECT_EQ(player->start_time, static_cast<std::int64_t>(loadDate));
    world().advance(1);
    world().shiftWallClock(shift);
    world().advance(1.5);  // ready 2.5 s after the load began
    ASSERT_TRUE(player->currentItem());
    EXPECT_EQ(player->initial_buffer_time, 2);
    player->play();
    player->updateConsumptionClock();
    world().advance(2.5);  // stalls at 2 s of media
    // Playback reached position 2 after 2.0 of the 2.5 s, so the wait has been open for 0.5 s. The
    // 4 s below bring it to 4.5.
    ASSERT_TRUE(player->bufferingStart);
    world().shiftWallClock(shift);
    world().advance(4);
    player->play();  // the stall is over, 4.5 s after it began
    EXPECT_EQ(player->total_buffer_time, 4);
    EXPECT_NEAR(player->getVideoTotalViewedBufferTime().inSeconds(), 4.5, 1e-6);
    world().shiftWallClock(shift);
    world().advance(3.5);
    player->updateConsumptionClock();
    // Between the two calls lie 2.5 + 4 + 3.5 = 10 s. The stall is part of it: this figure is the
    // time between calls, whether or not media was moving.
    EXPECT_EQ(player->total_playtime, 10);
    player->disposePlayer();
  }
}

TEST_F(MelvoPlayerTest, DisposingRemovesEveryObserverAndSilencesReports) {
  auto m = media(3, 0);
  add(kSong, m);
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return player->currentItem() != nullptr; });
  // The test holds the item itself, so its observer counts can still be read after the player is
  // disposed.
  auto item = player->currentItem();
  for (const char* key : {pf::kKeyStatus, pf::kKeyPlaybackBufferEmpty, pf::kKeyPlaybackLikelyToKeepUp,
                          pf::kKeyPlaybackBufferFull}) {
    // Exactly one matters: an observer registered twice could outlive a single removal and still
    // be called.
    EXPECT_EQ(item->observerCount(key), 1u) << key;
  }
  EXPECT_EQ(player->observerCount(pf::kKeyRate), 1u);
  player->disposePlayer();
  EXPECT_FALSE(player->observersRegistered());
  for (const char* key : {pf::kKeyStatus, pf::kKeyPlaybackBufferEmpty, pf::kKeyPlaybackLikelyToKeepUp,
                          pf::kKeyPlaybackBufferFull}) {
    EXPECT_EQ(item->observerCount(key), 0u) << key;
  }
  EXPECT_EQ(player->observerCount(pf::kKeyRate), 0u);
  // Playing after disposal gives the 3 s song every chance to become ready and end within the next
  // 10 s, which makes the silence below meaningful.
  player->play();
  world().advance(10);  // the item becomes ready and ends: nobody is told
  // "handling" may already have arrived before the disposal, so both lists are accepted; any later
  // tag fails the test.
  EXPECT_TRUE(delegate->calls.empty() || delegate->calls == std::vector<std::string>{"handling"});
  // A removal with nothing registered does nothing.
  player->removeObserverFromPlayerItem(item);
  EXPECT_FALSE(player->observersRegistered());
}

TEST_F(MelvoPlayerTest, ANewerLoadWinsOverASlowerEarlierOne) {
  auto slow = media(30, 0);
  slow.loadDelay = 5;
  add(kSong, slow);
  add("https://media.example/next.mp3", media(30, 0));
  player->fetchAssetsWithUrl(kSong, 1);
  player->fetchAssetsWithUrl("https://media.example/next.mp3", 1);
  // After 6 s the slow load, due at 5 s, has finished too. Its result must neither replace the
  // newer item nor bring a second "handling".
  world().advance(6);
  world().runUntilIdle();
  ASSERT_TRUE(player->currentItem());
  EXPECT_EQ(player->currentItem()->asset()->url(), "https://media.example/next.mp3");
  EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "handling"), 1);
}

// A block of a 910 Hz sine through the player's tap, as the decoding thread drives it.
struct TapRun {
  std::vector<float> in;
  std::vector<float> out;
  // The number of frames the tap says it delivered, kept apart from out, which has the full length
  // in any case.
  long produced = 0;
};

// Prepares the tap afresh and pushes one mono block through it, half a second by default. Gains
// and bypass must be set before the call, as the whole block is processed here in one go.
TapRun runTap(pf::AudioProcessingTap& tap, std::size_t frames = 22050) {
  auto format = pf::AudioStreamFormat::floatPcm(44100, 1);
  tap.prepare(static_cast<long>(frames), format);
  TapRun run;
  run.in.resize(frames);
  // The peak of 0.25 leaves headroom: a gain of 6 dB about doubles it to 0.5, well within full
  // scale.
  for (std::size_t i = 0; i < frames; ++i) run.in[i] = float(0.25 * std::sin(2 * std::numbers::pi * 910 * i / 44100.0));
  pf::FloatBufferList out(format, frames);
  // The source keeps no position and copies from the start of the input on every call, so it suits
  // a tap that pulls the whole block in one request.
  pf::AudioProcessingTap::SourceFn source = [&](long n, pf::AudioBufferList& into) {
    std::copy(run.in.begin(), run.in.begin() + n, into.buffers[0].samples());
    return n;
  };
  run.produced = tap.process(static_cast<long>(frames), source, out.list(frames));
  run.out = out.storage()[0];
  return run;
}

// Compares the energy of output and input in decibels: twice the amplitude is four times the
// energy, and 10 * log10(4) is about 6.02. The input must not be silent, or the division has no
// meaning.
double tailGainDb(const TapRun& run) {
  double a = 0, b = 0;
  // Starting halfway leaves out the filter's settling at the start of the block, which would pull
  // the figure away from the steady gain.
  for (std::size_t i = run.in.size() / 2; i < run.in.size(); ++i) {
    a += double(run.in[i]) * run.in[i];
    b += double(run.out[i]) * run.out[i];
  }
  return 10 * std::log10(b / a);
}

TEST_F(MelvoPlayerTest, EqualiserTapFollowsGainsBypassAndOwner) {
  add(kSong, media());
  player->setGain(6, 2);  // no audio mix yet: nothing to set
  // Set before the load, because the mix with its tap is put on the item as the item is prepared.
  player->needEqualiserSupport = true;
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return player->currentItem() != nullptr; });
  ASSERT_TRUE(player->audioMix);
  EXPECT_EQ(player->currentItem()->audioMix(), player->audioMix);
  auto tap = player->audioMix->firstTap();
  ASSERT_TRUE(tap);

  TapRun flat = runTap(*tap);
  EXPECT_EQ(flat.produced, 22050);
  // Exact equality is intended: with flat bands the samples come through unchanged. It also shows
  // that the gain set before the load left nothing behind.
  EXPECT_EQ(flat.out, flat.in);  // every band at 0 dB

  // The band number is cut, not rounded: 2.7 selects band 2 and not 3. The gain has to survive the
  // prepare() that runTap makes afterwards.
  player->setGain(6, 2.7f);  // band 2 (910 Hz)
  EXPECT_NEAR(tailGainDb(runTap(*tap)), 6.0, 0.5);

  player->enableBandpassFilter = true;
  TapRun bypassed = runTap(*tap);
  // The 6 dB gain is still set, so unchanged output proves that the switch bypasses the filter on
  // a tap already in use.
  EXPECT_EQ(bypassed.out, bypassed.in);
  player->enableBandpassFilter = false;

  player->stopProcessing();
  EXPECT_FALSE(player->audioMix);
  // The test still holds the tap although the player has dropped its mix. Such a tap must report
  // no frames and leave silence in the buffer, not the input.
  TapRun orphan = runTap(*tap);
  EXPECT_EQ(orphan.produced, 0);
  EXPECT_EQ(orphan.out, std::vector<float>(orphan.in.size(), 0.0f));
}

TEST_F(MelvoPlayerTest, NoTapForOtherTypesOrWithoutEqualiserSupport) {
  add(kSong, media());
  // Each pair fails one condition for the tap: type 1 without equaliser support, then types 3 and
  // 2 with it.
  for (auto [type, support] : {std::pair{1, false}, std::pair{3, true}, std::pair{2, true}}) {
    auto p = MelvoPlayer::create();
    p->needEqualiserSupport = support;
    p->fetchAssetsWithUrl(kSong, type);
    world().runUntil([&] { return p->currentItem() != nullptr; });
    EXPECT_FALSE(p->audioMix) << type;
    EXPECT_FALSE(p->currentItem()->audioMix()) << type;
  }
}

TEST_F(MelvoPlayerTest, AccessLogObservedOnlyWhileEventLoggingIsOn) {
  add(kSong, media(30, 0));
  // Turned on before the load, so the setting already holds when the player prepares the item.
  AppData::getSingleton().setEventLogEnabled(true);
  player->fetchAssetsWithUrl(kSong, 1);
  world().runUntil([&] { return player->currentItem() != nullptr; });
  world().advance(2);
  EXPECT_EQ(player->currentItem()->accessLog().size(), 1u);
  // Called directly with an empty notification: the handler must cope with that and add nothing to
  // the delegate's calls.
  player->handleAVPlayerAccess(pf::Notification{});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"handling", "ready", "likely", "full"}));
}

}  // namespace
}  // namespace melvo
