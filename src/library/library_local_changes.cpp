// MyLibraryManager: local changes of the library and the pending batch of the artists and albums
// that added songs and videos bring along.
#include <string>
#include <vector>

#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "library/library_db.h"
#include "library/library_manager.h"
#include "library/my_library_sync_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/notification_center.h"
#include "platform/storage/user_defaults.h"

namespace melvo {

namespace {

// Adds and removes songs, videos, albums and playlists in the library, and collects the artists
// and albums that added media bring along. An add first asks which of those are already stored,
// then merges the answers into one shared batch under batchMutex_, then hands the media to the
// database. Outside a sync the batch is flushed right after each add of songs or videos; during a
// sync it grows until syncUpdate sees an end status. resetSyncData_ marks the batch as closed, so
// the next collect starts an empty one. Removals wait for the library queue before the albums are
// looked at.
constexpr const char* kEpisodeType = "episode";

bool containsText(const Value& list, const std::string& text) {
  for (const Value& v : list) {
    if (v.is_string() && v.get_ref<const std::string&>() == text) return true;
  }
  return false;
}

// Episodes and items whose rights make them unavailable are never stored.
bool storable(const Value& item) {
  return SongUtil::getSongType(item) != kEpisodeType && SongUtil::isSongAvailable(item);
}

Value idEntry(const std::string& id, const char* type) { return Value{{"id", id}, {"type", type}}; }

}  // namespace

// True means the current batch was flushed or dropped: a flush then writes nothing, and the next
// collect replaces the batch.
bool MyLibraryManager::resetSyncData() const {
  std::lock_guard lock(batchMutex_);
  return resetSyncData_;
}

void MyLibraryManager::enqueue(std::function<void()> task) { libraryQueue_->async(std::move(task)); }

// Has to run before the item itself is written, so that the answers describe the library without
// it. An album without an id is never looked up, and collect skips it.
MyLibraryManager::ItemBookkeeping MyLibraryManager::bookkeepingFor(const Value& item) {
  ItemBookkeeping found;
  found.newArtists = checkArtistIds(SongUtil::getPrimaryArtistsForSong(item), item);
  found.album = SongUtil::getAlbumDetailsForSong(item);
  found.albumId = AlbumUtil::getIdForAlbum(found.album);
  if (!found.albumId.empty()) found.albumStored = checkIfAlbumExists(found.albumId);
  return found;
}

// The existence questions are asked before the batch is locked, so no caller holds the batch
// while it waits for the facade's queue.
void MyLibraryManager::collect(const std::vector<ItemBookkeeping>& found) {
  std::lock_guard lock(batchMutex_);
  if (resetSyncData_) {
    resetSyncData_ = false;
    batch_ = PendingBatch{};
  }
  for (const ItemBookkeeping& item : found) {
    for (const Value& artist : item.newArtists) {
      const std::string id = ArtistUtil::getIdForArtist(artist);
      // Counts are kept as strings by artist id, while the artist record is queued only once.
      // Three new songs of one artist in a batch give "1", "2", "3" and a single entry in
      // batch_.artists.
      const Value* count = Util::get(batch_.countsByArtist, id);
      if (Util::isNonEmptyString(count)) {
        batch_.countsByArtist[id] = std::to_string(static_cast<int>(Util_n::intFrom(count)) + 1);
      } else {
        batch_.countsByArtist[id] = "1";
        batch_.artists.push_back(artist);
      }
    }
    if (!item.albumId.empty() && !containsText(batch_.albumIds, item.albumId)) {
      // The id is noted even when the album is already stored, so later items of the same album
      // stop at the check above; only an album without a row is queued for writing.
      batch_.albumIds.push_back(item.albumId);
      if (!item.albumStored) batch_.albums.push_back(item.album);
    }
  }
}

void MyLibraryManager::addSongsToLibrary(const Value& items, bool explicitAction) {
  if (!Util::isNonEmptyArray(items)) return;
  Value songs = Value::array();
  Value videos = Value::array();
  std::vector<ItemBookkeeping> found;
  for (const Value& item : items) {
    if (!storable(item)) continue;
    const bool video = MediaUtil_n::mediaType(item) == MediaTypes::Video;
    if (video) videos.push_back(item);
    // A Dolby video was put in the list above and is still stored, but brings no artist or album
    // along. A Dolby song is dropped entirely, because this comes before the songs list is filled.
    if (MediaUtil_n::hasDolbyContent(item)) continue;
    if (!video) songs.push_back(item);
    found.push_back(bookkeepingFor(item));
  }
  collect(found);
  write([songs, explicitAction](MyLibraryDB& db) { db.addSongsToDB(songs, explicitAction); });
  write([videos, explicitAction](MyLibraryDB& db) { db.addVideosToDB(videos, explicitAction); });
  // During a sync the artists and albums stay in the batch, so that they are written once at its
  // end and not after each group of songs.
  if (!isSyncing_) addPendingArtistsAndAlbumsToLibrary(false);
}

void MyLibraryManager::addVideosToLibrary(const Value& videos, bool explicitAction) {
  if (!Util::isNonEmptyArray(videos)) return;
  Value kept = Value::array();
  std::vector<ItemBookkeeping> found;
  for (const Value& item : videos) {
    if (!storable(item)) continue;
    kept.push_back(item);
    found.push_back(bookkeepingFor(item));
  }
  collect(found);
  write([kept, explicitAction](MyLibraryDB& db) { db.addVideosToDB(kept, explicitAction); });
  if (!isSyncing_) addPendingArtistsAndAlbumsToLibrary(false);
}

void MyLibraryManager::removeMediaFromLibrary(const Value& items, bool explicitAction, bool videos) {
  Value artistIds = Value::array();
  Value albumIds = Value::array();
  if (items.is_array()) {
    for (const Value& item : items) {
      // Artist ids keep their repeats, one per item that names the artist, while album ids are
      // gathered once. Two songs of one artist and one album give two artist ids and one album id.
      for (const Value& id : SongUtil::getPrimaryArtistIdsForSongTypeArray(item)) artistIds.push_back(id);
      const std::string albumId = SongUtil::getAlbumIdForSong(item);
      if (!containsText(albumIds, albumId)) albumIds.push_back(albumId);
    }
  }
  removeArtistsFromLibrary(artistIds, false);
  // The call waits until the rows are gone, so the album step below runs against a library that no
  // longer holds these items.
  libraryQueue_->sync([&] {
    if (videos) {
      libraryDB_.removeVideosFromDB(items, explicitAction);
    } else {
      libraryDB_.removeSongsFromDB(items, explicitAction);
    }
  });
  deleteAlbumsIfNecessary(albumIds);
}

void MyLibraryManager::removeSongsFromLibrary(const Value& songs, bool explicitAction) {
  removeMediaFromLibrary(songs, explicitAction, false);
}

void MyLibraryManager::removeVideosFromLibrary(const Value& videos, bool explicitAction) {
  removeMediaFromLibrary(videos, explicitAction, true);
}

// Works from the id alone, so only the song's row is removed; artists and albums are left as they
// are. getAndRemoveSongsFromLibrary handles those too, as it reads the full records first.
void MyLibraryManager::removeSongFromLibrary(const std::string& songId, bool explicitAction) {
  const Value entries = Value::array({idEntry(songId, "song")});
  libraryQueue_->sync([&] { libraryDB_.removeSongsFromDB(entries, explicitAction); });
}

void MyLibraryManager::removeVideoFromLibrary(const std::string& videoId, bool explicitAction) {
  const Value entries = Value::array({idEntry(videoId, "video")});
  libraryQueue_->sync([&] { libraryDB_.removeVideosFromDB(entries, explicitAction); });
}

void MyLibraryManager::getAndRemoveSongsFromLibrary(const Value& ids, bool explicitAction) {
  if (!ids.is_array()) return;
  Value songs = Value::array();
  for (const Value& id : ids) {
    if (!id.is_string()) continue;
    // The stored record is needed because the removal takes the artist and album ids from it. Ids
    // without a record are skipped.
    std::optional<Value> song = getSingleSong(id.get<std::string>());
    if (song && Util::isNonEmptyDictionary(*song)) songs.push_back(*song);
  }
  if (!songs.empty()) removeSongsFromLibrary(songs, explicitAction);
}

void MyLibraryManager::getAndRemoveVideosFromLibrary(const Value& ids, bool explicitAction) {
  if (!ids.is_array()) return;
  Value videos = Value::array();
  for (const Value& id : ids) {
    if (!id.is_string()) continue;
    std::optional<Value> video = getSingleMedia(id.get<std::string>(), MediaTypes::Video);
    if (video && Util::isNonEmptyDictionary(*video)) videos.push_back(*video);
  }
  if (!videos.empty()) removeVideosFromLibrary(videos, explicitAction);
}

void MyLibraryManager::addAlbumToLibrary(const Value& album) {
  // An album without songs makes this call return at once, and the album itself is still added
  // below.
  addSongsToLibrary(AlbumUtil::getSongsForAlbum(album), false);
  addAlbumOnly(album);
}

void MyLibraryManager::removeAlbumFromLibrary(const Value& album) {
  Value songs = getSongsOfAlbum(AlbumUtil::getIdForAlbum(album));
  // With songs present, the album is left to the album step of the song removal; only an album
  // with no stored songs is removed directly.
  if (Util::isNonEmptyArray(songs)) {
    removeSongsFromLibrary(songs, false);
  } else {
    removeOnlyAlbumFromLibrary(album);
  }
}

void MyLibraryManager::addPlaylistToLibrary(const Value& playlist, const Value& songs) {
  addSongsToLibrary(songs, false);
  write([playlist](MyLibraryDB& db) { db.insertOrUpdatePlaylistToDB(playlist); });
}

void MyLibraryManager::addPendingArtistsAndAlbumsToLibrary(bool explicitAction) {
  PendingBatch flushed;
  {
    std::lock_guard lock(batchMutex_);
    // No batch is open, so there is nothing to write and only the sync flag is cleared.
    if (resetSyncData_) {
      isSyncing_ = false;
      return;
    }
    // The batch is copied and marked closed under one lock, so a second flush cannot write it
    // again. Its contents stay in batch_ until the next collect replaces them.
    resetSyncData_ = true;
    flushed = batch_;
  }
  // One count for each of the two writes below, queued ahead of them. The artist write takes it
  // from 2 to 1, the album write from 1 to 0, which ends the sync.
  if (isSyncing_) enqueue([this] { pendingItemsCount_ = 2; });
  write([this, artists = flushed.artists, counts = flushed.countsByArtist, explicitAction](MyLibraryDB& db) {
    // The pointer refers to the closure's own copy of the counts, which lives as long as the call.
    db.addArtistsToDB(artists, explicitAction, &counts);
    removePendingItemsCount();
  });
  write([this, albums = flushed.albums, explicitAction](MyLibraryDB& db) {
    db.addAlbumsToDB(albums, explicitAction);
    removePendingItemsCount();
  });
}

void MyLibraryManager::removePendingItemsCount() {
  // Flushes outside a sync do not set the counter, so after a finished sync their calls find 0 and
  // stop here without reporting another completion.
  if (pendingItemsCount_ < 1) return;
  if (--pendingItemsCount_ > 0) return;
  // The sync is over before it is completed: the one-time album rebuild that completion starts
  // runs only outside a sync.
  isSyncing_ = false;
  MyLibrarySyncManager::sharedManager().syncCompleted();
}

void MyLibraryManager::dropHeldBackSyncItems() {
  std::lock_guard lock(batchMutex_);
  batch_ = PendingBatch{};
  // Marks the emptied batch as closed, so that a flush arriving afterwards writes nothing.
  resetSyncData_ = true;
}

void MyLibraryManager::syncUpdate(const platform::Notification& notification) {
  const Value* status = Util::get(notification.userInfo, MyLibrarySyncManager::kStatusKey);
  if (!Util::isNonEmptyString(status)) return;
  const std::string& text = status->get_ref<const std::string&>();
  // A failed sync flushes as well, because the songs it delivered were already handed to the
  // database and their artists and albums would otherwise be missing. Any other non-empty status
  // counts as a running sync.
  if (text == MyLibrarySyncManager::kStatusSuccess || text == MyLibrarySyncManager::kStatusFailed) {
    addPendingArtistsAndAlbumsToLibrary(false);
  } else {
    isSyncing_ = true;
  }
}

void MyLibraryManager::updateAlbumDBOnLaunch() {
  {
    std::lock_guard lock(batchMutex_);
    // Runs only when no sync is going on and no batch is open, since the rebuild takes over the
    // shared batch and would otherwise discard collected items.
    if (isSyncing_ || !resetSyncData_) return;
    resetSyncData_ = false;
    batch_ = PendingBatch{};
  }
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.exists(kAlbumDBUpdatedKey) && defaults.boolean(kAlbumDBUpdatedKey)) return;
  write([this](MyLibraryDB& db) {
    const SharedRecords songs = db.getSongsFromDB();
    // With no songs the key stays unset, so the rebuild is not recorded as done.
    if (songs.empty()) return;
    Value albums;
    {
      std::lock_guard lock(batchMutex_);
      for (const auto& record : songs) {
        const Value& song = *record;
        if (!storable(song) || MediaUtil_n::hasDolbyContent(song)) continue;
        Value album = SongUtil::getAlbumDetailsForSong(song);
        // The existence check goes straight to the database object passed in, so holding the batch
        // lock here does not mean waiting for the facade's queue.
        const std::string id = AlbumUtil::getIdForAlbum(album);
        // An album row that exists keeps its explicit mark: the rebuild only adds missing rows.
        if (id.empty() || containsText(batch_.albumIds, id) || db.checkIfAlbumExistsInDB(id)) continue;
        batch_.albumIds.push_back(id);
        batch_.albums.push_back(std::move(album));
      }
      albums = batch_.albums;
    }
    db.addAlbumsToDB(albums, false);
    platform::UserDefaults::standard().set(kAlbumDBUpdatedKey, true);
    // Closes the batch again only after the albums were handed to the database and the key was
    // set.
    platform::DispatchQueue::main().async([this] {
      std::lock_guard lock(batchMutex_);
      resetSyncData_ = true;
    });
  });
}

}  // namespace melvo
