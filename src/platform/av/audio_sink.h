#pragma once
// Where decoded audio goes: the sound server (PulseAudio) when one answers, else a null sink
// that consumes at real time (or as fast as it is fed, for tests), or a WAV file. Sinks take
// interleaved float samples and are driven by one decoding thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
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
  virtual void close() = 0;
  virtual const char* name() const = 0;
};

class NullAudioSink : public AudioSink {
 public:
  explicit NullAudioSink(bool realTime) : realTime_(realTime) {}
  bool open(int sampleRate, int channels) override;
  bool write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) override;
  void close() override {}
  const char* name() const override { return realTime_ ? "null (real time)" : "null (fast)"; }

 private:
  bool realTime_;
  int sampleRate_ = 44100;
  double clock_ = -1;  // steady seconds at which the written audio will have played
};

// 16-bit PCM WAV; the header's sizes are written on close.
class WavFileSink : public AudioSink {
 public:
  explicit WavFileSink(std::filesystem::path path) : path_(std::move(path)) {}
  ~WavFileSink() override { close(); }
  bool open(int sampleRate, int channels) override;
  bool write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) override;
  void close() override;
  const char* name() const override { return "wav file"; }
  std::uint64_t framesWritten() const { return frames_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  int channels_ = 2;
  int sampleRate_ = 44100;
  std::uint64_t frames_ = 0;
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
