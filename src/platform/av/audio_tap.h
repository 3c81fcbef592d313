#pragma once
// PCM buffers and the audio processing tap: a hook that sees every block of an item's audio
// before it reaches the output. The decoding engine prepares the tap with the block format,
// calls process for each block (the tap pulls the source audio with getSourceAudio) and
// unprepares it when the item's audio stops; init and finalize bracket the tap's life.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace melvo::platform {

using AudioStatus = std::int32_t;
inline constexpr AudioStatus kAudioNoError = 0;
inline constexpr AudioStatus kAudioParamError = -50;
inline constexpr AudioStatus kAudioUnitUninitializedError = -10867;
inline constexpr AudioStatus kAudioUnitFormatNotSupportedError = -10868;
inline constexpr AudioStatus kAudioUnitInvalidParameterError = -10878;
inline constexpr AudioStatus kAudioUnitNoConnectionError = -10876;
inline constexpr AudioStatus kAudioComponentNotFoundError = -66749;

constexpr std::uint32_t fourCharCode(const char (&c)[5]) {
  return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
         (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

inline constexpr std::uint32_t kAudioFormatLinearPcm = fourCharCode("lpcm");
inline constexpr std::uint32_t kAudioFormatFlagIsFloat = 1;
inline constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 32;

struct AudioStreamFormat {
  double sampleRate = 0;
  std::uint32_t formatId = kAudioFormatLinearPcm;
  std::uint32_t formatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
  std::uint32_t channelsPerFrame = 2;
  std::uint32_t bitsPerChannel = 32;

  bool isFloatPcm() const { return formatId == kAudioFormatLinearPcm && (formatFlags & kAudioFormatFlagIsFloat); }
  bool isNonInterleaved() const { return formatFlags & kAudioFormatFlagIsNonInterleaved; }
  // Float samples, non-interleaved (one buffer per channel) or interleaved (one buffer).
  static AudioStreamFormat floatPcm(double sampleRate, std::uint32_t channels, bool nonInterleaved = true);
};

struct AudioBuffer {
  std::uint32_t channels = 1;
  std::uint32_t byteSize = 0;
  void* data = nullptr;
  float* samples() const { return static_cast<float*>(data); }
};

struct AudioBufferList {
  std::vector<AudioBuffer> buffers;
};

// Owns the memory behind an AudioBufferList of float samples.
class FloatBufferList {
 public:
  FloatBufferList() = default;
  FloatBufferList(const AudioStreamFormat& format, std::size_t frames) { reset(format, frames); }
  void reset(const AudioStreamFormat& format, std::size_t frames);
  // The list describing `frames` frames (at most the capacity).
  AudioBufferList& list(std::size_t frames);
  std::size_t capacity() const { return capacity_; }
  std::vector<std::vector<float>>& storage() { return storage_; }

 private:
  std::vector<std::vector<float>> storage_;
  AudioBufferList list_;
  std::size_t capacity_ = 0;
  std::uint32_t channelsPerBuffer_ = 1;
};

class AudioProcessingTap : public std::enable_shared_from_this<AudioProcessingTap> {
 public:
  enum CreationFlags : unsigned { PreEffects = 1, PostEffects = 2 };

  // Fills `into` with up to `frames` frames of the source audio; answers the frames given.
  using SourceFn = std::function<long(long frames, AudioBufferList& into)>;

  struct Callbacks {
    int version = 0;
    void* clientInfo = nullptr;
    std::function<void(AudioProcessingTap& tap, void* clientInfo, void** storageOut)> init;
    std::function<void(AudioProcessingTap& tap)> finalize;
    std::function<void(AudioProcessingTap& tap, long maxFrames, const AudioStreamFormat& format)> prepare;
    std::function<void(AudioProcessingTap& tap)> unprepare;
    std::function<void(AudioProcessingTap& tap, long frames, unsigned flags, AudioBufferList& buffers,
                       long* framesOut, unsigned* flagsOut)>
        process;
  };

  // kAudioParamError for a callbacks version other than 0 or a missing process callback.
  static AudioStatus create(Callbacks callbacks, unsigned flags, std::shared_ptr<AudioProcessingTap>* out);
  ~AudioProcessingTap();

  // What init stored.
  void* storage() const { return storage_; }
  unsigned creationFlags() const { return flags_; }

  // Inside process: copies the source audio of the current block into `buffers`.
  AudioStatus getSourceAudio(long frames, AudioBufferList& buffers, unsigned* flagsOut, long* framesOut);

  // --- the engine's side (its audio thread) ---
  // Prepares once per format; a new format unprepares first.
  void prepare(long maxFrames, const AudioStreamFormat& format);
  void unprepare();
  bool isPrepared() const { return prepared_; }
  // Runs the process callback for one block; `out` receives the result. Answers the frames the
  // callback reported.
  long process(long frames, const SourceFn& source, AudioBufferList& out);

 private:
  AudioProcessingTap(Callbacks callbacks, unsigned flags) : callbacks_(std::move(callbacks)), flags_(flags) {}
  Callbacks callbacks_;
  unsigned flags_;
  void* storage_ = nullptr;
  bool prepared_ = false;
  AudioStreamFormat format_;
  const SourceFn* source_ = nullptr;
  std::mutex mutex_;  // prepare / process / unprepare may come from a new engine thread
};

// Copies `frames` frames between two lists of the same layout.
void copyAudio(const AudioBufferList& from, AudioBufferList& to, std::size_t frames);
// Zero-fills `frames` frames.
void silenceAudio(AudioBufferList& buffers, std::size_t frames);

}  // namespace melvo::platform
