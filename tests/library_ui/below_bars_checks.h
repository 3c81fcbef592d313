#pragma once
// Checks shared by the tests of the library screens laid out below the navigation bar.
#include <gtest/gtest.h>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"

namespace melvo::test {

inline platform::Rect inWindow(const platform::View& view) { return view.convertRectTo(view.bounds(), nullptr); }

// The bottom of the navigation controller's bar in the window, which must be shown.
inline platform::CGFloat shownBarBottom(platform::NavigationController& nc) {
  auto& bar = nc.navigationBar();
  EXPECT_FALSE(nc.isNavigationBarHidden());
  EXPECT_FALSE(bar.isHidden());
  return inWindow(bar).maxY();
}

// `rect` starts at or below `top`, on a screen `screenHeight` high, and is not empty.
inline void expectBelow(const char* what, const platform::Rect& rect, platform::CGFloat top,
                        platform::CGFloat screenHeight) {
  SCOPED_TRACE(what);
  EXPECT_GE(rect.minY() + 0.5f, top) << "starts at " << rect.minY() << ", under what ends at " << top;
  EXPECT_LT(rect.minY(), screenHeight);
  EXPECT_GT(rect.height(), 0);
}

}  // namespace melvo::test
