/*
 * Wraps SQLite connections, prepared statements and transactions in owning C++ objects and turns
 * result codes into SqliteError values. A database prepares a statement, which is then bound,
 * stepped and read by column; its failures go through check() to record() on the connection, which
 * keeps the last error and raises flags for corruption and file failure. A statement holds a plain
 * pointer to its database object, so it must not be used after that object is gone. The last error
 * and the write refusal are shared between threads under errorMutex_. A transaction rolls back on
 * destruction unless it was committed.
 */
#include "platform/storage/sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/runtime/log.h"
#include "platform/runtime/write_faults.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {

namespace {

void configureLibraryOnce() {
  // Threads that open their first database at the same moment wait here for one shared setup.
  static std::once_flag once;
  std::call_once(once, [] {
    // Only possible before the library's first initialisation; later calls report misuse,
    // which is harmless: each connection also asks for its own full mutex.
    sqlite3_config(SQLITE_CONFIG_SERIALIZED);
    sqlite3_initialize();
  });
}

SqliteError errorOf(sqlite3* db, int rc) {
  SqliteError e;
  // The low byte is the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10,
  // SQLITE_IOERR.
  e.code = rc & 0xff;
  e.extendedCode = db ? sqlite3_extended_errcode(db) : rc;
  if (e.code == SQLITE_OK) {
    e.extendedCode = 0;
  } else {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Copied at once, because SQLite may overwrite its message on the next call on the connection.
    e.message = msg ? msg : "";
  }
  return e;
}

SqliteValue valueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return sqlite3_value_double(v);
    case SQLITE_TEXT: {
      // The text is fetched before its size, since fetching may convert the encoding and change
      // the byte count. Using that count keeps embedded NUL characters.
      const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
      const auto* b = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      int n = sqlite3_value_bytes(v);
      // SQLite returns a null pointer for a blob of zero length, which becomes an empty blob here,
      // not NULL.
      return b ? SqliteBlob(b, b + n) : SqliteBlob();
    }
    default:
      return std::monostate{};
  }
}

// The bridge from SQLite to a function registered by createFunction(). An exception must not
// unwind through SQLite's C frames, so it is turned into an SQL error that fails the calling
// statement.
void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* fn = static_cast<SqliteDatabase::ScalarFunction*>(sqlite3_user_data(ctx));
  try {
    std::vector<SqliteValue> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(valueOf(argv[i]));
    SqliteValue result = (*fn)(args);
    if (auto* i = std::get_if<std::int64_t>(&result)) {
      sqlite3_result_int64(ctx, *i);
    } else if (auto* d = std::get_if<double>(&result)) {
      sqlite3_result_double(ctx, *d);
    } else if (auto* s = std::get_if<std::string>(&result)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, because result is destroyed when this
      // function returns.
      sqlite3_result_text64(ctx, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (auto* b = std::get_if<SqliteBlob>(&result)) {
      sqlite3_result_blob64(ctx, b->data(), b->size(), SQLITE_TRANSIENT);
    } else {
      sqlite3_result_null(ctx);
    }
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(ctx, "user function failed", -1);
  }
}

}  // namespace

// ---- SqliteError

bool SqliteError::isCorruptionCode(int code) {
  // Masking lets extended codes count too: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11,
  // SQLITE_CORRUPT.
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool SqliteError::isCorruption() const { return isCorruptionCode(code); }

// ---- SqliteStatement

SqliteStatement::~SqliteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), error_(std::move(other.error_)) {
  // The source gives up its handle so that it is finalized once; its methods then fail or return
  // defaults.
  other.stmt_ = nullptr;
  other.db_ = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  // Without this test a self-assignment would finalize the very handle it is meant to keep.
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    error_ = std::move(other.error_);
    other.stmt_ = nullptr;
    other.db_ = nullptr;
  }
  return *this;
}

bool SqliteStatement::check(int rc) {
  // Row and done are normal outcomes of a step, not failures, and like OK they clear the
  // statement's earlier error.
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
    error_ = {};
    return true;
  }
  // The error goes to the statement and to the connection, so a caller can still learn the cause
  // after the statement is gone.
  error_ = errorOf(db_ ? db_->db_ : nullptr, rc);
  if (db_) db_->record(rc);
  return false;
}

// Parameters are numbered from 1, columns from 0. On an empty statement the bind overloads return
// false without setting error_; the reason a prepare failed is in the database's lastError().
bool SqliteStatement::bind(int index, std::int64_t value) {
  if (!stmt_) return false;
  return check(sqlite3_bind_int64(stmt_, index, value));
}

bool SqliteStatement::bind(int index, double value) {
  if (!stmt_) return false;
  return check(sqlite3_bind_double(stmt_, index, value));
}

bool SqliteStatement::bind(int index, std::string_view text) {
  if (!stmt_) return false;
  // A non-null pointer even for "" so the value is an empty text, not NULL.
  const char* data = text.data() ? text.data() : "";
  // SQLite copies the text, so the caller's buffer may go away as soon as this returns.
  return check(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool SqliteStatement::bind(int index, const char* text) {
  // The nullptr literal selects the nullptr_t overload, so this does not call itself. A null
  // pointer is stored as NULL, while "" is stored as empty text.
  if (!text) return bind(index, nullptr);
  return bind(index, std::string_view(text));
}

bool SqliteStatement::bind(int index, const std::optional<std::string>& text) {
  if (!text) return bind(index, nullptr);
  return bind(index, std::string_view(*text));
}

bool SqliteStatement::bind(int index, std::nullptr_t) {
  if (!stmt_) return false;
  return check(sqlite3_bind_null(stmt_, index));
}

bool SqliteStatement::bindBlob(int index, const void* data, std::size_t size) {
  if (!stmt_) return false;
  // Binding a null pointer would store NULL, so an empty blob borrows the address of this byte.
  // Null data must therefore come with a size of 0.
  static const char kEmpty = 0;
  return check(sqlite3_bind_blob64(stmt_, index, data ? data : &kEmpty, size, SQLITE_TRANSIENT));
}

int SqliteStatement::parameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }

// After Row the columns can be read until the next step or reset.
SqliteStatement::Step SqliteStatement::step() {
  if (!stmt_) return Step::Error;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    error_ = {};
    return Step::Row;
  }
  if (rc == SQLITE_DONE) {
    error_ = {};
    return Step::Done;
  }
  check(rc);
  return Step::Error;
}

// Steps to the end and discards any rows, for statements whose result is not wanted.
bool SqliteStatement::run() {
  for (;;) {
    Step s = step();
    if (s == Step::Done) return true;
    if (s == Step::Error) return false;
  }
}

bool SqliteStatement::reset() {
  if (!stmt_) return false;
  // SQLite repeats the error of a failed step here, so false after such a step does not mean the
  // reset was left undone.
  return check(sqlite3_reset(stmt_));
}

// reset() keeps the bound values; this sets them back to NULL.
bool SqliteStatement::clearBindings() {
  if (!stmt_) return false;
  return check(sqlite3_clear_bindings(stmt_));
}

int SqliteStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string SqliteStatement::columnName(int column) const {
  if (!stmt_ || column < 0 || column >= columnCount()) return {};
  const char* n = sqlite3_column_name(stmt_, column);
  return n ? n : "";
}

SqliteStatement::ColumnType SqliteStatement::columnType(int column) const {
  if (!stmt_ || column < 0 || column >= columnCount()) return ColumnType::Null;
  // Ask for the type before reading the value as another one: SQLite leaves the type undefined
  // after a conversion.
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Float;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Null;
  }
}

// NULL, a bad index and an empty statement all read as 0; columnType() tells a NULL from a stored
// zero.
std::int64_t SqliteStatement::columnInt64(int column) const {
  if (!stmt_ || column < 0 || column >= columnCount()) return 0;
  return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::columnDouble(int column) const {
  if (!stmt_ || column < 0 || column >= columnCount()) return 0;
  return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> SqliteStatement::columnText(int column) const {
  if (!stmt_ || column < 0 || column >= columnCount()) return std::nullopt;
  // Tested first so that NULL gives nullopt while an empty text gives an empty string.
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  return std::string(t ? t : "", static_cast<std::size_t>(t ? n : 0));
}

SqliteBlob SqliteStatement::columnBlob(int column) const {
  if (!stmt_ || column < 0 || column >= columnCount()) return {};
  const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  // NULL and a zero-length blob both come back empty; only columnType() separates them.
  return b ? SqliteBlob(b, b + n) : SqliteBlob();
}

// ---- SqliteDatabase

SqliteDatabase::~SqliteDatabase() {
  // With statements still open, sqlite3_close_v2 defers the real close until the last is
  // finalized, where sqlite3_close would refuse. This body runs before the members are destroyed,
  // so functions_ is still alive during the call.
  if (db_) sqlite3_close_v2(db_);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::filesystem::path& path, int flags,
                                                     SqliteError* error) {
  configureLibraryOnce();
  int sqlFlags = 0;
  if (flags & ReadOnly) sqlFlags |= SQLITE_OPEN_READONLY;
  if (flags & ReadWrite) sqlFlags |= SQLITE_OPEN_READWRITE;
  if (flags & Create) sqlFlags |= SQLITE_OPEN_CREATE;
  if (flags & FullMutex) sqlFlags |= SQLITE_OPEN_FULLMUTEX;
  // Flags that name no access mode mean read and write: Create alone becomes READWRITE with
  // CREATE.
  if (!(sqlFlags & (SQLITE_OPEN_READONLY | SQLITE_OPEN_READWRITE))) sqlFlags |= SQLITE_OPEN_READWRITE;
  // The library would make a new file readable by every user (0644 less the umask): it is made
  // here, empty and private, and the library opens it as a new database. Its journal copies
  // its mode.
  const std::string name = path.string();
  if ((sqlFlags & SQLITE_OPEN_CREATE) != 0 && !name.empty() && name != ":memory:" && !name.starts_with("file:") &&
      writeFaultAt(path) == 0) {
    // O_EXCL makes this fail on an existing file, whose content and mode stay untouched. A failure
    // is not reported here, since sqlite3_open_v2 decides the outcome.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      ::close(fd);
    }
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, sqlFlags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. The message is read from it
    // before it is closed.
    if (error) *error = errorOf(db, rc);
    if (db) sqlite3_close_v2(db);
    return nullptr;
  }
  // Result codes are extended from here on, which is why comparisons elsewhere mask with 0xff.
  sqlite3_extended_result_codes(db, 1);
  // Another connection of this process writing the same file (the data folder is one process's)
  // is waited for, a bounded time, instead of failing the statement at once.
  sqlite3_busy_timeout(db, kSqliteBusyWaitMilliseconds);
  if (error) *error = {};
  return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db, path));
}

// The last error is replaced each time, but the flags are only ever raised here, so an earlier
// corruption still shows after a later, lesser error.
void SqliteDatabase::record(int rc) {
  setError(errorOf(db_, rc));
  if (SqliteError::isCorruptionCode(rc)) sawCorruption_ = true;
  if (SqliteError::isCorruptionCode(rc) || (rc & 0xff) == SQLITE_IOERR) sawFileFailure_ = true;
  // A file moved away or replaced (a write then fails as read-only) and a file cut to nothing
  // (its tables then read as missing) fail in different words; the path says which it was.
  if (watchingFilePlace_ && !fileLeftItsPlace_ && fileGoneFromPath()) {
    fileLeftItsPlace_ = true;
    sawFileFailure_ = true;
  }
}

bool SqliteDatabase::fileGoneFromPath() const {
  int moved = 0;
  // This catches a file replaced by another one, which stat() alone would find present and sound.
  // The stat() below covers a missing, emptied or non-regular file.
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0) return true;
  struct stat st {};
  return ::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0;
}

void SqliteDatabase::setError(SqliteError error) {
  std::lock_guard<std::mutex> lock(errorMutex_);
  error_ = std::move(error);
}

SqliteError SqliteDatabase::lastError() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  // Returned as a copy made under the lock, so another thread's failure cannot change the text
  // while it is read.
  return error_;
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a string_view need not end in NUL. Only the first statement in
  // the text is compiled.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    record(rc);
    if (stmt) sqlite3_finalize(stmt);
    return SqliteStatement();
  }
  if (!stmt) {  // only blanks or a comment
    // SQLite reports success with no statement here, so an error is set by hand; it bypasses
    // record() and raises no flag.
    setError({SQLITE_MISUSE, SQLITE_MISUSE, "empty statement"});
    return SqliteStatement();
  }
  return SqliteStatement(this, stmt);
}

bool SqliteDatabase::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL. It runs several statements in order and stops at the
  // first failure; outside a transaction the earlier ones stay in effect.
  std::string text(sql);
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    record(rc);
    return false;
  }
  return true;
}

std::int64_t SqliteDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDatabase::changes() const { return sqlite3_changes(db_); }

// False means damage was found or the check could not be completed; sawCorruption_ tells more.
bool SqliteDatabase::quickCheck() {
  SqliteStatement s = prepare("PRAGMA quick_check");
  if (!s) return false;
  bool sound = true;
  for (;;) {
    auto r = s.step();
    if (r == SqliteStatement::Step::Error) return false;
    if (r == SqliteStatement::Step::Done) break;
    // A sound database gives the single row "ok". Damage is listed as ordinary rows while the
    // steps succeed, so record() is not reached and the flag is set by hand below.
    if (s.columnText(0).value_or("") != "ok") sound = false;
  }
  if (!sound) sawCorruption_ = true;
  return sound;
}

// SQLite answers -1 for an unknown database name, so the test is for exactly 1.
bool SqliteDatabase::isReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

std::string SqliteDatabase::writeRefusal() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return writeRefusal_;
}

void SqliteDatabase::setWriteRefusal(std::string reason) {
  std::lock_guard<std::mutex> lock(errorMutex_);
  writeRefusal_ = std::move(reason);
}

// SQLite turns autocommit off at BEGIN and on again when the transaction ends, even when it rolls
// back by itself.
bool SqliteDatabase::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Puts the most telling cause first and SQLite's own words in brackets: a full disk, then a stored
// refusal, then the system's errno, and failing these the SQLite message alone.
std::string SqliteDatabase::failureCause() const {
  const SqliteError error = lastError();
  switch (error.code) {
    case SQLITE_FULL:
      return std::string(std::strerror(ENOSPC)) + " (" + error.message + ")";
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      if (std::string refusal = writeRefusal(); !refusal.empty()) return refusal + " (" + error.message + ")";
      break;
    default:
      break;
  }
  // The system's errno of a failed read, write or open, when SQLite kept one.
  const int system = sqlite3_system_errno(db_);
  if (system != 0 && (error.code == SQLITE_IOERR || error.code == SQLITE_CANTOPEN)) {
    return std::string(std::strerror(system)) + " (" + error.message + ")";
  }
  return error.message;
}

// Names that pass can be placed in SQL without quotes. "a1" passes and "1a" does not, because a
// digit is refused at position 0.
bool SqliteDatabase::isPlainIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!(letter || (digit && i > 0))) return false;
  }
  return true;
}

// Compiling the query makes SQLite resolve both names, and it is never stepped, so no row is read.
// A missing column also becomes the connection's last error.
bool SqliteDatabase::columnExists(std::string_view table, std::string_view column) {
  if (!isPlainIdentifier(table) || !isPlainIdentifier(column)) return false;
  std::string sql = "SELECT ";
  sql.append(column).append(" FROM ").append(table).append(" LIMIT 0");
  return prepare(sql).valid();
}

bool SqliteDatabase::copyInto(SqliteDatabase& destination) {
  // An open transaction on the source is rolled back first: its uncommitted changes are lost and
  // do not reach the copy.
  if (sqlite3_get_autocommit(db_) == 0) exec("ROLLBACK");
  sqlite3_backup* backup = sqlite3_backup_init(destination.db_, "main", db_, "main");
  if (backup == nullptr) {
    destination.record(sqlite3_errcode(destination.db_));
    return false;
  }
  // -1 copies all pages in one call, and SQLITE_DONE is the only complete result.
  const int stepped = sqlite3_backup_step(backup, -1);
  // Called before either result is examined, because it releases the backup object even after a
  // failed step.
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) {
    record(stepped);
    return false;
  }
  if (finished != SQLITE_OK) {
    destination.record(finished);
    return false;
  }
  return true;
}

bool SqliteDatabase::createFunction(const std::string& name, int argCount, ScalarFunction function) {
  if (!function) return false;
  // SQLite keeps a raw pointer to the function, so it lives on the heap at a fixed address;
  // functions_ may grow without moving it.
  auto holder = std::make_unique<ScalarFunction>(std::move(function));
  // SQLITE_DETERMINISTIC is a promise that equal arguments give equal results, which registered
  // functions must keep.
  int rc = sqlite3_create_function_v2(db_, name.c_str(), argCount, SQLITE_UTF8 | SQLITE_DETERMINISTIC, holder.get(),
                                      &callFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    record(rc);
    return false;
  }
  functions_.push_back(std::move(holder));
  return true;
}

// ---- SqliteTransaction

SqliteTransaction::SqliteTransaction(SqliteDatabase& db, Mode mode) : db_(db) {
  const char* begin = mode == Mode::Deferred    ? "BEGIN DEFERRED"
                      : mode == Mode::Exclusive ? "BEGIN EXCLUSIVE"
                                                : "BEGIN IMMEDIATE";
  // If BEGIN fails, for instance inside another transaction, active_ stays false: commit() returns
  // false and the destructor does nothing.
  active_ = db_.exec(begin);
}

SqliteTransaction::~SqliteTransaction() { rollback(); }

bool SqliteTransaction::commit() {
  if (!active_) return false;
  // A write that failed (a full disk) may have made SQLite roll the transaction back by itself:
  // the failure is that write's, kept as the connection's last error, not a COMMIT of nothing.
  if (!db_.inTransaction()) {
    active_ = false;
    return false;
  }
  // A COMMIT refused as busy leaves the transaction open, so it is ended here; rollback()
  // preserves the COMMIT's error.
  if (!db_.exec("COMMIT")) {
    rollback();
    return false;
  }
  active_ = false;
  return true;
}

void SqliteTransaction::rollback() {
  if (!active_) return;
  // Cleared first, so a later call or the destructor does not send a second ROLLBACK even if this
  // one fails.
  active_ = false;
  // Keep the cause of the failure that led here, not the rollback's own result.
  SqliteError before = db_.lastError();
  db_.exec("ROLLBACK");
  db_.setError(std::move(before));
}

std::optional<std::filesystem::path> setAsideDamagedDatabase(const std::filesystem::path& path,
                                                             std::string_view logDomain) {
  // Files that belong to the database and move with it.
  static constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
  // The main file goes first; if it cannot be moved, its companions stay beside it.
  const auto target = storage::setAsideDamagedFile(path, logDomain);
  if (!target) return std::nullopt;
  std::error_code ec;
  for (const char* suffix : kCompanionSuffixes) {
    const std::filesystem::path companion = path.string() + suffix;
    // The suffix is added to the new name, so a target x.bad gets x.bad-wal. A journal left at the
    // old path could be applied to a new database made there. A failed rename does not change the
    // result.
    if (std::filesystem::exists(companion, ec)) std::filesystem::rename(companion, target->string() + suffix, ec);
  }
  return target;
}

}  // namespace melvo::platform
