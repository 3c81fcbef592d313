#pragma once
// `VektuneManager`: the caller-tune code and preview link the service reports for each song the
// user keeps on the device (downloaded, in the library, queued), refreshed in the background
// whenever the service announces a newer caller-tune catalogue and kept in the encrypted disk
// cache ("vektuneData", key "vektune") across restarts.
//
// A run: the trigger (main thread) compares the announced stamp with the stamp of the last
// completed run (user default "vektune_content_last_check", decimal seconds); when the
// announcement is newer it empties the cache and starts a run on the manager's serial queue.
// The run collects the ids (downloaded songs, then library songs, then the play queue, each id
// once), asks "song.getParam" for their codes in batches of at most 100, one batch in flight,
// merging and saving each answer before the next batch goes out, and at the end stores the
// server stamp that started it (not the device clock, which may be ahead or behind). A failed
// batch stops the run without a stamp, so the next announcement runs it again. A trigger while
// a run is going is ignored: one run, one batch in flight.
//
// Every read and change of the cache runs on the queue: the reads wait for it, so none races
// a merge. The process-wide instance is VektuneManager::sharedManager(), one per World.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/song_param_batches.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
}  // namespace platform

class VektuneManager {
 public:
  static constexpr const char* kDiskCacheFile = "vektuneData";
  static constexpr const char* kDiskCacheKey = "vektune";
  static constexpr const char* kLastCheckKey = "vektune_content_last_check";
  static constexpr const char* kQueueLabel = "com.melvo.com.vektuneManager.BackgroundQueue";
  static constexpr const char* kMethod = song_param_batches::kMethod;
  static constexpr const char* kPidsParam = song_param_batches::kPidsParam;
  static constexpr const char* kFieldsParam = song_param_batches::kFieldsParam;
  static constexpr const char* kFields = "more_info.vcode,more_info.vlink";
  static constexpr const char* kVcodeKey = "more_info.vcode";
  static constexpr const char* kVlinkKey = "more_info.vlink";
  static constexpr std::size_t kBatchSize = song_param_batches::kBatchSize;

  // Loads the stored cache (synchronously: the start-up asks for the manager early for this).
  explicit VektuneManager(platform::World& world);
  ~VektuneManager();
  VektuneManager(const VektuneManager&) = delete;
  VektuneManager& operator=(const VektuneManager&) = delete;

  static VektuneManager& sharedManager();

  // The refresh trigger, with the service's stamp of its caller-tune catalogue. Main thread.
  void checkIfVekTuneChanged(std::int64_t serverStamp);

  // YES when the id is non-empty and the cache holds a non-empty entry under it (the code
  // itself is not looked at).
  bool isVcodeAvailable(const std::string& songId);
  // The entry's "more_info.vcode" / "more_info.vlink" when it is non-empty text; else "".
  std::string getVcodeOfSong(const std::string& songId);
  std::string getVlinkOfSong(const std::string& songId);
  // Merges the "data" of one "song.getParam" reply whose "status" is "success" into the cache
  // and saves it; any other reply is ignored. Returns at once.
  void HandleVekTuneForSong(const Value& reply);

  // How many songs the cache holds.
  std::size_t cacheSize();
  // The stored stamp of the last completed run: 0 when missing, empty or not a decimal number.
  std::uint64_t lastCheck() const;
  // Whether a run is going.
  bool isProgress() const { return isProgress_; }
  // Waits until the queue has run what was queued on it (tests, the demo).
  void flush();

 private:
  void checkVekTunesForSongs(Value queue, std::int64_t serverStamp);
  void handlePidsInBatches();
  void checkVekTuneSuccess(const Value& reply);
  void checkLyricsFailure(const std::string& description);
  void updateCheckedTimestamp();
  void endRun();
  // Merges the entries into the cache and saves the whole cache. On the queue.
  void mergeAndSave(const Value& entries);
  // The entry's text under `key`, read on the queue.
  std::string entryText(const std::string& songId, const char* key);

  std::shared_ptr<platform::DispatchQueue> vektuneQueue_;
  // Read and written on the queue only.
  std::vector<std::string> songPids_;
  std::int64_t currentSongPidsUpdateIndex_ = 0;
  Value vekTuneInfo_ = Value::object();
  std::int64_t runStamp_ = 0;
  std::atomic<bool> isProgress_{false};
  // Watched by the replies in flight, so a reply after the manager is gone does nothing.
  platform::Liveness liveness_;
};

}  // namespace melvo
