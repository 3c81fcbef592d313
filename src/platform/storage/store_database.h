#pragma once
// Opening a store's SQLite file so that no damage stops the store for good. A file that is not
// a database, fails the quick check, cannot be opened, or is something other than a file (a
// directory in its place) is set aside (setAsideDamagedDatabase: "<file>.damaged",
// never over an earlier one) and a new file is made in its place, holding the rows that could
// still be read from the old one. A store whose statement reports damage while it runs, or fails
// once its file has left its place (moved, replaced by a directory, cut to nothing), does the
// same (replaceDamagedStoreDatabase) and goes on with the new file. A sound file that cannot be
// written (a read-only folder or mount, a file of another user) is no damage: it opens for
// reading, the store shows what it holds, and each write fails and is reported with the reason.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace melvo::platform {

class SqliteDatabase;

struct StoreSchema {
  // Makes (or brings up to date) the store's tables in a database that opened; false when it
  // could not. A file whose damage this meets reports it through sawCorruption().
  std::function<bool(SqliteDatabase&)> prepare;
  // Tables whose readable rows move into a new file: fixed plain identifiers of the store's own.
  // The columns copied are those of the new file's table that the old file's table also has.
  std::vector<std::string> salvagedTables;
  // Whether the store keeps a last good copy of its file ("<file>.last-good", made by
  // StoreConnection::keepLastGoodCopy): a damaged file is then made again from that copy, so
  // damage loses at most what changed since it, rather than salvaged row by row.
  bool keepsLastGoodCopy = false;
};

// The store's database at `path`, sound (writable, or read-only when the file cannot be
// written), or nullptr when none can be made there
// (logged under `logDomain`; nothing is written over a file that could not be set aside).
// `setAside`, when given, tells whether a damaged file was set aside on the way.
std::unique_ptr<SqliteDatabase> openStoreDatabase(const std::filesystem::path& path, const StoreSchema& schema,
                                                  std::string_view logDomain, bool* setAside = nullptr);

// Whether a failed statement of `db` calls for a new file: the connection met damage, or its
// file left its place (a folder put there, the file cut to nothing, moved away).
bool storeFileUnusable(const SqliteDatabase& db);

// Closes `db`, sets its file aside and makes a new one as openStoreDatabase does, with the rows
// still readable in the old file. nullptr when no new file can be made.
std::unique_ptr<SqliteDatabase> replaceDamagedStoreDatabase(std::unique_ptr<SqliteDatabase> db,
                                                            const StoreSchema& schema, std::string_view logDomain);

// Logs the last failure of `db` when it is one of its file (a full disk, a file that can only be
// read, an I/O error, a busy database) with its cause in the system's words, once per World,
// store and cause (storage::reportStoreWriteFailure). Other failures are their caller's to tell.
void reportStoreWriteFailure(const SqliteDatabase& db, std::string_view logDomain);

// A store's connection, made afresh when its file proves damaged. The store
// serialises its use (its own lock or queue); statements prepared on it must not be kept
// across run() (the connection may be replaced within it).
class StoreConnection {
 public:
  // Opens the file as openStoreDatabase does.
  StoreConnection(std::filesystem::path path, StoreSchema schema, std::string logDomain);
  ~StoreConnection();
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  // The database, or nullptr when none could be made.
  SqliteDatabase* get() const { return db_.get(); }
  explicit operator bool() const { return db_ != nullptr; }
  SqliteDatabase* operator->() const { return db_.get(); }
  // Runs `work`, which answers whether it succeeded. When it failed or met damage and the file
  // proves unusable, the file is set aside, a new one made with the rows still readable, and
  // `work` runs once more on it. False when `work` did not succeed (or no database exists).
  bool run(const std::function<bool(SqliteDatabase&)>& work);
  // Sets the file aside now when the connection met damage (or cannot write); true when the
  // connection was replaced.
  bool replaceIfUnusable();
  // Sets the file aside now whatever the connection met (an I/O error of the file as well as
  // damage) and makes a new one with the rows still readable.
  void setAsideAndReplace();
  // Copies the file, as it is now, to its last good copy (SQLite's online backup into a new
  // file, checked, then renamed over the copy before it). Nothing for a store that keeps none,
  // a file that can only be read, or while a transaction is open. True when a copy was made.
  bool keepLastGoodCopy();
  // How many times the file was set aside and made again while this connection lived.
  int replacements() const { return replacements_; }
  // Reports the last failure of the connection when it is one of its file (reportStoreWriteFailure
  // below). run() does so for the work that fails.
  void reportFailure() const;
  void close() { db_.reset(); }

 private:
  std::filesystem::path path_;
  StoreSchema schema_;
  std::string logDomain_;
  std::unique_ptr<SqliteDatabase> db_;
  int replacements_ = 0;
};

// Copies the rows of `table` that can still be read in the database file at `from` into the
// same table of `into` (keeping their row ids; a row already there is kept), stepping past
// damaged pages. Answers the number of rows copied. `table` must be a plain identifier.
std::size_t salvageRows(const std::filesystem::path& from, SqliteDatabase& into, std::string_view table);

}  // namespace melvo::platform
