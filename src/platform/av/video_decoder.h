#pragma once
// One video stream's decoder and the conversion of its pictures to RGBA at the size they are
// drawn at (libavcodec, libswscale). The decoding backend's picture thread uses it; the
// benchmark of video decoding measures it. Not thread-safe: one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // The picture last received as RGBA, fitted into the box (pixels) under its gravity; the
  // video's own size when the box is empty. nullptr when the conversion fails.
  ImagePtr convert(const VideoOutput::Box& box);
  // Display width / height (the sample aspect counted).
  double aspect() const { return aspect_; }
  int width() const;
  int height() const;
  // Drops what the decoder holds (after a seek).
  void flush();

  // The pixel size a picture of `aspect` is converted to for the box (even sizes, at least 2).
  static std::pair<int, int> convertedSize(const VideoOutput::Box& box, double aspect, int videoWidth,
                                           int videoHeight);

 private:
  VideoDecoder() = default;
  // A pixel buffer of the size that no image holds any more (or a new one).
  std::shared_ptr<Image::Pixels> freeBuffer(int width, int height);

  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  double timeBase_ = 0;
  std::int64_t startTicks_ = 0;
  double aspect_ = 1;
  // The buffers of the last pictures made: reused once their images are let go, so that a
  // picture costs neither a fresh allocation nor the pages it touches for the first time.
  std::vector<std::shared_ptr<Image::Pixels>> buffers_;
  std::size_t replacedNext_ = 0;
};

}  // namespace melvo::platform
