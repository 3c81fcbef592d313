// --keep-playing: after the steps, the home screen's first song plays and autoplay follows it with
// one song after another until Ctrl-C, so the desktop's media controls can be tried on them. The
// sample catalogue's songs are clips of about four seconds (their records give the full length),
// so a new song starts every few seconds.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/media_controls_bus.h"
#include "platform/runtime/fd_watch.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"
#include "service/settings.h"

namespace melvo::demo {

namespace {

int keepPlayingSignalPipe[2] = {-1, -1};

void onKeepPlayingSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(keepPlayingSignalPipe[1], &byte, 1);
}

}  // namespace

bool keepPlaying(platform::World& world) {
  const Value home = DataManager::sharedManager().getHomeData();
  const Value* song = findSong(home);
  if (song == nullptr) {
    std::printf("keep playing: the home screen shows no song\n");
    return false;
  }
  if (auto* controls = world.find<platform::MediaControlsBus>()) {
    // playerctl names a player without the interface's prefix.
    const std::string& name = controls->busName();
    const std::string prefix = "org.mpris.MediaPlayer2.";
    const std::string player = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
    std::printf("keep playing: desktop media controls on the session bus as %s\n", name.c_str());
    std::printf("              try: playerctl -p %s metadata   (or play-pause, next, position 2)\n", player.c_str());
    std::printf("              the songs are clips of about 4 s: autoplay starts a new one every few seconds\n");
  } else {
    std::printf("keep playing: no desktop media controls (no session bus, or MELVO_MPRIS=0)\n");
  }
  std::printf("keep playing: Ctrl-C ends the demo\n");
  std::fflush(stdout);

  if (::pipe2(keepPlayingSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto stopOnSignal = platform::DescriptorWatch::watch(world, keepPlayingSignalPipe[0], platform::DescriptorWatch::Readable,
                                                       [&world] { world.mainLoop().stop(); });
  auto* previousInt = std::signal(SIGINT, onKeepPlayingSignal);
  auto* previousTerm = std::signal(SIGTERM, onKeepPlayingSignal);

  // The sound server when one answers, else the null sink at real time.
  world.setService<platform::MediaBackend>(std::make_shared<platform::DecodingMediaBackend>(world));
  Settings::singleton().setIsAutoPlay(true);
  PlayerLogic::singleton().playSongs(Value::array({*song}), 0, nullptr, {});
  world.mainLoop().run();

  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  stopOnSignal.reset();
  PlayerLogic::singleton().stopPlayback();
  ::close(keepPlayingSignalPipe[0]);
  ::close(keepPlayingSignalPipe[1]);
  std::printf("keep playing: stopped\n");
  return true;
}

}  // namespace melvo::demo
