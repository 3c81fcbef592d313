#pragma once
// The two background refreshers of the video data of songs the user keeps (downloaded, in
// the library, queued). The server announces new video data with a time stamp; a refresher
// runs when that stamp is newer than the end of its last completed run, which it keeps in the
// user defaults as decimal seconds.
//
// Only the start decision lives here so far: the collection over the stores and the batched
// "song.getParam" requests come with the stores they read. Until then a due run does nothing
// and leaves the last-check value untouched, so the next announcement asks again.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/runtime/world.h"

namespace melvo {

class VideoDataRefresher {
 public:
  explicit VideoDataRefresher(std::string lastCheckKey) : lastCheckKey_(std::move(lastCheckKey)) {}
  virtual ~VideoDataRefresher() = default;

  // The stored last-check value: 0 when missing, empty or not a decimal number.
  std::uint64_t lastCheck() const;
  // Whether a run is due for this server stamp (stored value < stamp, signed comparison).
  bool isRefreshDue(std::uint64_t serverStamp) const;
  // How many runs were started (tests).
  int runsStarted() const { return runsStarted_; }

 protected:
  // Starts a run when one is due; returns at once.
  void checkIfUpdated(std::uint64_t serverStamp);

 private:
  std::string lastCheckKey_;
  std::atomic<int> runsStarted_{0};
};

class ShortieObjectManager : public VideoDataRefresher {
 public:
  static constexpr const char* kLastCheckKey = "shortie_content_last_check";
  ShortieObjectManager() : VideoDataRefresher(kLastCheckKey) {}
  static ShortieObjectManager& sharedManager();
  void checkIfShortieUpdated(std::uint64_t serverStamp) { checkIfUpdated(serverStamp); }
};

class VideoMappingManager : public VideoDataRefresher {
 public:
  static constexpr const char* kLastCheckKey = "video_content_last_check";
  VideoMappingManager() : VideoDataRefresher(kLastCheckKey) {}
  static VideoMappingManager& sharedManager();
  void checkIfVideoMappingUpdated(std::uint64_t serverStamp) { checkIfUpdated(serverStamp); }
};

}  // namespace melvo
