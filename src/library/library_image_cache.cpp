#include "library/library_image_cache.h"

#include <utility>

#include "content/media_util.h"
#include "content/song_util.h"
#include "library/cached_song_db.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"

namespace melvo {

namespace {

constexpr const char* kLogDomain = "library.artwork";
constexpr const char* kCreateTable =
    "CREATE TABLE myLibraryImage(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, id VARCHAR(255) UNIQUE, type INT, "
    "date_added_ts DOUBLE, last_modified_ts DOUBLE, image_url VARCHAR(255), localimagepath VARCHAR(255), "
    "cachestate INT)";
constexpr const char* kSelect =
    "SELECT id, cachestate, type, date_added_ts, last_modified_ts, image_url, localimagepath FROM myLibraryImage ";
constexpr int kJpegQuality = 100;

}  // namespace

MyLibraryImageCachedDB::MyLibraryImageCachedDB(platform::World& world) {
  databasePath_ = world.service<platform::Sandbox>().documents() / kDatabaseFileName;
  database_ = platform::SqliteDatabase::open(databasePath_);
  if (!database_) {
    platform::logError(kLogDomain, "cannot open the library artwork store");
    return;
  }
  tableReady_ = database_->prepare("SELECT * FROM myLibraryImage;").valid() || database_->exec(kCreateTable);
}

MyLibraryImageCachedDB::~MyLibraryImageCachedDB() = default;

bool MyLibraryImageCachedDB::storeToDB(const Value& item, const std::string& localPath) {
  const std::string id = SongUtil::getIdForSong(item);
  std::lock_guard lock(mutex_);
  if (id.empty() || !database_) return false;
  auto insert = database_->prepare(
      "INSERT INTO myLibraryImage(id, type, date_added_ts, last_modified_ts, image_url, localimagepath, cachestate) "
      "VALUES(?, ?, ?, ?, ?, ?, ?);");
  const double now = platform::World::current().clock().now();
  return insert &&
         insert.bindAll(id, MediaUtil_n::mediaType(item), now, 0.0, SongUtil::getImageStringForSong(item), localPath,
                        CacheState::Pending) &&
         insert.step() == platform::SqliteStatement::Step::Done;
}

void MyLibraryImageCachedDB::addImageEntryToDB(const Value& items) {
  if (!items.is_array()) return;
  for (const auto& item : items) storeToDB(item, kNoImage);
}

void MyLibraryImageCachedDB::purgeDB() {
  std::lock_guard lock(mutex_);
  if (database_) database_->exec("DELETE FROM myLibraryImage;");
}

void MyLibraryImageCachedDB::removeImages(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  auto remove = database_->prepare("DELETE FROM myLibraryImage WHERE id = ?;");
  if (!remove) return;
  for (const auto& id : ids) {
    remove.reset();
    remove.bind(1, id);
    remove.run();
  }
}

Value MyLibraryImageCachedDB::readRecords(platform::SqliteStatement& statement) {
  Value out = Value::array();
  while (statement.step() == platform::SqliteStatement::Step::Row) {
    auto id = statement.columnText(0);
    if (!id) continue;
    Value record = {{"id", *id},
                    {"cachestate", statement.columnInt64(1)},
                    {"type", statement.columnInt64(2)},
                    {"date_added_ts", statement.columnDouble(3)},
                    {"last_modified_ts", statement.columnDouble(4)}};
    if (auto url = statement.columnText(5)) record["image_url"] = *url;
    if (auto path = statement.columnText(6)) record["localimagepath"] = *path;
    out.push_back(std::move(record));
  }
  return out;
}

Value MyLibraryImageCachedDB::recordsWhere(const std::string& condition, int value, int limit) {
  std::lock_guard lock(mutex_);
  if (!database_) return Value::array();
  auto read = database_->prepare(std::string(kSelect) + "WHERE " + condition + " = ? LIMIT ?;");
  if (!read || !read.bindAll(value, limit)) return Value::array();
  return readRecords(read);
}

Value MyLibraryImageCachedDB::getImagesOfType(int mediaType) { return recordsWhere("type", mediaType); }

std::vector<std::string> MyLibraryImageCachedDB::getMediaIDOfType(int mediaType) {
  std::vector<std::string> ids;
  for (const auto& record : getImagesOfType(mediaType)) ids.push_back(record["id"].get<std::string>());
  return ids;
}

Value MyLibraryImageCachedDB::getPendingImages() {
  return recordsWhere("cachestate", CacheState::Pending, kPendingBatch);
}

Value MyLibraryImageCachedDB::getDownloadingImages() { return recordsWhere("cachestate", CacheState::Downloading); }

Value MyLibraryImageCachedDB::getFailedImages() {
  Value out = Value::array();
  for (auto& record : recordsWhere("cachestate", CacheState::Failed)) {
    const auto path = record.find("localimagepath");
    if (path != record.end() && *path != kFailedAgain) out.push_back(std::move(record));
  }
  return out;
}

Value MyLibraryImageCachedDB::getSingleImage(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (!database_) return Value();
  auto read = database_->prepare(std::string(kSelect) + "WHERE id = ?;");
  if (!read || !read.bind(1, id)) return Value();
  Value rows = readRecords(read);
  return rows.empty() ? Value() : rows[0];
}

void MyLibraryImageCachedDB::updateImageLocalCache(const std::string& id, int cacheState) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  auto update = database_->prepare("UPDATE myLibraryImage SET cachestate = ? WHERE id = ?;");
  if (update && update.bindAll(cacheState, id)) update.run();
}

void MyLibraryImageCachedDB::updateImageLocalCache(const std::string& id, int cacheState, const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!database_) return;
  const auto slash = path.rfind('/');
  const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  auto update = database_->prepare("UPDATE myLibraryImage SET cachestate = ?, localimagepath = ? WHERE id = ?;");
  if (update && update.bindAll(cacheState, fileName, id)) update.run();
}

// ---- the manager

MyLibraryImageCachedManager::MyLibraryImageCachedManager(platform::World& world) : world_(world) {
  cacheFolder_ = world.service<platform::Sandbox>().documents() / "MyMusic" / "ImageCache";
  std::error_code ignored;
  std::filesystem::create_directories(cacheFolder_, ignored);
}

std::optional<std::filesystem::path> MyLibraryImageCachedManager::getImageCacheFilePath(
    const std::string& name) const {
  return platform::Sandbox::fileIn(cacheFolder_, platform::Sandbox::confineNameOrHash(name + ".jpg"));
}

std::optional<std::filesystem::path> MyLibraryImageCachedManager::writeToDisk(const platform::Image& image,
                                                                              const std::string& name) const {
  const auto path = getImageCacheFilePath(name);
  if (!path) return std::nullopt;
  const auto bytes = platform::ImageCodec::encodeJPEG(image, kJpegQuality);
  if (bytes.empty() || !platform::storage::writeFileAtomically(*path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) return std::nullopt;
  return path;
}

platform::ImagePtr MyLibraryImageCachedManager::getImageFromCacheDirectory(const std::string& id) const {
  if (id.empty()) return nullptr;
  const auto path = getImageCacheFilePath(id);
  if (!path) return nullptr;
  std::error_code missing;
  if (!std::filesystem::is_regular_file(*path, missing)) return nullptr;
  return platform::ImageCodec::decodeFile(path->string()).image;
}

void MyLibraryImageCachedManager::clearWholeMyLibraryImageCache() {
  abortScheduling_ = true;
  world_.service<MyLibraryImageCachedDB>().purgeDB();
  purgeImageCache();
}

void MyLibraryImageCachedManager::purgeImageCache() {
  std::error_code ignored;
  for (std::filesystem::directory_iterator it(cacheFolder_, ignored), end; !ignored && it != end; it.increment(ignored)) {
    std::error_code each;
    std::filesystem::remove_all(it->path(), each);
  }
}

}  // namespace melvo
