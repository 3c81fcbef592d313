#pragma once
// Pieces shared by the store's source files: the row as read back, the row as written, the
// fixed column list every select names, and the row loop. Not for use outside the store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/library_db.h"
#include "platform/runtime/log.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"

namespace melvo {

namespace library_sql {

// Every select names its columns, so a migrated table (columns added at the end) and a new
// one read alike.
#define MELVO_LIBRARY_COLUMNS                                                                              \
  "seqnum, id, type, name, parent_id, parent_name, primary_artist_id, primary_artist_name, date_added_ts, " \
  "last_modified_ts, song_count, explicit, year, language, image_url, songblob, last_played_ts"
#define MELVO_LIBRARY_SELECT "SELECT " MELVO_LIBRARY_COLUMNS " FROM myLibrary "
// Only the columns a song or video record is made of (mediaEntry), for reads of many records
// that need nothing else of the row (Row::readMedia).
#define MELVO_LIBRARY_MEDIA_SELECT "SELECT seqnum, id, date_added_ts, songblob FROM myLibrary "
// The same and the name, for the pages by name (Row::readNamedMedia): the name carries a page on.
#define MELVO_LIBRARY_NAMED_MEDIA_SELECT "SELECT seqnum, id, date_added_ts, songblob, name FROM myLibrary "

inline constexpr const char* kLookupById = MELVO_LIBRARY_SELECT "WHERE id = ?";
inline constexpr const char* kInsert =
    "INSERT INTO myLibrary(id, type, name, parent_id, parent_name, primary_artist_id, primary_artist_name, "
    "date_added_ts, last_modified_ts, song_count, explicit, year, language, image_url, songblob, last_played_ts) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
inline constexpr const char* kDeleteById = "delete from myLibrary Where id = ?;";
inline constexpr const char* kSetExplicit = "UPDATE myLibrary Set explicit = 1 Where id = ?;";

}  // namespace library_sql

struct MyLibraryDB::Row {
  std::int64_t seqnum = 0;
  std::optional<std::string> id;
  std::int64_t type = 0;
  std::optional<std::string> name;
  std::optional<std::string> parentId;
  std::optional<std::string> parentName;
  std::optional<std::string> primaryArtistId;
  std::optional<std::string> primaryArtistName;
  double dateAdded = 0;
  double lastModified = 0;
  std::int64_t songCount = 0;
  std::int64_t explicitMark = 0;
  std::optional<std::string> year;
  std::optional<std::string> language;
  std::optional<std::string> imageUrl;
  platform::SqliteBlob blob;
  double lastPlayed = 0;

  static Row read(const platform::SqliteStatement& s) {
    Row r;
    r.seqnum = s.columnInt64(0);
    r.id = s.columnText(1);
    r.type = s.columnInt64(2);
    r.name = s.columnText(3);
    r.parentId = s.columnText(4);
    r.parentName = s.columnText(5);
    r.primaryArtistId = s.columnText(6);
    r.primaryArtistName = s.columnText(7);
    r.dateAdded = s.columnDouble(8);
    r.lastModified = s.columnDouble(9);
    r.songCount = s.columnInt64(10);
    r.explicitMark = s.columnInt64(11);
    r.year = s.columnText(12);
    r.language = s.columnText(13);
    r.imageUrl = s.columnText(14);
    r.blob = s.columnBlob(15);
    r.lastPlayed = s.columnDouble(16);
    return r;
  }
  // A row of MELVO_LIBRARY_MEDIA_SELECT: the other fields stay empty.
  static Row readMedia(const platform::SqliteStatement& s) {
    Row r;
    r.seqnum = s.columnInt64(0);
    r.id = s.columnText(1);
    r.dateAdded = s.columnDouble(2);
    r.blob = s.columnBlob(3);
    return r;
  }
  // A row of MELVO_LIBRARY_NAMED_MEDIA_SELECT.
  static Row readNamedMedia(const platform::SqliteStatement& s) {
    Row r = readMedia(s);
    r.name = s.columnText(4);
    return r;
  }
};

struct MyLibraryDB::NewRow {
  std::string id;
  int type = 0;
  std::string name;
  std::string parentId = kNullText;
  std::string parentName = kNullText;
  std::string primaryArtistId = kNullText;
  std::string primaryArtistName = kNullText;
  double dateAdded = 0;
  double lastModified = 0;
  std::int64_t songCount = 0;
  std::int64_t explicitMark = 0;
  std::string year = kNullText;
  std::string language = kNullText;
  std::string imageUrl;
  std::optional<std::string> blob;  // nullopt: NULL
  double lastPlayed = 0;
};

// A lookup of one row by id. `failed`: the statement could not be prepared or stepped.
struct MyLibraryDB::LookupResult {
  bool failed = false;
  std::optional<Row> row;
};

// The statements of one batch writer in one transaction, so that a batch of thousands of rows
// is written to disk once instead of once per row. Rows written before a failing item stay, as
// they would without it: the batch is committed, never rolled back, when the writer returns.
class MyLibraryDB::WriteBatch {
 public:
  explicit WriteBatch(platform::SqliteDatabase* db) : db_(db) { active_ = db_ != nullptr && db_->exec("BEGIN"); }
  ~WriteBatch() { commit(); }
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
  // False when the rows could not be made durable (they are then gone from the table). The
  // failure is said with its own cause: a write that failed (a full disk) may have made SQLite
  // roll the batch back already, and then that write's failure is the one told, not a COMMIT
  // of no transaction.
  bool commit() {
    if (!active_) return true;
    active_ = false;
    if (db_->inTransaction() && db_->exec("COMMIT")) return true;
    platform::reportStoreWriteFailure(*db_, kLogDomain);
    if (db_->inTransaction()) db_->exec("ROLLBACK");
    return false;
  }

 private:
  platform::SqliteDatabase* db_;
  bool active_ = false;
};

// One public call of the store (see library_db.h): nested calls join the outermost one, which
// sets a failed file aside when it ends, once every statement of the call is gone.
class MyLibraryDB::Operation {
 public:
  explicit Operation(MyLibraryDB& db) : db_(db) { ++db_.operationDepth_; }
  ~Operation() {
    if (--db_.operationDepth_ == 0) db_.recoverIfDamaged();
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  // A write's answer: never success when the file failed during the call. A write that failed
  // for its file (a full disk, a file that can only be read) is said once for each cause.
  bool result(bool ok) const {
    if (!ok && db_.db() != nullptr) platform::reportStoreWriteFailure(*db_.db(), kLogDomain);
    const bool done = ok && !db_.fileFailed();
    if (done) db_.noteChanged();
    return done;
  }

 private:
  MyLibraryDB& db_;
};

template <class F>
bool MyLibraryDB::eachRow(platform::SqliteStatement& statement, F&& onRow,
                          Row (*read)(const platform::SqliteStatement&)) {
  if (!statement) return false;
  for (;;) {
    auto step = statement.step();
    if (step == platform::SqliteStatement::Step::Done) return true;
    if (step == platform::SqliteStatement::Step::Error) {
      platform::logDebug(kLogDomain, "a read stopped early: " + statement.lastError().message);
      return false;
    }
    onRow(read != nullptr ? read(statement) : Row::read(statement));
  }
}

template <class Entry, class... Args>
Value MyLibraryDB::rowsAsList(const char* sql, Entry&& entryOf, const Args&... values) {
  Value list = Value::array();
  platform::SqliteStatement s = prepare(sql);
  if (!s || !s.bindAll(values...)) return list;
  eachRow(s, [&](const Row& row) {
    if (!row.id) return;
    std::optional<Value> entry = entryOf(row);
    if (entry) list.push_back(std::move(*entry));
  });
  return list;
}

namespace library_detail {

// The entry of a row that is its id (rowsAsList passes only rows with an id).
inline constexpr auto idEntry = [](const auto& row) -> std::optional<Value> { return Value(*row.id); };

// The literal, case-sensitive order of two titles (the in-memory copies' sort order).
bool titleLess(const Value& a, const Value& b);
// The "title" text of an item where it stands; "" when it has none.
const std::string& titleText(const Value& item);
// A list of texts as a JSON array.
Value textArray(const std::vector<std::string>& texts);
// The text of a value when it is text, else "".
std::string textOf(const Value* v);
// ASCII letters folded to lower case (SQLite's LOWER() and NOCASE without extensions).
std::string asciiLower(const std::string& text);
// `text` with the LIKE wildcards and the escape character escaped with a backslash.
std::string escapeLike(const std::string& text);

}  // namespace library_detail

}  // namespace melvo
