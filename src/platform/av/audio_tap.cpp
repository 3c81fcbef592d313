/*
 * Sizes, copies and clears blocks of float PCM, and runs the callbacks that see each block on its
 * way to the output. create checks the callbacks and runs init; the engine then calls prepare,
 * process for each block, and unprepare, all three under one mutex. During process the engine's
 * source is lent to the tap, so the process callback can pull audio through getSourceAudio;
 * outside it that call fails.
 */
#include "platform/av/audio_tap.h"

#include <algorithm>
#include <cstring>

namespace melvo::platform {

AudioStreamFormat AudioStreamFormat::floatPcm(double sampleRate, std::uint32_t channels, bool nonInterleaved) {
  AudioStreamFormat format;
  format.sampleRate = sampleRate;
  format.channelsPerFrame = channels;
  format.formatFlags = kAudioFormatFlagIsFloat | (nonInterleaved ? kAudioFormatFlagIsNonInterleaved : 0);
  return format;
}

void FloatBufferList::reset(const AudioStreamFormat& format, std::size_t frames) {
  std::uint32_t channels = std::max<std::uint32_t>(1, format.channelsPerFrame);
  std::size_t buffers = format.isNonInterleaved() ? channels : 1;
  channelsPerBuffer_ = format.isNonInterleaved() ? 1 : channels;
  // Stereo with 512 frames gives two vectors of 512 floats when non-interleaved, one of 1024 when
  // interleaved.
  storage_.assign(buffers, std::vector<float>(frames * channelsPerBuffer_, 0.0f));
  capacity_ = frames;
  list_.buffers.assign(buffers, AudioBuffer{});
}

AudioBufferList& FloatBufferList::list(std::size_t frames) {
  frames = std::min(frames, capacity_);
  // Pointers and sizes are set anew on each call, so a caller's changes to them don't last; a list
  // returned earlier is this same object and changes too.
  for (std::size_t i = 0; i < storage_.size(); ++i) {
    list_.buffers[i].channels = channelsPerBuffer_;
    list_.buffers[i].data = storage_[i].data();
    list_.buffers[i].byteSize = static_cast<std::uint32_t>(frames * channelsPerBuffer_ * sizeof(float));
  }
  return list_;
}

void copyAudio(const AudioBufferList& from, AudioBufferList& to, std::size_t frames) {
  std::size_t n = std::min(from.buffers.size(), to.buffers.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t bytes = frames * from.buffers[i].channels * sizeof(float);
    // The smallest of the three sizes wins, so a short buffer on either side cuts the copy instead
    // of being overrun.
    bytes = std::min<std::size_t>({bytes, from.buffers[i].byteSize, to.buffers[i].byteSize});
    if (from.buffers[i].data != to.buffers[i].data && bytes) std::memmove(to.buffers[i].data, from.buffers[i].data, bytes);
  }
}

void silenceAudio(AudioBufferList& buffers, std::size_t frames) {
  for (auto& b : buffers.buffers) {
    std::size_t bytes = std::min<std::size_t>(frames * b.channels * sizeof(float), b.byteSize);
    if (b.data && bytes) std::memset(b.data, 0, bytes);
  }
}

AudioStatus AudioProcessingTap::create(Callbacks callbacks, unsigned flags, std::shared_ptr<AudioProcessingTap>* out) {
  if (!out) return kAudioParamError;
  out->reset();
  if (callbacks.version != 0 || !callbacks.process) return kAudioParamError;
  std::shared_ptr<AudioProcessingTap> tap(new AudioProcessingTap(std::move(callbacks), flags));
  if (tap->callbacks_.init) tap->callbacks_.init(*tap, tap->callbacks_.clientInfo, &tap->storage_);
  *out = std::move(tap);
  return kAudioNoError;
}

AudioProcessingTap::~AudioProcessingTap() {
  // A tap that is still prepared gets its unprepare callback first, so finalize is the last
  // callback it sees.
  unprepare();
  if (callbacks_.finalize) callbacks_.finalize(*this);
}

void AudioProcessingTap::prepare(long maxFrames, const AudioStreamFormat& format) {
  // The lock is held through the callbacks and is not recursive: a callback that calls prepare,
  // unprepare or process on this tap would deadlock.
  std::lock_guard lock(mutex_);
  if (prepared_) {
    if (format_.sampleRate == format.sampleRate && format_.channelsPerFrame == format.channelsPerFrame &&
        format_.formatFlags == format.formatFlags) {
      return;
    }
    if (callbacks_.unprepare) callbacks_.unprepare(*this);
    prepared_ = false;
  }
  format_ = format;
  if (callbacks_.prepare) callbacks_.prepare(*this, maxFrames, format);
  prepared_ = true;
}

void AudioProcessingTap::unprepare() {
  std::lock_guard lock(mutex_);
  if (!prepared_) return;
  if (callbacks_.unprepare) callbacks_.unprepare(*this);
  prepared_ = false;
}

long AudioProcessingTap::process(long frames, const SourceFn& source, AudioBufferList& out) {
  std::lock_guard lock(mutex_);
  long produced = 0;
  unsigned flagsOut = 0;
  source_ = &source;
  callbacks_.process(*this, frames, 0, out, &produced, &flagsOut);
  source_ = nullptr;
  return produced;
}

AudioStatus AudioProcessingTap::getSourceAudio(long frames, AudioBufferList& buffers, unsigned* flagsOut,
                                               long* framesOut) {
  if (flagsOut) *flagsOut = 0;
  // Takes no lock: it runs inside process, which already holds the mutex. A null source_ means no
  // block is in progress.
  if (!source_) {
    if (framesOut) *framesOut = 0;
    return kAudioParamError;
  }
  long got = (*source_)(frames, buffers);
  if (framesOut) *framesOut = got;
  return kAudioNoError;
}

}  // namespace melvo::platform
