#pragma once
// Audio effect units. The one effect the system uses is the N-band equaliser: a chain of
// peaking biquad filters, one per band, addressed by parameter identifiers (bypass 1000 + band,
// filter type 2000 + band, frequency 3000 + band, gain 4000 + band, bandwidth 5000 + band, all
// in the global scope, element 0). A band at 0 dB or bypassed is skipped, so a unit whose bands
// are all at 0 dB passes samples through bit for bit. Parameters may be set from any thread
// while the unit renders on its audio thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/av/audio_tap.h"

namespace melvo::platform {

struct AudioComponentDescription {
  std::uint32_t componentType = 0;
  std::uint32_t componentSubType = 0;
  std::uint32_t componentManufacturer = 0;
  std::uint32_t componentFlags = 0;
  std::uint32_t componentFlagsMask = 0;
};

inline constexpr std::uint32_t kAudioUnitTypeEffect = fourCharCode("aufx");
inline constexpr std::uint32_t kAudioUnitSubTypeNBandEqualizer = fourCharCode("nbeq");
inline constexpr std::uint32_t kAudioUnitManufacturerSystem = fourCharCode("appl");

enum class AudioUnitScope : std::uint32_t { Global = 0, Input = 1, Output = 2 };

// Parameter identifiers of the N-band equaliser.
inline constexpr std::uint32_t kNBandEqBypassBand = 1000;
inline constexpr std::uint32_t kNBandEqFilterType = 2000;
inline constexpr std::uint32_t kNBandEqFrequency = 3000;
inline constexpr std::uint32_t kNBandEqGain = 4000;
inline constexpr std::uint32_t kNBandEqBandwidth = 5000;
inline constexpr std::uint32_t kNBandEqFilterParametric = 0;
inline constexpr std::uint32_t kNBandEqPropertyNumberOfBands = 2200;
inline constexpr std::uint32_t kNBandEqMaxBands = 16;

// Gains are limited to the unit's range.
inline constexpr float kNBandEqMinGainDb = -96.0f;
inline constexpr float kNBandEqMaxGainDb = 24.0f;

struct AudioTimeStamp {
  double sampleTime = 0;
  bool sampleTimeValid = false;
};

class NBandEqualizerUnit;

// A component found by description; makes unit instances.
class AudioComponent {
 public:
  // The component matching the description (type, subtype and manufacturer under the mask
  // rules of the flags), or nothing.
  static std::optional<AudioComponent> find(const AudioComponentDescription& description);
  AudioStatus newInstance(std::unique_ptr<NBandEqualizerUnit>* out) const;
  const AudioComponentDescription& description() const { return description_; }

 private:
  explicit AudioComponent(AudioComponentDescription d) : description_(d) {}
  AudioComponentDescription description_;
};

class NBandEqualizerUnit {
 public:
  // Fills `buffers` with `frames` frames of input for the unit.
  using RenderCallback =
      std::function<AudioStatus(const AudioTimeStamp& time, std::uint32_t bus, std::uint32_t frames, AudioBufferList& buffers)>;

  NBandEqualizerUnit();
  ~NBandEqualizerUnit();

  // Input and output formats (element 0) must be the same float PCM format.
  AudioStatus setStreamFormat(AudioUnitScope scope, std::uint32_t element, const AudioStreamFormat& format);
  AudioStatus setNumberOfBands(std::uint32_t bands);
  std::uint32_t numberOfBands() const { return bands_.load(); }
  AudioStatus setMaximumFramesPerSlice(std::uint32_t frames);
  AudioStatus setRenderCallback(AudioUnitScope scope, std::uint32_t element, RenderCallback callback);

  AudioStatus setParameter(std::uint32_t id, AudioUnitScope scope, std::uint32_t element, float value);
  AudioStatus getParameter(std::uint32_t id, AudioUnitScope scope, std::uint32_t element, float* value) const;

  AudioStatus initialize();
  AudioStatus uninitialize();
  bool isInitialized() const { return initialized_; }

  // Pulls `frames` frames through the render callback into `buffers` and filters them in place.
  AudioStatus render(const AudioTimeStamp& time, std::uint32_t bus, std::uint32_t frames, AudioBufferList& buffers);

  // The magnitude response in dB of the current settings at a frequency (for tests and tools).
  double responseDb(double frequency) const;

 private:
  struct BandParams {
    std::atomic<float> bypass{0};
    std::atomic<float> filterType{0};
    std::atomic<float> frequency{1000};
    std::atomic<float> gain{0};
    std::atomic<float> bandwidth{1};
  };
  struct Coefficients {
    bool active = false;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The same filter as a state-variable form in float (what render runs: in float the
    // direct form drifts by 1e-3 at low bands, this form stays within a few 1e-6 of it).
    float g1 = 1, g2 = 0, g3 = 0, m = 0;
  };
  Coefficients coefficientsFor(std::size_t band, double sampleRate) const;
  void refreshCoefficients();

  std::array<BandParams, kNBandEqMaxBands> params_;
  std::atomic<std::uint32_t> bands_{0};
  std::atomic<std::uint64_t> version_{0};
  std::uint64_t appliedVersion_ = ~std::uint64_t(0);
  std::optional<AudioStreamFormat> inputFormat_;
  std::optional<AudioStreamFormat> outputFormat_;
  std::uint32_t maxFrames_ = 4096;
  RenderCallback render_;
  bool initialized_ = false;
  std::vector<Coefficients> coefficients_;
  // Filter memory per band and channel: the two integrators of the state-variable form.
  std::vector<std::array<float, 2>> state_;
};

}  // namespace melvo::platform
