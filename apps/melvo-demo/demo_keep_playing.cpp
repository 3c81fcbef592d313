// --keep-playing: after the steps, the home screen's first song plays and autoplay follows it with
// one song after another until Ctrl-C, so the desktop's media controls can be tried on them. The
// sample catalogue's songs are clips of about four seconds (their records give the full length),
// so a new song starts every few seconds. Each start and each silence between songs is printed
// with the seconds since play began (what scripts/soak reads).
//
// SIGINT and SIGTERM are caught from the start of the demo (demo_waits.h): here they end the play
// and the demo ends as after its steps. A second signal ends it at once.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "demo_waits.h"
#include "foundation/value_guards.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/media_controls_bus.h"
#include "platform/runtime/fd_watch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"
#include "service/settings.h"

namespace melvo::demo {

namespace {

// Prints each song's start and each silence while play goes on.
class PlayLog {
 public:
  void look() {
    auto& player = PlayerLogic::singleton();
    const bool playing = player.isPlaying();
    const std::string id = Util::checkAndReturnString(Util::get(player.getNowPlaying(), "id"));
    if (playing && (!playing_ || id != id_)) {
      const std::string title = Util::checkAndReturnString(Util::get(player.getNowPlaying(), "title"));
      std::printf("keep playing: %.2f s: playing %s \"%s\"\n", seconds(), id.c_str(), title.c_str());
      std::fflush(stdout);
    } else if (!playing && playing_) {
      std::printf("keep playing: %.2f s: silent\n", seconds());
      std::fflush(stdout);
    }
    if (!playing && id != id_) {
      std::printf("keep playing: %.2f s: loading %s\n", seconds(), id.c_str());
      std::fflush(stdout);
    }
    playing_ = playing;
    id_ = id;
  }

 private:
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool playing_ = false;
  std::string id_;
};

}  // namespace

bool keepPlaying(platform::World& world) {
  if (stopRequested()) {
    std::printf("keep playing: stopped before play began\n");
    return true;
  }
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

  auto stopOnSignal = platform::DescriptorWatch::watch(
      world, stopSignalDescriptor(), platform::DescriptorWatch::Readable, [&world] { world.mainLoop().stop(); });

  // Where the settings send sound (MELVO_AUDIO_OUTPUT): by default the sound server when one
  // answers, else the null sink at real time.
  platform::setService<platform::MediaBackend>(world, std::make_shared<platform::DecodingMediaBackend>(
      world, platform::decodingBackendOptionsFromSettings(world.service<platform::Configuration>())));
  Settings::singleton().setIsAutoPlay(true);
  PlayerLogic::singleton().playSongs(Value::array({*song}), 0, nullptr, {});
  PlayLog playLog;
  auto looking = platform::Timer::scheduled(world.mainLoop(), 0.05, true, [&playLog](platform::Timer&) { playLog.look(); });
  world.mainLoop().run();

  looking->invalidate();
  stopOnSignal.reset();
  PlayerLogic::singleton().stopPlayback();
  std::printf("keep playing: stopped\n");
  return true;
}

}  // namespace melvo::demo
