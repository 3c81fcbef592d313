#pragma once
// The current tab: the last selected tab kept in the user defaults, which tabs work offline,
// and the cell-type codes of content-type words. The screen lookups over the view kit are
// current_vc.h.
//
// Tab indexes: 0 home, 1 search, 2 (no root screen), 3 browse, 4 library ("my music").
#include <string>
#include <string_view>

namespace melvo {

namespace Util {
inline constexpr const char* kSelectedTabStorageKey = "selectedTabStorage";

// Stores the index in "selectedTabStorage" as a decimal string.
void storeLastSelectedTAB(long index);
// The stored index; 0 when nothing, "" or no decimal number is stored.
long fetchLastSelectedTAB();
// True for the tabs 4 and 2.
bool tabOkayForOffline(long index);
// "album" 1, "artist" 2, "channel" 3, "chart" 4, "my_music" 5, "playlist" 6,
// "radio_station" 7, "show" 8, "song" 9, "episode" 10, "surprise" 11, "mix" 12, else 0
// (exact, case-sensitive).
int getCellType(std::string_view type);
}  // namespace Util

namespace Util_n {
// Always 0: the real current tab is the application object's.
inline long getCurrentTab() { return 0; }
}  // namespace Util_n

}  // namespace melvo
