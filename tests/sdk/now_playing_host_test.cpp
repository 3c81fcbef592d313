// A host program against the local service with the real media backend and the null sink: the
// SDK's composition plays a queue of three songs of a sample album to its end while the lock
// screen's commands pause, resume and skip. The null sink keeps to the World's virtual clock, so
// a song plays only as far as the test moves the time on (a song of the sample album lasts 4 s:
// taken as fast as it was decoded, it could end before the pause came).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/value_guards.h"
#include "melvo/localservice/local_service.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/av/remote_command_center.h"
#include "platform/net/http_client.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "sdk/install_sdk.h"
#include "sdk/now_playing_details.h"
#include "service/api_url.h"
#include "service/settings.h"
#include "sample_album.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;

class NowPlayingHostTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    installSdk(world());
    pf::DecodingBackendOptions options;
    options.output = pf::AudioOutput::Null;
    options.nullSinkRealTime = true;
    // The decoding thread looks at the virtual clock again after a moment of real time.
    options.nullSinkClock = {[&w = world()] { return w.clock().monotonic(); },
                             [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }};
    world().setService<pf::MediaBackend>(std::make_shared<pf::DecodingMediaBackend>(world(), options));
  }
  void TearDown() override {
    PlayerLogic::singleton().stopPlayback();
    service.stop();
  }

  Value albumSongs() { return test::sampleAlbumSongs(world(), service); }
  std::string playing() { return PlayerLogic::singleton().getNowPlaying().value("id", std::string()); }
  bool waitFor(const std::function<bool()>& condition) { return world().runUntil(condition, std::chrono::seconds(30)); }
  // Moves the virtual clock on in steps of a quarter second until `condition` holds (the songs
  // play meanwhile); false when it does not within 30 s of real time.
  bool playUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!world().runUntil(condition, std::chrono::milliseconds(20))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      world().advance(0.25);
    }
    return true;
  }

  localservice::LocalService service;
};

TEST_F(NowPlayingHostTest, AQueuePlaysToItsEndWhileTheLockScreenPausesResumesAndSkips) {
  Value songs = albumSongs();
  ASSERT_GE(songs.size(), 3u);
  songs.erase(songs.begin() + 3, songs.end());
  std::vector<std::string> started;
  auto token = world().notifications().addObserver(PlayerLogic::kTrackChange, nullptr,
                                                   [&](const pf::Notification&) {
                                                     if (!playing().empty()) started.push_back(playing());
                                                   });
  // Without autoplay the queue ends with its last song instead of continuing as a station.
  Settings::singleton().setIsAutoPlay(false);
  PlayerLogic& queue = PlayerLogic::singleton();
  auto& commands = world().service<pf::RemoteCommandCenter>();
  EXPECT_FALSE(nowPlayingDetails()) << "nothing plays yet";
  queue.playSongs(songs, 0, nullptr, {});
  ASSERT_TRUE(waitFor([&] { return queue.isPlaying(); }));

  EXPECT_EQ(commands.pauseCommand().fire(), std::vector<pf::RemoteCommandHandlerStatus>{pf::RemoteCommandHandlerStatusSuccess});
  EXPECT_TRUE(queue.isPaused());
  const auto info = world().service<pf::NowPlayingInfoCenter>().nowPlayingInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->properties[pf::kMediaItemPropertyTitle], songs[0]["title"]);
  EXPECT_EQ(info->properties[pf::kNowPlayingInfoPropertyPlaybackRate], 0);
  // What a host reads of it (include/melvo/now_playing.h): paused, the position holds.
  const auto details = nowPlayingDetails();
  ASSERT_TRUE(details);
  EXPECT_EQ(details->title, songs[0]["title"]);
  EXPECT_EQ(details->album, info->properties[pf::kMediaItemPropertyAlbumTitle]);
  EXPECT_EQ(details->duration, pf::NowPlayingInfoCenter::numberOf(songs[0]["more_info"], "duration"));
  EXPECT_GT(details->duration, 0);
  EXPECT_EQ(details->rate, 0);
  EXPECT_EQ(details->position, details->elapsed);
  world().advance(2);
  EXPECT_EQ(nowPlayingDetails()->position, details->position);

  EXPECT_EQ(commands.playCommand().fire(), std::vector<pf::RemoteCommandHandlerStatus>{pf::RemoteCommandHandlerStatusSuccess});
  ASSERT_TRUE(waitFor([&] { return queue.isPlaying(); }));
  EXPECT_EQ(commands.nextTrackCommand().fire(), std::vector<pf::RemoteCommandHandlerStatus>{pf::RemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(playing(), songs[1]["id"]);

  // The second and third play through; the last one stays the now-playing item.
  ASSERT_TRUE(playUntil([&] {
    return playing() == songs[2]["id"].get<std::string>() &&
           MelvoStreamer::getInstance().getStreamerState() == StreamerStateStopped;
  }));
  EXPECT_EQ(started, (std::vector<std::string>{songs[0]["id"], songs[1]["id"], songs[2]["id"]}));
  EXPECT_EQ(world().service<pf::NowPlayingInfoCenter>().nowPlayingInfo()->properties[pf::kMediaItemPropertyTitle],
            songs[2]["title"]);
}

}  // namespace
}  // namespace melvo
