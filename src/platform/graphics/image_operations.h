#pragma once
// Pixel operations on images: resizing, the blur routine of backdrops (box blur approximating
// a Gaussian, then saturation and tint), pixellation, greyscale and dominant colours. None
// keeps state; each answers a new image (nullptr for a null or empty source where noted).
#include <optional>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image.h"

namespace melvo::platform {

class ImageOperations {
 public:
  // The image drawn into a new bitmap of `size` points at `scale` (pixel size = ceil(size x
  // scale)), stretched to fill it. nullptr for an empty source or size.
  static ImagePtr resize(const Image& image, Size size, float scale = 1.0f,
                         InterpolationQuality quality = InterpolationQuality::High);

  // Box blur of `radius` pixels (each pass averages 2 x radius + 1 pixels per direction,
  // alpha included, premultiplied so transparent pixels do not bleed colour). Three passes
  // approximate a Gaussian. A radius below 1 answers a copy.
  static ImagePtr boxBlur(const Image& image, int radius, int passes = 3);

  // The backdrop blur: radius in points (times the image scale gives pixels); the box size of
  // each of three passes is floor(r x 3 sqrt(2 pi) / 4 + 0.5), made odd. Then the saturation
  // matrix of `saturationDeltaFactor` (1 = unchanged, 0 = grey) when it is not 1, then the
  // tint colour painted over (source over) when given. A radius below 0.1 skips the blur.
  static ImagePtr applyBlur(const Image& image, float radius, const std::optional<Color>& tintColor,
                            float saturationDeltaFactor);

  // Saturation matrix (Rec. 709 luma weights): s = 1 keeps the colours, s = 0 makes grey.
  static ImagePtr saturate(const Image& image, float factor);

  // Blocks of `blockSize` pixels, laid out so a block boundary falls `blockSize / 2` from the
  // centre point (in pixels) as the pixellate filter does; each block takes the average of its
  // pixels. A block size below 1 answers a copy.
  static ImagePtr pixellate(const Image& image, Point centerPixels, float blockSize);

  // A grey copy with no alpha: pixels are composited over black (as drawing into an alpha-free
  // bitmap does), then reduced to luma (0.299 R + 0.587 G + 0.114 B). Scale 1.
  static ImagePtr greyscale(const Image& image);

  struct DominantColorOptions {
    int maxColors = 5;
    bool avoidNearWhite = true;  // every component above 0.9
    bool avoidNearBlack = true;  // every component below 0.1
    float minDistance = 0.15f;   // colours closer than this (RGB distance) count as one
  };
  // The most common colours, most common first: pixels (alpha 0.5 or more) are grouped in
  // buckets of 4 bits per component; each answer is its bucket's average colour (RGB).
  static std::vector<Color> dominantColors(const Image& image, const DominantColorOptions& options);
  static std::vector<Color> dominantColors(const Image& image) { return dominantColors(image, {}); }
};

}  // namespace melvo::platform
