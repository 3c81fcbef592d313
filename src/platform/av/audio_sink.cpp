/*
 * Takes interleaved float audio and discards it, writes it to a 16-bit WAV file or plays it
 * through PulseAudio. RealTimePacer lets the first two keep a device's timing by sleeping inside
 * write, while the sound server's own queue holds back the third. The WAV and PulseAudio sinks
 * need a successful open before write, which otherwise returns false. A WAV header gets its real
 * sizes only in close. A set stop flag ends the waiting early.
 */
#include "platform/av/audio_sink.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <stdio_ext.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/log.h"

namespace melvo::platform {

namespace {

constexpr const char* kAudioSinkLogDomain = "av.sink";

// Lowest byte first, as WAV wants: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void putLe(std::FILE* f, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int((value >> (8 * i)) & 0xff), f);
}

}  // namespace

PacerClock PacerClock::steady() {
  // The steady clock does not jump when the system time is changed, which would stretch or skip a
  // wait.
  return {[] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
          [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }};
}

void RealTimePacer::start(int sampleRate) {
  sampleRate_ = sampleRate > 0 ? sampleRate : 44100;
  // A clock_ behind the present makes the first pace start from now; a negative heldAhead_ means
  // not held.
  clock_ = -1;
  heldAhead_ = -1;
}

// clock_ is the time at which all frames taken so far will have played. One second of audio on an
// idle pacer puts it at now + 1 s, and the call sleeps about 0.9 s, until only the allowed lead is
// left.
void RealTimePacer::pace(std::size_t frames, const std::atomic<bool>& stop) {
  double now = time_.now();
  // Played on after a pause: what was pending when it held plays from now.
  resume();
  // After a gap in the supply the count restarts from now; otherwise later blocks would rush
  // through unpaced to make up for it.
  if (clock_ < now) clock_ = now;
  clock_ += double(frames) / sampleRate_;
  // Keep about a tenth of a second queued, like a device buffer: one sleep for what is ahead
  // of that (a block's length), not a wake-up every few milliseconds.
  for (double ahead = clock_ - now - kAheadSeconds; !stop.load() && ahead > 1e-9;
       ahead = clock_ - time_.now() - kAheadSeconds) {
    // The cap on one sleep lets the loop look at the stop flag in between.
    time_.sleep(std::min(ahead, kLongestSleep));
  }
}

std::size_t RealTimePacer::pendingFrames() const {
  // While held, the frozen remainder counts, not the running clock. At 44100 Hz, 0.1 s ahead is
  // about 4410 frames.
  const double ahead = heldAhead_ >= 0 ? heldAhead_ : clock_ - time_.now();
  return ahead > 0 ? static_cast<std::size_t>(ahead * sampleRate_) : 0;
}

void RealTimePacer::resume() {
  if (heldAhead_ < 0) return;
  // Shifts the end time by the length of the pause: held with 0.08 s left and resumed 5 s later,
  // there is still 0.08 s to play.
  clock_ = time_.now() + heldAhead_;
  heldAhead_ = -1;
}

void RealTimePacer::hold(bool held) {
  if (!held) {
    resume();
    return;
  }
  // A second hold must not measure again, since the clock has run on and the remainder would
  // shrink.
  if (heldAhead_ >= 0) return;
  // Never below zero, because a negative value means not held.
  heldAhead_ = std::max(0.0, clock_ - time_.now());
}

bool NullAudioSink::open(int sampleRate, int) {
  sampleRate_ = sampleRate;
  pacer_.start(sampleRate);
  return true;
}

bool NullAudioSink::write(const float*, std::size_t frames, const std::atomic<bool>& stop) {
  // Without real time the frames are dropped at once, so the caller runs as fast as it can decode.
  if (realTime_) pacer_.pace(frames, stop);
  return true;
}

bool WavFileSink::open(int sampleRate, int channels) {
  // Completes the header of a file still open. Opening with "wb" then empties whatever is at the
  // path.
  close();
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) {
    // Each item opens the file afresh: the same cause is said once, not once a song.
    const int error = errno;
    logOnce(LogLevel::Warning, kAudioSinkLogDomain,
            "cannot open the WAV file " + path_.string() + " for writing: " + std::strerror(error));
    return false;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  frames_ = 0;
  failed_ = false;
  pacer_.start(sampleRate);
  // The header with sizes filled in on close.
  std::fwrite("RIFF", 1, 4, file_);
  // This size at offset 4 and the data size at offset 40 are placeholders; the header is 44 bytes
  // in all.
  putLe(file_, 0, 4);
  std::fwrite("WAVEfmt ", 1, 8, file_);
  putLe(file_, 16, 4);
  putLe(file_, 1, 2);  // PCM
  putLe(file_, std::uint32_t(channels), 2);
  putLe(file_, std::uint32_t(sampleRate), 4);
  // Bytes per second, then bytes per frame: 176400 and 4 for 44100 Hz stereo.
  putLe(file_, std::uint32_t(sampleRate * channels * 2), 4);
  putLe(file_, std::uint32_t(channels * 2), 2);
  putLe(file_, 16, 2);
  std::fwrite("data", 1, 4, file_);
  putLe(file_, 0, 4);
  return true;
}

bool WavFileSink::write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) {
  if (!file_) return false;
  if (realTime_) pacer_.pace(frames, stop);
  std::vector<std::int16_t> pcm(frames * channels_);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    // Without the clamp a sample of 1.5 would scale to about 49150, which does not fit in 16 bits.
    // Full scale gives 32767 and -32767.
    float v = std::clamp(interleaved[i], -1.0f, 1.0f);
    pcm[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
  }
  if (std::fwrite(pcm.data(), sizeof(std::int16_t), pcm.size(), file_) != pcm.size()) {
    writeFailed(errno);
    return false;
  }
  // Counts frames the stream accepted; buffered ones can still fail at the flush in close.
  frames_ += frames;
  return true;
}

void WavFileSink::writeFailed(int error) {
  if (failed_) return;
  // Besides silencing repeats, this makes close check the counted size against the real file.
  failed_ = true;
  logOnce(LogLevel::Warning, kAudioSinkLogDomain,
          "cannot write the WAV file " + path_.string() + ": " + std::strerror(error));
}

// The RIFF size is the data plus the 36 header bytes that follow it: 176400 data bytes give
// 176436. Both fields have 32 bits, so longer data is capped at the last whole frame that fits,
// 4294967256 bytes for stereo. At least one channel is assumed, which avoids a division by zero.
WavHeaderSizes wavHeaderSizes(std::uint64_t dataBytes, int channels) {
  const std::uint64_t frameBytes = std::uint64_t(std::max(channels, 1)) * 2;
  constexpr std::uint64_t kMostRiff = 0xFFFFFFFFu;
  const std::uint64_t mostData = (kMostRiff - 36) / frameBytes * frameBytes;
  const std::uint64_t data = std::min(dataBytes, mostData);
  return {static_cast<std::uint32_t>(36 + data), static_cast<std::uint32_t>(data)};
}

void WavFileSink::close() {
  if (!file_) return;
  // Flushed before the size is read, so that fstat sees the buffered samples and a late failure is
  // noticed in time.
  if (std::fflush(file_) != 0) writeFailed(errno);
  std::uint64_t dataBytes64 = frames_ * std::uint64_t(channels_) * 2;
  // Writes that failed (a full disk, a size limit) may have left part of what was counted: the
  // header gives what the file really holds, whole frames only, so a player reads no garbage.
  struct stat info {};
  if (failed_ && ::fstat(::fileno(file_), &info) == 0 && S_ISREG(info.st_mode)) {
    const std::uint64_t frameBytes = std::uint64_t(channels_) * 2;
    // What follows the 44 header bytes, cut to whole frames: a stereo file of 1051 bytes holds
    // 1007, which gives 251 frames or 1004 bytes.
    const std::uint64_t held = info.st_size > 44 ? std::uint64_t(info.st_size) - 44 : 0;
    dataBytes64 = std::min(dataBytes64, held / frameBytes * frameBytes);
  }
  const WavHeaderSizes sizes = wavHeaderSizes(dataBytes64, channels_);
  // What the stream still holds cannot be written: dropped, so the header's seeks can be.
  if (failed_) ::__fpurge(file_);
  std::fseek(file_, 4, SEEK_SET);
  putLe(file_, sizes.riff, 4);
  std::fseek(file_, 40, SEEK_SET);
  putLe(file_, sizes.data, 4);
  if (std::fclose(file_) != 0) writeFailed(errno);
  // Cleared even when fclose fails, because the stream may not be used after that call.
  file_ = nullptr;
}

struct PulseAudioSink::Impl {
  pa_simple* stream = nullptr;
  int sampleRate = 44100;
  int channels = 2;
};

// The constructor and destructor are defined where Impl is complete, which unique_ptr needs in
// order to delete it.
PulseAudioSink::PulseAudioSink() : impl_(std::make_unique<Impl>()) {}
PulseAudioSink::~PulseAudioSink() { close(); }

bool PulseAudioSink::open(int sampleRate, int channels) {
  close();
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = std::uint32_t(sampleRate);
  spec.channels = std::uint8_t(channels);
  pa_buffer_attr attr{};
  // A value of -1 leaves the choice to the server. Only tlength is set: 70560 bytes for 44100 Hz
  // stereo floats.
  attr.maxlength = std::uint32_t(-1);
  attr.tlength = pa_usec_to_bytes(200000, &spec);  // 200 ms queued at the server
  attr.prebuf = std::uint32_t(-1);
  attr.minreq = std::uint32_t(-1);
  attr.fragsize = std::uint32_t(-1);
  int error = 0;
  impl_->stream = pa_simple_new(nullptr, "melvo", PA_STREAM_PLAYBACK, nullptr, "playback", &spec, nullptr, &attr, &error);
  if (!impl_->stream) {
    logDebug(kAudioSinkLogDomain, std::string("no sound server: ") + pa_strerror(error));
    return false;
  }
  impl_->sampleRate = sampleRate;
  impl_->channels = channels;
  return true;
}

bool PulseAudioSink::write(const float* interleaved, std::size_t frames, const std::atomic<bool>& stop) {
  if (!impl_->stream) return false;
  // Small pieces, so a stop is seen within a few milliseconds.
  const std::size_t piece = std::size_t(impl_->sampleRate / 50);
  for (std::size_t done = 0; done < frames && !stop.load(); done += piece) {
    std::size_t n = std::min(piece, frames - done);
    int error = 0;
    if (pa_simple_write(impl_->stream, interleaved + done * impl_->channels, n * impl_->channels * sizeof(float),
                        &error) < 0) {
      logWarning(kAudioSinkLogDomain, std::string("sound server write failed: ") + pa_strerror(error));
      return false;
    }
  }
  return true;
}

std::size_t PulseAudioSink::pendingFrames() const {
  if (!impl_->stream) return 0;
  int error = 0;
  pa_usec_t latency = pa_simple_get_latency(impl_->stream, &error);
  // An unknown latency counts as nothing pending. Otherwise microseconds become frames: 200000 at
  // 44100 Hz is 8820.
  if (latency == pa_usec_t(-1)) return 0;
  return std::size_t(double(latency) * impl_->sampleRate / 1e6);
}

void PulseAudioSink::flush() {
  if (impl_->stream) pa_simple_flush(impl_->stream, nullptr);
}

void PulseAudioSink::close() {
  if (!impl_ || !impl_->stream) return;
  // There is no drain first, so audio still queued may be cut off. Clearing the pointer makes a
  // second close, such as the destructor's, do nothing.
  pa_simple_free(impl_->stream);
  impl_->stream = nullptr;
}

bool PulseAudioSink::serverAvailable() {
  static std::once_flag once;
  static bool available = false;
  // Probes once per process by opening a real stream, which the probe's destructor closes. The
  // answer is kept, so a server started later is not noticed.
  std::call_once(once, [] {
    PulseAudioSink probe;
    available = probe.open(44100, 2);
  });
  return available;
}

}  // namespace melvo::platform
