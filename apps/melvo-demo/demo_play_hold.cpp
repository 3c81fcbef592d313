// Holding what a step pictures or asks about: the sample catalogue's songs and videos are clips of
// a few seconds, and autoplay follows the last one with something else, so an item left playing
// while a step takes its pictures would end and give way on a machine slow enough. A step that
// needs an item on show pauses it as soon as its stream plays.
#include <cstdio>
#include <string>

#include "content/module_sections.h"
#include "demo_steps.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"

namespace melvo::demo {

bool holdItem(platform::World& world, const std::string& id, const std::string& what) {
  PlayerLogic& queue = PlayerLogic::singleton();
  const auto onItem = [&] { return MediaUtil_n::idFor(queue.getNowPlaying()) == id; };
  // A pause while the item's stream still loads stops the load instead, and the stream starts
  // once it is ready: only a pause of the stream that plays holds. So it is asked again until one
  // does (each time the stream plays), not after a time.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!waitFor(world, what + " playing", [&] { return onItem() && queue.isPlaying(); })) return false;
    queue.pause();
    if (!waitFor(world, what + " paused", [&] { return !queue.isPlaying() && !queue.isBuffering(); })) return false;
    if (onItem() && queue.isPaused() && !queue.streamer().mediaObjectUpdating) return true;
  }
  std::printf("hold: %s did not stay paused\n", what.c_str());
  return false;
}

}  // namespace melvo::demo
