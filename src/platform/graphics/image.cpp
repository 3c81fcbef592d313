/*
 * Builds images over shared pixel buffers and derives variants of them. The factories all end in
 * makeSharing, which checks buffer and scale and hands out the serial number. The variant methods
 * copy the Image object, so buffer pointer, serial and other settings carry over without copying
 * pixels, and the copy is changed only before it is returned as const.
 */
#include "platform/graphics/image.h"

#include <atomic>
#include <cmath>

namespace melvo::platform {

ImagePtr Image::make(Pixels pixels, float scale) {
  return makeSharing(std::make_shared<const Pixels>(std::move(pixels)), scale);
}

ImagePtr Image::makeSharing(std::shared_ptr<const Pixels> pixels, float scale) {
  // Written as !(scale > 0) so that NaN fails as well. Zero width or height passes, provided the
  // buffer is empty.
  if (!pixels || pixels->width < 0 || pixels->height < 0 || !(scale > 0) || !std::isfinite(scale)) return nullptr;
  // Widened before multiplying: 40000 x 40000 x 4 does not fit in a 32-bit int.
  if (pixels->rgba.size() != static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height) * 4) {
    return nullptr;
  }
  static std::atomic<std::uint64_t> lastPixelsSerial{0};
  auto img = std::shared_ptr<Image>(new Image());
  img->pixels_ = std::move(pixels);
  // fetch_add returns the previous value, so numbering starts at 1 and 0 stays the unset default.
  // Relaxed order is enough, as only uniqueness matters.
  img->pixelsSerial_ = lastPixelsSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  img->scale_ = scale;
  return img;
}

ImagePtr Image::blank(int w, int h, float scale) {
  // Checked before the casts below, which would turn a negative int into a huge size.
  if (w < 0 || h < 0) return nullptr;
  Pixels p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  return make(std::move(p), scale);
}

ImagePtr Image::filled(int w, int h, const Color& color, float scale) {
  if (w < 0 || h < 0) return nullptr;
  Pixels p;
  p.width = w;
  p.height = h;
  uint8_t px[4];
  color.toRGBA8(px);
  p.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = px[0];
    p.rgba[i + 1] = px[1];
    p.rgba[i + 2] = px[2];
    p.rgba[i + 3] = px[3];
  }
  return make(std::move(p), scale);
}

Size Image::size() const {
  return {static_cast<float>(pixels_->width) / scale_, static_cast<float>(pixels_->height) / scale_};
}

Color Image::pixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixels_->width || y >= pixels_->height) return Color::rgb(0, 0, 0, 0);
  // In an image 10 pixels wide, x 3 and y 2 start at byte (2 * 10 + 3) * 4 = 92.
  const uint8_t* p = &pixels_->rgba[(static_cast<size_t>(y) * pixels_->width + x) * 4];
  return Color::rgb(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

ImagePtr Image::withRenderingMode(RenderingMode mode) const {
  auto img = std::shared_ptr<Image>(new Image(*this));
  img->renderingMode_ = mode;
  return img;
}

ImagePtr Image::withTintColor(const Color& color) const {
  auto img = std::shared_ptr<Image>(new Image(*this));
  img->tintColor_ = color;
  // A later withRenderingMode replaces this mode but keeps the tint.
  img->renderingMode_ = RenderingMode::AlwaysTemplate;
  return img;
}

ImagePtr Image::withScale(float scale) const {
  if (!(scale > 0) || !std::isfinite(scale)) return nullptr;
  auto img = std::shared_ptr<Image>(new Image(*this));
  img->scale_ = scale;
  return img;
}

ImagePtr Image::resizableWithCapInsets(const EdgeInsets& insets) const {
  auto img = std::shared_ptr<Image>(new Image(*this));
  img->capInsets_ = insets;
  return img;
}

ImagePtr Image::withOrientation(ImageOrientation o) const {
  auto img = std::shared_ptr<Image>(new Image(*this));
  img->orientation_ = o;
  return img;
}

ImagePtr Image::withName(std::string name, bool placeholder) const {
  auto img = std::shared_ptr<Image>(new Image(*this));
  img->name_ = std::move(name);
  img->placeholder_ = placeholder;
  return img;
}

bool Image::samePixels(const Image& o) const {
  // Variants share one buffer, so the pointer test spares them the byte comparison. Dimensions are
  // compared too, because 2x3 and 3x2 buffers have equal lengths.
  return scale_ == o.scale_ && (pixels_ == o.pixels_ || (pixels_->width == o.pixels_->width &&
                                                         pixels_->height == o.pixels_->height &&
                                                         pixels_->rgba == o.pixels_->rgba));
}

}  // namespace melvo::platform
