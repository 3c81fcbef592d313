#pragma once
// Where a pushed library screen's content starts. The navigation bar lies over the top of the
// screen's view (the view fills the navigation controller) and the view kit counts only the
// window's safe area in a scroll view's automatic inset, so a screen whose first rows must show
// lays them out from the bar's bottom itself. Main thread only.
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace melvo::below_bars {

// The top of the content in the screen's view: below the status bar and, while it shows, the
// navigation bar. 0 before the view loads.
platform::CGFloat contentTop(const platform::ViewController& screen);

// Gives the scroll view its frame; one that had not been scrolled is put at its new top, so its
// first row shows under its inset instead of where the old frame left it.
void placeScrollView(platform::ScrollView& scroll, const platform::Rect& frame);

// Lays the screen's table out from contentTop() to the bottom of its view and its tab strip
// (either may be null) at that top; answers where the content under the strip starts. The
// view below, when given, fills the rest from there (an empty or error state). 0 before the
// view loads.
platform::CGFloat placeTableAndStrip(const platform::ViewController& screen, platform::ScrollView* table,
                                     platform::View* strip, platform::View* below = nullptr);

}  // namespace melvo::below_bars
