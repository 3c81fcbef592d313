#pragma once
// `MelvoAnalytics`, the event store and its batch upload.
//
// Every event becomes one row of the SQLite table `stats` in Documents/statsDb.sql, where it
// waits until an upload step has delivered it. Events logged while the store is busy are
// inserted together, in one transaction, as soon as it is free. One instance per World (sharedAnalytics()),
// created by the first event.
//
// Threads: all work on the database runs on the store's own serial queue, so inserts from any
// thread, the upload's read and delete, the count, the overflow rule and the recreation of a
// damaged file never interleave (and the connection is never used while it is reopened). The
// public operations only enqueue work, except getDBCount() and flush(), which wait for it (and
// write the open batch in their own turn on the queue, on their thread). The upload
// step, its timer and its completions belong to the main thread.
//
// Upload (every 30 s of the main loop's clock, and on demand through dispatch()):
// - one upload in flight at a time: a step while a batch awaits its answer does nothing;
// - a step reads the 500 oldest rows and posts them as one JSON array in the form field
//   batch_params to <events server or API host>/stats.php?ctx=iphoneappsdk&app_version=...;
// - each request remembers the highest row id it carries; its success deletes exactly the rows
//   up to that id, a failure deletes nothing and records "iphone:events:dispatch_error";
// - a crash between the send and the delete sends those rows again later (at least once).
// The file is dropped and made afresh only when SQLite reports it damaged (or not a database),
// and by the overflow rule (3001 rows or more when the launch data is refreshed).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/stats_record.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class Timer;
class DispatchQueue;
class SqliteDatabase;
class SqliteStatement;
struct StoreSchema;
}  // namespace platform

class MelvoAnalytics {
 public:
  static constexpr const char* kDatabaseFileName = "statsDb.sql";
  // The starter file copied when the database is missing (optional: without it the table is
  // made in code).
  static constexpr const char* kSeedResource = "seed/statsDb.sql";
  static constexpr double kDispatchInterval = 30.0;
  static constexpr int kBatchLimit = 500;
  static constexpr std::int64_t kOverflowRowCount = 3001;
  // A detail longer than this is stored as "data_unknown": one such row would otherwise make
  // every batch that carries it too large to be accepted.
  static constexpr std::size_t kMaxDetailBytes = 256 * 1024;
  // A batch stops growing once its records pass this many bytes of JSON (it always carries at
  // least one row); the rest go with the next step.
  static constexpr std::size_t kMaxBatchBytes = 4 * 1024 * 1024;
  static constexpr const char* kDispatchErrorEvent = "iphone:events:dispatch_error";
  static constexpr const char* kStatsPath = "/stats.php?ctx=iphoneappsdk&app_version=";
  static constexpr const char* kBatchParamsField = "batch_params";
  static constexpr const char* kForeground = "foreground";
  static constexpr const char* kBackground = "background";
  // The application state code of a backgrounded application.
  static constexpr std::int64_t kAppStateBackground = 2;

  explicit MelvoAnalytics(platform::World& world);
  ~MelvoAnalytics();
  MelvoAnalytics(const MelvoAnalytics&) = delete;
  MelvoAnalytics& operator=(const MelvoAnalytics&) = delete;

  static MelvoAnalytics& sharedAnalytics();

  // Stores one event (any text may be missing or empty: stored as "data_unknown"), unless it
  // repeats the previous event and detail within the same whole second. Returns at once.
  void logStat(std::optional<std::string> event, std::optional<std::string> songId,
               std::optional<std::string> loginmode, std::optional<std::string> promode,
               std::optional<std::string> connectionState);
  // Number of rows (waits for the work queued before it). Not from the store's own queue.
  std::int64_t getDBCount();
  // Drops every stored event when 3001 or more are stored (called after each successful
  // launch-data fetch). Queued.
  void checkToRemoveDBOnDataOverflow();

  // One upload step (main thread).
  void dispatch();
  // ROWID of the last row of the batch awaiting its answer; nothing when none (main thread).
  std::optional<std::int64_t> idToClear() const { return idToClear_; }
  bool uploadInFlight() const { return inFlight_; }

  // Waits for every queued store operation to finish (tests, benchmarks, shutdown). The open
  // batch is written in the caller's turn on the queue, on the caller's thread: with the queue
  // idle, there is no hand-off to the store's thread and back.
  void flush();
  // Starts or stops the 30 s upload timer (on by default). For tests that move the clock by
  // hours and must keep upload steps (and the failure events they record) out of the session;
  // dispatch() still works while it is off.
  void setUploadTimerEnabled(bool enabled);
  const std::filesystem::path& databasePath() const { return databasePath_; }
  // Times the file was dropped and made afresh (damage, overflow) since this instance began.
  int recreationCount() const;

  // The events server's base URL for this step: the launch data's tracking server when set,
  // else the API host.
  static std::string eventsServerBase();

  // Rows one multi-row insert statement takes (fewer statement runs, one sequence update each).
  static constexpr std::size_t kRowsPerStatement = 32;
  // The insert of `rows` rows into `stats` (all its columns but the id, rows of eight values).
  static std::string insertStatement(std::size_t rows);

 private:
  struct PendingInsert;
  struct PendingBatch;
  // Rows logged together are committed in transactions of at most this many.
  static constexpr std::size_t kRowsPerCommit = 500;
  // The largest row vector kept for the next batch (a burst of 200 grows one to 256).
  static constexpr std::size_t kKeptRowCapacity = 256;

  // Store queue only.
  void openDatabase();
  void checkAndCreateDatabase();
  bool checkAndCreateTable();
  void AddNewColumnsForCustomVariables();
  bool checkIfColumnExists(const char* column);
  void addColumn(const char* column);
  // The file made again empty (the table outgrew its limit).
  void recreateDatabase();
  // A statement met damage (or the file cannot be written): the file is set aside, a new one
  // made with the events that could still be read; true when there is one to go on with.
  bool recoverIfDamaged();
  // The table checked (or made) in a file being opened; notes whether it was there.
  platform::StoreSchema storeSchema();
  void insertRow(const PendingInsert& row);
  // The rows logged together, in one transaction per kRowsPerCommit (each row alone again when
  // a transaction fails for any reason but damage).
  void insertRows(const std::vector<PendingInsert>& rows);
  // One insert through the kept statement; false on any failure.
  bool insertOnce(const PendingInsert& row);
  // Inserts rows[from, to) in the open transaction, several rows per statement where there
  // are enough of them; false on any failure.
  bool insertRange(const std::vector<PendingInsert>& rows, std::size_t from, std::size_t to);
  // Writes the batch's rows (it is closed first: one opened off the main thread takes the rows
  // logged until then), in one transaction per kRowsPerCommit, several rows per statement.
  // Only in the queue's turn: a task of its own, or a caller's sync.
  void writeBatch(PendingBatch& batch);
  // A new batch gets the emptied row vector of an earlier one, with its room, so a burst
  // neither grows its vector again nor touches fresh memory (pendingMutex_ held).
  void lendRowsLocked(PendingBatch& batch);
  // A written batch's emptied vector kept for the next (pendingMutex_ held).
  void returnRowsLocked(std::vector<PendingInsert>& rows);
  // Queues store work after the rows logged so far (they are inserted before it runs).
  void post(std::function<void()> task);
  // No more rows join the batch; its writing is queued unless it already is (pendingMutex_ held).
  void closeLocked(std::shared_ptr<PendingBatch> batch);
  // Closes the open batch now instead of at the end of the loop turn.
  void closeOpenBatch();
  // Closes the open batch for a caller that waits for the queue: the batch to write in its
  // turn, or nothing when there is none or its writing is already queued.
  std::shared_ptr<PendingBatch> closeForCaller();
  std::int64_t countRows();
  std::vector<Value> readBatch(const StatsDeviceFacts& facts, std::optional<std::int64_t>& lastRowId);
  void deleteUpTo(std::int64_t rowId, std::uint64_t generation);

  // Main thread.
  void send(std::vector<Value> records, std::optional<std::int64_t> lastRowId);
  void statSuccess(std::optional<std::int64_t> lastRowId, std::uint64_t generation);
  void retryOnError();

  platform::World& world_;
  platform::Liveness liveness_;
  std::shared_ptr<platform::Timer> dispatchTimer_;
  std::filesystem::path databasePath_;
  std::filesystem::path seedPath_;
  std::shared_ptr<platform::DispatchQueue> queue_;

  // Store queue only.
  std::unique_ptr<platform::SqliteDatabase> database_;
  std::unique_ptr<platform::SqliteStatement> insert_;      // the insert, prepared once per connection
  std::unique_ptr<platform::SqliteStatement> insertMany_;  // kRowsPerStatement rows at once, likewise
  // Bumped by every recreation of the file.
  std::uint64_t generation_ = 0;
  bool tableFound_ = false;  // the file being opened already held the table

  // Main thread only.
  std::optional<std::int64_t> idToClear_;
  bool inFlight_ = false;
  std::uint64_t batchGeneration_ = 0;

  // Rows logged since the last store work was queued (callers on any thread). A batch opened
  // off the main thread is queued with its first row and takes the rows logged until it runs.
  // One opened on the main thread takes the rest of the loop turn's rows and is queued when
  // the turn ends, or written sooner by a flush or a count (in their turn on the queue), or
  // queued before other store work.
  std::mutex pendingMutex_;
  std::shared_ptr<PendingBatch> openBatch_;
  // The emptied row vector kept for the next batch (none larger than kKeptRowCapacity rows,
  // so one huge burst does not hold its memory for good).
  std::vector<PendingInsert> emptyRows_;

  // The duplicate filter (callers on any thread).
  std::mutex filterMutex_;
  std::optional<std::string> previousEvent_ = std::string("none");
  std::optional<std::string> previousDetail_ = std::string("none");
  std::int64_t previousSecond_ = 0;

  mutable std::mutex statsMutex_;
  int recreations_ = 0;
};

}  // namespace melvo
