#pragma once
// MyLibrarySyncManager: keeps the device's library in step with the user's library at the
// service. A full sync asks "library.getAll" for the summary of the user's library (one list of
// ids per kind; {id, ts} entries for playlists), compares each list with the device's, removes
// locally what the service no longer holds and fetches the details of what it holds in addition
// ("library.getDetails"), one page at a time with the page size of the current network. The
// state is announced through "com.melvo.mylibrary.syncManager" and kept in the user default
// "MyLibrarySyncState".
//
// A carrier user's first sync waits for the service to migrate the library, asking again after
// 5, 10, 30, 60, 120, 180, 300 and 300 seconds.
//
// Starts, cancels and resets run on the main thread; replies are processed on the serial queue
// "com.melvo.com.SyncManager.myLibrary"; announcements are always posted on the main thread.
// A sync stopped midway (failure, cancel, restart) is simply started again: the next compare
// finds what is still missing, so nothing is fetched or stored twice. Each sync is a run of its
// own: a reply, page or queued state write of a run that was cancelled, reset (log-out) or
// replaced by a newer one is dropped, so a late reply never stores a signed-out user's data and
// a cancelled walk never goes on beside the next one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
}  // namespace platform

class MyLibraryManager;

// `MyLibrarySyncState`.
enum MyLibrarySyncState : std::int64_t {
  MyLibrarySyncStateNone = 0,
  MyLibrarySyncStateFetching = 1,
  MyLibrarySyncStateSuccess = 2,
  MyLibrarySyncStateFailed = 3,
  MyLibrarySyncStateCancelled = 4,
  MyLibrarySyncStateWaitingForMigration = 5,
};

class MyLibrarySyncManager {
 public:
  static constexpr const char* kQueueLabel = "com.melvo.com.SyncManager.myLibrary";
  static constexpr const char* kSyncNotification = "com.melvo.mylibrary.syncManager";
  static constexpr const char* kStatusKey = "status";
  static constexpr const char* kStatusFetching = "fetching";
  static constexpr const char* kStatusSyncing = "syncing";
  static constexpr const char* kStatusSuccess = "success";
  static constexpr const char* kStatusFailed = "failed";
  static constexpr const char* kSyncStateKey = "MyLibrarySyncState";
  static constexpr const char* kMigrationKey = "hasLibraryMigrationPerformedOnce";
  static constexpr const char* kMigrationStarted = "1";
  static constexpr const char* kMigrationDone = "2";
  static constexpr const char* kGetAllMethod = "library.getAll";
  static constexpr const char* kGetDetailsMethod = "library.getDetails";
  static constexpr const char* kSendMigrationInfoKey = "send_migration_info";
  // Kind words of the summary and of the add and delete sets.
  static constexpr const char* kKindSong = "song";
  static constexpr const char* kKindVideo = "video";
  static constexpr const char* kKindAlbum = "album";
  static constexpr const char* kKindArtist = "artist";
  static constexpr const char* kKindShow = "show";
  static constexpr const char* kKindPlaylist = "playlist";

  explicit MyLibrarySyncManager(platform::World& world);
  ~MyLibrarySyncManager();
  MyLibrarySyncManager(const MyLibrarySyncManager&) = delete;
  MyLibrarySyncManager& operator=(const MyLibrarySyncManager&) = delete;

  static MyLibrarySyncManager& sharedManager();

  // Waits until the replies queued so far have been processed (tests, shutdown).
  void flush();

  void syncMyLibrary();
  void syncMyLibraryVekBEMigration();
  // "MyLibrarySyncState" as stored by the previous run; 0 when absent.
  std::int64_t getPreviousSessionState();
  std::int64_t syncState() const { return syncState_.load(); }
  // Sets the state without announcing it.
  void setSyncState(std::int64_t state) { syncState_ = state; }
  void cancelSyncMyLibrary();
  void resetSyncMyLibrary();
  // Called by the facade on its queue once the artists and albums it held back are written.
  void syncCompleted();

  bool isSyncUIBlockNeeded() const { return myLibUIblockedByBEMigration_.load(); }
  bool myLibUIblockedByBEMigration() const { return myLibUIblockedByBEMigration_.load(); }
  void setMyLibUIblockedByBEMigration(bool blocked) { myLibUIblockedByBEMigration_ = blocked; }
  bool downloadsMigrationPerforming() const { return downloadsMigrationPerforming_.load(); }
  void setDownloadsMigrationPerforming(bool v) { downloadsMigrationPerforming_ = v; }
  std::int64_t totalNumberOfUnsynData() const { return totalNumberOfUnsynData_.load(); }
  void setTotalNumberOfUnsynData(std::int64_t n) { totalNumberOfUnsynData_ = n; }
  std::int64_t totalNumberOfSynData() const { return totalNumberOfSynData_.load(); }
  void setTotalNumberOfSynData(std::int64_t n) { totalNumberOfSynData_ = n; }
  int migrationAttempts() const { return myLibBEMigrationAttempts_.load(); }

  // Page size for the current network: Wi-Fi 100; cellular LTE 60, 3G 40, other 20; else 30.
  static int getNumberForPaginationBasedNetowrk();

  // The compare of one kind: fills the add and delete sets under `kind` (tests read them).
  void getDifferentIds(const Value& remote, const Value& local, const std::string& kind);
  Value addLibraryData() const;
  Value deleteLibraryData() const;

  // Steps of a sync (public for the queue's tasks and the tests).
  void successfetchSychData(const Value& reply);
  void failedFetchSychData();
  void deleteDataFromMyLibrary(const Value& deleteSet);
  void getAndSegmentData();
  void fetchData(const Value& entries, const std::string& kind);
  void handleResponse(const Value& reply, const std::string& kind);
  void notifyUINotification(std::int64_t state);

  // Migration retry delays in seconds.
  static const std::vector<double>& migrationRetryDelays();

 private:
  // Offline: the current state is announced again (when there is one); true.
  bool announceIfOffline();
  // A new sync: first page, totals cleared, the state set and announced.
  void begin(std::int64_t state);
  void requestGetAll(const Value* params);
  void compareWithDevice(const Value& summary);
  // The device's own list of a kind (ids; {id, ts} for playlists).
  Value localListOf(const std::string& kind);
  // At the end of a sync: what was fetched this sync and is still not on the device (the
  // facade skips some records, the service may leave some out) is not fetched again.
  void noteNeverStored();
  void cancelTransport();
  void storePage(const std::string& kind, const Value& reply, std::int64_t* fetched);
  // Ends the current run: its replies and queued state writes are dropped from now on.
  void endRun() { ++run_; }
  // Runs `step` on the reply queue when `run` is still the current run, marking it the run
  // being processed; a step of an ended run is dropped.
  void onQueueForRun(std::uint64_t run, std::function<void()> step);
  // Whether the reply being processed (if any) belongs to the current run.
  bool processingCurrentRun() const;

  MyLibraryManager& libManager_;
  std::shared_ptr<platform::DispatchQueue> updateMyLibraryQueue_;

  // The sets and the page in flight; held by the manager's own lock, never while calling out.
  mutable std::recursive_mutex mutex_;
  Value addLibraryData_ = Value::object();
  Value deleteLibraryData_ = Value::object();
  std::string requestedEntityKey_;
  Value requestedEntityIds_ = Value::array();
  // Ids fetched by this sync, per kind; and ids once fetched that the device did not store,
  // left out of the adds of later syncs for as long as the manager lives.
  std::map<std::string, std::unordered_set<std::string>> fetchedThisSync_;
  std::map<std::string, std::unordered_set<std::string>> neverStored_;
  std::int32_t pageNo_ = 1;
  std::int32_t numberOfIds_ = 30;

  // The current run; bumped by every start, cancel and reset.
  std::atomic<std::uint64_t> run_{0};
  // The run of the reply being processed on the queue (0: none, a direct call).
  std::atomic<std::uint64_t> processingRun_{0};

  std::atomic<int> myLibBEMigrationAttempts_{0};
  std::atomic<bool> launchSyncFinished_{false};
  std::atomic<bool> myLibUIblockedByBEMigration_{false};
  std::atomic<bool> downloadsMigrationPerforming_{false};
  std::atomic<std::int64_t> syncState_{MyLibrarySyncStateNone};
  std::atomic<std::int64_t> totalNumberOfUnsynData_{0};
  std::atomic<std::int64_t> totalNumberOfSynData_{0};
};

}  // namespace melvo
