#pragma once
// Resume points of long-form media (`BookmarkManager`): for each media id its parent (show) id,
// how far it was played, when it was last played and whether it was played to the end, in
// Documents/"bookmarks.sql" (table `bookmarks`).
//
// Threads: every statement runs on the store's own serial queue. Writes are asynchronous and
// each one that changes a row queues the row's notification behind it; the reads wait for the
// queue, so they must not be called from a task running on it. The notification is posted on
// the main queue.
//
// Every value, the media and parent ids included, is a bound parameter.
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class World;
class DispatchQueue;
class SqliteDatabase;
class SqliteStatement;
class StoreConnection;
}  // namespace melvo::platform

namespace melvo {

enum BookmarkPlayState : int {
  BookmarkPlayStateNone = 0,
  BookmarkPlayStateStarted = 1,
  BookmarkPlayStateCompleted = 2,
};

class BookmarkManager {
 public:
  static constexpr const char* kDatabaseFile = "bookmarks.sql";
  static constexpr const char* kQueueLabel = "com.melvo.save_bookmarks";
  static constexpr const char* kUpdateMediaUINotification = "com.melvo.bookmarkManager.updateMediaUI";
  static constexpr int kKeptRows = 200;
  static constexpr int kReadLimit = 1000;

  explicit BookmarkManager(platform::World& world);
  ~BookmarkManager();
  BookmarkManager(const BookmarkManager&) = delete;
  BookmarkManager& operator=(const BookmarkManager&) = delete;

  static BookmarkManager& sharedManager();

  // Writes (asynchronous; an empty media id, or for create-or-update an empty parent id, does
  // nothing). The parent id of an existing row is never changed.
  void createOrUpdateBookmarkEntryForMedia(const std::string& mediaId, const std::string& parentId,
                                           double elapsed, double lastPlayed, bool isComplete);
  // Elapsed 0, last played now, not complete.
  void updateBookmarkEntryForMedia(const std::string& mediaId, const std::string& parentId);
  void setCompletedPlayingForMedia(const std::string& mediaId);
  void setElapsedTime(double seconds, const std::string& mediaId);
  void deleteBookmarkEntry(const std::string& mediaId);
  // Keeps the 200 most recently inserted rows.
  void trimBookmarksDB();

  // Reads (synchronous). Seconds played, -1 without a bookmark.
  double getElapsedTimeForBookmarkEntry(const std::string& mediaId);
  BookmarkPlayState getPlayStateForBookmarkEntry(const std::string& mediaId);
  // One {mediaId: BookmarkInfo} object per row of the parent, in table order.
  Value getAllBookmarkEntryForParent(const std::string& parentId);
  // The latest last-played time of the parent's media, -1 when none.
  double getLastPlayedTimeStampForParent(const std::string& parentId);

  // Posts "com.melvo.bookmarkManager.updateMediaUI" with the row's info (asynchronous).
  void notifyUIAboutBookmarkEntry(const std::string& mediaId);

  // Waits until the queued statements have run (tests).
  void drain();
  bool databaseOpen() const;

 private:
  void open();
  void notifyOnQueue(const std::string& mediaId);
  // Steps through the rows `sql` selects for `key` (up to the read limit), calling `row` for
  // each; after damage the read starts again in the new file, `restart` clearing the answer.
  void readRows(const char* sql, const std::string& key, const std::function<void(const platform::SqliteStatement&)>& row,
                const std::function<void()>& restart);

  platform::World& world_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  // Run(): a statement that meets a damaged file sets it aside and runs again in a new file
  // holding the rows that could still be read.
  std::unique_ptr<platform::StoreConnection> db_;
  platform::Liveness liveness_;
};

}  // namespace melvo
