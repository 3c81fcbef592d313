// The disk cache's save and load of a launch-data-sized value (about 1 MB), against the raw
// cost of the two steps every save and load must pay: CBOR coding and AES.
#include <benchmark/benchmark.h>

#include "support/bench_world.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/disk_cache.h"
#include "platform/crypto/digest.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"

namespace {

using melvo::Value;
namespace fs = std::filesystem;

// A home/launch reply: modules of content cards with ids, titles, artwork and stream fields.
Value launchData() {
  Value modules = Value::array();
  for (int m = 0; m < 72; ++m) {
    Value items = Value::array();
    for (int i = 0; i < 40; ++i) {
      const std::string id = std::to_string(1000000 + m * 100 + i);
      items.push_back({{"id", id},
                       {"title", "A Fairly Typical Song Title " + id},
                       {"subtitle", "Artist Name, Another Artist"},
                       {"type", "song"},
                       {"image", "https://img.example.test/c/" + id + "/500x500.jpg"},
                       {"encrypted_media_url", "yDa1K2GlcT15AGIaE9eByq3x0fwcR0IJhG3CkwPgpba4bZf6YcEF/w=="},
                       {"duration", 180 + i},
                       {"explicit", i % 7 == 0},
                       {"play_count", 123456 + i},
                       {"rating", 4.5},
                       {"more_info", {{"album", "Album " + id}, {"year", 2020 + i % 5}, {"language", "hindi"}}}});
    }
    modules.push_back({{"id", "module-" + std::to_string(m)},
                       {"title", "Module " + std::to_string(m)},
                       {"position", m},
                       {"data", std::move(items)}});
  }
  return {{"modules", std::move(modules)},
          {"global_config", {{"radio_supported_languages", Value::array({"hindi", "english", "tamil"})}}}};
}

using melvo::bench::BenchWorld;

constexpr std::string_view kFloorKey = "0123456789abcdef";
constexpr std::string_view kFloorTagLabel = "com.melvo.diskcache.tag";

void setSize(benchmark::State& state, const Value& v) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Value::to_cbor(v).size()));
}

// Saves of fresh replies under one key, each made untimed after the cache has finished with the
// previous one (its write, and the freeing of the value it replaced, which the cache does in the
// background, as the floor frees its previous copy untimed). With `waitTimed`, the queue's work
// is waited for within the timed region.
void saveFreshReplies(benchmark::State& state, bool waitTimed) {
  BenchWorld w;
  const Value data = launchData();
  for (auto _ : state) {
    state.PauseTiming();
    melvo::DiskCache::current().waitUntilIdle();
    Value reply = data;  // a fresh reply, as a fetch hands over
    state.ResumeTiming();
    melvo::Util::saveDataToDisk("defaultconfig", "home", std::move(reply));
    if (waitTimed) melvo::Util::backgroundQueue().sync([] {});
  }
  melvo::Util::backgroundQueue().sync([] {});
  setSize(state, data);
}

// Save: hand the value over, queue the save and wait for the queue (change one key of the
// file's object, encode, encrypt and write atomically). Against BM_SaveFloor. The work runs on
// the cache's queues, so the time that counts is the real time.
void BM_DiskCacheSave(benchmark::State& state) { saveFreshReplies(state, true); }
BENCHMARK(BM_DiskCacheSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a save costs the caller's thread: the call alone.
void BM_DiskCacheSaveCallerCost(benchmark::State& state) { saveFreshReplies(state, false); }
// Fixed iterations: the untimed part is far longer than the timed one.
BENCHMARK(BM_DiskCacheSaveCallerCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// A small key saved into the file that holds the launch data ("currentDefaultConfig" beside
// "home"): the large value is already archived, so only the small one is walked.
void BM_DiskCacheSaveSmallBesideLarge(benchmark::State& state) {
  BenchWorld w;
  melvo::Util::saveDataToDisk("defaultconfig", "home", launchData());
  int n = 0;
  for (auto _ : state) {
    melvo::Util::saveDataToDisk("defaultconfig", "currentDefaultConfig", Value{{"version", ++n}, {"lang", "hindi"}});
    melvo::Util::backgroundQueue().sync([] {});
  }
}
BENCHMARK(BM_DiskCacheSaveSmallBesideLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Load from the file (as after a restart): read, decrypt, decode.
void BM_DiskCacheLoadFromFile(benchmark::State& state) {
  BenchWorld w;
  const Value data = launchData();
  melvo::Util::saveDataToDisk("defaultconfig", "home", data);
  for (auto _ : state) {
    auto all = melvo::Util::loadAllDataFromDisk("defaultconfig");
    benchmark::DoNotOptimize(all);
  }
  setSize(state, data);
}
BENCHMARK(BM_DiskCacheLoadFromFile)->Unit(benchmark::kMillisecond);

// Load of a value saved in this run: answered from the in-memory map (a copy of the value).
void BM_DiskCacheLoadFromMemory(benchmark::State& state) {
  BenchWorld w;
  const Value data = launchData();
  melvo::Util::saveDataToDisk("defaultconfig", "home", data);
  for (auto _ : state) {
    auto v = melvo::Util::loadDataFromDisk("defaultconfig", "home");
    benchmark::DoNotOptimize(v);
  }
  setSize(state, data);
}
BENCHMARK(BM_DiskCacheLoadFromMemory)->Unit(benchmark::kMillisecond);

// The floor of a save: CBOR encoding plus AES-128-CBC of the same object.
void BM_RawCborEncodeAndEncrypt(benchmark::State& state) {
  const Value data = {{"home", launchData()}};
  for (auto _ : state) {
    auto bytes = Value::to_cbor(data);
    melvo::encryptWithKey(bytes, kFloorKey, true);
    benchmark::DoNotOptimize(bytes);
  }
  setSize(state, data);
}
BENCHMARK(BM_RawCborEncodeAndEncrypt)->Unit(benchmark::kMillisecond);

// The floor of a save: the same file's bytes made the plain way (the CBOR archive of the
// file's object, AES-128-CBC, the header and the HMAC-SHA256 tag) and written to a file
// atomically (flushed to the disk, then renamed), as every save must. Its input is a fresh copy
// of the reply made untimed, as BM_DiskCacheSave's is.
void BM_SaveFloor(benchmark::State& state) {
  BenchWorld w;
  const Value data = launchData();
  Value dict = {{"home", Value()}};
  const fs::path file = w.root() / "floor.bin";
  const std::string_view header("MelvoDC\x02", 8);
  std::array<std::uint8_t, 16> aesKey{};
  std::memcpy(aesKey.data(), kFloorKey.data(), aesKey.size());
  aesKey[0] = 0;
  const auto tagKey = melvo::platform::crypto::hmacSha256(aesKey, melvo::platform::crypto::asBytes(kFloorTagLabel));
  for (auto _ : state) {
    state.PauseTiming();
    dict["home"] = data;  // a fresh reply; the one before it freed untimed
    state.ResumeTiming();
    auto bytes = Value::to_cbor(dict);
    melvo::encryptWithKey(bytes, kFloorKey, true);
    std::string out(header);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto tag = melvo::platform::crypto::hmacSha256(tagKey, melvo::platform::crypto::asBytes(out));
    out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    melvo::platform::storage::writeFileAtomically(file, out);
  }
  setSize(state, dict);
}
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor as first measured, for comparison: CBOR encoding and AES of a long-lived value
// (no fresh copy, no header or tag), written atomically.
void BM_SaveFloorWarmValue(benchmark::State& state) {
  BenchWorld w;
  const Value data = {{"home", launchData()}};
  const fs::path file = w.root() / "floor.bin";
  for (auto _ : state) {
    auto bytes = Value::to_cbor(data);
    melvo::encryptWithKey(bytes, kFloorKey, true);
    melvo::platform::storage::writeFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  setSize(state, data);
}
BENCHMARK(BM_SaveFloorWarmValue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a load from the file: AES decryption plus CBOR decoding.
void BM_RawDecryptAndCborDecode(benchmark::State& state) {
  const Value data = {{"home", launchData()}};
  auto encrypted = Value::to_cbor(data);
  melvo::encryptWithKey(encrypted, kFloorKey, true);
  for (auto _ : state) {
    auto bytes = encrypted;
    melvo::decryptWithKey(bytes, kFloorKey, true);
    auto v = Value::from_cbor(bytes);
    benchmark::DoNotOptimize(v);
  }
  setSize(state, data);
}
BENCHMARK(BM_RawDecryptAndCborDecode)->Unit(benchmark::kMillisecond);

// The two raw steps apart.
void BM_RawAesOnly(benchmark::State& state) {
  auto bytes = Value::to_cbor(Value{{"home", launchData()}});
  for (auto _ : state) {
    auto copy = bytes;
    melvo::encryptWithKey(copy, kFloorKey, true);
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RawAesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
