/*
 * Puts one serial queue in front of the library store, so reads and changes from different threads
 * reach it one after another in the order they were queued. Reads run a small task through
 * readSync and block until it has filled the result; changes and most handler-based reads go
 * through write, which queues a task and returns. Changes the store reports start a delayed check
 * that bounces between the main loop and the queue until the store is quiet, then takes its last
 * good copy. The auto-download switch sits beside this, in a member and in the user defaults.
 */
#include "library/library_manager.h"

#include "content/playlist_util.h"
#include "foundation/value_guards.h"
#include "library/library_db.h"
#include "library/my_library_sync_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "service/user_data.h"

namespace melvo {

namespace {

// Reads more_info.isFY in any of three forms: the boolean true, a number equal to 1, or exactly
// the text "true". So 1 and 1.0 count, while 2, "1" and "True" do not. A missing more_info or flag
// answers false.
bool isForYou(const Value& playlist) {
  const Value* flag = Util::get(Util::get(playlist, "more_info"), "isFY");
  if (flag == nullptr) return false;
  if (flag->is_boolean()) return flag->get<bool>();
  if (flag->is_number()) return flag->get<double>() == 1;
  return flag->is_string() && flag->get_ref<const std::string&>() == "true";
}

}  // namespace

MyLibraryManager::MyLibraryManager(platform::World& world)
    : libraryDB_(world.service<MyLibraryDB>()),
      libraryQueue_(platform::DispatchQueue::serial(kQueueLabel)) {
  auto& defaults = platform::UserDefaults::standard();
  // A key that was never stored reads as off. That it is absent still matters later:
  // setAutoDownloadStatus treats a missing key differently from a stored false.
  autoDownloadEnabled_ = defaults.exists(kAutoDownloadKey) && defaults.boolean(kAutoDownloadKey);
  // The callback holds a bare this, so the token is kept in a member. It is declared last in the
  // class and is therefore released first, while the batch and queue members the observer may use
  // still exist.
  syncObserver_ = std::make_shared<platform::NotificationCenter::Token>(world.notifications().addObserver(
      MyLibrarySyncManager::kSyncNotification, nullptr,
      [this](const platform::Notification& notification) { syncUpdate(notification); }));
  // The store's file is opened first thing on the queue, while the caller goes on: every call
  // queued from here on runs after it.
  libraryQueue_->async([db = &libraryDB_] {
    // Captures the store and not the manager, and does nothing when the store did not open.
    if (db->isOpen()) db->keepLastGoodCopyIfBehind();
  });
  // The last good copy follows the changes at a quiet moment: a few seconds after the last of a
  // burst (a sync writes hundreds of rows in a row), on the queue, between two calls.
  libraryDB_.setOnChange([this] {
    // The exchange lets only the change that turns the flag from false to true start a wait. In a
    // burst of 300 changes the first starts it and the other 299 find the flag set; the running
    // wait notices them through the change counter.
    if (!lastGoodCopyScheduled_.exchange(true)) scheduleLastGoodCopy(libraryDB_.changes());
  });
}

MyLibraryManager::~MyLibraryManager() {
  // Queued writes finish before the store can go away (the store copies what they changed
  // when it ends).
  libraryQueue_.reset();
  // Cleared only after the queue has drained, because the last writes may still report changes
  // through this callback. It must be cleared before the members go, as it holds this and the
  // store can be used after the manager.
  libraryDB_.setOnChange(nullptr);
}

// Waits for the quiet period, then compares the change counter with the value seen when the wait
// began. If seen was 120 and the counter is now 150, it waits again with 150; if the next check
// still finds 150, the copy is taken. With changes at 0 and 1 seconds, the check at 5 sees a
// difference and the one at 10 copies, so the copy can come later than five seconds after the last
// change.
void MyLibraryManager::scheduleLastGoodCopy(std::uint64_t seen) {
  // The wait runs on the main loop, which also ends the manager: a manager gone by then is
  // seen there, and a task it queued is finished before it goes.
  platform::DispatchQueue::main().after(platform::Duration::seconds(kLastGoodCopyQuietSeconds), [this, alive = liveness_.watch(), seen] {
    // The watch is captured next to this because asking the manager itself would already touch an
    // object that may be gone.
    if (!alive.alive()) return;
    libraryQueue_->async([this, seen] {
      const std::uint64_t now = libraryDB_.changes();
      if (now != seen) {
        // The scheduled flag stays true through this new round, so changes in the meantime cannot
        // start a second chain of waits.
        scheduleLastGoodCopy(now);
        return;
      }
      // Reset before the copy, so a change reported from here on starts a new wait. Reset
      // afterwards, a change reported during the copy would find the flag still set and get no
      // wait of its own.
      lastGoodCopyScheduled_ = false;
      libraryDB_.keepLastGoodCopy();
    });
  });
}

// Looks the manager up on each call and keeps no static pointer, so the answer follows whichever
// world is current.
MyLibraryManager& MyLibraryManager::sharedManager() {
  return platform::World::current().service<MyLibraryManager>();
}

void MyLibraryManager::flush() {
  // An empty task run synchronously returns only once everything queued before it is done. On the
  // queue itself that would mean waiting for the running task, so the call returns at once there.
  // A last good copy still waiting on the main loop is not covered.
  if (!libraryQueue_->isCurrent()) libraryQueue_->sync([] {});
}

bool MyLibraryManager::onQueue() const { return libraryQueue_->isCurrent(); }

// R cannot be deduced and is named by each caller; it must be default constructible. Capturing by
// reference is sound here and in the callers' lambdas because sync returns only after the task has
// run, so their locals outlive it. A WritesWhile condition has no effect on these reads.
template <class R, class F>
R MyLibraryManager::readSync(F&& read) {
  R result{};
  libraryQueue_->sync([&] { result = read(libraryDB_); });
  return result;
}

namespace {
// The condition of the writes asked for on this thread (WritesWhile); empty: none.
thread_local std::function<bool()> writesOnThisThreadWhile;
}  // namespace

// Scopes nest by replacement: the outer condition is set aside in previous_ and is not tested
// while the inner one lives. An inner scope that must also respect the outer condition has to
// include it in its own.
MyLibraryManager::WritesWhile::WritesWhile(std::function<bool()> stillCurrent)
    : previous_(std::move(writesOnThisThreadWhile)) {
  writesOnThisThreadWhile = std::move(stillCurrent);
}

// Puts the outer condition back, or none. The variable is per thread, so a scope has to end on the
// thread that began it, and nested ones in reverse order.
MyLibraryManager::WritesWhile::~WritesWhile() { writesOnThisThreadWhile = std::move(previous_); }

void MyLibraryManager::write(std::function<void(MyLibraryDB&)> work) {
  MyLibraryDB* db = &libraryDB_;
  // The condition is copied on the calling thread when the write is asked for, so it still applies
  // if the WritesWhile scope ends before the task runs. It is evaluated on the queue, and what it
  // captures must live until then.
  libraryQueue_->async([db, work = std::move(work), stillCurrent = writesOnThisThreadWhile] {
    if (stillCurrent && !stillCurrent()) return;
    work(*db);
  });
}

// ---- synchronous reads

std::int64_t MyLibraryManager::getMediaCount(int mediaType) {
  return readSync<std::int64_t>([&](MyLibraryDB& db) { return db.getMediaCount(mediaType); });
}

Value MyLibraryManager::getAllMedia(int mediaType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getMediaFromDB(mediaType); });
}

std::optional<Value> MyLibraryManager::getSingleMedia(const std::string& id, int mediaType) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getSingleMedia(id, mediaType); });
}

std::uint64_t MyLibraryManager::getMediaCountForAlbum(const std::string& albumId, int mediaType) {
  return readSync<std::uint64_t>([&](MyLibraryDB& db) {
    std::int64_t n = db.getMediaCountForAlbumFromDB(albumId, mediaType);
    // A negative count is turned into 0 first, since casting -1 to an unsigned 64-bit value would
    // give 18446744073709551615.
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  });
}

std::optional<Value> MyLibraryManager::getNextMedia(const std::optional<std::string>& after, int mediaType) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getNextMediaFromDB(after, mediaType); });
}

std::optional<Value> MyLibraryManager::getNextMedia(const std::optional<std::string>& after,
                                                    const std::optional<std::string>& till, int mediaType) {
  return readSync<std::optional<Value>>(
      [&](MyLibraryDB& db) { return db.getNextMediaFromDB(after, till, mediaType); });
}

Value MyLibraryManager::getAllMediaIdsFor(int mediaType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getAllMediaIdsFor(mediaType); });
}

Value MyLibraryManager::getMediaFromIds(const Value& ids, int mediaType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getMediaFromIdsInDB(ids, mediaType); });
}

std::int64_t MyLibraryManager::getSongCount() {
  return readSync<std::int64_t>([](MyLibraryDB& db) { return db.getSongsCount(); });
}

SharedRecords MyLibraryManager::getAllSongs() {
  return readSync<SharedRecords>([](MyLibraryDB& db) { return db.getSongsFromDB(); });
}

std::optional<Value> MyLibraryManager::getSingleSong(const std::string& songId) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getSingleSong(songId); });
}

std::uint64_t MyLibraryManager::getSongsCountForAlbum(const std::string& albumId) {
  return readSync<std::uint64_t>([&](MyLibraryDB& db) {
    std::int64_t n = db.getSongsCountForAlbumFromDB(albumId);
    // Same clamp as in getMediaCountForAlbum: below zero counts as no songs.
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  });
}

Value MyLibraryManager::getNextSongs(const std::optional<std::string>& after) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getNextSongsFromDB(after); });
}

Value MyLibraryManager::getNextSongs(const std::optional<std::string>& after, const std::optional<std::string>& till) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getNextSongsFromDB(after, till); });
}

Value MyLibraryManager::getAllSongIds() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getAllSongIdsFromDB(); });
}

Value MyLibraryManager::getSongsFromIds(const Value& ids) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getSongsFromIdsInDB(ids); });
}

Value MyLibraryManager::getFilteredItemsWithSearchString(const std::string& text, int entityType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.searchItemFromDB(text, entityType); });
}

Value MyLibraryManager::getSongsOfAlbum(const std::string& albumId) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getSongsFromAlbum(albumId); });
}

Value MyLibraryManager::getUnAvailableSongFromLibrary(const Value& songs) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.checkExistingSongsInDB(songs); });
}

Value MyLibraryManager::getSongCountGroupedByIndices() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getSongCountGroupedByIndices(); });
}

Value MyLibraryManager::getMediaCountGroupedByIndices(int mediaType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getMediaCountGroupedByIndices(mediaType); });
}

Value MyLibraryManager::getMediasFromIndex(int offset, int mediaType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getMediasFromIndex(offset, mediaType); });
}

Value MyLibraryManager::getAllArtists() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getArtistsFromDB(); });
}

std::optional<Value> MyLibraryManager::getSingleArtist(const std::string& artistId) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getArtistFromDB(artistId); });
}

Value MyLibraryManager::getAlbumCountGroupedByIndices() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getAlbumCountGroupedByIndices(); });
}

Value MyLibraryManager::checkArtistIds(const Value& artists, const Value& song) {
  Value missing = readSync<Value>([&](MyLibraryDB& db) { return db.checkExistingArtistsInDB(artists, song); });
  // Any answer that is not an array, null included, becomes an empty array, so callers can loop
  // over the result without testing it.
  return missing.is_array() ? missing : Value::array();
}

Value MyLibraryManager::getAllAlbums() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getAlbumsFromDB(); });
}

std::optional<Value> MyLibraryManager::getSingleAlbum(const std::string& albumId) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getSingleAlbum(albumId); });
}

bool MyLibraryManager::checkIfAlbumExists(const std::string& albumId) {
  return readSync<bool>([&](MyLibraryDB& db) { return db.checkIfAlbumExistsInDB(albumId); });
}

Value MyLibraryManager::getSongsForArtist(const std::string& artistId) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getSongsForArtistInDB(artistId); });
}

Value MyLibraryManager::getArtistCountGroupedByIndices() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getArtistCountGroupedByIndices(); });
}

Value MyLibraryManager::getAllShow() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getShowFromDB(); });
}

std::optional<Value> MyLibraryManager::getSingleShow(const std::string& showId) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getSingleShow(showId); });
}

Value MyLibraryManager::getShowCountGroupedByIndices() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getShowCountGroupedByIndices(); });
}

Value MyLibraryManager::getAllPlaylist() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getPlaylistFromDB(); });
}

// Queues directly and not through write, so a WritesWhile condition on the calling thread does not
// stop the handler. The handler is called without a test and must be set.
void MyLibraryManager::getAllPlaylistAsync(std::function<void(Value)> handler) {
  if (libraryQueue_->isCurrent()) {
    handler(libraryDB_.getPlaylistFromDB());
    return;
  }
  libraryQueue_->async([db = &libraryDB_, handler = std::move(handler)] { handler(db->getPlaylistFromDB()); });
}

std::optional<Value> MyLibraryManager::getSinglePlaylist(const std::string& playlistId) {
  return readSync<std::optional<Value>>([&](MyLibraryDB& db) { return db.getSinglePlaylist(playlistId); });
}

Value MyLibraryManager::getIdsforSongs() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getIdsforEntryType(LibraryEntityType::Song); });
}

Value MyLibraryManager::getIdsforPlaylists() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getIdsforEntryType(LibraryEntityType::Playlist); });
}

Value MyLibraryManager::getIdsforAlbums() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getIdsforEntryType(LibraryEntityType::Album); });
}

Value MyLibraryManager::getIdsforArtists() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getIdsforEntryType(LibraryEntityType::Artist); });
}

Value MyLibraryManager::getIdsforShows() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getIdsforEntryType(LibraryEntityType::Show); });
}

Value MyLibraryManager::getExplicitIdsforAlbums() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getExplicitIdsforAlbums(); });
}

Value MyLibraryManager::getExplicitIdsforArtists() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getExplicitIdsforArtist(); });
}

Value MyLibraryManager::getPlaylistsForSync() {
  return readSync<Value>([](MyLibraryDB& db) { return db.getAllPlaylistForSync(); });
}

std::int64_t MyLibraryManager::getCountforSongs() {
  return readSync<std::int64_t>([](MyLibraryDB& db) { return db.getEntityCount(LibraryEntityType::Song); });
}

std::int64_t MyLibraryManager::getCountforPlaylists() {
  return readSync<std::int64_t>([](MyLibraryDB& db) { return db.getEntityCount(LibraryEntityType::Playlist); });
}

std::int64_t MyLibraryManager::getCountforAlbums() {
  return readSync<std::int64_t>([](MyLibraryDB& db) { return db.getEntityCount(LibraryEntityType::Album); });
}

std::int64_t MyLibraryManager::getCountforArtists() {
  return readSync<std::int64_t>([](MyLibraryDB& db) { return db.getEntityCount(LibraryEntityType::Artist); });
}

std::int64_t MyLibraryManager::getCountforShows() {
  return readSync<std::int64_t>([](MyLibraryDB& db) { return db.getEntityCount(LibraryEntityType::Show); });
}

Value MyLibraryManager::fetchIndexforType(int entityType) {
  return readSync<Value>([&](MyLibraryDB& db) { return db.getAlphaIndex(entityType); });
}

bool MyLibraryManager::checkIfEntityExists(const std::string& id) {
  return readSync<bool>([&](MyLibraryDB& db) { return db.isEntityAvailable(id); });
}

// ---- asynchronous reads

void MyLibraryManager::getAllMediaIdsAsyncfor(int mediaType, std::function<void(const Value&)> handler) {
  // Going through write keeps this read in order with the changes queued before it. It also brings
  // the WritesWhile condition along: if that no longer holds when the task runs, the handler is
  // not called at all. The same goes for the two reads below.
  write([mediaType, handler = std::move(handler)](MyLibraryDB& db) {
    Value ids = db.getAllMediaIdsFor(mediaType);
    if (handler) handler(ids);
  });
}

void MyLibraryManager::getAllSongIdsAsync(std::function<void(const Value&)> handler) {
  write([handler = std::move(handler)](MyLibraryDB& db) {
    Value ids = db.getAllSongIdsFromDB();
    if (handler) handler(ids);
  });
}

void MyLibraryManager::getAsyncCountForEntity(int entityType, std::function<void(std::int64_t)> completion) {
  write([entityType, completion = std::move(completion)](MyLibraryDB& db) {
    std::int64_t count = db.getEntityCount(entityType);
    if (completion) completion(count);
  });
}

// ---- plain writes

void MyLibraryManager::updateSongToDB(const Value& song) {
  // The song is captured by value because the task can run after the caller's object is gone. The
  // other queued writes copy their arguments for the same reason.
  write([song](MyLibraryDB& db) { db.updateSongToDB(song); });
}

void MyLibraryManager::mergeIntoSong(const std::string& songId, std::function<void(Value&)> change) {
  // Read and written in one task of the facade's queue: no other write comes between.
  write([songId, change = std::move(change)](MyLibraryDB& db) {
    // Asks the store directly: getSingleSong of this class would wait for the queue that is
    // running this very task. For the same reason `change` must not call the synchronous reads.
    std::optional<Value> song = db.getSingleSong(songId);
    // With no stored song, or an empty one, `change` is not called and nothing is written, so this
    // cannot create a song.
    if (!song || !Util::isNonEmptyDictionary(*song)) return;
    change(*song);
    db.updateSongToDB(*song);
  });
}

void MyLibraryManager::deleteAlbumsIfNecessary(const Value& albumIds) {
  write([albumIds](MyLibraryDB& db) { db.deleteAlbumsIfNecessary(albumIds); });
}

void MyLibraryManager::addArtistsToLibrary(const Value& artists, bool explicitAction) {
  write([artists, explicitAction](MyLibraryDB& db) { db.addArtistsToDB(artists, explicitAction, nullptr); });
}

void MyLibraryManager::removeArtistsFromLibrary(const Value& artistIds, bool explicitAction) {
  write([artistIds, explicitAction](MyLibraryDB& db) { db.removeArtistsFromDB(artistIds, explicitAction); });
}

void MyLibraryManager::removeOnlyAlbumFromLibrary(const Value& albumOrId) {
  write([albumOrId](MyLibraryDB& db) { db.removeAlbumFromDB(albumOrId); });
}

void MyLibraryManager::addAlbumOnly(const Value& album) {
  // The store call gets a list in either case: a single album A becomes [A], while an array is
  // passed on as it is.
  Value albums = album.is_array() ? album : Value::array({album});
  write([albums](MyLibraryDB& db) { db.addAlbumToDB(albums); });
}

void MyLibraryManager::addShowsToLibrary(const Value& shows) {
  write([shows](MyLibraryDB& db) { db.addShowsToMyLibrary(shows); });
}

void MyLibraryManager::removeShowFromLibrary(const Value& showOrId) {
  write([showOrId](MyLibraryDB& db) { db.removeShowFromDB(showOrId); });
}

void MyLibraryManager::addPlaylistsToLibrary(const Value& playlists) {
  write([playlists](MyLibraryDB& db) { db.addPlaylistsToDB(playlists); });
}

void MyLibraryManager::removePlaylistFromLibrary(const Value& playlistOrId) {
  write([playlistOrId](MyLibraryDB& db) { db.removePlaylistFromDB(playlistOrId); });
}

void MyLibraryManager::updateSongToPlaylistInLibrary(const Value& playlist) {
  write([playlist](MyLibraryDB& db) { db.insertOrUpdatePlaylistToDB(playlist); });
}

void MyLibraryManager::updatePlaylistPlayedTimestamp(const Value& playlist) {
  // The id is worked out on the calling thread, and only this text travels to the queue. A string
  // argument is taken to be the id itself.
  std::string id = playlist.is_string() ? playlist.get<std::string>() : PlaylistUtil::getIdForPlaylist(playlist);
  write([id](MyLibraryDB& db) { db.updatePlaylistPlayedTimestamp(id); });
}

void MyLibraryManager::clearWholeMyLibrary() {
  // Writes queued earlier run first and are then wiped with the rest. This does not go through
  // write, so no WritesWhile condition can skip it, and like the synchronous reads it must not be
  // called from a task on the queue.
  libraryQueue_->sync([this] { libraryDB_.purgeMyLibraryDB(); });
}

// ---- auto-download switch

void MyLibraryManager::setAutoDownloadStatus(bool enabled, std::function<void(bool)> completion) {
  // Set first, so getAutoDownloadStatus already gives the new value when the completion runs.
  autoDownloadEnabled_ = enabled;
  auto& defaults = platform::UserDefaults::standard();
  if (enabled) {
    // The first switch-on only records the choice; the toast and the hand-over come from then on.
    if (defaults.exists(kAutoDownloadKey)) {
      // Reached when the key has been stored before, whatever its value: switching off first also
      // stores it, so the next switch-on comes through here. Without a stored key the completion
      // is not called. Reading all songs waits for the queue, so switching on must not happen in
      // one of its tasks.
      cacheSongsOfMyLibrary(getAllSongs());
      app_ports::simpleAlert(kDownloadingAllToast, AppAlertConfirmation);
      if (completion) completion(true);
    }
  } else {
    // Switching off lifts the download pause, hides the cache status and sets the count of songs
    // held by the pause to zero, before the completion hears of it.
    UserData::setPauseStateOfDownloading(false);
    AppData::getSingleton().hideCacheStatus();
    UserData::setPendingSongsWhenPaused(0);
    if (completion) completion(false);
  }
  // Stored last because the test for the key above must see the state from before this call.
  // Stored earlier, even the first switch-on would find it.
  defaults.set(kAutoDownloadKey, enabled);
}

void MyLibraryManager::cacheSongsOfMyLibrary(const Value& /*songs*/) {}

void MyLibraryManager::cacheSongsOfMyLibrary(const SharedRecords& /*songs*/) {}

Value MyLibraryManager::getForYouPlaylist() {
  // The loop keeps the returned list alive until it ends, and the match is copied out by the
  // return. The whole playlist table is read through the queue on each call, so this too must stay
  // off the queue's own tasks.
  for (const Value& playlist : getAllPlaylist()) {
    if (isForYou(playlist)) return playlist;
  }
  return Value::object();
}

}  // namespace melvo
