#include "library_ui/below_bars.h"

#include <algorithm>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace melvo::below_bars {

namespace pf = platform;

pf::CGFloat contentTop(const pf::ViewController& screen) {
  auto v = screen.viewIfLoaded();
  if (!v) return 0;
  pf::CGFloat top = v->safeAreaInsets().top;
  if (auto nc = screen.navigationController(); nc && !nc->isNavigationBarHidden()) {
    auto& bar = nc->navigationBar();
    if (!bar.isHidden() && bar.windowPtr() != nullptr && v->windowPtr() == bar.windowPtr()) {
      top = std::max(top, bar.convertRectTo(bar.bounds(), v.get()).maxY());
    }
  }
  return std::max<pf::CGFloat>(top, 0);
}

void placeScrollView(pf::ScrollView& scroll, const pf::Rect& frame) {
  if (scroll.frame() == frame) return;
  const bool atTop = scroll.contentOffset().y <= 0;
  scroll.setFrame(frame);
  if (atTop) scroll.setContentOffset({scroll.contentOffset().x, -scroll.adjustedContentInset().top});
}

pf::CGFloat placeTableAndStrip(const pf::ViewController& screen, pf::ScrollView* table, pf::View* strip,
                               pf::View* below) {
  auto v = screen.viewIfLoaded();
  if (!v) return 0;
  const pf::Rect bounds = v->bounds();
  const pf::CGFloat top = std::min(contentTop(screen), bounds.height());
  // The table starts below the bars, so its offsets and insets mean what the screen's code
  // takes them to mean (0 is the top of the list, the tab strip's inset only).
  if (table) placeScrollView(*table, {bounds.minX(), bounds.minY() + top, bounds.width(), bounds.height() - top});
  pf::CGFloat under = top;
  if (strip) {
    pf::Rect frame = strip->frame();
    frame.origin.y = bounds.minY() + top;
    if (!(strip->frame() == frame)) strip->setFrame(frame);
    under += frame.height();
  }
  under = std::min(under, bounds.height());
  if (below) {
    const pf::Rect frame{bounds.minX(), bounds.minY() + under, bounds.width(), bounds.height() - under};
    if (!(below->frame() == frame)) below->setFrame(frame);
  }
  return under;
}

}  // namespace melvo::below_bars
