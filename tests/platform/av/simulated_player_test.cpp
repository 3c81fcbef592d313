// The player on the simulated backend: every timing rule on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/av/player.h"
#include "platform/av/player_layer.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/ui/view.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

constexpr const char* kSong = "https://media.example/song.mp3";

class SimulatedPlayerTest : public test::WorldTest {
 protected:
  SimulatedMediaRegistry& registry() { return world().service<SimulatedMediaRegistry>(); }

  // A player with an item of the URL, its key changes and item notifications recorded.
  std::shared_ptr<PlayerItem> start(const std::string& url = kSong) {
    auto item = PlayerItem::create(UrlAsset::create(url));
    for (const char* key : {kKeyStatus, kKeyPlaybackBufferEmpty, kKeyPlaybackLikelyToKeepUp, kKeyPlaybackBufferFull}) {
      item->addObserver(key, ObserveNew, [this, item = item.get()](const KeyChange& c) {
        // Times count from the fixture's construction and are cut to whole tenths: a change at
        // 0.01 s reads @0, one at 10.5 s reads @105.
        log.push_back(c.key + "=" + std::to_string(int(c.newValue)) + "@" + std::to_string(int(now() * 10)));
      });
    }
    tokens.push_back(world().notifications().addObserver(kPlayerItemDidPlayToEndTimeNotification, item.get(),
                                                         [this](const Notification&) { log.push_back("end@" + std::to_string(int(now() * 10))); }));
    tokens.push_back(world().notifications().addObserver(kPlayerItemPlaybackStalledNotification, item.get(),
                                                         [this](const Notification&) { log.push_back("stall@" + std::to_string(int(now() * 10))); }));
    // Handed over last: with a start delay of 0 the first changes come at @0, and observers added
    // afterwards could miss them.
    player->replaceCurrentItem(item);
    return item;
  }
  double now() { return world().clock().now() - t0; }

  double t0 = world().clock().now();
  std::shared_ptr<Player> player = Player::create();
  std::vector<std::string> log;
  std::vector<NotificationCenter::Token> tokens;
};

// The item is ready at 0.5 s, and playing asked for earlier counts from there: at 1.6 s of clock
// the position is 1.1 s and 1.1 * 5 = 5.5 s are loaded.
TEST_F(SimulatedPlayerTest, BecomesReadyAfterTheStartDelayAndPlaysToTheEnd) {
  SimulatedMedia media;
  media.duration = 10;
  media.startDelay = 0.5;
  media.bufferingSpeed = 5;
  registry().add(kSong, media);
  auto item = start();
  player->play();
  world().advance(0.4);
  EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
  world().advance(0.2);
  EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  EXPECT_EQ(item->duration().seconds, 10);
  // Half a second of media loads per tenth of a second.
  world().advance(1.0);
  ASSERT_EQ(item->loadedTimeRanges().size(), 1u);
  EXPECT_NEAR(item->loadedTimeRanges()[0].end(), 5.5, 1e-6);
  EXPECT_NEAR(player->currentTime().seconds, 1.1, 1e-6);
  world().advance(20);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(player->currentTime().seconds, 10);
  // All 10 s are loaded 10 / 5 = 2 s after the start delay, hence full at @25; the end comes at
  // 0.5 + 10 = 10.5 s and is reported once.
  EXPECT_EQ(log, (std::vector<std::string>{"status=1@5", "playbackBufferEmpty=0@5", "playbackLikelyToKeepUp=1@5",
                                           "playbackBufferFull=1@25", "end@105"}));
}

// The stall begins at position 3 and lasts 2 s. The play call at 3.5 s does not move the position;
// it runs on when data returns, so at 5.5 s it stands at 3 + 0.5.
TEST_F(SimulatedPlayerTest, StallDropsTheRateAndReportsEmptyThenLikelyToKeepUp) {
  SimulatedMedia media;
  media.duration = 10;
  media.startDelay = 0;
  media.bufferingSpeed = 1000;
  media.stalls = {{3, 2}};
  registry().add(kSong, media);
  start();
  std::vector<double> rates;
  player->addObserver(kKeyRate, ObserveNew, [&](const KeyChange& c) { rates.push_back(c.newValue); });
  player->play();
  world().advance(3.5);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(player->currentTime().seconds, 3);
  player->play();  // asked to play during the stall: waits for the data
  world().advance(1.0);
  EXPECT_EQ(player->currentTime().seconds, 3);
  world().advance(1.0);  // the stall ends at 5.0 s
  EXPECT_NEAR(player->currentTime().seconds, 3.5, 1e-6);
  EXPECT_EQ(rates, (std::vector<double>{1, 0, 1}));
  // At a speed of 1000 the 10 s load in 0.01 s, which the log cuts to @0. At @30 the three buffer
  // keys change before the stall notification goes out.
  EXPECT_EQ(log, (std::vector<std::string>{"status=1@0", "playbackBufferEmpty=0@0", "playbackLikelyToKeepUp=1@0",
                                           "playbackBufferFull=1@0", "playbackBufferEmpty=1@30",
                                           "playbackLikelyToKeepUp=0@30", "playbackBufferFull=0@30", "stall@30",
                                           "playbackBufferEmpty=0@50", "playbackLikelyToKeepUp=1@50",
                                           "playbackBufferFull=1@50"}));
}

TEST_F(SimulatedPlayerTest, SeeksLandWhereAskedAndALaterSeekOrANewItemInterruptsThem) {
  SimulatedMedia media;
  media.duration = 100;
  media.startDelay = 0;
  media.bufferingSpeed = 10;
  media.seekDelay = 0.5;
  registry().add(kSong, media);
  registry().add("https://media.example/other.mp3", media);
  start();
  world().advance(1);  // 10 s loaded
  std::vector<std::string> done;
  auto record = [&](std::string name) { return [&, name](bool finished) { done.push_back(name + (finished ? "+" : "-")); }; };
  // 5 s lies within the 10 s loaded, so this seek completes without a call to advance for
  // seekDelay.
  player->seekToTime(MediaTime::at(5), MediaTime::zero(), MediaTime::zero(), record("inside"));
  world().runUntilIdle();
  EXPECT_EQ(player->currentTime().seconds, 5);
  player->seekToTime(MediaTime::at(60), MediaTime::zero(), MediaTime::zero(), record("far"));
  // 60 s is not loaded and would take 0.5 s; this second seek ends the first with false, and 0.6 s
  // later the position is 70.
  player->seekToTime(MediaTime::at(70), MediaTime::zero(), MediaTime::zero(), record("farther"));
  world().advance(0.6);
  EXPECT_EQ(player->currentTime().seconds, 70);
  player->seekToTime(MediaTime::at(20), record("replaced"));
  player->replaceCurrentItem(PlayerItem::create(UrlAsset::create("https://media.example/other.mp3")));
  world().advance(1);
  player->replaceCurrentItem(nullptr);
  // Without an item there is nothing to seek in, yet the callback still arrives, with false. Each
  // of the five seeks thus reports once.
  player->seekToTime(MediaTime::at(1), record("no item"));
  world().runUntilIdle();
  EXPECT_EQ(done, (std::vector<std::string>{"inside+", "far-", "farther+", "replaced-", "no item-"}));
}

TEST_F(SimulatedPlayerTest, ReportsOfAReplacedItemNeverArrive) {
  SimulatedMedia slow;
  slow.duration = 5;
  slow.startDelay = 2;
  slow.stalls = {{1, 1}};
  registry().add(kSong, slow);
  auto first = start();
  player->play();
  world().advance(1);
  std::vector<std::string> firstLog = log;
  SimulatedMedia quick = slow;
  quick.startDelay = 0.1;
  registry().add("https://media.example/next.mp3", quick);
  // Made without start, so it has no observers: whatever the log gained now could only come from
  // the first item, replaced at 1 s with its 2 s start delay still running.
  auto second = PlayerItem::create(UrlAsset::create("https://media.example/next.mp3"));
  player->replaceCurrentItem(second);
  world().advance(30);
  EXPECT_EQ(log, firstLog);  // nothing more of the first item: no status, no stall, no end
  EXPECT_EQ(first->status(), PlayerItemStatus::Unknown);
  EXPECT_EQ(second->status(), PlayerItemStatus::ReadyToPlay);
}

TEST_F(SimulatedPlayerTest, FailuresReachTheItem) {
  SimulatedMedia failing;
  failing.startDelay = 0;
  failing.failAt = {{2.0, MediaError::make(MediaErrorCode::ConnectionLost, "The network connection was lost.")}};
  registry().add(kSong, failing);
  auto item = start();
  player->play();
  world().advance(3);
  EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
  ASSERT_TRUE(item->error());
  EXPECT_EQ(item->error()->code, int(MediaErrorCode::ConnectionLost));
  EXPECT_EQ(player->rate(), 0);

  // Absent from the registry and not played: the rate was 0 just before, so loading alone brings
  // out the NotFound error.
  auto unknown = start("https://media.example/unknown.mp3");
  world().advance(1);
  EXPECT_EQ(unknown->status(), PlayerItemStatus::Failed);
  EXPECT_EQ(unknown->error()->code, int(MediaErrorCode::NotFound));
}

TEST_F(SimulatedPlayerTest, AssetKeysLoadAsynchronouslyWithTheirStatus) {
  SimulatedMedia media;
  media.loadDelay = 0.3;
  media.hasVideo = true;
  media.frameRate = 25;
  registry().add(kSong, media);
  SimulatedMedia broken;
  broken.keyLoadFailure = MediaError::make(MediaErrorCode::NetworkFailed, "Offline");
  registry().add("https://media.example/broken.mp3", broken);

  auto asset = UrlAsset::create(kSong);
  auto failing = UrlAsset::create("https://media.example/broken.mp3");
  std::atomic<int> completions{0};  // completions run on background queues
  asset->loadValuesAsynchronously({kAssetKeyPlayable, kAssetKeyTracks}, [&] { ++completions; });
  // Asked again while the first load is under way: each request gets its own completion, and so
  // does the asset that fails, hence the 3 waited for below.
  asset->loadValuesAsynchronously({kAssetKeyPlayable}, [&] { ++completions; });
  failing->loadValuesAsynchronously({kAssetKeyPlayable}, [&] { ++completions; });
  EXPECT_EQ(asset->statusOfValue(kAssetKeyPlayable), KeyValueStatus::Loading);
  world().advance(0.5);
  // The advance covers the 0.3 s load delay on the virtual clock, but background queues finish in
  // their own time, so the count is awaited.
  world().runUntil([&] { return completions == 3; });
  EXPECT_EQ(asset->statusOfValue(kAssetKeyTracks), KeyValueStatus::Loaded);
  EXPECT_TRUE(asset->isPlayable());
  ASSERT_EQ(asset->tracks().size(), 2u);
  EXPECT_EQ(asset->tracks()[0].nominalFrameRate, 25);
  std::optional<MediaError> error;
  EXPECT_EQ(failing->statusOfValue(kAssetKeyPlayable, &error), KeyValueStatus::Failed);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription, "Offline");
  EXPECT_FALSE(failing->isPlayable());
}

// Two seconds of playing at a 1 s interval report 1 and 2. The third value is the seek's target,
// reported although the player is paused; playing after the removal adds nothing.
TEST_F(SimulatedPlayerTest, PeriodicObserversRunWhilePlayingAndAfterSeeks) {
  SimulatedMedia media;
  media.startDelay = 0;
  registry().add(kSong, media);
  start();
  std::vector<double> times;
  auto id = player->addPeriodicTimeObserver(1.0, [&](MediaTime t) { times.push_back(t.seconds); });
  world().advance(2);  // paused: nothing
  player->play();
  world().advance(2);
  player->pause();
  world().advance(2);
  player->seekToTime(MediaTime::at(1), MediaTime::zero(), MediaTime::zero(), nullptr);
  world().runUntilIdle();
  EXPECT_TRUE(player->removeTimeObserver(id));
  EXPECT_FALSE(player->removeTimeObserver(id));
  player->play();
  world().advance(2);
  EXPECT_EQ(times, (std::vector<double>{1, 2, 1}));
}

TEST_F(SimulatedPlayerTest, KeyObserversWithInitialValueAndRemovalDuringDelivery) {
  auto item = PlayerItem::create(UrlAsset::create(kSong));
  std::vector<double> seen;
  KeyValueObservable::ObserverId second = 0;
  // ObserveInitial calls this at once with the current status, 0, while second is still unset; the
  // check on initial keeps the removal for the real change. Capturing item by reference avoids an
  // ownership cycle.
  item->addObserver(kKeyStatus, ObserveNew | ObserveInitial, [&](const KeyChange& c) {
    seen.push_back(c.newValue);
    if (!c.initial) item->removeObserver(second);
  });
  second = item->addObserver(kKeyStatus, ObserveNew, [&](const KeyChange&) { seen.push_back(99); });
  registry().add(kSong, SimulatedMedia{});
  player->replaceCurrentItem(item);
  world().advance(1);
  // No 99: an observer removed while a change is being delivered is skipped in that same delivery,
  // though it was registered before the change.
  EXPECT_EQ(seen, (std::vector<double>{0, 1}));
  EXPECT_FALSE(item->removeObserver(second));
}

TEST(PlayerLayerTest, AttachedToOneViewAtATimeAndFoundAmongSublayers) {
  auto layer = PlayerLayer::create(nullptr);
  auto a = Layer::create();
  auto b = Layer::create();
  a->addSublayer(Layer::create());
  a->addSublayer(layer);
  EXPECT_EQ(PlayerLayer::findIn(*a), layer);
  // A layer has one parent at a time: adding it to b takes it out of a without an explicit
  // removal.
  b->addSublayer(layer);
  EXPECT_EQ(PlayerLayer::findIn(*a), nullptr);
  EXPECT_EQ(PlayerLayer::findIn(*b), layer);
  EXPECT_STREQ(layer->className(), "PlayerLayer");
}

}  // namespace
}  // namespace melvo::platform
