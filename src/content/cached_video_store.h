#pragma once
// A small store of video files kept on disk by their remote address (`CoreDataManager`): the
// records (`CVNVideo`) live in the SQLite file Library/"CVN.sqlite", the files in
// Documents/"Videos"/<folder>/, one folder per `VideoFolder`. Beside it, two process-wide
// memory caches of loaded video assets. Nothing reads or writes the store yet; it is made on
// first use of `shared()`.
//
// Threads: every statement runs on the store's private serial queue ("the private context").
// Inserts and deletions are pending until saveAllData() writes them in one transaction.
// Every value is a bound parameter; a record's file name must be one plain path component,
// so its file always lies inside its folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace melvo::platform {
class World;
class DispatchQueue;
class SqliteDatabase;
class StoreConnection;
class UrlAsset;
}  // namespace melvo::platform

namespace melvo {

enum class VideoFolder { exploreVC, shortie, unknown };

// The folders in their order of iteration.
const std::vector<VideoFolder>& allVideoFolders();
// "exploreVC", "shortie", "unknown".
std::string rawValue(VideoFolder folder);
// The folder of a raw value; nothing for any other text.
std::optional<VideoFolder> videoFolderFromRawValue(const std::string& raw);
// The folder's directory name, also stored in folderName: "ExploreVC", "Shortie", "Unknown".
std::string directoryName(VideoFolder folder);

struct VideoData {
  // Where a video came from: the memory cache, the store, the network.
  enum class Source { cache, core, remote };
  std::string remoteURL;
  std::shared_ptr<platform::UrlAsset> asset;
  VideoFolder folder = VideoFolder::unknown;
  Source source = Source::remote;
};

// One stored video.
struct CVNVideo {
  std::string remoteURL;
  std::string localName;
  std::string folderName;
  double persistanceDate = 0;  // UNIX seconds

  // A fetch request over the stored videos.
  struct FetchRequest {
    std::optional<std::string> folderName;  // folderName == this
    std::optional<std::string> remoteURL;   // remoteURL == this
    bool oldestFirst = false;               // sorted by persistanceDate ascending
    std::optional<std::size_t> fetchLimit;
  };
  static FetchRequest fetchAll();
  static FetchRequest fetchAll(VideoFolder folder);
  static FetchRequest fetch(const std::string& remoteURL);
  static FetchRequest fetchOldest(VideoFolder folder);

  bool operator==(const CVNVideo&) const = default;
};

// A memory cache with a count limit and a total-cost limit (0 = no limit): adding beyond
// either evicts the oldest entries first.
template <class T>
class MemoryCache {
 public:
  void setCountLimit(std::size_t limit) {
    std::lock_guard<std::mutex> guard(mutex_);
    countLimit_ = limit;
    evictLocked();
  }
  void setTotalCostLimit(std::size_t limit) {
    std::lock_guard<std::mutex> guard(mutex_);
    totalCostLimit_ = limit;
    evictLocked();
  }
  std::size_t countLimit() const { return countLimit_; }
  std::size_t totalCostLimit() const { return totalCostLimit_; }

  void setObject(const std::string& key, T object, std::size_t cost = 0) {
    std::lock_guard<std::mutex> guard(mutex_);
    removeLocked(key);
    order_.push_back(key);
    entries_[key] = Entry{std::move(object), cost, std::prev(order_.end())};
    totalCost_ += cost;
    evictLocked();
  }
  std::optional<T> object(const std::string& key) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.object;
  }
  void removeObject(const std::string& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    removeLocked(key);
  }
  std::size_t count() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    T object;
    std::size_t cost = 0;
    std::list<std::string>::iterator position;
  };
  void removeLocked(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    totalCost_ -= it->second.cost;
    order_.erase(it->second.position);
    entries_.erase(it);
  }
  void evictLocked() {
    while (!order_.empty() && ((countLimit_ && entries_.size() > countLimit_) ||
                               (totalCostLimit_ && totalCost_ > totalCostLimit_))) {
      removeLocked(order_.front());
    }
  }

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::list<std::string> order_;  // oldest first
  std::size_t countLimit_ = 0;
  std::size_t totalCostLimit_ = 0;
  std::size_t totalCost_ = 0;
};

using VideoAssetCache = MemoryCache<std::shared_ptr<platform::UrlAsset>>;

class CoreDataManager {
 public:
  static constexpr const char* kStoreName = "CVN";
  static constexpr const char* kStoreFile = "CVN.sqlite";
  static constexpr const char* kVideoDirectory = "Videos";
  static constexpr const char* kQueueLabel = "com.melvo.CVN.privateContext";
  static constexpr std::size_t kVideoSizeCacheCostLimit = 15728640;
  static constexpr std::size_t kVideoCountCacheLimit = 1;

  explicit CoreDataManager(platform::World& world);
  ~CoreDataManager();
  CoreDataManager(const CoreDataManager&) = delete;
  CoreDataManager& operator=(const CoreDataManager&) = delete;

  static CoreDataManager& shared();
  // The process-wide asset caches (limits set when the manager is made).
  static VideoAssetCache& videoSizeCache();
  static VideoAssetCache& videoCountCache();

  const std::optional<std::filesystem::path>& documentDirectory() const { return documentDirectory_; }
  const std::optional<std::filesystem::path>& videoDirectory() const { return videoDirectory_; }
  // The directory of a folder inside the video directory.
  std::optional<std::filesystem::path> folderDirectory(VideoFolder folder) const;
  // Where a stored video's file lies: its folder's directory joined with its file name; nothing
  // when the folder is not one of the three or the name is not one plain component.
  std::optional<std::filesystem::path> fileURL(const CVNVideo& video) const;

  // The private context: pending changes, written by saveAllData().
  void insert(CVNVideo video);
  void deleteObject(const CVNVideo& video);
  bool hasChanges() const;
  // Queues the save of the pending changes (one transaction; a failed save is dropped, but one
  // that met a damaged store file runs again in the new file made in its place).
  void saveAllData();
  // The stored videos the request matches (waits for the private queue).
  std::vector<CVNVideo> execute(const CVNVideo::FetchRequest& request);

  // Whether the store loaded; waits until queued saves ran (tests).
  bool storeLoaded() const;
  void drain();

 private:
  void makeDirectories();
  void loadStore();

  platform::World& world_;
  std::optional<std::filesystem::path> documentDirectory_;
  std::optional<std::filesystem::path> videoDirectory_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  // The store file: one found damaged (at load, or by a statement) is set aside as
  // "CVN.sqlite.damaged" and a new one made with the rows that could still be read.
  std::unique_ptr<platform::StoreConnection> db_;
  mutable std::mutex changesMutex_;
  std::vector<CVNVideo> inserted_;
  std::vector<CVNVideo> deleted_;
};

}  // namespace melvo
