#pragma once
// Where a library screen's content starts. The view kit counts the bars over a controller's
// view (the status bar, a shown navigation bar, a tab bar) in its safe area, and a table that
// fills the view adjusts its insets to it and rests at its top by itself; a tab strip and the
// state views that stand over the table are placed here, from the top of that safe area.
// Main thread only.
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace melvo::below_bars {

// The top of the content in the screen's view: the top of its safe area. 0 before the view
// loads and while it is in no window.
platform::CGFloat contentTop(const platform::ViewController& screen);

// The screen's table (either argument may be null) fills its view, the kit insetting its rows
// below the bars; the tab strip stands at contentTop(). Answers where the content under the
// strip starts; the view below, when given, fills the rest from there (an empty or error
// state). 0 before the view loads.
platform::CGFloat placeTableAndStrip(const platform::ViewController& screen, platform::ScrollView* table,
                                     platform::View* strip, platform::View* below = nullptr);

}  // namespace melvo::below_bars
