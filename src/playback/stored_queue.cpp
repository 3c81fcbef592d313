#include "playback/stored_queue.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/storage/user_defaults.h"

namespace melvo::stored_queue {
namespace {

constexpr std::string_view kStoredQueueDomain = "playback.queue";
// The disk cache keeps this file with its last good copy: a damaged file never costs the queue.
static_assert(std::string_view(kFile) == Util::kPlayerDataFile);

// ---- the write

// Counts the snapshots whose lists are not archived yet.
struct ArchiveGate {
  std::mutex mutex;
  std::condition_variable idle;
  int pending = 0;
};

ArchiveGate& archiveGate() {
  static ArchiveGate gate;
  return gate;
}

// A snapshot held by its archivers: it counts as pending while any holds it. It leaves the
// count before it lets go of its records (members outlive the destructor's body), so a thread
// that finds a record held by no one else and then passes the gate's lock comes after every
// read of that record made for the archives (`awaitArchivesOf`).
class PendingSnapshot {
 public:
  explicit PendingSnapshot(Snapshot taken) : snapshot(std::move(taken)) {
    std::lock_guard lock(archiveGate().mutex);
    ++archiveGate().pending;
  }
  PendingSnapshot(const PendingSnapshot&) = delete;
  PendingSnapshot& operator=(const PendingSnapshot&) = delete;
  ~PendingSnapshot() {
    ArchiveGate& gate = archiveGate();
    std::lock_guard lock(gate.mutex);
    if (--gate.pending == 0) gate.idle.notify_all();
  }
  const Snapshot snapshot;
};

// Each stored record's archive, kept from one save to the next, so that an edit archives only
// the records it brought in and a long queue is not walked again on every edit. A record is
// written in place only after `awaitArchives` (which forgets every kept archive) or
// `awaitArchivesOf` (which forgets that record's), so a kept archive always holds the record as
// it stands. A record is known by its own allocation (a weak pointer keeps it): an address freed
// and taken by another record never finds the first one's archive. The archives are shared
// with the writes that lay the file out from them, and never changed: a forgotten one lives on
// in the last write's pieces as long as they stand for the file. The archivers use it on the
// disk cache's queue, the gates on the thread that saves.
class RecordArchives {
 public:
  using Piece = disk_cache_file::Archive::Piece;
  using Run = disk_cache_file::Archive::Run;
  // The stored lists, by their place in a snapshot.
  static constexpr std::size_t kLists = 4;
  // The archives of a list's items in order: the pieces of the runs, then the last pieces; the
  // records nested too deep have none and are counted apart.
  struct ListPieces {
    std::vector<Run> runs;
    std::vector<Piece> last;
    std::size_t leftOut = 0;
  };
  // The archive of each item of `list`, the list stored at place `slot`, marked as used by the
  // save `save`. An archive, once made, is never changed: a record written in place gets a new
  // one, while a write still holding the old one keeps it. The list last stored at the same place
  // is followed: while the new list only adds records at its end, the archives of the records
  // before are taken as they stand, without looking each record up, and all but the last few are
  // handed over in runs shared with the archive saved before (a run, once full, never changes).
  ListPieces archivesOf(const QueueList& list, std::size_t slot, std::uint64_t save) {
    std::lock_guard lock(mutex_);
    Followed& followed = followed_[slot];
    std::size_t same = followed.forgets == forgets_ ? followed.records.size() : 0;
    if (same > list.size()) same = 0;
    for (std::size_t i = 0; i < same; ++i) {
      if (!sameAllocation(followed.records[i], list[i])) {
        same = 0;
        break;
      }
    }
    if (same < followed.records.size()) {
      // Not only added at the end: every record of this save is looked up, so the archives of
      // records no longer stored can be dropped after its last list.
      lookedUpAll_ = save;
      followed = Followed{};
      followed.forgets = forgets_;
    }
    followed.records.reserve(list.size());
    for (std::size_t i = same; i < list.size(); ++i) {
      followed.records.emplace_back(list[i]);
      Piece piece = lookUp(list[i], save);
      if (!piece) {
        ++followed.leftOut;
        continue;
      }
      followed.last.push_back(std::move(piece));
      if (followed.last.size() == kRunPieces) {
        followed.runs.push_back(std::make_shared<const std::vector<Piece>>(std::move(followed.last)));
        followed.last = {};
      }
    }
    return ListPieces{followed.runs, followed.last, followed.leftOut};
  }
  // Drops the archives of records the save `save` did not store, whose lists are `lists`: when
  // a list of that save was not only added to (else every kept record is still stored).
  void keepOnly(std::uint64_t save, const std::array<const QueueList*, kLists>& lists) {
    std::lock_guard lock(mutex_);
    if (lookedUpAll_ != save) return;
    for (const QueueList* list : lists) {
      for (const QueueItem& item : *list) {
        if (!item) continue;
        const auto found = kept_.find(item.get());
        if (found != kept_.end() && sameAllocation(found->second.record, item)) found->second.usedBy = save;
      }
    }
    std::erase_if(kept_, [save](const auto& entry) { return entry.second.usedBy != save; });
  }
  void forget(const Value* record) {
    std::lock_guard lock(mutex_);
    if (kept_.erase(record) != 0) ++forgets_;
  }
  void forgetAll() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    ++forgets_;
  }

 private:
  struct Kept {
    std::weak_ptr<Value> record;
    Piece archive;  // nullptr: nested too deep
    std::uint64_t usedBy = 0;
  };
  // A list as last stored at its place, and its records' archives: full runs, then the rest.
  struct Followed {
    std::vector<std::weak_ptr<Value>> records;
    std::vector<Run> runs;
    std::vector<Piece> last;
    std::size_t leftOut = 0;    // records nested too deep, with no archive
    std::uint64_t forgets = 0;  // forgets_ when it was laid down
  };
  // The pieces of a full run: a save copies the handles of the last pieces only.
  static constexpr std::size_t kRunPieces = 256;
  // The same control block as a live record: that very allocation, alive (the weak pointer
  // keeps the block of a freed record, so no later record can have it).
  static bool sameAllocation(const std::weak_ptr<Value>& kept, const QueueItem& item) {
    return !kept.owner_before(item) && !item.owner_before(kept);
  }
  Piece lookUp(const QueueItem& item, std::uint64_t save) {
    constexpr int kItemDepthLimit = platform::kMaxJsonDepth - 1;  // one level below the list
    if (!item) return nullArchive();
    Kept& kept = kept_[item.get()];
    if (!sameAllocation(kept.record, item)) {
      auto archive = std::make_shared<std::string>();
      kept.record = item;
      kept.archive = disk_cache_file::appendArchive(*item, *archive, kItemDepthLimit) ? std::move(archive) : nullptr;
    }
    kept.usedBy = save;
    return kept.archive;
  }
  static const Piece& nullArchive() {
    static const Piece archive = [] {
      auto out = std::make_shared<std::string>();
      disk_cache_file::appendArchive(Value(), *out, 1);
      return Piece(std::move(out));
    }();
    return archive;
  }
  std::mutex mutex_;
  std::unordered_map<const Value*, Kept> kept_;
  // Counts the kept archives forgotten: a followed list laid down before a record of it was
  // forgotten is not followed.
  std::uint64_t forgets_ = 0;
  std::array<Followed, kLists> followed_;
  std::uint64_t lookedUpAll_ = 0;  // the last save that looked every record up
};

RecordArchives& recordArchives() {
  static RecordArchives archives;
  return archives;
}

// The archive of a stored list: the head of the array, then its records' kept archives as the
// pieces that follow (shared, not copied: the file is laid out from them). A record nested too
// deep to be kept is left out.
disk_cache_file::Archive storedListArchive(const QueueList& list, std::size_t slot, std::uint64_t save) {
  RecordArchives::ListPieces kept = recordArchives().archivesOf(list, slot, save);
  disk_cache_file::Archive out;
  out.runs = std::move(kept.runs);
  out.pieces = std::move(kept.last);
  if (kept.leftOut != 0) {
    platform::logWarning(kStoredQueueDomain, "a queued record nested too deep is left out of the stored queue");
  }
  disk_cache_file::appendArrayHead(list.size() - kept.leftOut, out.bytes);
  return out;
}

// ---- the read-back

std::string storedIdOf(const Value& item) { return MediaUtil_n::idFor(item); }
std::string storedIdOf(const QueueItem& item) { return item ? MediaUtil_n::idFor(*item) : std::string(); }

std::int64_t originalIndexOf(const Value& item) {
  if (!Util::isNonEmptyDictionary(item)) return -1;
  return Util_n::intFrom(Util::get(item, kOriginalIndexKey));
}

std::optional<Value> load(const char* key) { return Util::loadDataFromDisk(kFile, key); }

// The records of a stored list; anything else in it is dropped, never played.
QueueList recordsOf(const std::optional<Value>& list) {
  QueueList items;
  if (!list || !list->is_array()) return items;
  for (const Value& item : *list) {
    if (isStoredRecord(item)) items.push_back(std::make_shared<Value>(item));
  }
  return items;
}

// The older form ("queue" and "currentSong"), converted once: its list, and the current index
// when it lies within the list. Nothing when there is none to convert.
std::optional<QueueList> upgradedQueue(std::uint64_t& currentIndex) {
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolean(kQueueUpgradedDefault)) return std::nullopt;
  const auto old = load(kOldQueueKey);
  if (!old || !Util::isNonEmptyArray(*old)) return std::nullopt;
  QueueList list = recordsOf(old);
  const auto current = load(kOldCurrentSongKey);
  if (current && Util::isNonEmptyString(*current)) {
    const std::int64_t index = Util_n::intFrom(*current);
    if (index >= 0 && static_cast<std::size_t>(index) < list.size()) currentIndex = static_cast<std::uint64_t>(index);
  }
  defaults.set(kQueueUpgradedDefault, true);
  Util::saveDataToDisk(kFile, kOldQueueKey, nullptr);
  Util::saveDataToDisk(kFile, kOldCurrentSongKey, nullptr);
  return list;
}

bool indexWithin(std::int64_t index, const QueueList& list) {
  return index >= 0 && static_cast<std::uint64_t>(index) < list.size();
}

// An item that may play after a restart: a record with a text id whose index, when it has
// one, is a whole number within the unshuffled list.
bool usableAsPlaying(const Value& item, const QueueList& original) {
  const Value* index = Util::get(item, kOriginalIndexKey);
  const bool indexUsable =
      index == nullptr || (index->is_number_integer() && indexWithin(index->get<std::int64_t>(), original));
  return isStoredRecord(item) && indexUsable;
}

}  // namespace

bool isStoredRecord(const Value& item) {
  if (!item.is_object()) return false;
  const Value* id = Util::get(item, "id");
  if (id == nullptr) id = Util::get(item, "entity_id");
  return id != nullptr && id->is_string() && !id->get_ref<const std::string&>().empty();
}

void save(Snapshot snapshot) {
  const auto pending = std::make_shared<const PendingSnapshot>(std::move(snapshot));
  const Snapshot& taken = pending->snapshot;
  std::vector<Util::DiskCacheEntry> entries;
  entries.reserve(9);
  // Each save is numbered: the record archives its lists did not use are dropped after its
  // last list (the four makers of one save run together, or a later save's run instead).
  static std::atomic<std::uint64_t> saves{0};
  const std::uint64_t save = ++saves;
  const auto list = [&](const char* key, QueueList Snapshot::*member, std::size_t slot) {
    Util::DiskCacheEntry entry{key, std::nullopt, std::nullopt, {}};
    entry.makeArchive = [pending, member, slot, save] {
      const Snapshot& s = pending->snapshot;
      disk_cache_file::Archive archive = storedListArchive(s.*member, slot, save);
      if (slot + 1 == RecordArchives::kLists) {
        recordArchives().keepOnly(
            save, {&s.originalQueue, &s.playerQueue, &s.poppedShuffleHistory, &s.playbackHistory});
      }
      return archive;
    };
    entries.push_back(std::move(entry));
  };
  const auto value = [&](const char* key, Value v) { entries.push_back({key, std::move(v), std::nullopt, {}}); };
  list(kOriginalQueueKey, &Snapshot::originalQueue, 0);
  list(kPlayerQueueKey, &Snapshot::playerQueue, 1);
  value(kNowPlayingKey, taken.nowPlaying);
  value(kPlayerModeKey, Value(std::to_string(taken.playerMode)));
  char text[64];
  std::snprintf(text, sizeof text, "%f", taken.trackProgress);
  value(kTrackProgressKey, Value(std::string(text)));
  list(kPoppedShuffleHistoryKey, &Snapshot::poppedShuffleHistory, 2);
  list(kPlaybackHistoryKey, &Snapshot::playbackHistory, 3);
  value(kRadioStationKey, taken.radioStation);
  value(kIsAutoplayKey, Value(taken.isAutoplay ? "1" : "0"));
  Util::saveDataToDisk(kFile, std::move(entries));
}

namespace {

void waitForArchivers() {
  ArchiveGate& gate = archiveGate();
  std::unique_lock lock(gate.mutex);
  gate.idle.wait(lock, [&] { return gate.pending == 0; });
}

}  // namespace

namespace {
std::atomic<std::uint64_t> recordsWritten{0};
}  // namespace

void awaitArchives() {
  waitForArchivers();
  // Any record may be written now: none of the kept archives can be trusted afterwards.
  recordArchives().forgetAll();
  ++recordsWritten;
}

std::uint64_t recordsWrittenCount() { return recordsWritten.load(); }

void awaitArchivesOf(const QueueItem& item) {
  if (item.use_count() > 1) {
    waitForArchivers();
  } else {
    // Held by no snapshot any more: the count of use is read without ordering, the gate's lock
    // orders this thread after the archivers that let go of the record.
    std::lock_guard lock(archiveGate().mutex);
  }
  recordArchives().forget(item.get());
}

Restored restore() {
  Restored r;
  // 1. The older form first; else the current one.
  QueueList original;
  if (auto upgraded = upgradedQueue(r.currentIndex)) {
    original = std::move(*upgraded);
  } else {
    const auto stored = load(kOriginalQueueKey);
    if (stored && Util::isNonEmptyArray(*stored)) original = recordsOf(stored);
  }
  // 2. Converted to the current song-record format and numbered.
  for (auto& item : original) {
    SongUtil::conformSongToNewFormatIfRequired(*item);
    (*item)[kOriginalIndexKey] = r.originalQueue.size();
    r.originalQueue.push_back(std::move(item));
  }
  // 3-5. Upcoming items and the now-playing item. A stored now-playing item is a record with a
  // text id whose index, when it has one, is a whole number within the unshuffled list; any
  // other restores an empty queue rather than a position that does not exist.
  const auto np = load(kNowPlayingKey);
  const auto pq = load(kPlayerQueueKey);
  const bool haveNowPlaying = np && Util::isNonEmptyDictionary(*np);
  if (haveNowPlaying && !usableAsPlaying(*np, r.originalQueue)) {
    platform::logWarning(kStoredQueueDomain, "the stored now-playing item is unusable: the queue starts empty");
    return Restored{};
  }
  if (pq && Util::isNonEmptyArray(*pq)) {
    r.playerQueue = recordsOf(pq);
    // A stored upcoming item that is the unshuffled queue's entry at its own index is that
    // entry, so an edit through one list shows through the other again.
    for (auto& item : r.playerQueue) {
      const std::int64_t index = originalIndexOf(*item);
      if (indexWithin(index, r.originalQueue) &&
          storedIdOf(r.originalQueue[static_cast<std::size_t>(index)]) == storedIdOf(item)) {
        item = r.originalQueue[static_cast<std::size_t>(index)];
      }
    }
  } else if (haveNowPlaying) {
    const std::string playingId = storedIdOf(*np);
    for (const auto& item : r.originalQueue) {
      if (storedIdOf(item) != playingId) r.playerQueue.push_back(item);
    }
  }
  if (haveNowPlaying) {
    r.nowPlaying = *np;
  } else if (!r.playerQueue.empty()) {
    // The first upcoming item plays, by the same rule as a stored now-playing item: the next
    // start reads it back as one.
    if (!usableAsPlaying(*r.playerQueue.front(), r.originalQueue)) {
      platform::logWarning(kStoredQueueDomain, "the first stored upcoming item is unusable: the queue starts empty");
      return Restored{};
    }
    r.nowPlaying = *r.playerQueue.front();
    r.playerQueue.erase(r.playerQueue.begin());
  }
  // 6. The place of what plays.
  if (Util::isNonEmptyDictionary(r.nowPlaying)) {
    const std::int64_t index = originalIndexOf(r.nowPlaying);
    if (index >= 0) r.currentIndex = static_cast<std::uint64_t>(index);
  }
  // 7. Histories.
  r.poppedShuffleHistory = recordsOf(load(kPoppedShuffleHistoryKey));
  r.playbackHistory = recordsOf(load(kPlaybackHistoryKey));
  // 8-9. Mode, station and autoplay.
  const auto mode = load(kPlayerModeKey);
  if (mode && Util::isNonEmptyString(*mode)) {
    const std::int64_t value = Util_n::intFrom(*mode);
    if (value >= 0 && value <= 2) r.playerMode = static_cast<int>(value);
  }
  if (r.playerMode == 2) {
    const auto station = load(kRadioStationKey);
    const bool haveStation = station && Util::isNonEmptyDictionary(*station);
    if (haveStation) {
      r.radioStation = *station;
      const auto autoplay = load(kIsAutoplayKey);
      if (autoplay && Util::isNonEmptyString(*autoplay)) r.isAutoplay = foundation_detail::flagFrom(*autoplay);
    }
    if (!haveStation || !Util::isNonEmptyString(Util::get(*r.radioStation, "stationId"))) {
      r.playerMode = 0;
      r.isAutoplay = false;
    }
  }
  return r;
}

}  // namespace melvo::stored_queue
