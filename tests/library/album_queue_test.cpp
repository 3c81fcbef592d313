// A tap on a song of a long album page, through the real downloaded-song store: the queue holds
// the album's songs in order, each carrying the tap's tracking sources, and the songs that
// finished downloading are queued as their stored records. A page that holds its list packed
// has the queue built on workers: the same queue, and a newer tap, edit or play made while it is
// built wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analytics/tracking_dict.h"
#include "content/content_install.h"
#include "content/media_util.h"
#include "foundation/ciphers.h"
#include "foundation/packed_list.h"
#include "foundation/view_type.h"
#include "library/cached_song_db.h"
#include "library/library_fixture.h"
#include "library/library_install.h"
#include "platform/av/simulated_backend.h"
#include "platform/storage/sandbox.h"
#include "playback/melvo_streamer.h"
#include "playback/fake_play_screen.h"
#include "playback/history_object.h"
#include "playback/item_play_dispatch.h"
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

Value albumSongs(int count, int from = 0) {
  Value list = Value::array();
  for (int i = from; i < from + count; ++i) list.push_back(albumSong(i));
  return list;
}

// An album page holding `songs`: as the array the reply gave, or packed (a long list).
std::shared_ptr<FakePlayScreen> albumPage(const Value& songs, bool packed, const std::string& id = "al1") {
  auto page = FakePlayScreen::make(ViewType::AlbumPage);
  page->album = Value{{"id", id}, {"title", "Album " + id}, {"type", "album"}, {"list", songs}};
  page->details = page->album;
  if (packed) page->details["list"] = packed_list::pack(songs);
  return page;
}

// Everything a play leaves of the queue: both lists record by record, what plays, the queue's
// history entry and the queue as saved and read back.
struct QueueState {
  Value original;
  Value upcoming;
  Value playing;
  std::uint64_t currentIndex = 0;
  bool onlyPodcasts = false;
  Value entry;
  Value restored;

  static QueueState now() {
    auto& player = PlayerLogic::singleton();
    QueueState state{player.getFullQueue(),   player.getCurrentQueue(), player.getNowPlaying(),
                     player.currentIndex(),   player.isOnlyPodcasts(),  HistoryObject::getPlayerHistoryObject()->convertToDict(),
                     Value::array()};
    for (const auto& item : stored_queue::restore().originalQueue) state.restored.push_back(*item);
    return state;
  }
};

void expectSame(const QueueState& packed, const QueueState& array) {
  ASSERT_EQ(packed.original.size(), array.original.size());
  for (std::size_t i = 0; i < array.original.size(); ++i) {
    ASSERT_EQ(packed.original[i], array.original[i]) << "unshuffled item " << i;
  }
  EXPECT_EQ(packed.upcoming, array.upcoming);
  EXPECT_EQ(packed.playing, array.playing);
  EXPECT_EQ(packed.currentIndex, array.currentIndex);
  EXPECT_EQ(packed.onlyPodcasts, array.onlyPodcasts);
  EXPECT_EQ(packed.entry, array.entry);
  EXPECT_EQ(packed.restored, array.restored);
}

class AlbumQueueTest : public WorldTest {
 protected:
  void SetUp() override {
    installContent(world());
    installPlayback(world());
    installLibrary(world());
  }

  // The songs' streams play on the simulated backend (a song that cannot play is passed over).
  void playable(const std::vector<int>& indexes) {
    platform::SimulatedMedia media;
    media.duration = 30;
    auto& registry = world().service<platform::SimulatedMediaRegistry>();
    for (int i : indexes) registry.add(streamOf(i), media);
  }
  void playableAlbum() {
    std::vector<int> all;
    for (int i = 0; i < kAlbumSize; ++i) all.push_back(i);
    playable(all);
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

    const Value list = albumSongs(kAlbumSize);
    std::vector<QueueState> states;
    for (const bool packed : {false, true}) {
      SCOPED_TRACE(packed ? "the page holds the list packed" : "the page holds the list as an array");
      auto& player = PlayerLogic::singleton();
      player.clearQueueAndSave(false);
      world().runUntilIdle();
      player.contextualPlay(list[c.tapped], 0, albumPage(list, packed), &c.tracking);
      world().runUntilIdle();

      const Value queue = player.getFullQueue();
      ASSERT_EQ(queue.size(), static_cast<std::size_t>(kAlbumSize));
      for (int i = 0; i < kAlbumSize; ++i) {
        const Value& item = queue[i];
        ASSERT_EQ(item.value("id", ""), songId(i)) << "at " << i;
        const bool stored = c.finished.count(i) != 0;
        EXPECT_EQ(item.value("title", ""), (stored ? "Saved " : "Track ") + std::to_string(i)) << "at " << i;
        EXPECT_EQ(item.value(PlayerLogic::kOriginalIndexKey, -1), i);
        for (const char* key : {tracking_keys::kTopSrc, tracking_keys::kMidSrc, tracking_keys::kBotSrc}) {
          if (c.tracking.contains(key)) {
            EXPECT_EQ(item.contains(key) ? item[key] : Value(), c.tracking[key]) << key << " at " << i;
          } else {
            EXPECT_FALSE(item.contains(key)) << key << " at " << i;
          }
        }
        EXPECT_FALSE(item.contains("page")) << "at " << i;
      }
      const Value playing = player.getNowPlaying();
      EXPECT_EQ(playing.value("id", ""), songId(c.tapped));
      EXPECT_EQ(playing.value("title", ""),
                (c.finished.count(c.tapped) != 0 ? "Saved " : "Track ") + std::to_string(c.tapped));
      states.push_back(QueueState::now());
    }
    expectSame(states[1], states[0]);
  }
}

// The album's own play (its header's button) of a list held packed queues what the play of the
// album record with its list unpacked queues.
TEST_F(AlbumQueueTest, TheWholeAlbumPlaysTheSameFromAPackedList) {
  playableAlbum();
  store(3, CacheState::Cached);
  const Value tracking{{tracking_keys::kTopSrc, {{"screen", "album"}}},
                       {tracking_keys::kBotSrc, {{"entity_id", "header_play"}}}};
  const Value list = albumSongs(kAlbumSize);
  std::vector<QueueState> states;
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "array");
    auto& player = PlayerLogic::singleton();
    player.clearQueueAndSave(false);
    world().runUntilIdle();
    auto page = albumPage(list, packed);
    if (packed) {
      MediaUtil_n::playPackedAlbum(page, &tracking);
    } else {
      MediaUtil_n::play(page->album, MediaTypes::Album, &tracking, page);
    }
    world().runUntilIdle();
    ASSERT_EQ(player.getFullQueue().size(), static_cast<std::size_t>(kAlbumSize));
    EXPECT_EQ(player.getNowPlaying().value("id", ""), songId(0));
    EXPECT_EQ(player.getFullQueue()[3].value("title", ""), "Saved 3");
    states.push_back(QueueState::now());
  }
  expectSame(states[1], states[0]);
}

// What the user does while a packed album's queue is being built wins over it: the late list
// is dropped. The tap comes first; the other action before the World runs the workers' steps.
TEST_F(AlbumQueueTest, WhatComesWhileAPackedAlbumIsQueuedWins) {
  struct Meanwhile {
    const char* name;
    std::function<void(PlayerLogic&)> act;
    int queued;                 // songs queued in the end
    std::string playing;        // the song playing in the end
  };
  playableAlbum();
  playable({100000, 100001, 100002, 200000, 300000});
  const Value shortAlbum = albumSongs(3, 100000);
  const std::vector<Meanwhile> cases = {
      {"a tap on a song of another album",
       [&](PlayerLogic& p) { p.contextualPlay(shortAlbum[1], 0, albumPage(shortAlbum, false, "al2"), nullptr); }, 3,
       songId(100001)},
      {"a second tap on the same packed album: the second song plays",
       [&](PlayerLogic& p) { p.contextualPlay(albumSong(7), 0, albumPage(albumSongs(kAlbumSize), true), nullptr); },
       kAlbumSize, songId(7)},
      {"a list played directly", [&](PlayerLogic& p) { p.directPlay(shortAlbum, 2, nullptr); }, 3, songId(100002)},
      {"a song added to the queue (the song that played before plays on)",
       [&](PlayerLogic& p) { p.addToQueue(Value::array({albumSong(200000)})); }, 2, songId(300000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& player = PlayerLogic::singleton();
    player.clearQueueAndSave(false);
    player.directPlay(Value::array({albumSong(300000)}), 0, nullptr);
    world().runUntilIdle();
    ASSERT_EQ(player.getNowPlaying().value("id", ""), songId(300000));

    const Value list = albumSongs(kAlbumSize);
    player.contextualPlay(list[5], 0, albumPage(list, true), nullptr);
    c.act(player);
    world().runUntilIdle();
    EXPECT_EQ(player.getFullQueue().size(), static_cast<std::size_t>(c.queued));
    EXPECT_EQ(player.getNowPlaying().value("id", ""), c.playing);
  }
}

// The page may be left (and its record let go of) before the list is ready: the tapped song
// still plays with the album as its queue. With shuffle on, both roads play the tapped song with
// the rest following shuffled and the unshuffled list in the album's order.
TEST_F(AlbumQueueTest, APackedAlbumIsQueuedAfterThePageIsLeftAndWithShuffleOn) {
  playableAlbum();
  const Value list = albumSongs(kAlbumSize);
  Value unshuffledRest = Value::array();
  for (int i = 0; i < kAlbumSize; ++i) {
    if (i != 42) unshuffledRest.push_back(songId(i));
  }
  auto idsOf = [](const Value& items) {
    Value ids = Value::array();
    for (const Value& item : items) ids.push_back(item.value("id", ""));
    return ids;
  };
  for (const bool shuffle : {false, true}) {
    SCOPED_TRACE(shuffle ? "shuffle on" : "shuffle off");
    std::vector<Value> upcomingSorted;
    for (const bool packed : {false, true}) {
      SCOPED_TRACE(packed ? "packed" : "array");
      auto& player = PlayerLogic::singleton();
      player.clearQueueAndSave(false);
      player.setShuffle(shuffle);
      world().runUntilIdle();
      auto page = albumPage(list, packed);
      const std::weak_ptr<FakePlayScreen> left = page;
      player.contextualPlay(list[42], 0, page, nullptr);
      page.reset();
      world().runUntilIdle();
      EXPECT_TRUE(left.expired()) << "the page is not held once the queue is built";
      EXPECT_EQ(player.getNowPlaying().value("id", ""), songId(42));
      EXPECT_EQ(player.currentIndex(), 42u);
      ASSERT_EQ(idsOf(player.getFullQueue()), idsOf(list));
      Value upcoming = idsOf(player.getCurrentQueue());
      if (shuffle) {
        EXPECT_NE(upcoming, unshuffledRest) << "the upcoming songs are shuffled";
        auto& items = upcoming.get_ref<Value::array_t&>();
        std::sort(items.begin(), items.end());
      } else {
        ASSERT_EQ(upcoming.size(), static_cast<std::size_t>(kAlbumSize - 43));
        EXPECT_EQ(upcoming[0], songId(43));
      }
      upcomingSorted.push_back(upcoming);
    }
    EXPECT_EQ(upcomingSorted[1], upcomingSorted[0]);
  }
  PlayerLogic::singleton().setShuffle(false);
}

}  // namespace
}  // namespace melvo::test
