#include "platform/ui/picture_faults.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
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
  if (const auto* tabs = dynamic_cast<const TabBar*>(&view)) return !tabs->barTintColor || opaque(tabs->barTintColor);
  return false;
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
                   [](const View* a, const View* b) { return a->layer().zPosition < b->layer().zPosition; });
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
    if (alpha >= kCoveringAlpha && fillsItsRect(view)) {
      const CGFloat radius = view.layer().cornerRadius;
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
        if (bar->backButtonTitle()) notePlaceholder(walk, bar->backIndicatorImage);
        for (const auto* items : {&item->leftBarButtonItems(), &item->rightBarButtonItems()}) {
          for (const auto& barItem : *items) {
            if (barItem && !barItem->customView) notePlaceholder(walk, barItem->image);
          }
        }
      }
    }
  } else {
    walk.drawn.push_back({&view, static_cast<int>(walk.drawn.size()), visible});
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

}  // namespace

PictureFaults findPictureFaults(const View& root) {
  PictureWalk walk{root, {}, {}, {}, {}};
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
