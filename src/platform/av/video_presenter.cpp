#include "platform/av/video_presenter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "platform/av/video_decoder.h"
#include "platform/runtime/log.h"

namespace melvo::platform {

namespace {

constexpr const char* kPresenterLogDomain = "av.video";
// Packets waiting for the picture thread; beyond this the demuxer drops (about 8 s at 30 fps).
constexpr std::size_t kMostQueuedPackets = 240;
// Pictures this far behind the clock are dropped unconverted.
constexpr double kLateAfterFrames = 2.0;
// A clock wait wakes at least this often to look at the clock again.
constexpr double kLongestClockWait = 0.02;
// A wait for the first picture looks at whether a layer still shows the player this often.
constexpr auto kFirstPictureLook = std::chrono::milliseconds(20);
// Packets refused in a row before the pictures are given up.
constexpr int kMostRefusedPackets = 48;

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void freePackets(std::deque<AVPacket*>& packets) {
  for (AVPacket* p : packets) av_packet_free(&p);
  packets.clear();
}

}  // namespace

std::unique_ptr<VideoPresenter> VideoPresenter::create(const AVCodecParameters* parameters, double timeBase,
                                                       std::int64_t startTicks, double frameRate,
                                                       std::shared_ptr<VideoOutput> output, Clock clock) {
  std::string why;
  auto decoder = VideoDecoder::open(parameters, timeBase, startTicks, &why);
  if (!decoder) {
    logInfo(kPresenterLogDomain, "the pictures cannot be shown (" + why + "); the sound plays alone");
    output->fail();
    return nullptr;
  }
  return std::unique_ptr<VideoPresenter>(
      new VideoPresenter(std::move(decoder), frameRate, std::move(output), std::move(clock)));
}

VideoPresenter::VideoPresenter(std::unique_ptr<VideoDecoder> decoder, double frameRate,
                               std::shared_ptr<VideoOutput> output, Clock clock)
    : decoder_(std::move(decoder)),
      frameSeconds_(frameRate > 0 && std::isfinite(frameRate) ? 1.0 / frameRate : 1.0 / 30),
      output_(std::move(output)),
      clock_(std::move(clock)) {
  // While a picture is held the thread sleeps until the clock runs again or the box changes: a
  // layer that changed its size or turned gets the held picture made again for what it shows.
  output_->setBoxListener(this, [this] { wake(); });
  thread_ = std::thread([this] { run(); });
}

VideoPresenter::~VideoPresenter() {
  output_->setBoxListener(this, nullptr);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  freePackets(queue_);
}

void VideoPresenter::push(const AVPacket* packet) {
  if (!wanted()) {
    // Nothing decodes while no layer shows the player; decoding starts again at a key frame.
    std::lock_guard lock(mutex_);
    needKey_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (!packet) {
      // The end of the stream: the decoder gives out the pictures it still holds.
      queue_.push_back(nullptr);
      wake_.notify_all();
      return;
    }
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (queue_.size() >= kMostQueuedPackets) needKey_ = true;
    if (needKey_ && !key) return;
    needKey_ = false;
    AVPacket* copy = av_packet_clone(packet);
    if (!copy) return;
    queue_.push_back(copy);
  }
  wake_.notify_all();
}

void VideoPresenter::restartAt(double target, bool showNext, std::int64_t originTicks) {
  {
    std::lock_guard lock(mutex_);
    freePackets(queue_);
    originTicks_ = originTicks;
    needKey_ = true;
    ++generation_;
    flushPending_ = true;
    dropUntil_ = target;
    showNext_ = showNext;
    shownSinceRestart_ = false;
    // The sound going on from the target waits for the target's picture as a start does.
    firstPictureReady_ = false;
  }
  wake_.notify_all();
}

void VideoPresenter::wake() {
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

void VideoPresenter::remakeHeldPicture() {
  if (broken_.load() || !output_->isShown()) return;
  const VideoOutput::Box box = output_->box();
  if (box.serial == convertedFor_) return;
  convertedFor_ = box.serial;
  if (!decoder_->hasShown()) return;
  Rect shows = kWholeVideo;
  auto rewrite = output_->beginRewrite();
  if (ImagePtr image = decoder_->convertShownAgain(box, &shows)) {
    rewrite.present(std::move(image), shownTime_, decoder_->aspect(), shows, box.serial);
  }
}

bool VideoPresenter::heldPictureStale() const {
  return !broken_.load() && output_->isShown() && output_->box().serial != convertedFor_;
}

bool VideoPresenter::awaitFirstPicture(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  while (!firstPictureReady_.load()) {
    if (stop.load() || stop_.load() || !wanted() || std::chrono::steady_clock::now() >= until) return false;
    // A layer taken away meanwhile tells no one: looked at again now and then.
    wake_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + kFirstPictureLook));
  }
  return true;
}

void VideoPresenter::markBroken(const char* why) {
  {
    std::lock_guard lock(mutex_);
    broken_ = true;
  }
  wake_.notify_all();
  output_->fail();
  logInfo(kPresenterLogDomain, std::string("the pictures stop (") + why + "); the sound plays on");
}

bool VideoPresenter::waitForClock(double time, std::uint64_t generation, double* oversleep) {
  struct Unheld {
    VideoOutput& output;
    ~Unheld() { output.setHeld(false); }
  } unheld{*output_};
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_.load() || generation != generation_) return false;
    if (showNext_) return true;
    if (!clock_.running()) {
      // A picture the clock reached before it stopped (the sound's end) is shown.
      if (time - clock_.position() <= 0.002) return true;
      // Paused: the picture waits for the sound; the engine wakes this thread when the rate
      // changes or the sound ends, a restart or the stop end the wait.
      output_->setHeld(true);
      if (!heldPictureStale()) wake_.wait(lock);
      lock.unlock();
      remakeHeldPicture();
      lock.lock();
      continue;
    }
    output_->setHeld(false);
    const double ahead = time - clock_.position();
    if (ahead <= 0.002) return true;
    const std::chrono::duration<double> asked(std::min(ahead, kLongestClockWait));
    const auto slept = std::chrono::steady_clock::now();
    wake_.wait_for(lock, asked);
    const double over = std::chrono::duration<double>(std::chrono::steady_clock::now() - slept - asked).count();
    if (oversleep) *oversleep = std::max(*oversleep, over);
  }
}

void VideoPresenter::run() {
  pthread_setname_np(pthread_self(), "melvo.video");
  int refusedInARow = 0;
  while (true) {
    AVPacket* packet = nullptr;
    std::uint64_t generation = 0;
    {
      std::unique_lock lock(mutex_);
      // Out of packets: while the sound is paused, what shows stays (the demuxer reads no more).
      while (!stop_.load() && !flushPending_ && queue_.empty()) {
        const bool held = !clock_.running();
        output_->setHeld(held);
        if (!held) {
          wake_.wait(lock);
          continue;
        }
        if (!heldPictureStale()) wake_.wait(lock);
        lock.unlock();
        remakeHeldPicture();
        lock.lock();
      }
      if (stop_.load()) return;
      if (flushPending_) {
        flushPending_ = false;
        decoder_->flush();
        decoder_->setStartTicks(originTicks_);
        continue;
      }
      packet = queue_.front();
      queue_.pop_front();
      generation = generation_;
    }
    if (broken_.load()) {
      av_packet_free(&packet);
      continue;
    }
    const bool accepted = decoder_->send(packet);
    av_packet_free(&packet);
    if (!accepted) {
      if (++refusedInARow > kMostRefusedPackets) markBroken("the video stream is damaged");
      continue;
    }
    refusedInARow = 0;
    while (auto time = decoder_->receive()) {
      output_->countDecoded();
      double t = std::isnan(*time) ? clock_.position() : *time;
      VideoOutput::PictureRecord record;
      const bool recording = output_->recordingPictures();
      if (recording) {
        record.index = decodedPictures_;
        record.due = t;
        record.clockAtReady = clock_.position();
        record.readySeconds = steadyNow();
      }
      ++decodedPictures_;
      const auto done = [&](bool late) {
        if (!recording) return;
        record.clockAtDone = clock_.position();
        record.doneSeconds = steadyNow();
        record.late = late;
        output_->addPictureRecord(record);
      };
      bool showNow = false;
      {
        std::lock_guard lock(mutex_);
        if (generation != generation_) break;
        if (dropUntil_ >= 0) {
          if (t + frameSeconds_ / 2 < dropUntil_) continue;
          dropUntil_ = -1;
        }
        showNow = showNext_;
      }
      // The item's first picture, and the first at a seek's target while playing, is converted
      // as soon as it is decoded, before its time: the scaler's set-up, the picture's pixels
      // and the decoding from the key frame before the target come then, and the sound, which
      // waits for this picture before it starts or goes on (`awaitFirstPicture`), runs the
      // clock on from it with it ready. One shown at once (a seek while paused) is made in the
      // pixels of the picture on show below.
      ImagePtr ahead;
      Rect aheadShows = kWholeVideo;
      VideoOutput::Box aheadBox;
      if (!firstPictureReady_.load() && !showNow && output_->isShown()) {
        aheadBox = output_->box();
        ahead = decoder_->convert(aheadBox, &aheadShows);
        if (!ahead) {
          markBroken("a picture could not be converted");
          break;
        }
        {
          // A restart meanwhile: this picture is not the one its sound waits for.
          std::lock_guard lock(mutex_);
          if (generation != generation_) break;
          firstPictureReady_ = true;
        }
        wake_.notify_all();
      }
      if (!showNow) {
        if (!waitForClock(t, generation, recording ? &record.oversleep : nullptr)) break;
        std::lock_guard lock(mutex_);
        showNow = showNext_;
      }
      if (!showNow && clock_.position() - t > kLateAfterFrames * frameSeconds_) {
        output_->countLate();
        done(true);
        continue;
      }
      if (!output_->isShown()) continue;
      Rect shows = aheadShows;
      VideoOutput::Box box = output_->box();
      std::optional<VideoOutput::Rewrite> rewrite;
      ImagePtr image;
      if (ahead && aheadBox.serial == box.serial) {
        image = std::move(ahead);
      } else {
        // Made in the pixels of the picture on show when nothing else holds it.
        rewrite.emplace(output_->beginRewrite());
        image = decoder_->convert(box, &shows);
        if (!image) {
          rewrite->end();
          markBroken("a picture could not be converted");
          break;
        }
      }
      bool firstReady = false;  // the picture the sound may wait for (made here when shown at once)
      {
        // A restart meanwhile: the picture is of the time before it, and the one of the
        // restart's target follows.
        std::lock_guard lock(mutex_);
        if (generation != generation_) break;
        showNext_ = false;
        firstReady = !firstPictureReady_.load();
        firstPictureReady_ = true;
      }
      if (firstReady) wake_.notify_all();
      if (rewrite) {
        rewrite->present(std::move(image), t, decoder_->aspect(), shows, box.serial);
        rewrite->end();
      } else {
        output_->present(std::move(image), t, decoder_->aspect(), shows, box.serial);
      }
      shownSinceRestart_ = true;
      convertedFor_ = box.serial;
      shownTime_ = t;
      done(false);
    }
  }
}

}  // namespace melvo::platform
