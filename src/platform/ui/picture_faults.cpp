#include "platform/ui/picture_faults.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

// Common parts thinner than this (points) are where anti-aliased edges meet, not a fault.
constexpr CGFloat kFaultTolerance = 1.5f;
// A fill at least this opaque hides what lies under it.
constexpr float kCoveringAlpha = 0.9f;
// Below this a view is not drawn at all.
constexpr float kDrawnAlpha = 0.01f;
// Labels named in a report are cut to this many bytes (at a character boundary).
constexpr std::size_t kDescribedTextBytes = 40;

struct Drawn {
  const View* view;
  int order;  // drawing order: later ones are drawn over earlier ones
  Rect rect;   // in the root, cut by the clipping ancestors
  // The parts its own fill hides what lies under it (null: none). A rounded view hides its
  // straight edges to the full length and only misses its corners: two bands across it (each
  // leaving the radius at its ends) and a rectangle through the corners' curves.
  std::array<Rect, 3> covers{Rect::null(), Rect::null(), Rect::null()};
  float alpha = 1;  // with its ancestors'
};

struct Item {
  std::size_t drawn;  // index into the drawn views
  bool label;
  Rect rect;  // the text or picture it shows, in the root, cut by the clipping ancestors
};

// A bar over the content: what it covers of a text or picture drawn before it is cut off.
struct BarOver {
  std::size_t drawn;  // index into the drawn views
  std::string name;
};

struct PictureWalk {
  const View& root;
  std::vector<Drawn> drawn;
  std::vector<Item> items;
  std::vector<std::pair<std::size_t, std::string>> placeholders;  // drawn index, image name
  std::vector<BarOver> bars;
  // Views whose own fill is seen through (a sheet's scrim, a blur): drawn indices.
  std::vector<std::size_t> veils;
};

bool usable(const Rect& r) { return !r.isNull() && r.width() > 0 && r.height() > 0; }

CGFloat area(const Rect& r) { return usable(r) ? r.width() * r.height() : 0; }

bool opaque(const std::optional<Color>& color) { return color && color->alpha() >= kCoveringAlpha; }

// True when the view's own fill hides all of its rectangle (a background, a bar).
bool fillsItsRect(const View& view) {
  if (opaque(view.backgroundColor())) return true;
  if (const auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
    const NavigationBarAppearance& look = bar->currentAppearance();
    if (look.backgroundImage && !look.backgroundImage->isEmpty()) return true;
    if (const auto color = bar->currentBackgroundColor()) return opaque(color);
    return look.backgroundBlurred;
  }
  if (const auto* tabs = dynamic_cast<const TabBar*>(&view)) return !tabs->barTintColor() || opaque(tabs->barTintColor());
  return false;
}

// A fill drawn at most this opaque (and at least kDrawnAlpha) is a veil over what lies beneath.
bool veils(const View& view, float alpha) {
  if (const auto* effect = dynamic_cast<const VisualEffectView*>(&view); effect && effect->effect()) return true;
  const auto& color = view.backgroundColor();
  if (!color) return false;
  const float seen = color->alpha() * alpha;
  return seen >= 0.1f && seen < kCoveringAlpha;
}

// A search field counts as a bar when it stands over the screen, not when it scrolls with a
// list as one of its rows or headers.
bool insideScrollView(const View& view) {
  for (const View* v = view.superviewPtr(); v; v = v->superviewPtr()) {
    if (dynamic_cast<const ScrollView*>(v)) return true;
  }
  return false;
}

// The name a report gives the bar (nothing: the view is no bar).
std::string barName(const View& view) {
  if (dynamic_cast<const NavigationBar*>(&view)) return "navigation bar";
  if (dynamic_cast<const TabBar*>(&view)) return "tab bar";
  if (dynamic_cast<const SearchBar*>(&view)) return insideScrollView(view) ? "" : "search field";
  if (view.coversContentAsBar) return view.className();
  return {};
}

std::string textOf(const Label& label) {
  return label.text().empty() ? label.attributedText().string() : label.text();
}

std::string cutForReport(std::string text) {
  if (text.size() <= kDescribedTextBytes) return text;
  std::size_t end = kDescribedTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

void notePlaceholder(PictureWalk& walk, const ImagePtr& image) {
  if (image && image->isPlaceholder()) walk.placeholders.emplace_back(walk.drawn.size() - 1, image->name());
}

// The subviews in drawing order: by z position, equals keeping their order.
std::vector<const View*> drawingOrder(const View& view) {
  std::vector<const View*> out;
  out.reserve(view.subviews().size());
  for (const auto& sub : view.subviews()) out.push_back(sub.get());
  std::stable_sort(out.begin(), out.end(),
                   [](const View* a, const View* b) { return a->layer().zPosition() < b->layer().zPosition(); });
  return out;
}

void walkTree(PictureWalk& walk, const View& view, Rect clip, float alpha) {
  if (view.isHidden()) return;
  alpha *= view.alpha();
  if (alpha < kDrawnAlpha) return;
  const Rect visible = view.convertRectTo(view.bounds(), &walk.root).intersection(clip);
  if (view.clipsToBounds()) clip = visible;
  if (usable(visible)) {
    Drawn drawn{&view, static_cast<int>(walk.drawn.size()), visible};
    drawn.alpha = alpha;
    if (alpha >= kCoveringAlpha && fillsItsRect(view)) {
      const CGFloat radius = view.layer().cornerRadius();
      const auto keep = [](const Rect& r) { return usable(r) ? r : Rect::null(); };
      if (radius > 0) {
        drawn.covers = {keep(visible.insetBy(radius * 0.3f, radius * 0.3f)), keep(visible.insetBy(radius, 0)),
                        keep(visible.insetBy(0, radius))};
      } else {
        drawn.covers[0] = visible;
      }
    }
    walk.drawn.push_back(drawn);
    const std::size_t index = walk.drawn.size() - 1;
    if (veils(view, alpha)) walk.veils.push_back(index);
    if (std::string bar = barName(view); !bar.empty()) walk.bars.push_back({index, std::move(bar)});
    // What a label or image shows is its text or picture, not the rest of its frame.
    const auto shownPart = [&](const Rect& inBounds) {
      return view.convertRectTo(inBounds, &walk.root).intersection(clip);
    };
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
      const Rect text = shownPart(label->textRect());
      if (!textOf(*label).empty() && usable(text)) walk.items.push_back({index, true, text});
    } else if (const auto* imageView = dynamic_cast<const ImageView*>(&view)) {
      const ImagePtr image = imageView->displayedImage();
      const Rect picture = shownPart(view.clipsToBounds() ? imageView->imageRect().intersection(view.bounds())
                                                          : imageView->imageRect());
      if (image && image->isPlaceholder()) {
        notePlaceholder(walk, image);
      } else if (image && !image->isEmpty() && usable(picture)) {
        walk.items.push_back({index, false, picture});
      }
    } else if (const auto* button = dynamic_cast<const Button*>(&view)) {
      // Its image and title are subviews; its background image it draws itself.
      notePlaceholder(walk, button->currentBackgroundImage());
    } else if (const auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
      if (NavigationItem* item = bar->topItem()) {
        if (bar->backButtonTitle()) notePlaceholder(walk, bar->backIndicatorImage());
        for (const auto* items : {&item->leftBarButtonItems(), &item->rightBarButtonItems()}) {
          for (const auto& barItem : *items) {
            if (barItem && !barItem->customView()) notePlaceholder(walk, barItem->image());
          }
        }
      }
    }
  } else {
    walk.drawn.push_back({&view, static_cast<int>(walk.drawn.size()), visible});
    walk.drawn.back().alpha = alpha;
  }
  if (!usable(clip)) return;
  for (const View* child : drawingOrder(view)) walkTree(walk, *child, clip, alpha);
}

// What is left of `parts` around the rectangle `cover`.
std::vector<Rect> uncovered(const std::vector<Rect>& parts, const Rect& cover) {
  std::vector<Rect> next;
  for (const Rect& part : parts) {
    const Rect hidden = part.intersection(cover);
    if (!usable(hidden)) {
      next.push_back(part);
      continue;
    }
    // What is left of the part around the hidden rectangle: above, below, left and right.
    const Rect pieces[] = {
        {part.minX(), part.minY(), part.width(), hidden.minY() - part.minY()},
        {part.minX(), hidden.maxY(), part.width(), part.maxY() - hidden.maxY()},
        {part.minX(), hidden.minY(), hidden.minX() - part.minX(), hidden.height()},
        {hidden.maxX(), hidden.minY(), part.maxX() - hidden.maxX(), hidden.height()},
    };
    for (const Rect& piece : pieces) {
      if (piece.width() > kFaultTolerance && piece.height() > kFaultTolerance) next.push_back(piece);
    }
  }
  return next;
}

// The parts of `area` no covering view drawn after `after` hides (the views in `skip` aside).
std::vector<Rect> seenParts(const PictureWalk& walk, Rect area, std::size_t after, std::size_t skipA,
                            std::size_t skipB) {
  std::vector<Rect> parts{area};
  for (std::size_t i = after + 1; i < walk.drawn.size() && !parts.empty(); ++i) {
    const Drawn& d = walk.drawn[i];
    if (i == skipA || i == skipB) continue;
    for (const Rect& cover : d.covers) {
      if (!cover.isNull()) parts = uncovered(parts, cover);
    }
  }
  return parts;
}

bool isAncestor(const View* ancestor, const View* view) {
  for (const View* v = view->superviewPtr(); v; v = v->superviewPtr()) {
    if (v == ancestor) return true;
  }
  return false;
}

ShownView shown(const PictureWalk& walk, const Item& item) {
  const Drawn& d = walk.drawn[item.drawn];
  ShownView out{d.view, item.rect, {}};
  if (item.label) {
    out.what = "label \"" + cutForReport(textOf(static_cast<const Label&>(*d.view))) + "\"";
  } else {
    const ImagePtr image = static_cast<const ImageView&>(*d.view).displayedImage();
    out.what = image && !image->name().empty() ? "image \"" + image->name() + "\"" : "image (picture)";
  }
  return out;
}

bool meets(const Rect& a, const Rect& b) {
  const Rect common = a.intersection(b);
  return usable(common) && common.width() > kFaultTolerance && common.height() > kFaultTolerance;
}

// True when a list holding the view is scrolled so far that the view passes under a bar on that
// side: content scrolled away from its top (a bar above), or a list that goes on below (a bar
// below). A list at rest at its top, or at its end, shows what it starts or ends with whole.
bool scrollsUnder(const View& view, const Rect& bar, const View& root) {
  // A bar in the upper half of the screen stands above the list (status, navigation, a search
  // field), one in the lower half below it (tab bar, mini player), wherever the item lies: a
  // picture reaching above a top bar is still under it.
  const bool barAbove = bar.midY() < root.bounds().midY();
  for (const View* v = view.superviewPtr(); v; v = v->superviewPtr()) {
    const auto* scroll = dynamic_cast<const ScrollView*>(v);
    if (!scroll) continue;
    const CGFloat y = scroll->contentOffset().y;
    if (barAbove && y > scroll->minimumContentOffset().y + kFaultTolerance) return true;
    if (!barAbove && y < scroll->maximumContentOffset().y - kFaultTolerance) return true;
  }
  return false;
}

// Texts and pictures drawn before a bar that the bar covers in part, and those the status
// bar's band runs through (it draws no background, so a text there is crossed by the clock).
// Content a list scrolls under a bar (away from the list's top, or on to more rows below) is
// how lists look; what a list at its top or end leaves under a bar is cut off.
void findUnderBars(const PictureWalk& walk, PictureFaults& faults) {
  for (const Item& item : walk.items) {
    const Drawn& d = walk.drawn[item.drawn];
    for (const BarOver& bar : walk.bars) {
      if (bar.drawn <= item.drawn) continue;  // drawn over the bar (or part of it)
      const Drawn& b = walk.drawn[bar.drawn];
      if (isAncestor(b.view, d.view) || !meets(item.rect, b.rect)) continue;
      // A navigation bar that draws no background (a page's header art under a transparent bar)
      // hides no picture: it is the backdrop the bar's buttons stand on. A text there still
      // runs into them.
      if (!item.label && b.covers[0].isNull() && dynamic_cast<const NavigationBar*>(b.view)) continue;
      if (b.rect.contains(item.rect)) continue;  // scrolled out of sight under it
      if (scrollsUnder(*d.view, b.rect, walk.root)) continue;
      if (seenParts(walk, item.rect, item.drawn, item.drawn, item.drawn).empty()) continue;
      faults.underBars.push_back({shown(walk, item), bar.name, item.rect.intersection(b.rect)});
    }
  }
  const auto* window = dynamic_cast<const Window*>(&walk.root);
  if (!window || !World::exists() || Application::shared().isStatusBarHidden()) return;
  const CGFloat top = window->windowSafeAreaInsets().top;
  if (top <= 0) return;
  const Rect band{0, 0, window->bounds().width(), top};
  for (const Item& item : walk.items) {
    if (!meets(item.rect, band)) continue;
    // A picture from the top edge down across the screen is a backdrop the bar is drawn over by
    // design; a narrower one (a banner inside the margins) is content the band cuts.
    if (!item.label && item.rect.minY() <= band.minY() + kFaultTolerance &&
        item.rect.width() >= band.width() - kFaultTolerance) {
      continue;
    }
    if (scrollsUnder(*walk.drawn[item.drawn].view, band, walk.root)) continue;
    const Rect seen = item.rect.intersection(band);
    if (seenParts(walk, seen, item.drawn, item.drawn, item.drawn).empty()) continue;
    faults.underBars.push_back({shown(walk, item), "status bar", seen});
  }
}

// --- ink contrast ---

// A mark's pixels with at least this share of its strongest coverage are its glyphs' middle; those
// with less than kUntouched none of it are around them.
constexpr float kInkCore = 0.7f;
constexpr std::uint8_t kUntouched = 3;
// A mark at most this opaque is drawn in no colour a person is meant to see.
constexpr std::uint8_t kInvisibleInk = 12;
// How far around the glyphs the surroundings are read (points).
constexpr CGFloat kInkSurroundings = 1.5f;
// A mark is also read in squares of this side (points), a word or two of a line: what lies
// around a text may change along it (a gradient, a band). A square is read only with at least
// kInkStretchLeast square points of glyph middle and as many of surroundings.
constexpr CGFloat kInkStretch = 24;
constexpr CGFloat kInkStretchLeast = 4;
// A picture painted in a tint over more than this many square points is a fade or a glow laid
// over what lies beneath (an icon is smaller), not an ink to read.
constexpr CGFloat kLargestInkPicture = 64 * 64;
// When the middle of the glyphs, as the picture shows it, differs from the mark's own ink over
// its surroundings by more than this, something drawn later lies over it (art, a gradient) or it
// is faded on purpose (a view's alpha): its colour is not what the screen chose for it to be read.
constexpr float kInkNotItsOwn = 1.5f;
// The same when a channel of the two differs by more than this: a grey text under the rounded end
// of a teal toast drawn over it shows teal, as light as the grey was.
constexpr float kInkNotItsOwnColour = 0.25f;

// The relative luminance of an sRGB colour (0 black .. 1 white).
float inkLuminance(float r, float g, float b) {
  const auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b);
}

float inkLuminance(const std::uint8_t* px) { return inkLuminance(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f); }

float contrastOf(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// Each pixel within `reach` pixels of a true one along one axis: `lines` lines of `length` pixels,
// pixel k of line l at l * across + k * along.
std::vector<bool> dilatedAlong(const std::vector<bool>& on, int lines, int length, std::size_t across,
                               std::size_t along, int reach) {
  std::vector<bool> out(on.size(), false);
  std::vector<int> next(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int k) { return static_cast<std::size_t>(l) * across + static_cast<std::size_t>(k) * along; };
    for (int k = length - 1, seen = length + reach + 1; k >= 0; --k) {
      if (on[at(k)]) seen = k;
      next[static_cast<std::size_t>(k)] = seen;
    }
    for (int k = 0, last = -(reach + 1); k < length; ++k) {
      if (on[at(k)]) last = k;
      out[at(k)] = k - last <= reach || next[static_cast<std::size_t>(k)] - k <= reach;
    }
  }
  return out;
}

// Each pixel within `reach` pixels (a square around it) of a true one.
std::vector<bool> dilated(const std::vector<bool>& on, int width, int height, int reach) {
  const auto w = static_cast<std::size_t>(width);
  return dilatedAlong(dilatedAlong(on, height, width, w, 1, reach), width, height, 1, w, reach);
}

// The pixel whose luminance is the median of the list (which it reorders).
const std::uint8_t* medianPixel(std::vector<std::pair<float, const std::uint8_t*>>& values) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return middle->second;
}

Color pixelColour(const std::uint8_t* px) { return Color::rgb(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f); }

struct InkSample {
  float ratio = 1;
  Color ink, around;
  bool itsOwn = true;  // the picture shows the mark's own ink there (see kInkNotItsOwn)
  Rect rect;           // where the ink read lies (the picture's points)
  Rect whole;          // where all the mark's ink lies
};

// The pixels of a mark, or of one stretch of it, that it is read by: the middle of its glyphs as
// the picture shows them and as its own ink, and the picture's pixels around them.
struct InkPixels {
  std::vector<std::pair<float, const std::uint8_t*>> inks, own, around;
  int minX = std::numeric_limits<int>::max(), minY = std::numeric_limits<int>::max(), maxX = -1, maxY = -1;
  void addInk(int x, int y, const std::uint8_t* pixel, const std::uint8_t* ink) {
    inks.emplace_back(inkLuminance(pixel), pixel);
    own.emplace_back(inkLuminance(ink), ink);
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

// The inks a label writes its words in (nullptr for other marks): a stretch of it drawn in none of
// them is a picture among the words (a colour emoji in its own yellow), read by its shapes and
// colours, not by one ink against what lies around it.
using TextInks = std::vector<Color>;

bool oneOfTheInks(const TextInks* inks, const std::uint8_t* own) {
  if (!inks) return true;
  const Color drawn = pixelColour(own);
  return std::any_of(inks->begin(), inks->end(), [&](const Color& ink) {
    return std::max({std::abs(ink.red() - drawn.red()), std::abs(ink.green() - drawn.green()),
                     std::abs(ink.blue() - drawn.blue())}) <= kInkNotItsOwnColour;
  });
}

// The contrast of the pixels' ink with their surroundings (the medians of each); nothing without
// either.
std::optional<InkSample> readInk(InkPixels& pixels, const InkMark& mark, float scale, const TextInks* inks) {
  if (pixels.inks.empty() || pixels.around.empty()) return std::nullopt;
  InkSample sample;
  sample.ink = pixelColour(medianPixel(pixels.inks));
  sample.around = pixelColour(medianPixel(pixels.around));
  const float inkL = inkLuminance(sample.ink.red(), sample.ink.green(), sample.ink.blue());
  const float aroundL = inkLuminance(sample.around.red(), sample.around.green(), sample.around.blue());
  sample.ratio = contrastOf(inkL, aroundL);
  // The mark's own ink (its colour at its coverage) laid over the surroundings, against what the
  // picture shows.
  const std::uint8_t* mine = medianPixel(pixels.own);
  const Color expected = sample.around.blend(pixelColour(mine), mine[3] / 255.0f);
  const float apart = std::max({std::abs(expected.red() - sample.ink.red()), std::abs(expected.green() - sample.ink.green()),
                                std::abs(expected.blue() - sample.ink.blue())});
  sample.itsOwn = oneOfTheInks(inks, mine) &&
                  contrastOf(inkLuminance(expected.red(), expected.green(), expected.blue()), inkL) <= kInkNotItsOwn &&
                  apart <= kInkNotItsOwnColour;
  sample.rect = {static_cast<CGFloat>(mark.pixelX + pixels.minX) / scale,
                 static_cast<CGFloat>(mark.pixelY + pixels.minY) / scale,
                 static_cast<CGFloat>(pixels.maxX - pixels.minX + 1) / scale,
                 static_cast<CGFloat>(pixels.maxY - pixels.minY + 1) / scale};
  sample.whole = sample.rect;
  return sample;
}

// True when one of the veils (a sheet's scrim, a see-through panel) lies over most of the area.
bool mostlyUnder(const std::vector<Rect>& veils, const Rect& where) {
  return std::any_of(veils.begin(), veils.end(),
                     [&](const Rect& veil) { return 2 * area(veil.intersection(where)) >= area(where); });
}

// The mark read against the picture, only where `seen` (the picture's points) shows it and no
// veil drawn over it (`veils`, the same space) washes it out; nothing when it has no ink or none
// of it is seen. It is read as a whole and in stretches of kInkStretch points square, and reads
// as the worst of them its own ink shows in: a text whose line runs from a dark end of a
// gradient onto its light end is unreadable there, however well the rest of it reads.
std::optional<InkSample> sampleInk(const Image& picture, const InkMark& mark, const std::vector<Rect>& seen,
                                   const std::vector<Rect>& veils, const TextInks* inks) {
  const Image::Pixels& m = mark.mask->pixels();
  const Image::Pixels& p = picture.pixels();
  const int width = m.width, height = m.height;
  if (width <= 0 || height <= 0) return std::nullopt;
  std::uint8_t strongest = 0;
  for (std::size_t i = 3; i < m.rgba.size(); i += 4) strongest = std::max(strongest, m.rgba[i]);
  if (strongest <= kInvisibleInk) return std::nullopt;
  const auto core = static_cast<std::uint8_t>(std::max(1.0f, kInkCore * strongest));
  std::vector<bool> touched(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < touched.size(); ++i) touched[i] = m.rgba[i * 4 + 3] >= kUntouched;
  const float scale = picture.scale();
  const std::vector<bool> near =
      dilated(touched, width, height, std::max(1, static_cast<int>(std::lround(kInkSurroundings * scale))));
  const auto shows = [&](int px, int py) {
    const Point at{(static_cast<CGFloat>(px) + 0.5f) / scale, (static_cast<CGFloat>(py) + 0.5f) / scale};
    const auto contains = [&](const Rect& r) { return r.contains(at); };
    return std::any_of(seen.begin(), seen.end(), contains) && std::none_of(veils.begin(), veils.end(), contains);
  };
  const int stretch = std::max(1, static_cast<int>(std::lround(kInkStretch * scale)));
  const int across = (width + stretch - 1) / stretch;
  InkPixels whole;
  std::vector<InkPixels> stretches(static_cast<std::size_t>(across) * static_cast<std::size_t>((height + stretch - 1) / stretch));
  for (int y = 0; y < height; ++y) {
    const int py = mark.pixelY + y;
    if (py < 0 || py >= p.height) continue;
    for (int x = 0; x < width; ++x) {
      const int px = mark.pixelX + x;
      if (px < 0 || px >= p.width) continue;
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
      const std::uint8_t* ink = &m.rgba[i * 4];
      const bool isCore = ink[3] >= core;
      const bool isAround = !touched[i] && near[i];
      if ((!isCore && !isAround) || !shows(px, py)) continue;
      const std::uint8_t* pixel = &p.rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + px) * 4];
      InkPixels& part = stretches[static_cast<std::size_t>(y / stretch) * static_cast<std::size_t>(across) +
                                  static_cast<std::size_t>(x / stretch)];
      if (isCore) {
        whole.addInk(x, y, pixel, ink);
        part.addInk(x, y, pixel, ink);
      } else {
        whole.around.emplace_back(inkLuminance(pixel), pixel);
        part.around.emplace_back(inkLuminance(pixel), pixel);
      }
    }
  }
  std::optional<InkSample> sample = readInk(whole, mark, scale, inks);
  if (!sample) return std::nullopt;
  // A stretch with only a sliver of glyphs (or of what lies around them) says too little.
  const auto enough = static_cast<std::size_t>(std::ceil(kInkStretchLeast * scale * scale));
  std::optional<InkSample> worst;
  for (InkPixels& part : stretches) {
    if (part.inks.size() < enough || part.around.size() < enough) continue;
    const std::optional<InkSample> read = readInk(part, mark, scale, inks);
    if (read && read->itsOwn && (!worst || read->ratio < worst->ratio)) worst = read;
  }
  if (worst && (!sample->itsOwn || worst->ratio < sample->ratio)) {
    worst->whole = sample->whole;
    return worst;
  }
  return sample;
}

// True when no pixel of the picture lets anything through.
bool opaquePicture(const Image& image, std::unordered_map<const Image*, bool>& known) {
  if (auto it = known.find(&image); it != known.end()) return it->second;
  const auto& rgba = image.pixels().rgba;
  bool opaque = !rgba.empty();
  for (std::size_t i = 3; opaque && i < rgba.size(); i += 4) opaque = rgba[i] == 255;
  known.emplace(&image, opaque);
  return opaque;
}

// Pictures and gradients drawn opaque hide what lies beneath them as an opaque fill does: the
// contrast test reads pixels, and a text under art or a header's gradient drawn later shows none
// of its ink there. (The overlap checks keep to fills: a picture over a text is their fault.)
void addPictureCovers(PictureWalk& walk) {
  std::unordered_map<const Image*, bool> known;
  for (Drawn& d : walk.drawn) {
    if (!d.covers[0].isNull() || d.alpha < kCoveringAlpha || !usable(d.rect)) continue;
    const View& view = *d.view;
    Rect cover = Rect::null();
    if (const auto* imageView = dynamic_cast<const ImageView*>(&view)) {
      const ImagePtr image = imageView->displayedImage();
      if (image && !image->isEmpty() && opaquePicture(*image, known)) cover = imageView->imageRect();
    }
    if (cover.isNull() && view.layer().contents() && opaquePicture(*view.layer().contents(), known)) cover = view.bounds();
    for (const auto& sublayer : view.layer().sublayers()) {
      if (!cover.isNull()) break;
      const auto* gradient = dynamic_cast<const GradientLayer*>(sublayer.get());
      if (!gradient || gradient->isHidden() || gradient->opacity() < kCoveringAlpha || gradient->colors().empty()) {
        continue;
      }
      if (std::all_of(gradient->colors().begin(), gradient->colors().end(),
                      [](const Color& c) { return c.alpha() >= kCoveringAlpha; })) {
        cover = gradient->frame();
      }
    }
    if (!cover.isNull()) d.covers[0] = view.convertRectTo(cover, &walk.root).intersection(d.rect);
  }
}

// The veils drawn after the view (and not around it): what a sheet's scrim washes out is not
// meant to be read.
std::vector<Rect> veilsOver(const PictureWalk& walk, std::size_t drawn) {
  std::vector<Rect> out;
  for (std::size_t veil : walk.veils) {
    if (veil <= drawn || isAncestor(walk.drawn[veil].view, walk.drawn[drawn].view)) continue;
    out.push_back(walk.drawn[veil].rect);
  }
  return out;
}

}  // namespace

float contrastRatio(const Color& a, const Color& b) {
  return contrastOf(inkLuminance(a.red(), a.green(), a.blue()), inkLuminance(b.red(), b.green(), b.blue()));
}

std::vector<LowContrast> findLowContrast(const View& root, const Image& picture, const InkMarks& marks, float below) {
  PictureWalk walk{root, {}, {}, {}, {}, {}};
  walkTree(walk, root, root.bounds(), 1);
  addPictureCovers(walk);
  std::unordered_map<const View*, std::size_t> drawnAt;
  for (std::size_t i = 0; i < walk.drawn.size(); ++i) drawnAt.emplace(walk.drawn[i].view, i);
  // The walk's space is the root's bounds; the picture's starts at their origin.
  const Point origin = root.bounds().origin;
  const float scale = picture.scale();
  std::vector<LowContrast> out;
  for (const InkMark& mark : marks.marks) {
    if (!mark.mask || !mark.view) continue;
    // A disabled label (the title of a row that cannot be used) is dimmed to say so, as inactive
    // controls are: it is not held to the contrast of texts to read.
    if (const auto* label = dynamic_cast<const Label*>(mark.view); label && !label->isEnabled()) continue;
    const Rect reach{static_cast<CGFloat>(mark.pixelX) / scale + origin.x,
                     static_cast<CGFloat>(mark.pixelY) / scale + origin.y,
                     static_cast<CGFloat>(mark.mask->pixelWidth()) / scale,
                     static_cast<CGFloat>(mark.mask->pixelHeight()) / scale};
    // What opaque views drawn after the mark's view leave of it (a view drawn outside the tree,
    // as a bar's title view is, counts as seen).
    std::vector<Rect> seen{reach};
    std::vector<Rect> veils;
    if (auto it = drawnAt.find(mark.view); it != drawnAt.end()) {
      veils = veilsOver(walk, it->second);
      if (mostlyUnder(veils, reach)) continue;
      seen = seenParts(walk, reach, it->second, it->second, it->second);
    }
    for (Rect& r : seen) r = r.offsetBy(-origin.x, -origin.y);
    for (Rect& r : veils) r = r.offsetBy(-origin.x, -origin.y);
    TextInks labelInks;
    const auto* label = mark.text ? dynamic_cast<const Label*>(mark.view) : nullptr;
    if (label) {
      labelInks.push_back(label->textColor());
      for (const auto& run : label->attributedText().runs()) {
        if (run.attributes.foregroundColor) labelInks.push_back(*run.attributes.foregroundColor);
      }
    }
    const std::optional<InkSample> sample = sampleInk(picture, mark, seen, veils, label ? &labelInks : nullptr);
    if (!sample || !sample->itsOwn || sample->ratio >= below) continue;
    if (!mark.text && area(sample->whole) > kLargestInkPicture) continue;
    out.push_back({{mark.view, sample->rect.offsetBy(origin.x, origin.y), mark.what}, sample->ratio, sample->ink,
                   sample->around, mark.text});
  }
  return out;
}

bool isUnreadable(const LowContrast& mark) {
  return mark.ratio < (mark.text ? kUnreadableTextContrast : kUnreadableInkContrast);
}

std::vector<LowContrast> findLowContrast(Window& window, float below) {
  InkMarks marks;
  RenderOptions options;
  options.inks = &marks;
  const ImagePtr picture = renderWindow(window, options);
  if (!picture) return {};
  return findLowContrast(window, *picture, marks, below);
}

PictureFaults findPictureFaults(const View& root) {
  PictureWalk walk{root, {}, {}, {}, {}, {}};
  walkTree(walk, root, root.bounds(), 1);
  PictureFaults faults;
  for (std::size_t i = 0; i < walk.items.size(); ++i) {
    for (std::size_t j = i + 1; j < walk.items.size(); ++j) {
      const Item& lower = walk.items[i];
      const Item& upper = walk.items[j];
      if (!lower.label && !upper.label) continue;
      // A picture drawn first under a text at least as large as it is the text's backdrop (art
      // behind a title, a fade, a glow); a smaller one (an icon) is crossed by the text.
      if (!lower.label && area(lower.rect) >= area(upper.rect)) continue;
      const Drawn& a = walk.drawn[lower.drawn];
      const Drawn& b = walk.drawn[upper.drawn];
      const Rect common = lower.rect.intersection(upper.rect);
      if (!usable(common) || common.width() <= kFaultTolerance || common.height() <= kFaultTolerance) continue;
      if (isAncestor(a.view, b.view) || isAncestor(b.view, a.view)) continue;
      if (seenParts(walk, common, lower.drawn, lower.drawn, upper.drawn).empty()) continue;
      faults.overlaps.push_back({shown(walk, upper), shown(walk, lower), common});
    }
  }
  for (const auto& [index, name] : walk.placeholders) {
    const Drawn& d = walk.drawn[index];
    if (seenParts(walk, d.rect, index, index, index).empty()) continue;
    faults.placeholders.push_back({d.view, d.rect, "image \"" + name + "\""});
  }
  findUnderBars(walk, faults);
  return faults;
}

}  // namespace melvo::platform
