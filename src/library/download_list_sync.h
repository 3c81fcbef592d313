#pragma once
// SyncManager: re-reads the list of songs the service records as downloaded by the user. It
// asks "subscription.getCache" for their ids, then walks the ids in batches sized by the
// network, asking "song.getDetails" for each batch and handing the batch's songs to sync().
// Progress shows only in isSyncFinished() and the download status notification (posted
// without userInfo), plus two alerts: one when the service answers nothing usable, one when
// there is nothing to sync.
//
// Nothing downloads songs in this system, so sync() and clearCache() do nothing: a walk ends
// when its ids run out. Flags are read from any thread; the walk runs on the main queue, the
// id-list reply is read on the manager's own serial queue. A reply that belongs to a sync
// cancelled or started over since its request went out is dropped.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
}  // namespace platform

class SyncManager {
 public:
  static constexpr const char* kFetchQueueLabel = "com.melvo.com.syncmanager.fetchQueue";
  static constexpr const char* kListMethod = "subscription.getCache";
  static constexpr const char* kDetailsMethod = "song.getDetails";
  static constexpr const char* kNoResultsTitle = "We couldn't find any results.\nPlease try again later.";
  static constexpr const char* kNoSyncTitle = "No Sync Needed";
  static constexpr const char* kNoSyncSubtitle = "There are no songs waiting to download.";

  explicit SyncManager(platform::World& world);
  ~SyncManager();
  SyncManager(const SyncManager&) = delete;
  SyncManager& operator=(const SyncManager&) = delete;

  static SyncManager& sharedManager();

  // Starts a sync: the id-list request; its reply goes to handleResponse().
  void getSyncInfoFromServer();
  // The id-list reply (nullptr for none): an error or an empty reply ends the sync with its
  // alert; ids start the walk.
  void handleResponse(const Value* reply);
  // Takes the next batch of ids and asks for its details; ends the sync when none are left, or
  // when offline or signed out.
  void fetchMediaObjects();
  // The details request of one batch (comma-separated ids).
  void requestMediaObjectUpdate(const std::string& ids);
  void MediaObjectsSuccess(const Value& reply);
  // A failed batch is skipped: the walk goes on with the next one.
  void MediaObjectsFailed(const OptionalError& error);
  void sync(const Value& /*songs*/) {}
  void clearCache(const std::string& /*reason*/) {}
  // Stops a sync: the flags, an empty id list and the status notification, on the caller's
  // thread.
  void cancelSyncing();

  bool isSyncFinished() const { return isSyncFinished_.load(); }
  void setIsSyncFinished(bool finished) { isSyncFinished_.store(finished); }
  bool isSyncCancelled() const { return isSyncCancelled_.load(); }

  // The batch size for the current network: 50 on Wi-Fi, 30 on an "LTE" or "3G" cellular
  // network, 20 otherwise.
  static int getNumberForPaginationBasedNetowrk();

  // The ids still waiting for their details (nullopt before any list or cancel set them).
  std::optional<std::vector<std::string>> songsPids() const;
  std::int64_t numberOfsongsObjects() const;

 private:
  // isSyncFinished = YES and the status notification, on the main queue.
  void finishOnMain();
  void postStatus();
  // Whether a reply of the sync `generation` still belongs to the current one.
  bool isCurrent(std::uint64_t generation) const { return generation == generation_.load(); }


  platform::World& world_;
  std::shared_ptr<platform::DispatchQueue> fetchBackgroundQueue_;
  std::atomic<bool> isSyncFinished_{true};
  std::atomic<bool> isSyncCancelled_{false};
  std::atomic<std::uint64_t> generation_{0};
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> songsPids_;
  std::int64_t numberOfsongsObjects_ = 0;
};

}  // namespace melvo
