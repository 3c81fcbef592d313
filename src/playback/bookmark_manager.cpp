/*
 * Keeps one SQLite row of playback progress for each media id and tells the UI when a row changes.
 * Writes capture their arguments and go to a serial queue; reads block on the same queue, so a
 * read sees the writes queued before it. Statements go through the store connection's run(), whose
 * callbacks prepare and bind from scratch because they may be repeated in a new file. Writes that
 * store progress end in notifyOnQueue, which reads the row back and hands its info to the main
 * queue.
 */
#include "playback/bookmark_manager.h"

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"
#include "playback/seeded_database.h"

namespace melvo {
namespace {

constexpr std::string_view kDomain = "playback.bookmarks";

// UNIQUE on mediaid allows one row per media. AUTOINCREMENT never reuses a seqnum, so a higher one
// means a later insert, which kTrim relies on.
constexpr const char* kCreateTable =
    "CREATE TABLE bookmarks(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, mediaid VARCHAR(255) UNIQUE, parentid "
    "VARCHAR(255), elapsed DOUBLE, last_played DOUBLE, is_complete INT)";
constexpr const char* kProbe = "Select * from bookmarks;";
// ROWID takes position 0, so the table's own columns start at 1 and elapsed is at 4. The Column
// enum depends on this layout: another column order, or a select without ROWID, would make the
// reads pick the wrong columns.
constexpr const char* kFindMedia = "SELECT ROWID,* FROM bookmarks where mediaid = ?";
constexpr const char* kUpdate =
    "UPDATE bookmarks Set is_complete = ?, elapsed = ?, last_played = ? Where mediaid = ?;";
constexpr const char* kInsert =
    "INSERT INTO bookmarks(mediaid, parentid, elapsed, last_played, is_complete) VALUES(?, ?, ?, ?, ?);";
constexpr const char* kMarkComplete = "UPDATE bookmarks Set is_complete = ?, elapsed = ? Where mediaid = ?;";
constexpr const char* kSetElapsed = "UPDATE bookmarks Set elapsed = ? Where mediaid = ?;";
constexpr const char* kReadMedia = "SELECT ROWID,* FROM bookmarks WHERE mediaid = ? LIMIT ?";
constexpr const char* kReadParent = "SELECT ROWID,* FROM bookmarks WHERE parentid = ? LIMIT ?";
constexpr const char* kDelete = "DELETE FROM bookmarks Where mediaid = ?;";
// An update keeps its row's seqnum, so age counts from the insert and not from the last play. With
// rows 1 to 205 and a limit of 200, rows 6 to 205 stay.
constexpr const char* kTrim =
    "DELETE FROM bookmarks WHERE seqnum NOT IN (SELECT seqnum FROM bookmarks ORDER BY seqnum DESC LIMIT ?);";

// Column positions of "SELECT ROWID,*".
enum Column { kRowId = 0, kSeqnum, kMediaId, kParentId, kElapsed, kLastPlayed, kIsComplete };

// The info of the current row: each of the three columns as text, only when not null.
Value bookmarkInfo(const platform::SqliteStatement& st) {
  Value info = Value::object();
  const std::pair<const char*, int> columns[] = {
      {"elapsed", kElapsed}, {"last_played", kLastPlayed}, {"is_complete", kIsComplete}};
  for (const auto& [key, column] : columns) {
    if (auto text = st.columnText(column)) info[key] = *text;
  }
  return info;
}

double textNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

BookmarkManager::BookmarkManager(platform::World& world) : world_(world) { open(); }

BookmarkManager::~BookmarkManager() {
  // Queued tasks capture this and use db_, so they have to finish before the queue and then the
  // connection are released.
  if (queue_) queue_->sync([] {});
  queue_.reset();
  db_.reset();
}

BookmarkManager& BookmarkManager::sharedManager() { return platform::World::current().service<BookmarkManager>(); }

void BookmarkManager::open() {
  queue_ = platform::DispatchQueue::serial(kQueueLabel);
  db_ = openSeededDatabase(kDatabaseFile, kProbe, kCreateTable, "bookmarks", kDomain);
}

bool BookmarkManager::databaseOpen() const { return db_ && *db_; }

void BookmarkManager::drain() {
  if (queue_) queue_->sync([] {});
}

// ---------------------------------------------------------------- writes

namespace {

// Runs one statement bound by `bind` on the store (again in a new file after damage).
template <class Bind>
bool runBookmarkStatement(platform::StoreConnection& store, const char* sql, Bind bind) {
  // The chain stops at the first step that fails, and the false goes back to run(). Preparing
  // inside the callback ties the statement to the database passed in, which is another one after
  // damage.
  return store.run([&](platform::SqliteDatabase& db) {
    auto st = db.prepare(sql);
    return st.valid() && bind(st) && st.run();
  });
}

}  // namespace

void BookmarkManager::createOrUpdateBookmarkEntryForMedia(const std::string& mediaId, const std::string& parentId,
                                                          double elapsed, double lastPlayed, bool isComplete) {
  if (mediaId.empty() || parentId.empty()) return;
  queue_->async([this, mediaId, parentId, elapsed, lastPlayed, isComplete] {
    if (!databaseOpen()) return;
    const int complete = isComplete ? 1 : 0;
    // Lookup and write share one callback, so a repeat in a new file decides again between update
    // and insert. No other task of the serial queue can insert the same media id in between.
    const bool stored = db_->run([&](platform::SqliteDatabase& db) {
      auto find = db.prepare(kFindMedia);
      if (!find.bindAll(mediaId)) return false;
      const auto found = find.step();
      if (found == platform::SqliteStatement::Step::Error) return false;
      auto st = db.prepare(found == platform::SqliteStatement::Step::Row ? kUpdate : kInsert);
      if (found == platform::SqliteStatement::Step::Row) {
        // The bind order follows the placeholders: kUpdate wants the media id last, kInsert wants
        // it first.
        return st.bindAll(complete, elapsed, lastPlayed, mediaId) && st.run();
      }
      return st.bindAll(mediaId, parentId, elapsed, lastPlayed, complete) && st.run();
    });
    if (!stored) {
      platform::logDebug(kDomain, "bookmark not stored: " + (*db_ ? (*db_)->lastError().message : std::string()));
      return;
    }
    notifyOnQueue(mediaId);
  });
}

void BookmarkManager::updateBookmarkEntryForMedia(const std::string& mediaId, const std::string& parentId) {
  // The clock is read before queuing, so time spent waiting does not count. An existing row loses
  // its elapsed time and its completed flag.
  createOrUpdateBookmarkEntryForMedia(mediaId, parentId, 0.0, world_.clock().now(), false);
}

void BookmarkManager::setCompletedPlayingForMedia(const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, mediaId] {
    if (!databaseOpen()) return;
    // Elapsed goes to 0, so a finished media answers 0 to getElapsedTimeForBookmarkEntry, not the
    // -1 of a missing row. last_played stays as it was.
    if (!runBookmarkStatement(*db_, kMarkComplete, [&](platform::SqliteStatement& st) { return st.bindAll(1, 0.0, mediaId); })) {
      platform::logDebug(kDomain, "bookmark not completed");
    }
    notifyOnQueue(mediaId);
  });
}

void BookmarkManager::setElapsedTime(double seconds, const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, seconds, mediaId] {
    if (!databaseOpen()) return;
    // Only elapsed changes: a completed row stays completed. An unknown media id matches no row,
    // and notifyOnQueue then posts nothing.
    if (!runBookmarkStatement(*db_, kSetElapsed, [&](platform::SqliteStatement& st) { return st.bindAll(seconds, mediaId); })) {
      platform::logDebug(kDomain, "bookmark elapsed time not set");
    }
    notifyOnQueue(mediaId);
  });
}

void BookmarkManager::deleteBookmarkEntry(const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, mediaId] {
    if (!databaseOpen()) return;
    // No notification follows, as the row that notifyOnQueue would read is gone.
    if (!runBookmarkStatement(*db_, kDelete, [&](platform::SqliteStatement& st) { return st.bindAll(mediaId); })) {
      platform::logDebug(kDomain, "bookmark not deleted");
    }
  });
}

void BookmarkManager::trimBookmarksDB() {
  queue_->async([this] {
    if (!databaseOpen()) return;
    if (!runBookmarkStatement(*db_, kTrim, [](platform::SqliteStatement& st) { return st.bindAll(kKeptRows); })) {
      platform::logDebug(kDomain, "bookmarks not trimmed");
    }
  });
}

// ---------------------------------------------------------------- reads

void BookmarkManager::readRows(const char* sql, const std::string& key,
                               const std::function<void(const platform::SqliteStatement&)>& row,
                               const std::function<void()>& restart) {
  // Does not switch queues itself: its callers are already on the store's queue, through sync or
  // inside a queued task. With the database closed no callback runs and the caller's starting
  // answer stands.
  if (!databaseOpen()) return;
  db_->run([&](platform::SqliteDatabase& db) {
    if (restart) restart();
    auto st = db.prepare(sql);
    if (!st.bindAll(key, kReadLimit)) return false;
    while (st.step() == platform::SqliteStatement::Step::Row) row(st);
    // The loop ends the same way after the last row and on an error; lastError tells them apart,
    // so that run() learns of a failed read.
    return st.lastError().ok();
  });
}

double BookmarkManager::getElapsedTimeForBookmarkEntry(const std::string& mediaId) {
  double answer = -1;
  queue_->sync([&] {
    readRows(kReadMedia, mediaId, [&](const platform::SqliteStatement& st) {
      if (auto text = st.columnText(kElapsed)) answer = textNumber(*text);
    }, [&] { answer = -1; });
  });
  return answer;
}

BookmarkPlayState BookmarkManager::getPlayStateForBookmarkEntry(const std::string& mediaId) {
  if (mediaId.empty()) return BookmarkPlayStateNone;
  BookmarkPlayState answer = BookmarkPlayStateNone;
  queue_->sync([&] {
    readRows(kReadMedia, mediaId, [&](const platform::SqliteStatement& st) {
      const auto complete = st.columnText(kIsComplete);
      // The column comes as text: "1" gives Completed, while "0" or null gives Started. A missing
      // row leaves None.
      answer = complete && textNumber(*complete) == 1 ? BookmarkPlayStateCompleted : BookmarkPlayStateStarted;
    }, [&] { answer = BookmarkPlayStateNone; });
  });
  return answer;
}

Value BookmarkManager::getAllBookmarkEntryForParent(const std::string& parentId) {
  Value answer = Value::array();
  queue_->sync([&] {
    readRows(kReadParent, parentId, [&](const platform::SqliteStatement& st) {
      const auto mediaId = st.columnText(kMediaId);
      if (mediaId) answer.push_back(Value{{*mediaId, bookmarkInfo(st)}});
    }, [&] { answer = Value::array(); });
  });
  return answer;
}

double BookmarkManager::getLastPlayedTimeStampForParent(const std::string& parentId) {
  // The latest of the rows' times, compared as numbers (a text comparison would rank
  // "9.5" above "10" and a shorter fraction above a longer one).
  std::optional<double> latest;
  queue_->sync([&] {
    readRows(kReadParent, parentId, [&](const platform::SqliteStatement& st) {
      if (!st.columnText(kMediaId)) return;
      const auto text = st.columnText(kLastPlayed);
      // A null time counts as 0, so a parent whose only row lacks one answers 0 and not -1.
      const double played = text ? textNumber(*text) : 0.0;
      latest = latest ? std::max(*latest, played) : played;
    }, [&] { latest.reset(); });
  });
  return latest.value_or(-1);
}

// ---------------------------------------------------------------- notification

void BookmarkManager::notifyUIAboutBookmarkEntry(const std::string& mediaId) {
  if (mediaId.empty()) return;
  // Runs behind the writes already queued, so the posted info includes them.
  queue_->async([this, mediaId] { notifyOnQueue(mediaId); });
}

// Runs on the store's queue (inside a write): reads the row and posts its info on the main queue.
void BookmarkManager::notifyOnQueue(const std::string& mediaId) {
  Value info = Value::object();
  bool ended = false;
  // Calls readRows directly: a sync from a task on this serial queue would wait for itself.
  readRows(kReadMedia, mediaId, [&](const platform::SqliteStatement& st) {
    const auto id = st.columnText(kMediaId);
    if (!id) ended = true;
    if (ended) return;
    info = bookmarkInfo(st);
    info["id"] = *id;
  }, [&] {
    info = Value::object();
    ended = false;
  });
  // A found row sets at least "id", so an empty info means that no row was read.
  if (info.empty()) return;
  // The destructor waits for the store's queue but not for the main queue, so this task can
  // outlive the manager. It carries its own copy of the info and checks before it touches world_.
  auto alive = liveness_.watch();
  platform::DispatchQueue::main().async([this, alive, info] {
    if (!alive.alive()) return;
    world_.notifications().post(kUpdateMediaUINotification, nullptr, info);
  });
}

}  // namespace melvo
