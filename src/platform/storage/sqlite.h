#pragma once
// The project's one thin SQLite wrapper: connections, prepared statements, transactions and
// user-defined functions, each an RAII owner of its SQLite handle.
//
// Rules the wrapper is built around:
// - Every value goes into SQL as a bound parameter (`?` placeholders and bind()); statement
//   text is fixed by the caller's code, never assembled from data. Identifiers (column names)
//   may only come from fixed lists in the caller.
// - Connections open in serialised threading mode with a full mutex, so a connection may be
//   used from several threads without corrupting it (callers still serialise multi-statement
//   work themselves).
// - Nothing throws. Failures come back as false / an invalid statement / std::nullopt, with
//   the SQLite result codes and message kept in lastError(); isCorruption() tells a damaged
//   or foreign file (SQLITE_CORRUPT, SQLITE_NOTADB) from ordinary errors.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace melvo::platform {

// A result code of the SQLite library with its message.
struct SqliteError {
  int code = 0;          // primary result code (SQLITE_OK == 0)
  int extendedCode = 0;  // extended result code
  std::string message;

  bool ok() const { return code == 0; }
  // The file is damaged or is not a database.
  bool isCorruption() const;
  static bool isCorruptionCode(int code);
};

// One SQL value as a user-defined function receives or returns it.
using SqliteBlob = std::vector<std::uint8_t>;
using SqliteValue = std::variant<std::monostate, std::int64_t, double, std::string, SqliteBlob>;

class SqliteDatabase;

// A prepared statement. Invalid (valid() false) when preparing failed; every operation on an
// invalid statement fails harmlessly. Finalised when destroyed; it must not outlive the
// connection that prepared it.
class SqliteStatement {
 public:
  enum class Step { Row, Done, Error };
  enum class ColumnType { Integer, Float, Text, Blob, Null };

  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool valid() const { return stmt_ != nullptr; }
  explicit operator bool() const { return valid(); }

  // Parameters are numbered from 1. Text and blobs are copied by SQLite.
  bool bind(int index, std::int64_t value);
  bool bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  bool bind(int index, double value);
  bool bind(int index, std::string_view text);
  bool bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  bool bind(int index, const char* text);  // nullptr binds NULL
  bool bind(int index, const std::optional<std::string>& text);
  bool bind(int index, std::nullptr_t);
  bool bindBlob(int index, const void* data, std::size_t size);
  // Binds each argument in order from parameter 1; false at the first failure.
  template <class... Args>
  bool bindAll(const Args&... args) {
    int i = 0;
    return (bind(++i, args) && ...);
  }
  int parameterCount() const;

  // One step. Error keeps the cause in the connection's lastError().
  Step step();
  // Steps until Done; false on an error.
  bool run();
  bool reset();
  bool clearBindings();

  // Columns of the current row, numbered from 0.
  int columnCount() const;
  std::string columnName(int column) const;
  ColumnType columnType(int column) const;
  bool isNull(int column) const { return columnType(column) == ColumnType::Null; }
  std::int64_t columnInt64(int column) const;
  double columnDouble(int column) const;
  // The text as stored (bytes unchanged); nullopt for NULL.
  std::optional<std::string> columnText(int column) const;
  SqliteBlob columnBlob(int column) const;

  // The result code of the last operation on this statement.
  const SqliteError& lastError() const { return error_; }

 private:
  friend class SqliteDatabase;
  SqliteStatement(SqliteDatabase* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  bool check(int rc);

  SqliteDatabase* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  SqliteError error_;
};

// How long a statement waits for another connection's write to end before it fails as busy.
inline constexpr int kSqliteBusyWaitMilliseconds = 5000;

class SqliteDatabase {
 public:
  // Open flags (combinable); the defaults are the serialised, read-write-create connection.
  enum OpenFlags : int {
    ReadOnly = 0x1,
    ReadWrite = 0x2,
    Create = 0x4,
    FullMutex = 0x8,
    ReadWriteCreate = ReadWrite | Create | FullMutex,
  };
  using ScalarFunction = std::function<SqliteValue(const std::vector<SqliteValue>& args)>;

  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Configures the library for serialised threading (once per process, before its first
  // use) and opens the file. A file made here is readable by its user only (0600, whatever the
  // umask; its journal takes the same mode). nullptr on failure, with the cause in *error when
  // given.
  static std::unique_ptr<SqliteDatabase> open(const std::filesystem::path& path, int flags = ReadWriteCreate,
                                              SqliteError* error = nullptr);

  // Prepares one statement (text after the first statement is ignored). Invalid on failure.
  SqliteStatement prepare(std::string_view sql);
  // Runs statements that take no values (schema, pragmas, transaction control).
  bool exec(std::string_view sql);

  std::int64_t lastInsertRowId() const;
  int changes() const;
  // The result of the last operation on this connection that set one (prepare, exec, or a
  // failed statement operation). A copy: the connection may be shared between threads.
  SqliteError lastError() const;
  // True when any operation on this connection has reported a corruption code since it was
  // opened: the file should be dropped and made again.
  bool sawCorruption() const { return sawCorruption_.load(); }
  // True when any operation on this connection has met damage or an I/O error of its file
  // since it was opened, or failed once its watched file had left its place (below).
  bool sawFileFailure() const { return sawFileFailure_.load(); }
  // From now on the file is expected to stay at its path with the database in it: a failure
  // met once it has left its place (moved or deleted, something else such as a folder put in
  // its place, or cut to nothing under the connection) is recorded as a failure of the file,
  // and fileLeftItsPlace() answers true. A store calls it once its tables are made.
  void watchFilePlace() { watchingFilePlace_ = true; }
  bool fileLeftItsPlace() const { return fileLeftItsPlace_.load(); }
  // PRAGMA quick_check: true when the file is sound.
  bool quickCheck();
  // The connection can only read its file (the file or its folder is read-only, or the file
  // says it may be written only by a later library).
  bool isReadOnly() const;
  // Why the connection's file cannot be written, as the system said when it was opened
  // ("Read-only file system"); empty when nothing was said. Set by the store that opened it.
  std::string writeRefusal() const;
  void setWriteRefusal(std::string reason);
  // Whether a transaction is open on the connection: false once SQLite rolled one back by
  // itself after a failed write (a full disk, an I/O error).
  bool inTransaction() const;
  // Why the last failed statement failed, in the system's words where the failure has a
  // system cause: "No space left on device (database or disk is full)", the write refusal of
  // a file that can only be read; SQLite's message otherwise.
  std::string failureCause() const;
  // Whether `SELECT <column> FROM <table>` compiles: the column exists. Both names must be
  // plain identifiers ([A-Za-z_][A-Za-z0-9_]*); anything else answers false.
  bool columnExists(std::string_view table, std::string_view column);
  static bool isPlainIdentifier(std::string_view name);

  // Copies everything this connection reads of its database (SQLite's online backup, in one
  // step) into `destination`'s, replacing what that held: a file that left its place while this
  // connection still reads it is carried into a new file so. A write transaction left open on
  // this connection is rolled back first. False when the copy did not finish (`destination` is
  // then left as it was, its own transaction rolled back).
  bool copyInto(SqliteDatabase& destination);

  // A deterministic scalar function of `argCount` arguments (-1: any). The callback's result
  // becomes the SQL value; an exception from it becomes an SQL error of the statement.
  bool createFunction(const std::string& name, int argCount, ScalarFunction function);

  const std::filesystem::path& path() const { return path_; }
  sqlite3* handle() const { return db_; }

 private:
  friend class SqliteStatement;
  friend class SqliteTransaction;
  SqliteDatabase(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
  void record(int rc);
  // Whether the path no longer holds the file this connection has open, or holds it empty.
  bool fileGoneFromPath() const;
  void setError(SqliteError error);

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  mutable std::mutex errorMutex_;
  SqliteError error_;
  std::string writeRefusal_;
  std::atomic<bool> sawCorruption_{false};
  std::atomic<bool> sawFileFailure_{false};
  std::atomic<bool> watchingFilePlace_{false};
  std::atomic<bool> fileLeftItsPlace_{false};
  std::vector<std::unique_ptr<ScalarFunction>> functions_;
};

// A transaction that rolls back unless committed.
class SqliteTransaction {
 public:
  enum class Mode { Deferred, Immediate, Exclusive };
  explicit SqliteTransaction(SqliteDatabase& db, Mode mode = Mode::Immediate);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // The BEGIN succeeded.
  bool active() const { return active_; }
  bool commit();
  void rollback();

 private:
  SqliteDatabase& db_;
  bool active_ = false;
};

// The suffix of a damaged database file moved out of the way.
inline constexpr const char* kDamagedDatabaseSuffix = ".damaged";

// Moves a damaged database file out of the way together with its journal and WAL files: to
// "<file>.damaged", or "<file>.damaged-1", "-2" ... while an earlier one is still there, so one
// damaged file never replaces another. Logged under `logDomain`; the new path, or nullopt when
// the file could not be moved (then nothing may be written over it).
std::optional<std::filesystem::path> setAsideDamagedDatabase(const std::filesystem::path& path,
                                                             std::string_view logDomain);

}  // namespace melvo::platform
