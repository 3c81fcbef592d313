/*
 * Keeps a queue of songs, a quality preference, a background session identifier and the artwork
 * files of downloaded songs, and announces status changes through notifications. A failed task
 * enters at taskDidComplete(), which compares its session with the identifier in the user defaults
 * before downloadError() takes the front song off the queue, marks it failed and posts a status.
 * abortDownloadManager() empties the queue and replaces the session, so late errors of the old one
 * no longer match. One non-recursive mutex guards the queue, flags, identifier and completion
 * handlers, and is released before calling a method that locks it.
 */
#include "library/download_manager.h"

#include <filesystem>
#include <random>
#include <utility>

#include "content/song_util.h"
#include "foundation/diagnostics.h"
#include "foundation/disk_cache.h"
#include "foundation_ui/image_urls.h"
#include "library/cached_song_db.h"
#include "platform/crypto/digest.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/image_view.h"
#include "service/app_data.h"

namespace melvo {

namespace {
constexpr const char* kQualityYes = "yes";
constexpr const char* kQualityNo = "no";
constexpr const char* kPersistentLoggingOff = "disable";
constexpr int kArtworkJpegQuality = 100;
}  // namespace

DownloadManager::DownloadManager(platform::World& world) : world_(world) {
  auto& defaults = platform::UserDefaults::standard();
  const auto stored = defaults.string(kHighQualityKey);
  if (stored && !stored->empty()) {
    // Only the exact text "yes" means high quality; another non-empty text reads as false and
    // stays stored as it is. A missing or empty setting is written back as "no".
    highQuality_ = *stored == kQualityYes;
  } else {
    defaults.set(kHighQualityKey, kQualityNo);
    highQuality_ = false;
  }
}

DownloadManager& DownloadManager::DownloadManagerSingleton() {
  return platform::World::current().service<DownloadManager>();
}

// ---- the file log: the switch lives in the user defaults, which the log writer reads, so the
// manager and every other writer of the file always agree on it.

void DownloadManager::enableLogging() {
  platform::UserDefaults::standard().set(Util_n::kPersistentLoggingKey, Util_n::kPersistentLoggingOn);
}

void DownloadManager::disableLogging() {
  // The switch goes off before the file is removed, so a writer that checks it afterwards does not
  // make the file again. A file that is already gone is no error here.
  platform::UserDefaults::standard().set(Util_n::kPersistentLoggingKey, kPersistentLoggingOff);
  std::error_code ignored;
  std::filesystem::remove(world_.service<platform::Sandbox>().documents() / Util_n::kPersistentLogFile, ignored);
}

bool DownloadManager::isLogEnabled() const { return Util_n::isPersistentLogEnabled(); }

void DownloadManager::writeToLogFile(const std::string& text) { Util_n::writePersistentLog(text); }

// ---- preferences and state

bool DownloadManager::downloadHighQuality() const {
  std::lock_guard lock(mutex_);
  return highQuality_;
}

void DownloadManager::setDownloadQuality(bool high) {
  {
    std::lock_guard lock(mutex_);
    highQuality_ = high;
  }
  platform::UserDefaults::standard().set(kHighQualityKey, high ? kQualityYes : kQualityNo);
}

bool DownloadManager::isDownloadInProgress() const {
  std::lock_guard lock(mutex_);
  return downloadInProgress_;
}

Value DownloadManager::downloadSongQueue() const {
  std::lock_guard lock(mutex_);
  return downloadSongQueue_;
}

// ---- queue and session clean-up

Value DownloadManager::dequeue() {
  std::lock_guard lock(mutex_);
  // A null Value stands for an empty queue, which is how downloadError() knows there is no song to
  // mark.
  if (downloadSongQueue_.empty()) return Value();
  Value first = std::move(downloadSongQueue_[0]);
  downloadSongQueue_.erase(0);
  return first;
}

void DownloadManager::removeSongFromQueue(const std::string& songId) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < downloadSongQueue_.size(); ++i) {
    // Only the first match goes: removing "a" from [a, b, a] leaves [b, a]. Returning right after
    // the erase also means the shifted indexes are not walked.
    if (SongUtil::getIdForSong(downloadSongQueue_[i]) != songId) continue;
    downloadSongQueue_.erase(i);
    auto& app = AppData::getSingleton();
    // The count of requested songs follows the queue but is not lowered below zero; an id that is
    // not queued leaves it unchanged.
    if (app.requestedSongs() >= 1) app.setRequestedSongs(app.requestedSongs() - 1);
    platform::logDebug(kLogDomain, "removing song at index " + std::to_string(i) + " and songid " + songId);
    return;
  }
}

void DownloadManager::abortDownloadForSong(const Value& song) {
  if (!song.is_object() || song.empty()) return;
  const std::string songId = SongUtil::getIdForSong(song);
  removeSongFromQueue(songId);
  // The "failed" status is posted even when the song was not in the queue. By now
  // removeSongFromQueue() has released the mutex, so observers may call back into the manager.
  postStatus("failed", songId);
}

void DownloadManager::clearDownloadManager() {
  std::lock_guard lock(mutex_);
  downloadSongQueue_ = Value::array();
}

void DownloadManager::abortDownloadManager() {
  clearDownloadManager();
  Util::saveDataToDisk(kDiskCacheFile, kSongBeingDownloadedKey, static_cast<const Value*>(nullptr));
  {
    std::lock_guard lock(mutex_);
    // This must be set before the call below: with the flag false, backgroundSessionCreate()
    // returns the old identifier even when forceNew is true.
    sessionSingletonFlag_ = true;
  }
  const std::string session = backgroundSessionCreate(true);
  {
    std::lock_guard lock(mutex_);
    backgroundSession_ = session;
    downloadInProgress_ = false;
  }
  AppData::getSingleton().setIsDownloading(false);
  world_.notifications().post(kStatusChangeNotification, this);
}

// ---- progress and status

void DownloadManager::downloadError() {
  const Value song = dequeue();
  {
    std::lock_guard lock(mutex_);
    // Cleared before the null check, so an error with an empty queue still resets the state.
    downloadInProgress_ = false;
  }
  if (song.is_null()) return;  // nothing was being downloaded: nothing to mark or announce
  world_.service<CachedSongDB>().updateCacheState(SongUtil::getIdForSong(song), CacheState::Failed);
  sendNotification(song);
  tryDownload();
}

void DownloadManager::downloadComplete() { dequeue(); }

void DownloadManager::postStatus(const std::string& status, const std::string& songId) {
  world_.notifications().post(kStatusChangeNotification, this, Value{{"status", status}, {"songid", songId}});
}

void DownloadManager::sendNotification(const Value& song) {
  const std::string songId = SongUtil::getIdForSong(song);
  // Only the id is captured, so the post does not depend on the caller's song still existing when
  // the main queue runs it.
  platform::DispatchQueue::main().async([this, songId] { postStatus("success", songId); });
}

void DownloadManager::deleteSong(const Value& song) { sendDeleteNotification(SongUtil::getIdForSong(song)); }

void DownloadManager::sendDeleteNotification(const std::string& songId) {
  world_.notifications().post(kSongDeletedNotification, this, Value{{"status", "deleted"}, {"songid", songId}});
}

// ---- background session bookkeeping

std::string DownloadManager::randomStringWithLength(int length) {
  static thread_local std::mt19937 engine{std::random_device{}()};
  const std::string letters = kLetters;
  // Both bounds are inclusive, hence the minus one: the 62 letters and digits give indexes 0 to
  // 61. The engine is seeded once per thread and needs no lock; a length of zero or less gives an
  // empty string.
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string out;
  for (int i = 0; i < length; ++i) out += letters[pick(engine)];
  return out;
}

std::string DownloadManager::backgroundSessionCreate(bool forceNew) {
  {
    std::lock_guard lock(mutex_);
    if (!sessionSingletonFlag_) return backgroundSession_;
    // The flag is tested and cleared under one lock, so of several simultaneous callers just one
    // goes on to choose an identifier. The user defaults are then used without holding the mutex.
    sessionSingletonFlag_ = false;
  }
  std::string identifier = kSessionIdPrefix + randomStringWithLength(4);
  auto& defaults = platform::UserDefaults::standard();
  if (!forceNew) {
    if (auto stored = defaults.string(kSessionIdKey); stored && !stored->empty()) identifier = *stored;
  }
  defaults.set(kSessionIdKey, identifier);
  defaults.synchronize();
  std::lock_guard lock(mutex_);
  backgroundSession_ = identifier;
  return identifier;
}

void DownloadManager::taskDidComplete(const std::string& sessionId, bool withError) {
  if (!withError) return;
  platform::logDebug(kLogDomain, "didcompleteWithError Conf = " + sessionId);
  // The comparison uses the stored identifier, which backgroundSessionCreate() writes. With
  // "...x1Y2" stored after an abort, an error from "...aB3c" returns early and leaves the queue
  // alone.
  const auto stored = platform::UserDefaults::standard().string(kSessionIdKey);
  if (!stored) {
    platform::logDebug(kLogDomain, "storedSessionId = nil returning");
    return;
  }
  if (*stored != sessionId) {
    platform::logDebug(kLogDomain, "calledSessionId=" + sessionId + " and storedSessionId=" + *stored +
                                       " Not equal returning");
    return;
  }
  platform::logDebug(kLogDomain, "didcompletewithError downloadInprogress set to NO");
  downloadError();
}

void DownloadManager::addCompletionHandler(std::function<void()> handler, const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  if (completionHandlerDictionary_.count(sessionId) != 0) {
    platform::logWarning(kLogDomain, "Got multiple handlers for a single session identifier: " + sessionId);
  }
  // A second handler for the same session replaces the first, which is then not called; the
  // warning above is the only trace of it.
  completionHandlerDictionary_[sessionId] = std::move(handler);
}

void DownloadManager::didFinishEventsForBackgroundSession(const std::string& sessionId) {
  platform::logDebug(kLogDomain, "Background URL session " + sessionId + " finished events");
  if (!sessionId.empty()) callCompletionHandlerForSession(sessionId);
}

void DownloadManager::callCompletionHandlerForSession(const std::string& sessionId) {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = completionHandlerDictionary_.find(sessionId);
    if (it == completionHandlerDictionary_.end()) {
      platform::logDebug(kLogDomain, "couldnt find handler for " + sessionId);
      return;
    }
    // Moving the handler out and erasing its entry under the lock makes each registration run at
    // most once: a repeated call for the session finds nothing. The handler itself runs later
    // without the mutex, so it may use the manager.
    handler = std::move(it->second);
    completionHandlerDictionary_.erase(it);
  }
  platform::DispatchQueue::main().after(platform::Duration::seconds(kCompletionHandlerDelay), [handler = std::move(handler)] {
    if (handler) handler();
  });
}

// ---- artwork of downloaded songs

std::filesystem::path DownloadManager::getPermCacheFilePath(const std::string& url) {
  // Hashing gives a fixed-length name without the slashes and query marks of a URL. The same URL
  // gives the same file, so songs that share an artwork URL share one file.
  return platform::Sandbox::current().documents() / kArtworkFolder / (platform::crypto::sha1Hex(url) + ".jpg");
}

bool DownloadManager::hasSavedArtwork(const Value& record) {
  const std::string name = SongUtil::getLocalImagePathForSong(record);
  if (name.empty() || name == CachedSongDB::kNoLocalImage) return false;
  const auto path = platform::Sandbox::fileIn(platform::Sandbox::current().documents() / kArtworkFolder, name);
  // With an error code the check does not throw; a path that cannot be examined counts as no
  // artwork.
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

void DownloadManager::cacheImageOfSong(const Value& song) {
  const std::string songId = SongUtil::getIdForSong(song);
  const std::string url = Util::getImageSize(kArtworkPixels, std::string_view(MediaUtil::getImageForMedia(song)));
  // An id already in artworkLoads_ has a load under way, so a second call for it returns without
  // another request.
  if (songId.empty() || url.empty() || artworkLoads_.count(songId) != 0) return;
  // The path comes from the URL after resizing, so a file counts as kept only for the 500-pixel
  // address.
  const std::filesystem::path path = getPermCacheFilePath(url);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    world_.service<CachedSongDB>().updateImageLocalCache(songId, path.string());
    return;
  }
  auto view = platform::ImageView::create();
  // The map holds a reference to the view while the load runs. The entry is made before
  // setImage(), so the completion finds it to erase however soon it is called.
  artworkLoads_[songId] = view;
  if (!imageCacheQueue_) imageCacheQueue_ = platform::DispatchQueue::serial("com.melvo.downloadmgr.imagecache");
  platform::ImageLoader::shared().setImage(
      view, url, nullptr,
      [this, songId, path](const platform::ImageLoadResult& result) {
        // Erased before the result is looked at, so a failed load does not block a later attempt
        // for the same song.
        artworkLoads_.erase(songId);
        if (!result.image) {
          platform::logDebug(kLogDomain, "the artwork of downloaded song " + songId + " could not be loaded");
          return;
        }
        imageCacheQueue_->async([this, songId, path, image = result.image] {
          const std::vector<uint8_t> jpeg = platform::ImageCodec::encodeJPEG(*image, kArtworkJpegQuality);
          // An empty encoding counts as a failure and writes nothing. The atomic write keeps a
          // half-written picture from appearing at the path, where the next call would take it for
          // a finished file.
          const bool written =
              !jpeg.empty() && platform::storage::writeFileAtomically(
                  path, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
          if (!written) {
            platform::logWarning(kLogDomain, "the artwork of downloaded song " + songId + " could not be saved");
            return;
          }
          // The store learns of the path only after the write succeeded, so it is not pointed at a
          // file that failed to save.
          platform::DispatchQueue::main().async(
              [this, songId, path] { world_.service<CachedSongDB>().updateImageLocalCache(songId, path.string()); });
        });
      },
      false);
}

}  // namespace melvo
