#pragma once
// CachedSongDB: the store of songs queued for download or downloaded, one SQLite file
// (Documents/cachedsongsdb.sql) with one table `cachedsongs`, plus an in-memory copy of the
// rows (newest first) that answers the player's per-song lookups and the counts without
// touching the file.
//
// The player, the screens and the background refreshers call it from several threads, so
// every method takes the store's own lock: the in-memory copy is never read while another
// thread changes it. Every value is bound; no value is written into statement text. No method
// throws; a failed statement gives the neutral answer each method names. A file found damaged
// (at open, or by a statement) is set aside as "cachedsongsdb.sql.damaged" and the store goes
// on in a new file holding the rows that could still be read; the failed statement runs again
// there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class SqliteDatabase;
class SqliteStatement;
class StoreConnection;
}  // namespace platform

// The download states of a stored song (also the library artwork cache's row states).
namespace CacheState {
inline constexpr int NotCached = 0;
inline constexpr int Pending = 1;
inline constexpr int Downloading = 2;
inline constexpr int Cached = 3;
inline constexpr int Failed = 4;
}  // namespace CacheState

class CachedSongDB {
 public:
  static constexpr const char* kDatabaseFileName = "cachedsongsdb.sql";
  static constexpr const char* kNoLocalImage = "none";
  static constexpr const char* kLogDomain = "library.cachedsongs";
  // Reads of lists and ids stop at this many rows.
  static constexpr int kListLimit = 5000;

  explicit CachedSongDB(platform::World& world);
  ~CachedSongDB();
  CachedSongDB(const CachedSongDB&) = delete;
  CachedSongDB& operator=(const CachedSongDB&) = delete;

  // The World's one store, opened on first use.
  static CachedSongDB& cachedSongDBSingleton();

  const std::filesystem::path& databasePath() const { return databasePath_; }
  bool isOpen() const;

  // ---- writes
  // Inserts a pending row for a song not yet stored (true); a stored song gives true and its
  // row stays as it is; an empty id or a failed insert gives false.
  bool storeToDB(const Value& song, const std::string& localPath);
  // Rewrites the metadata of a stored song (an id that matches no row still gives true).
  bool updateDB(const Value& song);
  bool updateSongObjectInDBFromUpdateManager(const Value& song) { return updateDB(song); }
  // Changes the "more_info" of a stored song as `change` (given the stored record) says, read
  // and written under the store's lock: every other key and column stays as the table holds it
  // then (a download state written meanwhile included). False when the song is not stored or
  // the write fails.
  bool mergeMoreInfo(const std::string& songId, const std::function<void(Value&)>& change);
  void updateCacheState(const std::string& songId, int cacheState);
  // Only the last "/"-separated component of `path` is kept.
  void updateCachePathAndState(const std::string& songId, int cacheState, const std::string& path);
  void updateImageLocalCache(const std::string& songId, const std::string& imagePath);
  void removeSong(const Value& song);
  void deletePendingSongs();
  void purgeDB();

  // ---- reads
  // Stored songs, newest first; with onlyCached only the completed downloads.
  Value getSongs(bool onlyCached = false);
  // The record of a stored song; null when the id is not stored.
  Value getSingleSong(const std::string& songId);
  Value getPendingSongs();
  std::int64_t getPendingSongsCount();
  // Ids of every row (an array, never null).
  std::vector<std::string> getsongPids();
  std::vector<std::string> getCachedSongPids();
  // The ids of every song that finished downloading, in one read and without the list limit;
  // nothing when the table cannot be read.
  std::optional<std::unordered_set<std::string>> getAllCachedSongIds();
  // Ids of the completed song downloads (videos and episodes left out).
  std::vector<std::string> getSongPidsForLibrary();
  // Completed downloads; -1 when the table cannot be read.
  std::int64_t countDownloadedSongs();
  // The same count read from the table; 0 when it cannot be read.
  std::int64_t getDownloadedSongs();
  // {album, song, image} of every row; null when the table cannot be read.
  Value getCacheDataForDisplay();
  // A copy of the in-memory record of the id, or null.
  Value fetchCachedSongFromID(const std::string& songId);
  bool isCacheDirty();
  // The song without its download keys and with "cache_state" 0.
  static Value getUnCachedVersion(const Value& song);

 private:
  void open();
  // Makes the table, or gives an older one the time columns; false when it cannot.
  static bool prepareCachedSongsTable(platform::SqliteDatabase& db);
  // Runs `work` (false: failed) on the database, once more on a new file when the file proved
  // damaged; the in-memory copies are then read again.
  template <class Work>
  bool withDatabase(Work&& work);
  // One statement that changes rows, bound by `bind`.
  bool runChange(const char* sql, const std::function<bool(platform::SqliteStatement&)>& bind);
  // Records selected with `sql` after the record columns into `out`.
  bool readInto(Value& out, const std::string& sql, const std::function<bool(platform::SqliteStatement&)>& bind);
  // A count selected with the cached state bound to its one parameter; `failed` when unreadable.
  std::int64_t countOf(const char* sql, std::int64_t failed);
  std::vector<std::string> idsOf(const char* sql, const std::function<bool(platform::SqliteStatement&)>& bind);
  std::string buildMisc(const Value& song, bool withVersion) const;
  Value readRecords(platform::SqliteStatement& statement);
  Value* findInMemory(const std::string& songId);
  // Runs a write; a failed step marks the in-memory copy dirty.
  bool ranOrDirty(platform::SqliteStatement& statement);
  bool memoryCurrent() const { return songsInMemory_.has_value() && !isDirty_; }
  // Applies a finished write to the in-memory copy: `change` edits the record in place, or
  // the copy is marked dirty when there is no current copy or no record of the id.
  template <class Change>
  void applyToMemory(const std::string& songId, Change change);

  platform::World& world_;
  std::filesystem::path databasePath_;
  std::unique_ptr<platform::StoreConnection> store_;
  std::recursive_mutex mutex_;
  bool isDirty_ = true;
  std::optional<Value> songsInMemory_;
  std::optional<Value> displayCache_;
};

}  // namespace melvo
