#include "analytics/melvo_analytics.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "analytics/event_entry.h"
#include "foundation/device_model.h"
#include "foundation/string_encode.h"
#include "foundation/value_guards.h"
#include "platform/device/device_info.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"
#include "platform/text/locale.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo {

namespace fs = std::filesystem;
using platform::SqliteDatabase;
using platform::SqliteStatement;

namespace {

constexpr const char* kQueueLabel = "com.melvo.analytics.store";
constexpr const char* kEventStoreLogDomain = "analytics.store";

constexpr const char* kSelectAll = "Select * from stats;";
constexpr const char* kCreateTable =
    "CREATE TABLE stats(id INTEGER PRIMARY KEY AUTOINCREMENT, event VARCHAR(255), songid VARCHAR(255), ts LONG, "
    "state VARCHAR(255), promode VARCHAR(255), connection_state VARCHAR(255), app_state VARCHAR(255), "
    "tz VARCHAR(255));";
constexpr const char* kInsert =
    "INSERT INTO stats(event, songid, ts, state, promode, connection_state, app_state, tz) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* kCount = "SELECT COUNT (*) FROM stats";
constexpr const char* kSelectBatch = "SELECT ROWID,* FROM stats ORDER BY id LIMIT ?";
constexpr const char* kDeleteUpTo = "DELETE FROM stats WHERE ROWID <= ?;";

std::string orUnknown(std::optional<std::string>&& text) {
  return text && !text->empty() ? std::move(*text) : std::string(kDataUnknown);
}

}  // namespace

struct MelvoAnalytics::PendingInsert {
  std::string event;
  std::string detail;
  std::int64_t ts = 0;
  std::string context[5];
};

struct MelvoAnalytics::PendingBatch {
  // Guarded by pendingMutex_.
  std::vector<PendingInsert> rows;  // logged, not yet taken by the writer
  bool closed = false;              // no more rows join
  bool queued = false;              // its writing is queued, or a caller writes it in the queue's turn
};

MelvoAnalytics::MelvoAnalytics(platform::World& world) : world_(world) {
  setUploadTimerEnabled(true);
  auto& sandbox = world.service<platform::Sandbox>();
  databasePath_ = sandbox.documents() / kDatabaseFileName;
  seedPath_ = sandbox.resources() / kSeedResource;
  queue_ = platform::DispatchQueue::serial(kQueueLabel);
  post([this] { openDatabase(); });
}

MelvoAnalytics::~MelvoAnalytics() {
  if (dispatchTimer_) dispatchTimer_->invalidate();
  liveness_.end();
  // Destroying the queue finishes what is queued (inserts are not lost at shutdown), the batch
  // still waiting for its loop turn to end included.
  closeOpenBatch();
  queue_.reset();
  insertMany_.reset();
  insert_.reset();
  database_.reset();
}

MelvoAnalytics& MelvoAnalytics::sharedAnalytics() { return platform::World::current().service<MelvoAnalytics>(); }

std::string MelvoAnalytics::eventsServerBase() {
  std::string tracking = AppData::getSingleton().getTrackingServer();
  return tracking.empty() ? ApiHosts::apiServerHostName() : tracking;
}

void MelvoAnalytics::setUploadTimerEnabled(bool enabled) {
  if (dispatchTimer_) dispatchTimer_->invalidate();
  dispatchTimer_.reset();
  if (!enabled) return;
  auto alive = liveness_.watch();
  dispatchTimer_ = platform::Timer::scheduled(world_.mainLoop(), kDispatchInterval, true, [this, alive](platform::Timer&) {
    if (alive.alive()) dispatch();
  });
}

void MelvoAnalytics::flush() {
  if (!queue_ || queue_->isCurrent()) {
    closeOpenBatch();
    return;
  }
  std::shared_ptr<PendingBatch> batch = closeForCaller();
  // The queue's turn: at once when it is idle, and then on this thread (no hand-off to the
  // store's thread and back); otherwise after the work queued before.
  queue_->sync([&] {
    if (batch) writeBatch(*batch);
  });
}

int MelvoAnalytics::recreationCount() const {
  std::lock_guard<std::mutex> lock(statsMutex_);
  return recreations_;
}

// ---- opening, table and migration (store queue)

void MelvoAnalytics::checkAndCreateDatabase() {
  std::error_code ec;
  if (fs::exists(databasePath_, ec)) return;
  if (!fs::exists(seedPath_, ec)) return;
  fs::copy_file(seedPath_, databasePath_, ec);  // a failed copy: the open makes an empty file
}

platform::StoreSchema MelvoAnalytics::storeSchema() {
  platform::StoreSchema schema;
  schema.prepare = [this](SqliteDatabase& db) {
    tableFound_ = db.prepare(kSelectAll).valid();
    if (tableFound_) return true;
    return !db.sawCorruption() && db.exec(kCreateTable);
  };
  // Events stored before the damage that can still be read go into the new file.
  schema.salvagedTables = {"stats"};
  return schema;
}

void MelvoAnalytics::openDatabase() {
  checkAndCreateDatabase();
  // A damaged, foreign or unwritable file is set aside with the readable events moved over.
  bool setAside = false;
  database_ = platform::openStoreDatabase(databasePath_, storeSchema(), kEventStoreLogDomain, &setAside);
  if (setAside) {
    std::lock_guard<std::mutex> lock(statsMutex_);
    ++recreations_;
  }
  if (!database_) return;  // every later statement is skipped; events are dropped
  // A table made just now has every column; one found may lack the newer ones.
  if (tableFound_) AddNewColumnsForCustomVariables();
}

bool MelvoAnalytics::checkAndCreateTable() {
  if (!database_) return false;
  if (database_->prepare(kSelectAll).valid()) {
    AddNewColumnsForCustomVariables();
    return true;
  }
  if (database_->sawCorruption()) return false;
  return database_->exec(kCreateTable);
}

void MelvoAnalytics::AddNewColumnsForCustomVariables() {
  if (UserData::getAppVersion() != AppData::getAppVersion()) {
    for (const char* column : stats_columns::kContext) {
      if (!checkIfColumnExists(column)) addColumn(column);
    }
  }
  UserData::setAppVersion();
}

bool MelvoAnalytics::checkIfColumnExists(const char* column) {
  return database_ && database_->columnExists("stats", column);
}

void MelvoAnalytics::addColumn(const char* column) {
  // Column names come only from the fixed list stats_columns::kContext.
  if (!database_ || !SqliteDatabase::isPlainIdentifier(column)) return;
  database_->exec(std::string("ALTER TABLE stats ADD COLUMN ") + column + " VARCHAR(255) DEFAULT NULL");
}

void MelvoAnalytics::recreateDatabase() {
  insertMany_.reset();
  insert_.reset();
  database_.reset();
  std::error_code ec;
  fs::remove(databasePath_, ec);
  fs::remove(fs::path(databasePath_.string() + "-journal"), ec);
  {
    std::lock_guard<std::mutex> lock(statsMutex_);
    ++recreations_;
  }
  ++generation_;
  checkAndCreateDatabase();
  database_ = SqliteDatabase::open(databasePath_, SqliteDatabase::ReadWriteCreate);
  if (!database_) return;
  if (!checkAndCreateTable() && database_->sawCorruption()) {
    // The starter file itself is damaged: start from an empty file instead.
    database_.reset();
    fs::remove(databasePath_, ec);
    database_ = SqliteDatabase::open(databasePath_, SqliteDatabase::ReadWriteCreate);
    if (database_) checkAndCreateTable();
  }
}

bool MelvoAnalytics::recoverIfDamaged() {
  if (!database_ || !platform::storeFileUnusable(*database_)) return false;
  // Set aside, not deleted: the events that can still be read move into the new file, and the
  // event being stored goes in after them.
  insertMany_.reset();
  insert_.reset();
  {
    std::lock_guard<std::mutex> lock(statsMutex_);
    ++recreations_;
  }
  ++generation_;
  database_ = platform::replaceDamagedStoreDatabase(std::move(database_), storeSchema(), kEventStoreLogDomain);
  return database_ != nullptr;
}

// ---- insert

void MelvoAnalytics::logStat(std::optional<std::string> event, std::optional<std::string> songId,
                             std::optional<std::string> loginmode, std::optional<std::string> promode,
                             std::optional<std::string> connectionState) {
  const double now = world_.clock().now();
  const auto second = static_cast<std::int64_t>(std::trunc(now));
  // A detail over the cap is stored as "data_unknown": the filter takes the text itself over
  // (a page's detail holds its title, a megabyte at worst), a shorter one is copied for it.
  const bool detailOverCap = songId && songId->size() > kMaxDetailBytes;
  {
    std::lock_guard<std::mutex> lock(filterMutex_);
    // A missing previous text reads as "data_unknown" (compared in place, lengths first).
    auto same = [](const std::optional<std::string>& previous, const std::string& text) {
      return previous ? *previous == text : text == kDataUnknown;
    };
    if (event && songId && same(previousEvent_, *event) && same(previousDetail_, *songId) &&
        second == previousSecond_) {
      return;
    }
    previousEvent_ = event;
    if (detailOverCap) {
      previousDetail_ = std::move(songId);
    } else {
      previousDetail_ = songId;
    }
    previousSecond_ = second;
  }

  PendingInsert row;
  row.event = orUnknown(std::move(event));
  row.detail = detailOverCap ? std::string(kDataUnknown) : orUnknown(std::move(songId));
  row.ts = static_cast<std::int64_t>(now * 1000.0);
  row.context[0] = orUnknown(std::move(loginmode));
  row.context[1] = orUnknown(std::move(promode));
  row.context[2] = orUnknown(std::move(connectionState));
  row.context[3] = AppData::getSingleton().melvoAppState() == kAppStateBackground ? kBackground : kForeground;
  std::string tz = world_.clock().timeZone();
  if (tz.empty()) tz = platform::currentLocale();
  row.context[4] = orUnknown(std::move(tz));

  std::lock_guard<std::mutex> lock(pendingMutex_);
  if (openBatch_) {
    openBatch_->rows.push_back(std::move(row));
    return;
  }
  auto batch = openBatch_ = std::make_shared<PendingBatch>();
  lendRowsLocked(*batch);
  batch->rows.push_back(std::move(row));
  if (!world_.mainLoop().isMainThread()) {
    // Queued at once; it takes the rows logged until it runs.
    batch->queued = true;
    queue_->async([this, batch] { writeBatch(*batch); });
    return;
  }
  // The rest of this loop turn's events join the batch; it is queued when the turn ends (or
  // sooner, by a flush, a count or other store work), so the store's thread is woken once.
  auto alive = liveness_.watch();
  world_.mainLoop().post([this, alive, batch] {
    if (!alive.alive()) return;
    std::lock_guard<std::mutex> lock(pendingMutex_);
    closeLocked(batch);
  });
}

void MelvoAnalytics::closeLocked(std::shared_ptr<PendingBatch> batch) {
  batch->closed = true;
  if (openBatch_ == batch) openBatch_.reset();
  if (batch->queued) return;
  batch->queued = true;
  queue_->async([this, batch] { writeBatch(*batch); });
}

std::shared_ptr<MelvoAnalytics::PendingBatch> MelvoAnalytics::closeForCaller() {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  std::shared_ptr<PendingBatch> batch = std::move(openBatch_);
  openBatch_.reset();
  if (!batch) return nullptr;
  batch->closed = true;
  if (batch->queued) return nullptr;  // written by the queue, before the caller's turn
  batch->queued = true;
  return batch;
}

void MelvoAnalytics::closeOpenBatch() {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  if (openBatch_) closeLocked(openBatch_);
}

void MelvoAnalytics::post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  // The rows logged so far go before this task, those logged from now on after it.
  if (openBatch_) closeLocked(openBatch_);
  queue_->async(std::move(task));
}

void MelvoAnalytics::lendRowsLocked(PendingBatch& batch) {
  if (emptyRows_.capacity() == 0) return;
  batch.rows.swap(emptyRows_);
}

void MelvoAnalytics::returnRowsLocked(std::vector<PendingInsert>& rows) {
  if (rows.empty() && rows.capacity() <= kKeptRowCapacity && rows.capacity() > emptyRows_.capacity()) {
    emptyRows_.swap(rows);
  }
}

std::string MelvoAnalytics::insertStatement(std::size_t rows) {
  std::string sql = kInsert;
  sql.pop_back();  // the ';'
  for (std::size_t i = 1; i < rows; ++i) sql += ", (?, ?, ?, ?, ?, ?, ?, ?)";
  return sql;
}

bool MelvoAnalytics::insertOnce(const PendingInsert& row) {
  if (!database_) return false;
  if (!insert_ || !insert_->valid()) insert_ = std::make_unique<SqliteStatement>(database_->prepare(kInsert));
  SqliteStatement& insert = *insert_;
  bool done = insert.valid() && insert.bind(1, row.event) && insert.bind(2, row.detail) && insert.bind(3, row.ts);
  for (int i = 0; done && i < 5; ++i) done = insert.bind(4 + i, row.context[i]);
  if (done) done = insert.step() == SqliteStatement::Step::Done;
  insert.reset();  // ready for the next row; its answer repeats a failed step's
  return done;
}

namespace {

bool bindRow(SqliteStatement& insert, int first, const std::string& event, const std::string& detail, std::int64_t ts,
             const std::string (&context)[5]) {
  bool done = insert.bind(first, event) && insert.bind(first + 1, detail) && insert.bind(first + 2, ts);
  for (int i = 0; done && i < 5; ++i) done = insert.bind(first + 3 + i, context[i]);
  return done;
}

}  // namespace

bool MelvoAnalytics::insertRange(const std::vector<PendingInsert>& rows, std::size_t from, std::size_t to) {
  if (!database_) return false;
  while (to - from >= kRowsPerStatement) {
    if (!insertMany_ || !insertMany_->valid()) {
      insertMany_ = std::make_unique<SqliteStatement>(database_->prepare(insertStatement(kRowsPerStatement)));
    }
    SqliteStatement& insert = *insertMany_;
    bool done = insert.valid();
    for (std::size_t i = 0; done && i < kRowsPerStatement; ++i) {
      const PendingInsert& row = rows[from + i];
      done = bindRow(insert, static_cast<int>(8 * i + 1), row.event, row.detail, row.ts, row.context);
    }
    if (done) done = insert.step() == SqliteStatement::Step::Done;
    insert.reset();
    if (!done) return false;
    from += kRowsPerStatement;
  }
  for (; from < to; ++from) {
    if (!insertOnce(rows[from])) return false;
  }
  return true;
}

void MelvoAnalytics::writeBatch(PendingBatch& batch) {
  std::vector<PendingInsert> rows;
  {
    // A batch opened off the main thread takes the rows logged until now; any other is closed.
    std::lock_guard<std::mutex> lock(pendingMutex_);
    batch.closed = true;
    if (openBatch_.get() == &batch) openBatch_.reset();
    rows.swap(batch.rows);
  }
  // No file could be made before (a full disk): tried again.
  if (!database_ && !rows.empty()) openDatabase();
  for (std::size_t from = 0; from < rows.size(); from += kRowsPerCommit) {
    const std::size_t to = std::min(rows.size(), from + kRowsPerCommit);
    if (!database_) break;  // no file: the events are dropped
    bool committed = false;
    {
      platform::SqliteTransaction transaction(*database_);
      committed = transaction.active() && insertRange(rows, from, to) && transaction.commit();
    }  // rolled back unless committed
    if (!committed) {
      // Again on their own path: the file made afresh after damage, or each row alone.
      insertRows(std::vector<PendingInsert>(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(from)),
                                            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(to))));
    }
  }
  rows.clear();
  std::lock_guard<std::mutex> lock(pendingMutex_);
  returnRowsLocked(rows);
}

void MelvoAnalytics::insertRow(const PendingInsert& row) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (insertOnce(row)) return;
    // A damaged file is made afresh and the event goes into the new one; other failures drop
    // the event (a full disk, a file that can only be read), said once for each cause.
    if (!recoverIfDamaged()) {
      if (database_) platform::reportStoreWriteFailure(*database_, kEventStoreLogDomain);
      return;
    }
  }
}

void MelvoAnalytics::insertRows(const std::vector<PendingInsert>& rows) {
  for (std::size_t from = 0; from < rows.size(); from += kRowsPerCommit) {
    const std::size_t to = std::min(rows.size(), from + kRowsPerCommit);
    if (to - from == 1) {
      insertRow(rows[from]);
      continue;
    }
    bool committed = false;
    for (int attempt = 0; attempt < 2 && database_; ++attempt) {
      {
        platform::SqliteTransaction transaction(*database_);
        bool done = transaction.active();
        for (std::size_t i = from; done && i < to; ++i) done = insertOnce(rows[i]);
        committed = done && transaction.commit();
      }  // rolled back unless committed
      // Damage: the file is made afresh and the rows go into the new one together.
      if (committed || !recoverIfDamaged()) break;
    }
    if (committed || !database_) continue;
    // Any other failure: each row on its own, so one that cannot be stored loses only itself.
    for (std::size_t i = from; i < to; ++i) insertRow(rows[i]);
  }
}

// ---- count and overflow

std::int64_t MelvoAnalytics::countRows() {
  if (!database_) return 0;
  SqliteStatement count = database_->prepare(kCount);
  if (count.valid() && count.step() == SqliteStatement::Step::Row) return count.columnInt64(0);
  recoverIfDamaged();
  return 0;
}

std::int64_t MelvoAnalytics::getDBCount() {
  std::int64_t n = 0;
  if (queue_->isCurrent()) return countRows();
  std::shared_ptr<PendingBatch> batch = closeForCaller();
  queue_->sync([&] {
    if (batch) writeBatch(*batch);
    n = countRows();
  });
  return n;
}

void MelvoAnalytics::checkToRemoveDBOnDataOverflow() {
  post([this] {
    if (countRows() >= kOverflowRowCount) recreateDatabase();
  });
}

// ---- upload

std::vector<Value> MelvoAnalytics::readBatch(const StatsDeviceFacts& facts, std::optional<std::int64_t>& lastRowId) {
  std::vector<Value> records;
  if (!database_) return records;
  SqliteStatement select = database_->prepare(kSelectBatch);
  if (!select.valid() || !select.bind(1, kBatchLimit)) {
    recoverIfDamaged();
    return records;
  }
  // Columns by name: a table migrated from an older schema may hold them in another order.
  int eventCol = -1, songidCol = -1, tsCol = -1, contextCol[5] = {-1, -1, -1, -1, -1};
  for (int c = 1; c < select.columnCount(); ++c) {
    std::string name = select.columnName(c);
    if (name == "event") eventCol = c;
    if (name == "songid") songidCol = c;
    if (name == "ts") tsCol = c;
    for (int i = 0; i < 5; ++i) {
      if (name == stats_columns::kContext[i]) contextCol[i] = c;
    }
  }
  std::size_t bytes = 2;
  for (;;) {
    auto step = select.step();
    if (step != SqliteStatement::Step::Row) {
      if (step == SqliteStatement::Step::Error) recoverIfDamaged();
      break;
    }
    StatsRow row;
    row.rowId = select.columnInt64(0);
    row.event = select.columnText(eventCol);
    if (!row.event) {
      // A row without event cannot be sent; it goes with the batch's delete so it cannot
      // hold the table up.
      lastRowId = row.rowId;
      continue;
    }
    row.songid = select.columnText(songidCol);
    row.ts = select.columnInt64(tsCol);
    for (int i = 0; i < 5; ++i) row.context[i] = select.columnText(contextCol[i]);
    Value record = stats_record::makeRecord(row, facts);
    std::size_t size = record.dump(-1, ' ', false, Value::error_handler_t::replace).size() + 1;
    if (!records.empty() && bytes + size > kMaxBatchBytes) break;
    bytes += size;
    records.push_back(std::move(record));
    lastRowId = row.rowId;
  }
  if (database_ && database_->sawCorruption()) {
    // The reading hit damage and the file was made afresh: the rows read are gone from it.
    lastRowId.reset();
  }
  return records;
}

void MelvoAnalytics::dispatch() {
  if (inFlight_) return;  // one upload at a time: the next step sends what is left
  inFlight_ = true;
  StatsDeviceFacts facts;
  facts.features = Util_n::getABTestArray();
  facts.model = Util::getHardware(false);
  facts.osVersion = world_.service<platform::DeviceInfo>().systemVersion();
  facts.dolby = Settings::singleton().dolbySupported();
  facts.parental = Settings::singleton().disableExplicit();
  auto alive = liveness_.watch();
  post([this, alive, facts = std::move(facts)] {
    std::optional<std::int64_t> lastRowId;
    std::vector<Value> records = readBatch(facts, lastRowId);
    const std::uint64_t generation = generation_;
    world_.mainLoop().post([this, alive, records = std::move(records), lastRowId, generation]() mutable {
      if (!alive.alive()) return;
      batchGeneration_ = generation;
      send(std::move(records), lastRowId);
    });
  });
}

void MelvoAnalytics::send(std::vector<Value> records, std::optional<std::int64_t> lastRowId) {
  Value batch = Value::array();
  for (auto& r : records) batch.push_back(std::move(r));
  Value params = Value::object();
  params[kBatchParamsField] = batch.dump(-1, ' ', false, Value::error_handler_t::replace);
  if (lastRowId) idToClear_ = lastRowId;
  const std::string url =
      eventsServerBase() + kStatsPath + StringEncode::encodeURLString(AppData::getAppVersion());
  auto alive = liveness_.watch();
  const std::uint64_t generation = batchGeneration_;
  API::POSTURL(
      url, &params, true,
      [this, alive, lastRowId, generation](const Value&) {
        if (alive.alive()) statSuccess(lastRowId, generation);
      },
      [this, alive](const OptionalError&) {
        if (alive.alive()) retryOnError();
      });
}

void MelvoAnalytics::statSuccess(std::optional<std::int64_t> lastRowId, std::uint64_t generation) {
  inFlight_ = false;
  idToClear_.reset();
  if (!lastRowId) return;
  const std::int64_t upTo = *lastRowId;
  post([this, upTo, generation] { deleteUpTo(upTo, generation); });
}

void MelvoAnalytics::deleteUpTo(std::int64_t rowId, std::uint64_t generation) {
  // After a recreation the ids start again: the batch's ids no longer name its rows.
  if (!database_ || generation != generation_) return;
  SqliteStatement del = database_->prepare(kDeleteUpTo);
  if (!del.valid() || !del.bind(1, rowId) || !del.run()) recoverIfDamaged();
}

void MelvoAnalytics::retryOnError() {
  inFlight_ = false;
  Util::trackPageView(kDispatchErrorEvent, std::nullopt);
}

}  // namespace melvo
