// A downloaded song's artwork in the SDK's composition against the local service: the first
// time the song plays online its artwork is saved beside its file, and from then on the lock
// screen shows that picture without the network and without the image caches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/value_guards.h"
#include "library/cached_song_db.h"
#include "library/download_manager.h"
#include "melvo/localservice/local_service.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/av/simulated_backend.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/ui/image_loader.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "playback/streamer_audio_session.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "sample_album.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;

class DownloadedArtworkTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    installSdk(world());
  }
  void TearDown() override {
    PlayerLogic::singleton().stopPlayback();
    service.stop();
  }

  // The song's file in the song cache, playing on the simulated backend of this start.
  void fileOf(const std::string& id) {
    pf::SimulatedMedia media;
    media.duration = 30;
    world().service<pf::SimulatedMediaRegistry>().add(
        "file://" + pf::Sandbox::current().root().string() + MelvoStreamer::kSongCacheFolder + id + ".mp3", media);
  }
  void play(const Value& song) {
    PlayerLogic::singleton().playSongs(Value::array({song}), 0, nullptr, {});
    world().runUntilIdle();
  }
  Value stored(const std::string& id) { return CachedSongDB::cachedSongDBSingleton().getSingleSong(id); }
  pf::ImagePtr lockScreenArtwork() {
    auto info = pf::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    return info && info->artwork ? info->artwork->imageWithSize({320, 320}) : nullptr;
  }

  localservice::LocalService service;
};

TEST_F(DownloadedArtworkTest, PlayedOnceOnlineTheSongShowsItsSavedArtworkOffline) {
  const Value songs = test::sampleAlbumSongs(world(), service);
  ASSERT_FALSE(songs.empty());
  const Value& song = songs[0];
  const std::string id = song.value("id", "");
  fileOf(id);
  auto& downloads = CachedSongDB::cachedSongDBSingleton();
  ASSERT_TRUE(downloads.storeToDB(song, ""));
  downloads.updateCachePathAndState(id, CacheState::Cached, id + ".mp3");
  ASSERT_EQ(stored(id).value("localimagepath", ""), CachedSongDB::kNoLocalImage);

  play(song);
  ASSERT_TRUE(world().runUntil([&] { return DownloadManager::hasSavedArtwork(stored(id)); }, std::chrono::seconds(30)))
      << "the artwork of the downloaded song was never saved";
  const auto folder = pf::Sandbox::current().documents() / DownloadManager::kArtworkFolder;
  const auto saved = pf::ImageCodec::decodeFile((folder / stored(id).value("localimagepath", "")).string()).image;
  ASSERT_TRUE(saved);

  // Offline, after a start whose image caches the system emptied.
  PlayerLogic::singleton().stopPlayback();
  service.stop();
  tw.restart();
  installSdk(world());
  pf::ImageLoader::shared().clearDiskCache();
  fileOf(id);
  play(song);
  const pf::ImagePtr shown = lockScreenArtwork();
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->name(), StreamerAudioSession::kDefaultArtworkImage);
  EXPECT_EQ(shown->pixelWidth(), saved->pixelWidth());
  EXPECT_EQ(shown->pixelColor(shown->pixelWidth() / 2, shown->pixelHeight() / 2),
            saved->pixelColor(saved->pixelWidth() / 2, saved->pixelHeight() / 2));
}

}  // namespace
}  // namespace melvo
