#include "platform/av/decoding_backend.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include <pthread.h>

#include "platform/av/audio_sink.h"
#include "platform/av/audio_tap.h"
#include "platform/av/local_file_source.h"
#include "platform/av/media_parsing.h"
#include "platform/av/player_item.h"
#include "platform/av/video_presenter.h"
#include "platform/net/cookie_storage.h"
#include "platform/net/http_client.h"
#include "platform/runtime/log.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"

namespace melvo::platform {

namespace {

constexpr const char* kDecodingBackendLogDomain = "av.decoder";
constexpr int kIoBufferBytes = 64 * 1024;
// The first bytes looked at to recognise an MP3 (an ID3 tag larger than this leaves it probed).
constexpr int kSniffBytes = 4096;
constexpr std::size_t kMaxPlaylistBytes = 1024 * 1024;
constexpr int kMaxPlaylistDepth = 3;
constexpr long kTapMaxFrames = 4096;
constexpr int kMaxBadPackets = 64;
// Packets read ahead at most, while paused, for the picture at a seek's target.
constexpr int kMostPrerollPackets = 900;
// Pictures read past the target, so that a decoder holding one back gives the target's.
constexpr int kPrerollPicturesPastTarget = 3;
// While playing, the pictures are read this far ahead of the sound's position: a decoder gives
// a picture only some packets after its own (its threads, reordering), and a stream whose
// pictures lie right beside their sound (a transport stream) would hand each on only as its
// sound is heard, too late to show.
constexpr double kPicturesReadAheadSeconds = 0.5;
// The sound's first block waits this long at most for the first picture (see awaitFirstPicture).
constexpr auto kLongestFirstPictureWait = std::chrono::seconds(1);
// The sound's packets kept aside for that at most (a file that stores its pictures far from
// their sound is not read whole into memory).
constexpr std::size_t kMostSoundPacketsKeptAhead = 256;
// The wait for the output to play what it holds at the end looks at the rate this often at most
// (a pause or a seek wakes it at once).
constexpr double kLongestDrainWait = 0.05;
// A hole in the sound's timestamps longer than this is media missing from the stream.
constexpr double kLongestSoundGap = 0.5;
// Rates beyond these play at these (a chain of eight atempo stages reaches further).
constexpr double kSlowestTempo = 1.0 / 16;
constexpr double kFastestTempo = 16;

// FFmpeg's messages go to the project's log at debug level (bad input is reported through the
// item's error, not on stderr).
void routeFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_callback([](void* avcl, int level, const char* fmt, va_list args) {
      if (level > AV_LOG_WARNING) return;
      char line[512];
      int prefix = 1;
      av_log_format_line(avcl, level, fmt, args, line, sizeof line, &prefix);
      logDebug("av.ffmpeg", line);
    });
  });
}

MediaError cannotOpen(const std::string& reason) {
  return MediaError::make(MediaErrorCode::CannotOpen, "Cannot Open", reason);
}

// A byte source, the demuxer and the decoder of its best audio stream, giving planar float.
class Decoder {
 public:
  enum class Step { Frames, End, Failed, Stopped };

  ~Decoder() {
    clearStash();
    if (swr_) swr_free(&swr_);
    if (codec_) avcodec_free_context(&codec_);
    if (format_) avformat_close_input(&format_);
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    if (packet_) av_packet_free(&packet_);
    if (frame_) av_frame_free(&frame_);
  }

  // nullptr when the stream cannot be opened: `error` says why; `sourceFailed` tells a failure
  // of the transfer from a stream the decoder does not understand.
  static std::unique_ptr<Decoder> open(std::unique_ptr<ByteSource> source, const std::atomic<bool>& stop,
                                       MediaError* error, bool* sourceFailed) {
    routeFfmpegLog();
    auto d = std::unique_ptr<Decoder>(new Decoder(std::move(source), stop));
    *sourceFailed = false;
    if (!d->openInternal(error)) {
      if (d->source_->error()) {
        *error = *d->source_->error();
        *sourceFailed = true;
      }
      return nullptr;
    }
    return d;
  }

  double duration() const { return duration_; }
  bool durationFromHeader() const { return durationFromHeader_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  const std::vector<AssetTrack>& tracks() const { return tracks_; }
  ByteSource& source() { return *source_; }
  bool seekable() const { return source_->seekable(); }

  // The next decoded block: `planes` (one per channel) of `frames` frames starting at `pts`
  // seconds (NaN when unknown).
  Step next(std::vector<std::vector<float>>& planes, std::size_t& frames, double& pts) {
    for (;;) {
      if (stop_.load()) return Step::Stopped;
      int r = avcodec_receive_frame(codec_, frame_);
      if (r == 0) {
        if (!convert(planes, frames)) return Step::Failed;
        // Media time counts from the sound's start (an MP3's encoder delay is skipped), plus
        // the time of the segment it was opened at.
        pts = frame_->best_effort_timestamp == AV_NOPTS_VALUE
                  ? NAN
                  : double(frame_->best_effort_timestamp - startTicks_) * av_q2d(format_->streams[stream_]->time_base) +
                        timeOffset_;
        av_frame_unref(frame_);
        if (frames == 0) continue;
        return Step::Frames;
      }
      if (r == AVERROR_EOF) return Step::End;
      if (r != AVERROR(EAGAIN)) {
        error_ = cannotOpen("decoding failed");
        return Step::Failed;
      }
      if (draining_) return Step::End;
      r = readNextPacket();
      if (stop_.load()) return Step::Stopped;
      if (r < 0) {
        if (source_->error()) {
          error_ = *source_->error();
          return Step::Failed;
        }
        draining_ = true;
        avcodec_send_packet(codec_, nullptr);
        if (videoPackets_ && videoStream_ >= 0) videoPackets_(nullptr);
        continue;
      }
      if (packet_->stream_index == videoStream_) routeVideo(packet_);
      if (packet_->stream_index == stream_) {
        int s = avcodec_send_packet(codec_, packet_);
        if (s < 0 && s != AVERROR(EAGAIN)) {
          if (++badPackets_ > kMaxBadPackets) {
            av_packet_unref(packet_);
            error_ = cannotOpen("the stream is damaged");
            return Step::Failed;
          }
        } else {
          badPackets_ = 0;
        }
      }
      av_packet_unref(packet_);
    }
  }

  bool seek(double seconds) {
    AVStream* stream = format_->streams[stream_];
    auto ts = static_cast<std::int64_t>(seconds / av_q2d(stream->time_base)) + startTicks_;
    if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    clearStash();
    avcodec_flush_buffers(codec_);
    draining_ = false;
    videoReached_ = -1;
    return true;
  }

  const std::optional<MediaError>& error() const { return error_; }

  // The video stream beside the sound (nullptr when there is none).
  const AVStream* videoStream() const { return videoStream_ >= 0 ? format_->streams[videoStream_] : nullptr; }
  // The media time of the first segment read (a playlist opened at a later segment).
  void setTimeOffset(double seconds) { timeOffset_ = seconds; }
  // Media time 0 in the video stream's ticks. Both streams count on the one origin, the
  // sound's start: a transport stream's streams start at large and unequal times, and the
  // pictures are shown by the sound's clock.
  std::int64_t videoOriginTicks() const {
    const AVStream* video = videoStream();
    if (!video) return 0;
    const AVRational audioBase = format_->streams[stream_]->time_base;
    return av_rescale_q(startTicks_, audioBase, video->time_base) -
           std::llround(timeOffset_ / av_q2d(video->time_base));
  }
  // Whether pictures at or after `from` were handed on since the start or the last seek.
  bool videoHandedOn(double from) const { return videoReached_ >= from; }
  // Receives every packet of the video stream as it is read, and nullptr at the end of the file.
  void routeVideoPackets(std::function<void(const AVPacket*)> to) { videoPackets_ = std::move(to); }

  // Reads on until the pictures at `target` were handed on, keeping the sound's packets for its
  // decoder (the sound itself does not move), no more of them than `mostKept`. Nothing is read
  // when the pictures handed on already reach `target`.
  void prerollVideo(double target, std::size_t mostKept = SIZE_MAX) {
    const AVStream* video = videoStream();
    if (!video || !videoPackets_ || videoReached_ >= target) return;
    int past = 0;
    for (int i = 0; i < kMostPrerollPackets && !stop_.load() && stash_.size() < mostKept; ++i) {
      AVPacket* p = av_packet_alloc();
      if (!p || av_read_frame(format_, p) < 0) {
        av_packet_free(&p);
        return;
      }
      if (p->stream_index == videoStream_) {
        routeVideo(p);
        if (p->pts != AV_NOPTS_VALUE && videoSeconds(p->pts) >= target &&
            ++past >= kPrerollPicturesPastTarget) {
          av_packet_free(&p);
          return;
        }
        av_packet_free(&p);
      } else if (p->stream_index == stream_) {
        stash_.push_back(p);
      } else {
        av_packet_free(&p);
      }
    }
  }

 private:
  void routeVideo(const AVPacket* packet) {
    if (!videoPackets_) return;
    videoPackets_(packet);
    if (packet->pts != AV_NOPTS_VALUE) videoReached_ = std::max(videoReached_, videoSeconds(packet->pts));
  }

  double videoSeconds(std::int64_t pts) const {
    return double(pts - videoOriginTicks()) * av_q2d(videoStream()->time_base);
  }

  int readNextPacket() {
    if (stash_.empty()) return av_read_frame(format_, packet_);
    AVPacket* kept = stash_.front();
    stash_.pop_front();
    av_packet_move_ref(packet_, kept);
    av_packet_free(&kept);
    return 0;
  }

  void clearStash() {
    for (AVPacket* p : stash_) av_packet_free(&p);
    stash_.clear();
  }

  Decoder(std::unique_ptr<ByteSource> source, const std::atomic<bool>& stop) : source_(std::move(source)), stop_(stop) {}

  static int readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<Decoder*>(opaque);
    if (self->stop_.load()) return AVERROR_EXIT;
    int n = self->source_->read(buffer, size);
    if (n == 0) return AVERROR_EOF;
    if (n < 0) return self->stop_.load() ? AVERROR_EXIT : AVERROR(EIO);
    return n;
  }

  static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Decoder*>(opaque);
    ByteSource& s = *self->source_;
    if (whence & AVSEEK_SIZE) return s.size().value_or(-1);
    whence &= ~AVSEEK_FORCE;
    std::int64_t target = offset;
    if (whence == SEEK_END) {
      if (!s.size()) return -1;
      target = *s.size() + offset;
    } else if (whence == SEEK_CUR) {
      return -1;  // the demuxer keeps its own position and asks with SEEK_SET
    }
    auto at = s.seek(target);
    return at ? *at : -1;
  }

  static int interrupted(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

  bool openInternal(MediaError* error) {
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    format_ = avformat_alloc_context();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &Decoder::readPacket, nullptr,
                             source_->seekable() ? &Decoder::seekTo : nullptr);
    if (!packet_ || !frame_ || !format_ || !io_) {
      *error = cannotOpen("out of memory");
      return false;
    }
    io_->seekable = source_->seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->interrupt_callback.callback = &Decoder::interrupted;
    format_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&stop_);
    // A stream that plainly begins as MP3 opens as MP3; anything else is probed by every format.
    const AVInputFormat* known = nullptr;
    unsigned char head[kSniffBytes];
    const int got = avio_read(io_, head, kSniffBytes);
    if (avio_seek(io_, 0, SEEK_SET) != 0) {  // the bytes read are still in the buffer: never fails
      *error = cannotOpen("not a media stream");
      return false;
    }
    if (got > 0 && startsWithMp3Frames({head, std::size_t(got)})) known = av_find_input_format("mp3");
    if (avformat_open_input(&format_, "", known, nullptr) < 0) {
      format_ = nullptr;  // freed by the failed open
      *error = cannotOpen("not a media stream");
      return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
      *error = cannotOpen("no stream information");
      return false;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      AVStream* s = format_->streams[i];
      if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
      if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) tracks_.push_back({int(i) + 1, MediaKind::Audio, 0});
      if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        tracks_.push_back({int(i) + 1, MediaKind::Video, s->avg_frame_rate.den ? av_q2d(s->avg_frame_rate) : 0});
      }
    }
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const int video = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, stream_, nullptr, 0);
    if (video >= 0 && !(format_->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) videoStream_ = video;
    if (stream_ < 0) {
      *error = MediaError::make(MediaErrorCode::NoAudio, "Cannot Open", "no audio stream");
      return false;
    }
    const AVCodecParameters* par = format_->streams[stream_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    codec_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0 || avcodec_open2(codec_, decoder, nullptr) < 0) {
      *error = cannotOpen("no decoder for the audio stream");
      return false;
    }
    sampleRate_ = codec_->sample_rate;
    channels_ = std::clamp(codec_->ch_layout.nb_channels, 1, 2);
    if (sampleRate_ <= 0 || codec_->ch_layout.nb_channels <= 0) {
      *error = cannotOpen("the audio stream has no format");
      return false;
    }
    AVStream* s = format_->streams[stream_];
    startTicks_ = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    if (s->duration > 0) {
      duration_ = double(s->duration - startTicks_) * av_q2d(s->time_base);
    } else if (format_->duration > 0) {
      duration_ = double(format_->duration) / AV_TIME_BASE;
    }
    // A duration estimated from a declared size (1 TB of "MP3") is not believed: unknown.
    if (!isSaneDuration(duration_)) duration_ = NAN;
    // One read from the stream's own header (an MP3's frame count, a container's) holds even
    // when a reply was cut short; one guessed from the size and bit rate does not.
    durationFromHeader_ = !std::isnan(duration_) && format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    return true;
  }

  bool convert(std::vector<std::vector<float>>& planes, std::size_t& frames) {
    if (!swr_ || frame_->sample_rate != swrRate_ || frame_->format != swrFormat_ ||
        av_channel_layout_compare(&frame_->ch_layout, &swrLayout_) != 0) {
      if (swr_) swr_free(&swr_);
      AVChannelLayout in{};
      if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame_->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&in, std::max(1, frame_->ch_layout.nb_channels));
      } else {
        av_channel_layout_copy(&in, &frame_->ch_layout);
      }
      AVChannelLayout out{};
      av_channel_layout_default(&out, channels_);
      int r = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLTP, sampleRate_, &in,
                                  static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in);
      av_channel_layout_uninit(&out);
      if (r < 0 || swr_init(swr_) < 0) {
        error_ = cannotOpen("unsupported sample format");
        return false;
      }
      swrRate_ = frame_->sample_rate;
      swrFormat_ = frame_->format;
      av_channel_layout_uninit(&swrLayout_);
      av_channel_layout_copy(&swrLayout_, &frame_->ch_layout);
    }
    int capacity = swr_get_out_samples(swr_, frame_->nb_samples);
    if (capacity < 0) return false;
    planes.resize(static_cast<std::size_t>(channels_));
    std::vector<std::uint8_t*> out(static_cast<std::size_t>(channels_));
    for (int c = 0; c < channels_; ++c) {
      planes[c].resize(static_cast<std::size_t>(capacity));
      out[c] = reinterpret_cast<std::uint8_t*>(planes[c].data());
    }
    int got = swr_convert(swr_, out.data(), capacity, const_cast<const std::uint8_t**>(frame_->extended_data),
                          frame_->nb_samples);
    if (got < 0) {
      error_ = cannotOpen("conversion failed");
      return false;
    }
    frames = static_cast<std::size_t>(got);
    return true;
  }

  std::unique_ptr<ByteSource> source_;
  const std::atomic<bool>& stop_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int swrRate_ = 0;
  int swrFormat_ = -1;
  AVChannelLayout swrLayout_{};
  int stream_ = -1;
  int videoStream_ = -1;
  std::function<void(const AVPacket*)> videoPackets_;
  double videoReached_ = -1;  // media time of the latest picture handed on since the last seek
  std::deque<AVPacket*> stash_;  // the sound's packets read ahead for the pictures
  std::int64_t startTicks_ = 0;
  double timeOffset_ = 0;
  int sampleRate_ = 0;
  int channels_ = 0;
  double duration_ = NAN;
  bool durationFromHeader_ = false;
  bool draining_ = false;
  int badPackets_ = 0;
  std::vector<AssetTrack> tracks_;
  std::optional<MediaError> error_;
};

// FFmpeg's filter library, loaded the first time a rate other than 1 is played rather than at
// start: it alone pulls in a long chain of libraries the SDK never uses (speech synthesis, GPU,
// subtitle and colour libraries), about 11 MB resident for every process that links it. Only
// the declarations come from its headers; the library is never unloaded.
struct FilterLibrary {
  decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
  decltype(&avfilter_graph_free) graphFree = nullptr;
  decltype(&avfilter_graph_create_filter) createFilter = nullptr;
  decltype(&avfilter_get_by_name) getByName = nullptr;
  decltype(&avfilter_link) link = nullptr;
  decltype(&avfilter_graph_config) graphConfig = nullptr;
  decltype(&av_buffersrc_add_frame) addFrame = nullptr;
  decltype(&av_buffersink_get_frame) getFrame = nullptr;
  bool loaded = false;
};

const FilterLibrary& filterLibrary() {
  static const FilterLibrary library = [] {
    FilterLibrary l;
    const std::string name = "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      logInfo(kDecodingBackendLogDomain, name + " cannot be loaded");
      return l;
    }
    const auto find = [handle](auto& fn, const char* symbol) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, symbol));
      return fn != nullptr;
    };
    l.loaded = find(l.graphAlloc, "avfilter_graph_alloc") && find(l.graphFree, "avfilter_graph_free") &&
               find(l.createFilter, "avfilter_graph_create_filter") && find(l.getByName, "avfilter_get_by_name") &&
               find(l.link, "avfilter_link") && find(l.graphConfig, "avfilter_graph_config") &&
               find(l.addFrame, "av_buffersrc_add_frame") && find(l.getFrame, "av_buffersink_get_frame");
    return l;
  }();
  return library;
}

// Rates other than 1 at the same pitch: FFmpeg's atempo filter between the decoder (after the
// item's tap) and the output. atempo takes 0.5 to 2 best, so other rates chain several stages
// (0.25 = 0.5 x 0.5; 3 = 2 x 1.5).
class TempoFilter {
 public:
  TempoFilter(int sampleRate, int channels, double tempo) : sampleRate_(sampleRate), channels_(channels), tempo_(tempo) {
    if (!build()) release();
  }
  ~TempoFilter() { release(); }
  TempoFilter(const TempoFilter&) = delete;
  TempoFilter& operator=(const TempoFilter&) = delete;

  bool ready() const { return graph_ != nullptr; }
  double tempo() const { return tempo_; }

  // Feeds `count` frames of the planes from `offset` (nothing: the end, the rest comes out) and
  // hands every block the filter gives to `out` (planes of float, frames).
  bool feed(const std::vector<std::vector<float>>* planes, std::size_t offset, std::size_t count,
            const std::function<void(const std::vector<std::vector<float>>&, std::size_t)>& out) {
    if (!graph_) return false;
    if (planes) {
      frame_->nb_samples = static_cast<int>(count);
      frame_->format = AV_SAMPLE_FMT_FLTP;
      frame_->sample_rate = sampleRate_;
      av_channel_layout_default(&frame_->ch_layout, channels_);
      if (av_frame_get_buffer(frame_, 0) < 0) return false;
      for (int c = 0; c < channels_; ++c) {
        std::memcpy(frame_->extended_data[c], (*planes)[static_cast<std::size_t>(c)].data() + offset, count * sizeof(float));
      }
      frame_->pts = pts_;
      pts_ += static_cast<std::int64_t>(count);
      int r = lib_.addFrame(source_, frame_);
      av_frame_unref(frame_);
      if (r < 0) return false;
    } else if (lib_.addFrame(source_, nullptr) < 0) {
      return false;
    }
    for (;;) {
      int r = lib_.getFrame(sink_, frame_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      const auto frames = static_cast<std::size_t>(frame_->nb_samples);
      block_.resize(static_cast<std::size_t>(channels_));
      for (int c = 0; c < channels_; ++c) {
        const auto* data = reinterpret_cast<const float*>(frame_->extended_data[c]);
        block_[static_cast<std::size_t>(c)].assign(data, data + frames);
      }
      av_frame_unref(frame_);
      if (frames > 0) out(block_, frames);
    }
  }

 private:
  bool build() {
    if (!lib_.loaded) return false;
    graph_ = lib_.graphAlloc();
    frame_ = av_frame_alloc();
    if (!graph_ || !frame_) return false;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);
    char args[256];
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=fltp:channel_layout=%s", sampleRate_,
                  sampleRate_, layoutName);
    if (lib_.createFilter(&source_, lib_.getByName("abuffer"), "in", args, nullptr, graph_) < 0) {
      return false;
    }
    AVFilterContext* last = source_;
    double rest = tempo_;
    for (int stage = 0; stage < 8; ++stage) {
      double step = rest < 0.5 ? 0.5 : rest > 2.0 ? 2.0 : rest;
      rest /= step;
      char option[64];
      std::snprintf(option, sizeof option, "tempo=%.6f", step);
      AVFilterContext* next = nullptr;
      std::string name = "tempo" + std::to_string(stage);
      if (lib_.createFilter(&next, lib_.getByName("atempo"), name.c_str(), option, nullptr, graph_) < 0 ||
          lib_.link(last, 0, next, 0) < 0) {
        return false;
      }
      last = next;
      if (std::abs(rest - 1.0) < 1e-9) break;
    }
    if (lib_.createFilter(&sink_, lib_.getByName("abuffersink"), "out", nullptr, nullptr, graph_) < 0) {
      return false;
    }
    static const AVSampleFormat kFormats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
    if (av_opt_set_int_list(sink_, "sample_fmts", kFormats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0 ||
        lib_.link(last, 0, sink_, 0) < 0 || lib_.graphConfig(graph_, nullptr) < 0) {
      return false;
    }
    return true;
  }

  void release() {
    if (graph_) lib_.graphFree(&graph_);
    graph_ = nullptr;
    if (frame_) av_frame_free(&frame_);
    source_ = nullptr;
    sink_ = nullptr;
  }

  const FilterLibrary& lib_ = filterLibrary();
  int sampleRate_;
  int channels_;
  double tempo_;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::int64_t pts_ = 0;
  std::vector<std::vector<float>> block_;
};

// What a URL leads to: a plain stream or the segments of a playlist.
struct MediaLocation {
  std::string url;
  std::optional<HlsPlaylist> playlist;
  std::unique_ptr<ByteSource> plain;  // already started, for a plain stream
};

MediaError playlistRefused(const std::string& reason) {
  return MediaError::make(MediaErrorCode::PlaylistRefused, "The playlist cannot be played.", reason);
}

MediaLocation plainStream(const std::string& url, std::unique_ptr<ByteSource> source) {
  MediaLocation location;
  location.url = url;
  location.plain = std::move(source);
  return location;
}

// A downloaded file: read in place; playlists are played from http(s) only.
std::optional<MediaLocation> locateFile(const std::string& url, const std::atomic<bool>& stop, MediaError* error) {
  auto source = FileByteSource::open(url, stop, error);
  if (!source) return std::nullopt;
  if (startsWithPlaylistTag(source->peek(16))) {
    *error = playlistRefused("a playlist is not played from a local file");
    return std::nullopt;
  }
  return plainStream(url, std::move(source));
}

// Follows playlists to the media; fails with the transfer's, the file's or the playlist's error.
std::optional<MediaLocation> locate(MediaFetcher& fetcher, const std::string& url, const std::atomic<bool>& stop,
                                    MediaError* error) {
  if (isFileUrl(url)) return locateFile(url, stop, error);
  std::set<std::string> visited;
  std::string current = url;
  for (int depth = 0; depth <= kMaxPlaylistDepth; ++depth) {
    auto source = std::make_unique<HttpByteSource>(fetcher, current);
    if (!source->start()) {
      *error = source->error().value_or(cannotOpen("the stream could not be read"));
      return std::nullopt;
    }
    if (!startsWithPlaylistTag(source->head())) {
      if (depth > 0) {
        *error = playlistRefused("a variant is not a playlist");
        return std::nullopt;
      }
      return plainStream(current, std::move(source));
    }
    auto text = source->wholeBody(kMaxPlaylistBytes);
    if (!text) {
      *error = source->error().value_or(playlistRefused("too large"));
      return std::nullopt;
    }
    std::string nested;
    auto playlist = parseHlsPlaylist(*text, current, visited, &nested, error);
    if (!playlist) return std::nullopt;
    visited.insert(current.substr(0, current.find('#')));
    if (nested.empty()) {
      MediaLocation location;
      location.url = current;
      location.playlist = std::move(playlist);
      return location;
    }
    current = nested;
  }
  *error = playlistRefused("playlists nested too deep");
  return std::nullopt;
}

// Opens the decoder of a located stream at a segment (playlists) or at the start.
std::unique_ptr<Decoder> openDecoder(MediaFetcher& fetcher, MediaLocation& location, std::size_t segment,
                                     const std::atomic<bool>& stop, MediaError* error, bool* sourceFailed) {
  std::unique_ptr<ByteSource> source;
  if (location.playlist) {
    source = std::make_unique<HlsByteSource>(fetcher, *location.playlist, segment);
  } else if (location.plain) {
    source = std::move(location.plain);
  } else {
    auto again = locate(fetcher, location.url, stop, error);
    if (!again || !again->plain) {
      if (again) *error = cannotOpen("the stream could not be read");
      *sourceFailed = true;
      return nullptr;
    }
    source = std::move(again->plain);
  }
  return Decoder::open(std::move(source), stop, error, sourceFailed);
}

// ---------------------------------------------------------------------------------------------

class DecodingEngine : public MediaEngine {
 public:
  DecodingEngine(World& world, const DecodingMediaBackend& backend, const EngineConfig& config, EngineEmit emit)
      : world_(world),
        http_(world.service<HttpClient>()),
        cookies_(&CookieStorage::shared()),
        policy_(backend.options().fetch),
        sink_(backend.makeSink()),
        url_(config.url),
        emit_(std::move(emit)),
        mix_(config.audioMix),
        video_(config.video) {
    gain_ = config.muted ? 0.0f : config.volume;
    // The thread fetches through the World's HTTP client and cookie store: the World stops it
    // before it frees them, whoever holds this engine. A World already past that point gets
    // no thread: the item never reports.
    registration_ = world.addWorker([this] { stopThread(); });
    if (registration_.accepted()) thread_ = std::thread([this] { run(); });
  }

  ~DecodingEngine() override {
    registration_.release();
    stopThread();
  }

  void setRate(double rate) override {
    rate_ = rate;
    wakeEngine();
  }

  // Ends the thread: every wait it may be in (a read, a paused clock, the output) looks at the
  // stop flag.
  void stopThread() {
    stop_ = true;
    MediaFetcher::wakeStopped(stop_);
    wakeEngine();
    if (thread_.joinable()) thread_.join();
  }

  // Wakes the engine's thread from its wait for a rate, a seek or the stop. The mutex is taken
  // first so that a change made just before the thread starts waiting is not missed (it waits
  // without a time limit).
  void wakeEngine() {
    {
      std::lock_guard lock(mutex_);
      // The picture thread waits for a paused clock without looking at it again.
      if (presenter_) presenter_->wake();
    }
    wake_.notify_all();
  }

  void seek(std::uint64_t id, double target, double, double) override {
    {
      std::lock_guard lock(mutex_);
      seekId_ = id;
      seekTarget_ = target;
    }
    wake_.notify_all();
  }

  double position() const override { return position_.load(); }

  std::vector<TimeRange> loadedTimeRanges() const override {
    double end = loadedEnd_.load();
    double start = loadedStart_.load();
    if (end <= start) return {};
    return {{start, end - start}};
  }

  void setAudioMix(std::shared_ptr<AudioMix> mix) override {
    std::lock_guard lock(mutex_);
    mix_ = std::move(mix);
  }

  void setVolume(bool muted, float volume) override { gain_ = muted ? 0.0f : volume; }

 private:
  void post(EngineEvent event) {
    if (stop_.load()) return;
    EngineEmit emit = emit_;
    world_.mainLoop().post([emit, event] { emit(event); });
  }

  void postBuffer(bool empty, bool likely, bool full) { post(EngineEvent::buffer(empty, likely, full)); }

  void fail(const MediaError& error) {
    EngineEvent e;
    e.kind = EngineEvent::Kind::Failed;
    e.error = error;
    post(e);
  }

  // Called on this thread by the fetcher when a read waits too long, and when it completes.
  void onStall(bool stalled) {
    if (!ready_) return;
    if (stalled) {
      if (rate_.load() <= 0) return;
      stalledNow_ = true;
      postBuffer(true, false, false);
      post(EngineEvent::of(EngineEvent::Kind::Stalled));
    } else if (stalledNow_) {
      stalledNow_ = false;
      postBuffer(false, true, false);
    }
  }

  void run() {
    pthread_setname_np(pthread_self(), "melvo.engine");
    MediaFetcher fetcher(http_, cookies_, policy_, stop_, [this](bool s) { onStall(s); });
    MediaError error;
    auto location = locate(fetcher, url_, stop_, &error);
    if (stop_.load()) return;
    if (!location) {
      fail(error);
      return;
    }
    bool sourceFailed = false;
    auto decoder = openDecoder(fetcher, *location, 0, stop_, &error, &sourceFailed);
    if (stop_.load()) return;
    if (!decoder) {
      fail(error);
      return;
    }
    duration_ = location->playlist ? location->playlist->totalDuration() : decoder->duration();
    durationKnown_ = !std::isnan(duration_) && (location->playlist || decoder->durationFromHeader());
    format_ = AudioStreamFormat::floatPcm(decoder->sampleRate(), static_cast<std::uint32_t>(decoder->channels()));
    if (!sink_->open(decoder->sampleRate(), decoder->channels())) {
      logInfo(kDecodingBackendLogDomain, std::string("the ") + sink_->name() + " output cannot be opened; playing to the null sink");
      sink_ = std::make_unique<NullAudioSink>(true);
      sink_->open(decoder->sampleRate(), decoder->channels());
    }
    startPictures(*decoder);
    ready_ = true;
    EngineEvent ready;
    ready.kind = EngineEvent::Kind::Ready;
    ready.duration = std::isnan(duration_) ? MediaTime::indefinite() : MediaTime::at(duration_);
    post(ready);
    EngineEvent log;
    log.kind = EngineEvent::Kind::AccessLog;
    log.startupTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
    post(log);
    // Likely to keep up is said with the first block of sound decoded (play), not here: an item
    // whose first data does not come (a segment that hangs) is not taken for one that plays.

    play(fetcher, *location, std::move(decoder));
    setPresenter(nullptr);
    std::shared_ptr<AudioProcessingTap> tap = preparedTap_;
    if (tap) tap->unprepare();
    sink_->close();
  }

  // The pictures of a stream with video, when the player has an output for them: decoded on a
  // thread of their own, shown by the sound's clock.
  void startPictures(Decoder& decoder) {
    const AVStream* stream = decoder.videoStream();
    if (!video_) return;
    if (!stream) {
      // Sound alone (an audio file served as a video): no picture is to come, and a layer
      // showing the player says so rather than wait for one.
      video_->fail();
      if (video_->isShown()) logInfo(kDecodingBackendLogDomain, "the item has no video stream; its sound plays alone");
      return;
    }
    video_->clear();
    const double frameRate = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0;
    VideoPresenter::Clock clock{[this] { return position_.load(); },
                                [this] { return rate_.load() > 0 && !ended_.load() && !stop_.load(); }};
    setPresenter(VideoPresenter::create(stream->codecpar, av_q2d(stream->time_base), decoder.videoOriginTicks(),
                                        frameRate, video_, std::move(clock)));
    routePictures(decoder);
  }

  // Only this thread changes the presenter; the lock lets a rate change on the main thread
  // reach it. The one it replaces ends outside the lock (its end joins its thread).
  void setPresenter(std::unique_ptr<VideoPresenter> presenter) {
    {
      std::lock_guard lock(mutex_);
      std::swap(presenter_, presenter);
    }
  }

  void routePictures(Decoder& decoder) {
    if (!presenter_) return;
    VideoPresenter* presenter = presenter_.get();
    decoder.routeVideoPackets([presenter](const AVPacket* packet) { presenter->push(packet); });
  }

  void play(MediaFetcher& fetcher, MediaLocation& location, std::unique_ptr<Decoder> decoder) {
    std::vector<std::vector<float>> planes;
    double base = 0;             // media time of the first frame written since the last seek
    double dropUntil = -1;       // frames before this time are skipped (after a seek)
    std::uint64_t written = 0;   // frames passed on to the output since the last seek
    std::uint64_t heard = 0;     // media frames played since the last seek (before any tempo)
    std::uint64_t total = 0;     // frames decoded in all
    double soundEnd = NAN;       // media time where the last block of sound ended (none since the last seek)
    bool ended = false;
    bool reportedFull = false;
    bool pictureCaughtUp = false;  // the pictures were read up to the paused time
    bool catchUpPicture = false;
    bool awaitPicture = true;  // the next block of sound waits for the first picture (start, seek)
    double awaitFrom = 0;      // ... the first at or after this time
    const double rate = format_.sampleRate;
    // The first block of sound is decoded even while paused (as a device's player prerolls), and
    // likely-to-keep-up is said once it is there; a block decoded while paused waits in
    // `planes` for the rate (its skip and count here).
    bool announced = false;
    std::optional<std::pair<std::size_t, std::size_t>> primed;

    // Passes a decoded block on to the output and moves the clock.
    const auto emitBlock = [&](std::size_t skip, std::size_t count) {
      if (awaitPicture) {
        awaitPicture = false;
        awaitFirstPicture(*decoder, awaitFrom);
      }
      process(planes, skip, count);
      output(planes, skip, count);
      written += count;
      heard += count;
      position_ = base + heardMedia() / rate;
    };

    while (!stop_.load()) {
      std::uint64_t seekId = 0;
      double target = 0;
      {
        std::unique_lock lock(mutex_);
        if (seekId_) {
          seekId = seekId_;
          target = std::clamp(seekTarget_, 0.0, std::isnan(duration_) ? seekTarget_ : duration_);
          seekId_ = 0;
        } else if ((rate_.load() <= 0 && (announced || primed)) || ended) {
          if (!ended && !pictureCaughtUp && presenter_ && presenter_->wanted()) {
            pictureCaughtUp = true;
            catchUpPicture = true;
          } else {
            // Paused or at the end: asleep until a rate, a seek or the stop arrives. The output
            // keeps what it holds, to be heard when the sound goes on.
            sink_->hold(true);
            wake_.wait(lock, [&] { return stop_.load() || seekId_ != 0 || (rate_.load() > 0 && !ended); });
            sink_->hold(false);
            continue;
          }
        }
      }
      if (catchUpPicture) {
        // Just paused: the pictures may lag the sound (a file that stores them later than the
        // sound, or a machine too slow to read ahead), so they are read up to the paused time
        // and the picture held is the sound's.
        catchUpPicture = false;
        decoder->prerollVideo(position_.load());
        continue;
      }
      if (seekId) {
        bool landed = false;
        if (location.playlist) {
          auto [segment, start] = location.playlist->segmentAt(target);
          MediaError error;
          bool sourceFailed = false;
          auto fresh = openDecoder(fetcher, location, segment, stop_, &error, &sourceFailed);
          if (fresh) {
            decoder = std::move(fresh);
            decoder->setTimeOffset(start);
            routePictures(*decoder);
            loadedStart_ = start;
            landed = true;
          } else if (!stop_.load()) {
            fail(error);
            return;
          }
        } else {
          landed = decoder->seek(target);
        }
        if (stop_.load()) return;
        ended = false;
        ended_ = false;
        if (presenter_ && landed) {
          const bool paused = rate_.load() <= 0;
          presenter_->restartAt(target, paused, decoder->videoOriginTicks());
          if (paused && presenter_->wanted()) decoder->prerollVideo(target);
        }
        sink_->flush();
        tempo_.reset();
        primed.reset();
        outputMedia_ = 0;
        base = landed ? target : base;
        dropUntil = landed ? target : -1;
        written = 0;
        heard = 0;
        soundEnd = NAN;
        ended = false;
        position_ = base;
        // The sound goes on from the target with the target's picture ready, as it starts.
        if (landed) {
          awaitPicture = true;
          awaitFrom = target;
        }
        EngineEvent done;
        done.kind = EngineEvent::Kind::SeekDone;
        done.seekId = seekId;
        done.finished = landed;
        post(done);
        continue;
      }

      pictureCaughtUp = false;
      if (primed) {
        const auto [skip, count] = *primed;
        primed.reset();
        emitBlock(skip, count);
        continue;
      }
      if (presenter_ && presenter_->wanted()) {
        decoder->prerollVideo(position_.load() + kPicturesReadAheadSeconds, kMostSoundPacketsKeptAhead);
      }
      std::size_t frames = 0;
      double pts = NAN;
      Decoder::Step step = decoder->next(planes, frames, pts);
      double fetched = decoder->source().fetchedFraction();
      if (!std::isnan(duration_)) loadedEnd_ = std::max(loadedStart_.load(), fetched * duration_);
      if (!reportedFull && fetched >= 1.0) {
        reportedFull = true;
        postBuffer(false, true, true);
      }
      if (step == Decoder::Step::Stopped) return;
      if (step == Decoder::Step::Failed) {
        fail(decoder->error().value_or(decoder->source().error().value_or(cannotOpen("decoding failed"))));
        return;
      }
      if (step == Decoder::Step::End) {
        if (total == 0) {
          fail(MediaError::make(MediaErrorCode::NoAudio, "Cannot Open", "no audio could be decoded"));
          return;
        }
        // The bytes ran out well before the length the stream itself gives (a reply cut short
        // that still said it was whole): a failure, never a normal end.
        const double reached = base + double(heard) / rate;
        if (durationKnown_ && reached < duration_ - std::max(1.0, duration_ * 0.02)) {
          fail(MediaError::make(MediaErrorCode::NetworkFailed, "The media ended before its end.",
                                "ended at " + std::to_string(reached) + " s of " + std::to_string(duration_) + " s"));
          return;
        }
        flushTempo();
        // Wait until the output has played what it holds; the clock goes on meanwhile (the
        // last pictures are due by it). A pause or a seek meanwhile comes first: the end is
        // not reached while paused (a pause in the last moments is a pause, and the item ends
        // when the sound goes on), and a seek leaves it.
        if (!drainOutput(base, rate)) continue;
        position_ = base + double(written) / rate;
        ended = true;
        ended_ = true;
        if (presenter_) presenter_->wake();
        post(EngineEvent::of(EngineEvent::Kind::Ended));
        continue;
      }
      total += frames;
      // Sound that starts well after the last block ended: part of the stream is missing (a
      // segment or a reply cut short that said it was whole). It fails now, rather than play on
      // past the hole while its pictures stand still until the sound catches up with them.
      if (!std::isnan(pts)) {
        if (!std::isnan(soundEnd) && pts - soundEnd > kLongestSoundGap) {
          fail(MediaError::make(MediaErrorCode::NetworkFailed, "Part of the media is missing.",
                                std::to_string(pts - soundEnd) + " s missing at " + std::to_string(soundEnd) + " s"));
          return;
        }
        soundEnd = pts + double(frames) / rate;
      }
      std::size_t skip = 0;
      if (dropUntil >= 0 && !std::isnan(pts)) {
        double start = pts;
        double end = start + double(frames) / rate;
        if (end <= dropUntil) continue;
        if (start < dropUntil) skip = std::min(frames, static_cast<std::size_t>(std::llround((dropUntil - start) * rate)));
        dropUntil = -1;
      }
      std::size_t count = frames - skip;
      if (!announced) {
        announced = true;
        postBuffer(false, true, false);
        if (rate_.load() <= 0) {
          primed.emplace(skip, count);
          continue;
        }
      }
      emitBlock(skip, count);
    }
  }

  // Waits until the output has played what it holds; false when a pause, a seek or the stop came
  // first.
  bool drainOutput(double base, double rate) {
    for (;;) {
      if (stop_.load() || rate_.load() <= 0) return false;
      {
        std::lock_guard lock(mutex_);
        if (seekId_ != 0) return false;
      }
      const std::size_t pending = sink_->pendingFrames();
      if (pending == 0) return true;
      position_ = base + heardMedia() / rate;
      const double seconds = double(pending) / std::max(1.0, double(format_.sampleRate));
      // The wait checks again under the lock: a pause, seek or stop told in between is not lost.
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::duration<double>(std::min(seconds, kLongestDrainWait)),
                     [&] { return stop_.load() || rate_.load() <= 0 || seekId_ != 0; });
    }
  }

  // The item's clock starts with its first picture, and goes on from a seek with the picture at
  // the target: the sound's first block waits (a second at most) until that picture is decoded
  // and converted, rather than run on while the decoder warms up, the scaler is set up or the
  // pictures are decoded from the key frame before the target, which left the first pictures
  // late. Only when a layer shows the pictures and pictures at or after `from` were read since
  // the start or the seek: a file that stores them after the sound waits not, nor a seek into
  // the last moments of the sound past the last picture (none is to come).
  void awaitFirstPicture(const Decoder& decoder, double from) {
    if (!presenter_ || !decoder.videoHandedOn(from)) return;
    presenter_->awaitFirstPicture(std::chrono::steady_clock::now() + kLongestFirstPictureWait, stop_);
  }

  // Passes a block on to the output, through the tempo filter while the rate is not 1.
  void output(const std::vector<std::vector<float>>& planes, std::size_t offset, std::size_t count) {
    const double current = tempo_ ? tempo_->tempo() : 1.0;
    const double tempo = blockTempo(rate_.load(), current);
    if (tempo != current) {
      flushTempo();
      if (tempo != 1.0) {
        tempo_ = std::make_unique<TempoFilter>(int(format_.sampleRate), int(format_.channelsPerFrame), tempo);
        if (!tempo_->ready()) {
          logInfo(kDecodingBackendLogDomain, "the tempo filter cannot be set up; playing at normal speed");
          tempo_.reset();
        }
      }
    }
    if (!tempo_) {
      writeOut(planes, offset, count, 1.0);
      return;
    }
    tempo_->feed(&planes, offset, count, [this, tempo](const std::vector<std::vector<float>>& block, std::size_t n) {
      writeOut(block, 0, n, tempo);
    });
  }

  // The end of the filter's input: what it still holds goes out, then it is gone.
  void flushTempo() {
    if (!tempo_) return;
    const double tempo = tempo_->tempo();
    tempo_->feed(nullptr, 0, 0, [this, tempo](const std::vector<std::vector<float>>& block, std::size_t n) {
      writeOut(block, 0, n, tempo);
    });
    tempo_.reset();
  }

  void writeOut(const std::vector<std::vector<float>>& planes, std::size_t offset, std::size_t count, double tempo) {
    interleave(planes, offset, count, interleaved_);
    if (!sink_->write(interleaved_.data(), count, stop_)) {
      sink_ = std::make_unique<NullAudioSink>(true);
      sink_->open(int(format_.sampleRate), int(format_.channelsPerFrame));
    }
    outputMedia_ += double(count) * tempo;  // each output frame stands for `tempo` frames of media
  }

  // Frames of media heard since the last seek: what went out less what the output still holds.
  double heardMedia() const {
    const double tempo = tempo_ ? tempo_->tempo() : 1.0;
    return std::max(0.0, outputMedia_ - double(sink_->pendingFrames()) * tempo);
  }

  // Runs the block through the item's tap when it has one; what the tap does not produce is
  // silence.
  void process(std::vector<std::vector<float>>& planes, std::size_t offset, std::size_t count) {
    std::shared_ptr<AudioProcessingTap> tap;
    {
      std::lock_guard lock(mutex_);
      tap = mix_ ? mix_->firstTap() : nullptr;
    }
    if (tap != preparedTap_) {
      if (preparedTap_) preparedTap_->unprepare();
      preparedTap_ = tap;
      if (tap) tap->prepare(kTapMaxFrames, format_);
    }
    if (!tap) return;
    FloatBufferList& out = tapBuffers_;
    if (out.capacity() == 0) out.reset(format_, kTapMaxFrames);
    for (std::size_t done = 0; done < count;) {
      std::size_t n = std::min<std::size_t>(count - done, kTapMaxFrames);
      AudioBufferList& list = out.list(n);
      silenceAudio(list, n);
      std::size_t from = offset + done;
      AudioProcessingTap::SourceFn source = [&planes, from, n](long want, AudioBufferList& into) {
        std::size_t frames = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(0L, want)));
        for (std::size_t c = 0; c < into.buffers.size() && c < planes.size(); ++c) {
          std::memcpy(into.buffers[c].data, planes[c].data() + from, frames * sizeof(float));
        }
        return static_cast<long>(frames);
      };
      tap->process(static_cast<long>(n), source, list);
      for (std::size_t c = 0; c < planes.size(); ++c) std::memcpy(planes[c].data() + from, out.storage()[c].data(), n * sizeof(float));
      done += n;
    }
  }

  void interleave(const std::vector<std::vector<float>>& planes, std::size_t offset, std::size_t count,
                  std::vector<float>& out) {
    const std::size_t channels = planes.size();
    const float gain = gain_.load();
    out.resize(count * channels);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t c = 0; c < channels; ++c) out[i * channels + c] = planes[c][offset + i] * gain;
    }
  }

  World& world_;
  HttpClient& http_;
  CookieStorage* cookies_;
  FetchPolicy policy_;
  std::unique_ptr<AudioSink> sink_;
  std::string url_;
  EngineEmit emit_;
  std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();

  std::atomic<bool> stop_{false};
  std::atomic<double> rate_{0};
  std::atomic<float> gain_{1};
  std::atomic<double> position_{0};
  std::atomic<double> loadedStart_{0};
  std::atomic<double> loadedEnd_{0};
  std::atomic<bool> ready_{false};
  std::atomic<bool> ended_{false};
  bool stalledNow_ = false;
  double duration_ = NAN;
  bool durationKnown_ = false;  // duration_ comes from the stream's header or the playlist
  AudioStreamFormat format_;

  std::mutex mutex_;  // seek request, audio mix
  std::condition_variable wake_;
  std::uint64_t seekId_ = 0;
  double seekTarget_ = 0;
  std::shared_ptr<AudioMix> mix_;
  std::shared_ptr<VideoOutput> video_;
  std::unique_ptr<VideoPresenter> presenter_;  // made and ended on the engine's thread, under mutex_
  std::shared_ptr<AudioProcessingTap> preparedTap_;
  FloatBufferList tapBuffers_;
  std::unique_ptr<TempoFilter> tempo_;  // while the rate is not 1
  double outputMedia_ = 0;              // frames of media passed to the output since the last seek
  std::vector<float> interleaved_;
  std::thread thread_;
  WorkerRegistration registration_;
};

}  // namespace

double blockTempo(double rate, double current) {
  if (!(rate > 0)) return current;
  return rate == 1.0 ? 1.0 : std::clamp(rate, kSlowestTempo, kFastestTempo);
}

DecodingMediaBackend::DecodingMediaBackend(World& world, DecodingBackendOptions options)
    : world_(world), options_(std::move(options)) {
  // Made first, so that they outlive this backend in the World.
  world.service<HttpClient>();
  CookieStorage::shared();
  // The probes fetch through them too: stopped before any service goes.
  registration_ = world.addWorker([this] { stopProbes(); });
  if (!registration_.accepted()) stopping_ = true;
}

DecodingMediaBackend::~DecodingMediaBackend() {
  registration_.release();
  stopProbes();
}

void DecodingMediaBackend::stopProbes() {
  std::vector<Probe> probes;
  {
    std::lock_guard lock(probesMutex_);
    stopping_ = true;
    probes.swap(probes_);
  }
  MediaFetcher::wakeStopped(stopping_);
  for (auto& p : probes) {
    if (p.thread.joinable()) p.thread.join();
  }
}

std::unique_ptr<AudioSink> DecodingMediaBackend::makeSink() const {
  switch (options_.output) {
    case AudioOutput::Null:
      return std::make_unique<NullAudioSink>(options_.nullSinkRealTime, options_.nullSinkClock);
    case AudioOutput::WavFile:
      return std::make_unique<WavFileSink>(options_.wavPath, options_.wavFileRealTime);
    case AudioOutput::PulseAudio:
    case AudioOutput::Automatic:
      break;
  }
  if (PulseAudioSink::serverAvailable()) return std::make_unique<PulseAudioSink>();
  if (options_.output == AudioOutput::PulseAudio) {
    logOnce(LogLevel::Warning, kDecodingBackendLogDomain, "audioOutput is pulseaudio, but no sound server answers: the null sink plays instead");
  }
  return std::make_unique<NullAudioSink>(true);
}

void DecodingMediaBackend::loadAsset(const std::string& url, std::function<void(AssetInfo)> done) {
  std::lock_guard lock(probesMutex_);
  // The World is ending: nobody waits for the answer.
  if (stopping_.load()) return;
  // Threads of earlier probes that have finished are joined here.
  for (auto it = probes_.begin(); it != probes_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = probes_.erase(it);
    } else {
      ++it;
    }
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  HttpClient& http = world_.service<HttpClient>();
  CookieStorage* cookies = &CookieStorage::shared();
  FetchPolicy policy = options_.fetch;
  probes_.push_back({std::thread([this, url, done = std::move(done), finished, &http, cookies, policy] {
                       pthread_setname_np(pthread_self(), "melvo.probe");
                       MediaFetcher fetcher(http, cookies, policy, stopping_);
                       AssetInfo info;
                       MediaError error;
                       auto location = locate(fetcher, url, stopping_, &error);
                       if (!location) {
                         info.loadError = error;
                       } else {
                         bool sourceFailed = false;
                         auto decoder = openDecoder(fetcher, *location, 0, stopping_, &error, &sourceFailed);
                         if (!decoder && sourceFailed) {
                           info.loadError = error;
                         } else if (decoder) {
                           info.tracks = decoder->tracks();
                           double duration =
                               location->playlist ? location->playlist->totalDuration() : decoder->duration();
                           info.duration = std::isnan(duration) ? MediaTime::indefinite() : MediaTime::at(duration);
                           // Playable when a first block of audio decodes.
                           std::vector<std::vector<float>> planes;
                           std::size_t frames = 0;
                           double pts = 0;
                           auto step = decoder->next(planes, frames, pts);
                           info.playable = step == Decoder::Step::Frames;
                           if (step == Decoder::Step::Failed && decoder->source().error()) {
                             info.loadError = decoder->source().error();
                           }
                         }
                       }
                       if (!stopping_.load()) done(std::move(info));
                       finished->store(true);
                     }),
                     finished});
}

std::unique_ptr<MediaEngine> DecodingMediaBackend::open(const EngineConfig& config, EngineEmit emit) {
  return std::make_unique<DecodingEngine>(world_, *this, config, std::move(emit));
}

DecodingBackendOptions decodingBackendOptionsFromSettings(const Configuration& settings) {
  DecodingBackendOptions options;
  std::string output = settings.string(settings::audioOutput);
  std::transform(output.begin(), output.end(), output.begin(), [](unsigned char c) { return std::tolower(c); });
  if (output == "pulseaudio") {
    options.output = AudioOutput::PulseAudio;
  } else if (output == "null") {
    options.output = AudioOutput::Null;
  } else if (output == "wav") {
    const std::string file = settings.string(settings::audioOutputFile);
    if (file.empty()) {
      logOnce(LogLevel::Error, kDecodingBackendLogDomain,
              "audioOutput is wav, but audioOutputFile names no file: the automatic output is used");
    } else {
      options.output = AudioOutput::WavFile;
      options.wavPath = file;
      options.wavFileRealTime = true;
    }
  } else if (!output.empty() && output != "auto") {
    logOnce(LogLevel::Error, kDecodingBackendLogDomain,
            "audioOutput \"" + output + "\" is none of auto, pulseaudio, null and wav: the automatic output is used");
  }
  return options;
}

}  // namespace melvo::platform
