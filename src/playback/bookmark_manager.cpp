#include "playback/bookmark_manager.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/sqlite.h"
#include "playback/seeded_database.h"

namespace melvo {
namespace {

constexpr std::string_view kDomain = "playback.bookmarks";

constexpr const char* kCreateTable =
    "CREATE TABLE bookmarks(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, mediaid VARCHAR(255) UNIQUE, parentid "
    "VARCHAR(255), elapsed DOUBLE, last_played DOUBLE, is_complete INT)";
constexpr const char* kProbe = "Select * from bookmarks;";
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
  if (queue_) queue_->sync([] {});
  queue_.reset();
  db_.reset();
}

BookmarkManager& BookmarkManager::sharedManager() { return platform::World::current().service<BookmarkManager>(); }

void BookmarkManager::open() {
  queue_ = platform::DispatchQueue::serial(kQueueLabel);
  db_ = openSeededDatabase(kDatabaseFile, kProbe, kCreateTable, kDomain);
}

void BookmarkManager::drain() {
  if (queue_) queue_->sync([] {});
}

// ---------------------------------------------------------------- writes

void BookmarkManager::createOrUpdateBookmarkEntryForMedia(const std::string& mediaId, const std::string& parentId,
                                                          double elapsed, double lastPlayed, bool isComplete) {
  if (mediaId.empty() || parentId.empty()) return;
  queue_->async([this, mediaId, parentId, elapsed, lastPlayed, isComplete] {
    if (!db_) return;
    bool exists = false;
    {
      auto find = db_->prepare(kFindMedia);
      exists = find.bindAll(mediaId) && find.step() == platform::SqliteStatement::Step::Row;
    }
    const int complete = isComplete ? 1 : 0;
    if (exists) {
      auto st = db_->prepare(kUpdate);
      if (!(st.bindAll(complete, elapsed, lastPlayed, mediaId) && st.run())) {
        platform::logDebug(kDomain, "bookmark not updated: " + db_->lastError().message);
      }
      notifyOnQueue(mediaId);
      return;
    }
    auto st = db_->prepare(kInsert);
    if (!(st.bindAll(mediaId, parentId, elapsed, lastPlayed, complete) && st.run())) {
      platform::logDebug(kDomain, "bookmark not inserted: " + db_->lastError().message);
      return;
    }
    notifyOnQueue(mediaId);
  });
}

void BookmarkManager::updateBookmarkEntryForMedia(const std::string& mediaId, const std::string& parentId) {
  createOrUpdateBookmarkEntryForMedia(mediaId, parentId, 0.0, world_.clock().now(), false);
}

void BookmarkManager::setCompletedPlayingForMedia(const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, mediaId] {
    if (!db_) return;
    auto st = db_->prepare(kMarkComplete);
    if (!(st.bindAll(1, 0.0, mediaId) && st.run())) {
      platform::logDebug(kDomain, "bookmark not completed: " + db_->lastError().message);
    }
    notifyOnQueue(mediaId);
  });
}

void BookmarkManager::setElapsedTime(double seconds, const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, seconds, mediaId] {
    if (!db_) return;
    auto st = db_->prepare(kSetElapsed);
    if (!(st.bindAll(seconds, mediaId) && st.run())) {
      platform::logDebug(kDomain, "bookmark elapsed time not set: " + db_->lastError().message);
    }
    notifyOnQueue(mediaId);
  });
}

void BookmarkManager::deleteBookmarkEntry(const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, mediaId] {
    if (!db_) return;
    auto st = db_->prepare(kDelete);
    if (!(st.bindAll(mediaId) && st.run())) {
      platform::logDebug(kDomain, "bookmark not deleted: " + db_->lastError().message);
    }
  });
}

void BookmarkManager::trimBookmarksDB() {
  queue_->async([this] {
    if (!db_) return;
    auto st = db_->prepare(kTrim);
    if (!(st.bindAll(kKeptRows) && st.run())) {
      platform::logDebug(kDomain, "bookmarks not trimmed: " + db_->lastError().message);
    }
  });
}

// ---------------------------------------------------------------- reads

double BookmarkManager::getElapsedTimeForBookmarkEntry(const std::string& mediaId) {
  double answer = -1;
  queue_->sync([&] {
    if (!db_) return;
    auto st = db_->prepare(kReadMedia);
    if (!st.bindAll(mediaId, kReadLimit)) return;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      if (auto text = st.columnText(kElapsed)) answer = textNumber(*text);
    }
  });
  return answer;
}

BookmarkPlayState BookmarkManager::getPlayStateForBookmarkEntry(const std::string& mediaId) {
  if (mediaId.empty()) return BookmarkPlayStateNone;
  BookmarkPlayState answer = BookmarkPlayStateNone;
  queue_->sync([&] {
    if (!db_) return;
    auto st = db_->prepare(kReadMedia);
    if (!st.bindAll(mediaId, kReadLimit)) return;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      const auto complete = st.columnText(kIsComplete);
      answer = complete && textNumber(*complete) == 1 ? BookmarkPlayStateCompleted : BookmarkPlayStateStarted;
    }
  });
  return answer;
}

Value BookmarkManager::getAllBookmarkEntryForParent(const std::string& parentId) {
  Value answer = Value::array();
  queue_->sync([&] {
    if (!db_) return;
    auto st = db_->prepare(kReadParent);
    if (!st.bindAll(parentId, kReadLimit)) return;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      const auto mediaId = st.columnText(kMediaId);
      if (!mediaId) continue;
      answer.push_back(Value{{*mediaId, bookmarkInfo(st)}});
    }
  });
  return answer;
}

double BookmarkManager::getLastPlayedTimeStampForParent(const std::string& parentId) {
  // The latest of the rows' times, compared as numbers (a text comparison would rank
  // "9.5" above "10" and a shorter fraction above a longer one).
  std::optional<double> latest;
  queue_->sync([&] {
    if (!db_) return;
    auto st = db_->prepare(kReadParent);
    if (!st.bindAll(parentId, kReadLimit)) return;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      if (!st.columnText(kMediaId)) continue;
      const auto text = st.columnText(kLastPlayed);
      const double played = text ? textNumber(*text) : 0.0;
      latest = latest ? std::max(*latest, played) : played;
    }
  });
  return latest.value_or(-1);
}

// ---------------------------------------------------------------- notification

void BookmarkManager::notifyUIAboutBookmarkEntry(const std::string& mediaId) {
  if (mediaId.empty()) return;
  queue_->async([this, mediaId] { notifyOnQueue(mediaId); });
}

// Runs on the store's queue (inside a write): reads the row and posts its info on the main queue.
void BookmarkManager::notifyOnQueue(const std::string& mediaId) {
  if (!db_) return;
  Value info = Value::object();
  {
    auto st = db_->prepare(kReadMedia);
    if (!st.bindAll(mediaId, kReadLimit)) return;
    while (st.step() == platform::SqliteStatement::Step::Row) {
      const auto id = st.columnText(kMediaId);
      if (!id) break;
      info = bookmarkInfo(st);
      info["id"] = *id;
    }
  }
  if (info.empty()) return;
  std::weak_ptr<int> alive = alive_;
  platform::DispatchQueue::main().async([this, alive, info] {
    if (alive.expired()) return;
    world_.notifications().post(kUpdateMediaUINotification, nullptr, info);
  });
}

}  // namespace melvo
