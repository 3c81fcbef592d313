#pragma once
// What the bars cut in a window's picture, as the screens' tests read it: one line per text or
// picture partly under the status bar, a navigation, tab or mini-player bar or a search field
// standing over a list (empty: the content starts below the bars). Header only: the test
// binaries of screens link the view kit.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace melvo::test {

inline std::vector<std::string> underBarFaults(const platform::View& window) {
  std::vector<std::string> out;
  for (const auto& u : platform::findPictureFaults(window).underBars) {
    out.push_back(u.item.what + " under the " + u.bar + " at " + platform::toString(u.covered));
  }
  return out;
}

// Where a screen's content may start in the window: below the status bar's band and, when the
// navigation controller shows its bar, below that bar.
inline platform::CGFloat contentTop(const platform::Window& window, platform::NavigationController* nc) {
  platform::CGFloat top = window.windowSafeAreaInsets().top;
  if (nc && !nc->isNavigationBarHidden() && !nc->navigationBar().isHidden()) {
    const auto& bar = nc->navigationBar();
    top = std::max(top, bar.convertRectTo(bar.bounds(), nullptr).maxY());
  }
  return top;
}

// The top of the view in the window.
inline platform::CGFloat topInWindow(const platform::View& view) {
  return view.convertRectTo(view.bounds(), nullptr).minY();
}

}  // namespace melvo::test
