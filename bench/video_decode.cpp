// Video pictures for a 390 x 219 point layer at scale 3 (a 1170 x 657 pixel box, the picture
// fitted whole): a 10 s, 30 frames a second 1280 x 720 clip decoded and converted by the
// player's path (the picture thread's presenter, its decoder and the output a layer draws),
// against the floor of a plain libavcodec decode with a libswscale conversion to the same size
// over the same packets, in the same process and with the same decoder threads; the player's
// path should stay within 1.3 times the floor. The player's decoder alone shows what the
// presenter adds. Then the CPU time the process spends while the decoding backend plays the
// clip in real time with a layer showing it, printed beside them as a share of one core.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "melvo/localservice/media_library.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/local_file_source.h"
#include "platform/av/player.h"
#include "platform/av/player_layer.h"
#include "platform/av/video_decoder.h"
#include "platform/av/video_presenter.h"
#include "platform/runtime/world.h"
#include "support/bench_world.h"

namespace {

using namespace melvo::platform;
using melvo::localservice::MediaLibrary;

constexpr int kBoxWidth = 1170;
constexpr int kBoxHeight = 657;
constexpr int kClipWidth = 1280;
constexpr int kClipHeight = 720;
constexpr double kClipSeconds = 10;
// The decoder threads of the player's decoder, given to the floor's too.
constexpr int kDecoderThreads = 2;

const VideoOutput::Box kBox{kBoxWidth, kBoxHeight, VideoGravity::ResizeAspect};

const std::string& tenSecondClip() {
  static const std::string clip = MediaLibrary::encodeClip("benchmark", kClipSeconds, kClipWidth, kClipHeight, "mp4");
  return clip;
}

struct MemoryInput {
  const std::string* data;
  std::size_t at = 0;
  static int read(void* opaque, std::uint8_t* buf, int size) {
    auto* m = static_cast<MemoryInput*>(opaque);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->data->size() - m->at);
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buf, m->data->data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<MemoryInput*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(m->data->size());
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET) return -1;
    m->at = static_cast<std::size_t>(offset);
    return offset;
  }
};

// The video packets of the clip, demuxed once (every path decodes the same packets).
struct Demuxed {
  AVCodecParameters* parameters = avcodec_parameters_alloc();
  double timeBase = 0;
  std::int64_t startTicks = 0;
  double frameRate = 0;
  std::vector<AVPacket*> packets;
};

const Demuxed& demuxedClip() {
  static const Demuxed demuxed = [] {
    Demuxed d;
    MemoryInput input{&tenSecondClip()};
    AVFormatContext* fmt = avformat_alloc_context();
    AVIOContext* io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(65536)), 65536, 0, &input,
                                         &MemoryInput::read, nullptr, &MemoryInput::seek);
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    avformat_open_input(&fmt, "", nullptr, nullptr);
    avformat_find_stream_info(fmt, nullptr);
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* video = fmt->streams[stream];
    avcodec_parameters_copy(d.parameters, video->codecpar);
    d.timeBase = av_q2d(video->time_base);
    d.startTicks = video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time;
    d.frameRate = video->avg_frame_rate.den ? av_q2d(video->avg_frame_rate) : 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(fmt, packet) >= 0) {
      if (packet->stream_index == stream) d.packets.push_back(av_packet_clone(packet));
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&fmt);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return d;
  }();
  return demuxed;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The counters every decoding benchmark prints: pictures made per pass, their size, and the CPU
// time of the process per pass (all threads).
void report(benchmark::State& state, std::size_t pictures, std::pair<int, int> size, double cpu) {
  state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kAvgIterations);
  state.counters["width"] = size.first;
  state.counters["height"] = size.second;
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

// The size both paths convert to: the clip fitted whole into the box.
std::pair<int, int> fittedSize() {
  const Demuxed& clip = demuxedClip();
  return VideoDecoder::convertedSize(kBox, double(clip.parameters->width) / clip.parameters->height,
                                     clip.parameters->width, clip.parameters->height);
}

void PlainDecodeAndScale(benchmark::State& state) {
  const Demuxed& clip = demuxedClip();
  const auto [width, height] = fittedSize();
  std::size_t pictures = 0;
  const double cpuBefore = cpuSeconds();
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (auto _ : state) {
    const AVCodec* codec = avcodec_find_decoder(clip.parameters->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, clip.parameters);
    ctx->thread_count = kDecoderThreads;
    avcodec_open2(ctx, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    auto drain = [&] {
      while (avcodec_receive_frame(ctx, frame) == 0) {
        sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                   height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int stride[4] = {width * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        benchmark::DoNotOptimize(rgba.data());
        ++pictures;
      }
    };
    for (AVPacket* p : clip.packets) {
      avcodec_send_packet(ctx, p);
      drain();
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    sws_freeContext(sws);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  report(state, pictures, {width, height}, cpuSeconds() - cpuBefore);
}
BENCHMARK(PlainDecodeAndScale)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player's decoder alone, on the calling thread.
void PlayerVideoDecoder(benchmark::State& state) {
  const Demuxed& clip = demuxedClip();
  std::size_t pictures = 0;
  const double cpuBefore = cpuSeconds();
  for (auto _ : state) {
    std::string why;
    auto decoder = VideoDecoder::open(clip.parameters, clip.timeBase, clip.startTicks, &why);
    if (!decoder) {
      state.SkipWithError(why.c_str());
      return;
    }
    auto drain = [&] {
      while (decoder->receive()) {
        benchmark::DoNotOptimize(decoder->convert(kBox));
        ++pictures;
      }
    };
    for (AVPacket* p : clip.packets) {
      decoder->send(p);
      drain();
    }
    decoder->send(nullptr);
    drain();
  }
  report(state, pictures, fittedSize(), cpuSeconds() - cpuBefore);
}
BENCHMARK(PlayerVideoDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player's path: the demuxer's packets handed to the presenter, which decodes, converts and
// shows each picture on the output a layer draws. Its clock follows the pictures (each is due
// as it is decoded, none late), so the pass runs as fast as the pictures are made.
void PlayerVideoPresenter(benchmark::State& state) {
  const Demuxed& clip = demuxedClip();
  const double frameSeconds = clip.frameRate > 0 ? 1.0 / clip.frameRate : 1.0 / 30;
  // The packets handed on ahead of the pictures: below the presenter's queue, which drops
  // beyond it (as it should when the demuxer runs ahead of a slow decoder).
  constexpr std::uint64_t kAhead = 180;
  std::size_t pictures = 0;
  std::uint64_t late = 0;
  const double cpuBefore = cpuSeconds();
  for (auto _ : state) {
    auto output = std::make_shared<VideoOutput>();
    const int layer = 0;
    output->setShown(&layer, true);
    output->setBox(kBox.width, kBox.height, kBox.gravity);
    VideoPresenter::Clock clock{[&output, frameSeconds] { return double(output->counts().decoded) * frameSeconds; },
                                [] { return true; }};
    auto presenter = VideoPresenter::create(clip.parameters, clip.timeBase, clip.startTicks, clip.frameRate, output,
                                            std::move(clock));
    if (!presenter) {
      state.SkipWithError("the presenter cannot decode the clip");
      return;
    }
    std::uint64_t handed = 0;
    for (AVPacket* p : clip.packets) {
      while (handed >= output->counts().decoded + kAhead) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      presenter->push(p);
      ++handed;
    }
    presenter->push(nullptr);
    for (;;) {
      const auto counts = output->counts();
      if (counts.converted + counts.late >= clip.packets.size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto counts = output->counts();
    pictures += counts.converted;
    late += counts.late;
    presenter.reset();
  }
  report(state, pictures, fittedSize(), cpuSeconds() - cpuBefore);
  state.counters["late"] = benchmark::Counter(double(late), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PlayerVideoPresenter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three seconds of the clip played in real time to the null sink, a layer in a layer tree
// showing it at the box's size.
void CpuWhileAVideoPlays(benchmark::State& state) {
  for (auto _ : state) {
    melvo::bench::BenchWorld w;
    const auto path = w.root() / "clip.mp4";
    std::ofstream(path, std::ios::binary) << tenSecondClip();
    DecodingBackendOptions options;
    options.output = AudioOutput::Null;
    options.nullSinkRealTime = true;
    w.world().setService<MediaBackend>(std::make_shared<DecodingMediaBackend>(w.world(), options));
    auto player = Player::create();
    auto parent = Layer::create();
    auto layer = PlayerLayer::create(player);
    layer->setBounds({0, 0, 390, 219});
    parent->addSublayer(layer);
    player->videoOutput()->setBox(kBox.width, kBox.height, kBox.gravity);
    player->replaceCurrentItem(PlayerItem::create(UrlAsset::create(fileUrlOfPath(path.string()))));
    player->play();
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    w.world().runUntil([&] { return player->currentTime().seconds >= 3.0; }, std::chrono::seconds(20));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const auto counts = player->videoOutput()->counts();
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["played_s"] = player->currentTime().seconds;
    state.counters["shown"] = double(counts.converted);
    state.counters["late"] = double(counts.late);
    player->replaceCurrentItem(nullptr);
  }
}
BENCHMARK(CpuWhileAVideoPlays)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
