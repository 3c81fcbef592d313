/*
 * Makes and transforms pictures by handing the pixel work to the platform's image operations and
 * drawing contexts, while the code here settles sizes, scales and fallbacks. Both families of
 * resizeImage end in one shared rule, which the pixellated backdrop and the collage also go
 * through, so a change to it reaches them all. Resized pictures leave that rule at scale 1, which
 * lets later steps treat their size as a pixel count. Failures come back as nullptr or a blank
 * picture, so callers must test the result. A small per-thread cache of single-colour pixels is
 * the one thing kept between calls.
 */
#include "foundation_ui/image_processing.h"

#include <cmath>
#include <vector>

#include "foundation/value_guards.h"
#include "platform/device/device_info.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image_operations.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/screen.h"

namespace melvo {

namespace {

using platform::Image;
using platform::ImageOperations;
using platform::ImagePtr;
using platform::Size;

// The main screen's scale; 1 when there is no screen to ask.
float screenScale() {
  if (!platform::World::exists()) return 1.0f;
  const float scale = platform::Screen::main().scale();
  return scale > 0 ? scale : 1.0f;
}

// The shared part of the resize rules, for a size with neither side 0, at the screen's scale.
ImagePtr resizeTo(const ImagePtr& image, const Size& size, float scale) {
  // The height is never less than the width: 300 x 200 becomes 300 x 300, while 100 x 150 stays as
  // it is.
  const Size target{size.width, std::max(size.width, size.height)};
  // Written as a negated comparison so that a NaN side is refused along with zero and negative
  // ones.
  if (!(target.width > 0) || !(target.height > 0)) return nullptr;
  if (!image || image->isEmpty()) {
    // The blank is sized in pixels, rounded up, to match a real result: 50 x 50 at scale 3 gives
    // 150 x 150 at scale 1.
    const int w = static_cast<int>(std::ceil(target.width * scale));
    const int h = static_cast<int>(std::ceil(target.height * scale));
    return Image::blank(w, h, 1.0f);
  }
  ImagePtr out = ImageOperations::resize(*image, target, scale, platform::InterpolationQuality::High);
  return out ? out->withScale(1.0f) : nullptr;
}

bool isLargePhone() {
  if (!platform::World::exists()) return false;
  auto& world = platform::World::current();
  if (world.service<platform::DeviceInfo>().idiom() != platform::UserInterfaceIdiom::Phone) return false;
  const double height = platform::Screen::main().bounds().size.height;
  // The match is exact, so a height that is not listed, even a greater one, counts as not large.
  return height == 736 || height == 812 || height == 896;
}

// Blocks the calling thread until the loader answers. An empty URL gives nullptr without asking
// the loader.
ImagePtr fetchSynchronously(const std::string& url) {
  if (url.empty() || !platform::World::exists()) return nullptr;
  return platform::ImageLoader::shared().loadImageSynchronously(url);
}

// A null cell is fine, since dynamic_cast of a null pointer gives null. The picture is whatever
// the view holds at this moment, so a cell whose artwork is still loading gives its placeholder.
ImagePtr pictureOf(const platform::View* cell, ArtworkCell::Kind kind) {
  const auto* artwork = dynamic_cast<const ArtworkCell*>(cell);
  if (artwork == nullptr || artwork->artworkCellKind() != kind) return nullptr;
  auto imageView = artwork->artworkImageView();
  return imageView ? imageView->image() : nullptr;
}

}  // namespace

// ---- settings and helpers ----

float ImageProcessing::effectiveBlurRadius(float radius) {
  // The cap makes a step rather than a ceiling: on a large phone 47 stays 47, but 48 and 60 both
  // become 34.
  if (isLargePhone() && radius >= kHeavyBlurThreshold) return kLargePhoneBlurRadius;
  return radius;
}

std::string ImageProcessing::appLogoURL() {
  if (!platform::World::exists()) return "";
  return platform::Configuration::current().string(kAppLogoUrlSetting);
}

// ---- solid colours ----

ImagePtr Util::imageFromColor(const platform::Color& color) { return Image::filled(1, 1, color, 1.0f); }

ImagePtr Util_n::imageFromColor(const platform::Color& color, const platform::Rect& atSize) {
  const Size size = atSize.size;
  platform::DrawingContext context(size, false, 1.0f);
  if (!context.isValid()) return nullptr;
  // The canvas has the rectangle's size but the fill keeps its origin, so a rectangle at (5, 0)
  // leaves the first five columns unpainted.
  context.fillRect(atSize, color);
  return context.image();
}

ImagePtr Util_n::imageFromColor(const platform::Color& color) {
  // Every play button and tinted control asks for one of a handful of colours, each time it is
  // made: the drawn pixel is kept per colour (images are immutable, so sharing one is safe).
  struct Kept {
    platform::Color color;
    ImagePtr image;
  };
  constexpr std::size_t kKeptColours = 16;
  // One list per thread, so no lock is needed; each thread fills its own.
  thread_local std::vector<Kept> kept;
  for (const Kept& k : kept) {
    if (k.color == color) return k.image;
  }
  ImagePtr image = imageFromColor(color, {0, 0, 1, 1});
  // A failed drawing is not kept, so the next request for the colour tries again.
  if (!image) return image;
  // The entry added first goes, however recently it was used, because a hit does not reorder the
  // list.
  if (kept.size() == kKeptColours) kept.erase(kept.begin());
  kept.push_back({color, image});
  return image;
}

// ---- resizing ----

ImagePtr Util::resizeImage(const ImagePtr& image, const Size& size) {
  // This test comes before any look at the image, so a null image with a zero side gives nullptr
  // and not a blank.
  if (size.width == 0 || size.height == 0) return image;
  return resizeTo(image, size, screenScale());
}

ImagePtr Util_n::resizeImage(const ImagePtr& image, const Size& size) { return resizeImage(image, size, screenScale()); }

ImagePtr Util_n::resizeImage(const ImagePtr& image, const Size& size, float screenScale) {
  // Without this early return the shared rule would answer a blank picture for a null image.
  if (!image) return nullptr;
  if (size.width == 0 || size.height == 0) return image;
  return resizeTo(image, size, screenScale > 0 ? screenScale : 1.0f);
}

ImagePtr Util::imageWithImage(const ImagePtr& image, const Size& scaledToSize) {
  if (!image || image->isEmpty()) return nullptr;
  // Takes the size as asked, without raising the height to the width as resizeTo does.
  ImagePtr out = ImageOperations::resize(*image, scaledToSize, screenScale(), platform::InterpolationQuality::Default);
  return out ? out->withRenderingMode(platform::RenderingMode::AlwaysOriginal) : nullptr;
}

ImagePtr Util::downsizeImage(const ImagePtr& image, unsigned long qualityType) {
  if (!image || image->isEmpty() || qualityType == 0) return nullptr;
  // Integer division drops the remainder: 1001 x 600 by 4 gives 250 x 150. A side shorter than the
  // divisor becomes 0 and ends in nullptr below.
  const int width = static_cast<int>(static_cast<unsigned long>(image->pixelWidth()) / qualityType);
  const int height = static_cast<int>(static_cast<unsigned long>(image->pixelHeight()) / qualityType);
  if (width == 0 || height == 0) return nullptr;
  const auto quality = qualityType == 4   ? platform::InterpolationQuality::Low
                       : qualityType == 2 ? platform::InterpolationQuality::Medium
                                          : platform::InterpolationQuality::High;
  return ImageOperations::resize(*image, Size(static_cast<float>(width), static_cast<float>(height)), 1.0f, quality);
}

// ---- effects ----

ImagePtr Util::blur(const ImagePtr& image) { return blur(image, ImageProcessing::kDefaultBlurRadius); }

ImagePtr Util::blur(const ImagePtr& image, float toRadius) {
  if (!image || image->isEmpty()) return nullptr;
  const float radius = ImageProcessing::effectiveBlurRadius(toRadius);
  return ImageOperations::applyBlur(*image, radius,
                                    platform::Color::blackColor().withAlpha(ImageProcessing::kBlurTintAlpha),
                                    ImageProcessing::kBlurSaturation);
}

ImagePtr Util_n::pixellateImage(const ImagePtr& image, double /*withScale*/) {
  if (!image) return nullptr;
  // The resized copy is at scale 1, so on a screen of scale 2 it measures 100 x 100 and blocks of
  // 10 make about ten across.
  ImagePtr working =
      Util_n::resizeImage(image, {ImageProcessing::kPixellateSide, ImageProcessing::kPixellateSide});
  if (!working || working->isEmpty()) return nullptr;
  const Size size = working->size();
  ImagePtr out = ImageOperations::pixellate(*working, {size.width / 2, size.height / 2},
                                            ImageProcessing::kPixellateBlock * working->scale());
  return out ? out->withScale(working->scale())->withOrientation(working->orientation()) : nullptr;
}

ImagePtr ImageExtension::applyCIPixelateFilter(const Image& image) {
  if (image.isEmpty()) return nullptr;
  const Size size = image.size();
  ImagePtr out = ImageOperations::pixellate(image, {size.width / 2, size.height / 2}, image.scale());
  return out ? out->withScale(1.0f)->withOrientation(image.orientation()) : nullptr;
}

ImagePtr ImageExtension::applyGreyscale(const Image& image) {
  const Size size = image.size();
  // Fractions are cut, so 99.7 x 40.2 is drawn at 99 x 40, and a side under one point gives
  // nullptr.
  const float width = std::trunc(size.width);
  const float height = std::trunc(size.height);
  if (!(width >= 1) || !(height >= 1)) return nullptr;
  ImagePtr drawn = ImageOperations::resize(image, {width, height}, 1.0f);
  return drawn ? ImageOperations::greyscale(*drawn) : nullptr;
}

// ---- collage ----

ImagePtr Util::createQuadArtFrom(const Value* records) {
  if (!Util::isNonEmptyArray(records)) return nullptr;
  if (records->size() < 4) {
    const float side = ImageProcessing::kQuadFallbackSide;
    // None of the records' own pictures are fetched here. If the logo has no URL or cannot be
    // fetched, resizeImage turns the null into a blank square.
    return Util::resizeImage(fetchSynchronously(ImageProcessing::appLogoURL()), {side, side});
  }
  const float side = ImageProcessing::kQuadTileSide;
  ImagePtr tiles[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string url = Util::checkAndReturnString(Util::get(Util::at(records, i), ImageProcessing::kQuadImageKey));
    // A failed fetch becomes a blank tile of the same size, so even a missing first picture still
    // sets the grid's measure.
    tiles[i] = Util::resizeImage(fetchSynchronously(url), {side, side});
  }
  if (!tiles[0]) return nullptr;
  // Tiles are already at scale 1: on a screen of scale 2 each is 300 x 300 and the canvas 600 x
  // 600.
  const Size tile = tiles[0]->size();
  platform::DrawingContext context({tile.width * 2, tile.height * 2}, false, 1.0f);
  if (!context.isValid()) return nullptr;
  // Records fill the grid row by row: with 300 x 300 tiles the second goes to (300, 0) and the
  // third to (0, 300).
  const platform::Point origins[4] = {{0, 0}, {tile.width, 0}, {0, tile.height}, {tile.width, tile.height}};
  for (int i = 0; i < 4; ++i) {
    if (tiles[i] && !tiles[i]->isEmpty()) context.drawImage(*tiles[i], {origins[i], tile});
  }
  return context.image();
}

// ---- artwork of a tapped cell ----

ImagePtr Util_n::imageFromTableCell(const platform::View* cell) { return pictureOf(cell, ArtworkCell::Kind::MediaCell); }

ImagePtr Util_n::imageFromCollectionViewCell(const platform::View* cell) {
  return pictureOf(cell, ArtworkCell::Kind::GridCell);
}

}  // namespace melvo
