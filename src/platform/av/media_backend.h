#pragma once
// What a player asks of a media backend. Two backends answer: the simulated one on the World's
// clock (media described by a registry, for deterministic tests of every timing rule) and the
// decoding one (streams fetched through the HTTP client, decoded and played to an audio sink).
// The World chooses: a MediaBackend service set on the World wins; otherwise a deterministic
// World uses the simulated backend and a real World the decoding one.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/media_types.h"

namespace melvo::platform {

class World;
class VideoOutput;
struct AudioMix;

enum class MediaKind { Audio, Video };

struct AssetTrack {
  int trackId = 1;
  MediaKind kind = MediaKind::Audio;
  double nominalFrameRate = 0;
};

// What loading an asset's keys found.
struct AssetInfo {
  std::optional<MediaError> loadError;  // the keys failed to load
  bool playable = false;
  MediaTime duration = MediaTime::invalid();
  std::vector<AssetTrack> tracks;
};

// A report of an engine about its item. Engines deliver them on the main loop.
struct EngineEvent {
  enum class Kind {
    Ready,        // duration
    Failed,       // error
    Buffer,       // bufferEmpty, likelyToKeepUp, bufferFull
    Stalled,      // playback ran out of data; the player's rate drops to 0
    Ended,        // played to the end; position = duration
    SeekDone,     // seekId, finished
    Duration,     // the exact duration became known (duration)
    AccessLog,    // a new access log entry (bitrates, start-up time)
  };
  Kind kind = Kind::Ready;
  MediaTime duration = MediaTime::invalid();
  std::optional<MediaError> error;
  bool bufferEmpty = false;
  bool likelyToKeepUp = false;
  bool bufferFull = false;
  std::uint64_t seekId = 0;
  bool finished = false;
  double indicatedBitrate = 0;
  double observedBitrate = 0;
  double startupTime = 0;

  static EngineEvent of(Kind kind) {
    EngineEvent event;
    event.kind = kind;
    return event;
  }
  static EngineEvent buffer(bool empty, bool likely, bool full) {
    EngineEvent event = of(Kind::Buffer);
    event.bufferEmpty = empty;
    event.likelyToKeepUp = likely;
    event.bufferFull = full;
    return event;
  }
};

using EngineEmit = std::function<void(const EngineEvent&)>;

struct EngineConfig {
  std::string url;
  double preferredForwardBufferDuration = 0;
  std::shared_ptr<AudioMix> audioMix;
  bool muted = false;
  float volume = 1.0f;
  // Where the item's pictures go (the player's output); none: the pictures are not decoded.
  std::shared_ptr<VideoOutput> video;
};

// One item's playback. Created and driven on the main thread.
class MediaEngine {
 public:
  virtual ~MediaEngine() = default;
  virtual void setRate(double rate) = 0;
  // Completes with SeekDone of the same id (finished = false when a later seek overtook it).
  virtual void seek(std::uint64_t seekId, double target, double toleranceBefore, double toleranceAfter) = 0;
  virtual double position() const = 0;
  virtual std::vector<TimeRange> loadedTimeRanges() const = 0;
  virtual void setAudioMix(std::shared_ptr<AudioMix> mix) = 0;
  virtual void setVolume(bool muted, float volume) = 0;
  // Whether rates other than 0 and 1 change the speed (time stretching).
  virtual bool playsAtOtherRates() const { return false; }
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  // Loads what the keys of an asset need; `done` may run on any thread.
  virtual void loadAsset(const std::string& url, std::function<void(AssetInfo)> done) = 0;
  // `emit` must be called on the main loop only.
  virtual std::unique_ptr<MediaEngine> open(const EngineConfig& config, EngineEmit emit) = 0;
};

// The backend the World chose (see above).
MediaBackend& mediaBackend(World& world);

}  // namespace melvo::platform
