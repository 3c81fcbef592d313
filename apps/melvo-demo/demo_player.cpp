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
  // Paused once it plays: "next" then moves from it, not from a song its clip's end gave way to.
  if (!holdItem(world, songs[0].value("id", ""), "the first song")) {
    std::printf("player: the first song did not start and pause\n");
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
    waitFor(world, "the dialog in front closed", [&] { return nc->presentedViewController() == nullptr; });
  }
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(app.getPlayerVC());
  waitFor(world, "the player opened from the bar", [&] { return app.playerOpen; });
  if (!player || !app.playerOpen) {
    std::printf("player: the bar's tap did not open the player\n");
    return false;
  }
  std::printf("player: open on \"%s\":\n", player->nowPlaying->title->text().c_str());
  printViewTree(player->view());
  snapshotScreen("player");

  player->getControls()->nextBtn->sendActions(platform::kControlEventTouchUpInside);
  // The second song, held as the first was while its picture is taken.
  const bool moved = holdItem(world, songs[1].value("id", ""), "the second song after next");
  waitUntilSettled(world);
  std::printf("player: next %s \"%s\":\n", moved ? "moved to" : "did not move from",
              player->nowPlaying->title->text().c_str());
  printBar(*bar);
  printViewTree(player->view());
  snapshotScreen("player-next");

  player->closePlayer();
  waitFor(world, "the player closed", [&] { return !app.playerOpen; });
  queue.pause();
  return moved;
}

}  // namespace melvo::demo
