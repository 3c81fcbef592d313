#pragma once
// An off-screen bitmap drawing context over Cairo (the image-context stand-in). User space is
// in points with the origin at the top left and y growing downwards, as in the view kit; the
// bitmap has size * scale pixels. Drawing never fails loudly: a context of an invalid size is
// inert (every call does nothing) and answers no image.
//
// Text: the graphics layer does not know fonts. drawText() records what was asked (text,
// font name and size, colour, origin) so tests can read the positions; when a text renderer
// is installed (the text layer provides one) it is called to paint the glyphs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace melvo::platform {

enum class BlendMode {
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, SoftLight, HardLight,
  Difference, Exclusion, Hue, Saturation, Color, Luminosity,
  Clear, Copy, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn, DestinationOut,
  DestinationAtop, XOR, PlusLighter,
};

enum class InterpolationQuality { Default, None, Low, Medium, High };

struct TextDrawCommand {
  std::string text;      // UTF-8
  Point origin;          // top-left of the text's line box in user space
  Rect rect;             // the rectangle asked for (zero size when drawn at a point)
  std::string fontName;  // face name
  float fontSize = 0;
  Color color;
  Point deviceOrigin;    // origin after the current transform (in points)
  float baseline = 0;    // y of the baseline in user space (0 when unknown)
  std::shared_ptr<const void> fontHandle;  // the text layer's font object, for its renderer
};

// A drop shadow cast by what a transparency layer holds (or by `path` when given, in the user
// space in force when the layer ends): `color` carries the opacity; `blurRadius` is in points.
struct Shadow {
  Color color = Color::grey(0, 1.0f / 3.0f);
  Size offset{0, -3};
  CGFloat blurRadius = 3;
  const Path* path = nullptr;
};

// The device pixel edge nearest a coordinate (in points, on the device's axis): half-way cases
// away from zero. Where drawing places a picture's edges, and where its size is foreseen (a
// picture scaled ahead), so the two agree.
inline CGFloat nearestPixelEdge(CGFloat points, CGFloat scale) { return std::round(points * scale); }

// A picture scaled to a pixel size ahead of its drawing, so that a frame finds it made: made on
// any thread (`make`, a worker's), then kept by the thread that draws (`keep`), where drawImage
// into a rectangle on whole pixels of that size copies it instead of scaling the picture in its
// frame. The pixels are those drawImage makes itself. Move-only.
class ScaledPicture {
 public:
  ScaledPicture() = default;
  ~ScaledPicture();
  ScaledPicture(ScaledPicture&& other) noexcept;
  ScaledPicture& operator=(ScaledPicture&& other) noexcept;
  ScaledPicture(const ScaledPicture&) = delete;
  ScaledPicture& operator=(const ScaledPicture&) = delete;

  // The longest side a picture is scaled to and kept at: past it, drawImage scales it in the frame.
  static constexpr int kMostSide = 4096;

  // Whether a picture of this size is worth making ahead: it is scaled (not drawn at its own
  // size), within the sizes drawImage keeps and a small enough part of the memory it keeps them in.
  static bool worthMaking(const Image& image, int width, int height);
  // The picture scaled to the pixel size; empty when it is not worth making or cannot be made.
  static ScaledPicture make(ImagePtr image, int width, int height,
                            InterpolationQuality quality = InterpolationQuality::Default);
  // Whether the calling thread's drawing keeps the picture scaled to the pixel size.
  static bool isKept(const Image& image, int width, int height,
                     InterpolationQuality quality = InterpolationQuality::Default);
  // Kept by the calling thread's drawing (the thread that draws the frames); nothing when empty.
  void keep();
  bool empty() const { return surface_ == nullptr; }
  // The pixel size it was made at (0 x 0 when empty).
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  ImagePtr image_;
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0, height_ = 0;
  InterpolationQuality quality_ = InterpolationQuality::Default;
};

class DrawingContext;
using TextRenderer = std::function<void(DrawingContext&, const TextDrawCommand&)>;

// Cairo's 32-bit pixel words (premultiplied 0xAARRGGBB, or 0xXXRRGGBB when opaque; native byte
// order) turned where they lie into the bytes R, G, B, A with straight alpha (255 when opaque).
void cairoWordsToRGBA(uint8_t* pixels, size_t count, bool opaque);

class DrawingContext {
 public:
  // A bitmap of size points at scale (pixels per point; a scale <= 0 counts as 1). An opaque
  // context has no alpha and starts black; a transparent one starts fully transparent.
  DrawingContext(Size size, bool opaque, float scale);
  // An opaque context over pixels the caller keeps: Cairo's 32-bit words of an opaque bitmap
  // (0xXXRRGGBB, native byte order, X padding), rows `stride` bytes apart (a multiple of 4, at
  // least width * 4). What they hold is drawn over, not cleared; the context answers no image.
  DrawingContext(uint8_t* pixels, int pixelWidth, int pixelHeight, int stride, float scale);
  ~DrawingContext();
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  // Largest side in pixels we agree to allocate.
  static constexpr int kMaxPixelSide = 16384;

  // The pixel size of a context of `size` points at `scale` (a scale <= 0 counts as 1); false
  // for a size a context refuses.
  static bool pixelSizeFor(Size size, float scale, int* pixelWidth, int* pixelHeight);

  bool isValid() const { return cr_ != nullptr; }
  Size size() const { return size_; }
  float scale() const { return scale_; }
  bool opaque() const { return opaque_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }

  void saveState();
  void restoreState();
  void translate(CGFloat tx, CGFloat ty);
  void scaleBy(CGFloat sx, CGFloat sy);
  void rotate(CGFloat radians);
  void concat(const AffineTransform& t);
  // Turns the y axis upside down over a height: concat(1, 0, 0, -1, 0, height).
  void flip(CGFloat height);
  // The current transform from user space to the context's point space.
  AffineTransform currentTransform() const;
  // The rectangle moved by less than half a pixel so that its origin lies on a whole pixel,
  // when the current transform only scales and moves; else the rectangle as it is.
  Rect snappedToPixels(const Rect& r) const;

  void setBlendMode(BlendMode mode);
  // Alpha applied to everything drawn after (0..1); saved and restored with the state.
  void setAlpha(float alpha);
  void setInterpolationQuality(InterpolationQuality q);
  InterpolationQuality interpolationQuality() const { return quality_; }

  void clip(const Rect& r);
  void clip(const Path& p);
  // Clips to the pixel rectangles (whatever the current transform) and clears them: black in an
  // opaque context, transparent otherwise. Drawing then touches no other pixel.
  void clipToPixelsCleared(const std::vector<PixelRect>& rects);
  // The bounding box of the clip in the current user space (the whole bitmap without one);
  // the null rectangle when nothing can be drawn.
  Rect clipBoundingBox() const;

  // Transparency layers: what is drawn between begin and end goes to a layer of its own that
  // is composited when it ends, so an alpha, a mask or a shadow applies to the whole group and
  // not to each shape. The layer covers the clip in force at the begin (clip first to keep it
  // small). Ends without a begin are ignored.
  void beginTransparencyLayer();
  // Composites the innermost layer at the alpha, its shadow (when given) beneath it.
  void endTransparencyLayer(float alpha = 1.0f, const Shadow* shadow = nullptr);
  // With two layers open, the content's and then the mask's: composites the content through
  // the mask's alpha (the platform's mask layer), shadow and alpha as endTransparencyLayer.
  void endMaskedTransparencyLayer(float alpha = 1.0f, const Shadow* shadow = nullptr);
  int transparencyLayerDepth() const { return static_cast<int>(groupStates_.size()); }

  void fillRect(const Rect& r, const Color& color);
  void fillPath(const Path& p, const Color& color);
  void strokePath(const Path& p, const Color& color, CGFloat lineWidth);
  // Sets the pixels of the rectangle to transparent (black in an opaque context).
  void clearRect(const Rect& r);

  // Draws the image upright into the rectangle (UIImage drawInRect:), honouring its
  // rendering mode: a template image (or one with a tint colour) is painted in the tint
  // colour, or `templateColor` when it has none. Into a rectangle whose edges lie on whole
  // pixels (the transform scales and moves, no more) the picture is scaled once to that pixel
  // size, kept with it, and copied: the same pixels wherever the surface drawn on begins.
  void drawImage(const Image& image, const Rect& rect, BlendMode mode = BlendMode::Normal, float alpha = 1.0f,
                 const Color& templateColor = Color::blackColor());
  // Draws the bitmap the way a bottom-left-origin bitmap call does (CGContextDrawImage): the
  // image's first row lands at the rectangle's max y, so in this top-left space the picture
  // comes out upside down unless the context was flipped first.
  void drawBitmap(const Image& image, const Rect& rect);

  // How many gradients and pictures sampled in place (not on whole pixels, see drawImage and
  // fillLinearGradient) were drawn so far. Their pixels depend, by a level here and there, on
  // where each drawn row begins (the sampling steps from the first pixel drawn), so a caller
  // that draws part of one again must draw it whole to get the same pixels. A picture or a
  // gradient copied onto whole pixels is not counted: any part of it comes out the same.
  uint64_t sampledDraws() const { return sampledDraws_; }

  // Linear gradient between two points over the current clip (colours at the locations 0..1;
  // empty locations spread the colours evenly). `extend` paints beyond the end points.
  void drawLinearGradient(const std::vector<Color>& colors, const std::vector<CGFloat>& locations, Point start,
                          Point end, bool extend = true);

  // The rectangle filled with a linear gradient between two points (as drawLinearGradient
  // clipped to it). Into a rectangle on whole pixels the gradient is made once at that pixel
  // size, kept, and copied: the same pixels wherever the surface drawn on begins and whatever
  // part of it the clip lets through.
  void fillLinearGradient(const Rect& rect, const std::vector<Color>& colors, const std::vector<CGFloat>& locations,
                          Point start, Point end);

  // Records the text (and paints it through the text renderer when one is installed).
  void drawText(const std::string& text, Point origin, const std::string& fontName, float fontSize,
                const Color& color);
  void drawText(const std::string& text, const Rect& rect, const std::string& fontName, float fontSize,
                const Color& color);
  // Records a prepared command (the text layer fills in the baseline and the font handle).
  void drawText(TextDrawCommand command);
  const std::vector<TextDrawCommand>& textDraws() const { return textDraws_; }
  void setTextRenderer(TextRenderer renderer) { textRenderer_ = std::move(renderer); }
  // The renderer new contexts start with (set once by the text layer; may be empty).
  static void setDefaultTextRenderer(TextRenderer renderer);

  // The bitmap so far as an image at the context's scale (UIGraphicsGetImageFromCurrent-
  // ImageContext). nullptr for an invalid context.
  ImagePtr image() const;
  // The same image for the last time: the bitmap's own pixels become the image's (converted in
  // place, no second buffer); from then on the context draws nothing and answers no image.
  ImagePtr takeImage();

  // The Cairo context, for the text layer's glyph painting. nullptr when invalid.
  cairo_t* cairo() const { return cr_; }

 private:
  struct SavedState {
    InterpolationQuality quality;
    float alpha;
  };
  Size size_;
  float scale_ = 1;
  bool opaque_ = false;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  // The bitmap's memory, in Cairo's layout until an image takes it (empty over kept pixels).
  Image::Pixels pixels_;
  bool keptPixels_ = false;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  InterpolationQuality quality_ = InterpolationQuality::Default;
  float globalAlpha_ = 1;
  std::vector<SavedState> stateStack_;
  std::vector<SavedState> groupStates_;  // the state outside each open transparency layer
  std::vector<TextDrawCommand> textDraws_;
  uint64_t sampledDraws_ = 0;
  TextRenderer textRenderer_;
};

}  // namespace melvo::platform
