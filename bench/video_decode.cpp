// Video playing on the player screen of a phone: a 390 x 844 point screen at scale 3, the video
// filling it (a 1170 x 2532 pixel box, aspect fill, as the player screen shows a video). A 10 s,
// 30 frames a second clip at 1280 x 720 and at 1920 x 1080 (made here by the local service's
// encoder) plays in the player in real time with a layer showing it; the CPU time of the
// process per second of video and the memory it adds while playing are set against the floor:
// a plain libavcodec decode of the same clip with a libswscale conversion of the visible part
// straight to the visible size, with the same decoder threads and scaling. The player should
// add no more than three screen-sized pictures. The sound alone is measured too, so that the
// pictures' own share can be set against the floor.
//
// Why the floor is the floor: every picture of the clip must be decoded (each depends on the
// ones before), and each one shown must be converted to the screen's pixels; converting only
// the visible part straight to its size in the box is the least a converter can do, with the
// decoder's threads and scaling the player uses. It converts every picture; the player converts
// those it shows in time.
//
// PlayerAgainstFloorInTurns is the figure to quote: the player playing the clip and the floor
// decoding it, one of each per iteration (which goes first alternates), so both meet the same
// load. Its ratio is of the CPU per converted picture: the player's CPU less what the sound
// alone costs (measured in the same round), over the pictures it converted, against the
// floor's CPU over its pictures. The pictures the player did not convert because they were
// late ("late", "not_converted") are counted: on a quiet machine they are 0; a busy one makes
// the player skip pictures, and then its CPU is shared by fewer of them. Each play runs to the
// clip's end, so every picture was due before it stops. Every late picture is written to
// stderr with where it fell (its index and time, where the sound's clock stood when it was
// decoded and when it was dropped) and with the machine's share: how long the player's threads
// waited for a core in the quarter second before it was dropped, against the same wait before
// an ordinary picture of the play was shown, the tasks ready to run on the machine, the time
// its cores spent in interrupts or with the host, and how long after the time it asked for the
// picture thread woke while it waited for the picture's time. "late_at_start" counts those due
// in the first second, "late_by_the_machine" those whose wait for a core, or whose thread's
// late waking, was longer than they were late.
//
// Run it on three cores of its own, with the machine's load beside the figures:
//   uptime; taskset -c 5,6,7 build/bench/bench/bench_video --benchmark_filter=InTurns; uptime
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "melvo/localservice/media_library.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/local_file_source.h"
#include "platform/av/player.h"
#include "platform/av/player_layer.h"
#include "platform/av/video_decoder.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"
#include "support/bench_world.h"
#include "support/quantile.h"

namespace {

using namespace melvo::platform;
using melvo::localservice::MediaLibrary;

constexpr double kScreenWidthPoints = 390;
constexpr double kScreenHeightPoints = 844;
constexpr int kScreenScale = 3;
constexpr int kBoxWidth = int(kScreenWidthPoints) * kScreenScale;
constexpr int kBoxHeight = int(kScreenHeightPoints) * kScreenScale;
constexpr double kClipSeconds = 10;
// The decoder threads of the player's decoder, given to the floor's too.
constexpr int kDecoderThreads = 2;
constexpr double kScreenPictureBytes = double(kBoxWidth) * kBoxHeight * 4;

const VideoOutput::Box kBox{kBoxWidth, kBoxHeight, VideoGravity::ResizeAspectFill, kBoxWidth, kBoxHeight};

// The clip of that height (16:9), made once.
const std::string& clipOf(int height) {
  static std::map<int, std::string> clips;
  auto it = clips.find(height);
  if (it == clips.end()) {
    it = clips.emplace(height, MediaLibrary::encodeClip("benchmark", kClipSeconds, height * 16 / 9, height, "mp4")).first;
  }
  return it->second;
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

// The video packets of a clip, demuxed once.
struct Demuxed {
  AVCodecParameters* parameters = avcodec_parameters_alloc();
  std::vector<AVPacket*> packets;
};

const Demuxed& demuxedClip(int height) {
  static std::map<int, Demuxed> all;
  auto it = all.find(height);
  if (it != all.end()) return it->second;
  Demuxed d;
  MemoryInput input{&clipOf(height)};
  AVFormatContext* fmt = avformat_alloc_context();
  AVIOContext* io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(65536)), 65536, 0, &input,
                                       &MemoryInput::read, nullptr, &MemoryInput::seek);
  fmt->pb = io;
  fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  avformat_open_input(&fmt, "", nullptr, nullptr);
  avformat_find_stream_info(fmt, nullptr);
  const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  avcodec_parameters_copy(d.parameters, fmt->streams[stream]->codecpar);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(fmt, packet) >= 0) {
    if (packet->stream_index == stream) d.packets.push_back(av_packet_clone(packet));
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&fmt);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return all.emplace(height, d).first->second;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentBytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Large blocks come from and go back to the system at once (glibc otherwise raises its mmap
// threshold after the first large free and keeps later blocks), so resident memory shows
// what a pass holds.
void fixAllocatorThreshold() {
  static const bool fixed = [] { return mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1; }();
  (void)fixed;
}

// The floor's CPU per second of video, by clip height, for the ratio the player's pass prints.
std::map<int, double>& floorCpuPerSecond() {
  static std::map<int, double> floors;
  return floors;
}

// One pass of the floor over the clip: its pictures, the CPU it took and the memory it added.
struct FloorPass {
  std::size_t pictures = 0;
  double cpu = 0;
  double added = 0;
  int width = 0;
  int height = 0;
};

// Decode and scale straight to the visible size: the part of each picture the box shows,
// converted to its size in the box.
FloorPass floorPass(int clipHeight) {
  const Demuxed& clip = demuxedClip(clipHeight);
  const auto conversion = VideoDecoder::conversionFor(
      kBox, double(clip.parameters->width) / clip.parameters->height, clip.parameters->width, clip.parameters->height);
  FloorPass pass;
  const int w = pass.width = conversion.width;
  const int h = pass.height = conversion.height;
  const double before = residentBytes();
  double peak = before;
  const double cpuBefore = cpuSeconds();
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  const AVCodec* codec = avcodec_find_decoder(clip.parameters->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, clip.parameters);
  ctx->thread_count = kDecoderThreads;
  avcodec_open2(ctx, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      const int fw = frame->width;
      const int fh = frame->height;
      frame->crop_left = static_cast<std::size_t>(std::floor(conversion.shows.minX() * fw / 2) * 2);
      frame->crop_right = static_cast<std::size_t>(std::floor((1 - conversion.shows.maxX()) * fw / 2) * 2);
      frame->crop_top = static_cast<std::size_t>(std::floor(conversion.shows.minY() * fh / 2) * 2);
      frame->crop_bottom = static_cast<std::size_t>(std::floor((1 - conversion.shows.maxY()) * fh / 2) * 2);
      av_frame_apply_cropping(frame, AV_FRAME_CROP_UNALIGNED);
      sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                                 AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
      int stride[4] = {w * 4, 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      benchmark::DoNotOptimize(rgba.data());
      av_frame_unref(frame);
      ++pass.pictures;
      peak = std::max(peak, residentBytes());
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
  pass.cpu = cpuSeconds() - cpuBefore;
  pass.added = peak - before;
  return pass;
}

void Floor(benchmark::State& state) {
  fixAllocatorThreshold();
  const int height = static_cast<int>(state.range(0));
  std::size_t pictures = 0;
  double cpu = 0;
  double added = 0;
  FloorPass pass;
  for (auto _ : state) {
    pass = floorPass(height);
    pictures += pass.pictures;
    cpu += pass.cpu;
    added = std::max(added, pass.added);
  }
  const double perSecond = cpu / double(state.iterations()) / kClipSeconds;
  floorCpuPerSecond()[height] = perSecond;
  state.counters["pictures"] = benchmark::Counter(double(pictures), benchmark::Counter::kAvgIterations);
  state.counters["width"] = pass.width;
  state.counters["height"] = pass.height;
  state.counters["cpu_ms_per_video_s"] = perSecond * 1000;
  state.counters["added_MB"] = added / 1e6;
}
BENCHMARK(Floor)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU per second of the sound alone, by clip height: what playing costs besides the pictures.
std::map<int, double>& soundCpuPerSecond() {
  static std::map<int, double> sounds;
  return sounds;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the machine gave the player while it played: the time the process's threads had waited
// for a core until then (the scheduler's run-queue wait, summed over its threads), the time the
// cores it may run on spent in interrupts or taken by the host (no thread runs meanwhile, and
// none counts it as a wait), and the tasks ready to run on the whole machine.
struct MachineSample {
  double seconds = 0;
  double waited = 0;
  double taken = 0;
  int runnable = 0;
};

// The time the cores this process may run on spent in interrupts, soft interrupts and stolen
// by the host, in seconds.
double coresTakenSeconds() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  static const double tick = double(sysconf(_SC_CLK_TCK));
  double taken = 0;
  if (std::FILE* f = std::fopen("/proc/stat", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      int cpu = 0;
      unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
      if (std::strncmp(line, "cpu", 3) != 0) break;
      if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                      &iowait, &irq, &softirq, &steal) == 9 &&
          cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed)) {
        taken += double(irq + softirq + steal) / tick;
      }
    }
    std::fclose(f);
  }
  return taken;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU the samples took (the benchmark's, not the player's: taken off the player's CPU).
double& machineSamplingCpu() {
  static double cpu = 0;
  return cpu;
}

MachineSample sampleMachine() {
  const double cpuBefore = threadCpuSeconds();
  struct Counted {
    double from;
    ~Counted() { machineSamplingCpu() += threadCpuSeconds() - from; }
  } counted{cpuBefore};
  MachineSample sample;
  sample.seconds = steadySeconds();
  sample.taken = coresTakenSeconds();
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* task = readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      const std::string path = std::string("/proc/self/task/") + task->d_name + "/schedstat";
      if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        unsigned long long ran = 0, waited = 0;
        if (std::fscanf(f, "%llu %llu", &ran, &waited) == 2) sample.waited += double(waited) / 1e9;
        std::fclose(f);
      }
    }
    closedir(tasks);
  }
  // The fourth field of the load average: tasks running or ready to run, of all tasks.
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    double one = 0, five = 0, fifteen = 0;
    if (std::fscanf(f, "%lf %lf %lf %d/", &one, &five, &fifteen, &sample.runnable) != 4) sample.runnable = 0;
    std::fclose(f);
  }
  return sample;
}

// A picture dropped as late, and why: where the sound's clock stood when the decoder gave it
// and when it was dropped, and how long the player's threads (summed: the decoder's, the
// picture thread, the sound's) waited for a core in the quarter second before the drop, against
// the same wait before an ordinary picture of the pass was shown.
struct LatePicture {
  VideoOutput::PictureRecord record;
  double pastAllowance = 0;  // seconds past its time beyond the two frames allowed, when dropped
  double waitedForCore = 0;
  double usualWait = 0;      // the median of that wait over the pass's pictures
  double coresTaken = 0;     // the time its cores spent in interrupts or with the host meanwhile
  int mostRunnable = 0;      // tasks ready to run on the machine meanwhile
  // The machine made it late: the wait for a core, or the picture thread waking after the time
  // it asked for (a thread the machine did not run), was longer than the picture was late:
  // without it, it was in time. (On a quiet machine the usual wait is a few milliseconds.)
  bool byTheMachine() const { return waitedForCore >= pastAllowance || record.oversleep >= pastAllowance; }
};

// One play of the clip: the process's CPU while it played, how far it played, its pictures'
// counts and the memory it added, and the late pictures with the machine's share in them.
struct PlayPass {
  double cpu = 0;
  double wall = 0;
  double played = 0;
  double added = 0;
  VideoOutput::Counts counts;
  std::vector<LatePicture> late;
  int width = 0;
  int height = 0;
};

std::vector<LatePicture> latePictures(const std::vector<VideoOutput::PictureRecord>& records,
                                      const std::vector<MachineSample>& samples) {
  constexpr double kAllowed = 2.0 / 30;  // the picture thread's two frames at 30 a second
  constexpr double kWindow = 0.25;
  // The run-queue wait in the window before a moment, from the samples around it.
  const auto waitedBefore = [&](double to, int* runnable, double* taken) {
    const MachineSample* before = nullptr;
    const MachineSample* after = nullptr;
    for (const MachineSample& m : samples) {
      if (m.seconds <= to - kWindow) before = &m;
      if (m.seconds >= to - kWindow && runnable) *runnable = std::max(*runnable, m.runnable);
      if (m.seconds >= to) {
        after = &m;
        break;
      }
    }
    if (before && after && taken) *taken = after->taken - before->taken;
    return before && after ? after->waited - before->waited : 0.0;
  };
  std::vector<double> waits;
  for (const auto& r : records) waits.push_back(waitedBefore(r.doneSeconds, nullptr, nullptr));
  std::vector<double> sorted = waits;
  std::sort(sorted.begin(), sorted.end());
  const double usual = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  std::vector<LatePicture> late;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].late) continue;
    LatePicture p;
    p.record = records[i];
    p.pastAllowance = records[i].clockAtDone - records[i].due - kAllowed;
    p.waitedForCore = waitedBefore(records[i].doneSeconds, &p.mostRunnable, &p.coresTaken);
    p.usualWait = usual;
    late.push_back(p);
  }
  return late;
}

void reportLatePictures(int clipHeight, const std::vector<LatePicture>& late) {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  for (const LatePicture& p : late) {
    std::fprintf(stderr,
                 "%dp picture %llu late: due at %.3f s, decoded at %.3f s of the sound, dropped at %.3f s (%.0f ms "
                 "past the %.0f ms allowed); in the 250 ms before, the player's threads waited %.0f ms for a core "
                 "(%.0f ms before an ordinary picture), with up to %d tasks ready to run on %ld cores; its cores spent "
                 "%.0f ms in interrupts or with the host; waiting for its time, the picture thread woke up to %.0f ms "
                 "after the time it asked for: %s\n",
                 clipHeight, static_cast<unsigned long long>(p.record.index), p.record.due, p.record.clockAtReady,
                 p.record.clockAtDone, p.pastAllowance * 1000, 2000.0 / 30, p.waitedForCore * 1000, p.usualWait * 1000, p.mostRunnable,
                 cores, p.coresTaken * 1000, p.record.oversleep * 1000, p.byTheMachine() ? "the machine" : "not the machine alone");
  }
}

// The clip played in real time to the null sink to its end, a layer filling the screen showing
// it (`shown`; otherwise the layer is in no layer tree, so only the sound plays: nothing of the
// pictures is decoded). Played to the end, every picture was due before the pass stops.
PlayPass playPass(int clipHeight, bool shown) {
  melvo::bench::BenchWorld w;
  const auto path = w.root() / "clip.mp4";
  std::ofstream(path, std::ios::binary) << clipOf(clipHeight);
  DecodingBackendOptions options;
  options.output = AudioOutput::Null;
  options.nullSinkRealTime = true;
  melvo::platform::setService<MediaBackend>(w.world(), std::make_shared<DecodingMediaBackend>(w.world(), options));
  Screen::main().setBounds(CGFloat(kScreenWidthPoints), CGFloat(kScreenHeightPoints));
  Screen::main().setScale(kScreenScale);
  auto player = Player::create();
  auto parent = Layer::create();
  auto layer = PlayerLayer::create(player);
  layer->videoGravity = VideoGravity::ResizeAspectFill;
  layer->setBounds({0, 0, CGFloat(kScreenWidthPoints), CGFloat(kScreenHeightPoints)});
  if (shown) parent->addSublayer(layer);
  player->videoOutput()->recordPictures(shown);
  const double before = residentBytes();
  double peak = before;
  auto item = PlayerItem::create(UrlAsset::create(fileUrlOfPath(path.string())));
  bool ended = false;
  auto endToken = w.world().notifications().addObserver(kPlayerItemDidPlayToEndTimeNotification, item.get(),
                                                        [&](const Notification&) { ended = true; });
  std::vector<MachineSample> machine;
  machine.reserve(std::size_t(kClipSeconds * 3 / 0.02));
  const double samplingBefore = machineSamplingCpu();
  if (shown) machine.push_back(sampleMachine());
  player->replaceCurrentItem(item);
  player->play();
  const double cpuBefore = cpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  auto sampled = wallBefore;
  drivenLoop(w.world()).runUntil(
      [&] {
        // Sampled every 20 ms: reading the process's figures is not free.
        const auto now = std::chrono::steady_clock::now();
        if (now - sampled >= std::chrono::milliseconds(20)) {
          sampled = now;
          peak = std::max(peak, residentBytes());
          if (shown) machine.push_back(sampleMachine());
        }
        // At the end the picture thread shows what the decoder still held, then waits.
        return ended && (!shown || player->videoOutput()->held());
      },
      std::chrono::seconds(int(kClipSeconds) * 3));
  PlayPass pass;
  pass.added = std::max(peak, residentBytes()) - before;
  pass.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  if (shown) machine.push_back(sampleMachine());
  pass.cpu = cpuSeconds() - cpuBefore - (machineSamplingCpu() - samplingBefore);
  pass.played = player->currentTime().seconds;
  pass.counts = player->videoOutput()->counts();
  if (shown) {
    pass.late = latePictures(player->videoOutput()->pictureRecords(), machine);
    reportLatePictures(clipHeight, pass.late);
  }
  const auto frame = player->videoOutput()->current();
  pass.width = frame && frame->image ? frame->image->pixelWidth() : 0;
  pass.height = frame && frame->image ? frame->image->pixelHeight() : 0;
  player->replaceCurrentItem(nullptr);
  return pass;
}

// The clip played, shown (argument 1) or its sound alone (0); its CPU against the floor's pass
// run before it (apart: PlayerAgainstFloorInTurns gives the ratio to quote).
void PlayerPlaying(benchmark::State& state) {
  fixAllocatorThreshold();
  const int height = static_cast<int>(state.range(0));
  const bool shown = state.range(1) != 0;
  for (auto _ : state) {
    const PlayPass pass = playPass(height, shown);
    const double perSecond = pass.cpu / std::max(pass.played, 1e-3);
    state.counters["cpu_ms_per_video_s"] = perSecond * 1000;
    state.counters["cpu_percent_of_a_core"] = 100.0 * pass.cpu / pass.wall;
    if (!shown) soundCpuPerSecond()[height] = perSecond;
    const auto floor = floorCpuPerSecond().find(height);
    if (shown && floor != floorCpuPerSecond().end() && floor->second > 0) {
      // All of playing against the floor, and the pictures' share (playing less the sound).
      state.counters["cpu_vs_floor"] = perSecond / floor->second;
      if (auto sound = soundCpuPerSecond().find(height); sound != soundCpuPerSecond().end()) {
        state.counters["pictures_vs_floor"] = (perSecond - sound->second) / floor->second;
      }
    }
    state.counters["added_MB"] = pass.added / 1e6;
    state.counters["added_screen_pictures"] = pass.added / kScreenPictureBytes;
    state.counters["played_s"] = pass.played;
    state.counters["shown"] = double(pass.counts.converted);
    state.counters["late"] = double(pass.counts.late);
    state.counters["width"] = pass.width;
    state.counters["height"] = pass.height;
  }
}
BENCHMARK(PlayerPlaying)
    ->Args({720, 0})
    ->Args({720, 1})
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The player and the floor in turns (see the top of the file). Each round first plays the
// sound alone once, for the part of the player's CPU that is not its pictures'.
void PlayerAgainstFloorInTurns(benchmark::State& state) {
  fixAllocatorThreshold();
  const int height = static_cast<int>(state.range(0));
  const PlayPass sound = playPass(height, false);
  const double soundPerSecond = sound.cpu / std::max(sound.played, 1e-3);
  double playerCpu = 0, playerPictureCpu = 0, floorCpu = 0, played = 0;
  std::uint64_t converted = 0, decoded = 0, late = 0, lateAtStart = 0, lateByTheMachine = 0;
  std::size_t floorPictures = 0;
  const bool ran = melvo::bench::runInTurns(
      state,
      [&] {
        const PlayPass pass = playPass(height, true);
        playerCpu += pass.cpu;
        playerPictureCpu += std::max(0.0, pass.cpu - soundPerSecond * pass.played);
        played += pass.played;
        converted += pass.counts.converted;
        decoded += pass.counts.decoded;
        late += pass.counts.late;
        for (const LatePicture& p : pass.late) {
          if (p.record.due < 1.0) ++lateAtStart;
          if (p.byTheMachine()) ++lateByTheMachine;
        }
        return pass.counts.converted > 0;
      },
      [&] {
        const FloorPass pass = floorPass(height);
        floorCpu += pass.cpu;
        floorPictures += pass.pictures;
        return pass.pictures > 0;
      },
      "the player or the floor converted no picture");
  if (!ran) return;
  const double playerPerPicture = playerPictureCpu / double(converted);
  const double floorPerPicture = floorCpu / double(floorPictures);
  state.counters["player_ms_per_picture"] = playerPerPicture * 1000;
  state.counters["floor_ms_per_picture"] = floorPerPicture * 1000;
  state.counters["ratio"] = playerPerPicture / floorPerPicture;
  // With the sound: all of playing per picture converted.
  state.counters["ratio_with_sound"] = playerCpu / double(converted) / floorPerPicture;
  state.counters["sound_ms_per_video_s"] = soundPerSecond * 1000;
  const double iterations = double(state.iterations());
  state.counters["converted"] = double(converted) / iterations;
  state.counters["floor_pictures"] = double(floorPictures) / iterations;
  state.counters["late"] = double(late) / iterations;
  // Of them, those due in the first second, and those the machine made late (see LatePicture).
  state.counters["late_at_start"] = double(lateAtStart) / iterations;
  state.counters["late_by_the_machine"] = double(lateByTheMachine) / iterations;
  state.counters["not_converted"] = double(floorPictures) / iterations - double(converted) / iterations;
  state.counters["decoded"] = double(decoded) / iterations;
  state.counters["played_s"] = played / iterations;
}
BENCHMARK(PlayerAgainstFloorInTurns)->Arg(720)->Arg(1080)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
