/*
 * Keeps the records of downloaded songs in one SQLite table, with a JSON array of them in memory
 * for quick reads. Writes change the table first and then patch the matching record in memory;
 * when that is not possible they set isDirty_, and the next getSongs reads the list again. Only
 * getSongs fills that array. Database work passes through withDatabase, mostly by way of
 * runChange, readInto, countOf and idsOf. The public methods that touch shared state take mutex_,
 * and the private helpers expect it to be held already.
 */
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
#include "platform/storage/store_database.h"
#include "service/user_data.h"

namespace melvo {

namespace {

// The UNIQUE songid allows one row per song, and the updates and deletes of single songs rely on
// it. The misc column holds, as JSON text, the song keys that have no column.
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
  // Differs from the column name for three entries: permaurl, mediaurl and albumurl are perma_url,
  // media_url and album_url in a record.
  const char* key;
};
// The position counts: readRecords takes entry i from result column i + 1, because songid is
// column 0. So year is read from 1 and localimagepath, entry 13, from 14. A change here must be
// matched in kRecordColumns.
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

// A record from the table holds its state as a number, while the state updates put it into memory
// as text, so both forms are accepted. A missing state comes in as null and counts as not
// complete. The text must stay in step with CacheState::Cached.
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
  // The path must be set before open, which reads it.
  databasePath_ = world.service<platform::Sandbox>().documents() / kDatabaseFileName;
  open();
}

CachedSongDB::~CachedSongDB() = default;

// The instance belongs to the current World as one of its services, so a World must exist when
// this is called.
CachedSongDB& CachedSongDB::cachedSongDBSingleton() { return platform::World::current().service<CachedSongDB>(); }

// Both parts matter: the connection object can exist although its file could not be opened.
bool CachedSongDB::isOpen() const { return store_ && *store_; }

// Hands the table setup and the name of the table to salvage to the store connection. After a
// failed open the object stays but tests false, so withDatabase answers false instead of touching
// the file.
void CachedSongDB::open() {
  platform::StoreSchema schema;
  schema.prepare = [](platform::SqliteDatabase& db) { return prepareCachedSongsTable(db); };
  schema.salvagedTables = {"cachedsongs"};
  store_ = std::make_unique<platform::StoreConnection>(databasePath_, std::move(schema), kLogDomain);
  if (!*store_) platform::logError(kLogDomain, "cannot open the downloaded-song store");
}

bool CachedSongDB::prepareCachedSongsTable(platform::SqliteDatabase& db) {
  // Compiling a SELECT is a cheap test for the table: it fails when the table is missing, and no
  // row is read.
  if (db.prepare("SELECT * FROM cachedsongs;")) {
    // Files made before the time columns existed gain them with 0.
    for (const char* column : kTimeColumns) {
      // SQLite rejects adding a column that is already there, so each one is checked first. This
      // also covers a table that has only one of the two.
      if (!db.columnExists("cachedsongs", column)) {
        db.exec(std::string("ALTER TABLE cachedsongs ADD COLUMN ") + column + " DOUBLE DEFAULT 0");
      }
    }
    return true;
  }
  // The test statement also fails on a damaged file. Creating a table there would not help, so the
  // failure is returned to the store connection.
  if (db.sawCorruption()) return false;
  if (db.exec(kCreateTable)) return true;
  platform::logError(kLogDomain, "cannot create the downloaded-song table");
  return false;
}

// The single way to the database, called with mutex_ held. The work answers whether it succeeded,
// and that answer is passed on. It is false without running the work when the store is not open.
template <class Work>
bool CachedSongDB::withDatabase(Work&& work) {
  if (!store_ || !*store_) return false;
  // Taken before the run, because the run itself may replace the file; a different number
  // afterwards is the only sign of it here.
  const int before = store_->replacements();
  const bool done = store_->run([&](platform::SqliteDatabase& db) { return work(db); });
  // A file made afresh holds what could be read of the old one: the copies are read again.
  if (store_->replacements() != before) {
    isDirty_ = true;
    displayCache_.reset();
  }
  return done;
}

// Collects the keys without a column as JSON text. A song with id, album and language gives
// language plus the fixed encpartial mark. A song that is not an object gives only the added keys.
// With withVersion the current song version is stamped in too, unless it is null.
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
  // Compact output. Text that is not valid UTF-8 gets replacement characters, where the default
  // handler would throw and abort the write.
  return misc.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// Turns the rows of a kRecordColumns statement into song records; the fixed column numbers below
// depend on that order.
Value CachedSongDB::readRecords(platform::SqliteStatement& statement) {
  Value out = Value::array();
  // The loop ends both when the rows run out and when a step fails, so the caller has to look at
  // the statement's last error to tell them apart.
  while (statement.step() == platform::SqliteStatement::Step::Row) {
    const auto songId = statement.columnText(0);
    if (!songId) continue;
    Value record = Value::object();
    record["id"] = *songId;
    record["cachestate"] = statement.columnInt64(15);
    for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
      // A NULL column adds no key, which is the counterpart of orNull on the writing side.
      if (auto text = statement.columnText(static_cast<int>(i) + 1)) record[kTextColumns[i].key] = std::move(*text);
    }
    // A time of 0 means none is known, as in upgraded rows or songs not yet played, so the key is
    // left out rather than set to 0.
    if (const double added = statement.columnDouble(17); added != 0) record["added_ts"] = added;
    if (const double played = statement.columnDouble(18); played != 0) record["played_ts"] = played;
    if (const auto miscText = statement.columnText(16)) {
      std::string why;
      const auto misc = platform::readJson(*miscText, &why);
      if (misc && misc->is_object()) {
        // Merged after the columns, so a key present in both places takes its value from misc. An
        // unreadable misc costs only the extra keys; the song is still returned.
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

// Searches the array in order without asking whether it is current; callers that need fresh data
// check memoryCurrent first. The pointer is valid only until the array is changed or replaced.
Value* CachedSongDB::findInMemory(const std::string& songId) {
  if (!songsInMemory_) return nullptr;
  for (auto& record : *songsInMemory_) {
    const auto id = record.find("id");
    if (id != record.end() && id->is_string() && id->get_ref<const std::string&>() == songId) return &record;
  }
  return nullptr;
}

// Runs a bound write. True means that the statement ran, not that a row matched: an UPDATE for an
// unknown songid is no error in SQLite.
bool CachedSongDB::ranOrDirty(platform::SqliteStatement& statement) {
  if (statement.run()) return true;
  // The table may or may not have changed (a busy or full file): the copy is read again. The
  // store connection's run reports the failure with its cause.
  isDirty_ = true;
  return false;
}

// Mirrors a change already made in the table. If the copy is stale or lacks the song, as with a
// newly inserted one, the copy is marked for reading again instead of being patched.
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
  // Adds a row in the pending state. A song that already has one counts as stored and its row is
  // left as it is; updateDB is the way to change it.
  std::lock_guard lock(mutex_);
  const std::string songId = SongUtil::getIdForSong(song);
  if (songId.empty()) return false;
  const std::string misc = buildMisc(song, true);
  // Overlays the song's keys on the record; keys the song does not mention keep their values.
  auto copyOnto = [&](Value& record) {
    for (auto it = song.begin(); it != song.end(); ++it) record[it.key()] = it.value();
  };
  bool stored = false;
  const bool done = withDatabase([&](platform::SqliteDatabase& db) {
    auto existing = db.prepare("SELECT songid FROM cachedsongs WHERE songid = ?;");
    if (!existing || !existing.bind(1, songId)) return false;
    const auto found = existing.step();
    // A row, an error and no row are three different answers. Only the last may go on to the
    // insert, which would otherwise hit the UNIQUE songid.
    if (found == platform::SqliteStatement::Step::Row) {
      stored = true;
      return true;
    }
    if (found == platform::SqliteStatement::Step::Error) return false;
    auto insert = db.prepare(
        "INSERT INTO cachedsongs(songid, year, singers, album, label, song, image, duration, music, permaurl, "
        "starring, mediaurl, albumurl, localmediapath, localimagepath, cachestate, misc, date_added_ts, "
        "last_played_ts) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (!insert) return false;
    // The result is optional; without one the mediaurl column becomes NULL and the song is still
    // stored.
    const auto mediaUrl = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(song));
    // The 19 values follow the column list above by position. The last one, 0.0, is the played
    // time, so a new song reads back without played_ts.
    const bool bound = insert.bindAll(
        songId, orNull(SongUtil::getYearForSong(song)), orNull(SongUtil::getSingersForSong(song)),
        orNull(SongUtil::getAlbumForSong(song)), orNull(SongUtil::getLabelForSong(song)),
        orNull(SongUtil::getNameForSong(song)), orNull(SongUtil::getImageStringForSong(song)),
        orNull(SongUtil::getDurationForSong(song)), orNull(SongUtil::getMusicDirectorsForSong(song)),
        orNull(SongUtil::getPermaUrlForSong(song)), orNull(SongUtil::getActorsForSong(song)),
        mediaUrl ? orNull(*mediaUrl) : std::nullopt, orNull(SongUtil::getAlbumUrlForSong(song)), localPath,
        std::string(kNoLocalImage), CacheState::Pending, misc, world_.clock().now(), 0.0);
    // The insert counts only if all values were bound and the statement ran; memory is touched
    // after this point and not before.
    stored = bound && ranOrDirty(insert);
    return stored;
  });
  if (!done || !stored) return false;
  applyToMemory(songId, copyOnto);
  return true;
}

bool CachedSongDB::updateDB(const Value& song) {
  // Rewrites the descriptive columns and misc from the song. The cache state, both local paths and
  // the played time are not in the statement, so an update does not disturb a finished download.
  std::lock_guard lock(mutex_);
  const std::string songId = SongUtil::getIdForSong(song);
  if (songId.empty()) return false;
  const bool done = withDatabase([&](platform::SqliteDatabase& db) {
    auto update = db.prepare(
        "UPDATE cachedsongs SET year = ?, singers = ?, album = ?, label = ?, song = ?, image = ?, duration = ?, "
        "music = ?, permaurl = ?, starring = ?, mediaurl = ?, albumurl = ?, misc = ?, date_added_ts = ? "
        "WHERE songid = ?;");
    if (!update) return false;
    const auto mediaUrl = Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(song));
    // Values are bound by position: 14 columns, then the songid for the WHERE. The added time is
    // set to now, which moves the song to the front of the getSongs order. No version is stamped
    // into misc here, so it holds one only if the song carries it.
    const bool bound = update.bindAll(
        orNull(SongUtil::getYearForSong(song)), orNull(SongUtil::getSingersForSong(song)),
        orNull(SongUtil::getAlbumForSong(song)), orNull(SongUtil::getLabelForSong(song)),
        orNull(SongUtil::getNameForSong(song)), orNull(SongUtil::getImageStringForSong(song)),
        orNull(SongUtil::getDurationForSong(song)), orNull(SongUtil::getMusicDirectorsForSong(song)),
        orNull(SongUtil::getPermaUrlForSong(song)), orNull(SongUtil::getActorsForSong(song)),
        mediaUrl ? orNull(*mediaUrl) : std::nullopt, orNull(SongUtil::getAlbumUrlForSong(song)),
        buildMisc(song, false), world_.clock().now(), songId);
    return bound && ranOrDirty(update);
  });
  if (!done) return false;
  applyToMemory(songId, [&](Value& record) {
    for (auto it = song.begin(); it != song.end(); ++it) record[it.key()] = it.value();
  });
  return true;
}

// Lets the caller edit a copy of the stored record, then writes back only its more_info. The
// answer is false when the song has no row or a database step fails.
bool CachedSongDB::mergeMoreInfo(const std::string& songId, const std::function<void(Value&)>& change) {
  std::lock_guard lock(mutex_);
  if (songId.empty()) return false;
  Value rows = Value::array();
  // Read from the table and not from memory, so the callback starts from the stored values even
  // when the copy is stale.
  if (!readInto(rows, "WHERE songid = ?;", [&](platform::SqliteStatement& st) { return st.bind(1, songId); }) ||
      rows.empty() || !rows[0].is_object()) {
    return false;
  }
  Value song = std::move(rows[0]);
  // The callback runs while mutex_ is held, so it should be short and must not wait for another
  // thread that needs this store.
  change(song);
  const auto found = song.find("more_info");
  // Without more_info there is nothing to write, and that counts as success.
  if (found == song.end()) return true;
  const Value* moreInfo = &*found;
  // Only "more_info" changes in the row's extra keys: every other key, and every column, stays
  // as the table holds it now (a whole record written back would also write its "cachestate"
  // there, which then hides the column's later changes).
  std::optional<std::string> miscText;
  // The raw misc text is needed again because readRecords has mixed its keys with those from the
  // columns, and the two can no longer be told apart.
  const bool read = withDatabase([&](platform::SqliteDatabase& db) {
    auto st = db.prepare("SELECT misc FROM cachedsongs WHERE songid = ?;");
    if (!st || !st.bind(1, songId) || st.step() != platform::SqliteStatement::Step::Row) return false;
    miscText = st.columnText(0);
    return true;
  });
  if (!read) return false;
  std::optional<Value> misc = miscText ? platform::readJson(*miscText) : std::nullopt;
  // A NULL or unreadable misc starts afresh with the mark that buildMisc also writes, so more_info
  // can still be stored.
  if (!misc || !misc->is_object()) misc = Value{{"encpartial", "YES"}};
  (*misc)["more_info"] = *moreInfo;
  const std::string text = misc->dump(-1, ' ', false, Value::error_handler_t::replace);
  if (!runChange("UPDATE cachedsongs SET misc = ? WHERE songid = ?;",
                 [&](platform::SqliteStatement& st) { return st.bindAll(text, songId); })) {
    return false;
  }
  applyToMemory(songId, [&](Value& record) { record["more_info"] = *moreInfo; });
  return true;
}

// Prepares, binds and runs one changing statement, stopping at the first step that fails. The bind
// callback fills the placeholders and answers whether that worked.
bool CachedSongDB::runChange(const char* sql, const std::function<bool(platform::SqliteStatement&)>& bind) {
  return withDatabase([&](platform::SqliteDatabase& db) {
    auto change = db.prepare(sql);
    return change && bind(change) && ranOrDirty(change);
  });
}

void CachedSongDB::updateCacheState(const std::string& songId, int cacheState) {
  std::lock_guard lock(mutex_);
  if (!runChange("UPDATE cachedsongs SET cachestate = ? WHERE songid = ?;",
                 [&](platform::SqliteStatement& st) { return st.bindAll(cacheState, songId); })) {
    return;
  }
  // Stored as text here although the column is an integer: state 3 is "3" in memory and 3 when
  // read from the table. Code that compares states has to accept both.
  applyToMemory(songId, [&](Value& record) { record["cachestate"] = std::to_string(cacheState); });
}

// Sets the state and the file in one statement, so the table cannot hold the new state with the
// old file name.
void CachedSongDB::updateCachePathAndState(const std::string& songId, int cacheState, const std::string& path) {
  std::lock_guard lock(mutex_);
  // Only the file name is kept, so "/a/b/x.mp4" becomes "x.mp4" and the row does not depend on
  // where the folder lies. Readers have to add the folder themselves.
  const std::string fileName = platform::storage::lastPathComponent(path);
  if (!runChange("UPDATE cachedsongs SET cachestate = ?, localmediapath = ? WHERE songid = ?;",
                 [&](platform::SqliteStatement& st) { return st.bindAll(cacheState, fileName, songId); })) {
    return;
  }
  applyToMemory(songId, [&](Value& record) {
    record["cachestate"] = std::to_string(cacheState);
    record["localmediapath"] = fileName;
  });
}

void CachedSongDB::updateImageLocalCache(const std::string& songId, const std::string& imagePath) {
  std::lock_guard lock(mutex_);
  // Reduced to the file name, as for the media file.
  const std::string fileName = platform::storage::lastPathComponent(imagePath);
  if (!runChange("UPDATE cachedsongs SET localimagepath = ? WHERE songid = ?;",
                 [&](platform::SqliteStatement& st) { return st.bindAll(fileName, songId); })) {
    return;
  }
  applyToMemory(songId, [&](Value& record) { record["localimagepath"] = fileName; });
}

void CachedSongDB::removeSong(const Value& song) {
  std::lock_guard lock(mutex_);
  const std::string songId = SongUtil::getIdForSong(song);
  if (!runChange("DELETE FROM cachedsongs WHERE songid = ?;",
                 [&](platform::SqliteStatement& st) { return st.bind(1, songId); })) {
    return;
  }
  // The row is gone by now. If the copy is stale or lacks the song it cannot be patched, so it is
  // marked for reading again.
  Value* record = memoryCurrent() ? findInMemory(songId) : nullptr;
  if (record == nullptr) {
    isDirty_ = true;
    return;
  }
  auto& list = *songsInMemory_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The record is found by its address, which gives the index that erase needs. The loop must
    // stop right after, since erasing moves the later elements and the pointer no longer means
    // this record.
    if (&list[i] == record) {
      list.erase(i);
      break;
    }
  }
}

void CachedSongDB::deletePendingSongs() {
  std::lock_guard lock(mutex_);
  // SQL reads this as NOT (cachestate = ?), so rows in any state other than Cached go. A NULL
  // state would make the test NULL and the row would stay.
  if (!runChange("DELETE FROM cachedsongs WHERE NOT cachestate = ?;",
                 [&](platform::SqliteStatement& st) { return st.bind(1, CacheState::Cached); })) {
    return;
  }
  if (!memoryCurrent()) {
    isDirty_ = true;
    return;
  }
  // Applies the same rule to the copy by building a new array, which avoids erasing elements while
  // walking over them.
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
  runChange("DELETE FROM cachedsongs;", [](platform::SqliteStatement&) { return true; });
  // Set whether or not the delete worked, so the next getSongs shows what the table really holds.
  isDirty_ = true;
}

// ---- reads

bool CachedSongDB::readInto(Value& out, const std::string& sql,
                            const std::function<bool(platform::SqliteStatement&)>& bind) {
  // Runs a read of full records. The sql is appended to kRecordColumns, so it starts at WHERE or
  // ORDER BY. A failure during the steps gives false, yet out then holds the rows read up to that
  // point.
  return withDatabase([&](platform::SqliteDatabase& db) {
    auto read = db.prepare(std::string(kRecordColumns) + sql);
    if (!read || !bind(read)) return false;
    out = readRecords(read);
    return read.lastError().ok();
  });
}

Value CachedSongDB::getSongs(bool onlyCached) {
  std::lock_guard lock(mutex_);
  Value all;
  // The caller gets a copy of the array, so changing the answer does not change the store's
  // records.
  if (memoryCurrent()) {
    all = *songsInMemory_;
  } else {
    songsInMemory_.reset();
    all = Value::array();
    // Newest first and cut at kListLimit, so the copy may hold fewer songs than the table. A later
    // write to a song beyond the limit does not find it in memory and marks the copy dirty.
    readInto(all, "ORDER BY date_added_ts DESC LIMIT ?;",
             [](platform::SqliteStatement& st) { return st.bind(1, kListLimit); });
    songsInMemory_ = all;
    isDirty_ = false;
  }
  if (!onlyCached) return all;
  Value out = Value::array();
  for (auto& record : all) {
    // Moving is fine here: the records belong to the local copy, not to the array kept in memory.
    if (SongUtil::getSavedCacheStateForSong(record) == CacheState::Cached) out.push_back(std::move(record));
  }
  return out;
}

Value CachedSongDB::getSingleSong(const std::string& songId) {
  std::lock_guard lock(mutex_);
  // Memory is tried first. A miss proves nothing, since the copy is limited in length, so the
  // table is asked next. A song found in neither gives a null value.
  if (memoryCurrent()) {
    if (Value* record = findInMemory(songId); record != nullptr && !record->empty()) return *record;
  }
  Value rows = Value::array();
  readInto(rows, "WHERE songid = ?;", [&](platform::SqliteStatement& st) { return st.bind(1, songId); });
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
  // The stale copy is dropped, but this result does not take its place: it holds only the
  // unfinished songs and would pass for the full list.
  songsInMemory_.reset();
  readInto(out, "WHERE NOT cachestate = ?;",
           [](platform::SqliteStatement& st) { return st.bind(1, CacheState::Cached); });
  return out;
}

// Runs a counting statement whose single placeholder takes CacheState::Cached. If the store is
// closed or a step fails, the caller's own failed value comes back, which lets each caller choose
// how a failure looks.
std::int64_t CachedSongDB::countOf(const char* sql, std::int64_t failed) {
  std::int64_t count = failed;
  withDatabase([&](platform::SqliteDatabase& db) {
    auto st = db.prepare(sql);
    if (!st || !st.bind(1, CacheState::Cached) || st.step() != platform::SqliteStatement::Step::Row) return false;
    count = st.columnInt64(0);
    return true;
  });
  return count;
}

std::vector<std::string> CachedSongDB::idsOf(const char* sql, const std::function<bool(platform::SqliteStatement&)>& bind) {
  std::vector<std::string> ids;
  withDatabase([&](platform::SqliteDatabase& db) {
    // Cleared inside the work, so ids do not appear twice if the work is run again.
    ids.clear();
    auto read = db.prepare(sql);
    if (!read || !bind(read)) return false;
    while (read.step() == platform::SqliteStatement::Step::Row) {
      // A NULL songid is passed over, as in readRecords. After an error the ids read so far are
      // still returned.
      if (auto id = read.columnText(0)) ids.push_back(std::move(*id));
    }
    return read.lastError().ok();
  });
  return ids;
}

std::int64_t CachedSongDB::getPendingSongsCount() {
  std::lock_guard lock(mutex_);
  // A failed count looks like no pending songs, since both give 0.
  return countOf("SELECT COUNT(*) FROM cachedsongs WHERE NOT cachestate = ?;", 0);
}

std::vector<std::string> CachedSongDB::getsongPids() {
  std::lock_guard lock(mutex_);
  // Ids in any state, limited in number and in no promised order.
  return idsOf("SELECT songid FROM cachedsongs LIMIT ?;",
               [](platform::SqliteStatement& st) { return st.bind(1, kListLimit); });
}

std::vector<std::string> CachedSongDB::getCachedSongPids() {
  std::lock_guard lock(mutex_);
  return idsOf("SELECT songid FROM cachedsongs WHERE cachestate = ? LIMIT ?;",
               [](platform::SqliteStatement& st) { return st.bindAll(CacheState::Cached, kListLimit); });
}

// Has no row limit, unlike getCachedSongPids, and tells a failed read (nothing) from a store
// without finished songs (an empty set). A caller that deletes files not in the set needs that
// difference.
std::optional<std::unordered_set<std::string>> CachedSongDB::getAllCachedSongIds() {
  std::lock_guard lock(mutex_);
  std::unordered_set<std::string> ids;
  const bool read = withDatabase([&](platform::SqliteDatabase& db) {
    ids.clear();
    auto st = db.prepare("SELECT songid FROM cachedsongs WHERE cachestate = ?;");
    if (!st || !st.bind(1, CacheState::Cached)) return false;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      if (auto id = st.columnText(0)) ids.insert(std::move(*id));
    }
    return st.lastError().ok();
  });
  if (!read) return std::nullopt;
  return ids;
}

std::vector<std::string> CachedSongDB::getSongPidsForLibrary() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  Value records;
  if (memoryCurrent()) {
    records = *songsInMemory_;
  } else {
    // As in getPendingSongs, the records read below are only part of the table and are therefore
    // not kept as the copy.
    songsInMemory_.reset();
    records = Value::array();
    if (!readInto(records, "WHERE cachestate = ? LIMIT ?;", [](platform::SqliteStatement& st) {
          return st.bindAll(CacheState::Cached, kListLimit);
        })) {
      // A failed read gives an empty list, even if some rows had been read.
      return ids;
    }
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
    // A count of 0 is not trusted, because the limited copy can miss finished songs; the table
    // then decides. A positive count is returned at once and covers only the songs in the copy. A
    // failed table count gives -1.
    if (count > 0) return count;
  }
  return countOf("SELECT COUNT(*) FROM cachedsongs WHERE cachestate = ?;", -1);
}

std::int64_t CachedSongDB::getDownloadedSongs() {
  std::lock_guard lock(mutex_);
  // Goes straight to the table, so it also counts songs beyond the copy's limit. A failure gives 0
  // here, not -1 as in countDownloadedSongs.
  return countOf("SELECT COUNT(*) FROM cachedsongs WHERE cachestate = ?;", 0);
}

Value CachedSongDB::getCacheDataForDisplay() {
  std::lock_guard lock(mutex_);
  // The kept list serves until something marks the data dirty. This method does not clear the
  // mark, because the main copy still has to be read again by getSongs; until then each call here
  // reads the table.
  if (displayCache_ && !isDirty_) return *displayCache_;
  displayCache_.reset();
  Value out;
  const bool read = withDatabase([&](platform::SqliteDatabase& db) {
    auto st = db.prepare("SELECT album, song, image, songid FROM cachedsongs LIMIT ?;");
    if (!st || !st.bind(1, kListLimit)) return false;
    // Made an array only once the statement is ready, so an empty table answers an empty array and
    // a failed read a null value.
    out = Value::array();
    while (st.step() == platform::SqliteStatement::Step::Row) {
      Value entry = Value::object();
      if (auto album = st.columnText(0)) entry["album"] = *album;
      if (auto song = st.columnText(1)) entry["song"] = *song;
      if (auto image = st.columnText(2)) entry["image"] = *image;
      out.push_back(std::move(entry));
    }
    return st.lastError().ok();
  });
  if (!read) return Value();
  // Reached only after a complete read, so a partial list is not kept.
  displayCache_ = out;
  return out;
}

Value CachedSongDB::fetchCachedSongFromID(const std::string& songId) {
  std::lock_guard lock(mutex_);
  // Looks in memory only, even if the copy is dirty, and does not turn to the table. Before the
  // first getSongs has filled the copy the answer is null; getSingleSong is the call that also
  // asks the database.
  Value* record = findInMemory(songId);
  return record != nullptr ? *record : Value();
}

bool CachedSongDB::isCacheDirty() {
  std::lock_guard lock(mutex_);
  return isDirty_;
}

Value CachedSongDB::getUnCachedVersion(const Value& song) {
  // Works on a copy and touches no shared state, so it takes no lock and leaves both the given
  // song and the stored record as they are.
  Value copy = song;
  SongUtil::removeLocalMediaPathForSong(copy);
  SongUtil::removeLocalImagePathForSong(copy);
  SongUtil::removeCacheStateForSong(copy);
  // Writing a key into a value that is neither an object nor null would throw, so anything but an
  // object is returned without the state.
  if (copy.is_object()) copy["cache_state"] = CacheState::NotCached;
  return copy;
}

}  // namespace melvo
