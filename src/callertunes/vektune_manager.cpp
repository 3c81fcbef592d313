/*
 * Keeps caller-tune entries by song id, in memory and on disk, and refreshes them when a newer
 * stamp is announced. checkIfVekTuneChanged() claims the run and moves the work to the serial
 * queue, where checkVekTunesForSongs() gathers the ids. After that handlePidsInBatches() and
 * checkVekTuneSuccess() call each other in turn until no batch is left. A run finishes in
 * endRun(), and its stamp is stored only when no batch failed.
 */
#include "callertunes/vektune_manager.h"

#include <exception>
#include <unordered_set>

#include "content/song_param_batches.h"
#include "content/song_util.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "library/cached_song_db.h"
#include "library/library_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "playback/player_logic.h"

namespace melvo {
namespace {

constexpr std::string_view kVektuneDomain = "callertunes.vektune_manager";

// Appends the song's id when it was not collected yet.
void appendSongId(const Value& song, std::vector<std::string>& pids, std::unordered_set<std::string>& seen) {
  if (!Util::isNonEmptyDictionary(song)) return;
  std::string id = SongUtil::getIdForSong(song);
  // insert() reports true only for an id not met before, so `pids` keeps the order of first sight:
  // "a", "b", "a" leaves "a", "b".
  if (!id.empty() && seen.insert(id).second) pids.push_back(std::move(id));
}

void appendSongIds(const Value& songs, std::vector<std::string>& pids, std::unordered_set<std::string>& seen) {
  if (!songs.is_array()) return;
  for (const Value& song : songs) appendSongId(song, pids, seen);
}

// The library's records, read where they stand (shared, never changed).
void appendSongIds(const SharedRecords& songs, std::vector<std::string>& pids, std::unordered_set<std::string>& seen) {
  for (const auto& song : songs) {
    if (song) appendSongId(*song, pids, seen);
  }
}

}  // namespace

VektuneManager::VektuneManager(platform::World& /*world*/)
    : vektuneQueue_(platform::DispatchQueue::serial(kQueueLabel)) {
  const std::optional<Value> stored = Util::loadDataFromDisk(kDiskCacheFile, kDiskCacheKey);
  // A missing, empty or non-dictionary stored value leaves the cache as the empty object it starts
  // as.
  if (stored && Util::isNonEmptyDictionary(*stored)) {
    for (const auto& [id, entry] : stored->items()) vekTuneInfo_[id] = entry;
  }
}

VektuneManager::~VektuneManager() {
  // Ended before the queue is let go, so steps still queued find the watch dead and return without
  // touching the cache.
  liveness_.end();
  // Finishes the queued steps while the state they read still exists.
  vektuneQueue_.reset();
}

VektuneManager& VektuneManager::sharedManager() { return platform::World::current().service<VektuneManager>(); }

void VektuneManager::flush() {
  // The serial queue runs this empty step after those queued earlier. A batch reply that has not
  // reached the queue yet is not waited for.
  vektuneQueue_->sync([] {});
}

std::uint64_t VektuneManager::lastCheck() const { return song_param_batches::storedStamp(kLastCheckKey); }

void VektuneManager::checkIfVekTuneChanged(std::int64_t serverStamp) {
  // The test is strict: with 500 stored, 500 starts nothing and 501 starts a run. With no stamp
  // stored, lastCheck() gives 0, so an announced 0 is ignored too.
  if (!(static_cast<std::int64_t>(lastCheck()) < serverStamp)) return;
  // The launch data and a login reply may both announce the catalogue; the second finds the
  // first run going, which stores its own stamp when it ends.
  if (isProgress_.exchange(true)) {
    platform::logDebug(kVektuneDomain, "a run is going, trigger ignored");
    return;
  }
  // The play queue belongs to the main thread: its copy is taken here.
  Value queue = PlayerLogic::singleton().getFullQueue();
  auto alive = liveness_.watch();
  vektuneQueue_->async([this, alive, serverStamp, queue = std::move(queue)]() mutable {
    if (!alive.alive()) return;
    // Starting from nothing drops the entries of songs the user no longer keeps. Until the first
    // batch is merged, the readers find no codes.
    vekTuneInfo_ = Value::object();
    Util::saveDataToDisk(kDiskCacheFile, kDiskCacheKey, static_cast<const Value*>(nullptr));
    checkVekTunesForSongs(std::move(queue), serverStamp);
  });
}

void VektuneManager::checkVekTunesForSongs(Value queue, std::int64_t serverStamp) {
  // Kept in a member because updateCheckedTimestamp() needs it after the last reply, long after
  // this call has returned.
  runStamp_ = serverStamp;
  try {
    songPids_.clear();
    std::unordered_set<std::string> seen;
    for (std::string& id : CachedSongDB::cachedSongDBSingleton().getsongPids()) {
      if (!id.empty() && seen.insert(id).second) songPids_.push_back(std::move(id));
    }
    appendSongIds(MyLibraryManager::sharedManager().getAllSongs(), songPids_, seen);
    appendSongIds(queue, songPids_, seen);
  } catch (const std::exception& error) {
    platform::logDebug(kVektuneDomain, std::string("collection failed: ") + error.what());
    // Without this the flag would stay set, and this manager would ignore every later trigger.
    endRun();
    return;
  }
  currentSongPidsUpdateIndex_ = 0;
  // With nothing collected this stores the stamp at once.
  handlePidsInBatches();
}

void VektuneManager::handlePidsInBatches() {
  // With 250 ids and full batches of 100, three requests go out; the fourth call gets no batch,
  // which completes the run.
  std::optional<std::string> batch = song_param_batches::nextBatch(songPids_, currentSongPidsUpdateIndex_);
  if (!batch) {
    updateCheckedTimestamp();
    return;
  }
  // The next batch is asked for only after this one's answer was merged and saved.
  song_param_batches::request(
      kFields, std::move(*batch), vektuneQueue_, liveness_.watch(), [this](const Value& reply) { checkVekTuneSuccess(reply); },
      [this](const std::string& description) { checkLyricsFailure(description); });
}

void VektuneManager::checkVekTuneSuccess(const Value& reply) {
  try {
    // An empty or non-dictionary reply merges nothing but still counts as an answer, so the run
    // goes on to the next batch.
    if (Util::isNonEmptyDictionary(reply)) mergeAndSave(reply);
  } catch (const std::exception& error) {
    platform::logDebug(kVektuneDomain, std::string("merge failed: ") + error.what());
    endRun();
    return;
  }
  handlePidsInBatches();
}

void VektuneManager::checkLyricsFailure(const std::string& description) {
  // What was merged stays; no stamp, so the next announcement of this catalogue runs again.
  platform::logDebug(kVektuneDomain, "batch failed: " + description);
  endRun();
}

void VektuneManager::updateCheckedTimestamp() {
  // Stored while the flag is still set; the other way round, a trigger falling between the two
  // steps could start the same refresh again.
  platform::UserDefaults::standard().set(kLastCheckKey, std::to_string(runStamp_));
  endRun();
}

void VektuneManager::endRun() {
  songPids_.clear();
  currentSongPidsUpdateIndex_ = 0;
  // Cleared last: once it is false another run may be claimed, and the list and index are reset by
  // then.
  isProgress_ = false;
}

void VektuneManager::mergeAndSave(const Value& entries) {
  // An entry replaces the one under the same id as a whole: if the new one brings only a link, the
  // earlier code is gone.
  for (const auto& [id, entry] : entries.items()) vekTuneInfo_[id] = entry;
  Util::saveDataToDisk(kDiskCacheFile, kDiskCacheKey, vekTuneInfo_);
}

void VektuneManager::HandleVekTuneForSong(const Value& reply) {
  auto alive = liveness_.watch();
  vektuneQueue_->async([this, alive, reply] {
    if (!alive.alive() || !Util::isNonEmptyDictionary(reply)) return;
    const Value* status = Util::get(reply, "status");
    const Value* data = Util::get(reply, "data");
    // The null test has to come before the dereference.
    if (status == nullptr || *status != "success" || !Util::isNonEmptyDictionary(data)) return;
    // This step belongs to no run, so a failure is only logged; calling endRun() here would wipe
    // the ids of a run that may be going.
    try {
      mergeAndSave(*data);
    } catch (const std::exception& error) {
      platform::logDebug(kVektuneDomain, std::string("merge failed: ") + error.what());
    }
  });
}

std::string VektuneManager::entryText(const std::string& songId, const char* key) {
  std::string text;
  if (songId.empty()) return text;
  // The lambda may borrow locals by reference because sync() returns only after it has run. A
  // missing entry, a missing key or a value that is not text leaves `text` empty.
  vektuneQueue_->sync([&] {
    const Value* entry = Util::get(vekTuneInfo_, songId);
    if (!Util::isNonEmptyDictionary(entry)) return;
    const Value* value = Util::get(*entry, key);
    if (value != nullptr && value->is_string()) text = value->get<std::string>();
  });
  return text;
}

bool VektuneManager::isVcodeAvailable(const std::string& songId) {
  if (songId.empty()) return false;
  bool available = false;
  // An entry holding only a link gives true here, while getVcodeOfSong() returns "" for the same
  // song.
  vektuneQueue_->sync([&] { available = Util::isNonEmptyDictionary(Util::get(vekTuneInfo_, songId)); });
  return available;
}

std::string VektuneManager::getVcodeOfSong(const std::string& songId) { return entryText(songId, kVcodeKey); }

std::string VektuneManager::getVlinkOfSong(const std::string& songId) { return entryText(songId, kVlinkKey); }

std::size_t VektuneManager::cacheSize() {
  std::size_t size = 0;
  vektuneQueue_->sync([&] { size = vekTuneInfo_.size(); });
  return size;
}

}  // namespace melvo
