/*
 * Fetches the user's list of song ids from the server, then asks for the songs' details one batch
 * at a time and hands each batch to sync() until no ids are left. The list reply passes through
 * the fetch queue to the main queue, which stores the ids under mutex_; from then on
 * fetchMediaObjects and the two MediaObjects callbacks call each other in a loop. Each start,
 * cancel and destruction raises generation_, and callbacks holding an older number return without
 * acting. A run that ends posts the status notification after setting isSyncFinished_.
 */
#include "library/download_list_sync.h"

#include <utility>

#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "library/download_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_state.h"
#include "service/app_data_ports.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kDownloadListSyncLogDomain = "library.downloadsync";
constexpr const char* kOnlyPidsParam = "onlypids";
constexpr const char* kPidsParam = "pids";
constexpr const char* kModulesParam = "modules";
constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";
constexpr const char* kErrorKey = "error";
constexpr const char* kSongsKey = "songs";

// The song ids of a list reply: its text and integer elements, in order.
std::vector<std::string> idsOf(const Value& reply) {
  // Empty strings and elements of other types are dropped: ["a", "", 42, null] gives "a" and "42".
  // An object reply gives no ids.
  std::vector<std::string> ids;
  if (!reply.is_array()) return ids;
  for (const auto& element : reply) {
    if (element.is_string() && !element.get_ref<const std::string&>().empty()) {
      ids.push_back(element.get<std::string>());
    } else if (element.is_number_integer()) {
      ids.push_back(element.dump());
    }
  }
  return ids;
}

// The key's presence alone counts, even when its value is null.
bool holdsError(const Value& reply) { return reply.is_object() && reply.contains(kErrorKey); }

}  // namespace

SyncManager::SyncManager(platform::World& world)
    : world_(world), fetchBackgroundQueue_(platform::DispatchQueue::serial(kFetchQueueLabel)) {}

SyncManager::~SyncManager() {
  // Replies still queued are dropped rather than run against a manager going away.
  generation_.fetch_add(1);
  fetchBackgroundQueue_.reset();
}

SyncManager& SyncManager::sharedManager() { return platform::World::current().service<SyncManager>(); }

int SyncManager::getNumberForPaginationBasedNetowrk() { return Util_n::getItemsPerFetchForList(); }

// Hands out a copy, so a caller can walk it while batches are being cut from the stored list.
std::optional<std::vector<std::string>> SyncManager::songsPids() const {
  std::lock_guard lock(mutex_);
  return songsPids_;
}

std::int64_t SyncManager::numberOfsongsObjects() const {
  std::lock_guard lock(mutex_);
  return numberOfsongsObjects_;
}

void SyncManager::postStatus() { world_.notifications().post(DownloadManager::kStatusChangeNotification, this); }

// The generation is read when the finish is queued, so a cancel or a new start that comes before
// the block runs keeps it from reporting the wrong run as finished.
void SyncManager::finishOnMain() {
  const std::uint64_t generation = generation_.load();
  platform::DispatchQueue::main().async([this, generation] {
    if (!isCurrent(generation)) return;
    isSyncFinished_.store(true);
    postStatus();
  });
}

void SyncManager::getSyncInfoFromServer() {
  isSyncFinished_.store(false);
  isSyncCancelled_.store(false);
  // fetch_add returns the old value, hence the + 1: going from 4 to 5, this run holds 5 and
  // callbacks still holding 4 are ignored.
  const std::uint64_t generation = generation_.fetch_add(1) + 1;
  const std::string url = Util::constructApiRequest(kListMethod, Value{{kOnlyPidsParam, kTrue}});
  API::requestURL(
      url, nullptr, true, false,
      [this, generation](const Value& reply) {
        if (!isCurrent(generation)) return;
        // The reply is captured by value because the block can run after this callback has
        // returned; the generation is checked again for the same reason.
        fetchBackgroundQueue_->async([this, generation, reply] {
          if (isCurrent(generation)) handleResponse(&reply);
        });
      },
      [this, generation](const OptionalError& error) {
        if (!isCurrent(generation)) return;
        platform::logDebug(kDownloadListSyncLogDomain, "the download list could not be fetched: " +
                                           (error ? error->localizedDescription() : std::string("no reply")));
        isSyncFinished_.store(true);
        postStatus();
      });
}

void SyncManager::handleResponse(const Value* reply) {
  const std::uint64_t generation = generation_.load();
  // The null test comes first because the later tests dereference the pointer.
  if (reply == nullptr || reply->is_null() || holdsError(*reply)) {
    platform::DispatchQueue::main().async([this, generation] {
      if (!isCurrent(generation)) return;
      isSyncFinished_.store(true);
      app_ports::actionAlert(kNoResultsTitle, "", Value::array(), AppAlertError);
      postStatus();
    });
    return;
  }
  // Text, numbers and booleans end here too, along with an empty array or object. A non-empty
  // object without an error key goes on, yields no ids and finishes without an alert.
  if (!reply->is_structured() || reply->empty()) {
    platform::DispatchQueue::main().async([this, generation] {
      if (!isCurrent(generation)) return;
      isSyncFinished_.store(true);
      app_ports::actionAlert(kNoSyncTitle, kNoSyncSubtitle, Value::array(), AppAlertConfirmation);
      postStatus();
    });
    return;
  }
  // The ids are extracted before the block is queued, so the main queue only moves them into
  // place; mutable is what allows that move.
  platform::DispatchQueue::main().async([this, generation, ids = idsOf(*reply)]() mutable {
    if (!isCurrent(generation)) return;
    {
      std::lock_guard lock(mutex_);
      songsPids_ = std::move(ids);
      numberOfsongsObjects_ = getNumberForPaginationBasedNetowrk();
    }
    fetchMediaObjects();
  });
}

void SyncManager::fetchMediaObjects() {
  if (isSyncCancelled_.load()) return;
  // Checked before each batch, so going offline or logging out midway ends the run as finished,
  // with the remaining ids left in the list.
  if (AppDataState::getSingleton().isInOfflineMode() || !UserData::singleton().loggedIn()) {
    finishOnMain();
    return;
  }
  std::string joined;
  {
    std::lock_guard lock(mutex_);
    if (songsPids_) {
      auto& pids = *songsPids_;
      // Clamped to between 0 and the list size, so a negative count cannot wrap in the cast. With
      // a count of 2 and five ids, the batches take 2, 2 and 1, and the next call finds nothing
      // and finishes.
      const auto take = static_cast<std::size_t>(
          std::min<std::int64_t>(std::max<std::int64_t>(numberOfsongsObjects_, 0), static_cast<std::int64_t>(pids.size())));
      for (std::size_t i = 0; i < take; ++i) joined += (i == 0 ? "" : ",") + pids[i];
      // Ids leave the list before their request is sent, so a failed batch is not asked for again
      // and the loop must come to an end.
      pids.erase(pids.begin(), pids.begin() + static_cast<std::ptrdiff_t>(take));
    }
  }
  if (joined.empty()) {
    finishOnMain();
    return;
  }
  requestMediaObjectUpdate(joined);
}

void SyncManager::requestMediaObjectUpdate(const std::string& ids) {
  if (isSyncCancelled_.load()) return;
  const std::uint64_t generation = generation_.load();
  const std::string url = Util::constructApiRequest(kDetailsMethod, Value{{kPidsParam, ids}, {kModulesParam, kFalse}});
  API::requestURL(
      url, nullptr, true, false,
      [this, generation](const Value& reply) {
        if (isCurrent(generation)) MediaObjectsSuccess(reply);
      },
      [this, generation](const OptionalError& error) {
        if (isCurrent(generation)) MediaObjectsFailed(error);
      });
}

void SyncManager::MediaObjectsSuccess(const Value& reply) {
  if (isSyncCancelled_.load()) return;
  const Value* songs = Util::get(reply, kSongsKey);
  // songs is dereferenced below only once isNonEmptyArray has accepted it.
  if (!Util::isNonEmptyDictionary(reply) || holdsError(reply) || !Util::isNonEmptyArray(songs)) {
    MediaObjectsFailed(std::nullopt);
    return;
  }
  sync(*songs);
  fetchMediaObjects();
}

// A failed batch does not stop the run: its ids are already gone from the list, so the next call
// moves on to the following ones.
void SyncManager::MediaObjectsFailed(const OptionalError& error) {
  if (isSyncCancelled_.load()) return;
  platform::logDebug(kDownloadListSyncLogDomain, "a batch of song details was skipped: " +
                                     (error ? error->localizedDescription() : std::string("no songs in the reply")));
  fetchMediaObjects();
}

void SyncManager::cancelSyncing() {
  isSyncCancelled_.store(true);
  // Set here directly, since raising the generation makes any queued finish block return early.
  isSyncFinished_.store(true);
  generation_.fetch_add(1);
  {
    std::lock_guard lock(mutex_);
    // Leaves an empty list rather than no list, so songsPids() then returns an empty vector, not
    // nullopt.
    songsPids_.emplace();
  }
  postStatus();
}

}  // namespace melvo
