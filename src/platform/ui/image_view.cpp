#include "platform/ui/image_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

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
  prepareScaledPicture();
}

void ImageView::setHighlightedImage(ImagePtr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
  prepareScaledPicture();
}

void ImageView::layoutSubviews() {
  View::layoutSubviews();
  prepareScaledPicture();
}

void ImageView::didMoveToWindow() {
  View::didMoveToWindow();
  prepareScaledPicture();
}

namespace {

// Below this many pixels a picture is scaled in its frame: the worker's round trip costs more.
constexpr int kLeastPreparedPixels = 64 * 64;

struct ScalingUnderWay {
  std::uint64_t serial = 0;
  int width = 0, height = 0;
  bool operator==(const ScalingUnderWay&) const = default;
};

// A World's scaling of pictures ahead. One worker scales them in turn: a screen of artwork
// arriving at once (home refreshed) takes one core from the frames, not every core of the pool.
// `underWay`: the pictures being scaled (main loop only), so a view laid out again before its
// picture comes back asks no second scaling.
struct PictureScaling {
  std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("melvo.picture.scale");
  std::vector<ScalingUnderWay> underWay;
};

// False while nothing of the view's picture can show: the view or one around it hidden or fully
// transparent, or a template painted in a clear tint (a button's unused decoration). Such a
// picture is not scaled ahead; it is asked for again when the view is laid out, gets a picture or
// joins a window once it can show (a frame that draws it first scales it itself, as always).
bool canShowPicture(const ImageView& view, const Image& image) {
  // Template pixels keep only their alpha, painted in a clear colour: nothing at all.
  const Color ink = image.tintColor() ? *image.tintColor() : view.tintColor();
  if (image.renderingMode() == RenderingMode::AlwaysTemplate && ink.alpha() <= 0) return false;
  for (const View* v = &view; v; v = v->superviewPtr()) {
    if (v->isHidden() || v->alpha() <= 0) return false;
  }
  return true;
}

}  // namespace

ImageView::WantedPicture ImageView::wantedPicture() const { return wantedPicture(displayedImage()); }

ImageView::WantedPicture ImageView::wantedPicture(ImagePtr image) const {
  if (!World::exists() || !image || image->isEmpty() || !canShowPicture(*this, *image)) return {};
  const std::shared_ptr<Window> shownIn = window();
  if (!shownIn) return {};
  // The pixels the frame draws it on: its rectangle in the window, its edges on the nearest
  // device pixels, as the drawing places them.
  const Rect at = convertRectTo(contentModeRect(contentMode(), bounds(), image->size()), shownIn.get());
  const CGFloat scale = Screen::main().scale();
  const auto across = [scale](CGFloat from, CGFloat to) {
    return static_cast<double>(nearestPixelEdge(to, scale)) - static_cast<double>(nearestPixelEdge(from, scale));
  };
  const double wide = across(at.minX(), at.maxX()), high = across(at.minY(), at.maxY());
  // Past the longest side kept nothing is made; checked before rounding, so that a vast frame
  // (a huge rectangle under a large transform) neither overflows nor wraps into a small size.
  constexpr double kMost = ScaledPicture::kMostSide + 0.5;
  if (!(wide > 0 && wide < kMost && high > 0 && high < kMost)) return {};
  const int w = static_cast<int>(std::lround(wide)), h = static_cast<int>(std::lround(high));
  if (w <= 0 || h <= 0 || w * h < kLeastPreparedPixels || !ScaledPicture::worthMaking(*image, w, h)) return {};
  // Moved by a fraction of a pixel, an extent of 200.5 pixels takes 200 or 201 of them.
  const auto other = [scale](int drawn, double extent) {
    const double pixels = extent * static_cast<double>(scale);
    const double below = std::floor(pixels), above = std::ceil(pixels);
    if (above - pixels < 1e-3 || pixels - below < 1e-3) return 0;  // whole pixels: one size wherever it lies
    const int size = static_cast<int>(drawn == static_cast<int>(below) ? above : below);
    return size > 0 ? size : 0;
  };
  WantedPicture wanted{std::move(image), w, h};
  wanted.otherWidth = other(w, static_cast<double>(at.width()));
  wanted.otherHeight = other(h, static_cast<double>(at.height()));
  return wanted;
}

namespace {

struct PixelSize {
  int width = 0, height = 0;
};

// The sizes of the wanted picture worth making that are not kept yet: the one it takes now
// first, then those it takes moved by a fraction of a pixel along one axis.
std::vector<PixelSize> sizesToMake(const Image& image, int width, int height, int otherWidth, int otherHeight) {
  std::vector<PixelSize> sizes;
  for (const PixelSize size : {PixelSize{width, height}, PixelSize{otherWidth, height}, PixelSize{width, otherHeight}}) {
    if (size.width <= 0 || size.height <= 0 || !ScaledPicture::worthMaking(image, size.width, size.height)) continue;
    if (!ScaledPicture::isKept(image, size.width, size.height)) sizes.push_back(size);
  }
  return sizes;
}

// Scales the picture to the sizes on the World's worker, then, on the main loop, keeps those the
// view still takes for the picture it shows then (`wanted` answers it; nothing: the view is gone)
// and runs `then`.
template <class Wanted, class Then>
void scaleOnWorker(ImagePtr image, std::vector<PixelSize> sizes, const ScalingUnderWay& note, Wanted wanted,
                   Then then) {
  PictureScaling& scaling = World::current().service<PictureScaling>();
  scaling.underWay.push_back(note);
  scaling.queue->async([image = std::move(image), sizes = std::move(sizes), note, wanted, then] {
    auto made = std::make_shared<std::vector<ScaledPicture>>();
    for (const PixelSize& size : sizes) made->push_back(ScaledPicture::make(image, size.width, size.height));
    if (!World::exists()) return;
    DispatchQueue::main().async([made, note, image, wanted, then] {
      if (!World::exists() || !World::current().hasService<PictureScaling>()) return;
      auto& underWay = World::current().service<PictureScaling>().underWay;
      underWay.erase(std::remove(underWay.begin(), underWay.end(), note), underWay.end());
      const auto now = wanted();
      const auto takes = [&now](const ScaledPicture& p) {
        const bool width = p.width() == now->width || p.width() == now->otherWidth;
        const bool height = p.height() == now->height || p.height() == now->otherHeight;
        return width && height && (p.width() == now->width || p.height() == now->height);
      };
      for (ScaledPicture& picture : *made) {
        if (!now || now->image != image || picture.empty() || !takes(picture)) continue;
        if (!ScaledPicture::isKept(*image, picture.width(), picture.height())) picture.keep();
      }
      then();
    });
  });
}

}  // namespace

void ImageView::prepareScaledPicture() const {
  WantedPicture wanted = wantedPicture();
  if (!wanted.image) return;
  std::vector<PixelSize> sizes =
      sizesToMake(*wanted.image, wanted.width, wanted.height, wanted.otherWidth, wanted.otherHeight);
  if (sizes.empty()) return;
  const ScalingUnderWay note{wanted.image->pixelsSerial(), wanted.width, wanted.height};
  // One size of a picture at a time: its result asks for the size the view has come to.
  const auto& underWay = World::current().service<PictureScaling>().underWay;
  const auto sameSerial = [&note](const ScalingUnderWay& u) { return u.serial == note.serial; };
  if (std::any_of(underWay.begin(), underWay.end(), sameSerial)) return;
  const std::weak_ptr<const ImageView> self = std::static_pointer_cast<const ImageView>(weak_from_this().lock());
  // Kept: the sizes the view still takes; then whatever it takes now and nobody keeps is asked for.
  scaleOnWorker(
      std::move(wanted.image), std::move(sizes), note,
      [self]() -> std::optional<WantedPicture> {
        const auto view = self.lock();
        if (!view) return std::nullopt;
        return view->wantedPicture();
      },
      [self] {
        if (const auto view = self.lock()) view->prepareScaledPicture();
      });
}

void ImageView::scalePictureAhead(const ImagePtr& image, std::function<void()> ready) const {
  WantedPicture wanted = highlighted_ && highlightedImage_ ? WantedPicture{} : wantedPicture(image);
  std::vector<PixelSize> sizes;
  if (wanted.image) sizes = sizesToMake(*wanted.image, wanted.width, wanted.height, wanted.otherWidth, wanted.otherHeight);
  if (sizes.empty()) {
    if (ready) ready();
    return;
  }
  const ScalingUnderWay note{wanted.image->pixelsSerial(), wanted.width, wanted.height};
  const std::weak_ptr<const ImageView> self = std::static_pointer_cast<const ImageView>(weak_from_this().lock());
  scaleOnWorker(
      std::move(wanted.image), std::move(sizes), note,
      [self, image]() -> std::optional<WantedPicture> {
        const auto view = self.lock();
        if (!view) return std::nullopt;
        return view->wantedPicture(image);
      },
      [ready = std::move(ready)] {
        if (ready) ready();
      });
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
