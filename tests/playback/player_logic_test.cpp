// The play queue's state, its notifications and the stored queue across restarts.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "analytics/media_events.h"
#include "content/display_context.h"
#include "foundation/disk_cache.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "playback/playback_ports.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/ui/index_path.h"
#include "playback/melvo_streamer.h"
#include "playback/stored_queue.h"
#include "playback_fixture.h"
#include "platform/storage/user_defaults.h"
#include "support/renames_into.h"
#include "support/log_capture.h"

namespace melvo::test {
namespace {

// A layer above that throws when the queue asks it: the queue gets the neutral answer and the
// failure is a warning naming the call, not a silent "nothing downloaded".
TEST_F(PlaybackTest, APortThatThrowsIsANeutralAnswerAndAWarning) {
  struct ThrowingLibrary : RecordingLibrary {
    Value getDownloadedSong(const std::string&) override { throw std::runtime_error("store locked"); }
  };
  world().setService<LibrarySongsPort>(std::make_shared<ThrowingLibrary>());
  platform::LogCapture log;
  EXPECT_TRUE(playback_ports::getDownloadedSong("S1").is_null());
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, platform::LogLevel::Warning);
  EXPECT_EQ(entries[0].domain, "playback");
  EXPECT_EQ(entries[0].message, "the port call getDownloadedSong failed: store locked");
}

class PlayerStateTest : public PlaybackTest {
 protected:
  std::int64_t originalIndexOf(std::size_t i) { return PlayerLogic::getOriginalIndex(player().originalQueue()[i].get()); }
  // Writes a key of a queued record in place, as the queue itself does: once no stored
  // snapshot still reads the record on the disk cache's queue.
  static void writeInPlace(const QueueItem& item, const char* key, Value value) {
    stored_queue::awaitArchives();
    (*item)[key] = std::move(value);
  }
};

TEST_F(PlayerStateTest, FirstStartIsEmptyInPlainMode) {
  EXPECT_TRUE(player().isEmpty());
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_TRUE(player().getNowPlaying().empty());
  EXPECT_TRUE(player().originalQueue().empty());
}

TEST_F(PlayerStateTest, QueuedItemsAreSharedBetweenBothListsAndNumbered) {
  player().addToQueue(songs({"a", "b", "c"}));
  ASSERT_EQ(player().originalQueue().size(), 3u);
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "a");
  ASSERT_EQ(ids(player().playerQueue()), strings({"b", "c"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*player().originalQueue()[i])["originalIndex"], i);
  }
  // The upcoming "b" is the very record of the unshuffled list: a key written through one list
  // is read through the other.
  writeInPlace(player().playerQueue()[0], "marked", true);
  EXPECT_EQ((*player().originalQueue()[1]).value("marked", false), true);
  // The now-playing item is a copy of its own.
  EXPECT_FALSE(player().getNowPlaying().contains("marked"));
  EXPECT_EQ(player().currentIndex(), 0u);
}

TEST_F(PlayerStateTest, ContentModeFollowsTheNowPlayingKind) {
  struct Case {
    const char* type;
    int mode;
  };
  for (const Case& c : {Case{"song", 0}, Case{"episode", 1}, Case{"video", 2}}) {
    SCOPED_TRACE(c.type);
    player().clearQueueAndSave(false);
    Value list = Value::array();
    list.push_back(song(std::string("x-") + c.type, "Ada", c.type));
    player().addToQueue(list);
    EXPECT_EQ(player().playerContentMode(), c.mode);
  }
  player().clearQueueAndSave(false);
  EXPECT_EQ(player().playerContentMode(), 0);
}

// A video item whose stream held no picture showed as audio; played again, its mode is its new
// load's (which has learnt nothing yet), not the load before's: the same item next in the queue.
TEST_F(PlayerStateTest, AVideoPlayedAgainTakesItsModeFromItsOwnLoad) {
  auto& registry = world().service<platform::SimulatedMediaRegistry>();
  const std::string url = "http://127.0.0.1:1/media/v-again.mp4";
  platform::SimulatedMedia noPicture;
  noPicture.hasVideo = false;
  registry.add(url, noPicture);
  Value video = song("v-again", "Ada Vale", "video");
  video["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
  player().playSongs(Value::array({video, video}), 0, nullptr, {});
  world().advance(1);
  ASSERT_EQ(player().playerContentMode(), 0) << "shown as the audio it is";
  platform::SimulatedMedia withPicture;
  withPicture.hasVideo = true;
  withPicture.frameRate = 30;
  registry.add(url, withPicture);
  player().playNext();
  EXPECT_EQ(player().playerContentMode(), 2);
  world().advance(1);
  EXPECT_EQ(player().playerContentMode(), 2);
  player().clearQueueAndSave(false);
}

TEST_F(PlayerStateTest, StartingAnItemAnnouncesItAndClearingAnnouncesTheClear) {
  world().notifications().startRecording();
  player().addToQueue(songs({"a", "b"}));
  auto posts = world().notifications().recorded();
  std::vector<std::string> names;
  for (const auto& n : posts) names.push_back(n.name);
  EXPECT_EQ(names, strings({"Player.queueChange", "com.melvo.player.nowplayingchange", "Player.trackChange"}));
  EXPECT_EQ(posts[1].object, &player());
  EXPECT_EQ(posts[1].userInfo.value("id", ""), "a");

  world().notifications().clearRecorded();
  player().clearQueueAndSave(false);
  posts = world().notifications().recorded();
  names.clear();
  for (const auto& n : posts) names.push_back(n.name);
  EXPECT_EQ(names, strings({"Player.trackChange", "com.melvo.player.clearPlayer", "com.melvo.player.nowplayingchange"}));
  EXPECT_EQ(posts[0].object, nullptr);
  EXPECT_EQ(posts[1].object, &player());
  EXPECT_EQ(posts[2].object, nullptr);
  EXPECT_TRUE(posts[2].userInfo.is_null());
  // The clear is announced after the queue is empty: an observer reads the cleared state.
  EXPECT_TRUE(player().isEmpty());
}

TEST_F(PlayerStateTest, NotificationsSeeTheStateTheyAnnounce) {
  std::vector<std::size_t> upcomingSeen;
  auto token = world().notifications().addObserver(PlayerLogic::kQueueChange, nullptr, [&](const auto&) {
    upcomingSeen.push_back(PlayerLogic::singleton().queueLength());
  });
  player().addToQueue(songs({"a", "b", "c"}));
  player().addToQueue(songs({"d"}));
  EXPECT_EQ(upcomingSeen, (std::vector<std::size_t>{3, 3}));
}

TEST_F(PlayerStateTest, RestartRestoresQueueNowPlayingModeStationAndAutoplay) {
  player().addToQueue(songs({"a", "b", "c"}));
  player().setPlayerMode(2);
  player().setRadioStation(Value{{"stationId", "st-1"}, {"stationName", "Coast"}});
  player().storeQueueData();
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kIsAutoplayKey, Value("1"));
  restart();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "a");
  EXPECT_EQ(ids(player().playerQueue()), strings({"b", "c"}));
  EXPECT_EQ(ids(player().originalQueue()), strings({"a", "b", "c"}));
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_EQ(player().radioStation().value("stationId", ""), "st-1");
  EXPECT_TRUE(player().isAutoplay());
  // Restored upcoming items are again the unshuffled list's own records.
  writeInPlace(player().playerQueue()[1], "marked", 1);
  EXPECT_EQ((*player().originalQueue()[2]).value("marked", 0), 1);
}

TEST_F(PlayerStateTest, StoredModeAndStationAreCheckedBeforeUse) {
  struct Case {
    Value mode;
    Value station;
    Value autoplay;
    int wantMode;
    bool wantAutoplay;
  };
  const Value good{{"stationId", "s"}};
  const Value noId{{"stationId", ""}};
  const std::vector<Case> cases = {
      {"2", good, "1", 2, true},   {"2", noId, "1", 0, false}, {"2", Value(), "1", 0, false},
      {"7", good, "1", 0, false},  {"-1", good, "1", 0, false}, {"0", good, "1", 0, false},
      {"1", good, "1", 1, false},  {2, good, "1", 0, false},     {"2", good, true, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.dump() + " " + c.station.dump());
    Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerModeKey, c.mode);
    Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kRadioStationKey, c.station);
    Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kIsAutoplayKey, c.autoplay);
    restart();
    EXPECT_EQ(player().playerMode(), c.wantMode);
    EXPECT_EQ(player().isAutoplay(), c.wantAutoplay);
  }
}

TEST_F(PlayerStateTest, NowPlayingOrUpcomingAloneRebuildTheOther) {
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOriginalQueueKey, songs({"a", "b", "a", "c"}));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, song("a"));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerQueueKey, Value::array());
  restart();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "a");
  EXPECT_EQ(ids(player().playerQueue()), strings({"b", "c"}));

  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, Value::object());
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerQueueKey, songs({"x", "y"}));
  restart();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "x");
  EXPECT_EQ(ids(player().playerQueue()), strings({"y"}));
}

TEST_F(PlayerStateTest, StoredNowPlayingItemIsCheckedBeforeUse) {
  struct Case {
    const char* what;
    Value nowPlaying;
    bool restored;
    std::uint64_t wantIndex;
    // As the first upcoming item an entry is first linked to the unshuffled list's record at
    // the place its index reads as (text and fractions read as numbers there), and plays as
    // that record when the ids match.
    bool restoredFromUpcoming;
  };
  const auto withIndex = [](Value item, Value index) {
    item["originalIndex"] = std::move(index);
    return item;
  };
  const std::vector<Case> cases = {
      {"a record at its index", withIndex(song("b"), 1), true, 1, true},
      {"a record without an index", song("a"), true, 0, true},
      {"an index past the queue", withIndex(song("a"), 3), false, 0, false},
      {"an index alone", Value{{"originalIndex", 3}}, false, 0, false},
      {"a negative index", withIndex(song("a"), -1), false, 0, false},
      {"an index as text", withIndex(song("b"), "1"), false, 1, true},
      {"an index as a fraction", withIndex(song("b"), 1.5), false, 1, true},
      {"a numeric id", withIndex(Value{{"id", 42}, {"type", "song"}}, 0), false, 0, false},
      {"a list as the id", withIndex(Value{{"id", Value::array({"a"})}, {"type", "song"}}, 0), false, 0, false},
      {"an empty id", withIndex(Value{{"id", ""}, {"type", "song"}}, 0), false, 0, false},
  };
  // Stored as the now-playing item, or as the first upcoming item with no now-playing item
  // stored (it plays then, and the next start reads it back as the now-playing item).
  for (const bool fromUpcoming : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (fromUpcoming ? " (first upcoming)" : ""));
      // Anything but a record is dropped from an upcoming list (tested with the wrong shapes).
      if (fromUpcoming && !stored_queue::isStoredRecord(c.nowPlaying)) continue;
      Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOriginalQueueKey, songs({"a", "b"}));
      if (fromUpcoming) {
        Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerQueueKey, Value::array({c.nowPlaying}));
        Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, nullptr);
      } else {
        Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerQueueKey, Value::array());
        Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, c.nowPlaying);
      }
      restart();
      if (fromUpcoming ? c.restoredFromUpcoming : c.restored) {
        EXPECT_EQ(player().getNowPlaying().value("id", ""), c.nowPlaying.value("id", ""));
        EXPECT_EQ(player().currentIndex(), c.wantIndex);
        EXPECT_EQ(player().originalQueue().size(), 2u);
      } else {
        EXPECT_TRUE(player().isEmpty());
        EXPECT_TRUE(player().originalQueue().empty());
        EXPECT_EQ(player().currentIndex(), 0u);
      }
    }
  }
}

// Each edit's nine keys reach the file in one write (every write replaces the file, which
// inotify sees as one file moved into Documents): the file never holds a full queue that
// disagrees with its upcoming songs, whichever write a crash interrupts.
TEST_F(PlayerStateTest, OneEditIsOneWriteOfTheStoredQueue) {
  player().addToQueue(songs({"a", "b"}));
  Util::backgroundQueue().sync([] {});
  const auto path = Util::pathForDataFile(PlayerLogic::kPlayerDataFile);
  test::RenamesInto renames(path.parent_path());
  ASSERT_TRUE(renames.watching());
  const auto replacements = [&] { return renames.onto(path.filename().string()); };
  player().addToQueue(songs({"c"}));
  Util::backgroundQueue().sync([] {});
  EXPECT_EQ(replacements(), 1);
  player().removeFromQueue({platform::IndexPath::forRow(0, 0)}, nullptr, false);
  Util::backgroundQueue().sync([] {});
  EXPECT_EQ(replacements(), 1);
  // What the player does next on its own (the streamer moving past an item it cannot play, in
  // a task of the main loop that may come before or after the edit's write) is an edit of its
  // own: the file agrees with the queue after it all the same.
  world().runUntilIdle();
  Util::backgroundQueue().sync([] {});
  EXPECT_EQ(ids(*stored(PlayerLogic::kOriginalQueueKey)), strings({"a", "c"}));
  EXPECT_EQ(ids(*stored(PlayerLogic::kOriginalQueueKey)), ids(player().originalQueue()));
  EXPECT_EQ(ids(*stored(PlayerLogic::kPlayerQueueKey)), ids(player().playerQueue()));
}

// The lists of an edit are archived off the caller's thread from the very records the queue
// holds, while the next edits renumber, move and refresh those records in place: every load
// answers the last edit, and a restart restores it.
TEST_F(PlayerStateTest, EditsInQuickSuccessionStoreTheLastState) {
  player().addToQueue(songs({"a", "b", "c", "d", "e", "f", "g"}));
  player().addToQueue(songs({"h"}));
  player().removeFromQueue({platform::IndexPath::forRow(0, 0)}, nullptr, false);
  player().moveTrack(platform::IndexPath::forRow(2, 0), platform::IndexPath::forRow(0, 0));
  Value renamed = song("d");
  renamed["title"] = "renamed";
  player().updatePlayerQueueSongs(Value{{"d", renamed}});
  player().songRightsChanged(1, "g", true, Value::object());
  world().runUntilIdle();
  const auto full = ids(player().originalQueue());
  const auto upcoming = ids(player().playerQueue());
  EXPECT_EQ(ids(*stored(PlayerLogic::kOriginalQueueKey)), full);
  EXPECT_EQ(ids(*stored(PlayerLogic::kPlayerQueueKey)), upcoming);
  restart();
  EXPECT_EQ(ids(player().originalQueue()), full);
  EXPECT_EQ(ids(player().playerQueue()), upcoming);
  for (std::size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(originalIndexOf(i), static_cast<std::int64_t>(i));
    if (full[i] == "d") {
      EXPECT_EQ(player().originalQueue()[i]->value("title", ""), "renamed");
    }
  }
}

// Each record's archive is kept from one write to the next: every kind of in-place write of a
// queued record shows in the write that follows it, each edit made after the one before has
// reached the file.
TEST_F(PlayerStateTest, RecordsWrittenInPlaceAreStoredAsTheyNowStand) {
  Value renamed = song("d");
  renamed["title"] = "renamed";
  const struct {
    const char* edit;
    std::function<void()> run;
  } cases[] = {
      {"add", [&] { player().addToQueue(songs({"h"})); }},
      {"remove and renumber", [&] { player().removeFromQueue({platform::IndexPath::forRow(0, 0)}, nullptr, false); }},
      {"move", [&] { player().moveTrack(platform::IndexPath::forRow(2, 0), platform::IndexPath::forRow(0, 0)); }},
      {"refresh", [&] { player().updatePlayerQueueSongs(Value{{"d", renamed}}); }},
      {"rights", [&] { player().songRightsChanged(1, "g", true, Value::object()); }},
      {"written through the gate",
       [&] {
         writeInPlace(player().originalQueue().back(), "title", Value("written"));
         player().storeQueueData();
       }},
  };
  player().addToQueue(songs({"a", "b", "c", "d", "e", "f", "g"}));
  world().runUntilIdle();
  Util::backgroundQueue().sync([] {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    c.run();
    world().runUntilIdle();
    Util::backgroundQueue().sync([] {});
    EXPECT_EQ(stored(PlayerLogic::kOriginalQueueKey), player().getFullQueue());
    EXPECT_EQ(stored(PlayerLogic::kPlayerQueueKey), player().getCurrentQueue());
  }
}

// Every kind of edit, made one after the other on the same queue: the stored queue's file holds
// exactly the bytes of the disk cache's whole-object write of the queue's plain values, and the
// duplicate question, whose answers are kept from one add to the next, answers by the ids the
// queue holds after the edit (a record whose id changed in place included).
TEST_F(PlayerStateTest, EveryEditWritesTheFileOfItsPlainValuesAndAsksByTheQueuedIds) {
  Value newId = song("d2");
  const struct {
    const char* edit;
    std::function<void()> run;
  } cases[] = {
      {"add", [&] { player().addToQueue(songs({"h"})); }},
      {"a queued song added again",
       [&] {
         player().addToQueue(songs({"a", "i"}));
         dialogs->choose("Add Again");
       }},
      {"play next", [&] { player().addToQueue(songs({"j"}), QueueThrough::PlayNext); }},
      {"remove and renumber", [&] { player().removeFromQueue({platform::IndexPath::forRow(0, 0)}, nullptr, false); }},
      {"move", [&] { player().moveTrack(platform::IndexPath::forRow(2, 0), platform::IndexPath::forRow(0, 0)); }},
      {"refreshed under a new id", [&] { player().updatePlayerQueueSongs(Value{{"d", newId}}); }},
      {"rights", [&] { player().songRightsChanged(1, "g", true, Value::object()); }},
      {"an id written through the gate",
       [&] {
         writeInPlace(player().originalQueue().back(), "id", Value("w"));
         player().storeQueueData();
       }},
      {"add after the writes", [&] { player().addToQueue(songs({"k"})); }},
      {"replaced", [&] { player().replaceQueue(songs({"p", "q", "a"})); }},
  };
  const Value probe = songs({"a", "b", "c", "d", "d2", "e", "f", "g", "h", "i", "j", "k", "w", "p", "q", "never"});
  const std::string keyString = platform::Configuration::current().string(platform::settings::diskCacheKey);
  const auto path = Util::pathForDataFile(PlayerLogic::kPlayerDataFile);
  player().addToQueue(songs({"a", "b", "c", "d", "e", "f", "g"}));
  player().checkForDuplicates(probe);  // the queue's ids kept from here on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    c.run();
    world().runUntilIdle();
    Util::backgroundQueue().sync([] {});
    // The file's object with the queue's lists as they stand now; the file may hold other keys
    // (the history's) and the small values beside them.
    const auto written = platform::storage::readFile(path);
    ASSERT_TRUE(written);
    Value object = disk_cache_file::decode(*written, keyString).dict;
    EXPECT_EQ(object[PlayerLogic::kNowPlayingKey], player().getNowPlaying());
    object[PlayerLogic::kOriginalQueueKey] = player().getFullQueue();
    object[PlayerLogic::kPlayerQueueKey] = player().getCurrentQueue();
    EXPECT_TRUE(*written == disk_cache_file::encode(object, keyString)) << written->size() << " bytes";

    std::vector<std::string> queued;
    const auto all = ids(player().originalQueue());
    for (const std::string& id : ids(probe)) {
      if (std::find(all.begin(), all.end(), id) != all.end()) queued.push_back(id);
    }
    EXPECT_EQ(player().checkForDuplicates(probe), queued);
  }
}

TEST_F(PlayerStateTest, OlderFormatIsConvertedOnceAndRemoved) {
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOldQueueKey, songs({"a", "b", "c"}));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOldCurrentSongKey, Value("2"));
  restart();
  EXPECT_EQ(ids(player().originalQueue()), strings({"a", "b", "c"}));
  EXPECT_EQ((*player().originalQueue()[2])["originalIndex"], 2);
  EXPECT_EQ(player().currentIndex(), 2u);
  EXPECT_TRUE(player().getNowPlaying().empty());
  EXPECT_TRUE(platform::UserDefaults::standard().boolean(PlayerLogic::kQueueUpgradedDefault));
  EXPECT_FALSE(stored(PlayerLogic::kOldQueueKey).has_value());
  EXPECT_FALSE(stored(PlayerLogic::kOldCurrentSongKey).has_value());

  // The flag stops a second upgrade even when an old queue shows up again.
  player().storeQueueData();
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOldQueueKey, songs({"z"}));
  restart();
  EXPECT_EQ(ids(player().originalQueue()), strings({"a", "b", "c"}));
  EXPECT_TRUE(stored(PlayerLogic::kOldQueueKey).has_value());
}

TEST_F(PlayerStateTest, OlderFormatWithIndexOutOfRangeStartsAtZero) {
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOldQueueKey, songs({"a", "b", "c"}));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOldCurrentSongKey, Value("5"));
  restart();
  EXPECT_EQ(player().originalQueue().size(), 3u);
  EXPECT_EQ(player().currentIndex(), 0u);
}

TEST_F(PlayerStateTest, WrongShapesInTheStoredQueueCountAsAbsent) {
  Value mixed = songs({"a"});
  mixed.push_back(42);
  mixed.push_back("b");
  mixed.push_back(Value::array());
  mixed.push_back(Value{{"title", "no id"}, {"type", "song"}});
  mixed.push_back(song("c"));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOriginalQueueKey, mixed);
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlayerQueueKey, Value("not a list"));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, Value::array({1, 2}));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kPlaybackHistoryKey, Value{{"k", 1}});
  restart();
  // Only the records remain; with no usable now-playing item or upcoming list nothing plays.
  EXPECT_EQ(ids(player().originalQueue()), strings({"a", "c"}));
  EXPECT_EQ(originalIndexOf(1), 1);
  EXPECT_TRUE(player().isEmpty());
  EXPECT_TRUE(player().playbackHistory().empty());
}

TEST_F(PlayerStateTest, DamagedOrHalfWrittenFileStartsEmptyAndLosesNothingElse) {
  for (const bool truncate : {false, true}) {
    SCOPED_TRACE(truncate ? "half-written" : "damaged");
    player().addToQueue(songs({"a", "b"}));
    Util::saveDataToDisk("otherData", "keep", Value("kept"));
    restart();
    const auto path = Util::pathForDataFile(PlayerLogic::kPlayerDataFile);
    ASSERT_TRUE(std::filesystem::exists(path));
    // Without a last good copy to fall back to (stored_queue_file_test has the fallback).
    std::filesystem::remove(platform::storage::lastGoodCopyOf(path));
    if (truncate) {
      std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    } else {
      // Flip every bit of the middle byte: writing a fixed byte left the file whole whenever the
      // cipher text already held that byte there.
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      const auto middle = static_cast<std::streamoff>(std::filesystem::file_size(path) / 2);
      f.seekg(middle);
      const char byte = static_cast<char>(f.get());
      f.seekp(middle);
      f.put(static_cast<char>(~byte));
    }
    restart();
    EXPECT_TRUE(player().isEmpty());
    EXPECT_TRUE(player().originalQueue().empty());
    EXPECT_EQ(Util::loadDataFromDisk("otherData", "keep"), Value("kept"));
    // The queue works again afterwards.
    player().addToQueue(songs({"c"}));
    restart();
    EXPECT_EQ(player().getNowPlaying().value("id", ""), "c");
    player().clearQueueAndSave(false);
  }
}

TEST_F(PlayerStateTest, LoopAndShuffleFlagsComeFromTheUserDefaults) {
  struct Case {
    const char* loop;
    const char* shuffle;
    bool repeat, single, shuffled;
  };
  for (const Case& c : {Case{"2", "1", true, true, true}, Case{"1", "0", true, false, false},
                        Case{"0", "1", false, false, true}, Case{"x", "0", false, false, false}}) {
    SCOPED_TRACE(c.loop);
    platform::UserDefaults::standard().set(PlayerLogic::kLoopStateDefault, c.loop);
    platform::UserDefaults::standard().set(PlayerLogic::kShuffleStateDefault, c.shuffle);
    restart();
    EXPECT_EQ(player().isRepeat(), c.repeat);
    EXPECT_EQ(player().isRepeatSingle(), c.single);
    EXPECT_EQ(player().isShuffle(), c.shuffled);
  }
}

TEST_F(PlayerStateTest, StoredPositionIsZeroWhileAnAdvertisementPlays) {
  player().addToQueue(songs({"a"}));
  const std::string url = "http://127.0.0.1:1/media/a.mp3";
  world().service<platform::SimulatedMediaRegistry>().add(url, {});
  auto& streamer = player().streamer();
  streamer.streamingEggUrl = url;
  streamer.loadSong(song("a"));
  world().advance(1);
  streamer.seekToTime(42.5f);  // the position asked for stands while the seek runs
  player().storeQueueData();
  EXPECT_EQ(stored(PlayerLogic::kTrackProgressKey), Value("42.500000"));
  streamer.audioAdPlaying = true;
  player().storeQueueData();
  EXPECT_EQ(stored(PlayerLogic::kTrackProgressKey), Value("0.000000"));
  EXPECT_EQ(stored(PlayerLogic::kPlayerModeKey), Value("0"));
  EXPECT_EQ(stored(PlayerLogic::kIsAutoplayKey), Value("0"));
}

TEST_F(PlayerStateTest, PortsOfLowerLayersAnswerFromTheQueue) {
  player().addToQueue(songs({"a", "b"}));
  auto* events = world().find<PlayerLogicPort>();
  ASSERT_NE(events, nullptr);
  EXPECT_FALSE(events->isEmpty());
  EXPECT_EQ(events->nowPlaying().value("id", ""), "a");
  EXPECT_EQ(events->playerMode(), 0);
  ASSERT_NE(world().find<NowPlayingClipPort>(), nullptr);
  EXPECT_TRUE(world().find<NowPlayingClipPort>()->getThirdPartyVideosExtraData().empty());
}

}  // namespace
}  // namespace melvo::test
