/*
 * Makes audio and video in memory from a file name alone: the stem is hashed into a chord, which
 * FFmpeg encodes into a whole file, an HLS playlist or one segment. A request enters at file(),
 * which answers from a cache or calls make(), where the tags and extension of the name choose the
 * path. The encoder sessions push packets into a sink, which either feeds a muxer writing to
 * memory or gathers bare segments. setStems() decides which names exist, and other names give no
 * file. One mutex guards the stems and the caches of a library, while finished clips sit in a
 * process-wide store with its own lock.
 */
#include "melvo/localservice/media_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace melvo::localservice {

namespace {

// Rate of the synthesized sound and of the encoders above 64 kbit/s; at lower bitrates
// Encoder::encode resamples down from it.
constexpr int kSampleRate = 44100;
// make() steps over this tag with a literal 4, its length, so the two must change together.
constexpr const char* kSegmentTag = "-seg";
// Marks the AAC variant of a stem in playlist and segment names, and in the keys of segments_.
constexpr const char* kAacTag = "-aac";

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The limit of four digits keeps the std::stoi and std::stoul calls in make() from throwing on
// overflow; an empty text is refused because they would throw on that too.
bool allDigits(const std::string& text) {
  return !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

// FNV-1a over the bytes, wrapping modulo 2^32. Reading them as unsigned char gives the same hash,
// and so the same sound, whether or not plain char is signed.
std::uint32_t hashOf(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// What every encoder session holds: the codec context, one frame and one packet, freed with it
// (also when a constructor below throws half-way), and the send-and-drain step.
class EncoderSession {
 public:
  EncoderSession() = default;
  // The session owns raw FFmpeg pointers, and a copy would free them a second time.
  EncoderSession(const EncoderSession&) = delete;
  EncoderSession& operator=(const EncoderSession&) = delete;
  // The base is already complete when a derived constructor throws, so this still runs; the free
  // functions accept pointers that are still null.
  ~EncoderSession() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
  }
  AVCodecContext* context() { return ctx_; }

 protected:
  // A frame to encode (nullptr: the end), every packet it gives handed to `sink`.
  void send(AVFrame* frame, const std::function<void(AVPacket*)>& sink, const char* failure) {
    if (avcodec_send_frame(ctx_, frame) < 0) throw std::runtime_error(failure);
    // Draining after each frame empties the encoder's output, so that the next frame is not
    // refused. An encoder may hold back its first frames, so one send can give no packet or
    // several.
    while (avcodec_receive_packet(ctx_, packet_) == 0) {
      sink(packet_);
      // The sink only borrows the packet and must copy what it wants to keep. If the muxer took
      // over the reference, the packet is already blank and this does nothing.
      av_packet_unref(packet_);
    }
  }
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

// One encoder session: feeds planar float frames, hands every packet to `sink`.
class Encoder : public EncoderSession {
 public:
  Encoder(const char* codecName, AVCodecID fallback, int sampleRate, int channels, int kbps) {
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    // A build without the named encoder may have another one for the same codec. It must accept
    // planar float, which is set below without asking, or avcodec_open2 refuses it.
    if (!codec) codec = avcodec_find_encoder(fallback);
    if (!codec) throw std::runtime_error(std::string("no encoder ") + codecName);
    ctx_ = avcodec_alloc_context3(codec);
    ctx_->sample_rate = sampleRate;
    ctx_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&ctx_->ch_layout, channels);
    ctx_->bit_rate = std::int64_t(kbps) * 1000;
    // One tick is one sample, which is why encode() can count pts in samples.
    ctx_->time_base = AVRational{1, sampleRate};
    if (avcodec_open2(ctx_, codec, nullptr) < 0) throw std::runtime_error(std::string("cannot open ") + codecName);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
  }

  // Interleaved stereo input, down-mixed when the encoder runs mono.
  void encode(const std::vector<float>& stereo, int inputRate, const std::function<void(AVPacket*)>& sink) {
    const int channels = ctx_->ch_layout.nb_channels;
    // A frame size of 0 means that the encoder takes frames of any length, so a fixed one is
    // chosen.
    const int frameSize = ctx_->frame_size > 0 ? ctx_->frame_size : 1152;
    const std::size_t inputFrames = stereo.size() / 2;
    // Input frames per output frame. From 44100 to 22050 the step is 2.0, so 88200 input frames
    // become 44100 and output frame 10 reads input frame 20; samples are picked, not interpolated.
    const double step = double(inputRate) / ctx_->sample_rate;
    const auto outFrames = static_cast<std::size_t>(double(inputFrames) / step);
    std::int64_t pts = 0;
    for (std::size_t at = 0; at < outFrames; at += frameSize) {
      // Only the last frame may be shorter than the frame size, which is all that fixed-size
      // encoders allow.
      int n = static_cast<int>(std::min<std::size_t>(frameSize, outFrames - at));
      // These fields must be set before av_frame_get_buffer, which sizes the planes from them, and
      // set again for each frame because av_frame_unref resets them. A fresh buffer also leaves
      // alone an earlier one that the encoder may still be reading.
      frame_->nb_samples = n;
      frame_->format = ctx_->sample_fmt;
      av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
      frame_->sample_rate = ctx_->sample_rate;
      if (av_frame_get_buffer(frame_, 0) < 0) throw std::runtime_error("no frame buffer");
      for (int i = 0; i < n; ++i) {
        // The clamp keeps rounding from reading past the last frame. With empty input outFrames is
        // 0 and the loop never runs, so inputFrames - 1 cannot wrap around.
        std::size_t src = std::min(inputFrames - 1, static_cast<std::size_t>(double(at + i) * step));
        float l = stereo[src * 2], r = stereo[src * 2 + 1];
        if (channels == 1) {
          reinterpret_cast<float*>(frame_->data[0])[i] = 0.5f * (l + r);
        } else {
          reinterpret_cast<float*>(frame_->data[0])[i] = l;
          reinterpret_cast<float*>(frame_->data[1])[i] = r;
        }
      }
      frame_->pts = pts;
      pts += n;
      send(frame_, sink, "encoding failed");
      av_frame_unref(frame_);
    }
    // The null frame makes the encoder give up the packets it still holds. It takes no frames
    // after that, so one session encodes one sound.
    send(nullptr, sink, "encoding failed");
  }
};

// Low bitrates run at a lower rate and in mono, as real encoders are configured for them.
int rateFor(int kbps) { return kbps <= 64 ? 22050 : kSampleRate; }
// With rateFor: 48 kbit/s gives 22050 Hz mono, 64 gives 22050 Hz stereo and 96 gives 44100 Hz
// stereo.
int channelsFor(int kbps) { return kbps <= 48 ? 1 : 2; }

// An in-memory, seekable output for the MPEG-4 muxer (which rewrites its header at the end).
struct MemoryOutput {
  std::string data;
  std::int64_t position = 0;
  static int write(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<MemoryOutput*>(opaque);
    std::size_t end = static_cast<std::size_t>(self->position) + static_cast<std::size_t>(size);
    // Grows only when the write passes the end, so a muxer that seeks back overwrites in place.
    // With 1000 bytes held and position 990, a write of 20 ends at 1010 and adds 10 bytes.
    if (self->data.size() < end) self->data.resize(end);
    std::memcpy(self->data.data() + self->position, buf, static_cast<std::size_t>(size));
    self->position = static_cast<std::int64_t>(end);
    return size;
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryOutput*>(opaque);
    // AVSEEK_SIZE asks for the total size and must not move the position.
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(self->data.size());
    // AVSEEK_FORCE is only a hint that may be combined with whence; left in, it would make the
    // comparisons below fail.
    whence &= ~AVSEEK_FORCE;
    if (whence == SEEK_SET) self->position = offset;
    else if (whence == SEEK_CUR) self->position += offset;
    else if (whence == SEEK_END) self->position = static_cast<std::int64_t>(self->data.size()) + offset;
    return self->position;
  }
};

// A container written into memory: the muxer, its I/O context and the bytes, freed together.
class MemoryMuxer {
 public:
  explicit MemoryMuxer(const char* formatName) {
    if (avformat_alloc_output_context2(&fmt_, nullptr, formatName, nullptr) < 0 || !fmt_) throw std::runtime_error("no muxer");
    auto* buffer = static_cast<unsigned char*>(av_malloc(64 * 1024));
    // The 1 makes the context writable, so there is no read callback. out_ is passed by address
    // and must stay where it is as long as the context lives.
    io_ = avio_alloc_context(buffer, 64 * 1024, 1, &out_, nullptr, &MemoryOutput::write, &MemoryOutput::seek);
    fmt_->pb = io_;
    // Tells libavformat that pb belongs to the caller and is not its own to close.
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // A copy would share both contexts, and its I/O context would still write into the out_ of the
  // first object.
  MemoryMuxer(const MemoryMuxer&) = delete;
  MemoryMuxer& operator=(const MemoryMuxer&) = delete;
  ~MemoryMuxer() {
    if (io_) {
      avio_flush(io_);
      // The buffer is freed through the context because libavformat may have replaced the one
      // allocated in the constructor. avio_context_free does not free it.
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    avformat_free_context(fmt_);
  }
  AVFormatContext* format() { return fmt_; }
  // A stream carrying what `encoder` makes.
  AVStream* addStream(AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(fmt_, nullptr);
    // Needs an opened encoder, since opening fills in the codec headers that the container has to
    // carry.
    avcodec_parameters_from_context(stream->codecpar, encoder);
    // Only a wish: avformat_write_header may choose another time base, so packets are rescaled to
    // the stream's value after that call.
    stream->time_base = encoder->time_base;
    return stream;
  }
  // The bytes written, once the trailer is.
  std::string take() {
    // Up to 64 KiB can still wait in the I/O buffer. The bytes are moved out, so this is called
    // once, at the end.
    avio_flush(io_);
    return std::move(out_.data);
  }

 private:
  MemoryOutput out_;
  AVFormatContext* fmt_ = nullptr;
  AVIOContext* io_ = nullptr;
};

// Muxes the packets of an encoder into a container in memory.
std::string mux(const char* formatName, Encoder& encoder, const std::vector<float>& stereo, int inputRate) {
  MemoryMuxer muxer(formatName);
  AVFormatContext* fmt = muxer.format();
  AVStream* stream = muxer.addStream(encoder.context());
  AVDictionary* options = nullptr;
  // A bare MP3 stream starts with its first frame (no tag in front).
  if (std::strcmp(formatName, "mp3") == 0) av_dict_set(&options, "id3v2_version", "0", 0);
  bool ok = avformat_write_header(fmt, &options) >= 0;
  // Frees the entries that the muxer did not consume, and does so before the failure check so that
  // both outcomes release them.
  av_dict_free(&options);
  if (ok) {
    encoder.encode(stereo, inputRate, [&](AVPacket* packet) {
      av_packet_rescale_ts(packet, encoder.context()->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // With a single stream there is nothing to interleave, so packets go out in the order they
      // are made.
      av_write_frame(fmt, packet);
    });
    av_write_trailer(fmt);
  }
  if (!ok) throw std::runtime_error("cannot write the container header");
  return muxer.take();
}

// The pictures of a clip: MPEG-4 video in 4:2:0, a key frame every half second, no frames
// reordered (each packet is the picture of its time).
class PictureEncoder : public EncoderSession {
 public:
  // `globalHeader`: the stream's headers go to the container (MPEG-4), not into the pictures
  // (a transport stream carries them in band).
  PictureEncoder(int width, int height, bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) throw std::runtime_error("no MPEG-4 video encoder");
    ctx_ = avcodec_alloc_context3(codec);
    ctx_->width = width;
    ctx_->height = height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so the frame number serves directly as pts.
    ctx_->time_base = AVRational{1, MediaLibrary::kClipFramesPerSecond};
    ctx_->framerate = AVRational{MediaLibrary::kClipFramesPerSecond, 1};
    ctx_->gop_size = MediaLibrary::kClipFramesPerSecond / 2;
    ctx_->max_b_frames = 0;
    ctx_->bit_rate = 2'000'000;
    // The headers then land in the codec context's extradata, from where addStream() copies them
    // to the stream.
    if (globalHeader) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(ctx_, codec, nullptr) < 0) throw std::runtime_error("cannot open the video encoder");
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
  }

  void encode(int frames, const std::function<void(AVPacket*)>& sink) {
    const int w = ctx_->width, h = ctx_->height;
    for (int n = 0; n < frames; ++n) {
      frame_->format = ctx_->pix_fmt;
      frame_->width = w;
      frame_->height = h;
      if (av_frame_get_buffer(frame_, 0) < 0) throw std::runtime_error("no picture buffer");
      // BT.601 studio range, chroma from the top-left pixel of each 2x2 block.
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const auto c = MediaLibrary::clipPixel(n, x, y, w, h);
          // Rows are addressed through linesize, which may be wider than the picture because of
          // alignment. Black gives 16 and white gives 16 + 219 = 235, the ends of the studio
          // range.
          frame_->data[0][y * frame_->linesize[0] + x] =
              static_cast<std::uint8_t>(16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256);
          if ((x % 2) == 0 && (y % 2) == 0) {
            frame_->data[1][(y / 2) * frame_->linesize[1] + x / 2] =
                static_cast<std::uint8_t>(128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256);
            frame_->data[2][(y / 2) * frame_->linesize[2] + x / 2] =
                static_cast<std::uint8_t>(128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256);
          }
        }
      }
      frame_->pts = n;
      send(frame_, sink, "video encoding failed");
      av_frame_unref(frame_);
    }
    send(nullptr, sink, "video encoding failed");
  }
};

// Muxes a clip's pictures and sound into a container in memory, interleaved by time, or all the
// sound first and the pictures after it.
std::string muxClip(const char* formatName, PictureEncoder& pictures, int frames, Encoder& sound,
                    const std::vector<float>& stereo, int inputRate, bool picturesLast) {
  MemoryMuxer muxer(formatName);
  AVFormatContext* fmt = muxer.format();
  AVStream* videoStream = muxer.addStream(pictures.context());
  // addStream() sets only the codec parameters and the time base, so the frame rate is given to
  // the stream here.
  videoStream->avg_frame_rate = pictures.context()->framerate;
  AVStream* audioStream = muxer.addStream(sound.context());
  bool ok = avformat_write_header(fmt, nullptr) >= 0;
  if (ok) {
    const auto write = [&](AVPacket* packet, AVCodecContext* from, AVStream* to) {
      av_packet_rescale_ts(packet, from->time_base, to->time_base);
      packet->stream_index = to->index;
      if (picturesLast) {
        // The packet goes straight to the file, which keeps the sound ahead of the pictures. The
        // call stands before "&& ok" so that it is made even after a failure, and one failure is
        // enough to keep ok false.
        ok = av_write_frame(fmt, packet) >= 0 && ok;
      } else {
        // The muxer holds packets back and orders them by time, which is needed because the two
        // encoders run one after the other.
        av_interleaved_write_frame(fmt, packet);
      }
    };
    if (picturesLast) {
      sound.encode(stereo, inputRate, [&](AVPacket* p) { write(p, sound.context(), audioStream); });
      pictures.encode(frames, [&](AVPacket* p) { write(p, pictures.context(), videoStream); });
    } else {
      pictures.encode(frames, [&](AVPacket* p) { write(p, pictures.context(), videoStream); });
      sound.encode(stereo, inputRate, [&](AVPacket* p) { write(p, sound.context(), audioStream); });
    }
    // Also writes the packets that the interleaver still holds, so it must follow both encoders.
    av_write_trailer(fmt);
  }
  if (!ok) throw std::runtime_error("cannot write the clip");
  return muxer.take();
}

// Clips are the same for every service of the process: made once.
struct ClipStore {
  std::mutex mutex;
  std::map<std::string, std::string> clips;  // by stem and container
};
// A function-local static is built on first use, and C++ guarantees that this happens once even
// when threads race.
ClipStore& clipStore() {
  static ClipStore store;
  return store;
}

std::string clipOf(const std::string& stem, const char* container) {
  ClipStore& store = clipStore();
  const std::string key = stem + "|" + container;
  {
    std::lock_guard lock(store.mutex);
    if (auto it = store.clips.find(key); it != store.clips.end()) return it->second;
  }
  // Encoding runs without the lock, so requests for other clips need not wait. Two threads may
  // both make the same clip; emplace then keeps the first and drops the second. The result is
  // copied out while the lock is held.
  std::string made = MediaLibrary::encodeClip(stem, MediaLibrary::kClipSeconds, MediaLibrary::kClipWidth,
                                              MediaLibrary::kClipHeight, container);
  std::lock_guard lock(store.mutex);
  return store.clips.emplace(key, std::move(made)).first->second;
}

// The HLS variant cuts the transport stream of the clip into this many segments, at packet
// boundaries (a transport stream carries on across any such cut).
constexpr int kClipSegments = 3;
// The fixed packet size of an MPEG transport stream.
constexpr std::size_t kTransportPacketBytes = 188;
constexpr const char* kTransportTag = "-ts";

std::vector<std::string> clipSegments(const std::string& stem) {
  const std::string ts = clipOf(stem, "mpegts");
  const std::size_t packets = ts.size() / kTransportPacketBytes;
  std::vector<std::string> out;
  for (int i = 0; i < kClipSegments; ++i) {
    // Multiplying before dividing spreads the remainder: 1000 packets are cut at 333 and 666,
    // giving 333, 333 and 334. Each segment ends where the next begins, and the last runs to
    // ts.size(), so joined together they give the whole stream.
    const std::size_t from = packets * i / kClipSegments * kTransportPacketBytes;
    const std::size_t to = i + 1 == kClipSegments ? ts.size() : packets * (i + 1) / kClipSegments * kTransportPacketBytes;
    out.push_back(ts.substr(from, to - from));
  }
  return out;
}

// The 7-byte ADTS header of one AAC-LC frame.
std::string adtsHeader(int sampleRate, int channels, std::size_t payload) {
  // The position in this table is the rate index that ADTS expects, so the order matters; 44100 is
  // at 4, which also stands for a rate not listed.
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  int index = 4;
  for (int i = 0; i < 13; ++i) {
    if (rates[i] == sampleRate) index = i;
  }
  // The length field counts the header too and is split over three bytes. A payload of 200 gives
  // 207: the top two bits are 0, the middle byte is 25 and the low three bits are 7, as 25 * 8 + 7
  // = 207.
  std::size_t length = payload + 7;
  std::string h(7, '\0');
  h[0] = char(0xFF);
  // The rest of the sync word, then MPEG-4, layer 0 and no checksum; without a checksum the header
  // is 7 bytes long.
  h[1] = char(0xF1);
  h[2] = char((1 << 6) | (index << 2) | ((channels >> 2) & 1));
  h[3] = char(((channels & 3) << 6) | ((length >> 11) & 3));
  h[4] = char((length >> 3) & 0xFF);
  h[5] = char(((length & 7) << 5) | 0x1F);
  h[6] = char(0xFC);
  return h;
}

}  // namespace

std::vector<float> MediaLibrary::synthesize(const std::string& stem, double seconds, int sampleRate) {
  std::uint32_t h = hashOf(stem);
  // Three tones of a chord drawn from the stem, each with its own gentle tremolo.
  const double root = 196.0 * std::pow(2.0, double(h % 12) / 12.0);
  // The middle tone is a major or a minor third, chosen by one bit of the hash, and the last is a
  // fifth. The root lies 0 to 11 semitones above 196 Hz.
  const double ratios[3] = {1.0, (h >> 4) % 2 ? 1.25 : 1.2, 1.5};
  std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate) * 2);
  const std::size_t frames = out.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    double t = double(i) / sampleRate;
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      // Swings between 0.5 and 1.0, at 0.5, 0.8 and 1.1 Hz for the three tones.
      double tremolo = 0.75 + 0.25 * std::sin(2 * std::numbers::pi * (0.5 + k * 0.3) * t);
      v += 0.18 * tremolo * std::sin(2 * std::numbers::pi * root * ratios[k] * t);
    }
    // Fades over 50 ms at both ends to avoid clicks: at t = 0.01 the factor is 0.2.
    double fade = std::min({1.0, t / 0.05, (seconds - t) / 0.05});
    v *= std::max(0.0, fade);
    // Moves between 0.2 and 0.8 once in four seconds. The three tones peak at 0.54 together and a
    // channel gets at most 1.6 times that, 0.864, so the samples stay below full scale.
    double pan = 0.5 + 0.3 * std::sin(2 * std::numbers::pi * 0.25 * t);
    out[i * 2] = float(v * (1.0 - pan) * 2);
    out[i * 2 + 1] = float(v * pan * 2);
  }
  return out;
}

MediaLibrary::Rgb MediaLibrary::clipPixel(int frame, int x, int y, int width, int height) {
  if (y < height / 2) {
    // The counter: cells with a black margin, so that neighbours never blur into each other.
    const int cell = width / kCounterBits;
    // Pixels left over at the right edge join the last cell, and the lower bound of 1 avoids a
    // division by zero when the picture is narrower than the number of bits.
    const int index = std::min(x / std::max(1, cell), kCounterBits - 1);
    const int inX = x - index * cell;
    const bool margin = inX < cell / 6 || inX > cell - cell / 6 || y < height / 12 || y > height / 2 - height / 12;
    // The highest bit is at the left. Frame 5, binary 101, lights the last cell and the third from
    // the end.
    const int bit = kCounterBits - 1 - index;
    const bool on = !margin && ((frame >> bit) & 1) != 0;
    const std::uint8_t v = on ? 255 : 0;
    return {v, v, v};
  }
  const int barWidth = std::max(1, width / 10);
  // The bar crosses the picture in 60 frames: at width 640, frame 15 puts it at 160.
  const int barStart = (frame * width / 60) % width;
  // Adding the width lets the bar wrap round the right edge. At width 640, frame 58 starts it at
  // 618, so x = 10 has offset 32 and is inside the 64 pixel bar.
  const int offset = (x - barStart + width) % width;
  if (offset < barWidth) return {230, 20, 20};
  // The background turns through green and blue as the frames go by.
  const double phase = double(frame % 90) / 90.0;
  // Frame 0 of the cycle has green 60 and blue 210; at frame 45 both are 135.
  return {20, static_cast<std::uint8_t>(60 + 150 * phase), static_cast<std::uint8_t>(210 - 150 * phase)};
}

// The stem shapes only the sound; the pictures depend on the frame number and the size.
std::string MediaLibrary::encodeClip(const std::string& stem, double seconds, int width, int height,
                                     const char* container, bool picturesLast) {
  PictureEncoder pictures(width, height, std::strcmp(container, "mpegts") != 0);
  Encoder sound("aac", AV_CODEC_ID_AAC, kSampleRate, 2, kDefaultAacKbps);
  const int frames = static_cast<int>(std::lround(seconds * kClipFramesPerSecond));
  return muxClip(container, pictures, frames, sound, synthesize(stem, seconds, kSampleRate), kSampleRate,
                 picturesLast);
}

// sampleRate describes the input; the encoder's own rate and channel count follow from kbps.
std::string MediaLibrary::encodeMp3(const std::vector<float>& stereo, int sampleRate, int kbps) {
  Encoder encoder("libmp3lame", AV_CODEC_ID_MP3, rateFor(kbps), channelsFor(kbps), kbps);
  return mux("mp3", encoder, stereo, sampleRate);
}

std::string MediaLibrary::encodeMp4(const std::vector<float>& stereo, int sampleRate, int kbps) {
  Encoder encoder("aac", AV_CODEC_ID_AAC, rateFor(std::max(kbps, 32)), channelsFor(kbps), kbps);
  return mux("mp4", encoder, stereo, sampleRate);
}

std::vector<std::pair<std::string, double>> MediaLibrary::encodeSegments(const std::vector<float>& stereo,
                                                                         int sampleRate, bool aac,
                                                                         double segmentSeconds) {
  const int kbps = aac ? kDefaultAacKbps : kDefaultMp3Kbps;
  // One session runs across all segments, so the encoder's state carries over the cuts and the
  // segments join up when played in order.
  Encoder encoder(aac ? "aac" : "libmp3lame", aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP3, kSampleRate, 2, kbps);
  const int frameSize = encoder.context()->frame_size > 0 ? encoder.context()->frame_size : 1152;
  // Segments hold whole codec frames, rounded up. For 4 seconds of AAC at 1024 samples a frame,
  // 172.27 becomes 173 frames, or about 4.017 seconds.
  const auto framesPerSegment = static_cast<int>(std::ceil(segmentSeconds * kSampleRate / frameSize));
  std::vector<std::pair<std::string, double>> segments;
  int inSegment = 0;
  encoder.encode(stereo, sampleRate, [&](AVPacket* packet) {
    if (segments.empty() || inSegment == framesPerSegment) {
      segments.emplace_back(std::string(), 0.0);
      inSegment = 0;
    }
    // AAC packets from the encoder have no framing of their own, so each gets a header; MP3 frames
    // already start with one.
    if (aac) segments.back().first += adtsHeader(kSampleRate, 2, static_cast<std::size_t>(packet->size));
    segments.back().first.append(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
    segments.back().second += double(frameSize) / kSampleRate;
    ++inSegment;
  });
  return segments;
}

void MediaLibrary::setStems(std::set<std::string> stems, std::set<std::string> videoStems) {
  std::lock_guard lock(mutex_);
  stems_ = std::move(stems);
  videoStems_ = std::move(videoStems);
  // Cached answers may belong to stems that are now gone. The process-wide clips stay, as their
  // content does not depend on these sets.
  cache_.clear();
  segments_.clear();
}

// The caller must hold mutex_, as file() does around make(). The reference points into segments_
// and is lost when setStems() clears it.
const std::vector<std::pair<std::string, double>>& MediaLibrary::segmentsOf(const std::string& stem, bool aac) {
  std::string key = aac ? stem + kAacTag : stem;
  auto it = segments_.find(key);
  if (it == segments_.end()) {
    it = segments_.emplace(key, encodeSegments(synthesize(stem, kPieceSeconds, kSampleRate), kSampleRate, aac,
                                               kSegmentSeconds)).first;
  }
  return it->second;
}

std::optional<MediaFile> MediaLibrary::file(const std::string& name, const std::string& baseUrl) {
  // Held while the file is made, so a second request for the same name waits and then finds it in
  // the cache.
  std::lock_guard lock(mutex_);
  auto it = cache_.find(name);
  if (it != cache_.end()) return it->second;
  auto made = make(name, baseUrl);
  // Only files that exist are cached, so requests for unknown names do not make the map grow.
  if (made) cache_[name] = *made;
  return made;
}

std::optional<MediaFile> MediaLibrary::make(const std::string& name, const std::string& baseUrl) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string base = name.substr(0, dot);
  std::string ext = name.substr(dot + 1);

  // Video: the clip, its HLS variant and that variant's segments.
  if (ext == "mp4" && videoStems_.count(base)) return MediaFile{"video/mp4", clipOf(base, "mp4")};
  if (ext == "m3u8" && endsWith(base, kTransportTag)) {
    const std::string stem = base.substr(0, base.size() - std::strlen(kTransportTag));
    if (!videoStems_.count(stem)) return std::nullopt;
    const auto segments = clipSegments(stem);
    std::size_t total = 0;
    for (const auto& s : segments) total += s.size();
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" +
                       std::to_string(int(std::ceil(kClipSeconds / kClipSegments)) + 1) + "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (std::size_t i = 0; i < segments.size(); ++i) {
      char duration[32];
      // The cuts are made by size, so each duration is estimated as the segment's share of the
      // bytes; together they add up to kClipSeconds, apart from rounding.
      std::snprintf(duration, sizeof duration, "%.6f", kClipSeconds * double(segments[i].size()) / double(total));
      text += std::string("#EXTINF:") + duration + ",\n" + baseUrl + "/media/" + base + kSegmentTag + std::to_string(i) +
              ".ts\n";
    }
    text += "#EXT-X-ENDLIST\n";
    return MediaFile{"application/vnd.apple.mpegurl", text};
  }
  if (ext == "ts") {
    const auto seg = base.rfind(kSegmentTag);
    // For "abc-ts-seg2.ts" the index is 2, the owner "abc-ts" and the stem "abc". The digits are
    // checked before std::stoul sees them.
    if (seg == std::string::npos || !allDigits(base.substr(seg + 4))) return std::nullopt;
    const std::string owner = base.substr(0, seg);
    if (!endsWith(owner, kTransportTag)) return std::nullopt;
    const std::string stem = owner.substr(0, owner.size() - std::strlen(kTransportTag));
    if (!videoStems_.count(stem)) return std::nullopt;
    const auto segments = clipSegments(stem);
    const std::size_t index = std::stoul(base.substr(seg + 4));
    if (index >= segments.size()) return std::nullopt;
    return MediaFile{"video/mp2t", segments[index]};
  }

  if (ext == "m3u8") {
    // "abc-aac.m3u8" lists the AAC segments of "abc", and "abc.m3u8" its MP3 segments.
    bool aac = endsWith(base, kAacTag);
    std::string stem = aac ? base.substr(0, base.size() - std::strlen(kAacTag)) : base;
    if (!stems_.count(stem)) return std::nullopt;
    const auto& segments = segmentsOf(stem, aac);
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(int(std::ceil(kSegmentSeconds))) +
                       "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (std::size_t i = 0; i < segments.size(); ++i) {
      char duration[32];
      std::snprintf(duration, sizeof duration, "%.6f", segments[i].second);
      text += std::string("#EXTINF:") + duration + ",\n" + baseUrl + "/media/" + base + kSegmentTag +
              std::to_string(i) + (aac ? ".aac" : ".mp3") + "\n";
    }
    text += "#EXT-X-ENDLIST\n";
    return MediaFile{"application/vnd.apple.mpegurl", text};
  }

  // A segment of a playlist.
  if (auto seg = base.rfind(kSegmentTag); seg != std::string::npos && allDigits(base.substr(seg + 4))) {
    std::string owner = base.substr(0, seg);
    bool aac = ext == "aac";
    // Tag and extension must agree: "abc-aac-seg0.aac" and "abc-seg0.mp3" can exist, but
    // "abc-seg0.aac" cannot.
    if (aac != endsWith(owner, kAacTag) || (ext != "aac" && ext != "mp3")) return std::nullopt;
    std::string stem = aac ? owner.substr(0, owner.size() - std::strlen(kAacTag)) : owner;
    if (!stems_.count(stem)) return std::nullopt;
    const auto& segments = segmentsOf(stem, aac);
    std::size_t index = std::stoul(base.substr(seg + 4));
    if (index >= segments.size()) return std::nullopt;
    return MediaFile{aac ? "audio/aac" : "audio/mpeg", segments[index].first};
  }

  if (ext != "mp3" && ext != "mp4" && ext != "m4a") return std::nullopt;
  std::string stem = base;
  int kbps = ext == "mp3" ? kDefaultMp3Kbps : kDefaultAacKbps;
  // A suffix such as "_64" in "abc_64.mp3" sets the bitrate. The whole name is looked up first, so
  // a known stem that itself ends in an underscore and digits is not split.
  if (auto underscore = base.rfind('_'); !stems_.count(base) && underscore != std::string::npos &&
                                         allDigits(base.substr(underscore + 1))) {
    stem = base.substr(0, underscore);
    kbps = std::stoi(base.substr(underscore + 1));
    if (kbps < 8 || kbps > 320) return std::nullopt;
  }
  if (!stems_.count(stem)) return std::nullopt;
  auto samples = synthesize(stem, kPieceSeconds, kSampleRate);
  if (ext == "mp3") return MediaFile{"audio/mpeg", encodeMp3(samples, kSampleRate, kbps)};
  // Both extensions get the same MPEG-4 container with sound only; just the content type differs.
  return MediaFile{ext == "m4a" ? "audio/mp4" : "video/mp4", encodeMp4(samples, kSampleRate, kbps)};
}

}  // namespace melvo::localservice
