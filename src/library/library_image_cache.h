#pragma once
// The library artwork cache: a row per library item (table `myLibraryImage` in
// Documents/myLibraryImage.sql) telling whether its artwork was saved as a JPEG file, and the
// files themselves in Documents/MyMusic/ImageCache/. Nothing here fetches artwork: rows stay
// pending and a file exists only when one was written with writeToDisk().
//
// File names come from item ids, which are outside data: a name that is not one plain path
// component ("/" or ".." in it) is replaced by its hash, so no id ever reaches outside the
// cache folder, and writer and reader still agree on the file.
#include <filesystem>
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
}  // namespace platform

class MyLibraryImageCachedDB {
 public:
  static constexpr const char* kDatabaseFileName = "myLibraryImage.sql";
  static constexpr const char* kNoImage = "none";
  static constexpr const char* kFailedAgain = "failedagain";
  static constexpr int kPendingBatch = 20;

  explicit MyLibraryImageCachedDB(platform::World& world);
  ~MyLibraryImageCachedDB();

  bool isOpen() const { return database_ != nullptr && tableReady_; }
  const std::filesystem::path& databasePath() const { return databasePath_; }

  // A pending row for an item with a non-empty id; false when the id is empty or present.
  bool storeToDB(const Value& item, const std::string& localPath);
  void addImageEntryToDB(const Value& items);
  void purgeDB();
  void removeImages(const std::vector<std::string>& ids);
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
  Value readRecords(platform::SqliteStatement& statement);
  Value recordsWhere(const std::string& condition, int value, int limit = -1);

  std::filesystem::path databasePath_;
  std::unique_ptr<platform::SqliteDatabase> database_;
  bool tableReady_ = false;
  std::mutex mutex_;
};

class MyLibraryImageCachedManager {
 public:
  explicit MyLibraryImageCachedManager(platform::World& world);

  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }
  // The file of a name inside the cache folder (name + ".jpg", confined as above).
  std::optional<std::filesystem::path> getImageCacheFilePath(const std::string& name) const;
  // Writes the image as a JPEG of full quality; the path written, or nothing on failure.
  std::optional<std::filesystem::path> writeToDisk(const platform::Image& image, const std::string& name) const;
  // The cached artwork of an item id; null for an empty id or a missing or unreadable file.
  platform::ImagePtr getImageFromCacheDirectory(const std::string& id) const;
  // Another user signed in: the table and the folder are emptied (the folder stays).
  void clearWholeMyLibraryImageCache();
  void purgeImageCache();
  bool abortScheduling() const { return abortScheduling_; }

 private:
  platform::World& world_;
  std::filesystem::path cacheFolder_;
  bool abortScheduling_ = false;
};

}  // namespace melvo
