// The demo's lyrics step: the song with lyrics plays, the full player opens from the bar, a tap
// on the snippet strip opens the lyrics sheet, and the line highlighted at 13, 26 and 31 s of
// playback is printed (the sheet pictured with --snapshot).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "content/display_texts.h"
#include "lyrics/lyrics_rows.h"
#include "lyrics/lyrics_view.h"
#include "platform/runtime/world.h"
#include "platform/ui/control.h"
#include "player_ui/buffer_slider.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

constexpr const char* kLyricsDemoSong = "Hb4Wn8Ry";

// The home screen's record of the song (with its stream address), or nullptr.
const Value* findLyricsSong(const Value& node) {
  if (node.is_object()) {
    if (node.value("id", "") == kLyricsDemoSong && node.value("type", "") == "song") return &node;
    for (const auto& [key, child] : node.items()) {
      if (const Value* found = findLyricsSong(child)) return found;
    }
  } else if (node.is_array()) {
    for (const auto& child : node) {
      if (const Value* found = findLyricsSong(child)) return found;
    }
  }
  return nullptr;
}

std::string highlightedLyricsLine(const LyricsView& panel) {
  if (panel.tableIndex < 0 || panel.lyricsData.empty()) return "(none)";
  const auto row = static_cast<std::size_t>(panel.tableIndex);
  return row < panel.lyricsData[0].size() ? "\"" + panel.lyricsData[0][row]->content + "\"" : "(none)";
}

}  // namespace

bool lyricsStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto bar = std::dynamic_pointer_cast<MiniPlayer>(app.getMiniPlayer());
  const Value home = DataManager::sharedManager().getHomeData();
  const Value* song = findLyricsSong(home);
  if (song == nullptr) {
    std::printf("lyrics: the home screen does not show %s\n", kLyricsDemoSong);
    return false;
  }
  PlayerLogic& queue = PlayerLogic::singleton();
  // The clip lasts seconds: left playing, it could end while the waits below run, and the next
  // song's sheet would be the one read. Paused once it plays, the song stays.
  queue.playSongs(Value::array({*song}), 0, nullptr, {});
  if (!bar || !holdItem(world, kLyricsDemoSong, "the song with lyrics")) {
    std::printf("lyrics: %s did not start and pause\n", kLyricsDemoSong);
    return false;
  }
  if (!app.getCurrentNC()) app.setCurrentNC(app.getHomeNavigationController());
  showInWindow(app.getHomeViewController());
  bar->tap->sendActions(platform::kControlEventTouchUpInside);
  waitFor(world, "the player opened from the bar", [&] { return app.playerOpen; });
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(app.getPlayerVC());
  auto strip = player ? std::dynamic_pointer_cast<LyricsPreview>(player->lyricsPreview) : nullptr;
  auto panel = player ? std::dynamic_pointer_cast<LyricsView>(player->lyricsView) : nullptr;
  if (!strip || !panel || strip->isHidden()) {
    std::printf("lyrics: the player shows no snippet strip\n");
    return false;
  }
  std::printf("lyrics: the strip reads \"%s\" / \"%s\"\n", strip->snippet->text().c_str(), strip->more->text().c_str());
  strip->tap->sendActions(platform::kControlEventTouchUpInside);
  const bool loaded = waitFor(world, "the lyrics or their error", [&] {
    return !panel->lyricsData.empty() || (panel->errorState && !panel->errorState->isHidden());
  });
  if (!loaded || panel->lyricsData.empty()) {
    std::printf("lyrics: the lyrics did not load\n");
    return false;
  }
  std::printf("lyrics: the sheet of \"%s\" is %s with %zu lines\n", panel->headerView->snippet->text().c_str(),
              panel->isViewOpen() ? "open" : "closed", panel->lyricsData[0].size());
  // The song's stream is a clip of a few seconds, shorter than its lyrics: the times are given
  // to the controls as the engine's progress tick gives them (the scrubber and its labels, then
  // the open sheet through the player), within the song's own duration.
  const double duration = static_cast<double>(MediaUtil_n::getTrackTime(queue.getNowPlaying()));
  auto controls = player->controls;
  if (!controls) {
    std::printf("lyrics: the player has no controls\n");
    return false;
  }
  for (const double t : {13.0, 26.0, 31.0}) {
    controls->slider->setmaxvalueWithMaxvalue(static_cast<float>(duration));
    controls->updateTimecode(t, duration);
    controls->updateProgressSlider(t, duration, duration);
    std::printf("lyrics: at %.0f s the highlighted line is %s\n", t, highlightedLyricsLine(*panel).c_str());
  }
  printViewTree(panel);
  snapshotScreen("lyrics");
  panel->handleHeaderTap();
  waitUntilSettled(world);
  player->closePlayer();
  waitFor(world, "the player closed", [&] { return !app.playerOpen; });
  // The song stays queued, paused: the last play of a whole run, the queue a second run on the
  // same sandbox brings back and says so.
  drivenLoop(world).runUntilIdle();
  return panel->tableIndex == 3;
}

}  // namespace melvo::demo
