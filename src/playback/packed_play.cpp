// A play of a long list held packed: the queue's records are built on a worker from a copy of the
// packed bytes, and the main thread only copies those bytes, takes the finished list and starts
// the tapped song.
#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analytics/tracking_dict.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "foundation/packed_list.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "platform/runtime/dispatch.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"

namespace melvo {

namespace {

// What the workers are given (read on the main thread at the tap) and what they give back.
struct PackedPlay {
  // The holder's list, lent on the main thread only (an album page's record: it may be replaced
  // or let go of while a worker runs, so no worker reads it in place).
  std::function<const Value*()> lend;
  std::vector<std::uint8_t> buffer;  // the room for its copy, made (and touched) on a worker
  std::shared_ptr<const Value> songs;
  Value keys;     // the tracking keys every song takes
  Value version;  // the song version a song without one takes (null: none)
  bool explicitOff = false;
  std::optional<std::unordered_set<std::string>> downloadedIds;
  std::string tappedId;
  std::uint64_t start = 0;
  std::uint64_t request = 0;  // the play request the tap took
  std::uint64_t edits = 0;    // the queue edits counted at the tap
  std::function<void()> completion;

  std::vector<Value> built;  // every song as built, the non-empty records with the tracking keys
  std::atomic<std::size_t> slicesLeft{0};
  QueueList cleaned;
  std::vector<std::size_t> downloadedAt;  // items of `cleaned` the download store may hold
  std::size_t givenCount = 0;             // the songs playSongs would have handed on
  std::uint64_t jumpTo = 0;               // into `cleaned`
  PlayerLogic::PreparedList prepared;     // `cleaned` numbered for an empty queue
  bool playable = false;
  Value first;  // the first song handed on, for the unavailable dialog when none may play
};
using PackedPlayPtr = std::shared_ptr<PackedPlay>;

constexpr std::size_t kSongsPerSlice = 1000;
constexpr std::size_t kMostSlices = 4;

// SongUtil::isSongAvailableForPlay with the explicit setting read beforehand on the main thread.
bool availableForPlay(const Value& song, bool explicitOff) {
  if (!song.is_object()) return false;
  if (explicitOff && MediaUtil_n::isExplicit(song)) return false;
  return SongUtil::isSongPlayable(song);
}

// The songs of [from, to) built, the non-empty records given the tracking keys (playSongs).
void buildSlice(PackedPlay& job, std::size_t from, std::size_t to) {
  const Value& keys = job.keys;  // read by every slice at once
  for (std::size_t i = from; i < to; ++i) {
    Value song = packed_list::at(*job.songs, i);
    if (Util::isNonEmptyDictionary(song) && keys.is_object()) {
      for (const auto& [key, source] : keys.items()) song[key] = source;
    }
    job.built[i] = std::move(song);
  }
}

// The rest of playSongs, replaceQueue's question and getCleanArrayToAdd over the built songs,
// in their order: the tapped song's index (by id when no position was given), whether one may
// play, and the cleaned records (the stored records of downloaded songs are taken on the main
// thread, which owns the store's port).
void finishBuild(PackedPlay& job) {
  std::vector<Value> given;
  given.reserve(job.built.size());
  std::uint64_t start = job.start;
  bool found = start != 0 || job.tappedId.empty();
  for (std::size_t i = 0; i < job.built.size(); ++i) {
    Value& song = job.built[i];
    if (!found && SongUtil::getIdForSong(song) == job.tappedId) {
      start = i;
      found = true;
    }
    if (Util::isNonEmptyDictionary(song)) given.push_back(std::move(song));
  }
  job.built.clear();
  job.givenCount = given.size();
  job.playable = std::any_of(given.begin(), given.end(),
                             [&](const Value& song) { return availableForPlay(song, job.explicitOff); });
  if (!job.playable) {
    if (!given.empty()) job.first = std::move(given.front());
    return;
  }
  const std::string jumpId = start < given.size() ? MediaUtil_n::idFor(given[start]) : std::string();
  job.cleaned.reserve(given.size());
  for (Value& song : given) {
    if (!availableForPlay(song, job.explicitOff) || MediaUtil_n::idFor(song).empty()) continue;
    PlayerLogic::giveSongVersion(song, job.version);
    const std::string songId = SongUtil::getIdForSong(song);
    if (!songId.empty() && (!job.downloadedIds || job.downloadedIds->count(songId) != 0)) {
      job.downloadedAt.push_back(job.cleaned.size());
    }
    job.cleaned.push_back(std::make_shared<Value>(std::move(song)));
  }
  // Numbered as the empty queue's unshuffled list numbers them (a stored record taken later on
  // the main thread is numbered there again), and read as the queue reads its list.
  for (std::size_t i = 0; i < job.cleaned.size(); ++i) (*job.cleaned[i])[PlayerLogic::kOriginalIndexKey] = i;
  job.prepared.onlyPodcasts = PlayerLogic::holdsOnlyPodcasts(job.cleaned);
  job.prepared.ids = Util::getContentsStringFromSongs(job.cleaned);
  job.jumpTo = start;
  if (job.cleaned.size() < job.givenCount) {
    job.jumpTo = start < job.givenCount ? PlayerLogic::findIndex(jumpId, job.cleaned) : 0;
  }
}

// Runs the works on workers, then `step` on the main thread, but only while the tap is still the
// newest play request and no queue edit came since; what is left of the job afterwards (the
// whole list when it came too late) is let go of apart.
void thenOnMain(const PackedPlayPtr& job, std::vector<std::function<void()>> works,
                std::function<void(PlayerLogic&)> step) {
  platform::DispatchGroup group;
  for (auto& work : works) {
    group.async(platform::DispatchQueue::global(platform::DispatchQueue::Priority::High), std::move(work));
  }
  group.notify(platform::DispatchQueue::main(), [job = PackedPlayPtr(job), step = std::move(step)]() mutable {
    const std::uint64_t request = job->request;
    const std::uint64_t edits = job->edits;
    struct LetGo {
      PackedPlayPtr& job;
      std::function<void(PlayerLogic&)>& step;
      ~LetGo() {
        step = nullptr;       // its hold on the job goes first, so the last hold is let go of apart
        job->lend = nullptr;  // the holder (a page) is let go of here, on the main thread
        releaseApart(std::shared_ptr<const void>(std::move(job)));
      }
    } letGo{job, step};
    if (!PlayerLogic::exists()) return;
    PlayerLogic& player = PlayerLogic::singleton();
    if (!player.isCurrentPlayRequest(request) || player.queueEdits() != edits) return;
    step(player);
  });
}

// The finished list becomes the queue, as replaceQueue and addToQueue would have made it.
void takeQueue(PlayerLogic& player, PackedPlay& job) {
  if (!job.playable) {
    // replaceQueue's answer to a list none of whose songs may play.
    player.replaceQueue(job.first.is_null() ? Value::array() : Value::array({std::move(job.first)}), 0, nullptr);
  } else {
    player.clearQueueAndSave(true);
    for (const std::size_t at : job.downloadedAt) {
      Value& item = *job.cleaned[at];
      PlayerLogic::takeDownloadedRecord(item, SongUtil::getIdForSong(item));
      item[PlayerLogic::kOriginalIndexKey] = at;
    }
    if (!job.cleaned.empty()) {
      player.addCleanedToQueue(std::move(job.cleaned), job.jumpTo, job.givenCount, QueueThrough::Append, nullptr,
                               &job.prepared);
    }
  }
  if (job.completion) job.completion();
}

// The bytes the holder lends now are copied into the room made for them, and the queue is built.
void copyLentSongs(const PackedPlayPtr& job) {
  const Value* list = job->lend();
  if (list != nullptr && packed_list::isPacked(*list)) {
    const auto& bytes = list->get_binary();
    job->buffer.resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), job->buffer.begin());
    job->songs = std::make_shared<const Value>(Value::binary(std::move(job->buffer), packed_list::kSubtype));
  } else {
    // The holder's record was replaced meanwhile by one whose list is not packed: that list.
    job->songs = std::make_shared<const Value>(list != nullptr && list->is_array() ? *list : Value::array());
  }
  job->lend = nullptr;
  // The songs are built in slices on several workers at once (building is nearly all of the
  // work: about 1 s for 20,000 songs on one core); the slice that ends last finishes the list.
  const std::size_t count = packed_list::size(*job->songs);
  const std::size_t slices = std::clamp<std::size_t>(count / kSongsPerSlice, 1, kMostSlices);
  job->built.resize(count);
  job->slicesLeft = slices;
  std::vector<std::function<void()>> works;
  for (std::size_t i = 0; i < slices; ++i) {
    works.push_back([job, from = count * i / slices, to = count * (i + 1) / slices] {
      buildSlice(*job, from, to);
      if (job->slicesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) finishBuild(*job);
    });
  }
  thenOnMain(job, std::move(works), [job](PlayerLogic& player) { takeQueue(player, *job); });
}

}  // namespace

void PlayerLogic::playPackedSongs(std::function<const Value*()> songs, std::string tappedId, std::uint64_t start,
                                  const Value* tracking, std::function<void()> completion) {
  auto job = std::make_shared<PackedPlay>();
  job->lend = std::move(songs);
  job->keys = Util_n::appendTrackingKeysToOject(nullptr, tracking);
  job->version = songVersionToGive();
  job->explicitOff = display_context::disableExplicit();
  job->downloadedIds = playback_ports::downloadedSongIds();
  job->tappedId = std::move(tappedId);
  job->start = start;
  job->request = fetchAndPlayGeneration_;
  job->edits = queueEdits_;
  job->completion = std::move(completion);
  // A fresh block of tens of MB faults in page by page as it is first written: most of a copy's
  // time. So the room is made on a worker first, and the main thread only copies into it.
  const Value* list = job->lend();
  const std::size_t size = list != nullptr && packed_list::isPacked(*list) ? list->get_binary().size() : 0;
  thenOnMain(job, {[job, size] { job->buffer.assign(size, 0); }}, [job](PlayerLogic&) { copyLentSongs(job); });
}

}  // namespace melvo
