#pragma once
// DownloadManager: the owner of song downloads, of their status notifications and of the
// switchable file log "melvoPLog.txt". No operation of this system starts a download
// (download() and tryDownload() do nothing), so the queue stays empty and isDownloadInProgress()
// is always false; the clean-up, status and session-bookkeeping paths are complete all the
// same. The log itself is written by foundation's one file-log writer (private file, redacted,
// bounded, locked), which the service layer also uses.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class ImageView;
class DispatchQueue;
}  // namespace platform

class DownloadManager {
 public:
  static constexpr const char* kStatusChangeNotification = "com.melvo.downloadmgr.downloadstatuschange";
  static constexpr const char* kSongDeletedNotification = "com.melvo.downloadmgr.songDeleted";
  static constexpr const char* kHighQualityKey = "downloadHighQuality";
  static constexpr const char* kSessionIdKey = "downloadsessionid";
  static constexpr const char* kSessionIdPrefix = "com.melvo.melvo.backgrounddl.";
  static constexpr const char* kDiskCacheFile = "defaultconfig";
  static constexpr const char* kSongBeingDownloadedKey = "songbeingdownloaded";
  static constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr const char* kLogDomain = "library.downloads";
  // The system's background-session completion handlers run this long after the session's
  // events are done.
  static constexpr double kCompletionHandlerDelay = 8.0;

  explicit DownloadManager(platform::World& world);

  static DownloadManager& DownloadManagerSingleton();

  // ---- the file log
  void enableLogging();
  // Switches the log off and deletes its file.
  void disableLogging();
  bool isLogEnabled() const;
  void writeToLogFile(const std::string& text);

  // ---- preferences and state
  bool downloadHighQuality() const;
  void setDownloadQuality(bool high);
  bool isDownloadInProgress() const;
  bool isAbortPending() const { return false; }

  // ---- downloads (none is ever started)
  void download(const Value& /*song*/) {}
  void tryDownload() {}
  void purgeAllSongs() {}

  // ---- queue and session clean-up
  void removeSongFromQueue(const std::string& songId);
  void abortDownloadForSong(const Value& song);
  void clearDownloadManager();
  void abortDownloadManager();
  void userLoggedout() { abortDownloadManager(); }

  // ---- progress and status
  void downloadError();
  void downloadComplete();
  // Posts the "success" status of the song on the main queue.
  void sendNotification(const Value& song);
  void deleteSong(const Value& song);
  void sendDeleteNotification(const std::string& songId);

  // ---- background session bookkeeping
  // The identifier of the background session: a new one only while no session was made since
  // start-up or the last abort; unless forceNew, one stored from an earlier run is reused.
  std::string backgroundSessionCreate(bool forceNew);
  std::string randomStringWithLength(int length);
  // A task of the session `sessionId` ended; with an error, a download of the current session
  // is marked failed, one of an older session is ignored.
  void taskDidComplete(const std::string& sessionId, bool withError);
  void addCompletionHandler(std::function<void()> handler, const std::string& sessionId);
  void didFinishEventsForBackgroundSession(const std::string& sessionId);
  void callCompletionHandlerForSession(const std::string& sessionId);

  // The queued songs, first to be downloaded first.
  Value downloadSongQueue() const;

  // ---- artwork of downloaded songs, kept beside their files so that the lock screen shows it
  // offline (the player reads it from Documents/ProImageCache by the store's "localimagepath")
  static constexpr const char* kArtworkFolder = "ProImageCache";
  static constexpr unsigned long kArtworkPixels = 500;
  // The file that keeps the artwork at `url`: the URL's SHA-1 with ".jpg", in the artwork folder.
  static std::filesystem::path getPermCacheFilePath(const std::string& url);
  // Whether a downloaded-song record names an artwork file that is there.
  static bool hasSavedArtwork(const Value& record);
  // Saves a downloaded song's 500-pixel artwork once: from the image loader (its caches, else
  // the network), written as JPEG off the main thread, then recorded in the downloaded-song
  // store on the main queue; a file already kept for the URL is only recorded. Main thread.
  void cacheImageOfSong(const Value& song);

 private:
  Value dequeue();
  void postStatus(const std::string& status, const std::string& songId);

  platform::World& world_;
  mutable std::mutex mutex_;
  Value downloadSongQueue_ = Value::array();
  bool downloadInProgress_ = false;
  bool highQuality_ = false;
  bool sessionSingletonFlag_ = true;
  std::string backgroundSession_;
  std::map<std::string, std::function<void()>> completionHandlerDictionary_;
  // Artwork loads under way, by song id (main thread only).
  std::map<std::string, std::shared_ptr<platform::ImageView>> artworkLoads_;
  std::shared_ptr<platform::DispatchQueue> imageCacheQueue_;
};

}  // namespace melvo
