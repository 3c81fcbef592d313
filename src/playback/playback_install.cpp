#include "playback/playback_install.h"

#include <memory>

#include "analytics/media_events.h"
#include "content/display_context.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "playback/queue_history_manager.h"
#include "playback/queue_refresh.h"
#include "service/app_data_ports.h"
#include "service/launch_ports.h"

namespace melvo {
namespace {

// The media-event logger's view of the play queue. The queue is created on first question, not
// at start-up, so a host that never plays pays nothing for it.
class PlayerLogicEvents final : public PlayerLogicPort {
 public:
  bool isEmpty() override { return player().isEmpty(); }
  Value nowPlaying() override { return player().getNowPlaying(); }
  int playerMode() override { return player().playerMode(); }
  int playerContentMode() override { return player().playerContentMode(); }
  bool isShuffle() override { return player().isShuffle(); }
  bool isAutoplay() override { return player().isAutoplay(); }
  unsigned podcastSpeed() override { return player().podcastSpeed(); }
  Value libraryContext() override { return player().libraryContext(); }
  Value radioStation() override { return player().radioStation(); }
  int radioModeFor(const Value& station) override { return PlayerLogic::radioModeFor(station); }
  Value globalParams() override { return player().globalParams(); }
  void setGlobalParams(Value params) override { player().setGlobalParams(std::move(params)); }
  Value getThirdPartyVideosExtraData() override { return player().getThirdPartyVideosExtraData(); }
  std::string getCurrentAudioQuality() override {
    return std::to_string(MelvoStreamer::getInstance().getCurrentAudioQuality());
  }
  std::string getCurrentlyAudioFormat() override { return MelvoStreamer::getInstance().getCurrentlyAudioFormat(); }

 private:
  static PlayerLogic& player() { return PlayerLogic::singleton(); }
};

class NowPlayingClip final : public NowPlayingClipPort {
 public:
  Value getThirdPartyVideosExtraData() override { return PlayerLogic::singleton().getThirdPartyVideosExtraData(); }
};

// The start-up's and the log-out's view of the queue: the keep-listening cards of the stored
// queues and the reset of the play queue.
class PlaybackSession final : public PlaybackSessionPort {
 public:
  Value getRecentlyPlayedEntries() override {
    Value entries = Value::array();
    for (const auto& card : QueueHistoryManager::getSingleton().getRecentlyPlayedEntries()) {
      if (!card.empty()) entries.push_back(card.data);
    }
    return entries;
  }
  void resetOnLogOut() override { PlayerLogic::singleton().resetOnLogOut(); }
};

// The connection's comings and goings, as the reachability handling reports them.
class StreamerConnection final : public StreamerPort {
 public:
  void resetSongAfterConnLost() override { MelvoStreamer::getInstance().resetSongAfterConnLost(); }
  void restartSongAfterConnLost() override { MelvoStreamer::getInstance().restartSongAfterConnLost(); }
  void setConnLostTime() override { MelvoStreamer::getInstance().setConnLostTime(); }
};

}  // namespace

void installPlayback(platform::World& world) {
  platform::setService<PlayerLogicPort>(world, std::make_shared<PlayerLogicEvents>());
  platform::setService<NowPlayingClipPort>(world, std::make_shared<NowPlayingClip>());
  platform::setService<PlaybackSessionPort>(world, std::make_shared<PlaybackSession>());
  platform::setService<StreamerPort>(world, std::make_shared<StreamerConnection>());
  platform::setService<VideoRefreshQueuePort>(world, std::make_shared<PlayerQueueVideoRefresh>());
}

}  // namespace melvo
