// The N-band equaliser's measured response and the tap around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/av/audio_tap.h"
#include "platform/av/audio_unit.h"

namespace melvo::platform {
namespace {

// Drives the equaliser unit through its render callback, measures what comes out, and checks the
// order in which a processing tap calls back. EqFixture configures and initialises a unit whose
// callback reads from a source vector. Its run method renders block after block while the callback
// advances a shared cursor. The gain tests compare the level of a sine before and after; the
// precision test renders a unit of its own beside a reference computed in double. The tap test
// logs each callback and compares the log once the tap has been destroyed.
constexpr double kRate = 44100;
constexpr float kCentres[5] = {60, 230, 910, 3600, 14000};

// A five-band unit set up as the player sets it up, on a mono or stereo float format.
struct EqFixture {
  std::unique_ptr<NBandEqualizerUnit> unit;
  std::vector<float> source;  // what the render callback hands over (mono; copied to every channel)
  // Counts frames, not samples. The render callback advances it and run rewinds and watches it, so
  // the two must agree on its meaning.
  std::size_t cursor = 0;

  // The render callback captures this, so a fixture must stay at the address where it was built;
  // copying or moving it would leave the callback reading the old object. No gain is set here, so
  // the bit-for-bit test rests on the gain a new unit starts with.
  explicit EqFixture(std::uint32_t channels = 1, bool planar = true) {
    AudioComponentDescription d{kAudioUnitTypeEffect, kAudioUnitSubTypeNBandEqualizer, kAudioUnitManufacturerSystem, 0, 0};
    auto component = AudioComponent::find(d);
    EXPECT_TRUE(component.has_value());
    component->newInstance(&unit);
    auto format = AudioStreamFormat::floatPcm(kRate, channels, planar);
    EXPECT_EQ(unit->setStreamFormat(AudioUnitScope::Input, 0, format), kAudioNoError);
    EXPECT_EQ(unit->setStreamFormat(AudioUnitScope::Output, 0, format), kAudioNoError);
    // The band count comes before the parameters because a parameter for a band beyond the count
    // is refused, and the results of the calls below are not checked.
    EXPECT_EQ(unit->setNumberOfBands(5), kAudioNoError);
    for (std::uint32_t b = 0; b < 5; ++b) {
      // A parameter id is the base id plus the band index, so band 3's centre is set through
      // kNBandEqFrequency + 3.
      unit->setParameter(kNBandEqFrequency + b, AudioUnitScope::Global, 0, kCentres[b]);
      unit->setParameter(kNBandEqBypassBand + b, AudioUnitScope::Global, 0, 0);
      unit->setParameter(kNBandEqFilterType + b, AudioUnitScope::Global, 0, 0);
      unit->setParameter(kNBandEqBandwidth + b, AudioUnitScope::Global, 0, 1.0f);
    }
    unit->setRenderCallback(AudioUnitScope::Input, 0,
                            [this, channels, planar](const AudioTimeStamp&, std::uint32_t, std::uint32_t frames,
                                                     AudioBufferList& buffers) {
                              for (std::uint32_t i = 0; i < frames; ++i, ++cursor) {
                                // Past the end of the source the callback hands over silence,
                                // which fills up the last block: 8820 frames take 18 blocks of
                                // 512, the last with 396 zeros.
                                float v = cursor < source.size() ? source[cursor] : 0.0f;
                                for (std::uint32_t c = 0; c < channels; ++c) {
                                  // Planar audio has one buffer per channel, interleaved audio a
                                  // single buffer for all: frame 3 of channel 1 in stereo is
                                  // sample 7 there.
                                  if (planar) buffers.buffers[c].samples()[i] = v;
                                  else buffers.buffers[0].samples()[i * channels + c] = v;
                                }
                              }
                              return kAudioNoError;
                            });
    unit->setMaximumFramesPerSlice(1024);
    EXPECT_EQ(unit->initialize(), kAudioNoError);
  }

  void setGain(std::uint32_t band, float db) { unit->setParameter(kNBandEqGain + band, AudioUnitScope::Global, 0, db); }

  // Renders the whole source in blocks of 512; answers the first channel (and checks the others).
  std::vector<float> run(std::uint32_t channels = 1, bool planar = true) {
    // The channel count and layout must match those given to the constructor, since the callback
    // writes by those and the loop below reads by these.
    FloatBufferList out(AudioStreamFormat::floatPcm(kRate, channels, planar), 512);
    std::vector<float> result;
    // Rewinding lets one fixture run several sources in turn. Nothing here resets the filters, so
    // a later run may begin with the remains of the one before.
    cursor = 0;
    // Only the callback moves the cursor, so the loop ends because render pulls its input. The
    // result is a whole number of blocks and can be longer than the source.
    while (cursor < source.size()) {
      auto& list = out.list(512);
      EXPECT_EQ(unit->render({double(cursor), true}, 0, 512, list), kAudioNoError);
      for (std::size_t i = 0; i < 512; ++i) {
        float first = planar ? list.buffers[0].samples()[i] : list.buffers[0].samples()[i * channels];
        for (std::uint32_t c = 1; c < channels; ++c) {
          float other = planar ? list.buffers[c].samples()[i] : list.buffers[0].samples()[i * channels + c];
          // Exact equality holds because every channel is given the same samples; filter memory
          // mixed between channels would show up here.
          EXPECT_EQ(other, first);
        }
        result.push_back(first);
      }
    }
    return result;
  }
};

std::vector<float> sine(double frequency, double seconds, double amplitude = 0.25) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  // At the default amplitude of 0.25 a gain of 12 dB, a factor of about 3.98, peaks near 0.995 and
  // stays just inside full scale.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * i / kRate));
  return s;
}

// RMS over the second half (the filter has settled by then).
double rmsTail(const std::vector<float>& s) {
  double sum = 0;
  std::size_t from = s.size() / 2;
  for (std::size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(s.size() - from));
}

// Replaces the fixture's source with a sine and returns the ratio of output to input level in dB;
// a doubled level gives about 6.02.
double measuredGainDb(EqFixture& eq, double frequency) {
  // Long enough for a 60 Hz filter to settle and to hold many periods.
  eq.source = sine(frequency, frequency < 100 ? 2.0 : 0.5);
  // The padded output has a slightly different tail from the source. For 0.5 s, 22050 frames
  // become 22528, and the 478 frames of silence in the tail lower the reading by about 0.19 dB.
  // Keep this in mind when changing a duration, the block size or a tolerance.
  auto out = eq.run();
  return 20 * std::log10(rmsTail(out) / rmsTail(eq.source));
}

TEST(EqualizerTest, ZeroDecibelsOnEveryBandPassesSamplesBitForBit) {
  EqFixture eq(2, true);
  eq.source = sine(997, 0.2);
  eq.source[10] = 1.0f;
  eq.source[11] = -1.0f;
  // Smaller than the smallest normal float, so flushing such values to zero anywhere on the path
  // would fail the comparison.
  eq.source[12] = 1e-38f;
  auto out = eq.run(2, true);
  // Guards the indexing below, which walks the source's length through the output.
  ASSERT_GE(out.size(), eq.source.size());
  for (std::size_t i = 0; i < eq.source.size(); ++i) ASSERT_EQ(out[i], eq.source[i]) << i;
}

TEST(EqualizerTest, SineAtEachCentreIsRaisedOrLoweredByTheBandGain) {
  for (float gain : {6.0f, -9.0f, 12.0f}) {
    for (std::uint32_t band = 0; band < 5; ++band) {
      // A new unit for each pair of gain and band keeps earlier gains and filter memory out of the
      // measurement.
      EqFixture eq;
      eq.setGain(band, gain);
      EXPECT_NEAR(measuredGainDb(eq, kCentres[band]), gain, 0.5) << "band " << band << " gain " << gain;
    }
  }
}

TEST(EqualizerTest, NeighbouringFrequenciesFollowThePeakingCurve) {
  // One octave of bandwidth: half the gain (in dB) half an octave either side of the centre,
  // and close to nothing three octaves away.
  EqFixture eq;
  eq.setGain(2, 12);
  const double f0 = kCentres[2];
  // For a centre of 910 Hz these are about 643 and 1287 Hz.
  for (double f : {f0 / std::sqrt(2.0), f0 * std::sqrt(2.0)}) {
    double measured = measuredGainDb(eq, f);
    EXPECT_NEAR(measured, 6.0, 0.5) << f;
    // Checks the unit's own calculated response against the measured one, with a tighter tolerance
    // than the check against the nominal 6 dB.
    EXPECT_NEAR(measured, eq.unit->responseDb(f), 0.2) << f;
  }
  for (double f : {f0 / 8, f0 * 8}) EXPECT_NEAR(measuredGainDb(eq, f), 0.0, 0.6) << f;
}

TEST(EqualizerTest, InterleavedStereoIsFilteredPerChannel) {
  EqFixture eq(2, false);
  eq.setGain(3, 6);
  eq.source = sine(3600, 0.3);
  auto out = eq.run(2, false);
  EXPECT_NEAR(20 * std::log10(rmsTail(out) / rmsTail(eq.source)), 6.0, 0.5);
}

TEST(EqualizerTest, ParametersAreCheckedAndBypassSkipsTheBand) {
  EqFixture eq;
  // Starts at a value that is no valid frequency, so a getParameter that reports success without
  // writing anything is caught.
  float value = -1;
  EXPECT_EQ(eq.unit->getParameter(kNBandEqFrequency + 4, AudioUnitScope::Global, 0, &value), kAudioNoError);
  EXPECT_EQ(value, 14000.0f);
  // Band 5 does not exist, the scope must be global, and frequencies must be positive.
  EXPECT_NE(eq.unit->setParameter(kNBandEqGain + 5, AudioUnitScope::Global, 0, 3), kAudioNoError);
  EXPECT_NE(eq.unit->setParameter(kNBandEqGain + 1, AudioUnitScope::Input, 0, 3), kAudioNoError);
  EXPECT_NE(eq.unit->setParameter(kNBandEqFrequency + 1, AudioUnitScope::Global, 0, -5), kAudioNoError);
  // NaN compares false with everything, so a plain range test can let it through.
  EXPECT_NE(eq.unit->setParameter(kNBandEqGain + 1, AudioUnitScope::Global, 0, NAN), kAudioNoError);

  eq.setGain(1, 10);
  // The sine sits on the centre of the bypassed band, where its 10 dB would show most; the output
  // must still equal the input exactly.
  eq.unit->setParameter(kNBandEqBypassBand + 1, AudioUnitScope::Global, 0, 1);
  eq.source = sine(230, 0.5);
  auto out = eq.run();
  for (std::size_t i = 0; i < eq.source.size(); ++i) ASSERT_EQ(out[i], eq.source[i]);
}

TEST(EqualizerTest, ComponentLookupAndUninitialisedRender) {
  EXPECT_FALSE(AudioComponent::find({kAudioUnitTypeEffect, fourCharCode("xxxx"), 0, 0, 0}).has_value());
  // A manufacturer of 0 still finds the unit, although the fixture looks it up with the system
  // manufacturer.
  EXPECT_TRUE(AudioComponent::find({kAudioUnitTypeEffect, kAudioUnitSubTypeNBandEqualizer, 0, 0, 0}).has_value());
  NBandEqualizerUnit unit;
  FloatBufferList out(AudioStreamFormat::floatPcm(kRate, 1), 64);
  EXPECT_EQ(unit.render({}, 0, 64, out.list(64)), kAudioUnitUninitializedError);
  // Formats that are not float PCM are refused.
  AudioStreamFormat integer = AudioStreamFormat::floatPcm(kRate, 2);
  // Clearing the flags removes the float marking and leaves rate and channel count as they were,
  // so the refusal comes from the sample type alone.
  integer.formatFlags = 0;
  EXPECT_EQ(unit.setStreamFormat(AudioUnitScope::Input, 0, integer), kAudioUnitFormatNotSupportedError);
}

// The filters run in float; their output stays within 1e-4 of the peaking filters' direct form
// computed in double, for every layout (channels paired, an odd one alone) on a loud signal
// that is different on every channel.
TEST(EqualizerTest, FloatOutputStaysWithinATenThousandthOfTheDoubleDirectForm) {
  struct Case {
    std::uint32_t channels;
    bool planar;
  };
  for (Case layout : {Case{2, true}, Case{2, false}, Case{3, true}, Case{3, false}, Case{1, true}}) {
    const std::uint32_t channels = layout.channels;
    const std::size_t frames = static_cast<std::size_t>(kRate * 3);
    // Depends only on channel and frame, so the callback and the reference get identical float
    // samples without sharing a buffer. The amplitudes add up to at most 0.9.
    auto input = [](std::uint32_t c, std::size_t i) {
      const double t = double(i) / kRate;
      return float(0.45 * std::sin(2 * std::numbers::pi * (55 + 20 * c) * t) + 0.3 * std::sin(2 * std::numbers::pi * 3000 * t) +
                   0.15 * std::sin(0.37 * double(i * (c + 3) % 10007)));
    };
    // The 9 dB on the 60 Hz band lifts the 55 Hz part of channel 0 above 1.0. The reference does
    // not clamp, so a unit that clipped would fail.
    const float gains[5] = {9, -6, 4, -8, 7};
    std::unique_ptr<NBandEqualizerUnit> unit;
    AudioComponent::find({kAudioUnitTypeEffect, kAudioUnitSubTypeNBandEqualizer, kAudioUnitManufacturerSystem, 0, 0})
        ->newInstance(&unit);
    const auto format = AudioStreamFormat::floatPcm(kRate, channels, layout.planar);
    unit->setStreamFormat(AudioUnitScope::Input, 0, format);
    unit->setStreamFormat(AudioUnitScope::Output, 0, format);
    unit->setNumberOfBands(5);
    for (std::uint32_t b = 0; b < 5; ++b) {
      unit->setParameter(kNBandEqFrequency + b, AudioUnitScope::Global, 0, kCentres[b]);
      unit->setParameter(kNBandEqBandwidth + b, AudioUnitScope::Global, 0, b == 2 ? 0.5f : 1.0f);
      unit->setParameter(kNBandEqGain + b, AudioUnitScope::Global, 0, gains[b]);
    }
    std::size_t cursor = 0;
    unit->setRenderCallback(AudioUnitScope::Input, 0, [&](const AudioTimeStamp&, std::uint32_t, std::uint32_t n, AudioBufferList& io) {
      for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
          const float v = input(c, cursor + i);
          if (layout.planar) io.buffers[c].samples()[i] = v;
          else io.buffers[0].samples()[i * channels + c] = v;
        }
      }
      cursor += n;
      return kAudioNoError;
    });
    unit->setMaximumFramesPerSlice(1024);
    ASSERT_EQ(unit->initialize(), kAudioNoError);

    // The reference: each band's direct form in double, one channel at a time.
    std::vector<std::array<double, 5>> coefficients;
    for (std::uint32_t b = 0; b < 5; ++b) {
      const double bw = b == 2 ? 0.5 : 1.0;
      // Here a is the square root of the linear gain, because the filter applies it once in the
      // numerator and once in the denominator: 9 dB gives about 1.679, and its square 2.818 is the
      // gain at the centre.
      const double a = std::pow(10.0, gains[b] / 40.0), w0 = 2 * std::numbers::pi * kCentres[b] / kRate;
      // Turns the bandwidth in octaves into the filter's width; the factor w0 / sin(w0) makes up
      // for the frequency warping of the digital filter.
      const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2 * bw * w0 / std::sin(w0));
      const double a0 = 1 + alpha / a;
      // Order: three input coefficients, then two feedback ones, all divided by a0. At 0 dB a is
      // 1, both sets coincide and the filter passes its input.
      coefficients.push_back({(1 + alpha * a) / a0, -2 * std::cos(w0) / a0, (1 - alpha * a) / a0, -2 * std::cos(w0) / a0,
                              (1 - alpha / a) / a0});
    }
    // For each channel and band: the last two inputs, then the last two outputs. It lives outside
    // the block loop because the filters run on across blocks.
    std::vector<std::vector<std::array<double, 4>>> memory(channels, std::vector<std::array<double, 4>>(5, {0, 0, 0, 0}));
    FloatBufferList out(format, 1024);
    double worst = 0;
    // Blocks of 1000 stay under the maximum of 1024 set above. The 132300 frames round up to 133
    // blocks, and the input function covers the extra frames too.
    for (std::size_t done = 0; done < frames; done += 1000) {
      auto& list = out.list(1000);
      ASSERT_EQ(unit->render({}, 0, 1000, list), kAudioNoError);
      for (std::uint32_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < 1000; ++i) {
          double x = input(c, done + i);
          for (std::size_t b = 0; b < 5; ++b) {
            auto& m = memory[c][b];
            const auto& k = coefficients[b];
            const double y = k[0] * x + k[1] * m[0] + k[2] * m[1] - k[3] * m[2] - k[4] * m[3];
            // The braces build a complete new array from the old values before it is assigned, so
            // the shift does not overwrite what it still needs.
            m = {x, m[0], y, m[2]};
            // The bands run in series, each filtering the output of the one before.
            x = y;
          }
          const float got = layout.planar ? list.buffers[c].samples()[i] : list.buffers[0].samples()[i * channels + c];
          // The reference is rounded to float first, so precision that a float cannot hold does
          // not count as error.
          worst = std::max(worst, std::fabs(double(got) - double(float(x))));
        }
      }
    }
    EXPECT_LT(worst, 1e-4) << channels << " channels, planar " << layout.planar;
  }
}

// The tap's life: init once, prepare per format, process pulls the source, finalize last.
TEST(AudioTapTest, CallbacksRunInTheirOrderAndProcessPullsTheSource) {
  // Declared outside the tap's scope because the callbacks write to it by reference, the last of
  // them while the tap is being destroyed.
  std::vector<std::string> calls;
  AudioProcessingTap::Callbacks cb;
  int client = 7;
  cb.clientInfo = &client;
  cb.init = [&](AudioProcessingTap&, void* info, void** storage) {
    calls.push_back("init");
    *storage = info;
  };
  cb.prepare = [&](AudioProcessingTap&, long maxFrames, const AudioStreamFormat& f) {
    calls.push_back("prepare " + std::to_string(maxFrames) + " " + std::to_string(int(f.sampleRate)));
  };
  cb.process = [&](AudioProcessingTap& tap, long frames, unsigned, AudioBufferList& buffers, long* out, unsigned*) {
    calls.push_back("process");
    EXPECT_EQ(*static_cast<int*>(tap.storage()), 7);
    // Fills the buffers from the source function given to tap->process and stores the number of
    // frames obtained in out.
    tap.getSourceAudio(frames, buffers, nullptr, out);
    // Doubles only the first sample of each channel, so the checks below can tell the processed
    // 1.0 from the untouched 0.5 next to it.
    for (auto& b : buffers.buffers) b.samples()[0] *= 2;
  };
  cb.unprepare = [&](AudioProcessingTap&) { calls.push_back("unprepare"); };
  cb.finalize = [&](AudioProcessingTap&) { calls.push_back("finalize"); };
  {
    std::shared_ptr<AudioProcessingTap> tap;
    ASSERT_EQ(AudioProcessingTap::create(cb, AudioProcessingTap::PreEffects, &tap), kAudioNoError);
    auto format = AudioStreamFormat::floatPcm(48000, 2);
    tap->prepare(256, format);
    tap->prepare(256, format);  // same format: nothing new
    FloatBufferList out(format, 4);
    AudioProcessingTap::SourceFn source = [](long frames, AudioBufferList& into) {
      for (auto& b : into.buffers) std::fill(b.samples(), b.samples() + frames, 0.5f);
      return frames;
    };
    EXPECT_EQ(tap->process(4, source, out.list(4)), 4);
    EXPECT_EQ(out.storage()[1][0], 1.0f);
    EXPECT_EQ(out.storage()[1][1], 0.5f);
    // A new sample rate makes the tap unprepare the old format before it prepares the new one.
    tap->prepare(256, AudioStreamFormat::floatPcm(44100, 2));
  }
  // One "prepare 256 48000" proves that the repeated call did nothing. The final unprepare and
  // finalize come from the tap's destruction at the end of the scope above.
  EXPECT_EQ(calls, (std::vector<std::string>{"init", "prepare 256 48000", "process", "unprepare", "prepare 256 44100",
                                             "unprepare", "finalize"}));
  std::shared_ptr<AudioProcessingTap> none;
  // Changes only the version in callbacks that were accepted before, so the refusal is due to it,
  // and no tap is handed out.
  cb.version = 1;
  EXPECT_EQ(AudioProcessingTap::create(cb, 0, &none), kAudioParamError);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace melvo::platform
