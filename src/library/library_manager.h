#pragma once
// MyLibraryManager: the one door through which the rest of the system reads and changes the
// user's library. Every store call runs on the facade's serial queue
// ("com.melvo.myLibraryQueue"), so the store sees one caller at a time and a read queued behind
// writes sees them:
//  - synchronous reads wait for the queue and return the store's answer (never call one from
//    a task already running on the queue: that is caught and aborts);
//  - asynchronous reads call their handler on the queue itself (a nil handler is skipped);
//  - plain writes are queued and return at once.
// The store posts "com.melvo.mylibrary.Updated" for its own writes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "library/library_records.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
struct Notification;
}  // namespace platform

class MyLibraryDB;

class MyLibraryManager {
 public:
  static constexpr const char* kQueueLabel = "com.melvo.myLibraryQueue";
  static constexpr const char* kAutoDownloadKey = "MyLibraryAutoDownloadSongs";
  static constexpr const char* kDownloadingAllToast = "Downloading all content.";

  explicit MyLibraryManager(platform::World& world);
  ~MyLibraryManager();
  MyLibraryManager(const MyLibraryManager&) = delete;
  MyLibraryManager& operator=(const MyLibraryManager&) = delete;

  static MyLibraryManager& sharedManager();

  // Waits until every call queued so far has run (tests, shutdown).
  void flush();
  // Whether the caller is a task running on the facade's queue.
  bool onQueue() const;

  // ---- synchronous reads (MediaType for the Media operations, LibraryEntityType otherwise)
  std::int64_t getMediaCount(int mediaType);
  Value getAllMedia(int mediaType);
  std::optional<Value> getSingleMedia(const std::string& id, int mediaType);
  std::uint64_t getMediaCountForAlbum(const std::string& albumId, int mediaType);
  // nullopt for a type that is not stored.
  std::optional<Value> getNextMedia(const std::optional<std::string>& after, int mediaType);
  std::optional<Value> getNextMedia(const std::optional<std::string>& after, const std::optional<std::string>& till,
                                    int mediaType);
  Value getAllMediaIdsFor(int mediaType);
  Value getMediaFromIds(const Value& ids, int mediaType);
  std::int64_t getSongCount();
  // Every song, the store's own records shared (never changed once handed out): in table order
  // the first time, by title after (see MyLibraryDB::getSongsFromDB).
  SharedRecords getAllSongs();
  std::optional<Value> getSingleSong(const std::string& songId);
  std::uint64_t getSongsCountForAlbum(const std::string& albumId);
  Value getNextSongs(const std::optional<std::string>& after);
  Value getNextSongs(const std::optional<std::string>& after, const std::optional<std::string>& till);
  Value getAllSongIds();
  Value getSongsFromIds(const Value& ids);
  Value getFilteredItemsWithSearchString(const std::string& text, int entityType);
  Value getSongsOfAlbum(const std::string& albumId);
  Value getUnAvailableSongFromLibrary(const Value& songs);
  Value getSongCountGroupedByIndices();
  Value getMediaCountGroupedByIndices(int mediaType);
  Value getMediasFromIndex(int offset, int mediaType);
  Value getAllArtists();
  std::optional<Value> getSingleArtist(const std::string& artistId);
  Value getAlbumCountGroupedByIndices();
  Value checkArtistIds(const Value& artists, const Value& song);
  Value getAllAlbums();
  std::optional<Value> getSingleAlbum(const std::string& albumId);
  bool checkIfAlbumExists(const std::string& albumId);
  Value getSongsForArtist(const std::string& artistId);
  Value getArtistCountGroupedByIndices();
  Value getAllShow();
  std::optional<Value> getSingleShow(const std::string& showId);
  Value getShowCountGroupedByIndices();
  Value getAllPlaylist();
  // The rows getAllPlaylist answers, handed to `handler` on the facade's queue behind every call
  // queued before; on a task of the queue itself, at once.
  void getAllPlaylistAsync(std::function<void(Value playlists)> handler);
  std::optional<Value> getSinglePlaylist(const std::string& playlistId);
  Value getIdsforSongs();
  Value getIdsforPlaylists();
  Value getIdsforAlbums();
  Value getIdsforArtists();
  Value getIdsforShows();
  Value getExplicitIdsforAlbums();
  Value getExplicitIdsforArtists();
  Value getPlaylistsForSync();
  std::int64_t getCountforSongs();
  std::int64_t getCountforPlaylists();
  std::int64_t getCountforAlbums();
  std::int64_t getCountforArtists();
  std::int64_t getCountforShows();
  Value fetchIndexforType(int entityType);
  bool checkIfEntityExists(const std::string& id);

  // ---- asynchronous reads: the handler runs on the facade's queue
  void getAllMediaIdsAsyncfor(int mediaType, std::function<void(const Value& ids)> handler);
  void getAllSongIdsAsync(std::function<void(const Value& ids)> handler);
  void getAsyncCountForEntity(int entityType, std::function<void(std::int64_t count)> completion);

  // ---- plain writes: queued, no result
  void updateSongToDB(const Value& song);
  // Changes the stored song (when there is one) as `change` says, read and written in one step
  // on the facade's queue.
  void mergeIntoSong(const std::string& songId, std::function<void(Value&)> change);
  void deleteAlbumsIfNecessary(const Value& albumIds);
  void addArtistsToLibrary(const Value& artists, bool explicitAction);
  void removeArtistsFromLibrary(const Value& artistIds, bool explicitAction);
  // An album item or an album id.
  void removeOnlyAlbumFromLibrary(const Value& albumOrId);
  void addAlbumOnly(const Value& album);
  void addShowsToLibrary(const Value& shows);
  // A show, a show id, or {id, type}.
  void removeShowFromLibrary(const Value& showOrId);
  void addPlaylistsToLibrary(const Value& playlists);
  // A playlist, a playlist id, or {id, type}.
  void removePlaylistFromLibrary(const Value& playlistOrId);
  void updateSongToPlaylistInLibrary(const Value& playlist);
  void updatePlaylistPlayedTimestamp(const Value& playlist);
  // Empties the library; waits for it.
  void clearWholeMyLibrary();

  // ---- auto-download switch
  bool getAutoDownloadStatus() const { return autoDownloadEnabled_; }
  void setAutoDownloadStatus(bool enabled, std::function<void(bool)> completion);
  // Where library songs are handed to downloading; downloads of the whole library are not
  // part of this system, so nothing happens. Songs come as items or as the library's own
  // records (the whole library when the switch goes on).
  void cacheSongsOfMyLibrary(const Value& songs);
  void cacheSongsOfMyLibrary(const SharedRecords& songs);

  // The first playlist whose more_info.isFY is true (boolean or the text "true"), else {}.
  Value getForYouPlaylist();

  // ---- local changes with the artists and albums they bring along (library_local_changes.cpp)
  // Songs and videos are written at once; the artists and albums they bring are collected in a
  // pending batch that is written at once too, or, while the library sync fetches, when the
  // sync ends (then `MyLibrarySyncManager::syncCompleted` follows the batch's two writes).
  static constexpr const char* kAlbumDBUpdatedKey = "albumDBUpdated";
  void addSongsToLibrary(const Value& items, bool explicitAction);
  void addVideosToLibrary(const Value& videos, bool explicitAction);
  // Pass items that are in the library: the artist and album upkeep is computed from them.
  void removeSongsFromLibrary(const Value& songs, bool explicitAction);
  void removeVideosFromLibrary(const Value& videos, bool explicitAction);
  // The one row only, no artist or album upkeep; waits for the store.
  void removeSongFromLibrary(const std::string& songId, bool explicitAction);
  void removeVideoFromLibrary(const std::string& videoId, bool explicitAction);
  void getAndRemoveSongsFromLibrary(const Value& ids, bool explicitAction);
  void getAndRemoveVideosFromLibrary(const Value& ids, bool explicitAction);
  void addAlbumToLibrary(const Value& album);
  void removeAlbumFromLibrary(const Value& album);
  void addPlaylistToLibrary(const Value& playlist, const Value& songs);
  void addPendingArtistsAndAlbumsToLibrary(bool explicitAction);
  // Runs on the facade's queue.
  void removePendingItemsCount();
  // The observer of "com.melvo.mylibrary.syncManager".
  void syncUpdate(const platform::Notification& notification);
  void updateAlbumDBOnLaunch();
  // Forgets the artists and albums held back for a sync that was reset (log-out): the sync's
  // end then only leaves the syncing mode.
  void dropHeldBackSyncItems();
  bool isSyncing() const { return isSyncing_.load(); }
  // Nothing collected since the last flush (tests, diagnostics).
  bool resetSyncData() const;
  // Runs the task on the facade's queue after everything queued before it.
  void enqueue(std::function<void()> task);
  // While one lives on a thread, the writes that thread asks for are made only if
  // `stillCurrent` holds when the facade's queue makes them: the check and the write are one
  // step on the store's queue (the library sync's writes end with their run, so none lands
  // after a log-out cleared the library).
  class WritesWhile {
   public:
    explicit WritesWhile(std::function<bool()> stillCurrent);
    ~WritesWhile();
    WritesWhile(const WritesWhile&) = delete;
    WritesWhile& operator=(const WritesWhile&) = delete;

   private:
    std::function<bool()> previous_;
  };

  // ---- changes at the service, mirrored locally once accepted (library_server_actions.cpp)
  static constexpr const char* kStatusKey = "status";
  static constexpr const char* kTypeKey = "type";
  static constexpr const char* kTypeIdsKey = "typeIDs";
  static constexpr const char* kStatusAdded = "added";
  static constexpr const char* kStatusRemoved = "removed";
  static constexpr const char* kTypeSongs = "songs";
  static constexpr const char* kTypeVideo = "video";
  static constexpr const char* kTypeAlbum = "album";
  static constexpr const char* kFollowUpdateNotification = "com.melvo.socialmanager.followupdate";
  static constexpr const char* kActionFailedToast = "Oops, something went wrong. Please try again later.";
  void addSongsToUserLibrary(const Value& songs);
  void removeSongsFromUserLibrary(const Value& songs);
  void addVideosToUserLibrary(const Value& videos);
  void removeVideosFromUserLibrary(const Value& videos);
  void addAlbumToUserLibrary(const Value& album);
  void removeAlbumFromUserLibrary(const Value& album);
  void removeOnlyAlbumFromUserLibrary(const Value& albumIds);
  void fetchandUpdateSongs(const std::string& ids);
  void fetchandUpdateVideo(const std::string& ids);
  void fetchandUpdateAlbum(const std::string& ids);
  void fetchandUpdatePlaylist(const std::string& ids);
  void fetchandUpdateEntity(const std::string& id, const std::string& typeText);
  void removeEntityFromLibrary(const std::string& id, const std::string& typeText);
  void addSongsFromPlaylistToLibrary(const Value& playlist);
  void followShow(const Value& episodes);
  void followSuccess(const Value& reply, const std::string& typeText, const Value& ids);

 private:
  struct PendingBatch {
    Value countsByArtist = Value::object();  // artist id -> count as decimal text
    Value artists = Value::array();
    Value albumIds = Value::array();
    Value albums = Value::array();
  };
  // What an item brings to the batch, found before the batch is touched.
  struct ItemBookkeeping {
    Value newArtists = Value::array();
    std::string albumId;
    Value album;
    bool albumStored = true;
  };
  ItemBookkeeping bookkeepingFor(const Value& item);
  void collect(const std::vector<ItemBookkeeping>& found);
  void removeMediaFromLibrary(const Value& items, bool explicitAction, bool videos);
  void getDetails(const std::string& typeText, const std::string& ids, std::function<void(const Value&)> store);
  void storeDetails(int mediaType, const Value& reply);
  void postLibraryUpdate(const char* status, const char* type, const std::string* typeIds);

  template <class R, class F>
  R readSync(F&& read);
  void write(std::function<void(MyLibraryDB&)> work);

  // How long the library stays unchanged before its last good copy is taken.
  static constexpr double kLastGoodCopyQuietSeconds = 5.0;
  void scheduleLastGoodCopy(std::uint64_t seen);

  MyLibraryDB& libraryDB_;
  std::shared_ptr<platform::DispatchQueue> libraryQueue_;
  std::atomic<bool> lastGoodCopyScheduled_{false};
  platform::Liveness liveness_;
  bool autoDownloadEnabled_ = false;

  // The pending batch and its flushed flag, shared by callers on several threads.
  mutable std::mutex batchMutex_;
  PendingBatch batch_;
  bool resetSyncData_ = true;
  std::atomic<bool> isSyncing_{false};
  // Only touched on the facade's queue.
  int pendingItemsCount_ = 0;
  std::shared_ptr<void> syncObserver_;
};

}  // namespace melvo
