// Replacing the play queue with 1,000 songs and appending 1,000 more, the stored-queue writes
// included, against the disk cache's own save of the same stored queue (the nine keys once);
// one song added to a queue of 10,000 against the same file's bytes written atomically, apart
// and in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "foundation/disk_cache.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "playback/player_logic.h"
#include "playback/queue_history_manager.h"
#include "support/bench_world.h"
#include "support/quantile.h"

namespace {

using melvo::PlayerLogic;
using melvo::Value;

Value songList(const std::string& prefix, int count) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    list.push_back({{"id", id},
                    {"type", "song"},
                    {"title", "A Fairly Typical Song Title " + id},
                    {"image", "https://img.example.test/c/" + id + "/500x500.jpg"},
                    {"more_info",
                     {{"rights", {{"code", "0"}, {"cacheable", "true"}}},
                      {"encrypted_media_url", "yDa1K2GlcT15AGIaE9eByq3x0fwcR0IJhG3CkwPgpba4bZf6YcEF/w=="},
                      {"album", "Album " + id},
                      {"duration", "214"},
                      {"artistMap", {{"primary_artists", Value::array({{{"name", "Artist Name"}, {"id", "1"}}})}}}}}});
  }
  return list;
}

void waitForWrites() {
  melvo::Util::backgroundQueue().sync([] {});
  melvo::QueueHistoryManager::getSingleton().drain();
}

// The queue replaced with `first` songs and `more` added, its stored queue written.
PlayerLogic& queueWritten(int first, const std::string& morePrefix, int more) {
  auto& player = PlayerLogic::singleton();
  player.replaceQueue(songList("a", first));
  player.addToQueue(songList(morePrefix, more));
  waitForWrites();
  return player;
}

void BM_QueueReplaceAndAppend(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  const Value first = songList("a", 1000);
  const Value more = songList("b", 1000);
  auto& player = PlayerLogic::singleton();
  for (auto _ : state) {
    player.replaceQueue(first);
    player.addToQueue(more);
    waitForWrites();
  }
  state.counters["queued"] = static_cast<double>(player.originalQueue().size());
}
BENCHMARK(BM_QueueReplaceAndAppend)->Unit(benchmark::kMillisecond);

// The same final queue written once by the disk cache: the nine keys of the stored queue.
void BM_DiskCacheSaveOfStoredQueue(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  auto& player = queueWritten(1000, "b", 1000);
  const std::pair<const char*, Value> keys[] = {
      {PlayerLogic::kOriginalQueueKey, player.getFullQueue()},
      {PlayerLogic::kPlayerQueueKey, player.getCurrentQueue()},
      {PlayerLogic::kNowPlayingKey, player.getNowPlaying()},
      {PlayerLogic::kPlayerModeKey, Value("0")},
      {PlayerLogic::kTrackProgressKey, Value("0.000000")},
      {PlayerLogic::kPoppedShuffleHistoryKey, Value::array()},
      {PlayerLogic::kPlaybackHistoryKey, Value::array()},
      {PlayerLogic::kRadioStationKey, Value()},
      {PlayerLogic::kIsAutoplayKey, Value("0")},
  };
  for (auto _ : state) {
    for (const auto& [key, value] : keys) melvo::Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, key, value);
    waitForWrites();
  }
}
BENCHMARK(BM_DiskCacheSaveOfStoredQueue)->Unit(benchmark::kMillisecond);

// One song added to a queue of 10,000: the caller's own cost (the call returning) and the total
// until the stored queue is written, per edit.
void BM_QueueAddOneAt10000(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  auto& player = PlayerLogic::singleton();
  player.replaceQueue(songList("a", 10000));
  waitForWrites();
  int n = 0;
  double callerSeconds = 0;
  for (auto _ : state) {
    const Value one = songList("c" + std::to_string(n++) + "-", 1);
    const auto start = std::chrono::steady_clock::now();
    player.addToQueue(one);
    callerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitForWrites();
  }
  state.counters["caller_ms"] = benchmark::Counter(callerSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["queued"] = static_cast<double>(player.originalQueue().size());
}
BENCHMARK(BM_QueueAddOneAt10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The edit's floor: one plain save of the same file, the nine keys of a 10,001-song queue
// handed over in one call.
void BM_PlainSaveOfStoredQueueAt10000(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  auto& player = queueWritten(10000, "c", 1);
  const Value full = player.getFullQueue();
  const Value current = player.getCurrentQueue();
  const Value nowPlaying = player.getNowPlaying();
  for (auto _ : state) {
    std::vector<melvo::Util::DiskCacheEntry> entries = {
        {PlayerLogic::kOriginalQueueKey, full, std::nullopt},
        {PlayerLogic::kPlayerQueueKey, current, std::nullopt},
        {PlayerLogic::kNowPlayingKey, nowPlaying, std::nullopt},
        {PlayerLogic::kPlayerModeKey, Value("0"), std::nullopt},
        {PlayerLogic::kTrackProgressKey, Value("0.000000"), std::nullopt},
        {PlayerLogic::kPoppedShuffleHistoryKey, Value::array(), std::nullopt},
        {PlayerLogic::kPlaybackHistoryKey, Value::array(), std::nullopt},
        {PlayerLogic::kRadioStationKey, Value(), std::nullopt},
        {PlayerLogic::kIsAutoplayKey, Value("0"), std::nullopt},
    };
    melvo::Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, std::move(entries));
    waitForWrites();
  }
}
BENCHMARK(BM_PlainSaveOfStoredQueueAt10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes of the stored queue's file once one song was added to a queue of 10,000 (empty when
// it was not written); the queue is left so.
std::string storedQueueBytesAfterOneAddAt10000() {
  auto& player = PlayerLogic::singleton();
  player.replaceQueue(songList("a", 10000));
  waitForWrites();
  player.addToQueue(songList("c", 1));
  waitForWrites();
  std::ifstream in(melvo::DiskCache::current().pathFor(PlayerLogic::kPlayerDataFile), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The floor's write: the bytes written as a store writes its files (a temporary file beside the
// stored queue's, fsync, rename over the copy).
bool writeFloorCopy(const std::string& bytes) {
  const auto copy = melvo::DiskCache::current().pathFor("benchFloor");
  return melvo::platform::storage::writeFileAtomically(
      copy, bytes, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      melvo::platform::storage::WriteDurability::Durable);
}

// The edit's floor: the bytes of the stored queue's file after one song was added to a queue of
// 10,000 (archived, encrypted and tagged already), written again as a store writes its files
// (a temporary file beside it, fsync, rename over it).
void BM_AtomicWriteOfStoredQueueBytesAt10000(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  const std::string bytes = storedQueueBytesAfterOneAddAt10000();
  if (bytes.empty()) {
    state.SkipWithError("the stored queue was not written");
    return;
  }
  for (auto _ : state) {
    if (!writeFloorCopy(bytes)) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  state.counters["file_mb"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_AtomicWriteOfStoredQueueBytesAt10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The edit and its floor in turns, one each per iteration (which goes first alternates), so both
// meet the same state of the disk and the machine: one song added to a queue of 10,000 until
// its stored queue is written, and the atomic write of the bytes that file held after the first
// add. Their mean, median and least times, the ratio of the means (`ratio`) and of the medians
// (`median_ratio`), and the caller's part of the edit (`caller_ms`).
void BM_QueueAddOneAt10000AgainstFloorInTurns(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  auto& player = PlayerLogic::singleton();
  const std::string bytes = storedQueueBytesAfterOneAddAt10000();
  if (bytes.empty()) {
    state.SkipWithError("the stored queue was not written");
    return;
  }
  std::vector<double> editSeconds, floorSeconds;
  double callerSeconds = 0;
  int n = 0;
  bool written = true;
  const auto edit = [&] {
    const Value one = songList("t" + std::to_string(n++) + "-", 1);
    const auto start = std::chrono::steady_clock::now();
    player.addToQueue(one);
    callerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitForWrites();
    editSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // What the cache still does once the file is in place (letting go of the copy it replaced)
    // is no part of the edit, but is over before the floor's write starts: the floor always
    // meets a disk as quiet as the edit did.
    melvo::DiskCache::current().waitUntilIdle();
  };
  const auto floor = [&] {
    const auto start = std::chrono::steady_clock::now();
    written = writeFloorCopy(bytes) && written;
    floorSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  melvo::bench::runInTurns(state, [&] { return edit(), true; }, [&] { return floor(), true; }, "");
  if (!written) state.SkipWithError("the floor's write failed");
  const double editTotal = std::accumulate(editSeconds.begin(), editSeconds.end(), 0.0);
  const double floorTotal = std::accumulate(floorSeconds.begin(), floorSeconds.end(), 0.0);
  state.counters["edit_ms"] = benchmark::Counter(editTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["floor_ms"] = benchmark::Counter(floorTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["caller_ms"] = benchmark::Counter(callerSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floorTotal > 0 ? editTotal / floorTotal : 0;
  const double editMedian = melvo::bench::quantileMs(editSeconds, 0.5);
  const double floorMedian = melvo::bench::quantileMs(floorSeconds, 0.5);
  state.counters["edit_median_ms"] = editMedian;
  state.counters["floor_median_ms"] = floorMedian;
  state.counters["median_ratio"] = floorMedian > 0 ? editMedian / floorMedian : 0;
  state.counters["edit_min_ms"] = melvo::bench::quantileMs(editSeconds, 0);
  state.counters["floor_min_ms"] = melvo::bench::quantileMs(floorSeconds, 0);
}
BENCHMARK(BM_QueueAddOneAt10000AgainstFloorInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the file's form adds to any write of the stored queue, whatever archived it: the same
// file's archive laid together from its values' archives, encrypted and tagged (no disk), as a
// write seals it: the tag taken on a thread of its own while the next pieces are encrypted.
void BM_SealOfStoredQueueAt10000(benchmark::State& state) {
  melvo::bench::BenchWorld w;
  queueWritten(10000, "c", 1);
  const auto dict = melvo::Util::loadAllDataFromDisk(PlayerLogic::kPlayerDataFile);
  if (!dict || dict->empty()) {
    state.SkipWithError("the stored queue was not written");
    return;
  }
  melvo::disk_cache_file::Archives archives;
  for (const auto& [key, value] : dict->items()) {
    melvo::disk_cache_file::appendArchive(value, archives[key].bytes, melvo::platform::kMaxJsonDepth);
  }
  const std::string keyString =
      melvo::platform::Configuration::current().string(melvo::platform::settings::diskCacheKey);
  const auto tagQueue = melvo::platform::DispatchQueue::serial("bench.seal.tag");
  const melvo::disk_cache_file::SealHelpers helpers{tagQueue.get(), nullptr, {}};
  std::string bytes;
  for (auto _ : state) {
    if (melvo::disk_cache_file::assembleInto(archives, keyString, bytes, helpers) !=
        melvo::disk_cache_file::Encoded::Done) {
      state.SkipWithError("the file could not be sealed");
      break;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_mb"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SealOfStoredQueueAt10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
