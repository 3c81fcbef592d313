#include "platform/ui/image_view.h"

#include <algorithm>

namespace melvo::platform {

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : View(Rect{{0, 0}, image ? image->size() : Size{}}) {
  setUserInteractionEnabled(false);
  image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
  image_ = std::move(image);
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void ImageView::setHighlightedImage(ImagePtr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

ImagePtr ImageView::displayedImage() const {
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

bool ImageView::rendersAsTemplate() const {
  auto image = displayedImage();
  return image && image->renderingMode() == RenderingMode::AlwaysTemplate;
}

Color ImageView::templateColor() const {
  auto image = displayedImage();
  if (image && image->tintColor()) return *image->tintColor();
  return tintColor();
}

Rect contentModeRect(ContentMode mode, const Rect& b, const Size& c) {
  float w = b.size.width, h = b.size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      if (c.width <= 0 || c.height <= 0) return b;
      float sx = w / c.width, sy = h / c.height;
      float s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      float cw = c.width * s, ch = c.height * s;
      return {b.origin.x + (w - cw) / 2, b.origin.y + (h - ch) / 2, cw, ch};
    }
    default:
      break;
  }
  float x = b.origin.x + (w - c.width) / 2, y = b.origin.y + (h - c.height) / 2;
  switch (mode) {
    case ContentMode::Top: y = b.origin.y; break;
    case ContentMode::Bottom: y = b.origin.y + h - c.height; break;
    case ContentMode::Left: x = b.origin.x; break;
    case ContentMode::Right: x = b.origin.x + w - c.width; break;
    case ContentMode::TopLeft: x = b.origin.x; y = b.origin.y; break;
    case ContentMode::TopRight: x = b.origin.x + w - c.width; y = b.origin.y; break;
    case ContentMode::BottomLeft: x = b.origin.x; y = b.origin.y + h - c.height; break;
    case ContentMode::BottomRight: x = b.origin.x + w - c.width; y = b.origin.y + h - c.height; break;
    default: break;
  }
  return {x, y, c.width, c.height};
}

Rect ImageView::imageRect() const {
  auto image = displayedImage();
  if (!image) return Rect::zero();
  return contentModeRect(contentMode(), bounds(), image->size());
}

Size ImageView::sizeThatFits(const Size&) const {
  auto image = displayedImage();
  return image ? image->size() : Size{0, 0};
}

Size ImageView::intrinsicContentSize() const {
  auto image = displayedImage();
  return image ? image->size() : Size{kNoIntrinsicMetric, kNoIntrinsicMetric};
}

std::string ImageView::descriptionDetails() const {
  auto image = displayedImage();
  if (!image) return "";
  return "image=" + (image->name().empty() ? std::string("(unnamed)") : image->name());
}

}  // namespace melvo::platform
