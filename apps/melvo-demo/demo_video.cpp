// The demo's video step: the song with a video mapping plays and the player opens on it with
// the "VIDEO AVAILABLE" card over the art; "Switch To Video" queues the video next and next
// plays it; the phone (its injected gravity) is turned to landscape and the player's side and
// full-screen state are printed and pictured.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "platform/av/player_layer.h"
#include "platform/runtime/world.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_controller.h"
#include "playback/item_play_dispatch.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_callout.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/melvo_player.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

constexpr const char* kVideoStepSong = "Xn5Fq2Lb";
constexpr const char* kVideoStepVideo = "Vd8Nq3Rt";

bool videoStepPlays(platform::World& world, const std::string& id) {
  return world.runUntil([&] { return PlayerLogic::singleton().getNowPlaying().value("id", "") == id; },
                        std::chrono::seconds(10));
}

void printVideoState(const VideoPlayerVC& player, const char* when) {
  std::printf("video: %s: controlsSide %d, full screen %s, status bar %s\n", when, player.controlsSide,
              player.isFullscreen ? "yes" : "no", player.prefersStatusBarHidden() ? "hidden" : "shown");
}

}  // namespace

bool videoStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto bar = std::dynamic_pointer_cast<MiniPlayer>(app.getMiniPlayer());
  PlayerLogic& queue = PlayerLogic::singleton();
  if (!bar) {
    std::printf("video: no mini player\n");
    return false;
  }
  queue.clearQueueAndSave(false);
  MediaUtil_n::play(Value{{"id", kVideoStepSong}, {"type", "song"}, {"mini_obj", true}}, 10, nullptr, nullptr);
  if (!videoStepPlays(world, kVideoStepSong)) {
    std::printf("video: the song %s did not start\n", kVideoStepSong);
    return false;
  }
  if (auto nc = app.getCurrentNC(); nc && nc->presentedViewController()) nc->dismiss(false);
  showInWindow(app.getHomeViewController());
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(app.getPlayerVC());
  world.runUntil([&] { return app.playerOpen; }, std::chrono::seconds(5));
  if (!player || !app.playerOpen) {
    std::printf("video: the player did not open\n");
    return false;
  }
  auto card = player->playerCallout;
  std::printf("video: the card over the art %s\n", card ? "shows" : "is missing");
  if (!card) return false;
  printViewTree(card);
  snapshotScreen("player-callout");

  // "Switch To Video": the card goes, the video is fetched and queued next; next plays it.
  card->topButton.lock()->sendActions(platform::kControlEventTouchUpInside);
  const bool queued = world.runUntil(
      [&] {
        auto next = queue.getNextTrack();
        return next && next->value("id", "") == kVideoStepVideo;
      },
      std::chrono::seconds(10));
  std::printf("video: the card %s; the video is %s\n", player->playerCallout ? "stays" : "is gone",
              queued ? "queued next" : "not queued");
  if (!queued) return false;
  player->getControls()->nextBtn->sendActions(platform::kControlEventTouchUpInside);
  if (!videoStepPlays(world, kVideoStepVideo)) {
    std::printf("video: the video did not start\n");
    return false;
  }
  // The streamer hands the main player's video layer over; the player is open, so the screen
  // takes it (in place of the media pipeline, which plays the video's sound only).
  auto& streamer = queue.streamer();
  if (const auto& main = streamer.mainPlayer()) {
    main->videoLayer = platform::PlayerLayer::create(main);
    streamer.hasVideo = true;
    player->updateNowPlaying();
  }
  world.runUntil([] { return false; }, std::chrono::milliseconds(300));
  printVideoState(*player, "upright");
  // Turned a quarter to the right: the video turns with it and goes full screen.
  player->motionManager->setGravitySource([] { return platform::Acceleration3{-std::sin(1.4), -std::cos(1.4), 0}; });
  world.runUntil([] { return false; }, std::chrono::milliseconds(500));
  printVideoState(*player, "landscape");
  snapshotScreen("player-landscape");
  const bool landscape = player->controlsSide == 2 && player->isFullscreen;

  player->motionManager->setGravitySource(nullptr);
  world.runUntil([] { return false; }, std::chrono::milliseconds(100));
  printVideoState(*player, "upright again");
  player->closePlayer();
  world.runUntil([&] { return !app.playerOpen; }, std::chrono::seconds(5));
  // The steps after this one start from an empty queue, as the queue step leaves it.
  queue.clearQueueAndSave(false);
  world.runUntilIdle();
  return landscape;
}

}  // namespace melvo::demo
