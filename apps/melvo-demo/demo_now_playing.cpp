// The demo's play step: the first song the home screen shows is queued and plays for a few
// seconds into the null sink; the lock screen's now-playing info and the media events it
// produced are printed.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "analytics/melvo_analytics.h"
#include "demo_steps.h"
#include "foundation/value_guards.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/data_manager.h"

namespace melvo::demo {
namespace {

using platform::World;

// Plays one song from home through the real play queue and streamer, with the sound sent nowhere,
// and prints what the playback leaves behind. nowPlayingStep finds the song, puts its own media
// backend in the world, then plays, pauses and stops; printInfo reads the now-playing info during
// play and again after the pause, and printMediaEvents reads the analytics database at the end.
// The backend must be in place before the queue starts. A song that does not reach the mark is
// still paused, stopped and reported, and the step returns false.
constexpr double kPlaySeconds = 3.0;

std::string text(const Value& properties, const char* key) {
  const Value* v = Util::get(properties, key);
  if (v == nullptr) return "(none)";
  // Strings are returned bare because dump() would put quotes around them; numbers and other
  // values go through dump(). A missing key gives "(none)".
  return v->is_string() ? v->get<std::string>() : v->dump();
}

void printInfo(World& world) {
  const auto info = world.service<platform::NowPlayingInfoCenter>().nowPlayingInfo();
  if (!info) {
    std::printf("  now playing: (nothing)\n");
    return;
  }
  const Value& p = info->properties;
  std::printf("  now playing: \"%s\" by %s, album \"%s\", duration %s, elapsed %s, rate %s, artwork %s\n",
              text(p, platform::kMediaItemPropertyTitle).c_str(), text(p, platform::kMediaItemPropertyArtist).c_str(),
              text(p, platform::kMediaItemPropertyAlbumTitle).c_str(),
              text(p, platform::kMediaItemPropertyPlaybackDuration).c_str(),
              text(p, platform::kNowPlayingInfoPropertyElapsedPlaybackTime).c_str(),
              text(p, platform::kNowPlayingInfoPropertyPlaybackRate).c_str(), info->artwork ? "set" : "none");
}

// The events are read back from the database file, so the loop is run idle and the analytics
// flushed first; without that, events not yet written would be absent. If the database does not
// open, nothing is printed.
void printMediaEvents(World& world) {
  drivenLoop(world).runUntilIdle();
  MelvoAnalytics::sharedAnalytics().flush();
  const auto path = world.service<platform::Sandbox>().documents() / MelvoAnalytics::kDatabaseFileName;
  auto db = platform::SqliteDatabase::open(path, platform::SqliteDatabase::ReadWrite);
  if (!db) return;
  auto rows = db->prepare("SELECT event FROM stats ORDER BY id");
  while (rows && rows.step() == platform::SqliteStatement::Step::Row) {
    const std::string event = rows.columnText(0).value_or("");
    // rfind with position 0 can match only at the start, so this keeps the events that begin with
    // "iphone:player" and drops one that merely contains it.
    if (event.rfind("iphone:player", 0) == 0) std::printf("  media event: %s\n", event.c_str());
  }
}

}  // namespace

// Searches depth first and returns the first match. A song without an encrypted media address is
// not accepted, though its children are still searched. The pointer leads into the value passed
// in, so the caller must keep that value alive as long as it uses the result.
const Value* findSong(const Value& node) {
  if (node.is_object()) {
    if (Util::checkAndReturnString(Util::get(node, "type")) == "song" &&
        Util::isNonEmptyString(Util::get(Util::get(node, "more_info"), "encrypted_media_url"))) {
      return &node;
    }
    for (const auto& [key, child] : node.items()) {
      if (const Value* found = findSong(child)) return found;
    }
  } else if (node.is_array()) {
    for (const auto& child : node) {
      if (const Value* found = findSong(child)) return found;
    }
  }
  return nullptr;
}

bool nowPlayingStep(World& world) {
  const Value home = DataManager::sharedManager().getHomeData();
  const Value* song = findSong(home);
  if (song == nullptr) {
    std::printf("play: the home screen shows no song\n");
    return false;
  }
  platform::DecodingBackendOptions options;
  options.output = platform::AudioOutput::Null;
  platform::setService<platform::MediaBackend>(world,
                                                   std::make_shared<platform::DecodingMediaBackend>(world, options));

  PlayerLogic& queue = PlayerLogic::singleton();
  queue.playSongs(Value::array({*song}), 0, nullptr, {});
  const bool played = waitFor(world, "the song playing past 3 s", [&] {
    // Both conditions must hold at the same moment: a progress of 3.2 s on a paused song does not
    // count as played.
    return queue.isPlaying() && MelvoStreamer::getInstance().getStreamingProgress() >= kPlaySeconds;
  });
  std::printf("play: \"%s\" from the home screen %s (%.1f s)\n",
              Util::checkAndReturnString(Util::get(*song, "title")).c_str(), played ? "played" : "did not play",
              MelvoStreamer::getInstance().getStreamingProgress());
  printInfo(world);
  // Home with the mini player on the song as it plays (the screen before was a lone scroller).
  if (played) snapshotScreen("playing", MelvoSDKDoorway::doorway().getHomeController());
  queue.pause();
  // Printed a second time between the pause and the stop, so the output shows the info of the same
  // song both playing and paused.
  printInfo(world);
  queue.stopPlayback();
  // Comes after the stop, so that events recorded by the pause and the stop are in the list as
  // well.
  printMediaEvents(world);
  return played;
}

}  // namespace melvo::demo
