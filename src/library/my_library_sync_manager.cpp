/*
 * Runs a library sync as a chain of steps: a summary request, a compare with the device, local
 * deletes, then detail pages until the add set is empty. Each start takes a new run number, and
 * replies carry the number of the run that asked for them, so a step that arrives for an ended run
 * is dropped. The compare fills the add and delete sets; getAndSegmentData cuts a page from the
 * add set, fetchData requests it, and handleResponse stores it, shrinks the set and calls
 * getAndSegmentData again. The sets and paging fields are shared under mutex_, which is released
 * before the library or the network is called. State changes reach the user defaults and observers
 * through notifyUINotification on the main queue.
 */
#include "library/my_library_sync_manager.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "content/media_util.h"
#include "foundation/value_guards.h"
#include "library/download_manager.h"
#include "library/library_manager.h"
#include "library/library_replies.h"
#include "library/user_playlist_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_state.h"
#include "service/network_wrapper.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"

namespace melvo {

namespace {

constexpr const char* kMyLibrarySyncManagerLogDomain = "library.sync";
constexpr const char* kMigrationCompleteKey = "migration_complete";
constexpr const char* kUserKey = "user";
constexpr const char* kSyncErrorKey = "error";
constexpr const char* kSyncSongsKey = "songs";
constexpr const char* kSyncIdKey = "id";
constexpr const char* kTsKey = "ts";
constexpr const char* kYes = "yes";
constexpr int kWiFi = 2;
constexpr int kCellular = 1;

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

bool isOffline() { return AppDataState::getSingleton().isInOfflineMode(); }

// An id as text: a non-empty string, or a whole number written in decimal; "" otherwise.
std::string idOf(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return "";
}

// A playlist time stamp as a number (text or number); 0 when unreadable.
double stampOf(const Value* v) {
  // strtod reads the leading number of a text, so "1500" gives 1500 and text without one gives 0.
  // A playlist with no usable stamp therefore counts as very old in the compare.
  if (v == nullptr) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return std::strtod(v->get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

// The entries of a summary list that can be compared: ids as text (duplicates and unreadable
// entries dropped) or, for playlists, {id, ts} dictionaries with a readable id.
Value cleanList(const Value* list, bool playlists) {
  Value out = Value::array();
  if (list == nullptr || !list->is_array()) return out;
  std::unordered_set<std::string> seen;
  for (const Value& entry : *list) {
    if (playlists) {
      const Value* id = Util::get(entry, kSyncIdKey);
      const std::string text = id != nullptr ? idOf(*id) : std::string();
      // The first entry with an id wins. Ids are compared as text, so the number 5 and the string
      // "5" are one entry.
      if (text.empty() || !seen.insert(text).second) continue;
      out.push_back(Value{{kSyncIdKey, text}, {kTsKey, stampOf(Util::get(entry, kTsKey))}});
    } else {
      const std::string text = idOf(entry);
      if (text.empty() || !seen.insert(text).second) continue;
      out.push_back(text);
    }
  }
  return out;
}

std::string entryId(const Value& entry) {
  // Works on both list shapes: a playlist dictionary yields its id field, a plain entry is itself
  // the id. The compare can then treat the kinds alike.
  const Value* id = Util::get(entry, kSyncIdKey);
  return id != nullptr ? idOf(*id) : idOf(entry);
}

std::int64_t totalLength(const Value& set) {
  // Adds up the entries over the kinds: 3 songs and 2 playlists give 5.
  std::int64_t n = 0;
  for (const auto& [kind, list] : set.items()) {
    if (list.is_array()) n += static_cast<std::int64_t>(list.size());
  }
  return n;
}

void postStatus(const char* status) {
  // Only the pointer is captured, so the text must outlive the queued task; the kStatus constants
  // do. Nothing is written to the user defaults here and the run is not checked, unlike in
  // notifyUINotification.
  platform::DispatchQueue::main().async([status] {
    platform::World::current().notifications().post(MyLibrarySyncManager::kSyncNotification, nullptr,
                                                    Value{{MyLibrarySyncManager::kStatusKey, status}});
  });
}

}  // namespace

MyLibrarySyncManager::MyLibrarySyncManager(platform::World& world)
    : libManager_(world.service<MyLibraryManager>()),
      updateMyLibraryQueue_(platform::DispatchQueue::serial(kQueueLabel)),
      numberOfIds_(getNumberForPaginationBasedNetowrk()) {}

// The queue is declared before the lock and the sets, so left to itself its handle would be
// released after them. Resetting it here gives up the manager's hold while those members still
// exist.
MyLibrarySyncManager::~MyLibrarySyncManager() { updateMyLibraryQueue_.reset(); }

MyLibrarySyncManager& MyLibrarySyncManager::sharedManager() {
  return platform::World::current().service<MyLibrarySyncManager>();
}

void MyLibrarySyncManager::flush() {
  // The queue is serial, so an empty synchronous task returns only after the earlier ones have
  // run. Waiting on the queue from one of its own tasks would deadlock, so there the call returns
  // at once. Replies still on the network are not waited for.
  if (!updateMyLibraryQueue_->isCurrent()) updateMyLibraryQueue_->sync([] {});
}

const std::vector<double>& MyLibrarySyncManager::migrationRetryDelays() {
  // Indexed by the number of attempts already made. The eight waits add up to 1005 seconds, after
  // which successfetchSychData stops waiting for the migration.
  static const std::vector<double> delays = {5, 10, 30, 60, 120, 180, 300, 300};
  return delays;
}

int MyLibrarySyncManager::getNumberForPaginationBasedNetowrk() {
  // Read again before each page is cut, so a change of network during a sync alters the size of
  // the next page.
  const int status = AppDataState::getNetworkStatus();
  if (status == kWiFi) return 100;
  if (status != kCellular) return 30;
  const std::string type = AppDataState::getCurrentNetworkType();
  if (type == "LTE") return 60;
  if (type == "3G") return 40;
  return 20;
}

std::int64_t MyLibrarySyncManager::getPreviousSessionState() {
  std::optional<Value> stored = defaults().get(kSyncStateKey);
  if (!stored) return 0;
  // notifyUINotification stores the state as text, so the string branch is the usual one. A sync
  // that was waiting for migration is stored as "1" and so reads back as Fetching.
  if (stored->is_number_integer()) return stored->get<std::int64_t>();
  return stored->is_string() ? foundation_detail::leadingInteger(stored->get<std::string>()) : 0;
}

Value MyLibrarySyncManager::addLibraryData() const {
  // A copy is returned, so the caller can walk the set without the lock while other steps change
  // it.
  std::lock_guard lock(mutex_);
  return addLibraryData_;
}

Value MyLibrarySyncManager::deleteLibraryData() const {
  std::lock_guard lock(mutex_);
  return deleteLibraryData_;
}

void MyLibrarySyncManager::cancelTransport() { NetworkWrapper::sharedInstance().cancelAllOperations(); }

// ---- starting

bool MyLibrarySyncManager::announceIfOffline() {
  if (!isOffline()) return false;
  // In state None there is nothing to announce, yet true is still returned and the caller gives up
  // its start. The current run is left untouched.
  if (syncState_ != MyLibrarySyncStateNone) notifyUINotification(syncState_);
  return true;
}

void MyLibrarySyncManager::onQueueForRun(std::uint64_t run, std::function<void()> step) {
  updateMyLibraryQueue_->async([this, run, step = std::move(step)] {
    // Checked when the task runs, not when it is queued: a cancel may come while the reply waits
    // behind others.
    if (run != run_) {
      platform::logDebug(kMyLibrarySyncManagerLogDomain, "a reply of an ended sync was dropped");
      return;
    }
    // Steps called from here read this number to learn which run they work for. If a cancel moves
    // run_ from 3 to 4 during the step, processingRun_ stays 3 and processingCurrentRun turns
    // false.
    processingRun_ = run;
    {
      // What the step stores is checked against the run where it is written, on the store's
      // queue: a log-out that ended the run after this check drops it there.
      MyLibraryManager::WritesWhile writes([this, run] { return run == run_; });
      step();
    }
    // Back to 0, so that a later direct call of a step is not taken for part of this run.
    processingRun_ = 0;
  });
}

bool MyLibrarySyncManager::processingCurrentRun() const {
  // Loaded once, so both tests see the same value. Requests are sent after begin has raised run_
  // to at least 1, which leaves 0 free to mean that no reply is being processed.
  const std::uint64_t processing = processingRun_;
  return processing == 0 || processing == run_;
}

void MyLibrarySyncManager::begin(std::int64_t state) {
  // Must come before the announcement below: notifyUINotification remembers the run number, and
  // raising it afterwards would make the queued state write drop itself.
  endRun();
  {
    std::lock_guard lock(mutex_);
    pageNo_ = 1;
    fetchedThisSync_.clear();
  }
  totalNumberOfUnsynData_ = 0;
  totalNumberOfSynData_ = 0;
  syncState_ = state;
  notifyUINotification(state);
}

void MyLibrarySyncManager::syncMyLibrary() {
  if (announceIfOffline()) return;
  // The flag is set when a sync starts, not when it ends. Until then a running download does not
  // hold the sync back; afterwards it does.
  if (launchSyncFinished_ && platform::World::current().service<DownloadManager>().isDownloadInProgress()) return;
  std::optional<std::string> migration = defaults().string(kMigrationKey);
  if (!migration) {
    if (downloadsMigrationPerforming_ || myLibUIblockedByBEMigration_) {
      // Nothing is requested in this branch. The state becomes WaitingForMigration and a later
      // call has to start the real sync; the early return for Fetching does not stop it.
      myLibUIblockedByBEMigration_ = true;
      UserData::finishInitialLibrarySyncing(false);
      defaults().remove(kSyncStateKey);
      defaults().synchronize();
      begin(MyLibrarySyncStateWaitingForMigration);
      return;
    }
    if (UserData::singleton().loginType() == UserData::kLoginCarrier) {
      UserData::finishInitialLibrarySyncing(false);
      defaults().remove(kSyncStateKey);
      defaults().synchronize();
      syncMyLibraryVekBEMigration();
      // Records that the migration was asked for. Later calls no longer enter the first-time
      // branch, and repeat the migration request only while the blocking flag is set.
      defaults().set(kMigrationKey, kMigrationStarted);
      return;
    }
  } else if (*migration == kMigrationStarted && myLibUIblockedByBEMigration_) {
    syncMyLibraryVekBEMigration();
    return;
  }
  // A second start during a fetch is ignored, so it does not replace the run in progress. The
  // other states, such as Failed or Cancelled, let a new run begin.
  if (syncState_ == MyLibrarySyncStateFetching) return;
  launchSyncFinished_ = true;
  myLibUIblockedByBEMigration_ = false;
  begin(MyLibrarySyncStateFetching);
  requestGetAll(nullptr);
}

void MyLibrarySyncManager::syncMyLibraryVekBEMigration() {
  if (announceIfOffline()) return;
  // Only a state other than Fetching gets past this, which is why the delayed retry sets the state
  // to None before calling.
  if (syncState_ == MyLibrarySyncStateFetching) return;
  myLibUIblockedByBEMigration_ = true;
  begin(MyLibrarySyncStateFetching);
  launchSyncFinished_ = true;
  const std::string carrierPhone = VekUserManager::sharedManager().getPhoneNumber();
  const std::optional<std::string>& registered = UserData::singleton().getUserRegisteredPhone();
  // Migration information is requested only when both phone numbers are present and equal. The
  // blocking flag then stays set, and successfetchSychData looks for the completion flag in the
  // reply.
  if (!carrierPhone.empty() && registered && !registered->empty() && carrierPhone == *registered) {
    const Value params = {{kSendMigrationInfoKey, kYes}};
    requestGetAll(&params);
  } else {
    requestGetAll(nullptr);
    // Without the migration parameter the summary is an ordinary one, so the flag is cleared to
    // keep the reply from being held back for a migration.
    myLibUIblockedByBEMigration_ = false;
  }
}

void MyLibrarySyncManager::requestGetAll(const Value* params) {
  const std::string url = Util::constructApiRequest(kGetAllMethod, params);
  // Captured when the request is sent, so the reply is judged by the run that asked. A successful
  // reply is copied into a task on the serial queue; a failure is handled directly in the callback
  // after its own run check.
  const std::uint64_t run = run_;
  API::requestURL(
      url, nullptr, true, false,
      [this, run](const Value& reply) { onQueueForRun(run, [this, reply] { successfetchSychData(reply); }); },
      [this, run](const OptionalError&) {
        if (run == run_) failedFetchSychData();
      });
}

// ---- the summary

void MyLibrarySyncManager::successfetchSychData(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply) || reply.contains(kSyncErrorKey)) {
    platform::logDebug(kMyLibrarySyncManagerLogDomain, "the library summary was refused or unreadable");
    failedFetchSychData();
    return;
  }
  if (myLibUIblockedByBEMigration_) {
    const Value* complete = Util::get(reply, kMigrationCompleteKey);
    // Once the service reports completion, the same reply goes on as the summary, with no further
    // request.
    if (complete != nullptr && foundation_detail::flagFrom(complete)) {
      myLibUIblockedByBEMigration_ = false;
      defaults().set(kMigrationKey, kMigrationDone);
    }
    if (myLibUIblockedByBEMigration_) {
      const auto& delays = migrationRetryDelays();
      const int attempts = myLibBEMigrationAttempts_;
      // The count picks the delay and is then raised: the first unfinished reply waits 5 seconds
      // and leaves it at 1, the eighth waits 300 and leaves it at 8. A ninth finds no delay left
      // and falls through.
      if (attempts < static_cast<int>(delays.size())) {
        myLibBEMigrationAttempts_ = attempts + 1;
        const std::uint64_t run = run_;
        platform::DispatchQueue::main().after(platform::Duration::seconds(delays[static_cast<std::size_t>(attempts)]), [this, run] {
          if (run != run_) return;  // cancelled or reset meanwhile
          // The state is still Fetching from the waiting run, and syncMyLibraryVekBEMigration
          // would return at once without this.
          syncState_ = MyLibrarySyncStateNone;
          syncMyLibraryVekBEMigration();
        });
        return;
      }
      // The delays are used up: the migration is recorded as done and this reply is used as the
      // summary as it stands.
      myLibUIblockedByBEMigration_ = false;
      defaults().set(kMigrationKey, kMigrationDone);
    }
  }
  // A run ended while this reply waited (a log-out): nothing of it is kept.
  if (!processingCurrentRun()) return;
  const Value* user = Util::get(reply, kUserKey);
  if (Util::isNonEmptyDictionary(user)) {
    // The run being processed is preferred over run_, which may already belong to a newer sync.
    // For a direct call there is none and the current run is used.
    const std::uint64_t run = processingRun_ != 0 ? processingRun_.load() : run_.load();
    UserPlaylistManager::getSingleton().saveUserInfo(*user, [this, run] { return run == run_; });
  }

  {
    std::lock_guard lock(mutex_);
    // Emptied before the compare because getDifferentIds writes a kind only when it has entries; a
    // kind left from an earlier sync would otherwise be deleted or fetched again.
    addLibraryData_ = Value::object();
    deleteLibraryData_ = Value::object();
    requestedEntityIds_ = Value::array();
  }
  compareWithDevice(reply);
  // Works on a copy, so mutex_ is not held while the library is changed.
  deleteDataFromMyLibrary(deleteLibraryData());
  totalNumberOfUnsynData_ += totalLength(addLibraryData());
  {
    std::lock_guard lock(mutex_);
    numberOfIds_ = getNumberForPaginationBasedNetowrk();
  }
  getAndSegmentData();
}

Value MyLibrarySyncManager::localListOf(const std::string& kind) {
  if (kind == kKindSong) return libManager_.getIdsforSongs();
  if (kind == kKindVideo) return libManager_.getAllMediaIdsFor(MediaTypes::Video);
  if (kind == kKindAlbum) return libManager_.getExplicitIdsforAlbums();
  if (kind == kKindArtist) return libManager_.getExplicitIdsforArtists();
  if (kind == kKindShow) return libManager_.getIdsforShows();
  if (kind == kKindPlaylist) return libManager_.getPlaylistsForSync();
  return Value::array();
}

void MyLibrarySyncManager::compareWithDevice(const Value& summary) {
  for (const char* kind : {kKindSong, kKindVideo, kKindAlbum, kKindArtist, kKindShow, kKindPlaylist}) {
    const Value* remote = Util::get(summary, kind);
    // A kind missing from the summary is left alone on the device. An empty list is different: it
    // says the service holds none, and the compare then marks the device's whole list of that kind
    // for deletion.
    if (remote == nullptr) continue;
    if (!remote->is_array()) {
      platform::logDebug(kMyLibrarySyncManagerLogDomain, std::string("the summary's ") + kind + " is not a list; kind skipped");
      continue;
    }
    getDifferentIds(*remote, localListOf(kind), kind);
  }
}

void MyLibrarySyncManager::noteNeverStored() {
  std::map<std::string, std::unordered_set<std::string>> fetched;
  {
    std::lock_guard lock(mutex_);
    // Swapping takes the ids and leaves the member empty in one step, so the library can be read
    // below without the lock.
    fetched.swap(fetchedThisSync_);
  }
  for (auto& [kind, ids] : fetched) {
    // The facade's writes queued by this sync are done before its reads answer.
    for (const Value& entry : localListOf(kind)) ids.erase(entryId(entry));
    // What remains was requested but is not on the device. With a, b and c fetched and a and c
    // listed locally, only b is kept in neverStored_.
    if (ids.empty()) continue;
    platform::logDebug(kMyLibrarySyncManagerLogDomain,
                       std::to_string(ids.size()) + " " + kind + " entries offered by the service were not stored; not fetched again");
    std::lock_guard lock(mutex_);
    neverStored_[kind].insert(ids.begin(), ids.end());
  }
}

// With remote 1, 2, 3 and local 2, 4 the adds are 1 and 3 and the delete is 4. Both lists are
// first cleaned to text ids without duplicates, which the lookups rely on.
void MyLibrarySyncManager::getDifferentIds(const Value& remoteList, const Value& localList, const std::string& kind) {
  const bool playlists = kind == kKindPlaylist;
  const Value remote = cleanList(&remoteList, playlists);
  Value local = cleanList(&localList, playlists);
  Value adds = Value::array();
  Value deletes = Value::array();
  std::unordered_set<std::string> skippedIds;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the compare itself runs without the lock.
    if (auto it = neverStored_.find(kind); it != neverStored_.end()) skippedIds = it->second;
  }
  const std::unordered_set<std::string>* skipped = skippedIds.empty() ? nullptr : &skippedIds;
  if (local.empty()) {
    for (const Value& entry : remote) {
      if (skipped == nullptr || skipped->count(entryId(entry)) == 0) adds.push_back(entry);
    }
  } else if (remote.empty()) {
    deletes = local;
  } else {
    // Both sides are looked up by id (the lists hold tens of thousands of entries).
    std::unordered_set<std::string> remoteIds;
    remoteIds.reserve(remote.size());
    for (const Value& entry : remote) remoteIds.insert(entryId(entry));
    // Holds pointers into local, so local must not change while this map is in use.
    std::unordered_map<std::string, const Value*> kept;
    kept.reserve(local.size());
    for (const Value& entry : local) {
      std::string id = entryId(entry);
      if (remoteIds.count(id) == 0) {
        deletes.push_back(entry);
      } else {
        kept.emplace(std::move(id), &entry);
      }
    }
    for (const Value& entry : remote) {
      const std::string id = entryId(entry);
      auto found = kept.find(id);
      const Value* match = found == kept.end() ? nullptr : found->second;
      if (match == nullptr) {
        // Applies only to ids that the device lacks. A playlist present on both sides is judged by
        // its time stamp alone.
        if (skipped != nullptr && skipped->count(id) != 0) continue;
        adds.push_back(entry);
      } else if (playlists && stampOf(Util::get(entry, kTsKey)) > stampOf(Util::get(*match, kTsKey))) {
        // Fetched again only when the service's stamp is strictly greater: 200 against 150 is
        // added, while equal stamps or a newer local one leave the playlist as it is.
        adds.push_back(entry);
      }
    }
  }
  std::lock_guard lock(mutex_);
  // An empty list is not stored. getAndSegmentData takes an empty set as the end of the sync, and
  // a kind with nothing in it would keep the set from looking empty.
  if (!adds.empty()) addLibraryData_[kind] = adds;
  if (!deletes.empty()) deleteLibraryData_[kind] = deletes;
}

void MyLibrarySyncManager::deleteDataFromMyLibrary(const Value& deleteSet) {
  if (!Util::isNonEmptyDictionary(deleteSet)) return;
  // Songs, videos and artists go to the library as one list, albums, shows and playlists one at a
  // time.
  for (const auto& [kind, list] : deleteSet.items()) {
    if (!Util::isNonEmptyArray(list)) continue;
    if (kind == kKindSong) {
      libManager_.getAndRemoveSongsFromLibrary(list, false);
    } else if (kind == kKindVideo) {
      libManager_.getAndRemoveVideosFromLibrary(list, false);
    } else if (kind == kKindAlbum) {
      for (const Value& id : list) libManager_.removeOnlyAlbumFromLibrary(id);
    } else if (kind == kKindArtist) {
      libManager_.removeArtistsFromLibrary(list, true);
    } else if (kind == kKindShow) {
      for (const Value& id : list) libManager_.removeShowFromLibrary(id);
    } else if (kind == kKindPlaylist) {
      // Playlist entries are dictionaries with id and ts, so only the id is passed on.
      for (const Value& entry : list) libManager_.removePlaylistFromLibrary(Value(entryId(entry)));
    }
  }
}

// ---- pages

void MyLibrarySyncManager::getAndSegmentData() {
  Value page;
  std::string kind;
  {
    std::lock_guard lock(mutex_);
    if (!Util::isNonEmptyDictionary(addLibraryData_)) {
      // The state is set under the lock, but the announcement waits until the lock is released
      // below.
      syncState_ = MyLibrarySyncStateSuccess;
    } else {
      for (const auto& [word, list] : addLibraryData_.items()) {
        if (!Util::isNonEmptyArray(list)) continue;
        page = Value::array();
        // Copies up to one page from the front and leaves the set unchanged; handleResponse
        // removes the entries once the reply is in. With 250 songs and a page size of 100 the
        // pages hold 100, 100 and 50.
        for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(numberOfIds_); ++i) {
          page.push_back(list[i]);
        }
        kind = word;
        break;
      }
      if (kind.empty()) return;
      // Remembered so that handleResponse knows which ids were asked for, whatever the service
      // returns.
      requestedEntityIds_ = page;
      requestedEntityKey_ = kind;
      // Stays at 1 because each request names its own ids. Progress comes from the shrinking add
      // set, not from the page number.
      pageNo_ = 1;
    }
  }
  if (kind.empty()) {
    // Runs before success is announced and compares the fetched ids with what the device now
    // lists.
    noteNeverStored();
    cancelTransport();
    notifyUINotification(MyLibrarySyncStateSuccess);
    return;
  }
  fetchData(page, kind);
}

void MyLibrarySyncManager::fetchData(const Value& entries, const std::string& kind) {
  if (!processingCurrentRun()) return;
  if (isOffline() || syncState_ == MyLibrarySyncStateCancelled) {
    // A cancelled state is kept; being offline turns any other state into Failed. Either way the
    // walk stops here with the remaining adds unfetched.
    if (syncState_ != MyLibrarySyncStateCancelled) syncState_ = MyLibrarySyncStateFailed;
    cancelTransport();
    notifyUINotification(syncState_);
    return;
  }
  postStatus(kStatusSyncing);
  std::string ids;
  for (const Value& entry : entries) {
    const std::string id = kind == kKindPlaylist ? entryId(entry) : idOf(entry);
    if (id.empty()) continue;
    // The separator is added only before a further id, so skipped entries leave no stray comma:
    // 12, 15 and 19 become "12,15,19".
    if (!ids.empty()) ids += ',';
    ids += id;
  }
  // With no readable id there is nothing to ask for, so the sync ends as failed instead of sending
  // an empty request.
  if (ids.empty()) {
    failedFetchSychData();
    return;
  }
  Value params;
  {
    std::lock_guard lock(mutex_);
    // The numbers are sent as text. "n" is the page size, not the number of ids: a last page of 50
    // ids on Wi-Fi still sends 100.
    params = {{"entity_type", kind},
              {"entity_ids", ids},
              {"p", std::to_string(pageNo_)},
              {"n", std::to_string(numberOfIds_)}};
  }
  // Tagged with the run being processed, not simply run_. If a new sync starts during this step,
  // the old walk's request would otherwise carry the new number and its reply would be accepted.
  const std::uint64_t run = processingRun_ != 0 ? processingRun_.load() : run_.load();
  API::requestURL(
      Util::constructApiRequest(kGetDetailsMethod, params), nullptr, true, false,
      [this, kind, run](const Value& reply) { onQueueForRun(run, [this, reply, kind] { handleResponse(reply, kind); }); },
      [this, run](const OptionalError&) {
        if (run == run_) failedFetchSychData();
      });
}

// Leaves fetched untouched when the reply holds nothing usable, which the caller reads as the end
// of this kind. Otherwise it is set to the number of entries in the reply, before records are
// picked out of them.
void MyLibrarySyncManager::storePage(const std::string& kind, const Value& reply, std::int64_t* fetched) {
  Value records;
  if (kind == kKindSong) {
    // Songs come in a dictionary under "songs"; the other kinds come as a plain list.
    const Value* songs = Util::get(reply, kSyncSongsKey);
    if (!Util::isNonEmptyDictionary(reply) || !Util::isNonEmptyArray(songs)) return;
    records = library_replies::recordsOf(*songs);
    *fetched = static_cast<std::int64_t>(songs->size());
    libManager_.addSongsToLibrary(records, false);
    return;
  }
  if (!Util::isNonEmptyArray(reply)) return;
  *fetched = static_cast<std::int64_t>(reply.size());
  records = library_replies::recordsOf(reply);
  // The count is already set here, so a page without usable records still counts as answered and
  // the walk moves on.
  if (records.empty()) return;
  if (kind == kKindVideo) {
    libManager_.addVideosToLibrary(records, false);
  } else if (kind == kKindAlbum) {
    libManager_.addAlbumOnly(records);
  } else if (kind == kKindArtist) {
    libManager_.addArtistsToLibrary(records, true);
  } else if (kind == kKindShow) {
    libManager_.addShowsToLibrary(records);
  } else if (kind == kKindPlaylist) {
    libManager_.addPlaylistsToLibrary(records);
  }
}

void MyLibrarySyncManager::handleResponse(const Value& reply, const std::string& kind) {
  if (reply.is_null() || library_replies::hasError(reply)) {
    platform::logDebug(kMyLibrarySyncManagerLogDomain, "a details page was refused: " + kind);
    failedFetchSychData();
    return;
  }
  if (!processingCurrentRun()) return;
  // Stays at -1 unless storePage finds entries, which tells an empty answer from a page that was
  // received.
  std::int64_t fetched = -1;
  storePage(kind, reply, &fetched);
  {
    std::lock_guard lock(mutex_);
    if (fetched < 0) {
      // The rest of this kind is given up for this sync, since asking for the same page again
      // could repeat without end. These ids are not noted as fetched, so a later compare can offer
      // them again.
      addLibraryData_.erase(kind);
    } else {
      totalNumberOfSynData_ += fetched;
      auto& fetchedIds = fetchedThisSync_[kind];
      // The requested ids are noted, not the returned ones. If 100 are asked for and 97 come back,
      // the total grows by 97 but all 100 count as fetched.
      for (const Value& entry : requestedEntityIds_) fetchedIds.insert(entryId(entry));
    }
    if (addLibraryData_.contains(kind)) {
      std::unordered_set<std::string> requested;
      for (const Value& entry : requestedEntityIds_) requested.insert(entryId(entry));
      Value rest = Value::array();
      for (const Value& entry : addLibraryData_[kind]) {
        // Requested entries leave the set even when the service omitted them, so the set shrinks
        // with each page and the walk comes to an end.
        if (requested.count(entryId(entry)) == 0) rest.push_back(entry);
      }
      if (rest.empty()) {
        addLibraryData_.erase(kind);
      } else {
        addLibraryData_[kind] = rest;
      }
    }
    numberOfIds_ = getNumberForPaginationBasedNetowrk();
  }
  // Called after the lock is released, because the next step may call the library and the network.
  getAndSegmentData();
}

// ---- end points

void MyLibrarySyncManager::failedFetchSychData() {
  // The run is not ended here, so the state write queued below still matches it and goes through.
  syncState_ = MyLibrarySyncStateFailed;
  cancelTransport();
  notifyUINotification(syncState_);
}

void MyLibrarySyncManager::cancelSyncMyLibrary() {
  // Ended before the transport is cancelled: if that makes a request report failure, the callback
  // sees another run and cannot turn Cancelled into Failed. The announcement below then carries
  // the new number.
  endRun();
  syncState_ = MyLibrarySyncStateCancelled;
  cancelTransport();
  notifyUINotification(syncState_);
}

void MyLibrarySyncManager::resetSyncMyLibrary() {
  // State writes already queued by the old run are dropped from here on, so they cannot put back
  // the stored state removed below.
  endRun();
  syncState_ = MyLibrarySyncStateNone;
  cancelTransport();
  UserData::finishInitialLibrarySyncing(false);
  defaults().remove(kSyncStateKey);
  defaults().synchronize();
  // The facade forgets what it held back for the ended sync and, told the sync is over, leaves
  // its syncing mode (nothing is stored under "MyLibrarySyncState": the state is none).
  libManager_.dropHeldBackSyncItems();
  // Posted directly because notifyUINotification does nothing for state None, and observers would
  // otherwise not hear that the sync ended.
  postStatus(kStatusFailed);
}

void MyLibrarySyncManager::syncCompleted() {
  {
    std::lock_guard lock(mutex_);
    // Success is set only when no adds are left. Otherwise the present state is announced again,
    // for example Failed after a broken walk.
    if (!Util::isNonEmptyDictionary(addLibraryData_)) syncState_ = MyLibrarySyncStateSuccess;
  }
  notifyUINotification(syncState_);
  libManager_.updateAlbumDBOnLaunch();
}

void MyLibrarySyncManager::notifyUINotification(std::int64_t state) {
  const char* stored = nullptr;
  const char* status = nullptr;
  // Only stores and announces; syncState_ is set by the callers. Failed and Cancelled share one
  // status for observers but are stored as "3" and "4", so the stored value still tells them
  // apart.
  switch (state) {
    case MyLibrarySyncStateFetching:
    case MyLibrarySyncStateWaitingForMigration:
      stored = "1";
      status = kStatusFetching;
      break;
    case MyLibrarySyncStateSuccess:
      stored = "2";
      status = kStatusSuccess;
      break;
    case MyLibrarySyncStateFailed:
      stored = "3";
      status = kStatusFailed;
      break;
    case MyLibrarySyncStateCancelled:
      stored = "4";
      status = kStatusFailed;
      break;
    default:
      return;
  }
  // A state write still queued when its run ends (a cancel, a reset, a newer sync) is dropped.
  const std::uint64_t run = run_;
  platform::DispatchQueue::main().async([this, run, stored, status] {
    if (run != run_) return;
    // Written before the notification is posted, so an observer that reads the stored state finds
    // the new value.
    defaults().set(kSyncStateKey, stored);
    defaults().synchronize();
    platform::World::current().notifications().post(kSyncNotification, nullptr, Value{{kStatusKey, status}});
  });
}

}  // namespace melvo
