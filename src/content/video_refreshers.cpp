/*
 * Runs a background refresh of the video fields of kept songs, in steps that hand over to each
 * other. checkIfUpdated lets one run start and snapshots the play queue on the main thread; the
 * serial queue then collects ids, and handlePidsInBatches and checkShortieSuccess alternate until
 * no batch is left. updateCheckedTimestamp hands the merged answers to the write-backs and stores
 * the stamp. Finished and failed runs both go through endRun, which lets the next one start. The
 * two managers at the end differ only in their traits.
 */
#include "content/video_refreshers.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <unordered_set>

#include "content/record_reading.h"
#include "content/song_param_batches.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "foundation/value_guards.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/api_url.h"

namespace melvo {
namespace {

constexpr std::string_view kRefresherDomain = "content.video_refreshers";

// Names under which fields arrive in an answer. applyVideoFields writes each under its bare key,
// so "more_info.videos" ends up as "videos" inside more_info.
constexpr const char* kVideosAnswer = "more_info.videos";
constexpr const char* kMappingsAnswer = "more_info.video_mappings";
constexpr const char* kShortieAnswer = "more_info.shortie";
constexpr const char* kAvailableAnswer = "more_info.video_available";

// Runs the task on the main loop: at once when already there.
void onMain(std::function<void()> task) {
  if (platform::World::current().mainLoop().isMainThread()) {
    task();
  } else {
    platform::DispatchQueue::main().async(std::move(task));
  }
}

bool lacksMappings(const Value& song) { return SongUtil::getVideoMappingsForSong(song).empty(); }
// Asks about the key and not its value: a song whose video_available is false has been answered
// and is not asked for again.
bool lacksVideoAvailable(const Value& song) { return !MediaUtil_n::isVideoAvailableKeyAvailable(song); }

// The caller passes the same `seen` for each source, so an id found among the downloads is not
// added again from the library or the queue.
void appendIfAsked(const Value& songs, bool (*needsAsking)(const Value&), std::vector<std::string>& pids,
                   std::unordered_set<std::string>& seen) {
  if (!songs.is_array()) return;
  for (const Value& song : songs) {
    // The test comes before the id is marked as seen. If the downloaded copy has its data but the
    // library copy lacks it, the id is still asked for.
    if (!Util::isNonEmptyDictionary(song) || !needsAsking(song)) continue;
    std::string id = SongUtil::getIdForSong(song);
    if (id.empty() || !seen.insert(id).second) continue;
    pids.push_back(std::move(id));
  }
}

// Every entry of the merged answers whose key is an id and whose value holds fields.
template <class Apply>
void forEachAnswer(const Value& info, const Apply& apply) {
  for (const auto& [id, answer] : info.items()) {
    if (!id.empty() && Util::isNonEmptyDictionary(answer)) apply(id, answer);
  }
}

}  // namespace

// Each bit of `keys` opens one field. The mask 13 (1 + 4 + 8) writes videos, shortie and
// video_available and leaves video_mappings alone even if the answer holds them.
void applyVideoFields(Value& moreInfo, const Value& answer, unsigned keys) {
  if (!moreInfo.is_object() || !answer.is_object()) return;
  const auto nonEmptyList = [&](const char* key) {
    const Value* v = Read::member(&answer, key);
    return (v != nullptr && v->is_array() && !v->empty()) ? v : nullptr;
  };
  if ((keys & VideoFields::Videos) != 0) {
    if (const Value* v = nonEmptyList(kVideosAnswer)) moreInfo["videos"] = *v;
  }
  if ((keys & VideoFields::VideoMappings) != 0) {
    if (const Value* v = nonEmptyList(kMappingsAnswer)) moreInfo["video_mappings"] = *v;
  }
  if ((keys & VideoFields::Shortie) != 0) {
    const Value* v = Read::member(&answer, kShortieAnswer);
    if (Util::isNonEmptyDictionary(v)) moreInfo["shortie"] = *v;
  }
  if ((keys & VideoFields::VideoAvailable) != 0) {
    const Value* v = Read::member(&answer, kAvailableAnswer);
    // A false answer is written too, which marks the song as answered. A null is skipped, so the
    // key stays missing and a later run asks again.
    if (v != nullptr && !v->is_null()) moreInfo["video_available"] = foundation_detail::flagFrom(v);
  }
}

void applyVideoFieldsToSong(Value& song, const Value& answer, unsigned keys) {
  if (!song.is_object()) return;
  Value moreInfo = SongUtil::getMoreInfo(song);
  if (!moreInfo.is_object()) moreInfo = Value::object();
  applyVideoFields(moreInfo, answer, keys);
  // The fields are merged into a local copy that then replaces the old more_info, keeping its
  // other keys. The song ends up with an object here even when the answer brought no field.
  song["more_info"] = std::move(moreInfo);
}

VideoDataRefresher::VideoDataRefresher(const Traits& traits, std::mutex& dbLock)
    : traits_(traits),
      dbLock_(dbLock),
      queue_(platform::DispatchQueue::serial(traits.queueLabel)) {}

VideoDataRefresher::~VideoDataRefresher() {
  // Ended first, so that a start still waiting on the queue sees it and returns instead of
  // beginning a run.
  liveness_.end();
  // Finishes the queued steps while the state they read still exists.
  queue_.reset();
}

void VideoDataRefresher::flush() {
  // Returns after the blocks queued earlier have run. A reply that has not reached the queue yet
  // is not waited for.
  queue_->sync([] {});
}

std::uint64_t VideoDataRefresher::lastCheck() const { return song_param_batches::storedStamp(traits_.lastCheckKey); }

bool VideoDataRefresher::isRefreshDue(std::uint64_t serverStamp) const {
  // Equal stamps are not due: with 100 stored, 100 starts nothing and 101 starts a run. With
  // nothing stored the value is 0, so a server stamp of 0 starts nothing either.
  return static_cast<std::int64_t>(lastCheck()) < static_cast<std::int64_t>(serverStamp);
}

void VideoDataRefresher::checkIfUpdated(std::uint64_t serverStamp) {
  if (!isRefreshDue(serverStamp)) return;
  // The launch data is applied twice at start-up; the second start finds this run going.
  if (running_.exchange(true)) {
    platform::logDebug(kRefresherDomain, std::string(traits_.lastCheckKey) + ": a run is going, start ignored");
    return;
  }
  ++runsStarted_;
  // The blocks capture a bare `this`, so each must check this token before touching a member.
  auto alive = liveness_.watch();
  // The queue is the main thread's: its snapshot is taken there, then collected with the stores.
  onMain([this, alive, serverStamp] {
    if (!alive.alive()) return;
    Value queue = Value::array();
    // Without a port the queue stays an empty array and the run goes on with the stores alone.
    if (auto* port = platform::findPort<VideoRefreshQueuePort>("content")) queue = port->getFullQueue();
    queue_->async([this, alive, serverStamp, queue = std::move(queue)]() mutable {
      if (!alive.alive()) return;
      // Set on the serial queue, like the other run state, before the first batch. Clearing the
      // answers here also drops what a failed run had gathered.
      runStamp_ = serverStamp;
      shortieInfo_ = Value::object();
      checkShortieForSongs(std::move(queue));
    });
  });
}

void VideoDataRefresher::checkShortieForSongs(Value queue) {
  try {
    songPids_.clear();
    std::unordered_set<std::string> seen;
    if (auto* stores = platform::findPort<VideoRefreshStoresPort>("content")) {
      appendIfAsked(stores->getDownloadedSongs(), traits_.needsAsking, songPids_, seen);
      appendIfAsked(stores->getLibrarySongs(), traits_.needsAsking, songPids_, seen);
    }
    appendIfAsked(queue, traits_.needsAsking, songPids_, seen);
  } catch (const std::exception& error) {
    // Ending the run here matters: if the exception passed by, running_ would stay true and block
    // later starts. The stamp is not stored, so the run stays due.
    platform::logDebug(kRefresherDomain, std::string("collection failed: ") + error.what());
    songPids_.clear();
    currentSongPidsUpdateIndex_ = 0;
    endRun();
    return;
  }
  currentSongPidsUpdateIndex_ = 0;
  if (songPids_.empty()) {
    // With no song to ask about the run counts as complete: the stamp is stored without a request,
    // and the empty answers cause no write-back.
    updateCheckedTimestamp();
  } else {
    handlePidsInBatches();
  }
}

void VideoDataRefresher::handlePidsInBatches() {
  // No batch means that the ids are used up. 250 ids in batches of at most 100 need at least three
  // rounds, each started by the previous answer.
  std::optional<std::string> batch = song_param_batches::nextBatch(songPids_, currentSongPidsUpdateIndex_);
  if (!batch) {
    updateCheckedTimestamp();
    return;
  }
  // The next batch is asked for only after this one's answer was merged.
  song_param_batches::request(
      traits_.fields, std::move(*batch), queue_, liveness_.watch(), [this](const Value& reply) { checkShortieSuccess(reply); },
      [this](const std::string& description) { checkShortieFailure(description); });
}

void VideoDataRefresher::checkShortieSuccess(const Value& reply) {
  if (Util::isNonEmptyDictionary(reply)) {
    // Answers gather across batches by id, and a later one replaces an earlier one whole. An empty
    // reply adds nothing, but the run still moves on.
    for (const auto& [id, fields] : reply.items()) shortieInfo_[id] = fields;
  }
  handlePidsInBatches();
}

void VideoDataRefresher::checkShortieFailure(const std::string& description) {
  // The run stops without a trace but its effect: nothing written back, the last check kept,
  // so the next announcement asks again.
  platform::logDebug(kRefresherDomain, std::string(traits_.lastCheckKey) + ": batch failed: " + description);
  // Answers of earlier batches are dropped as well: if the second batch fails, nothing from the
  // first is written.
  endRun();
}

void VideoDataRefresher::updateCheckedTimestamp() {
  if (!shortieInfo_.empty()) {
    const Value info = shortieInfo_;
    const unsigned keys = traits_.writtenKeys;
    // The blocks below take copies and this pointer instead of `this`, so they can run after the
    // refresher is gone. The lock must therefore outlive it, which a static one does.
    std::mutex* dbLock = &dbLock_;
    auto& global = platform::DispatchQueue::global(platform::DispatchQueue::Priority::Default);
    global.async([info] {
      if (auto* port = platform::findPort<VideoRefreshQueuePort>("content")) port->updateShortiInPlayerQueue(info);
    });
    // Both stores under the one lock both refreshers share; each song is merged in one step.
    global.async([info, keys, dbLock] {
      auto* stores = platform::findPort<VideoRefreshStoresPort>("content");
      if (stores == nullptr) return;
      std::lock_guard lock(*dbLock);
      forEachAnswer(info, [&](const std::string& id, const Value& answer) {
        stores->mergeVideoFieldsIntoDownloadedSong(id, answer, keys);
      });
    });
    global.async([info, keys, dbLock] {
      auto* stores = platform::findPort<VideoRefreshStoresPort>("content");
      if (stores == nullptr) return;
      std::lock_guard lock(*dbLock);
      forEachAnswer(info, [&](const std::string& id, const Value& answer) {
        stores->mergeVideoFieldsIntoLibrarySong(id, answer, keys);
      });
    });
  }
  // Stored without waiting for the write-backs, and before endRun, so a start made after the run
  // with the same stamp finds nothing due.
  platform::UserDefaults::standard().set(traits_.lastCheckKey, std::to_string(runStamp_));
  endRun();
}

void VideoDataRefresher::endRun() {
  songPids_.clear();
  currentSongPidsUpdateIndex_ = 0;
  // Cleared last, because from here on another start can get through.
  running_ = false;
}

// Only a missing video_available makes a song a candidate; one that has the key but no shortie is
// not asked for.
ShortieObjectManager::ShortieObjectManager()
    : VideoDataRefresher({kLastCheckKey, kQueueLabel, kFields,
                          VideoFields::Videos | VideoFields::Shortie | VideoFields::VideoAvailable, lacksVideoAvailable},
                         dbLock()) {}

// The mask allows all four fields while kFields requests the mappings only; fields absent from an
// answer are skipped.
VideoMappingManager::VideoMappingManager()
    : VideoDataRefresher({kLastCheckKey, kQueueLabel, kFields, VideoFields::All, lacksMappings}, dbLock()) {}

namespace {
// One lock over the store write-backs of both refreshers.
std::mutex& videoDataStoresLock() {
  // Created once, at the first call, even if threads race for it. Both dbLock functions must
  // return this same mutex, or the two managers could write to the stores at the same time.
  static std::mutex lock;
  return lock;
}
}  // namespace

std::mutex& ShortieObjectManager::dbLock() { return videoDataStoresLock(); }

std::mutex& VideoMappingManager::dbLock() { return videoDataStoresLock(); }

ShortieObjectManager& ShortieObjectManager::sharedManager() {
  return platform::World::current().service<ShortieObjectManager>();
}

VideoMappingManager& VideoMappingManager::sharedManager() {
  return platform::World::current().service<VideoMappingManager>();
}

}  // namespace melvo
