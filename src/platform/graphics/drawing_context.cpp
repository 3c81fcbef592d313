#include "platform/graphics/drawing_context.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/graphics/scratch_memory.h"

namespace melvo::platform {

namespace {

std::mutex& defaultRendererMutex() {
  static std::mutex m;
  return m;
}
TextRenderer& defaultRenderer() {
  static TextRenderer r;
  return r;
}

cairo_operator_t toCairo(BlendMode m) {
  switch (m) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

cairo_filter_t toCairo(InterpolationQuality q) {
  switch (q) {
    case InterpolationQuality::None: return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low: return CAIRO_FILTER_FAST;
    case InterpolationQuality::Medium: return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High: return CAIRO_FILTER_BEST;
    case InterpolationQuality::Default: return CAIRO_FILTER_GOOD;
  }
  return CAIRO_FILTER_GOOD;
}

bool finite(const AffineTransform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.tx) && std::isfinite(t.ty);
}

bool usableRect(const Rect& r) {
  return !r.isNull() && std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha()); }

// The image as a premultiplied Cairo surface (caller destroys it).
cairo_surface_t* surfaceOf(const Image& image) {
  const auto& p = image.pixels();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // Each channel times alpha over 255, rounded: (c * a + 127) / 255. The division is done as
  // (t + 1 + (t >> 8)) >> 8, which gives the same quotient for every t this can be; an opaque
  // pixel (most artwork) keeps its channels as they are.
  const auto premultiply = [](uint32_t c, uint32_t a) {
    const uint32_t t = c * a + 127;
    return (t + 1 + (t >> 8)) >> 8;
  };
  for (int y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* src = &p.rgba[static_cast<size_t>(y) * p.width * 4];
    for (int x = 0; x < p.width; ++x) {
      const uint32_t a = src[x * 4 + 3];
      uint32_t r = src[x * 4], g = src[x * 4 + 1], b = src[x * 4 + 2];
      if (a != 255) {
        r = premultiply(r, a);
        g = premultiply(g, a);
        b = premultiply(b, a);
      }
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A new surface of the pixel size with the pattern painted over all of it (drawn through a
// scale when one is given); nullptr when none can be made.
cairo_surface_t* paintedSurface(int width, int height, cairo_pattern_t* pattern, double scaleX = 1, double scaleY = 1) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  cairo_t* cr = cairo_create(out);
  if (scaleX != 1 || scaleY != 1) cairo_scale(cr, scaleX, scaleY);
  cairo_set_source(cr, pattern);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

// The picture (`whole`: its own surface) scaled to the pixel size with the filter, as drawImage
// copies it onto whole pixels; nullptr when none can be made.
cairo_surface_t* scaledSurfaceOf(const Image& image, cairo_surface_t* whole, int width, int height,
                                 cairo_filter_t filter) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(whole);
  cairo_pattern_set_filter(pattern, filter);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_surface_t* made = paintedSurface(width, height, pattern, static_cast<double>(width) / image.pixelWidth(),
                                         static_cast<double>(height) / image.pixelHeight());
  cairo_pattern_destroy(pattern);
  return made;
}

// Surfaces kept under a key with a note beside each, the most lately used first, within a
// byte budget: the least lately used go first to make room, and one larger than the budget is
// not kept.
template <class Key, class Hash, class Note>
class KeptSurfaces {
 public:
  explicit KeptSurfaces(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  KeptSurfaces(const KeptSurfaces&) = delete;
  KeptSurfaces& operator=(const KeptSurfaces&) = delete;
  ~KeptSurfaces() {
    for (Entry& e : entries_) cairo_surface_destroy(e.surface);
  }

  // The surface kept under the key, the caller's reference, now the most lately used; nullptr
  // when none is.
  cairo_surface_t* find(const Key& key) {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return cairo_surface_reference(found->second->surface);
  }
  bool contains(const Key& key) const { return byKey_.count(key) != 0; }
  // Keeps a reference to the surface under the key.
  void keep(const Key& key, cairo_surface_t* surface, Note note) {
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                              static_cast<std::size_t>(cairo_image_surface_get_height(surface));
    if (bytes > maxBytes_) return;
    if (const auto found = byKey_.find(key); found != byKey_.end()) drop(found->second);
    while (bytes_ + bytes > maxBytes_ && !entries_.empty()) drop(std::prev(entries_.end()));
    entries_.push_front(Entry{key, std::move(note), cairo_surface_reference(surface), bytes});
    byKey_[key] = entries_.begin();
    bytes_ += bytes;
  }
  // Drops each entry whose note `gone` answers true for.
  template <class Gone>
  void dropWhere(Gone gone) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      const auto next = std::next(it);
      if (gone(it->note)) drop(it);
      it = next;
    }
  }

 private:
  struct Entry {
    Key key;
    Note note;
    cairo_surface_t* surface = nullptr;
    std::size_t bytes = 0;
  };
  using Entries = std::list<Entry>;

  void drop(typename Entries::iterator at) {
    cairo_surface_destroy(at->surface);
    bytes_ -= at->bytes;
    byKey_.erase(at->key);
    entries_.erase(at);
  }

  std::size_t maxBytes_;
  Entries entries_;  // the most lately used first
  std::unordered_map<Key, typename Entries::iterator, Hash> byKey_;
  std::size_t bytes_ = 0;
};

// The drawing surfaces of the pictures drawn lately, kept from frame to frame: a screen draws
// the same artwork on every frame, and converting a picture to Cairo's premultiplied words
// costs about as much as painting it. One keeper per thread (a context belongs to the thread
// that made it, and a surface is not to be shared between threads). Kept under the image's
// pixelsSerial(): a buffer its maker rewrote (the video output reuses a picture nobody holds)
// comes back under a new number, so it is converted again, and the entries of its earlier filling
// go then. Bounded by bytes, the least lately drawn going first; the entries whose pixels no
// image holds any more go whenever a new one is kept. A picture's own surface is kept from its
// second drawing on: one drawn once (a picture resized on a worker) holds no memory here. A
// picture scaled to a rectangle's pixels is kept from its first drawing: scaling costs far more
// than converting (a 1008 x 527 banner scaled to 672 x 351: 30-50 ms), and a picture drawn once
// at start and again when a screen slides over it was scaled twice, the second time in the
// frame of a person's first click. A picture scaled to a new size each frame (a size animated) is
// kept from its second drawing at a size, as before. A video picture scaled to its view holds
// memory only while an image holds its buffer: its next filling drops it.
class KeptImageSurfaces {
 public:
  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
  // The pictures drawn once lately, by serial: the next drawing of one of them keeps it.
  static constexpr std::size_t kSeenOnce = 256;

  // The image's surface, the caller's reference (it destroys it); nullptr when none can be made.
  // With a pixel size other than the image's: the image scaled to it with the filter.
  cairo_surface_t* surfaceFor(const Image& image, int width = 0, int height = 0,
                              cairo_filter_t filter = CAIRO_FILTER_GOOD) {
    if (width <= 0 || height <= 0 || (width == image.pixelWidth() && height == image.pixelHeight())) {
      width = height = 0;
      filter = CAIRO_FILTER_GOOD;
    }
    const Key key{image.pixelsSerial(), width, height, filter};
    if (cairo_surface_t* found = kept_.find(key)) return found;
    cairo_surface_t* made = nullptr;
    if (width == 0) {
      made = surfaceOf(image);
    } else if (cairo_surface_t* whole = surfaceFor(image)) {
      made = scaledSurfaceOf(image, whole, width, height, filter);
      cairo_surface_destroy(whole);
    }
    if (!made) return nullptr;
    if (width == 0 ? !seenBefore(key) : !keepsScaled(key)) return made;
    keep(image, key, made);
    return made;
  }

  // Whether the picture scaled to the pixel size is kept (it is not made when not).
  bool holdsScaled(const Image& image, int width, int height, cairo_filter_t filter) const {
    return kept_.contains(Key{image.pixelsSerial(), width, height, filter});
  }
  // Keeps a surface of the picture scaled to the pixel size, made elsewhere (on a worker).
  void keepScaled(const Image& image, int width, int height, cairo_filter_t filter, cairo_surface_t* made) {
    keep(image, Key{image.pixelsSerial(), width, height, filter}, made);
  }

 private:
  struct Key {
    std::uint64_t serial = 0;
    int width = 0, height = 0;  // 0: the image's own size
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    bool operator==(const Key&) const = default;
  };
  // What an entry notes of its picture: its pixels (gone when no image holds them) and which
  // filling of them it shows.
  struct Held {
    std::weak_ptr<const Image::Pixels> pixels;
    std::uint64_t serial = 0;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>()(k.serial ^ (static_cast<std::uint64_t>(k.width) << 40) ^
                                        (static_cast<std::uint64_t>(k.height) << 20) ^
                                        (static_cast<std::uint64_t>(k.filter) << 60));
    }
  };

  // Whether the key was drawn lately; if not, it is noted (the oldest note going).
  bool seenBefore(const Key& key) {
    if (auto it = std::find(seenOnce_.begin(), seenOnce_.end(), key); it != seenOnce_.end()) {
      seenOnce_.erase(it);
      return true;
    }
    if (seenOnce_.size() == kSeenOnce) seenOnce_.pop_front();
    seenOnce_.push_back(key);
    return false;
  }

  // Whether a picture scaled to the key's size is kept now: at its first drawing, unless it was
  // scaled to another size lately (a picture animated in size, each size drawn once, would push
  // the kept artwork out); then from its second drawing at that size, where it comes to rest.
  bool keepsScaled(const Key& key) {
    const bool resized = std::any_of(seenOnce_.begin(), seenOnce_.end(), [&key](const Key& seen) {
      return seen.serial == key.serial && seen.width != 0 && (seen.width != key.width || seen.height != key.height);
    });
    const bool again = seenBefore(key);  // notes the size when it was not noted
    return again || !resized;
  }

  // Keeps a reference to the surface under the key, dropping first the entries whose pixels are
  // gone, or that hold the same buffer in another filling.
  void keep(const Image& image, const Key& key, cairo_surface_t* made) {
    const std::shared_ptr<const Image::Pixels>& pixels = image.sharedPixels();
    const std::uint64_t serial = key.serial;
    kept_.dropWhere([&pixels, serial](const Held& held) {
      const bool sameBuffer = !held.pixels.owner_before(pixels) && !pixels.owner_before(held.pixels);
      return held.pixels.expired() || (sameBuffer && held.serial != serial);
    });
    kept_.keep(key, made, Held{image.sharedPixels(), serial});
  }

  std::deque<Key> seenOnce_;  // the oldest first
  KeptSurfaces<Key, KeyHash, Held> kept_{kMaxBytes};
};

KeptImageSurfaces& keptImageSurfaces() {
  thread_local KeptImageSurfaces kept;
  return kept;
}

cairo_surface_t* keptSurfaceOf(const Image& image, int width = 0, int height = 0,
                               cairo_filter_t filter = CAIRO_FILTER_GOOD) {
  return keptImageSurfaces().surfaceFor(image, width, height, filter);
}

// A gradient's stops as drawn: location, red, green, blue, alpha (times `alpha`) for each colour;
// without a location for each colour, the colours are spread evenly.
std::vector<double> gradientStops(const std::vector<Color>& colors, const std::vector<CGFloat>& locations, float alpha) {
  std::vector<double> stops;
  stops.reserve(colors.size() * 5);
  for (size_t i = 0; i < colors.size(); ++i) {
    double loc;
    if (locations.size() == colors.size()) {
      loc = std::clamp(static_cast<double>(locations[i]), 0.0, 1.0);
    } else {
      loc = colors.size() == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(colors.size() - 1);
    }
    const Color& c = colors[i];
    stops.insert(stops.end(), {loc, c.red(), c.green(), c.blue(), c.alpha() * alpha});
  }
  return stops;
}

void addGradientStops(cairo_pattern_t* gradient, const std::vector<double>& stops) {
  for (std::size_t i = 0; i + 4 < stops.size(); i += 5) {
    cairo_pattern_add_color_stop_rgba(gradient, stops[i], stops[i + 1], stops[i + 2], stops[i + 3], stops[i + 4]);
  }
}

// Linear gradients filled into rectangles on whole pixels, each kept as its own pixels
// (premultiplied ARGB32, the gradient's rectangle alone) so that any part of it is copied out
// the same: pixman steps a gradient along a row from the first pixel drawn, so a gradient
// painted under a smaller clip can differ from the whole by a level. One keeper per thread, the
// most lately drawn kept within a byte budget.
struct GradientKey {
  std::vector<double> stops;              // as gradientStops gives them
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the end points, in pixels from the rectangle's origin
  int width = 0, height = 0;
  bool operator==(const GradientKey&) const = default;
};

struct GradientKeyHash {
  std::size_t operator()(const GradientKey& key) const {
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (double v : key.stops) add(std::bit_cast<std::uint64_t>(v));
    for (double v : {key.x0, key.y0, key.x1, key.y1}) add(std::bit_cast<std::uint64_t>(v));
    add(static_cast<std::uint64_t>(key.width) << 32 | static_cast<std::uint32_t>(key.height));
    return static_cast<std::size_t>(h);
  }
};

// The gradient's pixels, the caller's reference; nullptr when none can be made.
cairo_surface_t* keptGradientSurface(const GradientKey& key) {
  thread_local KeptSurfaces<GradientKey, GradientKeyHash, bool> kept(std::size_t{16} << 20);
  if (cairo_surface_t* found = kept.find(key)) return found;
  cairo_pattern_t* gradient = cairo_pattern_create_linear(key.x0, key.y0, key.x1, key.y1);
  addGradientStops(gradient, key.stops);
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
  cairo_surface_t* made = paintedSurface(key.width, key.height, gradient);
  cairo_pattern_destroy(gradient);
  if (made) kept.keep(key, made, true);
  return made;
}

// Past this side a picture is drawn scaled as it is, not scaled once and kept (a picture drawn
// far larger than any window: most of it lies outside what shows).
constexpr int kMostScaledSide = ScaledPicture::kMostSide;

// Whether the current transform (put in `m`) only scales and moves: a rectangle then lands on
// the pixels as a rectangle.
bool scalesAndMoves(cairo_t* cr, cairo_matrix_t* m) {
  cairo_get_matrix(cr, m);
  return m->xy == 0 && m->yx == 0 && m->xx > 0 && m->yy > 0;
}

// Where the rectangle lands on the pixels when the current transform only scales and moves it
// and its edges lie on whole pixels: its device-pixel rectangle.
bool onWholePixels(cairo_t* cr, const Rect& r, int* x, int* y, int* width, int* height) {
  cairo_matrix_t m;
  if (!scalesAndMoves(cr, &m)) return false;
  const double x0 = m.xx * r.minX() + m.x0, x1 = m.xx * r.maxX() + m.x0;
  const double y0 = m.yy * r.minY() + m.y0, y1 = m.yy * r.maxY() + m.y0;
  const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
  if (!whole(x0) || !whole(x1) || !whole(y0) || !whole(y1)) return false;
  *x = static_cast<int>(std::lround(x0));
  *y = static_cast<int>(std::lround(y0));
  *width = static_cast<int>(std::lround(x1)) - *x;
  *height = static_cast<int>(std::lround(y1)) - *y;
  return *width > 0 && *height > 0 && *width <= kMostScaledSide && *height <= kMostScaledSide;
}

void addPath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  for (const auto& e : path.elements()) {
    switch (e.op) {
      case Path::Op::Move: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
      case Path::Op::Line: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
      case Path::Op::Curve:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case Path::Op::Close: cairo_close_path(cr); break;
    }
  }
}

// Three passes of a running box average over rows and then columns of an A8 bitmap come
// close to a gaussian blur of deviation about `radius` / 2 pixels.
void blurAlpha(unsigned char* data, int width, int height, int stride, int radius) {
  if (radius < 1) return;
  int half = std::max(1, radius / 2);
  std::vector<unsigned char> line(static_cast<size_t>(std::max(width, height)));
  auto pass = [&](unsigned char* first, int count, int step) {
    for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = first[static_cast<ptrdiff_t>(i) * step];
    int window = 2 * half + 1;
    int sum = 0;
    for (int i = -half; i <= half; ++i) sum += (i >= 0 && i < count) ? line[static_cast<size_t>(i)] : 0;
    for (int i = 0; i < count; ++i) {
      first[static_cast<ptrdiff_t>(i) * step] = static_cast<unsigned char>((sum + window / 2) / window);
      int out = i - half, in = i + half + 1;
      if (out >= 0) sum -= line[static_cast<size_t>(out)];
      if (in < count) sum += line[static_cast<size_t>(in)];
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < height; ++y) pass(data + static_cast<ptrdiff_t>(y) * stride, width, 1);
    for (int x = 0; x < width; ++x) pass(data + x, height, stride);
  }
}

// Below this no whole large page fits in a bitmap, so there is no mapping to look up.
constexpr size_t kLargePagesWorthFrom = size_t{4} << 20;

// Zeroed pixels of the size (transparent, or black in an opaque context). A bitmap is written
// whole at once, so a large one is laid out in large pages where the system allows, when its
// memory is a mapping of its own (memory the allocator reuses is in already).
Image::Pixels zeroedPixels(int width, int height) {
  Image::Pixels p;
  p.width = width;
  p.height = height;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  p.rgba.reserve(bytes);
  if (bytes >= kLargePagesWorthFrom && scratch::isMappedOnItsOwn(p.rgba.data(), bytes)) {
    scratch::preferLargePages(p.rgba.data(), bytes);
  }
  p.rgba.resize(bytes);
  return p;
}

// The pixel size of a context of `size` points at `scale` (already made positive); false when a
// context refuses it.
bool pixelSizeOf(Size size, float scale, int* width, int* height) {
  if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return false;
  const double pw = std::ceil(static_cast<double>(size.width) * scale - 1e-4);
  const double ph = std::ceil(static_cast<double>(size.height) * scale - 1e-4);
  if (pw < 1 || ph < 1 || pw > DrawingContext::kMaxPixelSide || ph > DrawingContext::kMaxPixelSide) return false;
  *width = static_cast<int>(pw);
  *height = static_cast<int>(ph);
  return true;
}

float usableScale(float scale) { return (scale > 0 && std::isfinite(scale)) ? scale : 1.0f; }

// Cairo's pixel word (alpha or padding, red, green, blue; colours premultiplied) as the image's
// bytes R, G, B, A with straight alpha, read as a native word.
uint32_t straightRGBAWord(uint32_t px, bool opaque) {
  const uint32_t a = opaque ? 255 : px >> 24;
  uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  if (a == 0) {
    r = g = b = 0;
  } else if (a != 255) {
    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
  }
  const uint8_t bytes[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                            static_cast<uint8_t>(a)};
  uint32_t out;
  std::memcpy(&out, bytes, 4);
  return out;
}

// Paints the shadow of a popped group (or of the shadow's path) beneath where the group goes.
void paintShadow(cairo_t* cr, cairo_pattern_t* group, const Shadow& shadow, float scale, float alpha) {
  cairo_surface_t* content = nullptr;
  if (cairo_pattern_get_surface(group, &content) != CAIRO_STATUS_SUCCESS || !content) return;
  if (cairo_surface_get_type(content) != CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_surface_flush(content);
  double offX = 0, offY = 0;
  cairo_surface_get_device_offset(content, &offX, &offY);
  const int cw = cairo_image_surface_get_width(content), ch = cairo_image_surface_get_height(content);
  if (cw <= 0 || ch <= 0) return;
  const int blur = static_cast<int>(std::lround(std::max<CGFloat>(0, shadow.blurRadius) * scale));
  const int pad = blur * 2;
  // The group's pixel (0, 0) sits at device (-offX, -offY).
  const double left = -offX - pad, top = -offY - pad;
  const int w = cw + 2 * pad, h = ch + 2 * pad;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* mc = cairo_create(mask);
  if (shadow.path) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m.x0 -= left;
    m.y0 -= top;
    cairo_set_matrix(mc, &m);
    addPath(mc, *shadow.path);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
  } else {
    // The group surface's own device offset must not move it here.
    cairo_surface_set_device_offset(content, 0, 0);
    cairo_set_source_surface(mc, content, pad, pad);
    cairo_paint(mc);
    cairo_surface_set_device_offset(content, offX, offY);
  }
  cairo_destroy(mc);
  cairo_surface_flush(mask);
  blurAlpha(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask), blur);
  cairo_surface_mark_dirty(mask);
  double dx = shadow.offset.width, dy = shadow.offset.height;
  cairo_user_to_device_distance(cr, &dx, &dy);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  const Color& c = shadow.color;
  cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha() * alpha);
  cairo_mask_surface(cr, mask, left + dx, top + dy);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

}  // namespace

ScaledPicture::~ScaledPicture() {
  if (surface_) cairo_surface_destroy(surface_);
}

ScaledPicture::ScaledPicture(ScaledPicture&& other) noexcept
    : image_(std::move(other.image_)),
      surface_(std::exchange(other.surface_, nullptr)),
      width_(other.width_),
      height_(other.height_),
      quality_(other.quality_) {}

ScaledPicture& ScaledPicture::operator=(ScaledPicture&& other) noexcept {
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    image_ = std::move(other.image_);
    surface_ = std::exchange(other.surface_, nullptr);
    width_ = other.width_;
    height_ = other.height_;
    quality_ = other.quality_;
  }
  return *this;
}

bool ScaledPicture::worthMaking(const Image& image, int width, int height) {
  // Within a quarter of the kept surfaces' budget: one larger is refused by the keeper (so it
  // would be made again on every layout) or pushes most of the kept artwork out.
  constexpr std::size_t kMostBytes = KeptImageSurfaces::kMaxBytes / 4;
  return !image.isEmpty() && width > 0 && height > 0 && width <= kMostScaledSide && height <= kMostScaledSide &&
         static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 <= kMostBytes &&
         (width != image.pixelWidth() || height != image.pixelHeight());
}

ScaledPicture ScaledPicture::make(ImagePtr image, int width, int height, InterpolationQuality quality) {
  ScaledPicture made;
  if (!image || !worthMaking(*image, width, height)) return made;
  cairo_surface_t* whole = surfaceOf(*image);
  if (!whole) return made;
  made.surface_ = scaledSurfaceOf(*image, whole, width, height, toCairo(quality));
  cairo_surface_destroy(whole);
  if (!made.surface_) return made;
  made.image_ = std::move(image);
  made.width_ = width;
  made.height_ = height;
  made.quality_ = quality;
  return made;
}

bool ScaledPicture::isKept(const Image& image, int width, int height, InterpolationQuality quality) {
  return keptImageSurfaces().holdsScaled(image, width, height, toCairo(quality));
}

void ScaledPicture::keep() {
  if (!surface_ || !image_) return;
  keptImageSurfaces().keepScaled(*image_, width_, height_, toCairo(quality_), surface_);
}


// Where they lie, each word as straightRGBAWord gives it.
void cairoWordsToRGBA(uint8_t* pixels, size_t count, bool opaque) {
  const auto convert = [pixels, count](auto word) {
    for (size_t i = 0; i < count; ++i) {
      uint32_t px;
      std::memcpy(&px, pixels + i * 4, 4);
      px = word(px);
      std::memcpy(pixels + i * 4, &px, 4);
    }
  };
  if constexpr (std::endian::native == std::endian::little) {
    // Opaque pixels only change their byte order: shifts and masks, which the compiler turns
    // into vector instructions (a full frame is three million pixels).
    const auto reordered = [](uint32_t px) {
      return (px & 0xFF00FF00u) | ((px >> 16) & 0xFFu) | ((px & 0xFFu) << 16);
    };
    if (opaque) {
      convert([&](uint32_t px) { return reordered(px) | 0xFF000000u; });
    } else {
      convert([&](uint32_t px) { return px >> 24 == 255 ? reordered(px) : straightRGBAWord(px, false); });
    }
  } else {
    convert([opaque](uint32_t px) { return straightRGBAWord(px, opaque); });
  }
}

DrawingContext::DrawingContext(Size size, bool opaque, float scale) : size_(size), opaque_(opaque) {
  scale_ = usableScale(scale);
  {
    std::lock_guard<std::mutex> lock(defaultRendererMutex());
    textRenderer_ = defaultRenderer();
  }
  if (!pixelSizeOf(size, scale_, &pixelWidth_, &pixelHeight_)) return;
  // Cairo draws straight into the pixels the image will hold (its 32-bit rows have no padding),
  // zeroed: transparent, or black in an opaque context.
  const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  if (cairo_format_stride_for_width(format, pixelWidth_) != pixelWidth_ * 4) {
    pixelWidth_ = pixelHeight_ = 0;
    return;
  }
  pixels_ = zeroedPixels(pixelWidth_, pixelHeight_);
  surface_ = cairo_image_surface_create_for_data(pixels_.rgba.data(), format, pixelWidth_, pixelHeight_,
                                                 pixelWidth_ * 4);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    pixels_ = {};
    pixelWidth_ = pixelHeight_ = 0;
    return;
  }
  cr_ = cairo_create(surface_);
  cairo_scale(cr_, scale_, scale_);
}

DrawingContext::DrawingContext(uint8_t* pixels, int pixelWidth, int pixelHeight, int stride, float scale)
    : opaque_(true), keptPixels_(true) {
  scale_ = usableScale(scale);
  {
    std::lock_guard<std::mutex> lock(defaultRendererMutex());
    textRenderer_ = defaultRenderer();
  }
  if (!pixels || pixelWidth < 1 || pixelHeight < 1 || pixelWidth > kMaxPixelSide || pixelHeight > kMaxPixelSide ||
      stride < pixelWidth * 4 || stride % 4 != 0) {
    return;
  }
  pixelWidth_ = pixelWidth;
  pixelHeight_ = pixelHeight;
  size_ = {static_cast<CGFloat>(pixelWidth / scale_), static_cast<CGFloat>(pixelHeight / scale_)};
  surface_ = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight, stride);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    pixelWidth_ = pixelHeight_ = 0;
    return;
  }
  cr_ = cairo_create(surface_);
  cairo_scale(cr_, scale_, scale_);
}

bool DrawingContext::pixelSizeFor(Size size, float scale, int* pixelWidth, int* pixelHeight) {
  return pixelSizeOf(size, usableScale(scale), pixelWidth, pixelHeight);
}

DrawingContext::~DrawingContext() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

void DrawingContext::setDefaultTextRenderer(TextRenderer renderer) {
  std::lock_guard<std::mutex> lock(defaultRendererMutex());
  defaultRenderer() = std::move(renderer);
}

void DrawingContext::saveState() {
  if (!cr_) return;
  cairo_save(cr_);
  stateStack_.push_back({quality_, globalAlpha_});
}

void DrawingContext::restoreState() {
  if (!cr_ || stateStack_.empty()) return;  // unbalanced restores are ignored
  cairo_restore(cr_);
  quality_ = stateStack_.back().quality;
  globalAlpha_ = stateStack_.back().alpha;
  stateStack_.pop_back();
}

void DrawingContext::translate(CGFloat tx, CGFloat ty) { concat(AffineTransform::translation(tx, ty)); }
void DrawingContext::scaleBy(CGFloat sx, CGFloat sy) { concat(AffineTransform::scale(sx, sy)); }
void DrawingContext::rotate(CGFloat radians) { concat(AffineTransform::rotation(radians)); }
void DrawingContext::flip(CGFloat height) { concat({1, 0, 0, -1, 0, height}); }

void DrawingContext::concat(const AffineTransform& t) {
  // A singular or non-finite matrix would put Cairo in a permanent error state.
  if (!cr_ || !finite(t) || t.a * t.d - t.b * t.c == 0) return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

Rect DrawingContext::snappedToPixels(const Rect& r) const {
  cairo_matrix_t m;
  if (!cr_ || !usableRect(r) || !scalesAndMoves(cr_, &m)) return r;
  const double x = m.xx * r.origin.x + m.x0, y = m.yy * r.origin.y + m.y0;
  return {static_cast<CGFloat>(r.origin.x + (std::round(x) - x) / m.xx),
          static_cast<CGFloat>(r.origin.y + (std::round(y) - y) / m.yy), r.size.width, r.size.height};
}

AffineTransform DrawingContext::currentTransform() const {
  if (!cr_) return {};
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  auto s = static_cast<double>(scale_);
  return {static_cast<CGFloat>(m.xx / s), static_cast<CGFloat>(m.yx / s), static_cast<CGFloat>(m.xy / s),
          static_cast<CGFloat>(m.yy / s), static_cast<CGFloat>(m.x0 / s), static_cast<CGFloat>(m.y0 / s)};
}

void DrawingContext::setBlendMode(BlendMode mode) {
  if (cr_) cairo_set_operator(cr_, toCairo(mode));
}

void DrawingContext::setAlpha(float alpha) {
  // Cairo has no global alpha: every fill and image scales its source alpha by it.
  globalAlpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

void DrawingContext::setInterpolationQuality(InterpolationQuality q) { quality_ = q; }

void DrawingContext::clip(const Rect& r) {
  if (!cr_ || !usableRect(r)) return;
  Rect s = r.standardized();
  cairo_new_path(cr_);
  cairo_rectangle(cr_, s.origin.x, s.origin.y, s.size.width, s.size.height);
  cairo_clip(cr_);
}

void DrawingContext::clip(const Path& p) {
  if (!cr_) return;
  addPath(cr_, p);
  cairo_clip(cr_);
}

void DrawingContext::clipToPixelsCleared(const std::vector<PixelRect>& rects) {
  if (!cr_) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  for (const PixelRect& r : rects) {
    if (r.width > 0 && r.height > 0) cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr_);
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_set_matrix(cr_, &m);
}

Rect DrawingContext::clipBoundingBox() const {
  if (!cr_) return Rect::null();
  double x1, y1, x2, y2;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  if (!(x2 > x1) || !(y2 > y1)) return Rect::null();
  return {static_cast<CGFloat>(x1), static_cast<CGFloat>(y1), static_cast<CGFloat>(x2 - x1),
          static_cast<CGFloat>(y2 - y1)};
}

void DrawingContext::beginTransparencyLayer() {
  if (!cr_) return;
  cairo_push_group(cr_);
  groupStates_.push_back({quality_, globalAlpha_});
  globalAlpha_ = 1;
}

void DrawingContext::endTransparencyLayer(float alpha, const Shadow* shadow) {
  if (!cr_ || groupStates_.empty()) return;
  cairo_pattern_t* group = cairo_pop_group(cr_);
  quality_ = groupStates_.back().quality;
  globalAlpha_ = groupStates_.back().alpha;
  groupStates_.pop_back();
  float a = (std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f) * globalAlpha_;
  if (shadow && shadow->color.alpha() > 0) paintShadow(cr_, group, *shadow, scale_, a);
  cairo_set_source(cr_, group);
  cairo_paint_with_alpha(cr_, a);
  cairo_pattern_destroy(group);
}

void DrawingContext::endMaskedTransparencyLayer(float alpha, const Shadow* shadow) {
  if (!cr_ || groupStates_.size() < 2) return;
  cairo_pattern_t* mask = cairo_pop_group(cr_);
  quality_ = groupStates_.back().quality;
  globalAlpha_ = groupStates_.back().alpha;
  groupStates_.pop_back();
  // The content through the mask, as a group of its own so the shadow follows the masked shape.
  cairo_pattern_t* content = cairo_pop_group(cr_);
  cairo_push_group(cr_);
  cairo_set_source(cr_, content);
  cairo_mask(cr_, mask);
  cairo_pattern_destroy(content);
  cairo_pattern_destroy(mask);
  endTransparencyLayer(alpha, shadow);
}

void DrawingContext::fillRect(const Rect& r, const Color& color) {
  if (!cr_ || !usableRect(r)) return;
  Rect s = r.standardized();
  cairo_new_path(cr_);
  cairo_rectangle(cr_, s.origin.x, s.origin.y, s.size.width, s.size.height);
  setColor(cr_, color.withAlpha(color.alpha() * globalAlpha_));
  cairo_fill(cr_);
}

void DrawingContext::fillPath(const Path& p, const Color& color) {
  if (!cr_ || p.isEmpty()) return;
  addPath(cr_, p);
  setColor(cr_, color.withAlpha(color.alpha() * globalAlpha_));
  cairo_fill(cr_);
}

void DrawingContext::strokePath(const Path& p, const Color& color, CGFloat lineWidth) {
  if (!cr_ || p.isEmpty() || !(lineWidth > 0) || !std::isfinite(lineWidth)) return;
  addPath(cr_, p);
  setColor(cr_, color.withAlpha(color.alpha() * globalAlpha_));
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
}

void DrawingContext::clearRect(const Rect& r) {
  if (!cr_ || !usableRect(r)) return;
  Rect s = r.standardized();
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, s.origin.x, s.origin.y, s.size.width, s.size.height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void DrawingContext::drawImage(const Image& image, const Rect& rect, BlendMode mode, float alpha,
                               const Color& templateColor) {
  if (!cr_ || image.isEmpty() || !usableRect(rect) || rect.isEmpty()) return;
  float a = (std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f) * globalAlpha_;
  bool asTemplate = image.renderingMode() == RenderingMode::AlwaysTemplate;
  Rect r = rect.standardized();
  // A picture whose rectangle lies on whole pixels is scaled to its pixel size once (kept
  // with the picture) and then only copied into place: how Cairo samples a scaled picture
  // depends on where the surface drawn on begins, and a frame drawn in parts, or in a
  // transparency layer whose extent depends on what the frame draws, must give each pixel as a
  // whole frame does.
  int px = 0, py = 0, pw = 0, ph = 0;
  const bool placed = onWholePixels(cr_, r, &px, &py, &pw, &ph);
  if (!placed) ++sampledDraws_;
  cairo_surface_t* src = placed ? keptSurfaceOf(image, pw, ph, toCairo(quality_)) : keptSurfaceOf(image);
  if (!src) return;
  cairo_save(cr_);
  if (placed) {
    cairo_identity_matrix(cr_);
    r = {static_cast<CGFloat>(px), static_cast<CGFloat>(py), static_cast<CGFloat>(pw), static_cast<CGFloat>(ph)};
  }
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_clip(cr_);
  if (mode == BlendMode::Copy) {
    // Copy replaces the rectangle with the image at its alpha: clear, then paint over.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  } else {
    cairo_set_operator(cr_, toCairo(mode));
  }
  cairo_translate(cr_, r.origin.x, r.origin.y);
  if (!placed) cairo_scale(cr_, r.size.width / image.pixelWidth(), r.size.height / image.pixelHeight());
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
  cairo_pattern_set_filter(pattern, placed ? CAIRO_FILTER_NEAREST : toCairo(quality_));
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  if (asTemplate) {
    Color tint = image.tintColor().value_or(templateColor);
    cairo_set_source_rgba(cr_, tint.red(), tint.green(), tint.blue(), tint.alpha() * a);
    cairo_mask(cr_, pattern);
  } else {
    cairo_set_source(cr_, pattern);
    cairo_paint_with_alpha(cr_, a);
  }
  cairo_pattern_destroy(pattern);
  cairo_restore(cr_);
  cairo_surface_destroy(src);
}

void DrawingContext::drawBitmap(const Image& image, const Rect& rect) {
  if (!cr_ || image.isEmpty() || !usableRect(rect) || rect.isEmpty()) return;
  Rect r = rect.standardized();
  // Flip about the rectangle so the first row lands at its max y, then draw upright.
  saveState();
  concat({1, 0, 0, -1, 0, r.origin.y * 2 + r.size.height});
  drawImage(image.renderingMode() == RenderingMode::AlwaysTemplate ? *image.withRenderingMode(RenderingMode::AlwaysOriginal)
                                                                   : image,
            r);
  restoreState();
}

void DrawingContext::drawLinearGradient(const std::vector<Color>& colors, const std::vector<CGFloat>& locations,
                                        Point start, Point end, bool extend) {
  ++sampledDraws_;
  if (!cr_ || colors.empty()) return;
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) return;
  cairo_pattern_t* g = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  addGradientStops(g, gradientStops(colors, locations, globalAlpha_));
  cairo_pattern_set_extend(g, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_save(cr_);
  cairo_set_source(cr_, g);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(g);
}

void DrawingContext::fillLinearGradient(const Rect& rect, const std::vector<Color>& colors,
                                        const std::vector<CGFloat>& locations, Point start, Point end) {
  if (!cr_ || colors.empty() || !usableRect(rect) || rect.isEmpty()) return;
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) return;
  const Rect r = rect.standardized();
  int px = 0, py = 0, pw = 0, ph = 0;
  if (!onWholePixels(cr_, r, &px, &py, &pw, &ph)) {
    // Off whole pixels: painted in place, so sampled (see sampledDraws).
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr_);
    drawLinearGradient(colors, locations, start, end);
    cairo_restore(cr_);
    return;
  }
  // On whole pixels: the gradient's own pixels, made once and copied into place.
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  GradientKey key;
  key.stops = gradientStops(colors, locations, globalAlpha_);
  key.x0 = m.xx * start.x + m.x0 - px;
  key.y0 = m.yy * start.y + m.y0 - py;
  key.x1 = m.xx * end.x + m.x0 - px;
  key.y1 = m.yy * end.y + m.y0 - py;
  key.width = pw;
  key.height = ph;
  cairo_surface_t* src = keptGradientSurface(key);
  if (!src) return;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, px, py, pw, ph);
  cairo_clip(cr_);
  cairo_set_source_surface(cr_, src, px, py);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(src);
}

void DrawingContext::drawText(const std::string& text, Point origin, const std::string& fontName, float fontSize,
                              const Color& color) {
  drawText(text, Rect{origin, Size{}}, fontName, fontSize, color);
}

void DrawingContext::drawText(const std::string& text, const Rect& rect, const std::string& fontName,
                              float fontSize, const Color& color) {
  TextDrawCommand cmd;
  cmd.text = text;
  cmd.origin = rect.origin;
  cmd.rect = rect;
  cmd.fontName = fontName;
  cmd.fontSize = fontSize;
  cmd.color = color;
  drawText(std::move(cmd));
}

void DrawingContext::drawText(TextDrawCommand cmd) {
  cmd.deviceOrigin = currentTransform().apply(cmd.origin);
  textDraws_.push_back(std::move(cmd));
  if (cr_ && textRenderer_) textRenderer_(*this, textDraws_.back());
}

ImagePtr DrawingContext::image() const {
  if (!cr_ || keptPixels_) return nullptr;
  cairo_surface_flush(surface_);
  Image::Pixels p = pixels_;
  cairoWordsToRGBA(p.rgba.data(), p.rgba.size() / 4, opaque_);
  return Image::make(std::move(p), scale_);
}

ImagePtr DrawingContext::takeImage() {
  if (!cr_ || keptPixels_) return nullptr;
  cairo_surface_flush(surface_);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
  cairoWordsToRGBA(pixels_.rgba.data(), pixels_.rgba.size() / 4, opaque_);
  stateStack_.clear();
  groupStates_.clear();
  return Image::make(std::exchange(pixels_, {}), scale_);
}

}  // namespace melvo::platform
