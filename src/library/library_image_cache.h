#pragma once
// The library artwork cache: a row per library item (table `myLibraryImage` in
// Documents/myLibraryImage.sql) telling whether its artwork was saved as a JPEG file, and the
// files themselves in Documents/MyMusic/ImageCache/, so library rows can show artwork offline.
// The reconciliation keeps the rows in step with the library (once per process, when the launch
// configuration's "lib_img_cache" is true). Nothing here fetches artwork: rows stay pending and
// a file exists only when one was written with writeToDisk().
//
// File names come from item ids, which are outside data: a name that is not one plain path
// component ("/" or ".." in it) is replaced by its hash, so no id ever reaches outside the
// cache folder, and writer and reader still agree on the file.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class SqliteDatabase;
class SqliteStatement;
class StoreConnection;
class DispatchQueue;
class Timer;
}  // namespace platform

class MyLibraryImageCachedDB {
 public:
  static constexpr const char* kDatabaseFileName = "myLibraryImage.sql";
  static constexpr const char* kNoImage = "none";
  static constexpr const char* kFailedAgain = "failedagain";
  static constexpr int kPendingBatch = 20;

  explicit MyLibraryImageCachedDB(platform::World& world);
  ~MyLibraryImageCachedDB();
  MyLibraryImageCachedDB(const MyLibraryImageCachedDB&) = delete;
  MyLibraryImageCachedDB& operator=(const MyLibraryImageCachedDB&) = delete;

  static MyLibraryImageCachedDB& sharedDB();

  bool isOpen() const;
  const std::filesystem::path& databasePath() const { return databasePath_; }

  // A pending row for an item with a non-empty id; false when the id is empty or present.
  bool storeToDB(const Value& item, const std::string& localPath);
  void addImageEntryToDB(const Value& items);
  // Stores each item that has no row yet.
  void checkAndAddImageEntryDB(const Value& items);
  void purgeDB();
  // Deletes every row whose artwork is not cached.
  void deletePendingImages();
  void removeImages(const std::vector<std::string>& ids);
  void removeImage(const Value& item);
  // Rows whose artwork is not cached; 0 on failure.
  std::int64_t getPendingImagesCount();
  // Records (arrays, never null).
  Value getImagesOfType(int mediaType);
  std::vector<std::string> getMediaIDOfType(int mediaType);
  Value getPendingImages();
  Value getDownloadingImages();
  Value getFailedImages();
  // The record of the id; null when there is none.
  Value getSingleImage(const std::string& id);
  void updateImageLocalCache(const std::string& id, int cacheState);
  // Only the last "/"-separated component of `path` is kept.
  void updateImageLocalCache(const std::string& id, int cacheState, const std::string& path);

 private:
  void open();
  Value readRecords(platform::SqliteStatement& statement);
  Value recordsWhere(const std::string& condition, int value, int limit = -1);
  // One statement bound by `bind`; after damage it runs again in the new file.
  bool runStatement(const std::string& sql, const std::function<bool(platform::SqliteStatement&)>& bind);
  // The records of the rows `where` (after the select) picks; empty when unreadable.
  Value readWhere(const std::string& where, const std::function<bool(platform::SqliteStatement&)>& bind);

  std::filesystem::path databasePath_;
  // A file found damaged (at open or by a statement) is set aside as "myLibraryImage.sql.damaged"
  // and a new one made with the rows that could still be read.
  std::unique_ptr<platform::StoreConnection> database_;
  std::mutex mutex_;
};

class MyLibraryImageCachedManager {
 public:
  static constexpr const char* kQueueLabel = "com.melvo.myLibraryImageQueue";
  static constexpr const char* kSwitchKey = "lib_img_cache";
  static constexpr double kScheduleInterval = 60.0;

  explicit MyLibraryImageCachedManager(platform::World& world);
  ~MyLibraryImageCachedManager();
  MyLibraryImageCachedManager(const MyLibraryImageCachedManager&) = delete;
  MyLibraryImageCachedManager& operator=(const MyLibraryImageCachedManager&) = delete;

  static MyLibraryImageCachedManager& sharedManager();

  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }
  // The file of a name inside the cache folder (name + ".jpg", confined as above).
  std::optional<std::filesystem::path> getImageCacheFilePath(const std::string& name) const;
  // Writes the image as a JPEG of full quality; the path written, or nothing on failure.
  std::optional<std::filesystem::path> writeToDisk(const platform::Image& image, const std::string& name) const;
  // The cached artwork of an item id, read on the caller's thread; null for an empty id or a
  // missing or unreadable file. What a library row shows while offline.
  platform::ImagePtr getImageFromCacheDirectory(const std::string& id) const;
  // The artwork file recorded in the row of the id; null when the row records none or its
  // file name is not one plain name inside the cache folder.
  platform::ImagePtr getImageForMedia(const std::string& id);

  // The reconciliation with the library: new items get pending rows, rows of removed items go,
  // downloading and failed rows (but "failedagain") become pending again, and on Wi-Fi or LTE
  // the pending-work timer starts. Runs once per process, and only while online with the
  // switch on.
  void fetchAndStoreMymusicImage();
  // Queued table writes; they return at once.
  void addEntryToImageDB(const Value& items);
  void addSingleEntryToImageDB(const Value& item);
  void deleteEntryFromImageDB(const std::vector<std::string>& ids);
  // Reads each id's item of the type (song, album, playlist, artist, show) from the library
  // and adds its row; ids of other types are skipped.
  void fetchFromMymusicAndAddIntoImageDB(const std::vector<std::string>& ids, int mediaType);
  // The timer's step: stops the timer when offline, signed out or after a clearing.
  void schedulePendingImageDownloads();
  void stopScheduleTimer();
  bool isScheduled() const;

  // Another user signed in: the timer stops, and the table and the folder are emptied (the
  // folder stays).
  void clearWholeMyLibraryImageCache();
  void purgeImageCache();
  bool abortScheduling() const { return abortScheduling_.load(); }
  bool librarySynced() const { return librarySynced_.load(); }
  // Waits until every queued table write has run.
  void flush();

 private:
  platform::World& world_;
  MyLibraryImageCachedDB& libraryImageDB_;
  std::shared_ptr<platform::DispatchQueue> libraryImageQueue_;
  std::filesystem::path cacheFolder_;
  std::atomic<bool> abortScheduling_{false};
  std::atomic<bool> librarySynced_{false};
  mutable std::mutex timerMutex_;
  std::shared_ptr<platform::Timer> scheduleTimer_;
};

}  // namespace melvo
