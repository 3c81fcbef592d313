#pragma once
// One video stream's decoder and the conversion of its pictures to RGBA at the size they are
// drawn at (libavcodec, libswscale): only the part of a picture the layer shows is converted,
// at most at the screen's pixels. The decoding backend's picture thread uses it; the benchmark
// of video decoding measures it. Not thread-safe: one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/av/video_output.h"

struct AVCodecParameters;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace melvo::platform {

class VideoDecoder {
 public:
  // The decoder of a stream with these parameters, whose timestamps count in `timeBase`
  // seconds from `startTicks`; nullptr when its codec cannot be decoded (`why` says so).
  static std::unique_ptr<VideoDecoder> open(const AVCodecParameters* parameters, double timeBase,
                                            std::int64_t startTicks, std::string* why);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Hands a packet to the decoder (nullptr: the end of the stream); false when it refused it.
  bool send(const AVPacket* packet);
  // Decodes the next picture; its media time in seconds, nothing when more input is needed.
  std::optional<double> receive();
  // The part of the picture last received that shows in the box (pixels) under its gravity,
  // as RGBA at the size it shows at (the whole picture at the video's own size when the box is
  // empty); `shows` receives which part it is. nullptr when the conversion fails.
  ImagePtr convert(const VideoOutput::Box& box, Rect* shows = nullptr);
  // The picture last converted, converted again for another box (the layer changed size while
  // the picture is held); nullptr when there is none.
  ImagePtr convertShownAgain(const VideoOutput::Box& box, Rect* shows);
  bool hasShown() const;
  // Display width / height (the sample aspect counted).
  double aspect() const { return aspect_; }
  int width() const;
  int height() const;
  // Drops what the decoder holds (after a seek).
  void flush();
  // The tick at which media time 0 is, for the pictures decoded from now on.
  void setStartTicks(std::int64_t ticks) { startTicks_ = ticks; }

  // What a picture of `aspect` becomes for the box: the part of the video that shows in it
  // (fractions of the video's width and height) and the pixel size it is converted to (even
  // sizes, at least 2, no larger than the box's screen limit).
  struct Conversion {
    Rect shows = kWholeVideo;
    int width = 0;
    int height = 0;
  };
  static Conversion conversionFor(const VideoOutput::Box& box, double aspect, int videoWidth, int videoHeight);

 private:
  VideoDecoder() = default;
  // A pixel buffer of the size that no image holds any more (or a new one).
  std::shared_ptr<Image::Pixels> freeBuffer(int width, int height);

  AVCodecContext* codec_ = nullptr;
  ImagePtr convertFrom(const AVFrame* source, const VideoOutput::Box& box, Rect* shows);

  AVFrame* frame_ = nullptr;
  AVFrame* view_ = nullptr;   // the part of a picture converted (a cut reference)
  AVFrame* shown_ = nullptr;  // the picture last converted (a reference)
  SwsContext* sws_ = nullptr;
  double timeBase_ = 0;
  std::int64_t startTicks_ = 0;
  double aspect_ = 1;
  // The buffers of the last two pictures made, each reused once its image is let go (the layer
  // that shows a player holds the picture it took until it takes the next, while the next is
  // made in the other), so that a picture costs neither a fresh allocation nor the pages it
  // touches for the first time.
  std::shared_ptr<Image::Pixels> buffers_[2];
  int lastBuffer_ = 0;
};

}  // namespace melvo::platform
