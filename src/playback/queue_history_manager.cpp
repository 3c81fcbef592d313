/*
 * Keeps the play history as an in-memory list, newest first, and mirrors it in one SQLite table.
 * Construction opens the database and loads the newest rows; storing an entry drops the ones it
 * replaces, puts a copy at the front of the list and leaves the row's insert to a serial work
 * queue. A recursive lock guards the list, and callers may hold it while they wait for the work
 * queue, so a job on that queue must not take the lock itself. Trimming the list and announcing a
 * stored entry go back to the main loop. The last methods work on the single live radio entry,
 * which lives outside the list and the table.
 */
#include "playback/queue_history_manager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/user_defaults.h"
#include "platform/storage/store_database.h"
#include "playback/seeded_database.h"
#include "service/user_data.h"

namespace melvo {
namespace {

constexpr std::string_view kHistoryDomain = "playback.history";

// Other statements spell queueBlob in lower case; SQLite matches column names without regard to
// case.
constexpr const char* kCreateQueuesTable =
    "CREATE TABLE queues (id INTEGER PRIMARY KEY  AUTOINCREMENT  NOT NULL  UNIQUE , songsblob BLOB, stored_time "
    "DOUBLE, entityid VARCHAR(255), queueBlob VARCHAR(1024))";
constexpr const char* kProbeQueues = "Select * from queues;";
constexpr const char* kInsertQueue =
    "INSERT INTO queues(songsblob, stored_time, entityid, queueblob) VALUES(?, ?, ?, ?);";
// ROWID comes first and shifts the table's own columns by one: loadFromTable reads songsblob at 2,
// stored_time at 3, entityid at 4 and queueBlob at 5. A change to the select list or to the column
// order must change those numbers too.
constexpr const char* kLoad = "SELECT ROWID,* FROM queues ORDER BY stored_time DESC LIMIT ?;";
constexpr const char* kCountId = "select count(*) FROM queues where entityid = ?;";
constexpr const char* kDeleteId = "DELETE FROM queues WHERE entityid = ?;";
constexpr const char* kRewriteSongsAndBlob = "Update queues SET songsblob = ?, queueblob = ? where entityid =?;";
constexpr const char* kRewriteSongs = "Update queues SET songsblob = ? where entityid =?";
constexpr const char* kTrimQueues =
    "DELETE FROM queues WHERE id NOT IN (SELECT id FROM queues ORDER BY stored_time DESC LIMIT ?);";
constexpr const char* kClear = "delete from queues;";

// The songs as pretty-printed JSON bytes; no bytes when there is no list.
std::string songsBytes(const Value& songs) { return songs.is_array() ? songs.dump(2) : std::string(); }

// No bytes become NULL, which loads as an entry without songs. An empty list passed through
// songsBytes is the text "[]" and is stored as such.
bool bindSongs(platform::SqliteStatement& st, int index, const std::string& bytes) {
  return bytes.empty() ? st.bind(index, nullptr) : st.bindBlob(index, bytes.data(), bytes.size());
}

// Does every song of `entry` (by "id") occur in `stored`?
bool songsContained(const Value& entrySongs, const Value& storedSongs) {
  if (!storedSongs.is_array()) return false;
  // Order and repeats do not count: songs 1, 2 are contained in 3, 2, 1 but not in 1, 3.
  for (const Value& song : entrySongs) {
    const std::string id = Util::checkAndReturnString(Util::get(song, "id"));
    const bool found = std::any_of(storedSongs.begin(), storedSongs.end(), [&](const Value& s) {
      return Util::checkAndReturnString(Util::get(s, "id")) == id;
    });
    if (!found) return false;
  }
  return true;
}

}  // namespace

QueueHistoryManager::QueueHistoryManager(platform::World& world) : world_(world) {
  // Opening comes first because loading waits on the work queue that open() creates.
  open();
  getQueueHistory();
}

QueueHistoryManager::~QueueHistoryManager() {
  // The empty job returns once the jobs queued before it have run. They use this object and db_,
  // so the queue has to be empty before either goes away.
  if (workQueue_) workQueue_->sync([] {});
  workQueue_.reset();
  db_.reset();
}

QueueHistoryManager& QueueHistoryManager::getSingleton() {
  return platform::World::current().service<QueueHistoryManager>();
}

void QueueHistoryManager::open() {
  databasePath_ = (platform::Sandbox::current().documents() / kDatabaseFile).string();
  workQueue_ = platform::DispatchQueue::serial(kWorkQueueLabel);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  db_ = openSeededDatabase(kDatabaseFile, kProbeQueues, kCreateQueuesTable, "queues", kHistoryDomain);
}

// Without a usable database the list still works in memory; the jobs check this and leave early.
bool QueueHistoryManager::databaseOpen() const { return db_ && *db_; }

// Waits for the database jobs queued so far. What those jobs posted to the main loop may still be
// pending.
void QueueHistoryManager::drain() {
  if (workQueue_) workQueue_->sync([] {});
}

// The caller holds lock_. The sort is stable, so of two entries with equal timestamps the one
// inserted at the front last stays ahead.
void QueueHistoryManager::sortLocked() {
  std::stable_sort(queues_.begin(), queues_.end(),
                   [](const HistoryObjectPtr& a, const HistoryObjectPtr& b) { return a->timestamp > b->timestamp; });
}

// ---------------------------------------------------------------- storing

void QueueHistoryManager::storeToDB(const HistoryObjectPtr& entry) {
  if (!entry) return;
  // The old rows of this id are deleted synchronously, before the new insert is queued; the other
  // way round the delete would take the new row as well.
  removeObjsWithSameId(entry->entryId);
  HistoryObjectPtr copy;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (entry->type == HistoryEntryType::Queue) {
      // The name is written into the caller's entry before the copy is made, so the list and the
      // row both carry it. It is also chosen before contained queues are removed, so those still
      // count towards its number.
      addDisplayNameForMixedQueue(*entry);
      removeObjsWithSameEntities(*entry);
    }
    // The list holds this copy, not the caller's object.
    copy = entry->getDeepCopyObj();
    queues_.insert(queues_.begin(), copy);
  }
  // The row's contents are made here, so the job carries plain values and reads no entry object
  // that may change meanwhile.
  const std::string songs = songsBytes(copy->songs);
  const std::string blob = copy->convertToBlobDict().dump(2);
  const std::string entityId = copy->entryId;
  const double storedTime = copy->timestamp;
  // The destructor waits for the work queue but not for the main loop, so the block posted there
  // needs its own check that this object still exists.
  auto alive = liveness_.watch();
  workQueue_->async([this, alive, songs, blob, entityId, storedTime] {
    if (entityId.empty() || !databaseOpen()) return;
    const bool inserted = db_->run([&](platform::SqliteDatabase& db) {
      // Bind positions count from 1 in the order of the statement's question marks, while column
      // reads count from 0.
      auto st = db.prepare(kInsertQueue);
      return st.valid() && bindSongs(st, 1, songs) && st.bind(2, storedTime) && st.bind(3, entityId) &&
             st.bind(4, blob) && st.run();
    });
    if (!inserted) {
      platform::logDebug(kHistoryDomain, "history entry not stored");
      return;
    }
    // Trimming follows the insert in the same job, so the new row is among those ranked by time.
    trimDB();
    platform::DispatchQueue::main().async([this, alive] {
      if (!alive.alive()) return;
      {
        // Dropping from the back removes the oldest entries only because the list is kept newest
        // first. The lock is released before the notification is posted.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        while (queues_.size() > kMaxEntries) queues_.pop_back();
      }
      world_.notifications().post(kUpdatedNotification);
    });
  });
  // Called for its sort, which moves an entry with an older timestamp to its place; the returned
  // list is not used.
  getQueueHistory();
}

// Runs inside storeToDB's job, so it uses the database directly: a sync on the work queue from
// here would wait for itself.
void QueueHistoryManager::trimDB() {
  if (!databaseOpen()) return;
  const bool trimmed = db_->run([](platform::SqliteDatabase& db) {
    auto st = db.prepare(kTrimQueues);
    return st.valid() && st.bind(1, static_cast<std::int64_t>(kMaxEntries)) && st.run();
  });
  if (!trimmed) platform::logDebug(kHistoryDomain, "history trim failed");
}

void QueueHistoryManager::addDisplayNameForMixedQueue(HistoryObject& entry) {
  if (!entry.displayName.empty()) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const auto same = std::count_if(queues_.begin(), queues_.end(),
                                  [&](const HistoryObjectPtr& stored) { return stored->name == entry.name; });
  // The count is by name, not by display name. With no stored "Mix" the entry stays "Mix"; with
  // two stored, n is 3 and it becomes "Mix (3)".
  const auto n = 1 + same;
  entry.displayName = n == 1 ? entry.name : entry.name + " (" + std::to_string(n) + ")";
}

std::int64_t QueueHistoryManager::getQueuesCount(const std::string& entityId) {
  std::int64_t count = 0;
  // The queue is serial, so an insert queued earlier by storeToDB is finished before the rows are
  // counted. The result is also 0 when the database is not open or the query fails.
  workQueue_->sync([&] {
    if (!databaseOpen()) return;
    db_->run([&](platform::SqliteDatabase& db) {
      auto st = db.prepare(kCountId);
      if (!st.valid() || !st.bind(1, entityId) || st.step() != platform::SqliteStatement::Step::Row) return false;
      count = st.columnInt64(0);
      return true;
    });
  });
  return count;
}

void QueueHistoryManager::deleteDuplicateEntries(const std::string& entityId) {
  // Callers hold lock_ during this wait, which is why no job on the work queue may ask for that
  // lock.
  workQueue_->sync([&] {
    if (!databaseOpen()) return;
    const bool deleted = db_->run([&](platform::SqliteDatabase& db) {
      auto st = db.prepare(kDeleteId);
      return st.valid() && st.bind(1, entityId) && st.run();
    });
    if (!deleted) platform::logDebug(kHistoryDomain, "history delete failed");
  });
}

void QueueHistoryManager::removeObjsWithSameId(const std::string& entityId) {
  // Entries without an id are never written, so they have no rows to find.
  if (entityId.empty() || getQueuesCount(entityId) == 0) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = std::find_if(queues_.rbegin(), queues_.rend(),
                         [&](const HistoryObjectPtr& stored) { return stored->entryId == entityId; });
  // A reverse iterator's base() points one element further on, hence the step before converting.
  // With three entries and a match at index 1, it.base() is index 2 and std::next(it).base() is
  // index 1.
  if (it != queues_.rend()) queues_.erase(std::next(it).base());
  deleteDuplicateEntries(entityId);
  sortLocked();
}

void QueueHistoryManager::removeObjsWithSameEntities(const HistoryObject& entry) {
  // A queue without songs would be contained in every stored queue: it replaces none of them.
  if (!Util::isNonEmptyArray(entry.songs)) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The loop walks a copy because it erases from queues_. The copy's shared pointers also keep an
  // erased entry alive until its id has been used for the table.
  const std::vector<HistoryObjectPtr> snapshot = queues_;
  for (const auto& stored : snapshot) {
    if (stored->type != HistoryEntryType::Queue) continue;
    // A stored queue goes when it holds all songs of the new one. For new songs 1, 2 a stored 1,
    // 2, 3 is replaced, while a stored 1 stays.
    if (!songsContained(entry.songs, stored->songs)) continue;
    queues_.erase(std::remove(queues_.begin(), queues_.end(), stored), queues_.end());
    if (!stored->entryId.empty()) deleteDuplicateEntries(stored->entryId);
  }
  sortLocked();
}

// ---------------------------------------------------------------- loading

std::vector<HistoryObjectPtr> QueueHistoryManager::loadFromTable() {
  std::vector<HistoryObjectPtr> loaded;
  workQueue_->sync([&] {
    if (!databaseOpen()) return;
    db_->run([&](platform::SqliteDatabase& db) {
    // Starting from empty keeps entries from doubling if this block is run again.
    loaded.clear();
    auto st = db.prepare(kLoad);
    if (!st.valid() || !st.bind(1, static_cast<std::int64_t>(kMaxEntries))) return false;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      const std::string entityId = st.columnText(4).value_or("");
      // Deletes and rewrites find rows by entity id, so a row without one could not be managed
      // after loading.
      if (entityId.empty()) {
        platform::logDebug(kHistoryDomain, "history row without an entity id skipped");
        continue;
      }
      auto entry = HistoryObject::make();
      const auto songsBlob = st.columnBlob(2);
      if (!songsBlob.empty()) {
        auto parsed = platform::readJson(std::string_view(reinterpret_cast<const char*>(songsBlob.data()), songsBlob.size()));
        if (parsed && parsed->is_array()) {
          entry->songs = std::move(*parsed);
        } else {
          platform::logDebug(kHistoryDomain, "history songs of a row do not read; the entry is kept without songs");
        }
      }
      const auto time = st.columnText(3);
      // A row without a time gets 0 and so sorts behind those with a positive one.
      entry->timestamp = time ? std::strtod(time->c_str(), nullptr) : 0;
      entry->entryId = entityId;
      const auto blobText = st.columnText(5);
      auto blob = blobText ? platform::readJson(*blobText) : std::nullopt;
      if (blob && blob->is_object()) {
        entry->convertBlobToData(*blob);
      } else {
        platform::logDebug(kHistoryDomain, "history blob of a row does not read");
        // The entry is kept with its songs, id and time, and with an empty tracking object.
        entry->trackingDict = Value::object();
      }
      if (entry->songs.is_array()) {
        for (Value& song : entry->songs) {
          if (song.is_object()) SongUtil::conformSongToNewFormatIfRequired(song);
        }
      }
      loaded.push_back(std::move(entry));
    }
    // The loop ends on an error as well as after the last row; the last error tells the two apart.
    return st.lastError().ok();
    });
  });
  return loaded;
}

std::vector<HistoryObjectPtr> QueueHistoryManager::getQueueHistory() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The table is read only while the list is empty. The returned vector is a copy, but its
  // pointers share the entries with the list.
  if (!queues_.empty()) {
    sortLocked();
    return queues_;
  }
  queues_ = loadFromTable();
  auto& defaults = platform::UserDefaults::standard();
  // A one-time conversion, run only when the setting exists and is true; setting it to false below
  // keeps it from running again.
  if (defaults.exists(kUpdateNeededDefault)) {
    if (defaults.boolean(kUpdateNeededDefault)) {
      for (const auto& entry : queues_) {
        if (entry->type != HistoryEntryType::Queue) continue;
        Value compact = Value::array();
        if (entry->songs.is_array()) {
          for (const Value& song : entry->songs) {
            // Skipped items do not use up the limit, since it is checked against the songs already
            // kept.
            if (compact.size() == HistoryObject::kMaxCompactSongs) break;
            if (!Util::isNonEmptyDictionary(song)) continue;
            compact.push_back(Value{{"id", SongUtil::getIdForSong(song)}, {"image", SongUtil::getImageStringForSong(song)}});
          }
        }
        entry->songCount = compact.size();
        entry->songs = std::move(compact);
        // The entry is changed before this call because the call builds the row's blob from it.
        updateDBSongs(entry->entryId, entry->songs, *entry);
      }
    }
    defaults.set(kUpdateNeededDefault, false);
  }
  return queues_;
}

std::optional<std::vector<HistoryObjectPtr>> QueueHistoryManager::getQueues() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Unlike getQueueHistory, this does not turn to the table when the list is empty.
  if (queues_.empty()) return std::nullopt;
  return queues_;
}

std::vector<KeepListeningCard> QueueHistoryManager::getRecentlyPlayedEntries() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<KeepListeningCard> cards;
  for (const auto& entry : queues_) {
    KeepListeningCard card = entry->getKeepListenData();
    // Entries that yield an empty card are left out; the others keep the list's order.
    if (!card.empty()) cards.push_back(std::move(card));
  }
  return cards;
}

// ---------------------------------------------------------------- removing and rewriting

void QueueHistoryManager::removeObjWithId(const std::string& entityId) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = std::find_if(queues_.rbegin(), queues_.rend(),
                         [&](const HistoryObjectPtr& stored) { return stored->entryId == entityId; });
  if (it == queues_.rend()) return;
  queues_.erase(std::next(it).base());
  // An entry without an id has no row, so removing it from the list is enough.
  if (!entityId.empty()) deleteDuplicateEntries(entityId);
}

bool QueueHistoryManager::clearQueueHistory() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The rows go first: if the database is not open or the delete fails, the list stays as it is
  // and nothing is announced.
  if (!databaseOpen() || !db_->run([](platform::SqliteDatabase& db) { return db.exec(kClear); })) return false;
  queues_.clear();
  world_.notifications().post(kUpdatedNotification);
  return true;
}

void QueueHistoryManager::updateDBSongs(const std::string& entityId, const Value& songs, const HistoryObject& entry) {
  const std::string bytes = Util::isNonEmptyArray(songs) ? songs.dump(2) : std::string();
  // The blob is built before the job is queued, so the entry need not outlive this call.
  const std::string blob = entry.getDeepCopyObj()->convertToBlobDict().dump(2);
  workQueue_->async([this, entityId, bytes, blob] {
    if (!databaseOpen()) return;
    const bool rewritten = db_->run([&](platform::SqliteDatabase& db) {
      auto st = db.prepare(kRewriteSongsAndBlob);
      return st.valid() && bindSongs(st, 1, bytes) && st.bind(2, blob) && st.bind(3, entityId) && st.run();
    });
    if (!rewritten) platform::logDebug(kHistoryDomain, "history row rewrite failed");
  });
}

// Leaves the row's blob untouched; the overload above rewrites both columns.
void QueueHistoryManager::updateDBSongs(const std::string& entityId, const Value& songs) {
  const std::string bytes = Util::isNonEmptyArray(songs) ? songs.dump(2) : std::string();
  workQueue_->async([this, entityId, bytes] {
    if (!databaseOpen()) return;
    const bool rewritten = db_->run([&](platform::SqliteDatabase& db) {
      auto st = db.prepare(kRewriteSongs);
      return st.valid() && bindSongs(st, 1, bytes) && st.bind(2, entityId) && st.run();
    });
    if (!rewritten) platform::logDebug(kHistoryDomain, "history songs rewrite failed");
  });
}

// ---------------------------------------------------------------- the live radio entry

void QueueHistoryManager::songRightsChanged(std::int64_t code, const std::string& songId, bool deleteCachedObj,
                                            const Value& newRights) {
  auto radio = HistoryObject::getRadioPlayerHistoryObject();
  if (radio->type != HistoryEntryType::Radio || !Util::isNonEmptyDictionary(radio->radioSong)) return;
  if (SongUtil::getIdForSong(radio->radioSong) != songId) return;
  // The song is dropped only for a nonzero code together with deleteCachedObj. Code 0 with
  // deletion asked, or a nonzero code without it, just updates the rights.
  if (code == 0 || !deleteCachedObj) {
    Value song = radio->radioSong;
    radio->radioSong = SongUtil::updateRightsObject(newRights, song);
  } else {
    radio->radioSong = Value();
  }
  radio->resetPlayerRadioObject();
}

void QueueHistoryManager::updateYourSongs(const Value& songsById) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto radio = HistoryObject::getRadioPlayerHistoryObject();
  if (!Util::isNonEmptyDictionary(radio->radioSong)) return;
  const Value* fresh = Util::get(songsById, SongUtil::getIdForSong(radio->radioSong));
  if (!Util::isNonEmptyDictionary(fresh)) return;
  const Value& old = radio->radioSong;
  // Only a song with a local media path is replaced by its fresh version.
  if (!Util::isNonEmptyString(Util::get(old, "localmediapath"))) return;
  Value copy = *fresh;
  const Value& version = UserData::singleton().song_version();
  // Stamping the current version keeps getSongPids from listing this song again until the version
  // changes.
  if (!version.is_null()) copy["song_object_version"] = version;
  // These values describe the local copy, so they are carried over from the old song.
  for (const char* key : {"localmediapath", "localimagepath", "cachestate"}) {
    if (const Value* v = Util::get(old, key)) copy[key] = *v;
  }
  if (const Value* partial = Util::get(old, "encpartial")) copy["encpartial"] = *partial;
  // This comes last because old refers to the very value being replaced.
  radio->radioSong = std::move(copy);
  radio->resetPlayerRadioObject();
}

std::vector<std::string> QueueHistoryManager::getSongPids() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<std::string> ids;
  auto radio = HistoryObject::getRadioPlayerHistoryObject();
  if (!Util::isNonEmptyDictionary(radio->radioSong)) return ids;
  const Value* version = Util::get(radio->radioSong, "song_object_version");
  const Value& current = UserData::singleton().song_version();
  // Gives the radio song's id when its version is missing or differs from the current one: a song
  // stamped 7 is listed while the current version is 8, and not while it is 7.
  if (version == nullptr || *version != current) {
    ids.push_back(Util::checkAndReturnString(Util::get(radio->radioSong, "id")));
  }
  return ids;
}

std::vector<std::string> QueueHistoryManager::getAllSongPids() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<std::string> ids;
  auto radio = HistoryObject::getRadioPlayerHistoryObject();
  // The version plays no part here; the check keeps out a song whose id is missing or empty.
  if (Util::isNonEmptyDictionary(radio->radioSong) && Util::isNonEmptyString(Util::get(radio->radioSong, "id"))) {
    ids.push_back(radio->radioSong["id"].get<std::string>());
  }
  return ids;
}

}  // namespace melvo
