/*
 * Loads the remaining pages of long playlists one after another and applies the requested actions,
 * such as play, download or follow, to the songs. Requests wait in operations_; start() takes the
 * front one, fetch() asks for a page, pageArrived() collects the songs and perform() runs the
 * actions, until a short page leads to finish() and the next request. The queue and the paging
 * state belong to the serial playlistQueue_: public calls, network replies and the online
 * notification all post to it, so the private steps need no locks but must run there.
 */
#include "library/playlist_update_manager.h"

#include "content/playlist_util.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "library/library_replies.h"
#include "library/user_playlist_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_state.h"
#include "service/app_data_ports.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kPlaylistUpdateManagerLogDomain = "library.playlistpages";
constexpr const char* kPlaylistDataKey = "playlistData";
// A request looks like {"p": 2, "n": 30, "playlistData": {..., "list": [...]}, "actions":
// [{"operation": ..., "params": {"playlists": [...]}}]}. The params matter for adding to playlists
// alone.
constexpr const char* kActionsKey = "actions";
constexpr const char* kOperationKey = "operation";
constexpr const char* kParamsKey = "params";
constexpr const char* kPlaylistsKey = "playlists";
constexpr const char* kListKey = "list";
constexpr const char* kFavouriteAddMethod = "playlist.add";
constexpr const char* kSaveMethod = "playlist.save";

int operationOf(const Value& action) { return static_cast<int>(Util_n::intFrom(Util::get(action, kOperationKey))); }

// Anything but an array holds no operation, so callers need not check first.
bool holds(const Value& actions, int operation) {
  if (!actions.is_array()) return false;
  for (const Value& action : actions) {
    if (operationOf(action) == operation) return true;
  }
  return false;
}

// Removes the first action with the operation; true when one was removed.
bool removeFirst(Value& actions, int operation) {
  if (!actions.is_array()) return false;
  for (auto it = actions.begin(); it != actions.end(); ++it) {
    if (operationOf(*it) == operation) {
      // Returns at once, because erasing makes the loop's iterator invalid.
      actions.erase(it);
      return true;
    }
  }
  return false;
}

// Clamps before the cast to unsigned: -3 becomes 0 and not a huge count. fetch() treats 0 as
// unusable.
std::uint64_t countFrom(const Value* v) {
  const std::int64_t n = Util_n::intFrom(v);
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// A missing or non-string entry becomes an empty text, so the tags written by addToQueue are
// strings in all cases.
std::string textOr(const Value& dict, const char* key) {
  const Value* v = Util::get(dict, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

// The queue is created in the initializer list, before the observer is registered, because the
// observer's callback posts to it.
PlaylistUpdateManager::PlaylistUpdateManager(platform::World& world)
    : playlistQueue_(platform::DispatchQueue::serial(kQueueLabel)) {
  onlineObserver_ = std::make_shared<platform::NotificationCenter::Token>(world.notifications().addObserver(
      kAppDataOnlineNotification, nullptr, [this](const platform::Notification&) { handlePagination(); }));
}

// The observer token goes before the queue, since its callback would otherwise post to a queue
// that is gone.
PlaylistUpdateManager::~PlaylistUpdateManager() {
  onlineObserver_.reset();
  playlistQueue_.reset();
}

PlaylistUpdateManager& PlaylistUpdateManager::sharedManager() {
  return platform::World::current().service<PlaylistUpdateManager>();
}

// An empty block on a serial queue runs after all blocks posted earlier, so returning means they
// are done. It does not wait for pages still on the network. Call it from outside the queue; a
// block waiting on its own serial queue would not return.
void PlaylistUpdateManager::flush() { playlistQueue_->sync([] {}); }

// Counts the running request too, because it stays at the front until it is finished: one running
// and two waiting give 3.
std::size_t PlaylistUpdateManager::pendingRequests() {
  std::size_t n = 0;
  playlistQueue_->sync([&] { n = operations_.size(); });
  return n;
}

bool PlaylistUpdateManager::paginationOngoing() {
  bool ongoing = false;
  playlistQueue_->sync([&] { ongoing = paginationOngoing_; });
  return ongoing;
}

void PlaylistUpdateManager::addPlaylistActions(const Value& request) {
  playlistQueue_->async([this, request] {
    // The serial number identifies the request later, when a reply has to be matched to it.
    operations_.push_back({nextSerial_++, request});
    if (!paginationOngoing_) start();
  });
}

void PlaylistUpdateManager::removePlayAndAddToQueue() {
  playlistQueue_->async([this] { stripPlayAndAddToQueue(); });
}

// Takes the operation out of each queued request once, the running one included. A request left
// with no actions stays queued; perform() drops it when its next page arrives.
void PlaylistUpdateManager::removeActionFromOperationQueue(int operation) {
  playlistQueue_->async([this, operation] {
    for (Queued& queued : operations_) {
      Value* actions = queued.request.is_object() && queued.request.contains(kActionsKey)
                           ? &queued.request[kActionsKey]
                           : nullptr;
      if (actions != nullptr) removeFirst(*actions, operation);
    }
  });
}

void PlaylistUpdateManager::handlePagination() {
  playlistQueue_->async([this] { start(); });
}

// Unlike removeActionFromOperationQueue this also erases requests that end up empty: [Play,
// Download] becomes [Download], while [Play] disappears. The running request can be erased as
// well, which pageArrived() detects by its serial.
void PlaylistUpdateManager::stripPlayAndAddToQueue() {
  for (auto it = operations_.begin(); it != operations_.end();) {
    Value* actions =
        it->request.is_object() && it->request.contains(kActionsKey) ? &it->request[kActionsKey] : nullptr;
    if (actions != nullptr && (holds(*actions, PlaylistActionOperations::Play) ||
                               holds(*actions, PlaylistActionOperations::AddToQueue))) {
      removeFirst(*actions, PlaylistActionOperations::Play);
      removeFirst(*actions, PlaylistActionOperations::AddToQueue);
      if (actions->empty()) {
        it = operations_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

// Harmless to call at any time on the queue: it returns if a request is running or none is
// waiting. All fields are copied out of the front entry before fetch(), which may erase that entry
// when offline.
void PlaylistUpdateManager::start() {
  if (paginationOngoing_ || operations_.empty()) return;
  const Queued& first = operations_.front();
  UserData::singleton().setFetchingPlaylistSongsInBackground(true);
  paginationOngoing_ = true;
  endReached_ = false;
  currentSerial_ = first.serial;
  itemsPerFetch_ = countFrom(Util::get(first.request, "n"));
  page_ = countFrom(Util::get(first.request, "p"));
  const Value* data = Util::get(first.request, kPlaylistDataKey);
  playlistData_ = data != nullptr && data->is_object() ? *data : Value::object();
  playlistId_ = PlaylistUtil::getIdForPlaylist(playlistData_);
  playlistName_ = PlaylistUtil::getNameForPlaylist(playlistData_);
  const Value* list = Util::get(playlistData_, kListKey);
  // Starts with the songs the request already brought, so that later pages are appended behind
  // them.
  totalSongs_ = list != nullptr && list->is_array() ? *list : Value::array();
  isMixed_ = foundation_detail::flagFrom(Util::get(playlistData_, "isMixed"));
  isChart_ = foundation_detail::flagFrom(Util::get(playlistData_, "isChart"));
  fetch();
}

void PlaylistUpdateManager::fetch() {
  if (AppDataState::getSingleton().isInOfflineMode()) {
    // The request stays queued; "com.melvo.appdata.online" starts it again from its own page.
    stripPlayAndAddToQueue();
    // Does not call start() afterwards: still offline, it would come straight back here for the
    // next queued request and recurse.
    reset();
    return;
  }
  // Paging needs a page number and a page size above zero. With a size of 0 no filled page would
  // ever count as short, so the request is dropped instead.
  if (page_ == 0 || itemsPerFetch_ == 0) {
    finish();
    return;
  }
  const Value params = {{"listid", playlistId_},
                        {"p", std::to_string(static_cast<int>(page_))},
                        {"n", std::to_string(static_cast<int>(itemsPerFetch_))}};
  // Copied for the callbacks, because currentSerial_ may belong to another request when they run.
  const std::uint64_t serial = currentSerial_;
  API::GETURL(
      Util::constructApiRequest(kDetailsMethod, params), nullptr, true, false,
      [this, serial](const Value& reply) { playlistQueue_->async([this, serial, reply] { pageArrived(serial, reply); }); },
      [this, serial](const OptionalError&) {
        playlistQueue_->async([this, serial] {
          // A late failure of a request that is no longer running must not finish the current one.
          if (serial != currentSerial_ || !paginationOngoing_) return;
          platform::logDebug(kPlaylistUpdateManagerLogDomain, "a playlist page failed; the request is dropped");
          finish();
        });
      });
}

void PlaylistUpdateManager::pageArrived(std::uint64_t serial, const Value& page) {
  // Ignores a reply whose run has already ended; reset() clears both values tested here.
  if (serial != currentSerial_ || !paginationOngoing_) return;
  if (operations_.empty() || operations_.front().serial != serial) {
    // The request lost its last action while the page was in flight.
    reset();
    start();
    return;
  }
  if (!Util::isNonEmptyDictionary(page)) {
    finish();
    return;
  }
  const Value songs = PlaylistUtil::getSongsForPlaylist(page);
  // Collected before perform(), whose end-of-list actions work on the whole playlist.
  for (const Value& song : songs) totalSongs_.push_back(song);
  if (!songs.empty()) playlistData_[kListKey] = totalSongs_;
  // A page smaller than asked for is the last. With n = 30, 30 songs lead to another fetch and 12
  // end the paging; a playlist of exactly 60 ends on an empty third page.
  endReached_ = songs.empty() || songs.size() < itemsPerFetch_;
  // On false, perform() has already removed this request and started the next, so the paging state
  // must not be touched any more.
  if (!perform(page)) return;
  if (endReached_) {
    finish();
  } else {
    ++page_;
    fetch();
  }
}

// Downloads and queueing run page by page, following and adding to playlists once at the end. With
// Play present, its songs go to the queue per page and AddToQueue waits for the end: for [Play,
// AddToQueue] with pages of 30 and 10, Play adds 30, then 10, and AddToQueue then adds totalSongs_
// in one piece. Without Play, AddToQueue works per page.
bool PlaylistUpdateManager::perform(const Value& page) {
  const Value* found = Util::get(operations_.front().request, kActionsKey);
  if (!Util::isNonEmptyArray(found)) {
    operations_.pop_front();
    reset();
    start();
    return false;
  }
  const Value actions = *found;
  const Value pageSongs = PlaylistUtil::getSongsForPlaylist(page);
  if (holds(actions, PlaylistActionOperations::Play)) {
    for (const Value& action : actions) {
      const int op = operationOf(action);
      if (op == PlaylistActionOperations::Download) download(pageSongs);
      if (op == PlaylistActionOperations::Play) addToQueue(pageSongs);
    }
    if (endReached_) {
      for (const Value& action : actions) {
        const int op = operationOf(action);
        if (op == PlaylistActionOperations::AddToQueue) addToQueue(totalSongs_);
        if (op == PlaylistActionOperations::AddToPlaylists) addToPlaylists(action);
        if (op == PlaylistActionOperations::Follow) addToLibrary();
      }
    }
  } else {
    for (const Value& action : actions) {
      const int op = operationOf(action);
      if (op == PlaylistActionOperations::Download) download(pageSongs);
      if (op == PlaylistActionOperations::AddToQueue) addToQueue(pageSongs);
    }
    if (endReached_) {
      for (const Value& action : actions) {
        const int op = operationOf(action);
        if (op == PlaylistActionOperations::Follow) addToLibrary();
        if (op == PlaylistActionOperations::AddToPlaylists) addToPlaylists(action);
      }
    }
  }
  return true;
}

// The order matters: start() returns early while paginationOngoing_ is set, so reset() has to come
// first. Used for success and failure alike.
void PlaylistUpdateManager::finish() {
  if (!operations_.empty()) operations_.pop_front();
  reset();
  start();
}

// Clears the state of the current run and leaves operations_ alone, so callers decide whether the
// request is kept.
void PlaylistUpdateManager::reset() {
  UserData::singleton().setFetchingPlaylistSongsInBackground(false);
  paginationOngoing_ = false;
  endReached_ = false;
  isMixed_ = false;
  isChart_ = false;
  itemsPerFetch_ = 0;
  page_ = 0;
  currentSerial_ = 0;
  playlistId_.clear();
  playlistName_.clear();
  playlistData_ = Value();
  totalSongs_ = Value();
}

// ---- the operations

void PlaylistUpdateManager::addToQueue(const Value& songs) {
  if (!Util::isNonEmptyArray(songs)) return;
  Value list = Value::array();
  for (const Value& song : songs) {
    // Entries without an "id" are left out of the queue.
    if (!song.is_object() || !song.contains("id")) continue;
    // The referrer and source tags go on a copy, so the collected songs stay as the service sent
    // them for the other actions.
    Value copy = song;
    copy["referrer_id"] = playlistId_;
    copy["referrer_name"] = playlistName_;
    copy["origin"] = playlistName_;
    copy["source_view"] = "playlist";
    copy["referrer_type"] = "playlist";
    copy["top_src"] = textOr(playlistData_, "top_src");
    copy["top_src_id"] = textOr(playlistData_, "top_src_id");
    copy["top_src_type"] = textOr(playlistData_, "top_src_type");
    list.push_back(std::move(copy));
  }
  // Handed to the main queue, because this code runs on playlistQueue_. The list is captured by
  // value, as the block outlives this call.
  platform::DispatchQueue::main().async([list] { PlayerLogic::singleton().addToQueue(list); });
}

void PlaylistUpdateManager::download(const Value& songs) {
  if (!Util::isNonEmptyArray(songs)) return;
  platform::DispatchQueue::main().async([songs] { UserData::cacheSongs(songs, std::string()); });
}

void PlaylistUpdateManager::addToLibrary() {
  // Works on a copy: the follow mark goes into what the library stores, not into the data of the
  // running request.
  Value playlist = playlistData_;
  Value more = PlaylistUtil::getMoreInfo(playlist);
  more["is_followed"] = "true";
  playlist["more_info"] = more;
  UserPlaylistManager::getSingleton().addPlaylist(playlist, totalSongs_);
}

void PlaylistUpdateManager::addToPlaylists(const Value& action) {
  const Value* targets = Util::get(Util::get(action, kParamsKey), kPlaylistsKey);
  if (!Util::isNonEmptyArray(targets)) return;
  const Value* listed = Util::get(playlistData_, kListKey);
  // pageArrived() has put the collected songs under "list" by now, so this is the whole playlist
  // and not just the last page.
  const Value songs = listed != nullptr ? *listed : Value::array();
  const std::string added = PlaylistUtil::getPlaylistStringExcludeDolby(songs);
  for (const Value& target : *targets) {
    const bool favourite = PlaylistUtil::isPlaylistFavorite(target);
    const std::string current = Util::getPlaylistStringFromString(PlaylistUtil::getContentsForPlaylist(target));
    // The new songs follow the existing ones: contents "A" and added "B" are sent as "A^B".
    const Value form = {{"listid", PlaylistUtil::getIdForPlaylist(target)}, {"contents", current + "^" + added}};
    // One request per target, each with its own result. Favourites use a different service method,
    // and their reply goes to songAddToStarred, while other playlists are stored from the reply's
    // "details".
    API::POSTURL(
        Util::constructApiRequest(favourite ? kFavouriteAddMethod : kSaveMethod, nullptr), &form, true,
        [favourite, songs](const Value& reply) {
          if (library_replies::hasError(reply)) {
            app_ports::simpleAlert(kSaveErrorToast, AppAlertError);
            return;
          }
          auto& playlists = UserPlaylistManager::getSingleton();
          if (favourite) {
            playlists.songAddToStarred(reply, songs);
          } else if (const Value* details = Util::get(reply, "details"); Util::isNonEmptyDictionary(details)) {
            playlists.addPlaylist(*details, songs);
          }
          app_ports::simpleAlert(kSavedToast, AppAlertConfirmation);
        },
        [](const OptionalError&) { platform::logDebug(kPlaylistUpdateManagerLogDomain, "adding songs to a playlist failed"); });
  }
}

}  // namespace melvo
