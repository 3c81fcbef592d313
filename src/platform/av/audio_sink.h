#pragma once
// Where decoded audio goes: the sound server (PulseAudio) when one answers, else a null sink
// that consumes at real time (or as fast as it is fed, for tests), or a WAV file. Sinks take
// interleaved float samples and are driven by one decoding thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace melvo::platform {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual bool open(int sampleRate, int channels) = 0;
  // Blocks as long as the output needs (real-time pacing); returns early when `stop` is set.
  // False when the output failed.
  virtual bool write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) = 0;
  // Frames written that have not been heard yet.
  virtual std::size_t pendingFrames() const { return 0; }
  // Drops what is queued (a seek).
  virtual void flush() {}
  // The player paused (true) or plays on (false): what the output holds is not played meanwhile
  // and stays pending, so that the sound goes on from where it stopped, with no gap.
  virtual void hold(bool) {}
  virtual void close() = 0;
  virtual const char* name() const = 0;
};

// The time a pacer keeps to: the steady clock and a real sleep, or a test's own.
struct PacerClock {
  std::function<double()> now;        // seconds
  std::function<void(double)> sleep;  // waits about this many seconds
  static PacerClock steady();
};

// Holds a writer back to the pace of a device that plays the audio (for the outputs that take
// it as fast as it comes): about a tenth of a second is let ahead, as a device's buffer would.
class RealTimePacer {
 public:
  explicit RealTimePacer(PacerClock clock = PacerClock::steady()) : time_(std::move(clock)) {}
  void start(int sampleRate);
  // Returns once the frames, added to what was written before, are no more than the buffer
  // ahead of the steady clock, or when `stop` is set. It sleeps once for the time that is
  // ahead (in slices of at most kLongestSleep, to see the stop), not in steps of its own.
  void pace(std::size_t frames, const std::atomic<bool>& stop);
  // The frames written that the device would not have played yet: the player's clock counts
  // what was heard, not what was handed on.
  std::size_t pendingFrames() const;
  // Paused (true): what is pending stays pending until played on (false) or the next pace (a
  // device that stopped playing); played on, it plays from now.
  void hold(bool held);

  static constexpr double kAheadSeconds = 0.1;
  static constexpr double kLongestSleep = 0.05;

 private:
  PacerClock time_;
  int sampleRate_ = 44100;
  double clock_ = -1;  // the clock's seconds at which the written audio will have played
  double heldAhead_ = -1;  // while held: the seconds that were pending at the hold
  void resume();
};

class NullAudioSink : public AudioSink {
 public:
  explicit NullAudioSink(bool realTime, PacerClock clock = PacerClock::steady())
      : realTime_(realTime), pacer_(std::move(clock)) {}
  bool open(int sampleRate, int channels) override;
  bool write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) override;
  std::size_t pendingFrames() const override { return realTime_ ? pacer_.pendingFrames() : 0; }
  // What the device held is dropped, as a device's flush does.
  void flush() override { pacer_.start(sampleRate_); }
  void hold(bool held) override {
    if (realTime_) pacer_.hold(held);
  }
  void close() override {}
  const char* name() const override { return realTime_ ? "null (real time)" : "null (fast)"; }

 private:
  bool realTime_;
  int sampleRate_ = 44100;
  RealTimePacer pacer_;
};

// 16-bit PCM WAV; the header's sizes are written on close (what the file holds, when a write
// failed: a full disk). A file that cannot be opened or written is said once per cause. Written as fast as the audio is
// decoded, or, with `realTime`, at the pace it would play (a clip of 4 s takes 4 s, so the
// player's position and the now-playing info run as on a device).
// The two sizes of a 16-bit PCM WAV header for `dataBytes` of sound: the RIFF chunk's
// (36 + data) and the data chunk's. Both are 32-bit: past 4 GiB the data's size is the largest
// whole number of frames that keeps the RIFF size within 0xFFFFFFFF (a reader of the file
// then plays that much of it), never a size wrapped round to a small one.
struct WavHeaderSizes {
  std::uint32_t riff = 36;
  std::uint32_t data = 0;
};
WavHeaderSizes wavHeaderSizes(std::uint64_t dataBytes, int channels);

class WavFileSink : public AudioSink {
 public:
  explicit WavFileSink(std::filesystem::path path, bool realTime = false, PacerClock clock = PacerClock::steady())
      : path_(std::move(path)), realTime_(realTime), pacer_(std::move(clock)) {}
  ~WavFileSink() override { close(); }
  bool open(int sampleRate, int channels) override;
  bool write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) override;
  std::size_t pendingFrames() const override { return realTime_ ? pacer_.pendingFrames() : 0; }
  void flush() override { pacer_.start(sampleRate_); }
  void hold(bool held) override {
    if (realTime_) pacer_.hold(held);
  }
  void close() override;
  const char* name() const override { return realTime_ ? "wav file (real time)" : "wav file"; }
  std::uint64_t framesWritten() const { return frames_; }

 private:
  std::filesystem::path path_;
  bool realTime_;
  RealTimePacer pacer_;
  std::FILE* file_ = nullptr;
  int channels_ = 2;
  int sampleRate_ = 44100;
  std::uint64_t frames_ = 0;
  bool failed_ = false;  // a write did not reach the file since it was opened
  void writeFailed(int error);
};

// The sound server's playback stream; open() fails when no server answers.
class PulseAudioSink : public AudioSink {
 public:
  PulseAudioSink();
  ~PulseAudioSink() override;
  bool open(int sampleRate, int channels) override;
  bool write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) override;
  std::size_t pendingFrames() const override;
  void flush() override;
  void close() override;
  const char* name() const override { return "pulseaudio"; }
  // True when a sound server answers (asked once per process).
  static bool serverAvailable();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace melvo::platform
