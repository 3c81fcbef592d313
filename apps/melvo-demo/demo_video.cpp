// The demo's video steps. The song with a video mapping plays and the player opens on it with
// the "VIDEO AVAILABLE" card over the art; "Switch To Video" fetches the video, queues it next
// and skips to it. Then the video of home's videos module plays from the home screen: the
// player shows its picture (decoded from the local service's clip, paused there), full screen,
// and, with the phone's injected gravity turned a quarter, landscape; each is printed and
// pictured.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "content/media_util.h"
#include "demo_steps.h"
#include "platform/av/player_layer.h"
#include "platform/av/video_output.h"
#include "platform/ui/animation.h"
#include "platform/runtime/world.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_controller.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_parent_screen.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_callout.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/melvo_player.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

constexpr const char* kVideoStepSong = "Xn5Fq2Lb";
constexpr const char* kVideoStepVideo = "Vd8Nq3Rt";

bool videoStepPlays(platform::World& world, const std::string& id) {
  return waitFor(world, "the player on " + id,
                 [&] { return PlayerLogic::singleton().getNowPlaying().value("id", "") == id; });
}

void printVideoState(const VideoPlayerVC& player, const char* when) {
  std::printf("video: %s: controlsSide %d, full screen %s, status bar %s\n", when, player.controlsSide,
              player.isFullscreen ? "yes" : "no", player.prefersStatusBarHidden() ? "hidden" : "shown");
}

// The record of the id in home's data (any module), or null.
const Value* findInHome(const Value& node, const std::string& id) {
  if (node.is_object()) {
    if (node.value("id", "") == id && node.contains("type")) return &node;
    for (const auto& [key, child] : node.items()) {
      if (const Value* found = findInHome(child, id)) return found;
    }
  } else if (node.is_array()) {
    for (const Value& child : node) {
      if (const Value* found = findInHome(child, id)) return found;
    }
  }
  return nullptr;
}

// Waits until every animation has ended and `settled` holds: the screen stands still.
bool settles(platform::World& world, const std::string& what, const std::function<bool()>& settled) {
  return waitFor(world, what + " at rest",
                 [&] { return settled() && platform::AnimationRecorder::current().pendingCount() == 0; });
}

// Waits until the layer of the playing video shows a picture at or after `time` seconds, and
// pauses the video at once. The clip lasts seconds: left playing while the pictures of the
// video, full screen and landscape are taken, it would end on a busy machine and the next item
// (a song) would take over and leave full screen. Paused, its picture stays.
bool pictureShowsPaused(platform::World& world, double time) {
  PlayerLogic& queue = PlayerLogic::singleton();
  const bool shows = waitFor(world, "the video's picture at " + std::to_string(time).substr(0, 3) + " s", [&] {
    const auto& main = queue.streamer().mainPlayer();
    if (!main || !main->videoLayer) return false;
    const auto frame = main->videoLayer->currentFrame();
    return frame && frame->time >= time;
  });
  if (!shows) return false;
  queue.pause();
  return waitFor(world, "the video paused", [&] { return !queue.isPlaying() && !queue.isBuffering(); });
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
  // Paused once it plays: the card stands over the song's art until "Switch To Video", however
  // long its picture takes (the clip would end and give way to the next song).
  if (!holdItem(world, kVideoStepSong, "the song with a video")) {
    std::printf("video: the song %s did not start and pause\n", kVideoStepSong);
    return false;
  }
  if (auto nc = app.getCurrentNC(); nc && nc->presentedViewController()) nc->dismiss(false);
  showInWindow(app.getHomeViewController());
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(app.getPlayerVC());
  waitFor(world, "the player opened from the bar", [&] { return app.playerOpen; });
  if (!player || !app.playerOpen) {
    std::printf("video: the player did not open\n");
    return false;
  }
  auto card = player->playerCallout;
  std::printf("video: the card over the art %s\n", card ? "shows" : "is missing");
  if (!card) return false;
  printViewTree(card);
  snapshotScreen("player-callout");

  // "Switch To Video": the card goes, the video is fetched, queued next and skipped to.
  card->topButton.lock()->sendActions(platform::kControlEventTouchUpInside);
  const bool skipped = videoStepPlays(world, kVideoStepVideo);
  std::printf("video: the card %s\n", player->playerCallout ? "stays" : "is gone");
  if (!skipped) {
    std::printf("video: \"Switch To Video\" did not skip to the video\n");
    return false;
  }
  std::printf("video: \"Switch To Video\" skipped to the video\n");
  player->closePlayer();
  waitFor(world, "the player closed", [&] { return !app.playerOpen; });
  queue.clearQueueAndSave(false);
  drivenLoop(world).runUntilIdle();

  // The video of home's videos module, played from the home screen.
  auto home = app.getHomeViewController();
  showInWindow(home);
  const Value homeData = DataManager::sharedManager().getHomeData();
  const Value* video = findInHome(homeData, kVideoStepVideo);
  if (!video) {
    std::printf("video: home has no video %s\n", kVideoStepVideo);
    return false;
  }
  const Value tracking = Value::object();
  MediaUtil_n::play(*video, MediaTypes::Video, &tracking, std::dynamic_pointer_cast<PlayParentScreen>(home));
  if (!videoStepPlays(world, kVideoStepVideo)) {
    std::printf("video: the video did not start from home\n");
    return false;
  }
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  waitFor(world, "the player opened from the bar", [&] { return app.playerOpen; });
  auto& streamer = queue.streamer();
  const bool shows = pictureShowsPaused(world, 1.0);
  const auto& main = streamer.mainPlayer();
  const auto frame = main && main->videoLayer ? main->videoLayer->currentFrame() : std::nullopt;
  std::printf("video: played from home as video %s; the picture %s\n", streamer.hasVideo ? "yes" : "no",
              frame ? ("shows the frame at " + std::to_string(frame->time).substr(0, 4) + " s").c_str() : "is missing");
  if (!shows) {
    // What a missing picture comes from: the layer off the screen decodes nothing, a slow
    // decoder drops its pictures as late, or the item gave way to another.
    const auto counts = main ? main->videoOutput()->counts() : platform::VideoOutput::Counts{};
    std::printf("video: now playing %s; the video's layer %s; pictures decoded %llu, dropped as late %llu\n",
                queue.getNowPlaying().value("id", "").c_str(),
                main && main->videoLayer && main->videoLayer->superlayer() ? "is in a layer tree" : "is on no screen",
                static_cast<unsigned long long>(counts.decoded), static_cast<unsigned long long>(counts.late));
    return false;
  }
  printVideoState(*player, "video");
  snapshotScreen("player-video");
  player->enterFullscreen();
  // Full screen once the fade has ended and the controls were hidden after it.
  const bool fullscreen =
      settles(world, "full screen", [&] { return player->isFullscreen && player->controls->isHidden(); });
  printVideoState(*player, "full screen");
  snapshotScreen("player-video-fullscreen");
  player->exitFullscreen();
  settles(world, "the upright player", [&] { return !player->isFullscreen; });
  printVideoState(*player, "upright");
  // Turned a quarter to the right: the video turns with it and goes full screen.
  player->motionManager->setGravitySource([] { return platform::Acceleration3{-std::sin(1.4), -std::cos(1.4), 0}; });
  // The held picture is made again for the turned layer, what a person sees a moment later.
  const auto pictureFits = [&] {
    const auto& main = streamer.mainPlayer();
    return main && main->videoLayer && main->videoLayer->pictureFitsBox();
  };
  const bool landscape = settles(world, "landscape full screen", [&] {
    return player->controlsSide == 2 && player->isFullscreen && player->controls->isHidden() && pictureFits();
  });
  printVideoState(*player, "landscape");
  snapshotScreen("player-landscape");

  player->motionManager->setGravitySource(nullptr);
  settles(world, "the player upright again", [&] { return player->controlsSide == 0; });
  printVideoState(*player, "upright again");
  player->closePlayer();
  waitFor(world, "the player closed", [&] { return !app.playerOpen; });
  // The steps after this one start from an empty queue, as the queue step leaves it.
  queue.clearQueueAndSave(false);
  drivenLoop(world).runUntilIdle();
  return fullscreen && landscape;
}

}  // namespace melvo::demo
