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

}  // namespace melvo::below_bars
