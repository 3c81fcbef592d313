/*
 * Lays out a library screen's table, tab strip and lower view against the loaded view's bounds and
 * safe area, writing a frame only when it differs.
 */
#include "library_ui/below_bars.h"

#include <algorithm>

namespace melvo::below_bars {

namespace pf = platform;

pf::CGFloat contentTop(const pf::ViewController& screen) {
  auto v = screen.viewIfLoaded();
  return v ? v->safeAreaInsets().top : 0;
}

pf::CGFloat placeTableAndStrip(const pf::ViewController& screen, pf::ScrollView* table, pf::View* strip,
                               pf::View* below) {
  auto v = screen.viewIfLoaded();
  if (!v) return 0;
  const pf::Rect bounds = v->bounds();
  if (table && !(table->frame() == bounds)) table->setFrame(bounds);
  const pf::CGFloat top = std::min(contentTop(screen), bounds.height());
  pf::CGFloat under = top;
  if (strip) {
    pf::Rect frame = strip->frame();
    // The returned offset leaves out the bounds origin, so it is added to each frame here and
    // below.
    frame.origin.y = bounds.minY() + top;
    if (!(strip->frame() == frame)) strip->setFrame(frame);
    under += frame.height();
  }
  // Keeps the height left for the lower view from going negative: bounds 100 high, top 60 and a
  // strip of 50 give 110, cut to 100.
  under = std::min(under, bounds.height());
  if (below) {
    const pf::Rect frame{bounds.minX(), bounds.minY() + under, bounds.width(), bounds.height() - under};
    if (!(below->frame() == frame)) below->setFrame(frame);
  }
  return under;
}

}  // namespace melvo::below_bars
