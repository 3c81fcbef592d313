#include "platform/storage/store_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/runtime/log.h"
#include "platform/runtime/write_faults.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sqlite.h"

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStoreFileHeader{"SQLite format 3\0", 16};

enum class Opened { Sound, FileAtFault, NotMade };

// Whether the file holds bytes that do not begin as a database: such a file is moved away
// before SQLite opens it, so that no journal beside it is rolled back into it.
bool holdsSomethingElse(const fs::path& path) {
  std::error_code ec;
  if (fs::file_size(path, ec) == 0 || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::array<char, kStoreFileHeader.size()> head{};
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return in.gcount() != static_cast<std::streamsize>(head.size()) ||
         std::string_view(head.data(), head.size()) != kStoreFileHeader;
}

// A failure of the file itself rather than of the statement: a full disk, a file that can only
// be read, an I/O error, a database busy past its wait.
bool failureOfTheFile(const SqliteError& error) {
  switch (error.code) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOLFS:
      return true;
    default:
      return false;
  }
}

bool readFailureOfTheFile(const SqliteError& error) {
  return error.isCorruption() || error.code == SQLITE_IOERR || error.code == SQLITE_CANTOPEN;
}

// Why the store's file cannot be written where it is, in the system's words (a read-only
// mount, a folder or file of another user); empty when it can. Such a file is no damage: it is
// read as it is.
std::string writeRefusalOf(const fs::path& path, bool present) {
  if (const int fault = writeFaultAt(path); fault == EROFS || fault == EACCES) return std::strerror(fault);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (::access(folder.c_str(), W_OK) != 0 && errno != ENOENT) return std::strerror(errno);
  if (present && ::access(path.c_str(), W_OK) != 0 && errno != ENOENT) return std::strerror(errno);
  return {};
}

// A store's file that can be read but not written: opened for reading, so the store shows what
// it holds, and each write fails with the reason (SQLITE_READONLY, the refusal kept on the
// connection). Its check still tells real damage. nullptr when it cannot be read either.
Opened openReadOnly(const fs::path& path, const StoreSchema& schema, std::string_view logDomain,
                    std::string refusal, std::unique_ptr<SqliteDatabase>& out) {
  SqliteError error;
  auto db = SqliteDatabase::open(path, SqliteDatabase::ReadOnly | SqliteDatabase::FullMutex, &error);
  if (!db) {
    logWarning(logDomain, path.filename().string() + " cannot be written (" + refusal +
                              ") and did not open for reading: " + error.message);
    return Opened::NotMade;
  }
  if (!db->quickCheck() && (db->sawCorruption() || readFailureOfTheFile(db->lastError()))) {
    logWarning(logDomain, path.filename().string() + " failed its check: " + db->lastError().message);
    return Opened::FileAtFault;
  }
  logWarning(logDomain, path.filename().string() + " cannot be written (" + refusal +
                            "): it is read as it is, and changes to it will not be kept");
  db->setWriteRefusal(std::move(refusal));
  // What the store's preparation reads (the probes of its tables) still works; what it would
  // change (a column added, an index) is not made, which a store reading its rows does without.
  if (schema.prepare) schema.prepare(*db);
  db->watchFilePlace();
  out = std::move(db);
  return Opened::Sound;
}

Opened openSound(const fs::path& path, const StoreSchema& schema, std::string_view logDomain,
                 std::unique_ptr<SqliteDatabase>& out) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  const bool present = fs::exists(status);
  if (present && !fs::is_regular_file(status)) {
    logWarning(logDomain, path.filename().string() + " is not a file");
    return Opened::FileAtFault;
  }
  if (present && holdsSomethingElse(path)) return Opened::FileAtFault;
  if (std::string refusal = writeRefusalOf(path, present); !refusal.empty()) {
    if (present) return openReadOnly(path, schema, logDomain, std::move(refusal), out);
    logWarning(logDomain, path.filename().string() + " cannot be made (" + refusal + "): the store keeps nothing");
    return Opened::NotMade;
  }
  // A store's file is readable by its user only: one made by an earlier version (or copied from
  // a seed) readable by others loses those rights. Made here, it is made so.
  if (present && (static_cast<unsigned>(status.permissions()) & 077) != 0) {
    fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
  }
  SqliteError error;
  auto db = SqliteDatabase::open(path, SqliteDatabase::ReadWriteCreate, &error);
  if (!db) {
    logWarning(logDomain, path.filename().string() + " did not open: " + error.message);
    return present ? Opened::FileAtFault : Opened::NotMade;
  }
  // A damaged page still lets statements prepare; the check reads every page once.
  if (!db->quickCheck() && (db->sawCorruption() || readFailureOfTheFile(db->lastError()))) {
    logWarning(logDomain, path.filename().string() + " failed its check: " + db->lastError().message);
    return Opened::FileAtFault;
  }
  if (db->isReadOnly()) {
    // Its folder and mode let it be written (see writeRefusalOf above), its format does not: a
    // file of a later library, which this one cannot keep its rows in.
    logWarning(logDomain, path.filename().string() + " is of a format this library may only read");
    return Opened::FileAtFault;
  }
  // A file made just now holds none of the store's rows: making its tables needs no flush to
  // the device. A power loss before the first flush leaves no file, an empty one or a damaged
  // one, which is set aside and made again; the store's first write of its own rows flushes
  // the tables with them.
  std::int64_t synchronous = -1;
  if (!present) {
    SqliteStatement mode = db->prepare("PRAGMA synchronous");
    if (mode && mode.step() == SqliteStatement::Step::Row) synchronous = mode.columnInt64(0);
    if (synchronous >= 0) db->exec("PRAGMA synchronous = OFF");
  }
  const bool prepared = !schema.prepare || schema.prepare(*db);
  if (synchronous >= 0) db->exec("PRAGMA synchronous = " + std::to_string(synchronous));
  if (!prepared) {
    if (db->sawCorruption() || db->isReadOnly()) return Opened::FileAtFault;
    // A file made just now whose tables could not be written (a full disk) holds nothing: it is
    // not left behind empty, where it would read as a file cut to nothing. The store makes it
    // again at its next write.
    if (!present && failureOfTheFile(db->lastError())) {
      reportStoreWriteFailure(*db, logDomain);
      db.reset();
      std::error_code removed;
      fs::remove(path, removed);
      fs::remove(path.string() + "-journal", removed);
      return Opened::NotMade;
    }
    logWarning(logDomain, path.filename().string() + ": the tables were not made: " + db->lastError().message);
  }
  // From here on the file holds the store's tables: one that leaves its place while the store
  // runs (a folder put there, the file cut to nothing) is met as damage by the next failure.
  db->watchFilePlace();
  out = std::move(db);
  return Opened::Sound;
}

// Puts the store's last good copy in the place of its file (set aside just before): true when
// the copy was there, passed its check and now stands as the file.
bool restoreLastGoodCopy(const fs::path& path, std::string_view logDomain) {
  const fs::path copy = storage::lastGoodCopyOf(path);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(copy, ec))) return false;
  {
    SqliteError error;
    auto db = SqliteDatabase::open(copy, SqliteDatabase::ReadOnly, &error);
    if (!db || !db->quickCheck()) {
      logWarning(logDomain, "the last good copy of " + path.filename().string() + " fails its check too");
      return false;
    }
  }
  const auto bytes = storage::readFile(copy);
  if (!bytes || !storage::writeFileAtomically(path, *bytes, storage::kPrivateFileMode)) {
    logWarning(logDomain, path.filename().string() + " could not be made again from its last good copy");
    return false;
  }
  logWarning(logDomain, path.filename().string() + " was made again from its last good copy: what changed since "
                                                   "that copy was taken is lost");
  return true;
}

std::unique_ptr<SqliteDatabase> openAfterSettingAside(const fs::path& path, const StoreSchema& schema,
                                                      std::string_view logDomain, bool fileAtFault,
                                                      bool* setAside = nullptr) {
  std::optional<fs::path> aside;
  bool restored = false;
  bool dealtWith = false;
  std::unique_ptr<SqliteDatabase> db;
  // Twice at most: the file at fault is set aside once; a new file that fails too is not.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fileAtFault) {
      if (dealtWith) return nullptr;
      dealtWith = true;
      // A file deleted under a running store leaves nothing to set aside: a new one is made.
      std::error_code ec;
      if (fs::exists(fs::symlink_status(path, ec))) {
        aside = setAsideDamagedDatabase(path, logDomain);
        if (!aside) return nullptr;
        if (setAside != nullptr) *setAside = true;
        restored = schema.keepsLastGoodCopy && restoreLastGoodCopy(path, logDomain);
      }
    }
    switch (openSound(path, schema, logDomain, db)) {
      case Opened::Sound:
        if (aside && !restored) {
          for (const std::string& table : schema.salvagedTables) {
            const std::size_t kept = salvageRows(*aside, *db, table);
            logInfo(logDomain, std::to_string(kept) + " rows of " + table + " were read back from the damaged file");
          }
        }
        return db;
      case Opened::FileAtFault:
        fileAtFault = true;
        break;
      case Opened::NotMade:
        return nullptr;
    }
  }
  return nullptr;
}

// Binds, for each column, the value of the same column of `row` (from 0).
bool bindRow(SqliteStatement& insert, const SqliteStatement& row, int columns) {
  for (int c = 0; c < columns; ++c) {
    bool bound = false;
    switch (row.columnType(c)) {
      case SqliteStatement::ColumnType::Integer:
        bound = insert.bind(c + 1, row.columnInt64(c));
        break;
      case SqliteStatement::ColumnType::Float:
        bound = insert.bind(c + 1, row.columnDouble(c));
        break;
      case SqliteStatement::ColumnType::Text:
        bound = insert.bind(c + 1, row.columnText(c).value_or(""));
        break;
      case SqliteStatement::ColumnType::Blob: {
        const SqliteBlob blob = row.columnBlob(c);
        bound = insert.bindBlob(c + 1, blob.data(), blob.size());
        break;
      }
      case SqliteStatement::ColumnType::Null:
        bound = insert.bind(c + 1, nullptr);
        break;
    }
    if (!bound) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SqliteDatabase> openStoreDatabase(const fs::path& path, const StoreSchema& schema,
                                                  std::string_view logDomain, bool* setAside) {
  if (setAside != nullptr) *setAside = false;
  return openAfterSettingAside(path, schema, logDomain, false, setAside);
}

bool storeFileUnusable(const SqliteDatabase& db) {
  // A file that can only be read is no damage (its writes fail and say so), unless it can only
  // be read because it was moved or replaced under the connection.
  return db.sawCorruption() || db.fileLeftItsPlace() || db.lastError().extendedCode == SQLITE_READONLY_DBMOVED;
}

namespace {

// A file that left its place while its connection still reads it (deleted, moved away, a folder
// put in its place): whatever stands at the path is set aside, and everything the connection
// reads is carried into a new file there. False when that could not be done (nothing is then
// made at the path by this).
bool carryIntoNewFile(SqliteDatabase& db, std::string_view logDomain) {
  const fs::path path = db.path();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec)) && !setAsideDamagedDatabase(path, logDomain)) return false;
  SqliteError error;
  auto fresh = SqliteDatabase::open(path, SqliteDatabase::ReadWriteCreate, &error);
  if (!fresh) {
    logWarning(logDomain, path.filename().string() + " could not be made again: " + error.message);
    return false;
  }
  if (!db.copyInto(*fresh)) {
    logWarning(logDomain, "the rows of " + path.filename().string() + " could not be carried into a new file: " +
                              db.lastError().message);
    return false;
  }
  logInfo(logDomain, path.filename().string() + " left its place: what the store read is carried into a new file");
  return true;
}

}  // namespace

std::unique_ptr<SqliteDatabase> replaceDamagedStoreDatabase(std::unique_ptr<SqliteDatabase> db,
                                                            const StoreSchema& schema, std::string_view logDomain) {
  if (!db) return nullptr;
  const fs::path path = db->path();
  // The rows of a file that left its place are still there for the open connection, damage
  // aside: they go into the new file before the connection closes. A file cut to nothing
  // carries nothing; a damaged one is read back row by row from where it was set aside.
  const bool carried = db->fileLeftItsPlace() && !db->sawCorruption() && carryIntoNewFile(*db, logDomain);
  db.reset();
  if (carried) {
    if (auto opened = openStoreDatabase(path, schema, logDomain)) return opened;
  }
  return openAfterSettingAside(path, schema, logDomain, true);
}

StoreConnection::StoreConnection(fs::path path, StoreSchema schema, std::string logDomain)
    : path_(std::move(path)), schema_(std::move(schema)), logDomain_(std::move(logDomain)) {
  db_ = openStoreDatabase(path_, schema_, logDomain_);
}

StoreConnection::~StoreConnection() = default;

bool StoreConnection::replaceIfUnusable() {
  if (!db_ || !storeFileUnusable(*db_)) return false;
  setAsideAndReplace();
  return true;
}

void StoreConnection::setAsideAndReplace() {
  if (!db_) return;
  db_ = replaceDamagedStoreDatabase(std::move(db_), schema_, logDomain_);
  ++replacements_;
}

bool StoreConnection::run(const std::function<bool(SqliteDatabase&)>& work) {
  // No file could be made before (a full disk, a folder that could not be written): tried again.
  if (!db_) db_ = openStoreDatabase(path_, schema_, logDomain_);
  for (int attempt = 0; attempt < 2 && db_; ++attempt) {
    const bool done = work(*db_);
    if (done && !db_->sawCorruption()) return true;
    if (!replaceIfUnusable()) {
      if (!done) reportFailure();
      return done;
    }
  }
  if (!db_) storage::reportStoreWriteFailure(logDomain_, path_.filename().string(), "no database could be made");
  return false;
}

bool StoreConnection::keepLastGoodCopy() {
  if (!db_ || !schema_.keepsLastGoodCopy || db_->isReadOnly() || db_->sawFileFailure()) return false;
  // A copy taken inside a transaction would end it (the backup reads committed pages only).
  if (sqlite3_get_autocommit(db_->handle()) == 0) return false;
  const fs::path copy = storage::lastGoodCopyOf(path_);
  const fs::path fresh = copy.string() + ".new";
  std::error_code ec;
  fs::remove(fresh, ec);
  bool made = false;
  {
    SqliteError error;
    auto out = SqliteDatabase::open(fresh, SqliteDatabase::ReadWriteCreate, &error);
    // The copy is checked as it will be read back: a copy of a file damaged unseen is no copy.
    made = out && db_->copyInto(*out) && out->quickCheck();
  }
  if (made) {
    fs::permissions(fresh, storage::kPrivateFileMode, ec);
    fs::rename(fresh, copy, ec);
    made = !ec;
  }
  if (!made) {
    fs::remove(fresh, ec);
    fs::remove(fresh.string() + "-journal", ec);
    logDebug(logDomain_, "no last good copy of " + path_.filename().string() + " was taken this time");
  }
  return made;
}

void StoreConnection::reportFailure() const {
  if (db_) reportStoreWriteFailure(*db_, logDomain_);
}

void reportStoreWriteFailure(const SqliteDatabase& db, std::string_view logDomain) {
  // Only a failure of the file: a statement that failed for its own reasons (a constraint) is
  // its caller's to tell.
  if (failureOfTheFile(db.lastError())) {
    storage::reportStoreWriteFailure(logDomain, db.path().filename().string(), db.failureCause());
  }
}

namespace {

// A read-only connection to the damaged file that reads as much of it as can be read: a file
// shorter than its header says is read up to its end (writable_schema lifts that check; the
// connection writes nothing).
std::unique_ptr<SqliteDatabase> openForSalvage(const fs::path& path) {
  auto db = SqliteDatabase::open(path, SqliteDatabase::ReadOnly);
  if (db) db->exec("PRAGMA writable_schema = ON");
  return db;
}

bool schemaReads(SqliteDatabase& db) {
  SqliteStatement st = db.prepare("SELECT count(*) FROM sqlite_master");
  return st && st.step() == SqliteStatement::Step::Row;
}

// A copy of the damaged file beside it whose header text and page-size field are mended when
// they are what keeps the schema from reading (the pages behind them are often whole); nullopt
// when the file reads as it is or cannot be mended.
std::optional<fs::path> mendedCopy(const fs::path& damaged) {
  {
    auto db = openForSalvage(damaged);
    if (!db || schemaReads(*db)) return std::nullopt;
  }
  const fs::path copy = damaged.string() + ".salvage";
  std::error_code ec;
  fs::remove(copy, ec);
  if (!fs::copy_file(damaged, copy, ec) || fs::file_size(copy, ec) < 100) {
    fs::remove(copy, ec);
    return std::nullopt;
  }
  const auto write = [&](std::streamoff at, std::string_view bytes) {
    std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  write(0, kStoreFileHeader);
  for (const unsigned size : {0u, 4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
    if (size != 0) {
      const unsigned field = size == 65536 ? 1 : size;
      const char bytes[2] = {static_cast<char>(field >> 8), static_cast<char>(field & 0xFF)};
      write(16, std::string_view(bytes, 2));
    }
    auto db = openForSalvage(copy);
    if (db && schemaReads(*db)) return copy;
  }
  fs::remove(copy, ec);
  return std::nullopt;
}

}  // namespace

std::size_t salvageRows(const fs::path& from, SqliteDatabase& into, std::string_view table) {
  if (!SqliteDatabase::isPlainIdentifier(table)) return 0;
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return 0;
  const std::optional<fs::path> mended = mendedCopy(from);
  struct RemoveCopy {
    const std::optional<fs::path>& path;
    ~RemoveCopy() {
      std::error_code ignored;
      if (path) fs::remove(*path, ignored);
    }
  } removeCopy{mended};
  auto old = openForSalvage(mended.value_or(from));
  if (!old) return 0;
  // The new table's columns that the old one has too: their names come from the new file,
  // which the store made itself, and are checked as plain identifiers all the same.
  std::vector<std::string> columns;
  {
    SqliteStatement info = into.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.step() == SqliteStatement::Step::Row) {
      const std::string name = info.columnText(0).value_or("");
      if (SqliteDatabase::isPlainIdentifier(name) && old->columnExists(table, name)) columns.push_back(name);
    }
  }
  if (columns.empty()) return 0;
  std::string list = "rowid";
  std::string marks = "?";
  for (const auto& c : columns) {
    list += ", " + c;
    marks += ", ?";
  }
  const std::string tableName(table);
  SqliteStatement read =
      old->prepare("SELECT " + list + " FROM " + tableName + " WHERE rowid >= ? ORDER BY rowid");
  SqliteStatement insert = into.prepare("INSERT OR IGNORE INTO " + tableName + " (" + list + ") VALUES (" + marks + ")");
  if (!read || !insert) return 0;
  const int width = static_cast<int>(columns.size()) + 1;
  // Reads from `start` on: Done (the end reached) or Error (a damaged page met), `next` the
  // row id after the last row copied.
  std::size_t copied = 0;
  const auto readFrom = [&](std::int64_t start, std::int64_t& next) {
    read.reset();
    read.bind(1, start);
    for (;;) {
      const auto step = read.step();
      if (step != SqliteStatement::Step::Row) return step;
      const std::int64_t rowid = read.columnInt64(0);
      insert.reset();
      insert.clearBindings();
      if (bindRow(insert, read, width) && insert.run()) copied += static_cast<std::size_t>(into.changes());
      if (rowid == std::numeric_limits<std::int64_t>::max()) return SqliteStatement::Step::Done;
      next = rowid + 1;
    }
  };
  // Whether a read from `start` gets past the damage (reads a row or the end, or fails only
  // after a row).
  const auto passes = [&](std::int64_t start) {
    read.reset();
    read.bind(1, start);
    return read.step() != SqliteStatement::Step::Error;
  };
  SqliteTransaction transaction(into);
  std::int64_t next = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    if (readFrom(next, next) == SqliteStatement::Step::Done) break;
    // A damaged page covers the row ids from `next` on: find the first row id past it, by
    // doubling steps and then halving back (reads that start within it fail, those past it
    // do not), so the readable rows just after it are kept.
    std::int64_t failing = next;
    std::optional<std::int64_t> passing;
    for (std::uint64_t stride = 1; stride != 0; stride <<= 1) {
      const std::uint64_t room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
                                 static_cast<std::uint64_t>(failing);
      if (stride > room) break;
      const auto at = static_cast<std::int64_t>(static_cast<std::uint64_t>(failing) + stride);
      if (passes(at)) {
        passing = at;
        break;
      }
      failing = at;
    }
    if (!passing) break;
    while (static_cast<std::uint64_t>(*passing) - static_cast<std::uint64_t>(failing) > 1) {
      const auto middle = static_cast<std::int64_t>(static_cast<std::uint64_t>(failing) +
                                                    (static_cast<std::uint64_t>(*passing) - static_cast<std::uint64_t>(failing)) / 2);
      if (passes(middle)) {
        passing = middle;
      } else {
        failing = middle;
      }
    }
    next = *passing;
  }
  read.reset();
  transaction.commit();
  return copied;
}

}  // namespace melvo::platform
