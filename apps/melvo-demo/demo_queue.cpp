// The demo's queue step: the weekly chart playlist is queued and the player opened on it; its
// queue rows are printed, the art is swiped to the next song, the queue is cleared and the empty
// player's quick-play menu is printed. Each screen is pictured.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "content/module_sections.h"
#include "demo_steps.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/runtime/world_internals.h"
#include "platform/ui/window.h"
#include "player_ui/art_pager.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_empty_state.h"
#include "player_ui/video_player_vc.h"
#include "playback/item_play_dispatch.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

std::string nowPlayingTitle() { return MediaUtil_n::titleFor(PlayerLogic::singleton().getNowPlaying()); }

void printQueueRows(VideoPlayerVC& player) {
  auto& table = *player.mainTable;
  const long rows = table.numberOfRows(VideoPlayerVC::kQueueSection);
  std::printf("queue: now playing \"%s\"; %ld queue rows, %ld autoplay preview rows\n", nowPlayingTitle().c_str(), rows,
              table.numberOfRows(VideoPlayerVC::kAutoplaySection));
  for (long row = 0; row < rows; ++row) {
    const auto item = PlayerLogic::singleton().getPlayerQueueTrack(static_cast<std::size_t>(row));
    std::printf("queue:   row %ld (%.0f pt): %s\n", row,
                table.rectForRow(platform::IndexPath::forRow(row, VideoPlayerVC::kQueueSection)).height(),
                item ? MediaUtil_n::titleFor(*item).c_str() : "");
  }
}

// A swipe as a host sends it: pointer events through the window's one dispatch, stamped with the
// World's clock, ten moves over 0.3 s of it.
void swipe(platform::World& world, platform::Window& window, platform::Point from, platform::Point to) {
  constexpr int kSteps = 10;
  const auto send = [&](platform::WindowEvent::Type type, platform::Point at) {
    platform::WindowEvent event;
    event.type = type;
    event.point = at;
    event.time = world.clock().monotonicTime();
    window.sendEvent(event);
  };
  send(platform::WindowEvent::Type::PointerDown, from);
  for (int i = 1; i <= kSteps; ++i) {
    if (world.deterministic()) platform::drivenLoop(world).advance(0.3 / kSteps);
    const double f = static_cast<double>(i) / kSteps;
    send(platform::WindowEvent::Type::PointerMove, {static_cast<platform::CGFloat>(from.x + (to.x - from.x) * f),
                                                    static_cast<platform::CGFloat>(from.y + (to.y - from.y) * f)});
  }
  send(platform::WindowEvent::Type::PointerUp, to);
}

}  // namespace

bool queueStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto bar = std::dynamic_pointer_cast<MiniPlayer>(app.getMiniPlayer());
  PlayerLogic& queue = PlayerLogic::singleton();
  std::string listId;
  const Value charts = AppData::getTop15s();
  if (charts.is_object()) {
    for (const auto& [language, chart] : charts.items()) {
      listId = Util::checkAndReturnString(Util::get(chart, "listid"));
      if (!listId.empty()) break;
    }
  }
  if (!bar || listId.empty()) {
    std::printf("queue: %s\n", bar ? "the launch data names no weekly chart" : "no mini player");
    return false;
  }
  queue.clearQueueAndSave(false);
  MediaUtil_n::play(Value{{"id", listId}, {"type", "playlist"}}, 20, nullptr, nullptr);
  // Left playing, not held: the swipe below did not move a paused song on, and a song whose clip
  // gives way to the next meanwhile is moved on from all the same.
  if (!waitFor(world, "the playlist queued", [&] { return queue.queueLength() >= 2; })) {
    std::printf("queue: the playlist %s did not queue\n", listId.c_str());
    return false;
  }
  if (auto nc = app.getCurrentNC(); nc && nc->presentedViewController()) nc->dismiss(false);
  showInWindow(app.getHomeViewController());
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(app.getPlayerVC());
  waitFor(world, "the player opened from the bar", [&] { return app.playerOpen; });
  if (!player || !app.playerOpen) {
    std::printf("queue: the player did not open\n");
    return false;
  }
  waitUntilSettled(world);
  printQueueRows(*player);
  player->scrollToQueue();
  waitUntilSettled(world);
  snapshotScreen("player-queue");

  // A swipe over most of a page toward the next song.
  player->mainTable->setContentOffset({0, 0});
  auto window = platform::Application::shared().keyWindow();
  const auto& pager = *player->artPager;
  const auto from = pager.convertPointTo({pager.bounds().width() / 2, pager.bounds().height() / 2}, nullptr);
  const std::string before = nowPlayingTitle();
  if (window) swipe(world, *window, from, {static_cast<platform::CGFloat>(from.x - 0.8 * pager.pageSize()), from.y});
  const bool swiped = waitFor(world, "the next song after the swipe", [&] { return nowPlayingTitle() != before; });
  waitUntilSettled(world);
  std::printf("queue: the swipe %s \"%s\"\n", swiped ? "moved to" : "stayed on", nowPlayingTitle().c_str());

  queue.clearQueueAndSave(false);
  waitFor(world, "the empty player", [&] { return !player->emptyState->isHidden(); });
  std::printf("queue: cleared; the empty player offers:\n");
  for (const auto& section : player->emptyState->quickPlayOptions) {
    for (const auto& row : section.contents) std::printf("queue:   %s\n", row.item.value("title", "").c_str());
  }
  printViewTree(player->emptyState);
  snapshotScreen("player-empty");
  player->closePlayer();
  waitFor(world, "the player closed", [&] { return !app.playerOpen; });
  return swiped && !player->emptyState->isHidden();
}

}  // namespace melvo::demo
