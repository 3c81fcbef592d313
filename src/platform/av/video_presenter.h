#pragma once
// The picture thread of one playing item: the demuxing thread hands it the packets of the video
// stream (never waiting: when it falls behind, packets are dropped up to the next key frame), it
// decodes them and shows each picture on the player's output when the sound's clock reaches
// its time. A picture already late is dropped without being converted; while paused it waits
// with its next picture (and makes the one on show again when the layer's box changes, since
// only the part the layer showed was converted); while no layer shows the player it decodes
// nothing. A stream whose pictures cannot be decoded leaves the sound to play alone, with a
// note in the log.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/av/video_output.h"

struct AVCodecParameters;
struct AVPacket;

namespace melvo::platform {

class VideoDecoder;

class VideoPresenter {
 public:
  struct Clock {
    std::function<double()> position;  // the sound's media time, seconds
    std::function<bool()> running;     // the sound plays (not paused, not at its end)
  };
  // nullptr (and a log note) when the stream's pictures cannot be decoded.
  static std::unique_ptr<VideoPresenter> create(const AVCodecParameters* parameters, double timeBase,
                                                std::int64_t startTicks, double frameRate,
                                                std::shared_ptr<VideoOutput> output, Clock clock);
  ~VideoPresenter();
  VideoPresenter(const VideoPresenter&) = delete;
  VideoPresenter& operator=(const VideoPresenter&) = delete;

  // A packet of the video stream (referenced, not copied); nullptr at the end of the stream, so
  // that the pictures the decoder still holds are shown too. Never blocks.
  void push(const AVPacket* packet);
  // Whether a packet read now would be decoded (a layer shows the player).
  bool wanted() const { return output_->isShown() && !broken_.load(); }
  // After a seek: what waits is dropped, pictures before `target` are skipped; with `showNext`
  // (a seek while paused) the first picture at the target shows without waiting for the clock.
  // The packets that follow count media time 0 at `originTicks` (a playlist reopened at another
  // segment counts from there).
  void restartAt(double target, bool showNext, std::int64_t originTicks);
  // The clock's state changed (rate, end): wakes the thread. Its waits for a paused clock rely on
  // this call; they do not look at the clock again on their own.
  void wake();
  // True once the first picture at or after the last restart target was shown.
  bool shownSinceRestart() const { return shownSinceRestart_.load(); }
  // Waits until the first picture of the item, or the first at or after the last restart's
  // target, is decoded and converted (it then waits for its time), for the sound to start or go
  // on from a seek with it ready. False when that did not come by `until`, or cannot come:
  // `stop` or the presenter's end, no layer shows the player, the pictures broke.
  bool awaitFirstPicture(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop);

 private:
  VideoPresenter(std::unique_ptr<VideoDecoder> decoder, double frameRate, std::shared_ptr<VideoOutput> output,
                 Clock clock);
  void run();
  // Waits until the clock reaches `time`; false when the wait was cut short (restart, stop).
  // `oversleep` (when given) gets the longest a timed wait went on past the time it asked for.
  bool waitForClock(double time, std::uint64_t generation, double* oversleep = nullptr);
  void markBroken(const char* why);
  // While held: the picture on show made again when the layer's box changed since.
  void remakeHeldPicture();
  // Whether the held picture was made for another box than the one a layer shows now (looked at
  // before the thread sleeps, so that a change just before it is not slept through).
  bool heldPictureStale() const;

  std::unique_ptr<VideoDecoder> decoder_;
  double frameSeconds_;
  std::shared_ptr<VideoOutput> output_;
  Clock clock_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<AVPacket*> queue_;
  bool needKey_ = true;
  std::uint64_t generation_ = 0;  // counts restarts
  bool flushPending_ = false;
  std::int64_t originTicks_ = 0;  // applied to the decoder with the flush
  double dropUntil_ = -1;
  bool showNext_ = false;
  std::atomic<bool> shownSinceRestart_{false};
  std::atomic<bool> broken_{false};
  // The first picture since the item's start or the last restart was converted.
  std::atomic<bool> firstPictureReady_{false};
  std::atomic<bool> stop_{false};
  // The picture thread's own: the box the picture on show was made for, and its time.
  std::uint64_t convertedFor_ = 0;
  double shownTime_ = 0;
  std::uint64_t decodedPictures_ = 0;
  std::thread thread_;
};

}  // namespace melvo::platform
