// Decoding a three-minute MP3 with FFmpeg alone, against the same decoding followed by the
// player's equaliser tap (five peaking bands, all at a non-zero gain so that every filter runs).
// The floor of the equaliser, with the decoding and alone on the decoded samples: the same five
// float biquads with the two channels paired per sample, as the unit runs them. That is the
// work the unit cannot do without; a cascade run band by band over each channel in turn does
// other (slower) work and would flatter the unit, so it is not measured.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <functional>
#include <string>
#include <vector>

#include "melvo/localservice/media_library.h"
#include "platform/av/audio_tap.h"
#include "platform/av/audio_unit.h"

namespace {

using namespace melvo::platform;
using melvo::localservice::MediaLibrary;

const std::string& threeMinuteMp3() {
  static const std::string mp3 = MediaLibrary::encodeMp3(MediaLibrary::synthesize("benchmark", 180, 44100), 44100, 128);
  return mp3;
}

struct Memory {
  const std::string* data;
  std::size_t at = 0;
  static int read(void* opaque, std::uint8_t* buf, int size) {
    auto* m = static_cast<Memory*>(opaque);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->data->size() - m->at);
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buf, m->data->data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
  }
};

// Decodes the whole file to planar float stereo, handing each block to `block`. Answers the frames.
std::size_t decodeAll(const std::string& file, const std::function<void(float**, int)>& block) {
  Memory memory{&file};
  AVFormatContext* fmt = avformat_alloc_context();
  AVIOContext* io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(65536)), 65536, 0, &memory, &Memory::read,
                                       nullptr, nullptr);
  fmt->pb = io;
  fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  avformat_open_input(&fmt, "", nullptr, nullptr);
  avformat_find_stream_info(fmt, nullptr);
  int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar);
  avcodec_open2(ctx, codec, nullptr);
  SwrContext* swr = nullptr;
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, 2);
  swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, ctx->sample_rate, &ctx->ch_layout, ctx->sample_fmt,
                      ctx->sample_rate, 0, nullptr);
  swr_init(swr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<float> left(8192), right(8192);
  std::size_t total = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      float* planes[2] = {left.data(), right.data()};
      int n = swr_convert(swr, reinterpret_cast<std::uint8_t**>(planes), 8192,
                          const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
      if (n > 0) {
        block(planes, n);
        total += static_cast<std::size_t>(n);
      }
    }
  };
  while (av_read_frame(fmt, packet) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    drain();
  }
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&swr);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return total;
}

void BM_DecodeAlone(benchmark::State& state) {
  const std::string& mp3 = threeMinuteMp3();
  std::size_t frames = 0;
  for (auto _ : state) {
    frames = decodeAll(mp3, [](float** planes, int n) { benchmark::DoNotOptimize(planes[0][n - 1]); });
  }
  state.counters["audio_seconds"] = double(frames) / 44100;
}
BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond);

const float kBenchCentres[5] = {60, 230, 910, 3600, 14000};
float benchGain(std::uint32_t band) { return band % 2 ? -4.0f : 5.0f; }

// Five peaking biquads (direct form I) in float: their coefficients and each channel's memory.
struct BiquadBands {
  struct Band {
    float b0, b1, b2, a1, a2;
    float m[2][4] = {};
  };
  Band bands[5];
  BiquadBands() {
    for (int b = 0; b < 5; ++b) {
      const double a = std::pow(10.0, benchGain(std::uint32_t(b)) / 40.0);
      const double w0 = 2 * std::numbers::pi * kBenchCentres[b] / 44100;
      const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2 * w0 / std::sin(w0));
      const double a0 = 1 + alpha / a;
      bands[b] = Band{float((1 + alpha * a) / a0), float(-2 * std::cos(w0) / a0), float((1 - alpha * a) / a0),
                      float(-2 * std::cos(w0) / a0), float((1 - alpha / a) / a0)};
    }
  }
};

// The equaliser's fair floor: the same five bands in direct form I, with the two channels in
// one pass over the frames (each sample of both through the cascade before the next), as the
// unit runs them; the two cascades are independent, so the processor overlaps them.
struct PairedBiquads {
  BiquadBands coefficients;
  void run(float** planes, int n) {
    float* left = planes[0];
    float* right = planes[1];
    auto& bands = coefficients.bands;
    for (int i = 0; i < n; ++i) {
      float l = left[i];
      float r = right[i];
      for (auto& f : bands) {
        float* ml = f.m[0];
        float* mr = f.m[1];
        const float yl = f.b0 * l + f.b1 * ml[0] + f.b2 * ml[1] - f.a1 * ml[2] - f.a2 * ml[3];
        const float yr = f.b0 * r + f.b1 * mr[0] + f.b2 * mr[1] - f.a1 * mr[2] - f.a2 * mr[3];
        ml[1] = ml[0];
        ml[0] = l;
        ml[3] = ml[2];
        ml[2] = yl;
        mr[1] = mr[0];
        mr[0] = r;
        mr[3] = mr[2];
        mr[2] = yr;
        l = yl;
        r = yr;
      }
      left[i] = l;
      right[i] = r;
    }
  }
};

// The equaliser tap's floor: the same decoding and the fair filter on each decoded block.
void BM_DecodePlusPairedFloatBiquads(benchmark::State& state) {
  const std::string& mp3 = threeMinuteMp3();
  PairedBiquads filter;
  std::size_t frames = 0;
  for (auto _ : state) {
    frames = decodeAll(mp3, [&](float** planes, int n) {
      filter.run(planes, n);
      benchmark::DoNotOptimize(planes[0][n - 1]);
    });
  }
  state.counters["audio_seconds"] = double(frames) / 44100;
}
BENCHMARK(BM_DecodePlusPairedFloatBiquads)->Unit(benchmark::kMillisecond);

// The decoded song as blocks of the decoder's size, for the filters alone.
struct DecodedBlocks {
  std::vector<std::vector<float>> left, right;
  DecodedBlocks() {
    decodeAll(threeMinuteMp3(), [&](float** planes, int n) {
      left.emplace_back(planes[0], planes[0] + n);
      right.emplace_back(planes[1], planes[1] + n);
    });
  }
};
const DecodedBlocks& decodedBlocks() {
  static const DecodedBlocks blocks;
  return blocks;
}

// A filter alone over the decoded song, block by block (each block copied in first).
template <class Filter>
void filterAlone(benchmark::State& state) {
  const DecodedBlocks& song = decodedBlocks();
  Filter filter;
  std::vector<float> l(8192), r(8192);
  for (auto _ : state) {
    for (std::size_t b = 0; b < song.left.size(); ++b) {
      const int n = int(song.left[b].size());
      std::copy(song.left[b].begin(), song.left[b].end(), l.begin());
      std::copy(song.right[b].begin(), song.right[b].end(), r.begin());
      float* planes[2] = {l.data(), r.data()};
      filter.run(planes, n);
      benchmark::DoNotOptimize(l[std::size_t(n) - 1]);
    }
  }
}

// The fair floor alone: what the unit alone is measured against.
void BM_PairedFloatBiquadsAlone(benchmark::State& state) { filterAlone<PairedBiquads>(state); }
BENCHMARK(BM_PairedFloatBiquadsAlone)->Unit(benchmark::kMillisecond);

std::unique_ptr<NBandEqualizerUnit> benchEqualiser(const AudioStreamFormat& format) {
  std::unique_ptr<NBandEqualizerUnit> unit;
  AudioComponent::find({kAudioUnitTypeEffect, kAudioUnitSubTypeNBandEqualizer, kAudioUnitManufacturerSystem, 0, 0})
      ->newInstance(&unit);
  unit->setStreamFormat(AudioUnitScope::Input, 0, format);
  unit->setStreamFormat(AudioUnitScope::Output, 0, format);
  unit->setNumberOfBands(5);
  for (std::uint32_t b = 0; b < 5; ++b) {
    unit->setParameter(kNBandEqFrequency + b, AudioUnitScope::Global, 0, kBenchCentres[b]);
    unit->setParameter(kNBandEqBandwidth + b, AudioUnitScope::Global, 0, 1.0f);
    unit->setParameter(kNBandEqGain + b, AudioUnitScope::Global, 0, benchGain(b));
  }
  unit->setMaximumFramesPerSlice(8192);
  return unit;
}

// The unit alone: its render pulls each block from memory and filters it in place.
void BM_EqualiserUnitAlone(benchmark::State& state) {
  const DecodedBlocks& song = decodedBlocks();
  const auto format = AudioStreamFormat::floatPcm(44100, 2);
  auto unit = benchEqualiser(format);
  std::size_t block = 0;
  unit->setRenderCallback(AudioUnitScope::Input, 0,
                          [&](const AudioTimeStamp&, std::uint32_t, std::uint32_t frames, AudioBufferList& io) {
                            std::memcpy(io.buffers[0].data, song.left[block].data(), frames * sizeof(float));
                            std::memcpy(io.buffers[1].data, song.right[block].data(), frames * sizeof(float));
                            return kAudioNoError;
                          });
  unit->initialize();
  FloatBufferList out(format, 8192);
  for (auto _ : state) {
    for (block = 0; block < song.left.size(); ++block) {
      const auto n = static_cast<std::uint32_t>(song.left[block].size());
      unit->render({}, 0, n, out.list(n));
      benchmark::DoNotOptimize(out.storage()[0][n - 1]);
    }
  }
}
BENCHMARK(BM_EqualiserUnitAlone)->Unit(benchmark::kMillisecond);

void BM_DecodePlusEqualiserTap(benchmark::State& state) {
  const std::string& mp3 = threeMinuteMp3();
  const auto format = AudioStreamFormat::floatPcm(44100, 2);
  auto unit = benchEqualiser(format);
  AudioProcessingTap* current = nullptr;
  unit->setRenderCallback(AudioUnitScope::Input, 0,
                          [&current](const AudioTimeStamp&, std::uint32_t, std::uint32_t frames, AudioBufferList& io) {
                            long got = 0;
                            return current->getSourceAudio(frames, io, nullptr, &got);
                          });
  unit->initialize();
  AudioProcessingTap::Callbacks callbacks;
  callbacks.process = [&unit](AudioProcessingTap&, long frames, unsigned, AudioBufferList& buffers, long* out, unsigned*) {
    if (unit->render({}, 0, static_cast<std::uint32_t>(frames), buffers) == kAudioNoError) *out = frames;
  };
  std::shared_ptr<AudioProcessingTap> tap;
  AudioProcessingTap::create(callbacks, AudioProcessingTap::PreEffects, &tap);
  current = tap.get();
  tap->prepare(8192, format);
  FloatBufferList out(format, 8192);
  std::size_t frames = 0;
  for (auto _ : state) {
    frames = decodeAll(mp3, [&](float** planes, int n) {
      AudioProcessingTap::SourceFn source = [planes](long want, AudioBufferList& into) {
        for (int c = 0; c < 2; ++c) std::memcpy(into.buffers[c].data, planes[c], std::size_t(want) * sizeof(float));
        return want;
      };
      tap->process(n, source, out.list(std::size_t(n)));
      benchmark::DoNotOptimize(out.storage()[0][std::size_t(n) - 1]);
    });
  }
  state.counters["audio_seconds"] = double(frames) / 44100;
}
BENCHMARK(BM_DecodePlusEqualiserTap)->Unit(benchmark::kMillisecond);

}  // namespace
