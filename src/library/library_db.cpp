#include "library/library_db.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "content/media_util.h"
#include "foundation/value_guards.h"
#include "library/library_db_internal.h"
#include "library/my_library_sync_manager.h"
#include "library/sql_regexp.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/store_database.h"
#include "platform/text/utf8.h"
#include "service/user_data.h"

namespace melvo {

namespace fs = std::filesystem;
using platform::SqliteDatabase;
using platform::SqliteStatement;

namespace {

constexpr const char* kProbe = "Select * from myLibrary;";
constexpr const char* kCreateTable =
    "CREATE TABLE myLibrary(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, id VARCHAR(255) UNIQUE, type INT, name "
    "VARCHAR(255), parent_id VARCHAR(255), parent_name VARCHAR(255),primary_artist_id VARCHAR(255), "
    "primary_artist_name VARCHAR(255), date_added_ts DOUBLE, last_modified_ts DOUBLE, song_count INT, explicit INT, "
    "year VARCHAR(255), language VARCHAR(255), image_url VARCHAR(255), songblob BLOB, last_played_ts DOUBLE)";
constexpr const char* kTableName = "myLibrary";
constexpr const char* kTypeIndex = "CREATE INDEX IF NOT EXISTS myLibrary_type ON myLibrary(type)";

// The table's own columns: the only names the column probe and the migration accept.
constexpr const char* kColumnNames[] = {
    "seqnum",    "id",       "type",        "name",       "parent_id", "parent_name",
    "primary_artist_id",     "primary_artist_name",       "date_added_ts",
    "last_modified_ts",      "song_count",  "explicit",   "year",      "language",
    "image_url", "songblob", "last_played_ts"};
// Columns an older file may lack, added by the migration with a DOUBLE DEFAULT 0 type.
constexpr const char* kAddedColumns[] = {"last_played_ts"};

bool isOwnColumn(const std::string& column) {
  return std::any_of(std::begin(kColumnNames), std::end(kColumnNames),
                     [&](const char* c) { return column == c; });
}

bool isAddedColumn(const std::string& column) {
  return std::any_of(std::begin(kAddedColumns), std::end(kAddedColumns),
                     [&](const char* c) { return column == c; });
}

}  // namespace

// ---- helpers shared by the store's files

namespace library_detail {

const std::string& titleText(const Value& item) {
  static const std::string kNoTitle;
  const Value* title = item.is_object() ? Util::get(item, "title") : nullptr;
  return title != nullptr && title->is_string() ? title->get_ref<const std::string&>() : kNoTitle;
}

// Compared where the titles stand: copying both titles for each comparison was most of a sort.
bool titleLess(const Value& a, const Value& b) { return titleText(a) < titleText(b); }

Value textArray(const std::vector<std::string>& texts) {
  Value out = Value::array();
  for (const auto& t : texts) out.push_back(t);
  return out;
}

std::string textOf(const Value* v) { return v != nullptr && v->is_string() ? v->get<std::string>() : std::string(); }

std::string asciiLower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string escapeLike(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace library_detail

// ---- construction and opening

MyLibraryDB::MyLibraryDB(platform::World& world) : world_(world) {
  auto& sandbox = world.service<platform::Sandbox>();
  databasePath_ = sandbox.documents() / kDatabaseFileName;
  seedPath_ = sandbox.resources() / kSeedResource;
}

// What changed since the last good copy is copied as the store ends (its callers are gone).
MyLibraryDB::~MyLibraryDB() {
  if (store_) keepLastGoodCopy();
}

MyLibraryDB& MyLibraryDB::sharedDB() { return platform::World::current().service<MyLibraryDB>(); }

bool MyLibraryDB::isOpen() const { return db() != nullptr && tableReady_; }

platform::SqliteDatabase* MyLibraryDB::db() const {
  // Every call reaches the connection through here, so the first one opens the file. The
  // store is never const itself (it is a World service); only this accessor is.
  std::call_once(opened_, [this] { const_cast<MyLibraryDB*>(this)->open(); });
  return store_ ? store_->get() : nullptr;
}

void MyLibraryDB::open() {
  // A file that is damaged, foreign or cannot be written is set aside and a new one made with
  // the rows that could still be read from it (the store connection of every store); a missing
  // file starts from the seed.
  createMyLibraryDatabase();
  tableReady_ = false;
  platform::StoreSchema schema;
  schema.prepare = [this](SqliteDatabase& db) {
    sql_regexp::registerOn(db);
    tableReady_ = prepareTable(db);
    return tableReady_;
  };
  schema.salvagedTables = {kTableName};
  schema.keepsLastGoodCopy = true;
  store_ = std::make_unique<platform::StoreConnection>(databasePath_, std::move(schema), kLogDomain);
  if (!*store_) platform::logWarning(kLogDomain, "the library file cannot be opened; the library stays empty");
}

void MyLibraryDB::noteChanged() {
  ++changes_;
  if (onChange_) onChange_();
}

bool MyLibraryDB::keepLastGoodCopy() {
  const std::uint64_t seen = changes_.load();
  if (seen == changesCopied_ || db() == nullptr || !store_) return false;
  if (!store_->keepLastGoodCopy()) return false;
  changesCopied_ = seen;
  return true;
}

bool MyLibraryDB::keepLastGoodCopyIfBehind() {
  if (db() == nullptr || !store_) return false;
  std::error_code ec;
  const auto copy = platform::storage::lastGoodCopyOf(databasePath_);
  const auto copied = fs::last_write_time(copy, ec);
  if (!ec && copied >= fs::last_write_time(databasePath_, ec) && !ec) return false;
  changesCopied_ = changes_.load();
  return store_->keepLastGoodCopy();
}

void MyLibraryDB::createMyLibraryDatabase() {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(databasePath_, ec))) return;
  const auto seed = platform::storage::readFile(seedPath_);
  if (!seed) return;
  // Whole or not at all: a disk that fills up midway must leave no part of the seed, which would
  // read as a damaged file and be set aside at every start while the disk stays full. A failed
  // copy is the store's failed write; the open then makes a new file, or nothing on a full disk
  // (the next start copies the seed once there is room).
  if (!platform::storage::writeFileAtomically(databasePath_, *seed)) {
    platform::storage::reportStoreWriteFailure(kLogDomain, kDatabaseFileName, std::strerror(errno));
  }
}

bool MyLibraryDB::prepareTable(SqliteDatabase& db) {
  if (db.prepare(kProbe).valid()) {
    migrateColumns(db);
    ensureTypeIndex(db);
    return true;
  }
  if (db.sawCorruption()) return false;
  SqliteStatement create = db.prepare(kCreateTable);
  if (!create.valid() || create.step() != SqliteStatement::Step::Done) return false;
  ensureTypeIndex(db);
  return true;
}

void MyLibraryDB::checkAndCreateMyLibraryTable() {
  const Operation operation(*this);
  if (db() != nullptr) tableReady_ = prepareTable(*db());
}

// Every list is of one type, and the sync asks for each type's rows at every run: without an
// index each such read scanned the whole table, blobs and all, even for a type with no row.
// Only the schema gains it; a file without it reads the same.
void MyLibraryDB::ensureTypeIndex(SqliteDatabase& db) {
  if (!db.exec(kTypeIndex)) {
    platform::logDebug(kLogDomain, "the type index was not made: " + db.lastError().message);
  }
}

bool MyLibraryDB::checkIfColumnExists(const std::string& column) {
  const Operation operation(*this);
  if (db() == nullptr || !isOwnColumn(column)) return false;
  return db()->columnExists(kTableName, column);
}

void MyLibraryDB::AddNewColumnsIntoDB() {
  const Operation operation(*this);
  if (db() != nullptr) migrateColumns(*db());
}

void MyLibraryDB::migrateColumns(SqliteDatabase& db) {
  for (const char* column : kAddedColumns) {
    if (!db.columnExists(kTableName, column)) addColumnTo(db, column);
  }
}

void MyLibraryDB::addColumn(const std::string& column) {
  const Operation operation(*this);
  if (db() != nullptr) addColumnTo(*db(), column);
}

void MyLibraryDB::addColumnTo(SqliteDatabase& db, const std::string& column) {
  // The name goes into the statement text, so only the store's own added columns are accepted.
  if (!isAddedColumn(column)) return;
  if (!db.exec("ALTER TABLE myLibrary ADD COLUMN " + column + " DOUBLE DEFAULT 0")) {
    platform::logDebug(kLogDomain, "adding a column failed: " + db.lastError().message);
  }
}

// ---- damage met during a run

bool MyLibraryDB::fileFailed() const { return db() != nullptr && db()->sawFileFailure(); }

void MyLibraryDB::recoverIfDamaged() {
  if (!fileFailed()) return;
  platform::logWarning(kLogDomain, "the library file failed during a run; its readable rows move to a new file");
  // The songs and videos the copies hold are every such row of the table: a file overwritten or
  // cut short under them reads back little or nothing, so they go into the new file themselves.
  std::vector<std::pair<Kind, MemoryEntry>> held;
  for (const Kind kind : {Kind::Song, Kind::Video}) {
    const MemoryCopy& copy = copyOf(kind);
    if (!copy.loaded || !copy.list) continue;
    for (const MemoryEntry& entry : *copy.list) held.emplace_back(kind, entry);
  }
  // The connection is made again whatever the cause (damage or an I/O error of the file); the
  // statements kept on the old one go first.
  keptStatements_.clear();
  store_->setAsideAndReplace();
  writeHeldRows(held);
  // What the copies and cursors held may not be in the new file: they are read again.
  songs_ = MemoryCopy{};
  videos_ = MemoryCopy{};
  pageCursors_.clear();
  nameIndexReady_ = false;
  // The screens show the library as it is now, and the service fills in what was lost.
  notifyUIAboutEntry(0, Value{{"type", ""}, {"id", Value::array()}});
  platform::World* world = &world_;
  platform::DispatchQueue::main().async([world] {
    if (UserData::singleton().loggedIn()) world->service<MyLibrarySyncManager>().syncMyLibrary();
  });
}

int MyLibraryDB::getDBMediaType(int mediaType) {
  switch (mediaType) {
    case MediaTypes::Song:
      return LibraryEntityType::Song;
    case MediaTypes::Album:
      return LibraryEntityType::Album;
    case MediaTypes::Artist:
      return LibraryEntityType::Artist;
    case MediaTypes::Episode:
      return LibraryEntityType::Episode;
    case MediaTypes::Show:
      return LibraryEntityType::Show;
    case MediaTypes::Video:
      return LibraryEntityType::Video;
    default:
      return LibraryEntityType::NotStored;
  }
}

void MyLibraryDB::notifyUIAboutEntry(int /*entry*/, const Value& userInfo) {
  platform::World* world = &world_;
  platform::DispatchQueue::main().async(
      [world, userInfo] { world->notifications().post(kUpdatedNotification, nullptr, userInfo); });
}

// ---- statements

SqliteStatement MyLibraryDB::prepare(const char* sql) {
  if (db() == nullptr) return SqliteStatement();
  SqliteStatement s = db()->prepare(sql);
  if (!s) platform::logDebug(kLogDomain, "a statement could not be prepared: " + db()->lastError().message);
  return s;
}

SqliteStatement* MyLibraryDB::kept(const char* sql) {
  if (auto it = keptStatements_.find(sql); it != keptStatements_.end()) {
    it->second.reset();
    it->second.clearBindings();
    return &it->second;
  }
  SqliteStatement s = prepare(sql);
  if (!s) return nullptr;
  return &keptStatements_.insert_or_assign(sql, std::move(s)).first->second;
}

bool MyLibraryDB::bindValues(SqliteStatement& statement, const std::vector<Value>& values) {
  int index = 0;
  for (const Value& v : values) {
    ++index;
    bool ok = false;
    if (v.is_string()) {
      ok = statement.bind(index, v.get_ref<const std::string&>());
    } else if (v.is_number_float()) {
      ok = statement.bind(index, v.get<double>());
    } else if (v.is_number()) {
      ok = statement.bind(index, v.get<std::int64_t>());
    } else if (v.is_boolean()) {
      ok = statement.bind(index, v.get<bool>() ? 1 : 0);
    } else {
      ok = statement.bind(index, nullptr);
    }
    if (!ok) return false;
  }
  return true;
}

bool MyLibraryDB::runUpdate(const char* sql, const std::vector<Value>& values, int* changed) {
  SqliteStatement s = prepare(sql);
  if (!s || !bindValues(s, values)) return false;
  if (s.step() != SqliteStatement::Step::Done) {
    platform::logDebug(kLogDomain, "a write failed: " + s.lastError().message);
    return false;
  }
  if (changed) *changed = db()->changes();
  return true;
}

MyLibraryDB::LookupResult MyLibraryDB::lookup(const std::string& id) {
  LookupResult result;
  SqliteStatement s = prepare(library_sql::kLookupById);
  if (!s || !s.bind(1, id)) {
    result.failed = true;
    return result;
  }
  auto step = s.step();
  if (step == SqliteStatement::Step::Row) {
    result.row = Row::read(s);
  } else if (step == SqliteStatement::Step::Error) {
    result.failed = true;
  }
  return result;
}

bool MyLibraryDB::deleteRow(const std::string& id) {
  SqliteStatement s = prepare(library_sql::kDeleteById);
  if (!s) return false;
  if (!s.bind(1, id) || s.step() != SqliteStatement::Step::Done) {
    platform::logDebug(kLogDomain, "a delete failed: " + s.lastError().message);
    return false;
  }
  return true;
}

bool MyLibraryDB::rowExists(const std::string& id) { return lookup(id).row.has_value(); }

bool MyLibraryDB::insertRow(const NewRow& row, std::int64_t* seqnum) {
  SqliteStatement s = prepare(library_sql::kInsert);
  if (!s) return false;
  bool bound = s.bindAll(row.id, row.type, row.name, row.parentId, row.parentName, row.primaryArtistId,
                         row.primaryArtistName, row.dateAdded, row.lastModified, row.songCount, row.explicitMark,
                         row.year, row.language, row.imageUrl, row.blob, row.lastPlayed);
  if (!bound) return false;
  if (s.step() != SqliteStatement::Step::Done) {
    platform::logDebug(kLogDomain, "an insert failed: " + s.lastError().message);
    return false;
  }
  // The row number SQLite gave this row; the connection is used from one queue at a time.
  if (seqnum) *seqnum = db()->lastInsertRowId();
  return true;
}

double MyLibraryDB::now() const { return world_.clock().now(); }

// ---- rows to dictionaries

std::string MyLibraryDB::serialise(const Value& item, bool withSongVersion) const {
  Value record = item;
  if (withSongVersion && record.is_object()) {
    const Value& version = UserData::singleton().song_version();
    bool set = !version.is_null() && !(version.is_string() && version.get_ref<const std::string&>().empty());
    if (set) record[kSongObjectVersionKey] = version;
  }
  // Stored JSON is UTF-8: a text that is not (only a record made in code can hold one) is
  // written with replacement characters; the id and name columns keep the exact bytes.
  return record.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::optional<Value> MyLibraryDB::decodeBlob(const Row& row) {
  if (row.blob.empty()) {
    // Artist rows have none; for other kinds the row is skipped like an unreadable record.
    platform::logDebug(kLogDomain, "row " + std::to_string(row.seqnum) + " has no stored record; skipped");
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(row.blob.data()), row.blob.size());
  std::string reason;
  std::optional<Value> decoded = platform::readJson(text, &reason);
  if (!decoded || !decoded->is_object()) {
    platform::logWarning(kLogDomain, "row " + std::to_string(row.seqnum) +
                                         " holds a stored record that is not a dictionary (" +
                                         (reason.empty() ? std::string("not an object") : reason) + "); skipped");
    return std::nullopt;
  }
  // The record cannot carry bytes that are not UTF-8; the id column does, so an id that had
  // to be written with replacement characters is given back as stored.
  if (row.id && !platform::isValidUtf8(*row.id)) {
    const Value* id = Util::get(*decoded, "id");
    if (id != nullptr && id->is_string()) (*decoded)["id"] = *row.id;
  }
  return decoded;
}

std::optional<Value> MyLibraryDB::mediaEntry(const Row& row, bool withAddedTime) {
  std::optional<Value> entry = decodeBlob(row);
  if (entry && withAddedTime && row.dateAdded != 0) (*entry)["added_ts"] = row.dateAdded;
  return entry;
}

namespace {

Value rightsOnlyMoreInfo() { return Value{{"rights", Value{{"cacheable", "true"}, {"code", "0"}}}}; }

}  // namespace

Value MyLibraryDB::artistEntry(const Row& row) {
  Value entry = Value::object();
  entry["id"] = row.id.value_or("");
  entry["title"] = row.name.value_or("");
  entry["song_count"] = std::to_string(row.songCount);
  entry["following"] = std::to_string(row.explicitMark);
  if (row.imageUrl) entry["image"] = *row.imageUrl;
  entry["type"] = "artist";
  entry["more_info"] = rightsOnlyMoreInfo();
  return entry;
}

Value MyLibraryDB::albumEntry(const Row& row) {
  Value entry;
  if (!row.blob.empty()) {
    std::optional<Value> decoded = decodeBlob(row);
    if (decoded) entry = std::move(*decoded);
  }
  if (!entry.is_object()) {
    entry = Value::object();
    if (row.id) entry["id"] = *row.id;
    entry["type"] = "album";
    if (row.name) entry["title"] = *row.name;
    if (row.primaryArtistName) {
      entry["artists"] = *row.primaryArtistName;
      entry["meta"] = *row.primaryArtistName;
    }
    if (row.imageUrl) entry["image"] = *row.imageUrl;
    if (row.year) entry["year"] = *row.year;
  }
  entry["more_info"] = rightsOnlyMoreInfo();
  return entry;
}

Value MyLibraryDB::showEntry(const Row& row) {
  Value entry = Value::object();
  entry["id"] = row.id.value_or("");
  entry["type"] = "show";
  entry["title"] = row.name.value_or("");
  if (row.imageUrl) entry["image"] = *row.imageUrl;
  if (!row.blob.empty()) {
    if (std::optional<Value> blob = decodeBlob(row)) {
      if (const Value* more = Util::get(*blob, "more_info"); more != nullptr && more->is_object()) {
        entry["more_info"] = *more;
      }
      if (const Value* perma = Util::get(*blob, "perma_url"); perma != nullptr) entry["perma_url"] = *perma;
    }
  }
  return entry;
}

}  // namespace melvo
