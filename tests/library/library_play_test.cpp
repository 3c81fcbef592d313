// Library play: the rolling queue drawn from the library (or the downloads), in order, at random
// or by a sort status.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "foundation/ciphers.h"
#include "library/cached_song_db.h"
#include "library/library_fixture.h"
#include "library/library_install.h"
#include "library/library_manager.h"
#include "library/library_play.h"
#include "platform/av/simulated_backend.h"
#include "platform/storage/sandbox.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_install.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

// Puts both kinds of alert into one list. A simple alert is kept as its text, an action alert as
// "type:title|subtitle", so one string comparison checks all its parts.
struct RecordingAlert : AlertPort {
  std::vector<std::string> shown;
  void simpleAlert(const std::string& text, int type) override { shown.push_back(text); }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value&, int type) override {
    shown.push_back(std::to_string(type) + ":" + title + "|" + subtitle);
  }
  void showRestrictedDatatModal() override {}
};

class LibraryPlayTest : public WorldTest {
 protected:
  std::shared_ptr<RecordingAlert> alerts = std::make_shared<RecordingAlert>();

  void SetUp() override {
    world().setService<AlertPort>(alerts);
    installContent(world());
    installPlayback(world());
    installLibrary(world());
  }

  PlayerLogic& player() { return PlayerLogic::singleton(); }
  LibraryPlay& play() { return LibraryPlay::shared(); }

  // A library song that plays on the simulated backend (so the queue stays on it).
  Value track(const std::string& id, const std::string& title) {
    const std::string url = "http://127.0.0.1:1/media/" + id + ".mp3";
    platform::SimulatedMedia media;
    media.duration = 30;
    // The registry knows the media by its plain address while the record carries it encrypted.
    // Both are made from the same url, so the player can find the 30-second simulated media behind
    // the song.
    world().service<platform::SimulatedMediaRegistry>().add(url, media);
    Value s = songRecord(id, title);
    s["more_info"]["rights"] = {{"code", "0"}, {"cacheable", "true"}};
    s["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
    return s;
  }
  // Marks the song fully downloaded, its file playing on the simulated backend.
  void download(const Value& song) {
    const std::string id = song.value("id", "");
    platform::SimulatedMedia media;
    media.duration = 30;
    // The key must be the very path the downloaded song is played from: sandbox root, cache folder
    // and the same "<id>.mp3" that is given to storeToDB() below.
    world().service<platform::SimulatedMediaRegistry>().add(
        "file://" + platform::Sandbox::current().root().string() + MelvoStreamer::kSongCacheFolder + id + ".mp3", media);
    auto& downloads = CachedSongDB::cachedSongDBSingleton();
    // The row is stored first, because the state set next belongs to it.
    downloads.storeToDB(song, id + ".mp3");
    downloads.updateCacheState(id, CacheState::Cached);
  }
  // Songs "s1".."s<count>" titled so that the library lists them in that order.
  Value library(int count) {
    Value list = Value::array();
    for (int i = 1; i <= count; ++i) {
      char title[16];
      // The number is padded to two digits because the order goes by title as text: "Song 10"
      // would otherwise come before "Song 2". The padding holds up to 99 songs. The returned list
      // counts from zero, so songs[7] is "s8".
      std::snprintf(title, sizeof title, "Song %02d", i);
      list.push_back(track("s" + std::to_string(i), title));
    }
    MyLibraryManager::sharedManager().addSongsToLibrary(list, true);
    settle();
    return list;
  }
  // Lets the stores' queues and the main-loop work they hand over finish.
  void settle() {
    // Writes can hand work to the main loop, and that work can queue writes again, so flushing and
    // idling are repeated for a few rounds.
    for (int round = 0; round < 4; ++round) {
      MyLibraryManager::sharedManager().flush();
      CachedSongDB::cachedSongDBSingleton();
      world().runUntilIdle();
    }
  }
  std::vector<std::string> upcoming() {
    // Lists the ids waiting in the player's queue in play order; the song now playing is not among
    // them.
    std::vector<std::string> out;
    for (const auto& item : player().playerQueue()) out.push_back(item->value("id", ""));
    return out;
  }
  std::string playing() { return player().getNowPlaying().value("id", ""); }
};

TEST_F(LibraryPlayTest, InOrderTheWalkWrapsRoundAndStopsBeforeThePlayingSong) {
  const Value songs = library(10);
  // Starts at s8 of ten. The walk goes on with s9 and s10, continues at s1 and ends with s7, which
  // makes nine upcoming songs with s8 itself left out.
  play().playFromLibrary(&songs[7], false, false, nullptr);
  settle();
  EXPECT_EQ(player().playerMode(), 1);
  EXPECT_EQ(playing(), "s8");
  EXPECT_EQ(upcoming(), (std::vector<std::string>{"s9", "s10", "s1", "s2", "s3", "s4", "s5", "s6", "s7"}));
  EXPECT_FALSE(play().isFirst());
}

TEST_F(LibraryPlayTest, ShuffleDrawsDistinctSongsAndRefillsWithoutQueuedOnes) {
  const Value songs = library(10);
  const Value tracking{{"source", "library"}};
  play().playFromLibrary(&songs[7], true, false, &tracking);
  settle();
  EXPECT_EQ(player().libraryContext(), tracking);
  std::vector<std::string> drawn = upcoming();
  // Ten songs less the playing s8 leave nine. The set built next drops repeats, so its size of
  // nine proves that no song was drawn twice.
  ASSERT_EQ(drawn.size(), 9u);
  std::set<std::string> distinct(drawn.begin(), drawn.end());
  EXPECT_EQ(distinct.size(), 9u);
  EXPECT_EQ(distinct.count("s8"), 0u);
  EXPECT_TRUE(play().unplayedLibraryTracks().empty());
  // The pool is dry: a further draw refills it with nothing queued or playing, so none is left.
  play().addNextLibrarySongs(3, player().getNowPlaying(), false, nullptr);
  settle();
  // Three more songs were asked for, but all ten are playing or queued, so the queue stays at
  // nine.
  EXPECT_EQ(upcoming().size(), 9u);
}

TEST_F(LibraryPlayTest, DownloadsInTitleOrderPutDigitsFirstAndIgnoreCaseAndAccents) {
  // The songs are added out of title order, so the expected order cannot come from the order of
  // adding.
  const Value songs = Value::array({track("u", "Über"), track("d", "2 Step"), track("a", "abba"), track("z", "Zed")});
  MyLibraryManager::sharedManager().addSongsToLibrary(songs, true);
  for (const Value& s : songs) {
    if (s.value("id", "") != "z") download(s);  // "Zed" is not downloaded
  }
  settle();
  // songs[1] is "2 Step", the start of the order. After it come "abba" and "Über"; "Zed" is in the
  // library but missing from the queue, as the walk covers the downloads.
  play().playFromLibrary(&songs[1], false, true, nullptr, 0);
  settle();
  EXPECT_TRUE(player().playDownloadsOnly());
  EXPECT_EQ(playing(), "d");
  EXPECT_EQ(upcoming(), (std::vector<std::string>{"a", "u"}));
}

TEST_F(LibraryPlayTest, StartingWithoutASongPicksOneOrSaysTheLibraryIsEmpty) {
  play().playFromLibrary(nullptr, false, false, nullptr);
  settle();
  // Asserted before the first entry is read, since indexing an empty list would be undefined.
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0], std::string("1:") + LibraryPlay::kEmptyLibraryTitle + "|" +
                                  LibraryPlay::kEmptyLibrarySubtitle);
  EXPECT_TRUE(player().isEmpty());

  // With a single song in the library the pick is certain, however it is made, and nothing remains
  // to queue behind it.
  library(1);
  play().playFromLibrary(nullptr, false, false, nullptr);
  settle();
  EXPECT_EQ(playing(), "s1");
  EXPECT_EQ(player().playerMode(), 1);
  EXPECT_TRUE(upcoming().empty());
}

TEST_F(LibraryPlayTest, SwitchingShuffleRestartsFromThePlayingSong) {
  const Value songs = library(10);
  play().playFromLibrary(&songs[2], false, false, nullptr);
  settle();
  player().setShuffle(true);
  settle();
  EXPECT_EQ(playing(), "s3");
  ASSERT_FALSE(player().originalQueue().empty());
  // The original queue is built anew with the playing song at its head, not carried over from the
  // walk in order.
  EXPECT_EQ(player().originalQueue()[0]->value("id", ""), "s3");
  const std::vector<std::string> drawn = upcoming();
  const std::set<std::string> distinct(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn.size(), 9u);
  EXPECT_EQ(distinct.size(), 9u);
  EXPECT_EQ(distinct.count("s3"), 0u);
}

TEST_F(LibraryPlayTest, OfflinePlaysOnOverDownloadsAndOnlineOverTheWholeLibrary) {
  const Value songs = library(10);
  // These are s9 and then s5, downloaded against title order. The offline queue of s5 before s9
  // thus shows that the title decides, not the time of download.
  for (int i : {8, 4}) download(songs[i]);
  play().playFromLibrary(&songs[0], false, false, nullptr);
  settle();
  AppData::getSingleton().setExplicitOfflineMode(true);
  // Setting the mode on AppData is followed by this call, which has the player rebuild its queue
  // for it. Going back online below takes the same two steps.
  player().updateOfflineMode();
  settle();
  EXPECT_TRUE(player().playDownloadsOnly());
  // s1 was not downloaded, yet it plays on; the change concerns what comes after it.
  EXPECT_EQ(playing(), "s1");
  EXPECT_EQ(upcoming(), (std::vector<std::string>{"s5", "s9"}));  // by title, the downloads only

  AppData::getSingleton().setExplicitOfflineMode(false);
  player().updateOfflineMode();
  settle();
  EXPECT_FALSE(player().playDownloadsOnly());
  EXPECT_EQ(upcoming().size(), 9u);
  // Back online the walk resumes right behind the playing s1 and covers the nine other songs
  // again.
  EXPECT_EQ(upcoming().front(), "s2");
}

TEST_F(LibraryPlayTest, UsedSongsAreToppedUpFromTheLibrary) {
  const Value songs = library(60);
  play().playFromLibrary(&songs[0], false, false, nullptr);
  settle();
  // The queue is a window on the library: the playing song and 49 more make 50 of the 60, here s1
  // to s50.
  ASSERT_EQ(upcoming().size(), 49u);
  player().playNext();
  settle();
  EXPECT_EQ(playing(), "s2");
  EXPECT_EQ(upcoming().size(), 49u);
  // Moving on to s2 leaves 48 songs waiting, s3 to s50. One song is drawn to bring the number back
  // to 49, and it is the next in order, s51.
  EXPECT_EQ(upcoming().back(), "s51");
}

}  // namespace
}  // namespace melvo::test
