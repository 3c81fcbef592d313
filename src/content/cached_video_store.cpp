/*
 * Keeps records of video files in a one-table SQLite store and maps each record to its place on
 * disk. Changes gather in two lists under a mutex until a save hands them to a serial queue;
 * fetches run on the same queue, so a fetch sees the saves queued before it but not changes still
 * pending. The folder table ties each enum value to the directory name that the rows hold. Without
 * a loaded store, saves drop their changes and fetches come back empty.
 */
#include "content/cached_video_store.h"

#include <algorithm>
#include <system_error>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"

namespace melvo {
namespace {

constexpr std::string_view kDomain = "content.videostore";
constexpr const char* kUnresolvedError = "Unresolved error ";

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS CVNVideo(remoteURL TEXT, localName TEXT, folderName TEXT, persistanceDate DOUBLE)";
constexpr const char* kInsert =
    "INSERT INTO CVNVideo(remoteURL, localName, folderName, persistanceDate) VALUES(?, ?, ?, ?)";
// Matches all four columns but removes one row through its rowid, because the table has no unique
// key: with two identical rows stored, deleting the record once leaves the other. The date is
// compared exactly.
constexpr const char* kDelete =
    "DELETE FROM CVNVideo WHERE rowid IN (SELECT rowid FROM CVNVideo WHERE remoteURL = ? AND localName = ? AND "
    "folderName = ? AND persistanceDate = ? LIMIT 1)";
// The fetch: each condition applies only when its parameter is not NULL.
constexpr const char* kFetch =
    "SELECT remoteURL, localName, folderName, persistanceDate FROM CVNVideo WHERE (?1 IS NULL OR folderName = ?1) "
    "AND (?2 IS NULL OR remoteURL = ?2) ORDER BY CASE WHEN ?3 THEN persistanceDate END ASC, rowid ASC LIMIT ?4";

// Both caches live as long as the World.
struct VideoAssetCaches {
  VideoAssetCache size;
  VideoAssetCache count;
};

struct FolderName {
  VideoFolder folder;
  const char* raw;
  const char* directory;
};
constexpr FolderName kFolders[] = {
    {VideoFolder::exploreVC, "exploreVC", "ExploreVC"},
    {VideoFolder::shortie, "shortie", "Shortie"},
    {VideoFolder::unknown, "unknown", "Unknown"},
};

const FolderName& namesOf(VideoFolder folder) {
  for (const auto& names : kFolders) {
    if (names.folder == folder) return names;
  }
  // The index relies on the unknown folder staying third in kFolders.
  return kFolders[2];
}

}  // namespace

const std::vector<VideoFolder>& allVideoFolders() {
  static const std::vector<VideoFolder> folders = {VideoFolder::exploreVC, VideoFolder::shortie, VideoFolder::unknown};
  return folders;
}

std::string rawValue(VideoFolder folder) { return namesOf(folder).raw; }

std::optional<VideoFolder> videoFolderFromRawValue(const std::string& raw) {
  for (const auto& names : kFolders) {
    if (raw == names.raw) return names.folder;
  }
  return std::nullopt;
}

std::string directoryName(VideoFolder folder) { return namesOf(folder).directory; }

// ---------------------------------------------------------------- fetch requests

CVNVideo::FetchRequest CVNVideo::fetchAll() { return {}; }

CVNVideo::FetchRequest CVNVideo::fetchAll(VideoFolder folder) {
  FetchRequest request;
  // Rows hold the directory name, not the raw value: for shortie the filter is "Shortie", and
  // "shortie" would match nothing.
  request.folderName = directoryName(folder);
  return request;
}

CVNVideo::FetchRequest CVNVideo::fetch(const std::string& remoteURL) {
  FetchRequest request;
  request.remoteURL = remoteURL;
  // The same address may be stored more than once; kFetch then orders by rowid, so the lowest
  // rowid is returned.
  request.fetchLimit = 1;
  return request;
}

CVNVideo::FetchRequest CVNVideo::fetchOldest(VideoFolder folder) {
  FetchRequest request = fetchAll(folder);
  request.oldestFirst = true;
  request.fetchLimit = 1;
  return request;
}

// ---------------------------------------------------------------- the manager

CoreDataManager::CoreDataManager(platform::World& world) : world_(world) {
  videoSizeCache().setTotalCostLimit(kVideoSizeCacheCostLimit);
  videoCountCache().setCountLimit(kVideoCountCacheLimit);
  // execute() uses both the queue and the store, so they are set up before the fetch below, whose
  // rows are not kept.
  queue_ = platform::DispatchQueue::serial(kQueueLabel);
  makeDirectories();
  loadStore();
  execute(CVNVideo::fetchAll());
}

CoreDataManager::~CoreDataManager() {
  // Queued saves hold a plain this pointer, so the empty block waits until they have run before
  // the queue and then the store go away. Changes that no saveAllData() call picked up are not
  // written here.
  if (queue_) queue_->sync([] {});
  queue_.reset();
  db_.reset();
}

CoreDataManager& CoreDataManager::shared() { return platform::World::current().service<CoreDataManager>(); }

VideoAssetCache& CoreDataManager::videoSizeCache() { return platform::World::current().service<VideoAssetCaches>().size; }

VideoAssetCache& CoreDataManager::videoCountCache() {
  return platform::World::current().service<VideoAssetCaches>().count;
}

void CoreDataManager::makeDirectories() {
  std::error_code ec;
  const std::filesystem::path documents = platform::Sandbox::current().documents();
  // Returning here leaves both directory members unset, so folderDirectory() and fileURL() answer
  // nothing later on. The error_code overload keeps a failed check from throwing.
  if (documents.empty() || !std::filesystem::is_directory(documents, ec)) return;
  documentDirectory_ = documents;
  videoDirectory_ = documents / kVideoDirectory;
  for (VideoFolder folder : allVideoFolders()) {
    platform::storage::ensureDirectory(*videoDirectory_ / directoryName(folder));
  }
}

bool CoreDataManager::storeLoaded() const { return db_ && *db_; }

void CoreDataManager::loadStore() {
  const std::filesystem::path path = platform::Sandbox::current().library() / kStoreFile;
  platform::StoreSchema schema;
  schema.prepare = [](platform::SqliteDatabase& db) { return db.exec(kCreateTable); };
  schema.salvagedTables = {"CVNVideo"};
  db_ = std::make_unique<platform::StoreConnection>(path, std::move(schema), std::string(kDomain));
  if (!*db_) platform::logError(kDomain, std::string(kUnresolvedError) + "the store did not load, " + path.filename().string());
}

std::optional<std::filesystem::path> CoreDataManager::folderDirectory(VideoFolder folder) const {
  if (!videoDirectory_) return std::nullopt;
  return *videoDirectory_ / directoryName(folder);
}

std::optional<std::filesystem::path> CoreDataManager::fileURL(const CVNVideo& video) const {
  for (VideoFolder folder : allVideoFolders()) {
    if (directoryName(folder) != video.folderName) continue;
    const auto dir = folderDirectory(folder);
    return dir ? platform::Sandbox::fileIn(*dir, video.localName) : std::nullopt;
  }
  return std::nullopt;
}

void CoreDataManager::insert(CVNVideo video) {
  std::lock_guard<std::mutex> guard(changesMutex_);
  inserted_.push_back(std::move(video));
}

void CoreDataManager::deleteObject(const CVNVideo& video) {
  std::lock_guard<std::mutex> guard(changesMutex_);
  // A record still waiting to be inserted is withdrawn without touching the store. One equal entry
  // goes per call: after two inserts of A and one delete, one A is still pending.
  auto it = std::find(inserted_.begin(), inserted_.end(), video);
  if (it != inserted_.end()) {
    inserted_.erase(it);
    return;
  }
  deleted_.push_back(video);
}

bool CoreDataManager::hasChanges() const {
  std::lock_guard<std::mutex> guard(changesMutex_);
  return !inserted_.empty() || !deleted_.empty();
}

void CoreDataManager::saveAllData() {
  queue_->async([this] {
    std::vector<CVNVideo> inserted;
    std::vector<CVNVideo> deleted;
    {
      // Takes both lists in one step and frees the lock before the database work, so insert() and
      // deleteObject() don't wait for the disk. From here hasChanges() no longer counts these
      // records, although they are not written yet.
      std::lock_guard<std::mutex> guard(changesMutex_);
      inserted.swap(inserted_);
      deleted.swap(deleted_);
    }
    if (!storeLoaded() || (inserted.empty() && deleted.empty())) return;
    const bool saved = db_->run([&](platform::SqliteDatabase& db) {
      platform::SqliteTransaction transaction(db);
      bool ok = transaction.active();
      // Deletions go first so that a record deleted and then inserted again with equal fields ends
      // up stored, even if the table held no such row. The lists are only read, so a repeated run
      // finds the same records.
      for (const auto& video : deleted) {
        auto st = db.prepare(kDelete);
        ok = ok && st.bindAll(video.remoteURL, video.localName, video.folderName, video.persistanceDate) && st.run();
      }
      for (const auto& video : inserted) {
        auto st = db.prepare(kInsert);
        ok = ok && st.bindAll(video.remoteURL, video.localName, video.folderName, video.persistanceDate) && st.run();
      }
      return ok && transaction.commit();
    });
    if (!saved) {
      platform::logDebug(kDomain, "video records not saved: " + (*db_ ? (*db_)->lastError().message : std::string()));
    }
  });
}

std::vector<CVNVideo> CoreDataManager::execute(const CVNVideo::FetchRequest& request) {
  std::vector<CVNVideo> answer;
  queue_->sync([&] {
    if (!storeLoaded()) return;
    db_->run([&](platform::SqliteDatabase& db) {
      // Clearing first keeps rows from an earlier try out of the answer if this callback is run
      // again.
      answer.clear();
      auto st = db.prepare(kFetch);
      // SQLite takes a negative LIMIT as no limit, so a missing fetchLimit becomes -1, while a
      // fetchLimit of 0 gives no rows.
      const std::int64_t limit = request.fetchLimit ? static_cast<std::int64_t>(*request.fetchLimit) : -1;
      // The values fill ?1 to ?4 of kFetch in this order. With 0 for the third, the CASE yields
      // NULL for every row and rowid alone decides the order.
      if (!(st.bindAll(request.folderName, request.remoteURL, request.oldestFirst ? 1 : 0, limit))) return false;
      while (st.step() == platform::SqliteStatement::Step::Row) {
        answer.push_back(CVNVideo{st.columnText(0).value_or(""), st.columnText(1).value_or(""),
                                  st.columnText(2).value_or(""), st.columnDouble(3)});
      }
      // The loop also ends on an error, so the last error tells a complete read from a broken one.
      return st.lastError().ok();
    });
  });
  return answer;
}

void CoreDataManager::drain() {
  if (queue_) queue_->sync([] {});
}

}  // namespace melvo
