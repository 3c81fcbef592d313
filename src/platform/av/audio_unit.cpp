/*
 * Finds and makes the equaliser unit and runs its filters over audio pulled from a render
 * callback. Formats, band count and slice size are set first; initialize checks the formats and
 * bands, allots the filter memory, and from then on those setters refuse changes until
 * uninitialize. setParameter stores atomics and raises a version counter, which render compares
 * once per block to decide whether to recompute coefficients. Each block is then filtered in
 * place, band after band, with memory kept per band and channel between blocks. responseDb
 * computes from the same parameters without touching that memory.
 */
#include "platform/av/audio_unit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace melvo::platform {

namespace {

bool matches(std::uint32_t wanted, std::uint32_t actual) { return wanted == 0 || wanted == actual; }

}  // namespace

std::optional<AudioComponent> AudioComponent::find(const AudioComponentDescription& d) {
  if (d.componentType != kAudioUnitTypeEffect) return std::nullopt;
  if (!matches(d.componentSubType, kAudioUnitSubTypeNBandEqualizer)) return std::nullopt;
  if (!matches(d.componentManufacturer, kAudioUnitManufacturerSystem)) return std::nullopt;
  // The component counts as having no flags set, so a description that asks for a flag inside its
  // mask finds nothing.
  if ((d.componentFlags & d.componentFlagsMask) != 0) return std::nullopt;
  AudioComponentDescription found = d;
  found.componentSubType = kAudioUnitSubTypeNBandEqualizer;
  found.componentManufacturer = kAudioUnitManufacturerSystem;
  return AudioComponent(found);
}

AudioStatus AudioComponent::newInstance(std::unique_ptr<NBandEqualizerUnit>* out) const {
  if (!out) return kAudioParamError;
  *out = std::make_unique<NBandEqualizerUnit>();
  return kAudioNoError;
}

NBandEqualizerUnit::NBandEqualizerUnit() = default;
NBandEqualizerUnit::~NBandEqualizerUnit() = default;

AudioStatus NBandEqualizerUnit::setStreamFormat(AudioUnitScope scope, std::uint32_t element,
                                                const AudioStreamFormat& format) {
  if (element != 0 || initialized_) return kAudioParamError;
  if (!format.isFloatPcm() || format.bitsPerChannel != 32 || format.channelsPerFrame == 0 || format.sampleRate <= 0) {
    return kAudioUnitFormatNotSupportedError;
  }
  if (scope == AudioUnitScope::Input) {
    inputFormat_ = format;
  } else if (scope == AudioUnitScope::Output) {
    outputFormat_ = format;
  } else {
    return kAudioParamError;
  }
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::setNumberOfBands(std::uint32_t bands) {
  if (bands == 0 || bands > kNBandEqMaxBands || initialized_) return kAudioParamError;
  bands_ = bands;
  // A new count has to resize the coefficient table, which refreshCoefficients does only when the
  // version moves.
  ++version_;
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::setMaximumFramesPerSlice(std::uint32_t frames) {
  if (frames == 0 || initialized_) return kAudioParamError;
  maxFrames_ = frames;
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::setRenderCallback(AudioUnitScope scope, std::uint32_t element, RenderCallback callback) {
  if (scope != AudioUnitScope::Input || element != 0) return kAudioParamError;
  render_ = std::move(callback);
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::setParameter(std::uint32_t id, AudioUnitScope scope, std::uint32_t element, float value) {
  if (scope != AudioUnitScope::Global || element != 0 || !std::isfinite(value)) return kAudioUnitInvalidParameterError;
  // 4003 splits into kind 4000 (gain) and band 3; with three bands set, the valid ones are 0 to 2
  // and it is refused.
  std::uint32_t kind = id / 1000 * 1000;
  std::uint32_t band = id % 1000;
  if (band >= bands_.load()) return kAudioUnitInvalidParameterError;
  BandParams& p = params_[band];
  switch (kind) {
    case kNBandEqBypassBand:
      p.bypass = value != 0 ? 1.0f : 0.0f;
      break;
    case kNBandEqFilterType:
      p.filterType = value;
      break;
    case kNBandEqFrequency:
      if (value <= 0) return kAudioUnitInvalidParameterError;
      p.frequency = value;
      break;
    case kNBandEqGain:
      // Out-of-range gains are limited, not refused: 30 dB is stored as 24, and getParameter
      // answers 24.
      p.gain = std::clamp(value, kNBandEqMinGainDb, kNBandEqMaxGainDb);
      break;
    case kNBandEqBandwidth:
      if (value <= 0) return kAudioUnitInvalidParameterError;
      p.bandwidth = std::clamp(value, 0.05f, 5.0f);
      break;
    default:
      return kAudioUnitInvalidParameterError;
  }
  // Raised after the store: raised before it, render could take the new version with the old value
  // and not recompute.
  ++version_;
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::getParameter(std::uint32_t id, AudioUnitScope scope, std::uint32_t element,
                                             float* value) const {
  if (!value || scope != AudioUnitScope::Global || element != 0) return kAudioUnitInvalidParameterError;
  std::uint32_t band = id % 1000;
  if (band >= bands_.load()) return kAudioUnitInvalidParameterError;
  const BandParams& p = params_[band];
  switch (id / 1000 * 1000) {
    case kNBandEqBypassBand: *value = p.bypass; break;
    case kNBandEqFilterType: *value = p.filterType; break;
    case kNBandEqFrequency: *value = p.frequency; break;
    case kNBandEqGain: *value = p.gain; break;
    case kNBandEqBandwidth: *value = p.bandwidth; break;
    default: return kAudioUnitInvalidParameterError;
  }
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::initialize() {
  if (initialized_) return kAudioNoError;
  if (!inputFormat_ || !outputFormat_ || bands_.load() == 0) return kAudioUnitFormatNotSupportedError;
  if (inputFormat_->sampleRate != outputFormat_->sampleRate ||
      inputFormat_->channelsPerFrame != outputFormat_->channelsPerFrame ||
      inputFormat_->formatFlags != outputFormat_->formatFlags) {
    return kAudioUnitFormatNotSupportedError;
  }
  // Two cells per band and channel, at band * channels + channel: in stereo, band 1's right
  // channel is entry 3.
  state_.assign(std::size_t(bands_.load()) * inputFormat_->channelsPerFrame, {0, 0});
  // No real count reaches all ones, so the first render computes the coefficients.
  appliedVersion_ = ~std::uint64_t(0);
  initialized_ = true;
  return kAudioNoError;
}

AudioStatus NBandEqualizerUnit::uninitialize() {
  initialized_ = false;
  state_.clear();
  return kAudioNoError;
}

// A peaking filter of the band (the audio EQ cookbook's form, bandwidth in octaves between the
// half-gain frequencies). A band at 0 dB, bypassed, of another filter type or at or above the
// Nyquist frequency is left out.
NBandEqualizerUnit::Coefficients NBandEqualizerUnit::coefficientsFor(std::size_t band, double sampleRate) const {
  const BandParams& p = params_[band];
  Coefficients c;
  double gain = p.gain.load();
  double f0 = p.frequency.load();
  // At the Nyquist frequency sin(w0) reaches zero, and the formulas below divide by it.
  if (p.bypass.load() != 0 || p.filterType.load() != kNBandEqFilterParametric || gain == 0 ||
      f0 >= sampleRate / 2) {
    return c;
  }
  // The divisor is 40 because the gain at the centre is a squared: +6 dB gives a = 1.413 and a * a
  // = 1.995.
  double a = std::pow(10.0, gain / 40.0);
  double w0 = 2 * std::numbers::pi * f0 / sampleRate;
  double sinW = std::sin(w0);
  double cosW = std::cos(w0);
  // The factor w0 / sin(w0) widens the bandwidth to make up for the bilinear transform's squeezing
  // of high frequencies.
  double alpha = sinW * std::sinh(std::numbers::ln2 / 2 * p.bandwidth.load() * w0 / sinW);
  double a0 = 1 + alpha / a;
  c.active = true;
  c.b0 = (1 + alpha * a) / a0;
  c.b1 = -2 * cosW / a0;
  c.b2 = (1 - alpha * a) / a0;
  c.a1 = -2 * cosW / a0;
  c.a2 = (1 - alpha / a) / a0;
  // The state-variable form of the same peaking filter: q from the bandwidth as the direct
  // form has it (alpha = sin(w0) / 2q), the integrators' gain from tan(w0 / 2).
  const double q = 1 / (2 * std::sinh(std::numbers::ln2 / 2 * p.bandwidth.load() * w0 / sinW));
  // The tangent puts the peak at f0 itself despite the bilinear transform's warping.
  const double g = std::tan(w0 / 2);
  const double k = 1 / (q * a);
  const double g1 = 1 / (1 + g * (g + k));
  c.g1 = static_cast<float>(g1);
  c.g2 = static_cast<float>(g * g1);
  c.g3 = static_cast<float>(g * g * g1);
  // In render, v1 comes to x / k at the centre frequency, so x + m * v1 is a * a times x there; a
  // cut has a below 1 and so a negative m.
  c.m = static_cast<float>(k * (a * a - 1));
  return c;
}

void NBandEqualizerUnit::refreshCoefficients() {
  // Read before the parameters: a change that lands while the coefficients are computed leaves the
  // version ahead, so the next block computes them again.
  std::uint64_t version = version_.load();
  if (version == appliedVersion_) return;
  appliedVersion_ = version;
  std::size_t bands = bands_.load();
  coefficients_.resize(bands);
  for (std::size_t b = 0; b < bands; ++b) coefficients_[b] = coefficientsFor(b, inputFormat_->sampleRate);
}

double NBandEqualizerUnit::responseDb(double frequency) const {
  double rate = inputFormat_ ? inputFormat_->sampleRate : 44100.0;
  std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);  // z^-1
  double db = 0;
  for (std::size_t b = 0; b < bands_.load(); ++b) {
    Coefficients c = coefficientsFor(b, rate);
    if (!c.active) continue;
    std::complex<double> h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    // Bands run in series, so their gains multiply and their decibels add.
    db += 20 * std::log10(std::abs(h));
  }
  return db;
}

AudioStatus NBandEqualizerUnit::render(const AudioTimeStamp& time, std::uint32_t bus, std::uint32_t frames,
                                       AudioBufferList& buffers) {
  if (!initialized_) return kAudioUnitUninitializedError;
  if (frames > maxFrames_) return kAudioParamError;
  if (!render_) return kAudioUnitNoConnectionError;
  // A failing source ends the block here, with the filter memory as the last block left it.
  if (AudioStatus status = render_(time, bus, frames, buffers); status != kAudioNoError) return status;
  refreshCoefficients();
  const std::uint32_t channels = inputFormat_->channelsPerFrame;
  const bool planar = inputFormat_->isNonInterleaved();
  std::array<std::size_t, kNBandEqMaxBands> active{};
  std::size_t count = 0;
  for (std::size_t b = 0; b < coefficients_.size(); ++b) {
    // The list holds the band numbers in use, for example 0 and 4; the memory stays filed under
    // the band number, so it doesn't shift when another band switches on or off.
    if (coefficients_[b].active) active[count++] = b;
  }
  if (count == 0) return kAudioNoError;
  auto channelData = [&](std::uint32_t ch, std::size_t* stride) -> float* {
    *stride = 1;
    // Null when the list has no data for the channel. In interleaved stereo the right channel
    // starts at sample 1 and steps by 2.
    if (planar) return ch < buffers.buffers.size() ? buffers.buffers[ch].samples() : nullptr;
    if (buffers.buffers.empty() || !buffers.buffers[0].samples()) return nullptr;
    *stride = channels;
    return buffers.buffers[0].samples() + ch;
  };
  // Channels go through in pairs, both in one pass over the frames: the two channels' cascades
  // are independent, so the processor overlaps them.
  for (std::uint32_t ch = 0; ch < channels; ch += 2) {
    // With an odd count the last channel goes alone: three channels run as 0 with 1, then 2.
    const bool pair = ch + 1 < channels;
    std::size_t strideL = 1, strideR = 1;
    float* left = channelData(ch, &strideL);
    float* right = pair ? channelData(ch + 1, &strideR) : nullptr;
    if (!left && !right) continue;
    std::array<Coefficients, kNBandEqMaxBands> c;
    std::array<std::array<float, 2>, kNBandEqMaxBands> sl{}, sr{};
    for (std::size_t k = 0; k < count; ++k) {
      c[k] = coefficients_[active[k]];
      sl[k] = state_[active[k] * channels + ch];
      if (pair) sr[k] = state_[active[k] * channels + ch + 1];
    }
    // One sample through one band: v1 is the band-pass and v2 the low-pass output, s the two
    // integrators' memory for the next sample. s is updated last, since v1 and v2 both need its
    // old values.
    auto step = [](const Coefficients& f, std::array<float, 2>& s, float x) {
      const float v3 = x - s[1];
      const float v1 = f.g1 * s[0] + f.g2 * v3;
      const float v2 = s[1] + f.g2 * s[0] + f.g3 * v3;
      s[0] = 2 * v1 - s[0];
      s[1] = 2 * v2 - s[1];
      return x + f.m * v1;
    };
    if (left && right) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        float l = left[i * strideL];
        float r = right[i * strideR];
        for (std::size_t k = 0; k < count; ++k) {
          l = step(c[k], sl[k], l);
          r = step(c[k], sr[k], r);
        }
        left[i * strideL] = l;
        right[i * strideR] = r;
      }
    } else {
      float* data = left ? left : right;
      auto& s = left ? sl : sr;
      const std::size_t stride = left ? strideL : strideR;
      for (std::uint32_t i = 0; i < frames; ++i) {
        float x = data[i * stride];
        for (std::size_t k = 0; k < count; ++k) x = step(c[k], s[k], x);
        data[i * stride] = x;
      }
    }
    for (std::size_t k = 0; k < count; ++k) {
      // Denormals would slow the filter to a crawl on long silences.
      for (auto* s : {&sl[k], &sr[k]}) {
        for (float& v : *s) {
          // 1e-30 lies well above the smallest normal float, about 1.2e-38, and far below anything
          // audible.
          if (std::fabs(v) < 1e-30f) v = 0;
        }
      }
      state_[active[k] * channels + ch] = sl[k];
      // Without a pair, the next entry belongs to another band or lies past the end.
      if (pair) state_[active[k] * channels + ch + 1] = sr[k];
    }
  }
  return kAudioNoError;
}

}  // namespace melvo::platform
