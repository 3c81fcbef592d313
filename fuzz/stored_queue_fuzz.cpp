// The stored play queue as read back at start-up: the bytes become Documents/Melvo.playerData
// in a fresh install, and the queue's own read-back restores from it. The first byte picks a
// form: the bytes as the file, a CBOR archive sealed with the install's key, or JSON text
// sealed the same way (so the reader behind a valid tag is reached with any object, the older
// "queue"/"currentSong" form included). What is restored must be a sound queue, possibly
// empty; written back and read again it must still be one.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "playback/stored_queue.h"

namespace {

using namespace melvo;
namespace fs = std::filesystem;

constexpr std::string_view kKey = "fuzz-queue-key01";

void require(bool condition) {
  if (!condition) std::abort();
}

void requireRecords(const QueueList& list) {
  for (const auto& item : list) require(item != nullptr && stored_queue::isStoredRecord(*item));
}

void requireSound(const stored_queue::Restored& r) {
  requireRecords(r.originalQueue);
  requireRecords(r.playerQueue);
  requireRecords(r.poppedShuffleHistory);
  requireRecords(r.playbackHistory);
  for (std::size_t i = 0; i < r.originalQueue.size(); ++i) {
    const Value* index = Util::get(*r.originalQueue[i], stored_queue::kOriginalIndexKey);
    require(index != nullptr && index->is_number_unsigned() && index->get<std::uint64_t>() == i);
  }
  require(r.nowPlaying.is_object());
  if (!r.nowPlaying.empty()) require(stored_queue::isStoredRecord(r.nowPlaying));
  require(r.currentIndex == 0 || r.currentIndex < r.originalQueue.size());
  if (const Value* index = Util::get(r.nowPlaying, stored_queue::kOriginalIndexKey)) {
    require(index->is_number_integer() && static_cast<std::uint64_t>(index->get<std::int64_t>()) == r.currentIndex);
  }
  require(r.playerMode >= 0 && r.playerMode <= 2);
  if (r.playerMode == 2) {
    require(r.radioStation.has_value());
    require(Util::isNonEmptyString(Util::get(*r.radioStation, "stationId")));
  }
  require(!r.isAutoplay || r.playerMode == 2);
}

// The file's bytes for this input; nothing when the input makes no file.
std::optional<std::string> fileFor(const std::uint8_t* data, std::size_t size) {
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      return std::string(rest);
    case 1: {
      auto object = disk_cache_file::readArchive(platform::crypto::asBytes(rest));
      if (!object) return std::nullopt;
      return disk_cache_file::encode(*object, kKey);
    }
    default: {
      Value object = Value::parse(rest.begin(), rest.end(), nullptr, /*allow_exceptions=*/false);
      if (!object.is_object() || !platform::jsonDepthWithin(object, platform::kMaxJsonDepth)) return std::nullopt;
      return disk_cache_file::encode(object, kKey);
    }
  }
}

stored_queue::Snapshot snapshotOf(const stored_queue::Restored& r) {
  stored_queue::Snapshot s;
  s.originalQueue = r.originalQueue;
  s.playerQueue = r.playerQueue;
  s.poppedShuffleHistory = r.poppedShuffleHistory;
  s.playbackHistory = r.playbackHistory;
  s.nowPlaying = r.nowPlaying;
  s.playerMode = r.playerMode;
  s.radioStation = r.radioStation.value_or(Value());
  s.isAutoplay = r.isAutoplay;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto file = fileFor(data, size);
  if (!file) return 0;
  static const fs::path root = fs::temp_directory_path() / ("melvo-fuzz-stored-queue-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(root, ec);
  {
    // A fresh install each time: nothing in memory, no user defaults, no earlier file.
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = root;
    platform::World world(options);
    platform::Configuration::current().set(platform::settings::diskCacheKey, std::string(kKey));
    require(platform::storage::writeFileAtomically(Util::pathForDataFile(stored_queue::kFile), *file));
    const stored_queue::Restored restored = stored_queue::restore();
    requireSound(restored);
    // Written back by the queue's own write and read again (a restart): the same queue.
    stored_queue::save(snapshotOf(restored));
    const stored_queue::Restored again = stored_queue::restore();
    requireSound(again);
    require(again.originalQueue.size() == restored.originalQueue.size());
    // NaN is not equal to itself: the archives are compared.
    for (std::size_t i = 0; i < again.originalQueue.size(); ++i) {
      require(Value::to_cbor(*again.originalQueue[i]) == Value::to_cbor(*restored.originalQueue[i]));
    }
    require(Value::to_cbor(again.nowPlaying) == Value::to_cbor(restored.nowPlaying));
    // The older form's index of the current song stands without a now-playing item, and the
    // current form keeps no index apart from that item: it is not carried further.
    if (!restored.nowPlaying.empty()) require(again.currentIndex == restored.currentIndex);
    require(again.playerMode == restored.playerMode && again.isAutoplay == restored.isAutoplay);
  }
  fs::remove_all(root, ec);
  return 0;
}
