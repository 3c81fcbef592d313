#pragma once
// Small image operations the screens share: solid-colour images, resizing of artwork, the
// blurred backdrops of headers and modals, a pixellated backdrop, a greyscale copy, the four-up
// collage of artwork, and the artwork of a tapped list row or grid tile. None keeps state; a
// null or empty source gives nullptr (or the blank picture stated below). Drawing runs on the
// caller's thread; the collage fetches its pictures synchronously there (never call it on the
// thread that delivers fetch replies).
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/storage/configuration.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace melvo {

// A cell that shows artwork: the list row `MediaCell` and the grid tile `GridCell_n` (in the
// feeds module, above foundation) derive from this so the next screen can take their picture.
class ArtworkCell {
 public:
  enum class Kind { MediaCell, GridCell };
  virtual ~ArtworkCell() = default;
  virtual Kind artworkCellKind() const = 0;
  // The image view holding the artwork (nullptr when the cell has none).
  virtual std::shared_ptr<platform::ImageView> artworkImageView() const = 0;
};

namespace ImageProcessing {
inline constexpr float kDefaultBlurRadius = 21;
// On the large phones a heavy blur is capped: radius 48 or more becomes 34.
inline constexpr float kHeavyBlurThreshold = 48;
inline constexpr float kLargePhoneBlurRadius = 34;
inline constexpr float kBlurTintAlpha = 0.21f;
inline constexpr float kBlurSaturation = 0.84f;
inline constexpr float kPixellateSide = 50;
inline constexpr float kPixellateBlock = 10;
inline constexpr float kQuadTileSide = 150;
inline constexpr float kQuadFallbackSide = 300;
inline constexpr const char* kQuadImageKey = "image";
// The setting that gives the service's app logo URL (the collage of fewer than four records).
inline constexpr std::string_view kAppLogoUrlSetting = platform::settings::appLogoUrl;

// The radius blur() really uses on this device for the asked one.
float effectiveBlurRadius(float radius);
// The configured app logo URL ("" when none).
std::string appLogoURL();
}  // namespace ImageProcessing

namespace Util {
// 1 x 1 at scale 1, filled with the colour (button backgrounds).
platform::ImagePtr imageFromColor(const platform::Color& color);

// resizeImage: a target of w x max(w, h) points at the main screen's scale, answered at scale 1
// (w = 0 or h = 0: the image itself). Util answers a blank picture of that size for no image.
platform::ImagePtr resizeImage(const platform::ImagePtr& image, const platform::Size& size);
// The image drawn into the size at the main screen's scale, always in its own colours.
platform::ImagePtr imageWithImage(const platform::ImagePtr& image, const platform::Size& scaledToSize);
// Pixel size divided by q (integer division), at scale 1; q = 0 or an empty result gives nullptr.
platform::ImagePtr downsizeImage(const platform::ImagePtr& image, unsigned long qualityType);

// The backdrop blur: radius 21; black tint at 0.21 and saturation 0.84.
platform::ImagePtr blur(const platform::ImagePtr& image);
platform::ImagePtr blur(const platform::ImagePtr& image, float toRadius);

// The four-up collage of the first four records' "image" pictures (each 150 x 150 through
// resizeImage, drawn into the quarters of twice the first one's size); fewer than four records
// give the app logo at 300 x 300; not a non-empty array gives nullptr. A picture that cannot be
// fetched leaves its quarter empty.
platform::ImagePtr createQuadArtFrom(const Value* records);

// Idle in this system: always nullptr.
inline platform::ImagePtr getOfflineImage(const platform::ImagePtr&, const platform::Size&) { return nullptr; }
inline std::optional<platform::Color> getColorFromImage(const platform::ImagePtr&, const std::optional<platform::Color>&) {
  return std::nullopt;
}
inline std::optional<platform::Color> getColorFromImage(const platform::ImagePtr& image) {
  return getColorFromImage(image, std::nullopt);
}
}  // namespace Util

namespace Util_n {
// An image of the rectangle's size at scale 1 with the rectangle (at its own origin) filled.
platform::ImagePtr imageFromColor(const platform::Color& color, const platform::Rect& atSize);
// imageFromColor with (0, 0, 1, 1).
platform::ImagePtr imageFromColor(const platform::Color& color);
// As Util::resizeImage, but nullptr for no image.
platform::ImagePtr resizeImage(const platform::ImagePtr& image, const platform::Size& size);
// The same at the scale given (read from the main screen on the main thread): safe on a worker,
// for it reads nothing of the World.
platform::ImagePtr resizeImage(const platform::ImagePtr& image, const platform::Size& size, float screenScale);
// Reduced to 50 x 50 points first, then pixellated in blocks of 10 pixels around its centre.
// The scale argument is not read.
platform::ImagePtr pixellateImage(const platform::ImagePtr& image, double withScale = 0);
// The picture of a list row's (MediaCell's) image view; nullptr for anything else.
platform::ImagePtr imageFromTableCell(const platform::View* cell);
// The picture of a grid tile's (GridCell_n's) image view; nullptr for anything else.
platform::ImagePtr imageFromCollectionViewCell(const platform::View* cell);
}  // namespace Util_n

namespace ImageExtension {
// The pixellate filter on the image itself: centre at half its size in points, blocks of its
// scale in pixels; scale 1, the image's orientation.
platform::ImagePtr applyCIPixelateFilter(const platform::Image& image);
// A grey copy without alpha of the image's point size (truncated), at scale 1.
platform::ImagePtr applyGreyscale(const platform::Image& image);
}  // namespace ImageExtension

}  // namespace melvo
