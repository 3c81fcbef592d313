#pragma once
// The play queue's stored form: the disk-cache file "playerData" with its nine "Player.*" keys,
// written in one atomic write and read back at start-up.
//
// A write is handed over as a snapshot: the lists are copied as lists of the queue's shared
// records (no record is copied) and archived on the disk cache's queue, so an edit of a long
// queue costs its caller microseconds. Each record's archive is kept for the next write, so an
// edit archives only the records it brought in. Until that archive is made the snapshot's
// records must not change, and a kept archive must keep matching its record: whoever writes a
// queued record in place first calls `awaitArchives()` (or `awaitArchivesOf` for that one
// record), which returns at once unless a snapshot is still waiting for its archive and
// forgets the kept archives of what may change. A load of the file waits on the same queue, so
// it reads what the last write held.
//
// The read-back trusts nothing in the file: anything but a record with a text id in a stored
// list is dropped; a now-playing item that is not such a record, or whose index lies outside
// the unshuffled list, restores an empty queue; a mode, station or flag that does not read
// keeps its default.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

using QueueItem = std::shared_ptr<Value>;
using QueueList = std::vector<QueueItem>;

namespace stored_queue {

inline constexpr const char* kFile = "playerData";
inline constexpr const char* kOriginalQueueKey = "Player.originalQueue";
inline constexpr const char* kPlayerQueueKey = "Player.playerQueue";
inline constexpr const char* kNowPlayingKey = "Player.nowPlaying";
inline constexpr const char* kPlayerModeKey = "Player.playerMode";
inline constexpr const char* kTrackProgressKey = "Player.trackProgress";
inline constexpr const char* kPoppedShuffleHistoryKey = "Player.poppedShuffleHistory";
inline constexpr const char* kPlaybackHistoryKey = "Player.playbackHistory";
inline constexpr const char* kRadioStationKey = "Player.radioStation";
inline constexpr const char* kIsAutoplayKey = "Player.isAutoplay";
// The older form: the list and the index of the current song.
inline constexpr const char* kOldQueueKey = "queue";
inline constexpr const char* kOldCurrentSongKey = "currentSong";
// Set once the older form was converted (user defaults).
inline constexpr const char* kQueueUpgradedDefault = "Player.queueUpgraded";
inline constexpr const char* kOriginalIndexKey = "originalIndex";

// What one write holds. The lists share the queue's records.
struct Snapshot {
  QueueList originalQueue;
  QueueList playerQueue;
  QueueList poppedShuffleHistory;
  QueueList playbackHistory;
  Value nowPlaying;
  int playerMode = 0;
  double trackProgress = 0;
  Value radioStation;
  bool isAutoplay = false;
};

// Queues the write of the nine keys in one write; the lists are archived on the disk cache's
// queue (see above).
void save(Snapshot snapshot);

// Returns once no snapshot handed to `save` waits for its archive, every kept record archive
// forgotten: call it before writing queued records in place. On the thread that saves (the main
// thread).
void awaitArchives();
// Counts the calls of `awaitArchives`: whoever keeps something computed from queued records
// (the queue's ids) starts again when it changed, since any record may have been written.
std::uint64_t recordsWrittenCount();
// The same for one record about to be written in place (only its kept archive is forgotten):
// at once when no one else holds it (yet ordered after the archives that read it), else once
// no snapshot waits for its archive.
void awaitArchivesOf(const QueueItem& item);

// What the read-back restores.
struct Restored {
  QueueList originalQueue;  // numbered: each record's "originalIndex" is its place
  QueueList playerQueue;    // an entry at its own index in originalQueue is that very record
  Value nowPlaying = Value::object();
  std::uint64_t currentIndex = 0;  // within originalQueue, or 0
  QueueList poppedShuffleHistory;
  QueueList playbackHistory;
  int playerMode = 0;                 // 0, 1 or 2; 2 only with a station that has a "stationId"
  std::optional<Value> radioStation;  // the stored station, when one was read
  bool isAutoplay = false;
};

// Reads the stored queue back (converting the older form once, then removing its keys).
Restored restore();

// A stored record the queue may hold: an object whose id is text ("id", else "entity_id").
bool isStoredRecord(const Value& item);

}  // namespace stored_queue
}  // namespace melvo
