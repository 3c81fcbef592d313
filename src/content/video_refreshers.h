#pragma once
// The two background refreshers of the video data of songs the user keeps (downloaded, in
// the library, queued). The server announces new video data with a time stamp; a refresher
// runs when that stamp is newer than the stamp of its last completed run, which it keeps in
// the user defaults as decimal seconds.
//
// A run: the ids of the kept songs that lack the refresher's data are collected (downloaded
// songs, then library songs, then the queue in its unshuffled order, each id once), asked for
// through "song.getParam" in batches of at most 100, one batch in flight at a time, and the
// merged answers are written back into the queue and both stores (only the refreshed fields,
// each song read and written in one step; both refreshers write the stores under one lock). The run's state lives on
// the refresher's serial queue; replies arrive on the main loop and are handed to it. A start
// while a run is going is ignored. The stamp stored at the end is the server's stamp that
// started the run, so a device clock that is off neither repeats nor skips runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "content/song_param_batches.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class DispatchQueue;
}  // namespace melvo::platform

namespace melvo {

// The play queue as the refreshers see it (answered by playback).
class VideoRefreshQueuePort {
 public:
  virtual ~VideoRefreshQueuePort() = default;
  // The queue in its unshuffled order; asked on the main thread.
  virtual Value getFullQueue() = 0;
  // Copies the fields into every queued copy and stores the queue; any thread.
  virtual void updateShortiInPlayerQueue(const Value& shortieInfo) = 0;
};

// The downloaded-song store and the library's songs (answered by the library); any thread.
class VideoRefreshStoresPort {
 public:
  virtual ~VideoRefreshStoresPort() = default;
  virtual Value getDownloadedSongs() = 0;
  virtual Value getLibrarySongs() = 0;
  // Writes the answer's fields `keys` (applyVideoFieldsToSong) into the song the store holds
  // at that moment, read and written as one step, so no other field (a download's state that
  // changed meanwhile) is put back from an older read. Nothing when the store has no such song.
  virtual void mergeVideoFieldsIntoDownloadedSong(const std::string& songId, const Value& answer, unsigned keys) = 0;
  virtual void mergeVideoFieldsIntoLibrarySong(const std::string& songId, const Value& answer, unsigned keys) = 0;
};

// The more_info keys a refresh writes.
namespace VideoFields {
inline constexpr unsigned Videos = 1;
inline constexpr unsigned VideoMappings = 2;
inline constexpr unsigned Shortie = 4;
inline constexpr unsigned VideoAvailable = 8;
inline constexpr unsigned All = Videos | VideoMappings | Shortie | VideoAvailable;
}  // namespace VideoFields

// Writes the answer's field values ("more_info.videos" ...) of the `keys` into `moreInfo`: lists
// and the shortie only when non-empty, video_available as a boolean when present and not
// null. Nothing is ever removed. `moreInfo` that is not an object is left alone.
void applyVideoFields(Value& moreInfo, const Value& answer, unsigned keys);
// The same on a song: its more_info (made when missing) gets the fields.
void applyVideoFieldsToSong(Value& song, const Value& answer, unsigned keys);

class VideoDataRefresher {
 public:
  static constexpr const char* kMethod = song_param_batches::kMethod;
  static constexpr const char* kPidsParam = song_param_batches::kPidsParam;
  static constexpr const char* kFieldsParam = song_param_batches::kFieldsParam;
  static constexpr std::size_t kBatchSize = song_param_batches::kBatchSize;

  struct Traits {
    const char* lastCheckKey;
    const char* queueLabel;
    const char* fields;
    unsigned writtenKeys;
    bool (*needsAsking)(const Value& song);
  };

  VideoDataRefresher(const Traits& traits, std::mutex& dbLock);
  virtual ~VideoDataRefresher();

  // The stored last-check value: 0 when missing, empty or not a decimal number.
  std::uint64_t lastCheck() const;
  // Whether a run is due for this server stamp (stored value < stamp, signed comparison).
  bool isRefreshDue(std::uint64_t serverStamp) const;
  // How many runs were started; whether one is going (tests).
  int runsStarted() const { return runsStarted_; }
  bool isRunning() const { return running_; }
  // Waits until the refresher's queue has run what was queued on it (tests).
  void flush();

 protected:
  // Starts a run when one is due and none is going; returns at once.
  void checkIfUpdated(std::uint64_t serverStamp);

 private:
  void checkShortieForSongs(Value queue);
  void handlePidsInBatches();
  void checkShortieSuccess(const Value& reply);
  void checkShortieFailure(const std::string& description);
  void updateCheckedTimestamp();
  void endRun();

  Traits traits_;
  std::mutex& dbLock_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  // Read and written on queue_ only.
  std::vector<std::string> songPids_;
  std::int64_t currentSongPidsUpdateIndex_ = 0;
  Value shortieInfo_ = Value::object();
  std::uint64_t runStamp_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<int> runsStarted_{0};
  // Watched by replies in flight, so a reply after the refresher is gone does nothing.
  platform::Liveness liveness_;
};

class ShortieObjectManager : public VideoDataRefresher {
 public:
  static constexpr const char* kLastCheckKey = "shortie_content_last_check";
  static constexpr const char* kQueueLabel = "com.melvo.com.shortieManager.BackgroundQueue";
  static constexpr const char* kFields = "more_info.videos,more_info.shortie,more_info.video_available";
  ShortieObjectManager();
  static ShortieObjectManager& sharedManager();
  static std::mutex& dbLock();
  void checkIfShortieUpdated(std::uint64_t serverStamp) { checkIfUpdated(serverStamp); }
};

class VideoMappingManager : public VideoDataRefresher {
 public:
  static constexpr const char* kLastCheckKey = "video_content_last_check";
  static constexpr const char* kQueueLabel = "com.melvo.com.videoMappingManager.BackgroundQueue";
  static constexpr const char* kFields = "more_info.video_mappings";
  VideoMappingManager();
  static VideoMappingManager& sharedManager();
  static std::mutex& dbLock();
  void checkIfVideoMappingUpdated(std::uint64_t serverStamp) { checkIfUpdated(serverStamp); }
};

}  // namespace melvo
