#include "library/cached_song_db.h"

#include <array>
#include <utility>

#include "content/song_util.h"
#include "foundation/ciphers.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sqlite.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE cachedsongs (seqnum INTEGER PRIMARY KEY AUTOINCREMENT, songid VARCHAR(255) UNIQUE, "
    "year VARCHAR(255), singers VARCHAR(255), album VARCHAR(255), label VARCHAR(255), song VARCHAR(255), "
    "image VARCHAR(255), duration VARCHAR(255), music VARCHAR(255), permaurl VARCHAR(255), "
    "starring VARCHAR(255), mediaurl VARCHAR(255), albumurl VARCHAR(255), localmediapath VARCHAR(255), "
    "localimagepath VARCHAR(255), cachestate INTEGER, misc VARCHAR(1024), date_added_ts DOUBLE, "
    "last_played_ts DOUBLE)";

// Song keys that have columns of their own; every other key goes into `misc`.
constexpr std::array<const char*, 15> kUniqueDBFields = {
    "id",       "year",  "singers",  "album",     "label",     "song",           "image",         "duration",
    "music",    "perma_url", "starring", "media_url", "album_url", "localmediapath", "localimagepath"};

// The text columns in the order reads select them, with their record keys.
struct TextColumn {
  const char* column;
  const char* key;
};
constexpr std::array<TextColumn, 14> kTextColumns = {{{"year", "year"},
                                                      {"singers", "singers"},
                                                      {"album", "album"},
                                                      {"label", "label"},
                                                      {"song", "song"},
                                                      {"image", "image"},
                                                      {"duration", "duration"},
                                                      {"music", "music"},
                                                      {"permaurl", "perma_url"},
                                                      {"starring", "starring"},
                                                      {"mediaurl", "media_url"},
                                                      {"albumurl", "album_url"},
                                                      {"localmediapath", "localmediapath"},
                                                      {"localimagepath", "localimagepath"}}};

// Column order of every record read: songid, the text columns, cachestate, misc, the times.
constexpr const char* kRecordColumns =
    "SELECT songid, year, singers, album, label, song, image, duration, music, permaurl, starring, mediaurl, "
    "albumurl, localmediapath, localimagepath, cachestate, misc, date_added_ts, last_played_ts FROM cachedsongs ";

constexpr const char* kTimeColumns[] = {"date_added_ts", "last_played_ts"};

bool isCompleteState(const Value& state) {
  return (state.is_string() && state.get_ref<const std::string&>() == "3") ||
         (state.is_number() && state.get<double>() == CacheState::Cached);
}

// An empty accessor answer is stored as NULL, so a read does not grow keys the song lacked.
std::optional<std::string> orNull(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

CachedSongDB::CachedSongDB(platform::World& world) : world_(world) {
  databasePath_ = world.service<platform::Sandbox>().documents() / kDatabaseFileName;
  open();
}

CachedSongDB::~CachedSongDB() = default;

CachedSongDB& CachedSongDB::cachedSongDBSingleton() { return platform::World::current().service<CachedSongDB>(); }

bool CachedSongDB::isOpen() const { return database_ != nullptr && tableReady_; }

void CachedSongDB::open() {
  platform::SqliteError error;
  database_ = platform::SqliteDatabase::open(databasePath_, platform::SqliteDatabase::ReadWriteCreate, &error);
  if (!database_) {
    platform::logError(kLogDomain, "cannot open the downloaded-song store: " + error.message);
    return;
  }
  checkAndCreateCachedSongsTable();
}

void CachedSongDB::checkAndCreateCachedSongsTable() {
  if (database_->prepare("SELECT * FROM cachedsongs;")) {
    // Files made before the time columns existed gain them with 0.
    for (const char* column : kTimeColumns) {
      if (!checkIfColumnExists(column)) {
        database_->exec(std::string("ALTER TABLE cachedsongs ADD COLUMN ") + column + " DOUBLE DEFAULT 0");
      }
    }
    tableReady_ = true;
    return;
  }
  tableReady_ = database_->exec(kCreateTable);
  if (!tableReady_) platform::logError(kLogDomain, "cannot create the downloaded-song table");
}

bool CachedSongDB::checkIfColumnExists(const std::string& column) {
  // Only the store's own column names reach statement text.
  for (const char* known : kTimeColumns) {
    if (column == known) return database_->prepare("SELECT " + column + " FROM cachedsongs;").valid();
  }
  return false;
}

std::string CachedSongDB::buildMisc(const Value& song, bool withVersion) const {
  Value misc = Value::object();
  if (song.is_object()) {
    for (auto it = song.begin(); it != song.end(); ++it) {
      bool own = false;
      for (const char* key : kUniqueDBFields) own = own || it.key() == key;
      if (!own) misc[it.key()] = it.value();
    }
  }
  misc["encpartial"] = "YES";
  if (withVersion) {
    const Value& version = UserData::singleton().song_version();
    if (!version.is_null()) misc["song_object_version"] = version;
  }
  return misc.dump(-1, ' ', false, Value::error_handler_t::replace);
}

Value CachedSongDB::readRecords(platform::SqliteStatement& statement) {
  Value out = Value::array();
  while (statement.step() == platform::SqliteStatement::Step::Row) {
    const auto songId = statement.columnText(0);
    if (!songId) continue;
    Value record = Value::object();
    record["id"] = *songId;
    record["cachestate"] = statement.columnInt64(15);
    for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
      if (auto text = statement.columnText(static_cast<int>(i) + 1)) record[kTextColumns[i].key] = std::move(*text);
    }
    if (const double added = statement.columnDouble(17); added != 0) record["added_ts"] = added;
    if (const double played = statement.columnDouble(18); played != 0) record["played_ts"] = played;
    if (const auto miscText = statement.columnText(16)) {
      std::string why;
      const auto misc = platform::readJson(*miscText, &why);
      if (misc && misc->is_object()) {
        for (auto it = misc->begin(); it != misc->end(); ++it) record[it.key()] = it.value();
      } else {
        platform::logDebug(kLogDomain, "stored song " + *songId + " has unreadable extra keys (" +
                                           (misc ? std::string("not an object") : why) + ")");
      }
    }
    SongUtil::conformSongToNewFormatIfRequired(record);
    out.push_back(std::move(record));
  }
  return out;
}

Value* CachedSongDB::findInMemory(const std::string& songId) {
  if (!songsInMemory_) return nullptr;
  for (auto& record : *songsInMemory_) {
    const auto id = record.find("id");
    if (id != record.end() && id->is_string() && id->get_ref<const std::string&>() == songId) return &record;
  }
  return nullptr;
}

bool CachedSongDB::ranOrDirty(platform::SqliteStatement& statement) {
  if (statement.run()) return true;
  // The table may or may not have changed (a busy or full file): the copy is read again.
  platform::logWarning(kLogDomain, "a write to the downloaded-song store failed: " + statement.lastError().message);
  isDirty_ = true;
  return false;
}

template <class Change>
void CachedSongDB::applyToMemory(const std::string& songId, Change change) {
  Value* record = memoryCurrent() ? findInMemory(songId) : nullptr;
  if (record == nullptr) {
    isDirty_ = true;
    return;
  }
  change(*record);
}

// ---- writes

bool CachedSongDB::storeToDB(const Value& song, const std::string& localPath) {
  std::lock_guard lock(mutex_);
  const std::string songId = SongUtil::getIdForSong(song);
  if (songId.empty() || !database_) return false;
  const std::string misc = buildMisc(song, true);
  auto copyOnto = [&](Value& record) {
    for (auto it = song.begin(); it != song.end(); ++it) record[it.key()] = it.value();
  };
  auto existing = database_->prepare("SELECT songid FROM cachedsongs WHERE songid = ?;");
  if (existing && existing.bind(1, songId) && existing.step() == platform::SqliteStatement::Step::Row) {
    applyToMemory(songId, copyOnto);
    return true;
  }
  auto insert = database_->prepare(
      "INSERT INTO cachedsongs(songid, year, singers, album, label, song, image, duration, music, permaurl, "
      "starring, mediaurl, albumurl, localmediapath, localimagepath, cachestate, misc, date_added_ts, "
      "last_played_ts) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  if (!insert) return false;
  const auto mediaUrl = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(song));
  const bool bound = insert.bindAll(
      songId, orNull(SongUtil::getYearForSong(song)), orNull(SongUtil::getSingersForSong(song)),
      orNull(SongUtil::getAlbumForSong(song)), orNull(SongUtil::getLabelForSong(song)),
      orNull(SongUtil::getNameForSong(song)), orNull(SongUtil::getImageStringForSong(song)),
      orNull(SongUtil::getDurationForSong(song)), orNull(SongUtil::getMusicDirectorsForSong(song)),
      orNull(SongUtil::getPermaUrlForSong(song)), orNull(SongUtil::getActorsForSong(song)),
      mediaUrl ? orNull(*mediaUrl) : std::nullopt, orNull(SongUtil::getAlbumUrlForSong(song)), localPath,
      std::string(kNoLocalImage), CacheState::Pending, misc, world_.clock().now(), 0.0);
  if (!bound || !ranOrDirty(insert)) return false;
  applyToMemory(songId, copyOnto);
  return true;
}

bool CachedSongDB::updateDB(const Value& song) {
  std::lock_guard lock(mutex_);
  const std::string songId = SongUtil::getIdForSong(song);
  if (songId.empty() || !database_) return false;
  auto update = database_->prepare(
      "UPDATE cachedsongs SET year = ?, singers = ?, album = ?, label = ?, song = ?, image = ?, duration = ?, "
      "music = ?, permaurl = ?, starring = ?, mediaurl = ?, albumurl = ?, misc = ?, date_added_ts = ? "
      "WHERE songid = ?;");
  if (!update) return false;
  const auto mediaUrl = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(song));
  const bool bound = update.bindAll(
      orNull(SongUtil::getYearForSong(song)), orNull(SongUtil::getSingersForSong(song)),
      orNull(SongUtil::getAlbumForSong(song)), orNull(SongUtil::getLabelForSong(song)),
      orNull(SongUtil::getNameForSong(song)), orNull(SongUtil::getImageStringForSong(song)),
      orNull(SongUtil::getDurationForSong(song)), orNull(SongUtil::getMusicDirectorsForSong(song)),
      orNull(SongUtil::getPermaUrlForSong(song)), orNull(SongUtil::getActorsForSong(song)),
      mediaUrl ? orNull(*mediaUrl) : std::nullopt, orNull(SongUtil::getAlbumUrlForSong(song)),
      buildMisc(song, false), world_.clock().now(), songId);
  if (!bound || !ranOrDirty(update)) return false;
  applyToMemory(songId, [&](Value& record) {
    for (auto it = song.begin(); it != song.end(); ++it) record[it.key()] = it.value();
  });
  return true;
}

void CachedSongDB::updateCacheState(const std::string& songId, int cacheState) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  auto update = database_->prepare("UPDATE cachedsongs SET cachestate = ? WHERE songid = ?;");
  if (!update) return;
  update.bindAll(cacheState, songId);
  if (!ranOrDirty(update)) return;
  applyToMemory(songId, [&](Value& record) { record["cachestate"] = std::to_string(cacheState); });
}

void CachedSongDB::updateCachePathAndState(const std::string& songId, int cacheState, const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  const std::string fileName = platform::storage::lastPathComponent(path);
  auto update = database_->prepare("UPDATE cachedsongs SET cachestate = ?, localmediapath = ? WHERE songid = ?;");
  if (!update) return;
  update.bindAll(cacheState, fileName, songId);
  if (!ranOrDirty(update)) return;
  applyToMemory(songId, [&](Value& record) {
    record["cachestate"] = std::to_string(cacheState);
    record["localmediapath"] = fileName;
  });
}

void CachedSongDB::updateImageLocalCache(const std::string& songId, const std::string& imagePath) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  const std::string fileName = platform::storage::lastPathComponent(imagePath);
  auto update = database_->prepare("UPDATE cachedsongs SET localimagepath = ? WHERE songid = ?;");
  if (!update) return;
  update.bindAll(fileName, songId);
  if (!ranOrDirty(update)) return;
  applyToMemory(songId, [&](Value& record) { record["localimagepath"] = fileName; });
}

void CachedSongDB::removeSong(const Value& song) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  const std::string songId = SongUtil::getIdForSong(song);
  auto remove = database_->prepare("DELETE FROM cachedsongs WHERE songid = ?;");
  if (!remove) return;
  remove.bind(1, songId);
  if (!ranOrDirty(remove)) return;
  Value* record = memoryCurrent() ? findInMemory(songId) : nullptr;
  if (record == nullptr) {
    isDirty_ = true;
    return;
  }
  auto& list = *songsInMemory_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (&list[i] == record) {
      list.erase(i);
      break;
    }
  }
}

void CachedSongDB::deletePendingSongs() {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  auto remove = database_->prepare("DELETE FROM cachedsongs WHERE NOT cachestate = ?;");
  if (!remove) return;
  remove.bind(1, CacheState::Cached);
  if (!ranOrDirty(remove)) return;
  if (!memoryCurrent()) {
    isDirty_ = true;
    return;
  }
  Value kept = Value::array();
  for (auto& record : *songsInMemory_) {
    if (isCompleteState(record.contains("cachestate") ? record["cachestate"] : Value())) kept.push_back(record);
  }
  // Nothing removed from the copy while rows may have gone from the table: read it again.
  if (kept.size() == songsInMemory_->size()) isDirty_ = true;
  songsInMemory_ = std::move(kept);
}

void CachedSongDB::purgeDB() {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  auto remove = database_->prepare("DELETE FROM cachedsongs;");
  if (!remove) return;
  remove.run();
  isDirty_ = true;
}

// ---- reads

Value CachedSongDB::getSongs(bool onlyCached) {
  std::lock_guard lock(mutex_);
  Value all;
  if (memoryCurrent()) {
    all = *songsInMemory_;
  } else {
    songsInMemory_.reset();
    all = Value::array();
    if (database_) {
      auto read = database_->prepare(std::string(kRecordColumns) + "ORDER BY date_added_ts DESC LIMIT ?;");
      if (read && read.bind(1, kListLimit)) all = readRecords(read);
    }
    songsInMemory_ = all;
    isDirty_ = false;
  }
  if (!onlyCached) return all;
  Value out = Value::array();
  for (auto& record : all) {
    if (SongUtil::getSavedCacheStateForSong(record) == CacheState::Cached) out.push_back(std::move(record));
  }
  return out;
}

Value CachedSongDB::getSingleSong(const std::string& songId) {
  std::lock_guard lock(mutex_);
  if (memoryCurrent()) {
    if (Value* record = findInMemory(songId); record != nullptr && !record->empty()) return *record;
  }
  if (!database_) return Value();
  auto read = database_->prepare(std::string(kRecordColumns) + "WHERE songid = ?;");
  if (!read || !read.bind(1, songId)) return Value();
  Value rows = readRecords(read);
  return rows.empty() ? Value() : rows[0];
}

Value CachedSongDB::getPendingSongs() {
  std::lock_guard lock(mutex_);
  Value out = Value::array();
  if (memoryCurrent()) {
    for (const auto& record : *songsInMemory_) {
      if (!isCompleteState(record.contains("cachestate") ? record["cachestate"] : Value())) out.push_back(record);
    }
    return out;
  }
  songsInMemory_.reset();
  if (!database_) return out;
  auto read = database_->prepare(std::string(kRecordColumns) + "WHERE NOT cachestate = ?;");
  if (read && read.bind(1, CacheState::Cached)) out = readRecords(read);
  return out;
}

namespace {
std::int64_t countOf(platform::SqliteDatabase* database, const char* sql, std::int64_t failed) {
  if (database == nullptr) return failed;
  auto count = database->prepare(sql);
  if (!count || !count.bind(1, CacheState::Cached) || count.step() != platform::SqliteStatement::Step::Row) {
    return failed;
  }
  return count.columnInt64(0);
}

std::vector<std::string> idsOf(platform::SqliteStatement& read) {
  std::vector<std::string> ids;
  while (read.step() == platform::SqliteStatement::Step::Row) {
    if (auto id = read.columnText(0)) ids.push_back(std::move(*id));
  }
  return ids;
}
}  // namespace

std::int64_t CachedSongDB::getPendingSongsCount() {
  std::lock_guard lock(mutex_);
  return countOf(database_.get(), "SELECT COUNT(*) FROM cachedsongs WHERE NOT cachestate = ?;", 0);
}

std::vector<std::string> CachedSongDB::getsongPids() {
  std::lock_guard lock(mutex_);
  if (!database_) return {};
  auto read = database_->prepare("SELECT songid FROM cachedsongs LIMIT ?;");
  if (!read || !read.bind(1, kListLimit)) return {};
  return idsOf(read);
}

std::vector<std::string> CachedSongDB::getCachedSongPids() {
  std::lock_guard lock(mutex_);
  if (!database_) return {};
  auto read = database_->prepare("SELECT songid FROM cachedsongs WHERE cachestate = ? LIMIT ?;");
  if (!read || !read.bindAll(CacheState::Cached, kListLimit)) return {};
  return idsOf(read);
}

std::vector<std::string> CachedSongDB::getSongPidsForLibrary() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  Value records;
  if (memoryCurrent()) {
    records = *songsInMemory_;
  } else {
    songsInMemory_.reset();
    if (!database_) return ids;
    auto read = database_->prepare(std::string(kRecordColumns) + "WHERE cachestate = ? LIMIT ?;");
    if (!read || !read.bindAll(CacheState::Cached, kListLimit)) return ids;
    records = readRecords(read);
  }
  for (const auto& record : records) {
    // The saved state, not the local-file check (which never reports a download here), so the
    // answer is the same whether it comes from the copy or from the table.
    if (SongUtil::getSongType(record) == "song" && SongUtil::getSavedCacheStateForSong(record) == CacheState::Cached) {
      ids.push_back(SongUtil::getIdForSong(record));
    }
  }
  return ids;
}

std::int64_t CachedSongDB::countDownloadedSongs() {
  std::lock_guard lock(mutex_);
  if (memoryCurrent()) {
    std::int64_t count = 0;
    for (const auto& record : *songsInMemory_) {
      if (isCompleteState(record.contains("cachestate") ? record["cachestate"] : Value())) ++count;
    }
    if (count > 0) return count;
  }
  return countOf(database_.get(), "SELECT COUNT(*) FROM cachedsongs WHERE cachestate = ?;", -1);
}

std::int64_t CachedSongDB::getDownloadedSongs() {
  std::lock_guard lock(mutex_);
  return countOf(database_.get(), "SELECT COUNT(*) FROM cachedsongs WHERE cachestate = ?;", 0);
}

Value CachedSongDB::getCacheDataForDisplay() {
  std::lock_guard lock(mutex_);
  if (displayCache_ && !isDirty_) return *displayCache_;
  displayCache_.reset();
  if (!database_) return Value();
  auto read = database_->prepare("SELECT album, song, image, songid FROM cachedsongs LIMIT ?;");
  if (!read || !read.bind(1, kListLimit)) return Value();
  Value out = Value::array();
  while (read.step() == platform::SqliteStatement::Step::Row) {
    Value entry = Value::object();
    if (auto album = read.columnText(0)) entry["album"] = *album;
    if (auto song = read.columnText(1)) entry["song"] = *song;
    if (auto image = read.columnText(2)) entry["image"] = *image;
    out.push_back(std::move(entry));
  }
  displayCache_ = out;
  return out;
}

Value CachedSongDB::fetchCachedSongFromID(const std::string& songId) {
  std::lock_guard lock(mutex_);
  Value* record = findInMemory(songId);
  return record != nullptr ? *record : Value();
}

bool CachedSongDB::isCacheDirty() {
  std::lock_guard lock(mutex_);
  return isDirty_;
}

Value CachedSongDB::getUnCachedVersion(const Value& song) {
  Value copy = song;
  SongUtil::removeLocalMediaPathForSong(copy);
  SongUtil::removeLocalImagePathForSong(copy);
  SongUtil::removeCacheStateForSong(copy);
  if (copy.is_object()) copy["cache_state"] = CacheState::NotCached;
  return copy;
}

}  // namespace melvo
