// The stored queue's file, byte for byte: whatever the write reuses from the writes before it
// (each record's kept archive) and however it seals and writes the file, the bytes are those of
// the file form made here from the plain values, so files of earlier versions keep loading and
// files written now load in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/disk_cache.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "playback/stored_queue.h"
#include "support/sealed_cache_file.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

namespace sq = stored_queue;
namespace fs = std::filesystem;

QueueItem record(const std::string& id, int n = 0) {
  return std::make_shared<Value>(Value{{"id", id},
                                       {"type", "song"},
                                       {"title", "A Fairly Typical Song Title " + id},
                                       {"n", n},
                                       {"more_info", {{"duration", "214"}, {"rating", 4.5}}}});
}

QueueList records(const std::string& prefix, int count) {
  QueueList out;
  for (int i = 0; i < count; ++i) out.push_back(record(prefix + std::to_string(i), i));
  return out;
}

// A record nested deeper than a stored list's item may be.
QueueItem tooDeep() {
  Value chain = 1;
  for (int i = 0; i < platform::kMaxJsonDepth; ++i) chain = Value::array({std::move(chain)});
  return std::make_shared<Value>(Value{{"id", "deep"}, {"chain", std::move(chain)}});
}

// The value a stored list stands for: its records as they are now, a null item as null, a
// record nested too deep left out.
Value plainList(const QueueList& list) {
  Value out = Value::array();
  for (const QueueItem& item : list) {
    if (!item) {
      out.push_back(nullptr);
    } else if (platform::jsonDepthWithin(*item, platform::kMaxJsonDepth - 1)) {
      out.push_back(*item);
    }
  }
  return out;
}

// The file's object for a snapshot, from its plain values.
Value plainObject(const sq::Snapshot& s) {
  char progress[64];
  std::snprintf(progress, sizeof progress, "%f", s.trackProgress);
  return Value{{sq::kOriginalQueueKey, plainList(s.originalQueue)},
               {sq::kPlayerQueueKey, plainList(s.playerQueue)},
               {sq::kNowPlayingKey, s.nowPlaying},
               {sq::kPlayerModeKey, std::to_string(s.playerMode)},
               {sq::kTrackProgressKey, std::string(progress)},
               {sq::kPoppedShuffleHistoryKey, plainList(s.poppedShuffleHistory)},
               {sq::kPlaybackHistoryKey, plainList(s.playbackHistory)},
               {sq::kRadioStationKey, s.radioStation},
               {sq::kIsAutoplayKey, s.isAutoplay ? "1" : "0"}};
}

class StoredQueueFileTest : public WorldTest {};

TEST_F(StoredQueueFileTest, EveryEditWritesTheFileOfItsPlainValues) {
  sq::Snapshot state;
  const QueueList three = records("a", 3);
  const QueueList long1 = records("long", 3000);  // many sealed pieces and hand-overs
  struct Edit {
    const char* what;
    std::function<void(sq::Snapshot&)> apply;
  };
  const Edit edits[] = {
      {"an empty queue", [](sq::Snapshot&) {}},
      {"three songs, the first playing",
       [&](sq::Snapshot& s) {
         s.originalQueue = three;
         s.playerQueue = {three[1], three[2]};
         s.nowPlaying = *three[0];
       }},
      {"a song added at the end",
       [](sq::Snapshot& s) {
         s.originalQueue.push_back(record("added"));
         s.playerQueue.push_back(s.originalQueue.back());
       }},
      {"a song taken from the middle",
       [](sq::Snapshot& s) {
         s.originalQueue.erase(s.originalQueue.begin() + 1);
         s.playerQueue.erase(s.playerQueue.begin());
       }},
      {"the upcoming songs shuffled, one of them twice",
       [](sq::Snapshot& s) {
         std::reverse(s.playerQueue.begin(), s.playerQueue.end());
         s.playerQueue.push_back(s.playerQueue.front());
       }},
      {"one record written in place",
       [](sq::Snapshot& s) {
         sq::awaitArchivesOf(s.originalQueue[0]);
         (*s.originalQueue[0])["title"] = "Renamed";
       }},
      {"every record written in place",
       [](sq::Snapshot& s) {
         sq::awaitArchives();
         for (const QueueItem& item : s.originalQueue) (*item)["played"] = true;
       }},
      {"histories, a station and a position",
       [&](sq::Snapshot& s) {
         s.poppedShuffleHistory = {three[2]};
         s.playbackHistory = {three[0], three[1]};
         s.playerMode = 2;
         s.radioStation = Value{{"stationId", "st1"}, {"name", "Station"}};
         s.isAutoplay = true;
         s.trackProgress = 42.5;
       }},
      {"a null item and a record nested too deep",
       [](sq::Snapshot& s) {
         s.originalQueue.push_back(nullptr);
         s.originalQueue.push_back(tooDeep());
         s.playerQueue.push_back(s.originalQueue.back());
       }},
      {"a long queue",
       [&](sq::Snapshot& s) {
         s.originalQueue = long1;
         s.playerQueue = QueueList(long1.begin() + 1, long1.end());
         s.nowPlaying = *long1[0];
         s.playerMode = 0;
         s.radioStation = Value();
         s.isAutoplay = false;
       }},
      {"one song added to the long queue",
       [](sq::Snapshot& s) {
         s.originalQueue.push_back(record("one more"));
         s.playerQueue.push_back(s.originalQueue.back());
       }},
      {"a record nested too deep and songs past the end of a run of pieces added to the long queue",
       [](sq::Snapshot& s) {
         s.originalQueue.push_back(tooDeep());
         for (int i = 0; i < 300; ++i) s.originalQueue.push_back(record("past " + std::to_string(i)));
         s.playerQueue.push_back(s.originalQueue.back());
       }},
      {"the long queue emptied", [](sq::Snapshot& s) { s = sq::Snapshot{}; }},
  };
  const auto path = Util::pathForDataFile(sq::kFile);
  for (const Edit& edit : edits) {
    edit.apply(state);
    sq::save(state);
    Util::backgroundQueue().sync([] {});
    const Value object = plainObject(state);
    const std::string expected = sealedCacheFile(Value::to_cbor(object));
    const auto written = platform::storage::readFile(path);
    ASSERT_TRUE(written) << edit.what;
    EXPECT_TRUE(*written == expected) << edit.what << ": " << written->size() << " bytes, expected "
                                      << expected.size();
    // The same as the disk cache's whole-object write of the plain values.
    EXPECT_TRUE(*written == disk_cache_file::encode(object, platform::Configuration::current().string(
                                                                 platform::settings::diskCacheKey)))
        << edit.what;
  }
}

// The file is kept with its last good copy (the file each save replaced): damaged between two
// runs, it is set aside as it was and the queue comes back from the copy, as it stood before the
// last save. Every damage is tried and reported.
TEST_F(StoredQueueFileTest, ADamagedFileFallsBackToItsLastGoodCopy) {
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
  };
  const Damage damages[] = {
      {"a flipped byte",
       [](const fs::path& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekg(40);
         const char c = static_cast<char>(io.get());
         io.seekp(40);
         io.put(static_cast<char>(c ^ 0x5A));
       }},
      {"cut in half", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
      {"a folder in its place",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directories(f / "inside");
       }},
  };
  const auto path = Util::pathForDataFile(sq::kFile);
  const fs::path aside = path.string() + platform::storage::kDamagedFileSuffix;
  const fs::path copy = platform::storage::lastGoodCopyOf(path);
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    for (const fs::path& p : {path, aside, copy}) fs::remove_all(p);
    tw.restart();
    sq::Snapshot state;
    state.originalQueue = records("q", 60);
    state.playerQueue = QueueList(state.originalQueue.begin() + 1, state.originalQueue.end());
    state.nowPlaying = *state.originalQueue[0];
    sq::save(state);
    Util::backgroundQueue().sync([] {});
    state.originalQueue.push_back(record("last"));
    state.playerQueue.push_back(state.originalQueue.back());
    sq::save(state);
    Util::backgroundQueue().sync([] {});
    tw.restart();
    damage.apply(path);
    tw.restart();
    const sq::Restored restored = sq::restore();
    EXPECT_EQ(restored.originalQueue.size(), 60u) << "the queue before the last save";
    EXPECT_EQ(restored.playerQueue.size(), 59u);
    EXPECT_EQ(restored.nowPlaying.value("id", ""), "q0");
    EXPECT_TRUE(fs::exists(aside)) << "the damaged file is set aside";
    EXPECT_TRUE(fs::is_regular_file(path)) << "the file is made again from the copy";
    EXPECT_TRUE(fs::is_regular_file(copy));
  }
}

}  // namespace
}  // namespace melvo::test
