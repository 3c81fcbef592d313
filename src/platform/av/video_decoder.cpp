#include "platform/av/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>

namespace melvo::platform {

namespace {

// Pictures larger than this on either side are not made (a damaged header's size).
constexpr int kLargestConvertedSide = 8192;

int evenAtLeastTwo(double v) {
  const int n = static_cast<int>(std::lround(v / 2)) * 2;
  return std::clamp(n, 2, kLargestConvertedSide);
}

}  // namespace

std::unique_ptr<VideoDecoder> VideoDecoder::open(const AVCodecParameters* parameters, double timeBase,
                                                 std::int64_t startTicks, std::string* why) {
  const AVCodec* codec = parameters ? avcodec_find_decoder(parameters->codec_id) : nullptr;
  if (!codec) {
    *why = "no decoder for the video codec";
    return nullptr;
  }
  if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kLargestConvertedSide ||
      parameters->height > kLargestConvertedSide) {
    *why = "the video has no usable size";
    return nullptr;
  }
  auto d = std::unique_ptr<VideoDecoder>(new VideoDecoder());
  d->codec_ = avcodec_alloc_context3(codec);
  d->frame_ = av_frame_alloc();
  d->view_ = av_frame_alloc();
  d->shown_ = av_frame_alloc();
  if (!d->codec_ || !d->frame_ || !d->view_ || !d->shown_ || avcodec_parameters_to_context(d->codec_, parameters) < 0) {
    *why = "out of memory";
    return nullptr;
  }
  // One thread per picture thread is enough at phone sizes and keeps the sound's core free.
  d->codec_->thread_count = 2;
  if (avcodec_open2(d->codec_, codec, nullptr) < 0) {
    *why = "the video decoder cannot be opened";
    return nullptr;
  }
  d->timeBase_ = timeBase;
  d->startTicks_ = startTicks;
  const AVRational sar = parameters->sample_aspect_ratio;
  const double pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
  d->aspect_ = double(parameters->width) * pixelAspect / double(parameters->height);
  return d;
}

VideoDecoder::~VideoDecoder() {
  if (sws_) sws_freeContext(sws_);
  if (frame_) av_frame_free(&frame_);
  if (view_) av_frame_free(&view_);
  if (shown_) av_frame_free(&shown_);
  if (codec_) avcodec_free_context(&codec_);
}

int VideoDecoder::width() const { return codec_->width; }
int VideoDecoder::height() const { return codec_->height; }

bool VideoDecoder::send(const AVPacket* packet) {
  const int r = avcodec_send_packet(codec_, packet);
  return r >= 0 || r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

std::optional<double> VideoDecoder::receive() {
  av_frame_unref(frame_);
  if (avcodec_receive_frame(codec_, frame_) != 0) return std::nullopt;
  const std::int64_t ts = frame_->best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) return NAN;
  return double(ts - startTicks_) * timeBase_;
}

VideoDecoder::Conversion VideoDecoder::conversionFor(const VideoOutput::Box& box, double aspect, int videoWidth,
                                                     int videoHeight) {
  if (box.width <= 0 || box.height <= 0) return {kWholeVideo, evenAtLeastTwo(videoWidth), evenAtLeastTwo(videoHeight)};
  const Rect area{0, 0, CGFloat(box.width), CGFloat(box.height)};
  const Rect placed = videoRectIn(area, aspect, box.gravity);
  // Filling the box, the picture reaches past it: only the part inside is ever seen.
  const Rect seen = placed.intersection(area);
  if (seen.isEmpty() || placed.isEmpty()) return {kWholeVideo, evenAtLeastTwo(videoWidth), evenAtLeastTwo(videoHeight)};
  const Rect shows{(seen.minX() - placed.minX()) / placed.width(), (seen.minY() - placed.minY()) / placed.height(),
                   seen.width() / placed.width(), seen.height() / placed.height()};
  // A layer drawn larger than the screen (zoomed) gets no more pixels than the screen has,
  // either way up (a layer turned for landscape).
  double scale = 1;
  if (box.mostWidth > 0 && box.mostHeight > 0) {
    const double longest = std::max(box.mostWidth, box.mostHeight);
    scale = std::min({scale, longest / seen.width(), longest / seen.height(),
                      std::sqrt(double(box.mostWidth) * box.mostHeight / (double(seen.width()) * seen.height()))});
  }
  if (scale >= 1) return {shows, evenAtLeastTwo(seen.width()), evenAtLeastTwo(seen.height())};
  // Rounded down, so that the limit holds.
  const auto evenBelow = [](double v) { return std::clamp(static_cast<int>(v / 2) * 2, 2, kLargestConvertedSide); };
  return {shows, evenBelow(seen.width() * scale), evenBelow(seen.height() * scale)};
}

ImagePtr VideoDecoder::convert(const VideoOutput::Box& box, Rect* shows) {
  ImagePtr image = convertFrom(frame_, box, shows);
  // Kept (a reference, no copy), so that a held picture can be made again for another box.
  av_frame_unref(shown_);
  if (image && av_frame_ref(shown_, frame_) < 0) av_frame_unref(shown_);
  return image;
}

ImagePtr VideoDecoder::convertShownAgain(const VideoOutput::Box& box, Rect* shows) {
  if (!shown_->buf[0]) return nullptr;
  return convertFrom(shown_, box, shows);
}

bool VideoDecoder::hasShown() const { return shown_->buf[0] != nullptr; }

ImagePtr VideoDecoder::convertFrom(const AVFrame* source, const VideoOutput::Box& box, Rect* shows) {
  if (source->width <= 0 || source->height <= 0 || source->format < 0) return nullptr;
  const int fullWidth = source->width;
  const int fullHeight = source->height;
  const Conversion c = conversionFor(box, aspect_, fullWidth, fullHeight);
  // The part shown, in the picture's pixels: its edges on even pixels, so that subsampled
  // colour planes are cut at the same place. Cut on a reference, the picture stays whole.
  const auto even = [](double v) { return static_cast<int>(std::floor(v / 2)) * 2; };
  const int left = std::clamp(even(c.shows.minX() * fullWidth), 0, fullWidth - 2);
  const int top = std::clamp(even(c.shows.minY() * fullHeight), 0, fullHeight - 2);
  const int right = std::clamp(fullWidth - even(std::ceil(c.shows.maxX() * fullWidth) + 1), 0, fullWidth - left - 2);
  const int bottom = std::clamp(fullHeight - even(std::ceil(c.shows.maxY() * fullHeight) + 1), 0, fullHeight - top - 2);
  av_frame_unref(view_);
  if (av_frame_ref(view_, source) < 0) return nullptr;
  view_->crop_left = static_cast<std::size_t>(left);
  view_->crop_top = static_cast<std::size_t>(top);
  view_->crop_right = static_cast<std::size_t>(right);
  view_->crop_bottom = static_cast<std::size_t>(bottom);
  if (av_frame_apply_cropping(view_, AV_FRAME_CROP_UNALIGNED) < 0) return nullptr;
  const int w = c.width;
  const int h = c.height;
  sws_ = sws_getCachedContext(sws_, view_->width, view_->height, static_cast<AVPixelFormat>(view_->format), w, h,
                              AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return nullptr;
  std::shared_ptr<Image::Pixels> pixels = freeBuffer(w, h);
  std::uint8_t* dst[4] = {pixels->rgba.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {w * 4, 0, 0, 0};
  const int made = sws_scale(sws_, view_->data, view_->linesize, 0, view_->height, dst, dstStride);
  const Rect part{CGFloat(double(left) / fullWidth), CGFloat(double(top) / fullHeight),
                  CGFloat(double(view_->width) / fullWidth), CGFloat(double(view_->height) / fullHeight)};
  av_frame_unref(view_);
  if (made != h) return nullptr;
  if (shows) *shows = part;
  return Image::makeSharing(std::move(pixels));
}

std::shared_ptr<Image::Pixels> VideoDecoder::freeBuffer(int width, int height) {
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  // The one not made last first: the last is usually still on show. Only this decoder holds a
  // free one: no image shows it, and none can come to (images are made here).
  const int first = 1 - lastBuffer_;
  int chosen = -1;
  for (int i : {first, lastBuffer_}) {
    if (buffers_[i] && buffers_[i].use_count() == 1) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    // Both still held (the layer drawing a picture, a reader of the output): they stay with
    // their holders, and the pictures go on in a buffer of their own.
    chosen = first;
    buffers_[chosen] = std::make_shared<Image::Pixels>();
  } else {
    // The last holder's reads of the pixels end before they are written again.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  lastBuffer_ = chosen;
  auto& buffer = buffers_[chosen];
  buffer->width = width;
  buffer->height = height;
  buffer->rgba.resize(bytes);
  return buffer;
}

void VideoDecoder::flush() {
  avcodec_flush_buffers(codec_);
  av_frame_unref(frame_);
  av_frame_unref(shown_);
}

}  // namespace melvo::platform
