#pragma once
// The listening history of whole queues and stations (`QueueHistoryManager`): the newest 100
// history entries, newest first, in memory and in "queue_history.sqlite" (table `queues`).
// The play queue stores its live entry whenever that queue or station is about to be
// replaced; the history screens read the entries as keep-listening cards.
//
// Threads: the list is guarded by one recursive lock; every statement runs on the store's own
// serial queue except the table check and the clear, which run under the lock on the caller's
// thread (the connection is full-mutex). A task on the queue never takes the lock, so the lock
// may be held while waiting on the queue. Inserts and row rewrites are asynchronous; count,
// delete and load wait.
//
// Every value, the entity ids included, is a bound parameter.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"
#include "playback/history_object.h"

namespace melvo::platform {
class World;
class DispatchQueue;
class SqliteDatabase;
class StoreConnection;
}  // namespace melvo::platform

namespace melvo {

class QueueHistoryManager {
 public:
  static constexpr const char* kDatabaseFile = "queue_history.sqlite";
  static constexpr const char* kWorkQueueLabel = "com.melvo.QueueHistoryManager.backgroundQueue";
  static constexpr const char* kUpdatedNotification = "com.melvo.listeninghistory.updated";
  static constexpr const char* kUpdateNeededDefault = "historyQueueUpdateNeeded";
  static constexpr std::size_t kMaxEntries = 100;

  explicit QueueHistoryManager(platform::World& world);
  ~QueueHistoryManager();
  QueueHistoryManager(const QueueHistoryManager&) = delete;
  QueueHistoryManager& operator=(const QueueHistoryManager&) = delete;

  static QueueHistoryManager& getSingleton();

  // Stores a deep copy of the entry as the newest one (main thread).
  void storeToDB(const HistoryObjectPtr& entry);
  // The entries, newest first (loaded from the table when the list is empty).
  std::vector<HistoryObjectPtr> getQueueHistory();
  // The stored entries, or nothing when there are none.
  std::optional<std::vector<HistoryObjectPtr>> getQueues();
  // One card per stored entry, newest first, without empty cards.
  std::vector<KeepListeningCard> getRecentlyPlayedEntries();
  void removeObjWithId(const std::string& entityId);
  bool clearQueueHistory();
  void trimDB();
  void updateDBSongs(const std::string& entityId, const Value& songs, const HistoryObject& entry);
  void updateDBSongs(const std::string& entityId, const Value& songs);

  // Maintenance of the play queue's live radio entry.
  void songRightsChanged(std::int64_t code, const std::string& songId, bool deleteCachedObj, const Value& newRights);
  void updateYourSongs(const Value& songsById);
  std::vector<std::string> getSongPids();
  std::vector<std::string> getAllSongPids();
  void songCached(const Value&) {}
  void songUnCached(const Value&) {}

  // Helpers of the store.
  std::int64_t getQueuesCount(const std::string& entityId);
  void deleteDuplicateEntries(const std::string& entityId);
  void removeObjsWithSameId(const std::string& entityId);
  void removeObjsWithSameEntities(const HistoryObject& entry);
  void addDisplayNameForMixedQueue(HistoryObject& entry);

  // Waits until the store's queued statements have run (tests, benchmarks).
  void drain();
  bool databaseOpen() const;

 private:
  void open();
  std::vector<HistoryObjectPtr> loadFromTable();
  void sortLocked();

  platform::World& world_;
  std::recursive_mutex lock_;
  std::vector<HistoryObjectPtr> queues_;
  std::string databasePath_;
  std::shared_ptr<platform::DispatchQueue> workQueue_;
  std::unique_ptr<platform::StoreConnection> db_;
  platform::Liveness liveness_;
};

}  // namespace melvo
