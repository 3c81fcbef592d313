/*
 * Holds the user's profile and playlists in memory and runs the flows that create, extend and
 * delete playlists through the API. Playlist reads share an immutable snapshot, filled by a first
 * read the constructor asks for and replaced whole when the library reports a playlist change.
 * Edits go to the library manager rather than into the snapshot. The builder gathers pending songs
 * from initPlaylistParams until a save reply or flushPendingSongs clears them, and tells screens
 * of its progress by notifications. The profile, the starred ids and the snapshot have a lock of
 * their own each.
 */
#include "library/user_playlist_manager.h"

#include <algorithm>
#include <cctype>

#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/song_util.h"
#include "foundation/disk_cache.h"
#include "foundation/song_list.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "library/cached_song_db.h"
#include "library/library_db.h"
#include "library/library_manager.h"
#include "library/library_ports.h"
#include "playback/radio_ports.h"
#include "library/library_replies.h"
#include "library/my_library_sync_manager.h"
#include "library/playlist_texts.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "service/api.h"
#include "service/event_tracking_port.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kUserPlaylistManagerLogDomain = "library.playlists";
constexpr const char* kPlaylistDeleteMethod = "playlist.delete";
constexpr const char* kCreateMethod = "playlist.create";
constexpr const char* kSaveMethod = "playlist.save";
constexpr const char* kPlaylistAddMethod = "playlist.add";
constexpr const char* kDetailsKey = "details";
constexpr int kDownloadedState = 3;

// A missing profile, a missing key and a null value all count as 0. It takes the profile as an
// argument so that updateFollowingCount can use it with theLock_ already held, without going
// through getMyMusic, which takes the same lock.
std::int32_t countOf(const std::optional<Value>& profile, const char* key) {
  if (!profile) return 0;
  const Value* v = Util::get(*profile, key);
  if (v == nullptr || v->is_null()) return 0;
  return static_cast<std::int32_t>(Util_n::intFrom(v));
}

// Works byte by byte, so in the default C locale only ASCII letters change. The unsigned char
// parameter matters: tolower is undefined for the negative values a plain char may hold.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The result points into the given list, so callers keep the snapshot in a local for as long as
// they use the match.
const Value* firstWithId(const Value& playlists, const std::string& id) {
  for (const Value& p : playlists) {
    if (PlaylistUtil::getIdForPlaylist(p) == id) return &p;
  }
  return nullptr;
}

// Gives a null Value when the reply has no "details", which saveResponse tests for before it
// stores anything.
Value detailsOf(const Value& reply) {
  const Value* details = Util::get(reply, kDetailsKey);
  return details != nullptr ? *details : Value();
}

}  // namespace

UserPlaylistManager::UserPlaylistManager(platform::World& world)
    : libManager_(world.service<MyLibraryManager>()),
      backgroundQueue_(platform::DispatchQueue::serial(kQueueLabel)) {
  userMyMusic_ = Util::loadDataFromDisk(kProfileFile, kProfileKey);
  // A file that holds something other than a dictionary is treated as no profile.
  if (userMyMusic_ && !userMyMusic_->is_object()) userMyMusic_.reset();
  // The callback holds the shared copy and not this object, so it may run after the manager is
  // gone. Passing true lets it fill the snapshot only if nothing else has, so a slow first read
  // cannot replace newer rows from a library update.
  libManager_.getAllPlaylistAsync([copy = playlistCopy_](Value rows) { copy->put(std::move(rows), true); });
  libraryObserver_ = std::make_shared<platform::NotificationCenter::Token>(world.notifications().addObserver(
      MyLibraryDB::kUpdatedNotification, nullptr,
      [this](const platform::Notification& n) { myLibraryUpdate(n.userInfo); }));
}

UserPlaylistManager::~UserPlaylistManager() {
  // The observer's callback uses this object, so its token is released before the fields it works
  // on.
  libraryObserver_.reset();
  backgroundQueue_.reset();
}

UserPlaylistManager& UserPlaylistManager::getSingleton() {
  return platform::World::current().service<UserPlaylistManager>();
}

void UserPlaylistManager::post(const char* name) { platform::World::current().notifications().post(name); }

// ---- profile

void UserPlaylistManager::saveUserInfo(const Value& user, const std::function<bool()>& stillCurrent) {
  std::lock_guard lock(theLock_);
  // Checked under the lock the clearing takes: a profile of a run that ended (a log-out) is
  // never written after the clear.
  if (stillCurrent && !stillCurrent()) return;
  Util::saveDataToDisk(kProfileFile, kProfileKey, user);
  userMyMusic_ = user;
  // Posted through the main queue rather than directly, so observers do not run inside this call
  // while the lock is held and can read the profile themselves.
  platform::DispatchQueue::main().async([] { platform::World::current().notifications().post(kFetchSuccessNotification); });
}

std::optional<Value> UserPlaylistManager::getMyMusic() const {
  std::lock_guard lock(theLock_);
  return userMyMusic_;
}

std::int32_t UserPlaylistManager::getFollowerCount() const { return countOf(getMyMusic(), kFollowerCountKey); }

std::int32_t UserPlaylistManager::getFollowingCount() const { return countOf(getMyMusic(), kFollowingCountKey); }

void UserPlaylistManager::updateFollowingCount(std::int32_t delta) {
  std::lock_guard lock(theLock_);
  const std::int32_t now = countOf(userMyMusic_, kFollowingCountKey);
  // With no profile yet, one is created to hold the count: a delta of 1 then stores 1. The change
  // is made in memory and not written to the profile file.
  if (!userMyMusic_) userMyMusic_ = Value::object();
  (*userMyMusic_)[kFollowingCountKey] = now + delta;
}

// Replaces the whole profile in memory, with no file write and no notification, unlike
// saveUserInfo. An empty or non-dictionary value is ignored, so it cannot wipe the profile.
void UserPlaylistManager::updateUserMyMusic(const Value& user) {
  if (!Util::isNonEmptyDictionary(user)) return;
  std::lock_guard lock(theLock_);
  userMyMusic_ = user;
}

void UserPlaylistManager::clearMyMusic() {
  // The sync's run ends first: a step that stores afterwards finds it ended where it writes.
  MyLibrarySyncManager::sharedManager().resetSyncMyLibrary();
  {
    // The lock covers just the file and the field; it is released before the calls into the
    // library below.
    std::lock_guard lock(theLock_);
    Util::removeDataFile(kProfileFile);
    // Leaves an empty dictionary, not an absent profile, so getMyMusic still returns a value after
    // clearing and the counts read 0.
    userMyMusic_ = Value::object();
  }
  // Empties the snapshot at once, so readers see no old playlists while the library is being
  // cleared.
  replacePlaylists(Value::array());
  libManager_.clearWholeMyLibrary();
  libManager_.setAutoDownloadStatus(false, nullptr);
  UserData::setPauseStateOfDownloading(false);
}

// ---- playlists

void UserPlaylistManager::PlaylistCopy::put(Value read, bool firstOnly) {
  // Anything but an array becomes an empty array, so readers can iterate without checking and the
  // wait in playlists() still ends.
  auto fresh = std::make_shared<const Value>(read.is_array() ? std::move(read) : Value::array());
  {
    std::lock_guard lock(mutex);
    // If an update has already stored rows, the late first read is dropped here.
    if (firstOnly && rows) return;
    // The pointer is swapped and the old rows are not modified, so a reader still holding them
    // keeps a consistent list.
    rows = std::move(fresh);
  }
  filled.notify_all();
}

// Returns the current snapshot, blocking the calling thread if the first read has not come in yet.
// Later calls take the short path and just copy the pointer.
std::shared_ptr<const Value> UserPlaylistManager::playlists() const {
  PlaylistCopy& copy = *playlistCopy_;
  {
    std::unique_lock lock(copy.mutex);
    if (copy.rows) return copy.rows;
  }
  // Not read yet. On a task of the library's queue the first read waits behind this one, so it
  // is made here and now (the queue runs it at once); anywhere else the first read is waited for.
  if (libManager_.onQueue()) {
    // The mutex is not held here because put takes it. Capturing by reference is enough, since the
    // callback runs before this function goes on.
    libManager_.getAllPlaylistAsync([&copy](Value rows) { copy.put(std::move(rows), true); });
  }
  std::unique_lock lock(copy.mutex);
  // The predicate covers rows that arrived between the two locked sections as well as spurious
  // wakeups.
  copy.filled.wait(lock, [&copy] { return copy.rows != nullptr; });
  return copy.rows;
}

// Passes false, so these rows replace whatever is there, unlike those of a first read.
void UserPlaylistManager::replacePlaylists(Value rows) {
  playlistCopy_->put(std::move(rows), false);
}

Value UserPlaylistManager::allPlaylists() const { return *playlists(); }

// Library updates of another type are ignored. For a playlist update the whole list is read again
// rather than patched from the notification's contents.
void UserPlaylistManager::myLibraryUpdate(const Value& userInfo) {
  const Value* type = Util::get(userInfo, "type");
  if (!Util::isNonEmptyDictionary(userInfo) || type == nullptr || !type->is_string() ||
      type->get_ref<const std::string&>() != "playlist") {
    return;
  }
  replacePlaylists(libManager_.getAllPlaylist());
}

// Takes the ids of the first favourite playlist in the snapshot and remembers them. If the
// snapshot has no favourite, the last remembered set is returned, or an empty one if there was
// none. A favourite without songs does count, and it replaces the remembered set with an empty
// one.
std::set<std::string> UserPlaylistManager::getStarredSongs() {
  const auto rows = playlists();
  for (const Value& playlist : *rows) {
    if (!PlaylistUtil::isPlaylistFavorite(playlist)) continue;
    std::set<std::string> ids;
    for (const auto& id : Util::arrayFromSongList(PlaylistUtil::getContentsForPlaylist(playlist))) {
      if (!id.empty()) ids.insert(id);
    }
    // Taken only after the ids are collected, so the lock is not held while playlists() waits or
    // the rows are scanned.
    std::lock_guard lock(playlistsMutex_);
    starredSongs_ = ids;
    return ids;
  }
  std::lock_guard lock(playlistsMutex_);
  return starredSongs_.value_or(std::set<std::string>());
}

// A playlist counts as the user's own when it is not a followed one, so the favourite list is
// included unless it is marked as followed.
Value UserPlaylistManager::getUserPlaylists() const {
  Value out = Value::array();
  for (const Value& playlist : *playlists()) {
    if (!PlaylistUtil::isPlaylistFollowed(playlist)) out.push_back(playlist);
  }
  return out;
}

// An id that is not in the snapshot gives false, the same answer as for a followed playlist.
bool UserPlaylistManager::isUserPlaylist(const std::string& playlistId) const {
  const auto rows = playlists();
  const Value* match = firstWithId(*rows, playlistId);
  return match != nullptr && !PlaylistUtil::isPlaylistFollowed(*match);
}

bool UserPlaylistManager::isStarredList(const std::string& playlistId) const {
  const auto rows = playlists();
  const Value* match = firstWithId(*rows, playlistId);
  return match != nullptr && PlaylistUtil::isPlaylistFavorite(*match);
}

// Compares without regard to ASCII case, so "Road Trip" clashes with "road trip". Followed
// playlists are not considered, and unnamed ones are skipped, so an empty name finds no clash.
bool UserPlaylistManager::userPlaylistExistsWithName(const std::string& name) const {
  const std::string wanted = lowered(name);
  for (const Value& playlist : getUserPlaylists()) {
    const std::string own = PlaylistUtil::getNameForPlaylist(playlist);
    if (!own.empty() && lowered(own) == wanted) return true;
  }
  return false;
}

std::size_t UserPlaylistManager::getPlaylistCount() const { return playlists()->size(); }

// ---- write-throughs

void UserPlaylistManager::addPlaylist(const Value& playlist, const Value& songs) {
  // The snapshot is not changed here; it is read again when a playlist update notification reaches
  // myLibraryUpdate.
  libManager_.addPlaylistToLibrary(playlist, songs);
  libManager_.cacheSongsOfMyLibrary(songs);
}

void UserPlaylistManager::addPlaylist(const Value& playlist) { addPlaylist(playlist, Value::array()); }

// Stores the playlist record from the reply with the given songs, but unlike addPlaylist does not
// ask the library to cache the songs.
void UserPlaylistManager::songAddToStarred(const Value& reply, const Value& songs) {
  libManager_.addPlaylistToLibrary(detailsOf(reply), songs);
}

// Works from the playlist record under "details" in the reply, not from the removed song. That is
// why un-starring a song and changing privacy can share it.
void UserPlaylistManager::playlistRemoveSong(const Value& reply) {
  libManager_.updateSongToPlaylistInLibrary(detailsOf(reply));
}

void UserPlaylistManager::songRemoveFromStarred(const Value& reply) { playlistRemoveSong(reply); }

void UserPlaylistManager::togglePrivacy(const Value& reply) { playlistRemoveSong(reply); }

void UserPlaylistManager::deletePlaylistFromDB(const Value& playlistOrId) {
  libManager_.removePlaylistFromLibrary(playlistOrId);
}

// ---- downloaded songs

void UserPlaylistManager::numOfflineSongsInPlaylist(const std::string& songIds,
                                                    std::function<void(std::int64_t)> completion) {
  // The store lookups run on the serial background queue, so counts asked for in a row are worked
  // out one after another; the completion is called on the main queue.
  backgroundQueue_->async([songIds, completion = std::move(completion)] {
    auto& store = platform::World::current().service<CachedSongDB>();
    const std::vector<std::string> stored = store.getsongPids();
    std::int64_t count = 0;
    for (const auto& id : Util::arrayFromSongList(songIds)) {
      // The list of stored ids is read once and used to skip absent songs before the lookup of a
      // single song. Of three ids with two stored, one of them in state 3, the count is 1.
      if (std::find(stored.begin(), stored.end(), id) == stored.end()) continue;
      if (SongUtil::getSavedCacheStateForSong(store.getSingleSong(id)) == kDownloadedState) ++count;
    }
    platform::DispatchQueue::main().async([completion, count] {
      if (completion) completion(count);
    });
  });
}

Value UserPlaylistManager::getUserOfflinePlaylists() const {
  Value out = Value::array();
  for (const Value& playlist : *playlists()) {
    const std::string contents = PlaylistUtil::getContentsForPlaylist(playlist);
    // The stored song list text is preferred; a playlist without it is judged from the playlist
    // dictionary itself.
    const bool offline = !contents.empty() ? Util::isOfflineSongsAvailableInPlaylist(Value(contents))
                                           : Util::isOfflineSongsInPlaylist(playlist);
    if (offline) out.push_back(playlist);
  }
  return out;
}

void UserPlaylistManager::getUserOfflinePlaylistsWithCompletion(std::function<void(const Value&)> completion) {
  // The scan checks playlist after playlist and may wait for the first library read, so it runs on
  // a global queue. The completion gets its own copy of the list on the main queue.
  platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([this, completion] {
    Value list = getUserOfflinePlaylists();
    platform::DispatchQueue::main().async([completion, list] {
      if (completion) completion(list);
    });
  });
}

// ---- delete flow

void UserPlaylistManager::deletePlaylist(const Value& playlist) {
  // Asks for confirmation first; nothing is sent or removed until the Delete action runs. That
  // action keeps its own copy of the playlist, since the modal outlasts this call.
  LibraryModal modal;
  modal.type = ModalTypes::Message;
  modal.title = playlist_texts::kDeleteTitle;
  modal.message = playlist_texts::kDeleteMessage;
  modal.actions.push_back({playlist_texts::kCancel, ModalActionStyles::Subtle, false, [](const std::string&) {}});
  modal.actions.push_back(
      {playlist_texts::kDelete, ModalActionStyles::Alert, false, [this, playlist](const std::string&) { deletePlaylistCall(playlist); }});
  library_ports::presentModal(modal);
}

// Accepts either the id as text or a playlist dictionary. The library is left alone until the
// server has answered, so a failed request changes nothing locally.
void UserPlaylistManager::deletePlaylistCall(const Value& playlistOrId) {
  std::string id;
  if (playlistOrId.is_string()) {
    id = playlistOrId.get<std::string>();
  } else if (playlistOrId.is_object()) {
    id = PlaylistUtil::getIdForPlaylist(playlistOrId);
  }
  API::GETURL(
      Util::constructApiRequest(kPlaylistDeleteMethod, Value{{"listid", id}}), nullptr, true, false,
      [this, id](const Value& reply) { playlistDeleteResponse(reply, id); },
      [this](const OptionalError&) { playlistDeleteError(); });
}

void UserPlaylistManager::playlistDeleteResponse(const Value& reply, const std::string& playlistId) {
  // A request that went through can still carry an error in its reply; it is handled like a failed
  // request and the library keeps the playlist.
  if (library_replies::hasError(reply)) {
    playlistDeleteError();
    return;
  }
  deletePlaylistFromDB(Value(playlistId));
  radio_ports::setAlertTimer(playlist_texts::kResultSeconds);
  app_ports::simpleAlert(playlist_texts::kDeletedToast, AppAlertConfirmation);
}

void UserPlaylistManager::playlistDeleteError() {
  radio_ports::dismissAlert();
  app_ports::actionAlert(playlist_texts::kOops, playlist_texts::kDeleteFailed, Value::array(), AppAlertError);
}

// ---- builder

void UserPlaylistManager::initPlaylistParams(const Value& params, int operation) {
  // Starts a builder session and discards what the previous one collected. For Create the data
  // holds the new playlist's name; for AddToExisting it is the target playlist, whose id and songs
  // the save reads.
  const Value* data = Util::get(params, kPendingPlaylistDataKey);
  pendingPlaylistData_ = Util::isNonEmptyDictionary(data) ? *data : Value::object();
  pendingPlaylistSongs_ = Value::array();
  userPlaylistOperation_ = operation;
  songsAddedFromHistory_ = 0;
  songsAddedFromSearch_ = 0;
}

// Leaves out songs with Dolby content and songs without an id, so the result can be shorter than
// the pending list.
std::vector<std::string> UserPlaylistManager::getPendingPlaylistSongIds() const {
  std::vector<std::string> ids;
  for (const Value& song : pendingPlaylistSongs_) {
    if (MediaUtil_n::hasDolbyContent(song)) continue;
    std::string id = SongUtil::getIdForSong(song);
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

// A song already pending is not added again and does not raise a counter, but the update
// notification is still posted. The flag selects which of the two counters, history or search,
// goes up; both are reported when the save succeeds.
void UserPlaylistManager::addSong(const Value& song, bool fromListeningHistory) {
  if (!Util::isNonEmptyDictionary(song) || MediaUtil_n::hasDolbyContent(song)) return;
  const std::vector<std::string> ids = getPendingPlaylistSongIds();
  if (std::find(ids.begin(), ids.end(), SongUtil::getIdForSong(song)) == ids.end()) {
    ++(fromListeningHistory ? songsAddedFromHistory_ : songsAddedFromSearch_);
    pendingPlaylistSongs_.push_back(song);
  }
  post(kBuilderUpdateNotification);
}

// The flag lowers the counter of the source it names, so it should match the one given to addSong.
// A song added from history and removed as such takes that counter from 1 back to 0.
void UserPlaylistManager::removeSong(const Value& song, bool fromListeningHistory) {
  if (!Util::isNonEmptyDictionary(song)) return;
  const std::string id = SongUtil::getIdForSong(song);
  const std::vector<std::string> ids = getPendingPlaylistSongIds();
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
    --(fromListeningHistory ? songsAddedFromHistory_ : songsAddedFromSearch_);
    for (auto it = pendingPlaylistSongs_.begin(); it != pendingPlaylistSongs_.end(); ++it) {
      if (SongUtil::getIdForSong(*it) == id) {
        // Erasing invalidates the iterator, so the loop must stop here. One removal is enough
        // because addSong does not add an id that is already listed.
        pendingPlaylistSongs_.erase(it);
        break;
      }
    }
  }
  post(kBuilderUpdateNotification);
}

std::string UserPlaylistManager::getPlaylistString() const {
  return PlaylistUtil::getPlaylistStringExcludeDolby(pendingPlaylistSongs_);
}

// Ends the session by dropping the songs, the data, the screen and the counters. The operation
// code is kept, so initPlaylistParams must set it for the next session.
void UserPlaylistManager::flushPendingSongs() {
  pendingPlaylistSongs_ = Value::array();
  pendingPlaylistData_ = Value::object();
  vcToSaveFrom_.reset();
  songsAddedFromHistory_ = 0;
  songsAddedFromSearch_ = 0;
  post(kBuilderUpdateNotification);
}

// Returns true when the name is unusable, and has then already told the user. Text made up of
// whitespace alone is refused like a missing name.
bool UserPlaylistManager::invalidPlaylistName(const Value& name) {
  if (name.is_string() && !Util::trimWhitespace(name.get<std::string>()).empty()) return false;
  app_ports::simpleAlert(kNameMissingToast, AppAlertError);
  return true;
}

void UserPlaylistManager::savePlaylistFromVC(const platform::ViewControllerPtr& screen) {
  event_tracking::trackPageView(kSaveClickEvent, std::nullopt);
  vcToSaveFrom_ = screen;
  app_ports::simpleAlert(kSavingToast, AppAlertNeutral);
  if (userPlaylistOperation_ == UserPlaylistOperations::Create) {
    const Value* name = Util::get(pendingPlaylistData_, kNewPlaylistNameKey);
    // A missing name is passed as null and refused, so the pointer is known to be set where the
    // form reads it. Returning here keeps the pending songs, so the user can enter a name and save
    // again.
    if (invalidPlaylistName(name != nullptr ? *name : Value())) return;
    const Value form = {{"listname", *name}, {"contents", getPlaylistString()}, {"share", "true"}};
    API::POSTURL(
        Util::constructApiRequest(kCreateMethod, nullptr), &form, true,
        [this](const Value& reply) { saveResponse(reply, true, false); },
        [this](const OptionalError& error) {
          saveError(error ? error->localizedDescription() : std::string());
          event_tracking::trackPageView(kSaveFailureEvent, std::nullopt);
        });
  } else if (userPlaylistOperation_ == UserPlaylistOperations::AddToExisting) {
    const Value target = pendingPlaylistData_;
    const bool favourite = PlaylistUtil::isPlaylistFavorite(target);
    // The server gets the full contents, not just the additions: the target's present songs, then
    // "^", then the pending ones, both parts without Dolby songs.
    const std::string contents = PlaylistUtil::getPlaylistStringExcludeDolby(PlaylistUtil::getSongsForPlaylist(target)) +
                                 "^" + PlaylistUtil::getPlaylistStringExcludeDolby(pendingPlaylistSongs_);
    const Value form = {{"listid", PlaylistUtil::getIdForPlaylist(target)}, {"contents", contents}};
    // The favourite playlist is extended through a different API method than ordinary ones, and
    // the flag travels with the reply so that saveResponse stores it the matching way.
    API::POSTURL(
        Util::constructApiRequest(favourite ? kPlaylistAddMethod : kSaveMethod, nullptr), &form, true,
        [this, favourite](const Value& reply) { saveResponse(reply, false, favourite); },
        [this](const OptionalError& error) { saveError(error ? error->localizedDescription() : std::string()); });
    // Posted without waiting for the reply; the outcome is announced later by the finished or
    // error notification.
    post(kBuilderSaveNotification);
  }
}

void UserPlaylistManager::saveResponse(const Value& reply, bool /*asNewList*/, bool forStarredPlaylist) {
  if (library_replies::hasError(reply)) {
    // The server's own message is shown when it sent one, otherwise the standard text.
    const Value* msg = Util::get(Util::get(reply, "error"), "msg");
    app_ports::simpleAlert(Util::isNonEmptyString(msg) ? msg->get<std::string>() : std::string(kNotSavedToast),
                           AppAlertError);
    event_tracking::trackPageView(kSaveFailureEvent, std::nullopt);
    // A save the server refused drops the pending songs, whereas saveError leaves them in place.
    // The flush comes before the error notification, so its observers find the builder empty.
    flushPendingSongs();
    post(kBuilderErrorNotification);
    return;
  }
  const Value details = detailsOf(reply);
  if (Util::isNonEmptyDictionary(details)) {
    Value songs = pendingPlaylistSongs_;
    // The library is given the playlist's complete songs, so for an existing playlist those it
    // already had are joined to the pending ones.
    if (userPlaylistOperation_ == UserPlaylistOperations::AddToExisting) {
      for (const Value& song : PlaylistUtil::getSongsForPlaylist(pendingPlaylistData_)) songs.push_back(song);
    }
    if (!songs.empty()) {
      if (forStarredPlaylist) {
        songAddToStarred(reply, songs);
      } else {
        addPlaylist(details, songs);
      }
      post(kSongsUpdateNotification);
    }
  }
  app_ports::simpleAlert(kSavedToast, AppAlertConfirmation);
  // The counters must be read before flushPendingSongs sets them to zero. Two songs from history
  // and one from search are reported as "history_songs:2;search_songs:1".
  event_tracking::trackPageView(kSaveSuccessEvent, "history_songs:" + std::to_string(songsAddedFromHistory_) +
                                             ";search_songs:" + std::to_string(songsAddedFromSearch_));
  flushPendingSongs();
  // Comes last, so observers see a cleared builder and a library already told of the new songs.
  post(kBuilderFinishedNotification);
}

void UserPlaylistManager::saveError(const std::string& /*description*/) {
  // The pending songs and data stay as they are, so the same playlist can be saved again after a
  // failed request.
  app_ports::actionAlert(playlist_texts::kOops, kSaveFailed, Value::array(), AppAlertError);
  post(kBuilderErrorNotification);
}

}  // namespace melvo
