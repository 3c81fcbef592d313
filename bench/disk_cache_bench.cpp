// The disk cache's save and load of a launch-data-sized value (about 1 MB), against the raw
// cost of the two steps every save and load must pay: CBOR coding and AES.
#include <benchmark/benchmark.h>

#include "support/bench_world.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/disk_cache.h"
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

void setSize(benchmark::State& state, const Value& v) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Value::to_cbor(v).size()));
}

// Save: hand the value over, queue the save and wait for the queue (change one key of the
// file's object, encode, encrypt and write atomically). Against BM_SaveFloor. The work runs on
// the cache's queues, so the time that counts is the real time.
void BM_DiskCacheSave(benchmark::State& state) {
  BenchWorld w;
  const Value data = launchData();
  for (auto _ : state) {
    state.PauseTiming();
    Value reply = data;  // a fresh reply, as a fetch hands over
    state.ResumeTiming();
    melvo::Util::saveDataToDisk("defaultconfig", "home", std::move(reply));
    melvo::Util::backgroundQueue().sync([] {});
  }
  setSize(state, data);
}
BENCHMARK(BM_DiskCacheSave)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    melvo::encryptWithKey(bytes, "0123456789abcdef", true);
    benchmark::DoNotOptimize(bytes);
  }
  setSize(state, data);
}
BENCHMARK(BM_RawCborEncodeAndEncrypt)->Unit(benchmark::kMillisecond);

// The floor of a save: CBOR encoding, AES-128-CBC, and the bytes written to a file atomically
// (flushed to the disk, then renamed), as every save must.
void BM_SaveFloor(benchmark::State& state) {
  BenchWorld w;
  const Value data = {{"home", launchData()}};
  const fs::path file = w.root() / "floor.bin";
  for (auto _ : state) {
    auto bytes = Value::to_cbor(data);
    melvo::encryptWithKey(bytes, "0123456789abcdef", true);
    melvo::platform::storage::writeFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  setSize(state, data);
}
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a load from the file: AES decryption plus CBOR decoding.
void BM_RawDecryptAndCborDecode(benchmark::State& state) {
  const Value data = {{"home", launchData()}};
  auto encrypted = Value::to_cbor(data);
  melvo::encryptWithKey(encrypted, "0123456789abcdef", true);
  for (auto _ : state) {
    auto bytes = encrypted;
    melvo::decryptWithKey(bytes, "0123456789abcdef", true);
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
    melvo::encryptWithKey(copy, "0123456789abcdef", true);
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RawAesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
