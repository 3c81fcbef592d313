// A host that ends while a song loads or plays (returns from main, or ends its World on Ctrl-C):
// the SDK's composition with the decoding backend against the local service, the World built
// and ended as a host does, at every moment of a song's life, into the null sink and into a
// WAV file. The World stops the threads that probe, fetch and decode before it frees the HTTP
// client and the cookie store they use, whichever of them was made first; under the sanitizers
// a thread reaching a freed one stops the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "melvo/localservice/local_service.h"
#include "platform/av/decoding_backend.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "sample_album.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;
using localservice::ScriptedReply;

// Where the host is when it ends.
enum class ExitAt {
  Probing,            // the stream's first request (the asset's keys) waits for its first byte
  BeforeTheFirstByte,  // the item's decoding thread waits for its first reply
  MidBody,            // the item's reply is coming in, slowly
  Playing,
  Paused,
  AfterStopPlayback,
};

const char* exitName(ExitAt at) {
  switch (at) {
    case ExitAt::Probing: return "probing";
    case ExitAt::BeforeTheFirstByte: return "before the first byte";
    case ExitAt::MidBody: return "mid-body";
    case ExitAt::Playing: return "playing";
    case ExitAt::Paused: return "paused";
    case ExitAt::AfterStopPlayback: return "after stopPlayback";
  }
  return "?";
}

// A WAV file whose header gives the sizes its length has: the output was closed when the World
// ended, not cut off.
bool wavHeaderMatchesItsLength(const std::filesystem::path& file, std::string* why) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    *why = "cannot be read";
    return false;
  }
  unsigned char header[44] = {};
  const std::size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got != sizeof header) {
    *why = "shorter than its header";
    return false;
  }
  const auto le32 = [&](int at) {
    return std::uint32_t(header[at]) | std::uint32_t(header[at + 1]) << 8 | std::uint32_t(header[at + 2]) << 16 |
           std::uint32_t(header[at + 3]) << 24;
  };
  const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(file));
  *why = "RIFF " + std::to_string(le32(4)) + ", data " + std::to_string(le32(40)) + ", file " + std::to_string(size);
  return le32(4) == size - 8 && le32(40) == size - 44;
}

class ExitWhilePlayingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    outputs = std::filesystem::temp_directory_path() / ("melvo-exit-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outputs);
  }
  void TearDown() override {
    service.stop();
    std::error_code ignored;
    std::filesystem::remove_all(outputs, ignored);
  }

  // One host: a World with the SDK's composition, the album's first song played, and the World
  // ended at `at`.
  void runOnce(ExitAt at, pf::AudioOutput output, int round) {
    const std::filesystem::path wav = outputs / ("round-" + std::to_string(round) + ".wav");
    const std::string hold = std::string("exit-") + exitName(at) + "-" + std::to_string(round);
    std::string path;
    {
      auto tw = std::make_unique<test::TestWorld>();
      pf::World& world = tw->world();
      // The desktop's controls are no part of this.
      world.service<pf::Configuration>().set(pf::settings::mpris, "0");
      ApiHosts::setApiServerHostName(service.baseUrl());
      installSdk(world);
      // The host's start asks for the queue before any request goes out (as the demo's does):
      // the queue and its streamer are older than the HTTP client and the cookie store, so
      // the World, freeing its services newest first, frees those two before the streamer.
      PlayerLogic::singleton();
      pf::DecodingBackendOptions options;
      options.output = output;
      options.wavPath = wav;
      melvo::test::setService<pf::MediaBackend>(world, std::make_shared<pf::DecodingMediaBackend>(world, options));
      Value songs = test::sampleAlbumSongs(world, service);
      ASSERT_FALSE(songs.empty());
      songs.erase(songs.begin() + 1, songs.end());
      Settings::singleton().setIsAutoPlay(false);
      const std::string url =
          MelvoStreamer::getInstance().getBitrateUrlFromSong(UserData::getUserSelectedBitrate(), songs[0]);
      ASSERT_EQ(url.rfind(service.baseUrl(), 0), 0u) << url;
      path = url.substr(service.baseUrl().size());
      // The asset's probe reads the stream first, then the item's decoding thread.
      std::size_t requestsBeforeExit = 0;
      switch (at) {
        case ExitAt::Probing:
          service.script(path, ScriptedReply{}.holdUntil(hold).always());
          requestsBeforeExit = 1;
          break;
        case ExitAt::BeforeTheFirstByte:
          service.script(path, ScriptedReply{});
          service.script(path, ScriptedReply{}.holdUntil(hold).always());
          requestsBeforeExit = 2;
          break;
        case ExitAt::MidBody:
          service.script(path, ScriptedReply{});
          service.script(path, ScriptedReply::slow(2048).always());
          requestsBeforeExit = 2;
          break;
        default:
          break;
      }
      service.clearRequests();
      PlayerLogic& queue = PlayerLogic::singleton();
      queue.playSongs(songs, 0, nullptr, {});
      const auto waitFor = [&](const std::function<bool()>& condition) {
        return drivenLoop(world).runUntil(condition, std::chrono::seconds(30));
      };
      if (requestsBeforeExit > 0) {
        ASSERT_TRUE(waitFor([&] { return service.requestsFor(path).size() >= requestsBeforeExit; }));
      } else {
        ASSERT_TRUE(waitFor([&] { return queue.isPlaying() && MelvoStreamer::getInstance().getStreamingProgress() > 0; }));
      }
      if (at == ExitAt::Paused) {
        queue.pause();
        ASSERT_TRUE(waitFor([&] { return queue.isPaused(); }));
      } else if (at == ExitAt::AfterStopPlayback) {
        queue.stopPlayback();
      }
      // The host ends here, its song where it is.
    }
    service.release(hold);
    service.clearScripts(path);
    std::string why;
    std::error_code missing;
    if (std::filesystem::exists(wav, missing)) {
      EXPECT_TRUE(wavHeaderMatchesItsLength(wav, &why)) << why;
    }
  }

  localservice::LocalService service;
  std::filesystem::path outputs;
};

TEST_F(ExitWhilePlayingTest, AHostEndingAtAnyMomentOfASongEndsCleanly) {
  constexpr int kRounds = 6;
  const ExitAt exits[] = {ExitAt::Probing, ExitAt::BeforeTheFirstByte, ExitAt::MidBody,
                          ExitAt::Playing, ExitAt::Paused,            ExitAt::AfterStopPlayback};
  int round = 0;
  for (const pf::AudioOutput output : {pf::AudioOutput::Null, pf::AudioOutput::WavFile}) {
    for (const ExitAt at : exits) {
      for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(std::string(exitName(at)) + (output == pf::AudioOutput::Null ? ", null sink" : ", WAV file") +
                     ", run " + std::to_string(i + 1));
        runOnce(at, output, ++round);
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace melvo
