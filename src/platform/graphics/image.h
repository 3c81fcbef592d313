#pragma once
// An image: an immutable RGBA pixel buffer with a scale (pixels per point), so its size in
// points is the pixel size divided by the scale. It also carries how it is to be drawn
// (rendering mode and tint) and, for images from the named-image registry, the name.
// Images are shared as ImagePtr (nullptr stands for "no image"); the with...() helpers make
// a new image that shares the pixels.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace melvo::platform {

enum class RenderingMode {
  Automatic,       // the drawing site decides (template for bar items, original elsewhere)
  AlwaysOriginal,  // always the image's own colours
  AlwaysTemplate,  // only the alpha counts; painted in the tint colour
};

enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
 public:
  // Pixel storage: rows top to bottom, 4 bytes per pixel in the order R, G, B, A, straight
  // (not premultiplied) alpha, no padding between rows.
  struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
  };

  // An image of the given pixel buffer. A buffer whose byte count does not match its size, or
  // a scale that is not positive, gives nullptr.
  static ImagePtr make(Pixels pixels, float scale = 1.0f);
  // An image of a pixel buffer that its maker may reuse once no image holds it any more (the
  // maker writes to it only while it alone holds it). Same checks as make; null gives nullptr.
  static ImagePtr makeSharing(std::shared_ptr<const Pixels> pixels, float scale = 1.0f);
  // A transparent image of the given pixel size.
  static ImagePtr blank(int pixelWidth, int pixelHeight, float scale = 1.0f);
  // A pixel-size image filled with one colour.
  static ImagePtr filled(int pixelWidth, int pixelHeight, const Color& color, float scale = 1.0f);

  int pixelWidth() const { return pixels_->width; }
  int pixelHeight() const { return pixels_->height; }
  float scale() const { return scale_; }
  // Size in points.
  Size size() const;
  const Pixels& pixels() const { return *pixels_; }
  bool isEmpty() const { return pixels_->width == 0 || pixels_->height == 0; }
  // The colour of one pixel (RGB space); transparent black outside the image.
  Color pixelColor(int x, int y) const;

  RenderingMode renderingMode() const { return renderingMode_; }
  const std::optional<Color>& tintColor() const { return tintColor_; }
  ImageOrientation orientation() const { return orientation_; }
  // The registry name ("" for images made in code or decoded from data).
  const std::string& name() const { return name_; }
  // True for the stand-in the registry answers for a name it does not know.
  bool isPlaceholder() const { return placeholder_; }

  ImagePtr withRenderingMode(RenderingMode mode) const;
  // The image to be painted in the colour (template rendering): imageWithTintColor.
  ImagePtr withTintColor(const Color& color) const;
  ImagePtr withScale(float scale) const;
  ImagePtr withOrientation(ImageOrientation orientation) const;
  ImagePtr withName(std::string name, bool placeholder = false) const;
  // The image to be stretched with the cap insets kept (resizableImageWithCapInsets:); only
  // the part between the caps stretches.
  ImagePtr resizableWithCapInsets(const EdgeInsets& insets) const;
  // The cap insets (all zero for an image that is not resizable).
  const EdgeInsets& capInsets() const { return capInsets_; }

  // Same pixels and scale (ignores name, mode and tint).
  bool samePixels(const Image& other) const;

  // Which filling of the pixel buffer this image shows: a number given by make / makeSharing,
  // never given twice, and kept by the with...() images that share the pixels. A buffer its
  // maker rewrote comes back in a new image with a new number, so whatever was made of the
  // pixels (a drawing surface) can be kept under it.
  std::uint64_t pixelsSerial() const { return pixelsSerial_; }
  // The pixel buffer itself, for a keeper that must know when no image holds it any more.
  const std::shared_ptr<const Pixels>& sharedPixels() const { return pixels_; }

 private:
  Image() = default;
  std::shared_ptr<const Pixels> pixels_;
  std::uint64_t pixelsSerial_ = 0;
  float scale_ = 1.0f;
  RenderingMode renderingMode_ = RenderingMode::Automatic;
  std::optional<Color> tintColor_;
  ImageOrientation orientation_ = ImageOrientation::Up;
  EdgeInsets capInsets_;
  std::string name_;
  bool placeholder_ = false;
};

}  // namespace melvo::platform
