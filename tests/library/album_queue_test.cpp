// A tap on a song of a long album page, through the real downloaded-song store: the queue holds
// the album's songs in order, each carrying the tap's tracking sources, and the songs that
// finished downloading are queued as their stored records.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analytics/tracking_dict.h"
#include "content/content_install.h"
#include "foundation/ciphers.h"
#include "foundation/view_type.h"
#include "library/cached_song_db.h"
#include "library/library_fixture.h"
#include "library/library_install.h"
#include "platform/av/simulated_backend.h"
#include "platform/storage/sandbox.h"
#include "playback/melvo_streamer.h"
#include "playback/fake_play_screen.h"
#include "playback/playback_install.h"
#include "playback/player_logic.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

constexpr int kAlbumSize = 3000;

std::string songId(int index) { return "g" + std::to_string(index); }

std::string streamOf(int index) { return "http://127.0.0.1:1/media/" + songId(index) + ".mp3"; }

Value albumSong(int index) {
  Value s = songRecord(songId(index), "Track " + std::to_string(index));
  s["more_info"]["rights"] = {{"code", "0"}, {"cacheable", "true"}};
  s["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(streamOf(index));
  return s;
}

struct AlbumTap {
  const char* name;
  std::set<int> finished;  // downloaded in full: queued as the stored record
  std::set<int> pending;   // stored but still downloading: queued as the album's record
  int tapped;
  Value tracking;
};

class AlbumQueueTest : public WorldTest {
 protected:
  void SetUp() override {
    installContent(world());
    installPlayback(world());
    installLibrary(world());
  }

  // The stored record carries a title of its own, so the queue shows which record it took.
  void store(int index, int state) {
    Value saved = albumSong(index);
    saved["title"] = "Saved " + std::to_string(index);
    auto& downloads = CachedSongDB::cachedSongDBSingleton();
    downloads.storeToDB(saved, songId(index) + ".mp3");
    downloads.updateCacheState(songId(index), state);
  }
};

TEST_F(AlbumQueueTest, TheQueueHoldsTheAlbumInOrderWithStoredRecordsAndTrackingSources) {
  const Value sources{{tracking_keys::kTopSrc, {{"screen", "album"}}},
                      {tracking_keys::kMidSrc, {{"section", "list"}}},
                      {tracking_keys::kBotSrc, {{"position", "1"}}}};
  const std::vector<AlbumTap> cases = {
      {"downloads at the start, the middle and the end; one still downloading", {0, 1499, kAlbumSize - 1}, {10}, 5,
       sources},
      {"the tapped song is downloaded: it plays its stored record", {1499}, {}, 1499, sources},
      {"nothing downloaded; only the sources of the tracking dictionary are added", {}, {7},
       0, Value{{tracking_keys::kTopSrc, {{"screen", "album"}}}, {"page", "album"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CachedSongDB::cachedSongDBSingleton().purgeDB();
    for (int i : c.finished) store(i, CacheState::Cached);
    for (int i : c.pending) store(i, 1);
    // The tapped song plays on the simulated backend, from its stream or its saved file.
    platform::SimulatedMedia media;
    media.duration = 30;
    auto& registry = world().service<platform::SimulatedMediaRegistry>();
    registry.add(streamOf(c.tapped), media);
    registry.add("file://" + platform::Sandbox::current().root().string() + MelvoStreamer::kSongCacheFolder +
                     songId(c.tapped) + ".mp3",
                 media);
    world().runUntilIdle();

    Value list = Value::array();
    for (int i = 0; i < kAlbumSize; ++i) list.push_back(albumSong(i));
    auto page = FakePlayScreen::make(ViewType::AlbumPage);
    page->album = Value{{"id", "al1"}, {"title", "Long Album"}, {"type", "album"}, {"list", list}};
    PlayerLogic::singleton().contextualPlay(list[c.tapped], 0, page, &c.tracking);
    world().runUntilIdle();

    const Value queue = PlayerLogic::singleton().getFullQueue();
    ASSERT_EQ(queue.size(), static_cast<std::size_t>(kAlbumSize));
    for (int i = 0; i < kAlbumSize; ++i) {
      const Value& item = queue[i];
      ASSERT_EQ(item.value("id", ""), songId(i)) << "at " << i;
      const bool stored = c.finished.count(i) != 0;
      EXPECT_EQ(item.value("title", ""), (stored ? "Saved " : "Track ") + std::to_string(i)) << "at " << i;
      for (const char* key : {tracking_keys::kTopSrc, tracking_keys::kMidSrc, tracking_keys::kBotSrc}) {
        if (c.tracking.contains(key)) {
          EXPECT_EQ(item.contains(key) ? item[key] : Value(), c.tracking[key]) << key << " at " << i;
        } else {
          EXPECT_FALSE(item.contains(key)) << key << " at " << i;
        }
      }
      EXPECT_FALSE(item.contains("page")) << "at " << i;
    }
    const Value playing = PlayerLogic::singleton().getNowPlaying();
    EXPECT_EQ(playing.value("id", ""), songId(c.tapped));
    EXPECT_EQ(playing.value("title", ""),
              (c.finished.count(c.tapped) != 0 ? "Saved " : "Track ") + std::to_string(c.tapped));
  }
}

}  // namespace
}  // namespace melvo::test
