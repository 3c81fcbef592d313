// The demo's player step: two of the home screen's songs are queued and the first plays; the
// mini player and the full player (opened by a tap on the bar) are printed and pictured; a tap
// on next moves to the second song and both are printed and pictured again.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_controller.h"
#include "player_ui/mini_player.h"
#include "player_ui/now_playing_strip.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

// Up to `count` songs with a stream address, in the order the tree holds them.
void collectSongs(const Value& node, Value& into, std::size_t count) {
  if (into.size() >= count) return;
  if (const Value* song = findSong(node); song != nullptr && song == &node) {
    into.push_back(node);
    return;
  }
  if (node.is_object()) {
    for (const auto& [key, child] : node.items()) collectSongs(child, into, count);
  } else if (node.is_array()) {
    for (const auto& child : node) collectSongs(child, into, count);
  }
}

void printBar(const MiniPlayer& bar) {
  std::printf("player: the bar reads \"%s\" / \"%s\"\n", bar.titleLabel->text().c_str(),
              bar.metaLabel->attributedText().string().c_str());
}

bool waitForSong(platform::World& world, const std::string& id) {
  return world.runUntil([&] { return PlayerLogic::singleton().getNowPlaying().value("id", "") == id; },
                        std::chrono::seconds(10));
}

}  // namespace

bool playerStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto bar = std::dynamic_pointer_cast<MiniPlayer>(app.getMiniPlayer());
  Value songs = Value::array();
  collectSongs(DataManager::sharedManager().getHomeData(), songs, 2);
  if (!bar || songs.size() < 2) {
    std::printf("player: %s\n", bar ? "the home screen shows fewer than two songs" : "no mini player");
    return false;
  }
  PlayerLogic& queue = PlayerLogic::singleton();
  queue.playSongs(songs, 0, nullptr, {});
  if (!waitForSong(world, songs[0].value("id", ""))) {
    std::printf("player: the first song did not start\n");
    return false;
  }
  printBar(*bar);
  printViewTree(bar);
  if (!app.getCurrentNC()) app.setCurrentNC(app.getHomeNavigationController());
  showInWindow(app.getHomeViewController());
  // A dialog an earlier step left open is closed first, as a person would.
  if (auto nc = app.getCurrentNC(); nc && nc->presentedViewController()) {
    std::printf("player: closing the %s in front first\n", nc->presentedViewController()->className());
    nc->dismiss(false);
    world.runUntil([&] { return nc->presentedViewController() == nullptr; }, std::chrono::seconds(2));
  }
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(app.getPlayerVC());
  world.runUntil([&] { return app.playerOpen; }, std::chrono::seconds(5));
  if (!player || !app.playerOpen) {
    std::printf("player: the bar's tap did not open the player\n");
    return false;
  }
  std::printf("player: open on \"%s\":\n", player->nowPlaying->title->text().c_str());
  printViewTree(player->view());
  snapshotScreen("player");

  player->getControls()->nextBtn->sendActions(platform::kControlEventTouchUpInside);
  const bool moved = waitForSong(world, songs[1].value("id", ""));
  waitUntilSettled(world);
  std::printf("player: next %s \"%s\":\n", moved ? "moved to" : "did not move from",
              player->nowPlaying->title->text().c_str());
  printBar(*bar);
  printViewTree(player->view());
  snapshotScreen("player-next");

  player->closePlayer();
  world.runUntil([&] { return !app.playerOpen; }, std::chrono::seconds(5));
  queue.pause();
  return moved;
}

}  // namespace melvo::demo
