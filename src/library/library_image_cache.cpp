/*
 * Keeps a SQLite table of the artwork state of library items, next to a folder of JPEG files. The
 * table class locks a mutex around its statements, and the manager sends its writes through one
 * serial queue so that they run in the order they were asked for. fetchAndStoreMymusicImage
 * compares the table with the library, queues the missing and stale rows, puts unfinished ones
 * back to pending and, on a fast enough network, starts a repeating timer. Images are read either
 * through the file name in a row or straight from the folder by id. Clearing stops the timer
 * first, then empties the table and the folder.
 */
#include "library/library_image_cache.h"

#include <algorithm>
#include <set>
#include <utility>

#include "content/media_util.h"
#include "content/record_reading.h"
#include "content/song_util.h"
#include "library/cached_song_db.h"
#include "library/library_manager.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kLibraryImageCacheLogDomain = "library.artwork";
// The UNIQUE id is what keeps one row per item: a second insert for the same id fails and leaves
// the first row untouched.
constexpr const char* kImageCacheCreateTable =
    "CREATE TABLE myLibraryImage(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, id VARCHAR(255) UNIQUE, type INT, "
    "date_added_ts DOUBLE, last_modified_ts DOUBLE, image_url VARCHAR(255), localimagepath VARCHAR(255), "
    "cachestate INT)";
// readRecords reads these columns by position, so their order must change in both places together.
// The text ends in a space because readWhere appends its condition directly.
constexpr const char* kSelect =
    "SELECT id, cachestate, type, date_added_ts, last_modified_ts, image_url, localimagepath FROM myLibraryImage ";
constexpr int kJpegQuality = 100;
constexpr const char* kLteNetwork = "LTE";
constexpr int kReachableViaWWAN = 1;
constexpr int kReachableViaWiFi = 2;

// The library items of each reconciled type, in the order they are reconciled.
struct LibraryType {
  int mediaType;
  Value (*items)(MyLibraryManager&);
  // A pointer to a member function, called on the shared library. It yields only the ids, which is
  // enough to compare a type with the table.
  Value (MyLibraryManager::*ids)();
};
// The songs come as the library's shared records and are handed on as owned items.
constexpr LibraryType kLibraryTypes[] = {
    {MediaTypes::Song, [](MyLibraryManager& l) { return valuesOf(l.getAllSongs()); }, &MyLibraryManager::getIdsforSongs},
    {MediaTypes::Album, [](MyLibraryManager& l) { return l.getAllAlbums(); }, &MyLibraryManager::getIdsforAlbums},
    {MediaTypes::Artist, [](MyLibraryManager& l) { return l.getAllArtists(); }, &MyLibraryManager::getIdsforArtists},
    {MediaTypes::Show, [](MyLibraryManager& l) { return l.getAllShow(); }, &MyLibraryManager::getIdsforShows},
    {MediaTypes::Playlist, [](MyLibraryManager& l) { return l.getAllPlaylist(); }, &MyLibraryManager::getIdsforPlaylists},
};

std::vector<std::string> textsOf(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

// The elements of `from` that are not in `other`, in order.
std::vector<std::string> without(const std::vector<std::string>& from, const std::vector<std::string>& other) {
  // The set makes each lookup cheap, while the order of `from` is kept. Without b, the list a, b,
  // c gives a, c. The reconciliation calls this in both directions, once for new ids and once for
  // stale ones.
  const std::set<std::string> excluded(other.begin(), other.end());
  std::vector<std::string> out;
  std::copy_if(from.begin(), from.end(), std::back_inserter(out), [&](const auto& id) { return !excluded.count(id); });
  return out;
}

platform::ImagePtr readImage(const std::filesystem::path& path) {
  // The overload with an error code reports a missing file as false instead of throwing, so an
  // absent image simply gives null.
  std::error_code missing;
  if (!std::filesystem::is_regular_file(path, missing)) return nullptr;
  return platform::ImageCodec::decodeFile(path.string()).image;
}

}  // namespace

MyLibraryImageCachedDB::MyLibraryImageCachedDB(platform::World& world) {
  databasePath_ = world.service<platform::Sandbox>().documents() / kDatabaseFileName;
  open();
}

MyLibraryImageCachedDB::~MyLibraryImageCachedDB() = default;

MyLibraryImageCachedDB& MyLibraryImageCachedDB::sharedDB() {
  return platform::World::current().service<MyLibraryImageCachedDB>();
}

// Both the connection object and its own state must be good. While this is false, writes return
// false and reads return nothing, so callers need no separate check.
bool MyLibraryImageCachedDB::isOpen() const { return database_ && *database_; }

void MyLibraryImageCachedDB::open() {
  // The table only mirrors the library and the folder; a damaged file is still set aside with
  // what could be read of it, as every store's is.
  platform::StoreSchema schema;
  // Preparing a select is enough to learn whether the table exists, since no row is read. If that
  // fails, the table is created only when no corruption was seen; a damaged file must not be
  // mistaken for a new one.
  schema.prepare = [](platform::SqliteDatabase& db) {
    if (db.prepare("SELECT * FROM myLibraryImage;").valid()) return true;
    return !db.sawCorruption() && db.exec(kImageCacheCreateTable);
  };
  schema.salvagedTables = {"myLibraryImage"};
  database_ = std::make_unique<platform::StoreConnection>(databasePath_, std::move(schema),
                                                          std::string(kLibraryImageCacheLogDomain));
  if (!*database_) platform::logError(kLibraryImageCacheLogDomain, "cannot open the library artwork store");
}

// Does not lock, because the public methods that use it already hold mutex_. A new caller has to
// take the lock too. False covers a closed store as well as a failed prepare, bind or run.
bool MyLibraryImageCachedDB::runStatement(const std::string& sql,
                                          const std::function<bool(platform::SqliteStatement&)>& bind) {
  if (!isOpen()) return false;
  return database_->run([&](platform::SqliteDatabase& db) {
    auto st = db.prepare(sql);
    return st && bind(st) && st.run();
  });
}

// Adds a pending row and does not replace one: for an id already in the table the insert fails and
// the old state stays. An item without an id is refused, since its row could not be found again.
bool MyLibraryImageCachedDB::storeToDB(const Value& item, const std::string& localPath) {
  const std::string id = SongUtil::getIdForSong(item);
  std::lock_guard lock(mutex_);
  if (id.empty()) return false;
  const double now = platform::World::current().clock().now();
  return runStatement(
      "INSERT INTO myLibraryImage(id, type, date_added_ts, last_modified_ts, image_url, localimagepath, cachestate) "
      "VALUES(?, ?, ?, ?, ?, ?, ?);",
      [&](platform::SqliteStatement& st) {
        return st.bindAll(id, MediaUtil_n::mediaType(item), now, 0.0, SongUtil::getImageStringForSong(item), localPath,
                          CacheState::Pending);
      });
}

void MyLibraryImageCachedDB::addImageEntryToDB(const Value& items) {
  if (!items.is_array()) return;
  for (const auto& item : items) storeToDB(item, kNoImage);
}

void MyLibraryImageCachedDB::checkAndAddImageEntryDB(const Value& items) {
  if (!items.is_array()) return;
  for (const auto& item : items) {
    // The lookup and the insert take the lock separately, so another thread may add the row in
    // between. The UNIQUE id then makes the second insert fail, and no duplicate appears.
    if (getSingleImage(SongUtil::getIdForSong(item)).is_null()) storeToDB(item, kNoImage);
  }
}

void MyLibraryImageCachedDB::purgeDB() {
  std::lock_guard lock(mutex_);
  runStatement("DELETE FROM myLibraryImage;", [](platform::SqliteStatement&) { return true; });
}

// Removes more than the pending rows: whatever is not cached goes, including rows that are
// downloading or have failed.
void MyLibraryImageCachedDB::deletePendingImages() {
  std::lock_guard lock(mutex_);
  runStatement("DELETE FROM myLibraryImage WHERE NOT cachestate = ?;",
               [](platform::SqliteStatement& st) { return st.bind(1, CacheState::Cached); });
}

// Counts the rows that are not cached, so it can exceed what getPendingImages returns. With 2
// cached, 3 pending and 1 failed row the answer is 4. A closed store or a failed query gives 0.
std::int64_t MyLibraryImageCachedDB::getPendingImagesCount() {
  std::lock_guard lock(mutex_);
  std::int64_t answer = 0;
  if (!isOpen()) return 0;
  database_->run([&](platform::SqliteDatabase& db) {
    auto count = db.prepare("SELECT COUNT(*) FROM myLibraryImage WHERE NOT cachestate = ?;");
    if (!count || !count.bind(1, CacheState::Cached) || count.step() != platform::SqliteStatement::Step::Row) return false;
    answer = count.columnInt64(0);
    return true;
  });
  return answer;
}

void MyLibraryImageCachedDB::removeImage(const Value& item) { removeImages({SongUtil::getIdForSong(item)}); }

// Removes rows only; the image files stay in the folder. Each id has its own statement, so one
// that fails does not keep the others from being deleted.
void MyLibraryImageCachedDB::removeImages(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  for (const auto& id : ids) {
    runStatement("DELETE FROM myLibraryImage WHERE id = ?;", [&](platform::SqliteStatement& st) { return st.bind(1, id); });
  }
}

// Reads the rest of the rows of a statement that is already bound. A null address or path leaves
// its key out of the record, so readers have to look the key up before using it.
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

// Expects the caller to hold mutex_. The condition becomes part of the SQL text, so it must be
// fixed text from this class, with values passed through `bind`.
Value MyLibraryImageCachedDB::readWhere(const std::string& where,
                                        const std::function<bool(platform::SqliteStatement&)>& bind) {
  Value rows = Value::array();
  if (!isOpen()) return rows;
  database_->run([&](platform::SqliteDatabase& db) {
    auto read = db.prepare(std::string(kSelect) + where);
    if (!read || !bind(read)) return false;
    rows = readRecords(read);
    return read.lastError().ok();
  });
  return rows;
}

// `condition` is a column name placed in the SQL as it is, while the value and the limit are
// bound.
Value MyLibraryImageCachedDB::recordsWhere(const std::string& condition, int value, int limit) {
  std::lock_guard lock(mutex_);
  return readWhere("WHERE " + condition + " = ? LIMIT ?;",
                   [&](platform::SqliteStatement& st) { return st.bindAll(value, limit); });
}

Value MyLibraryImageCachedDB::getImagesOfType(int mediaType) { return recordsWhere("type", mediaType); }

std::vector<std::string> MyLibraryImageCachedDB::getMediaIDOfType(int mediaType) {
  std::vector<std::string> ids;
  // The id can be read without a test, because readRecords drops rows that have none.
  for (const auto& record : getImagesOfType(mediaType)) ids.push_back(record["id"].get<std::string>());
  return ids;
}

Value MyLibraryImageCachedDB::getPendingImages() {
  // Asks for the Pending state alone and for at most kPendingBatch rows, so one call does not hand
  // over a long backlog.
  return recordsWhere("cachestate", CacheState::Pending, kPendingBatch);
}

Value MyLibraryImageCachedDB::getDownloadingImages() { return recordsWhere("cachestate", CacheState::Downloading); }

Value MyLibraryImageCachedDB::getFailedImages() {
  Value out = Value::array();
  for (auto& record : recordsWhere("cachestate", CacheState::Failed)) {
    const auto path = record.find("localimagepath");
    // kFailedAgain is a marker kept in the path column. Rows that carry it are left out, so the
    // reconciliation does not put them back to pending.
    if (path != record.end() && *path != kFailedAgain) out.push_back(std::move(record));
  }
  return out;
}

Value MyLibraryImageCachedDB::getSingleImage(const std::string& id) {
  std::lock_guard lock(mutex_);
  Value rows = readWhere("WHERE id = ?;", [&](platform::SqliteStatement& st) { return st.bind(1, id); });
  // A null value stands for no row, which is what checkAndAddImageEntryDB tests for.
  return rows.empty() ? Value() : rows[0];
}

// Changes the state alone and leaves the stored file name as it was; the overload with a path
// replaces both.
void MyLibraryImageCachedDB::updateImageLocalCache(const std::string& id, int cacheState) {
  std::lock_guard lock(mutex_);
  runStatement("UPDATE myLibraryImage SET cachestate = ? WHERE id = ?;",
               [&](platform::SqliteStatement& st) { return st.bindAll(cacheState, id); });
}

void MyLibraryImageCachedDB::updateImageLocalCache(const std::string& id, int cacheState, const std::string& path) {
  std::lock_guard lock(mutex_);
  // Only the file name is stored: a path ending in /ImageCache/a.jpg becomes a.jpg.
  // getImageForMedia joins it to the current cache folder again, so the rows stay usable if the
  // folder's location changes.
  const std::string fileName = platform::storage::lastPathComponent(path);
  runStatement("UPDATE myLibraryImage SET cachestate = ?, localimagepath = ? WHERE id = ?;",
               [&](platform::SqliteStatement& st) { return st.bindAll(cacheState, fileName, id); });
}

// ---- the manager

MyLibraryImageCachedManager::MyLibraryImageCachedManager(platform::World& world)
    : world_(world),
      libraryImageDB_(world.service<MyLibraryImageCachedDB>()),
      libraryImageQueue_(platform::DispatchQueue::serial(kQueueLabel)) {
  cacheFolder_ = world.service<platform::Sandbox>().documents() / "MyMusic" / "ImageCache";
  // The folder has to exist before writeToDisk puts a file into it.
  platform::storage::ensureDirectory(cacheFolder_);
}

MyLibraryImageCachedManager::~MyLibraryImageCachedManager() {
  // The timer goes first, because its callback uses this object.
  stopScheduleTimer();
  // Queued writes finish before the store can go away.
  libraryImageQueue_.reset();
}

MyLibraryImageCachedManager& MyLibraryImageCachedManager::sharedManager() {
  return platform::World::current().service<MyLibraryImageCachedManager>();
}

void MyLibraryImageCachedManager::flush() {
  // The queue is serial, so an empty block run with sync returns once the work queued before it is
  // done. Called from the queue itself, sync would wait for its own block, hence the test.
  if (!libraryImageQueue_->isCurrent()) libraryImageQueue_->sync([] {});
}

std::optional<std::filesystem::path> MyLibraryImageCachedManager::getImageCacheFilePath(
    const std::string& name) const {
  // writeToDisk and getImageFromCacheDirectory both get their path here, so an image written under
  // an id is found under the same id. A name that gives no path is passed on as nullopt.
  return platform::Sandbox::fileIn(cacheFolder_, platform::Sandbox::confineNameOrHash(name + ".jpg"));
}

std::optional<std::filesystem::path> MyLibraryImageCachedManager::writeToDisk(const platform::Image& image,
                                                                              const std::string& name) const {
  const auto path = getImageCacheFilePath(name);
  if (!path) return std::nullopt;
  const auto bytes = platform::ImageCodec::encodeJPEG(image, kJpegQuality);
  // An empty result means that the image could not be encoded. The atomic write keeps a reader
  // from meeting a half-written file.
  if (bytes.empty() || !platform::storage::writeFileAtomically(*path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) return std::nullopt;
  return path;
}

// Goes by the id alone and does not look at the table, unlike getImageForMedia, which reads the
// file named in the row.
platform::ImagePtr MyLibraryImageCachedManager::getImageFromCacheDirectory(const std::string& id) const {
  if (id.empty()) return nullptr;
  const auto path = getImageCacheFilePath(id);
  return path ? readImage(*path) : nullptr;
}

platform::ImagePtr MyLibraryImageCachedManager::getImageForMedia(const std::string& id) {
  std::optional<std::string> fileName;
  // Reading on the queue lets writes queued earlier finish first, so the row is current. This
  // waits for the queue and so must not be called from it.
  libraryImageQueue_->sync([&] {
    const Value row = libraryImageDB_.getSingleImage(id);
    const Value* path = Util::get(row, "localimagepath");
    // New rows hold kNoImage in the path column until an image is there. It is a placeholder and
    // not the name of a file.
    if (path != nullptr && path->is_string() && *path != MyLibraryImageCachedDB::kNoImage) {
      fileName = path->get<std::string>();
    }
  });
  if (!fileName) return nullptr;
  // The row's file name is stored data: only a plain name inside the folder is read.
  const auto path = platform::Sandbox::fileIn(cacheFolder_, *fileName);
  // The file is read and decoded after the queue has been left, so a large image does not hold up
  // queued writes.
  return path ? readImage(*path) : nullptr;
}

// ---- reconciliation with the library

void MyLibraryImageCachedManager::fetchAndStoreMymusicImage() {
  if (AppDataState::getSingleton().isInOfflineMode() || librarySynced_.load()) return;
  const auto enabled = DataManager::sharedManager().getGlobalConfigVal(kSwitchKey);
  if (!enabled || !Read::flag(&*enabled)) return;
  abortScheduling_.store(false);
  // Set before the work starts, so a later call returns at once instead of queueing the same rows
  // again.
  librarySynced_.store(true);

  auto& library = MyLibraryManager::sharedManager();
  for (const auto& type : kLibraryTypes) {
    const Value items = type.items(library);
    if (!Util::isNonEmptyArray(items)) continue;  // rows of removed items stay
    // With no rows of this type there is nothing to compare, so the whole list is added in one
    // block.
    if (libraryImageDB_.getImagesOfType(type.mediaType).empty()) {
      addEntryToImageDB(items);
      continue;
    }
    // If the library has a, b, c and the table has b, c, d, then a is fetched and added while d is
    // deleted. Ids in both keep their row and its state.
    const auto libraryIds = textsOf((library.*type.ids)());
    const auto cachedIds = libraryImageDB_.getMediaIDOfType(type.mediaType);
    if (const auto added = without(libraryIds, cachedIds); !added.empty()) {
      fetchFromMymusicAndAddIntoImageDB(added, type.mediaType);
    }
    if (const auto stale = without(cachedIds, libraryIds); !stale.empty()) deleteEntryFromImageDB(stale);
  }

  // Queued after the inserts and deletes above, so it sees their result. Both lists are read
  // before the first update. Rows left as downloading or failed become pending again, apart from
  // those getFailedImages holds back.
  libraryImageQueue_->async([db = &libraryImageDB_] {
    for (const Value& rows : {db->getDownloadingImages(), db->getFailedImages()}) {
      for (const auto& row : rows) db->updateImageLocalCache(row["id"].get<std::string>(), CacheState::Pending);
    }
  });

  const int status = AppDataState::getNetworkStatus();
  // Wi-Fi passes, and mobile data passes only when it is LTE. On another network the rows have
  // been brought up to date, but no timer is started.
  if (status != kReachableViaWiFi &&
      !(status == kReachableViaWWAN && AppDataState::getCurrentNetworkType() == kLteNetwork)) {
    return;
  }
  platform::DispatchQueue::main().async([this] {
    if (abortScheduling_.load()) return;  // cleared before the timer could start
    auto timer = platform::Timer::scheduled(kScheduleInterval, true,
                                            [this](platform::Timer&) { schedulePendingImageDownloads(); });
    std::shared_ptr<platform::Timer> previous;
    {
      std::lock_guard lock(timerMutex_);
      // The new timer takes the place of the old one under the lock, and the old one is stopped
      // after the lock is released. Without that stop two repeating timers could run side by side.
      previous = std::exchange(scheduleTimer_, std::move(timer));
    }
    if (previous) previous->invalidate();
  });
  schedulePendingImageDownloads();
}

void MyLibraryImageCachedManager::addEntryToImageDB(const Value& items) {
  // The items are copied into the block, since it runs after this call has returned.
  libraryImageQueue_->async([db = &libraryImageDB_, items] { db->addImageEntryToDB(items); });
}

void MyLibraryImageCachedManager::addSingleEntryToImageDB(const Value& item) {
  libraryImageQueue_->async([db = &libraryImageDB_, item] { db->storeToDB(item, MyLibraryImageCachedDB::kNoImage); });
}

void MyLibraryImageCachedManager::deleteEntryFromImageDB(const std::vector<std::string>& ids) {
  libraryImageQueue_->async([db = &libraryImageDB_, ids] { db->removeImages(ids); });
}

void MyLibraryImageCachedManager::fetchFromMymusicAndAddIntoImageDB(const std::vector<std::string>& ids,
                                                                    int mediaType) {
  auto& library = MyLibraryManager::sharedManager();
  for (const auto& id : ids) {
    std::optional<Value> item;
    switch (mediaType) {
      case MediaTypes::Song: item = library.getSingleSong(id); break;
      case MediaTypes::Album: item = library.getSingleAlbum(id); break;
      case MediaTypes::Playlist: item = library.getSinglePlaylist(id); break;
      case MediaTypes::Artist: item = library.getSingleArtist(id); break;
      case MediaTypes::Show: item = library.getSingleShow(id); break;
      // This continues the loop over the ids, so a type without a lookup adds nothing.
      default: continue;
    }
    // An id that the library no longer knows gives no item and is skipped.
    if (item) addSingleEntryToImageDB(*item);
  }
}

// ---- the pending-work timer

void MyLibraryImageCachedManager::schedulePendingImageDownloads() {
  // Being offline, logged out or cleared ends the timer from within its own tick. Only
  // fetchAndStoreMymusicImage starts a new one.
  if (AppDataState::getSingleton().isInOfflineMode() || !UserData::singleton().loggedIn() ||
      abortScheduling_.load()) {
    stopScheduleTimer();
  }
}

void MyLibraryImageCachedManager::stopScheduleTimer() {
  std::shared_ptr<platform::Timer> timer;
  {
    std::lock_guard lock(timerMutex_);
    // Moving the pointer out leaves scheduleTimer_ empty, so a second call finds nothing to stop.
    // The timer is invalidated after the lock is released, which keeps the timer's own code from
    // running under it.
    timer = std::move(scheduleTimer_);
  }
  if (timer) timer->invalidate();
}

bool MyLibraryImageCachedManager::isScheduled() const {
  std::lock_guard lock(timerMutex_);
  return scheduleTimer_ != nullptr && scheduleTimer_->isValid();
}

// ---- clearing

void MyLibraryImageCachedManager::clearWholeMyLibraryImageCache() {
  // The flag comes before the timer is stopped, because a block still waiting on the main queue
  // could otherwise start a new timer afterwards.
  abortScheduling_.store(true);
  stopScheduleTimer();
  // Waits behind the writes already queued, so an earlier insert cannot fill the table again after
  // the purge. It must not be called from that queue.
  libraryImageQueue_->sync([db = &libraryImageDB_] { db->purgeDB(); });
  purgeImageCache();
}

void MyLibraryImageCachedManager::purgeImageCache() {
  std::error_code ignored;
  // Empties the folder but keeps the folder itself, which later writes need. Errors are taken as
  // codes instead of exceptions: a missing folder ends the loop, and an entry that cannot be
  // removed does not stop the rest.
  for (std::filesystem::directory_iterator it(cacheFolder_, ignored), end; !ignored && it != end; it.increment(ignored)) {
    std::error_code each;
    std::filesystem::remove_all(it->path(), each);
  }
}

}  // namespace melvo
