#pragma once
// The SDK's screens in a window of a desktop host, placed as a phone app places them, and what
// a host says of its display.
//
// makeHostWindow: the root screens the doorway hands out in a tab bar at the window's foot (Home,
// Search, Channels, Library, VekTunes: getHomeController's navigation controller,
// getVekMelvoNavigationViewController(1) to (3), and getVekMelvoViewController(4) as the child of
// a screen in a navigation controller of its own), in the theme the SDK shows, with the mini
// player (getPlayerView, 48 points high) standing on the tab bar across the window's width. While
// the caller-tune home shows, the tab bar hides (as that screen asks) and the mini player stands
// at the window's foot; its back button brings the bar back on the tab before. A desktop window,
// not a phone's screen: no status bar over its top, no safe-area insets, so the screens begin at
// its top edge. The window answers the doorway's delegate (setDelegate) itself: a screen leaving
// is taken out of it, and no caller tune is known. Drive it with a platform::WindowHost
// (melvo/window_host.h).
//
// makeHostWindow needs a World (melvo/world.h): with none it throws platform::NoWorld, and nothing
// else happens.
#include <memory>

#include "melvo/export.h"
#include "melvo/geometry.h"
#include "melvo/time.h"

namespace melvo {

namespace platform {
class Window;
}  // namespace platform

// How far one notch of a mouse wheel scrolls, in points: a host gives WindowHost::scroll this
// delta per notch (a trackpad gives its own delta in points).
inline constexpr float kWheelPointsPerNotch = 48;

// The World's monotonic clock now: the time WindowHost's pointer calls take. A host stamps each
// event with it less the event's age (how long ago its window system stamped it):
// worldClockNow() - std::chrono::milliseconds(age). Its origin with no World.
MELVO_API platform::MonotonicTime worldClockNow();

// The pixels per point of the display the host shows the screens on (its window's scale): the
// SDK fetches artwork and draws pictures for it. 3 (a phone's) until set, so a host whose window
// draws at 1 sets 1, or every picture is fetched three times as large as it shows. After the World
// is made, before initializeSDK. Main thread. A scale that is not a finite number above 0, or
// larger than a window can be drawn at (about 11.7), is refused with an error logged; the scale
// stays as it was.
MELVO_API void setScreenScale(float pixelsPerPoint);

struct HostWindowOptions {
  // The window's size in points (a phone's, 390 x 844, by default).
  float width = 390;
  float height = 844;
};

// The least and the most size of a host window, in points: the screens are laid out as on phones
// from the narrowest (320 points) to a little wider than the widest (480); a size outside is
// brought into these.
inline constexpr float kHostWindowMinimumWidth = 320;
inline constexpr float kHostWindowMinimumHeight = 480;
inline constexpr float kHostWindowMaximumWidth = 480;
inline constexpr float kHostWindowMaximumHeight = 1400;

// A window showing the SDK's screens as above, visible and key, on the Home tab; nullptr before
// initializeSDK (no home screen). Its size is the host's display to the screens: the main
// screen's bounds become the window's size, so the screens lay out for its width as on a phone
// of that width. The root screens are one set: a second window made takes them from the first,
// which is left without them. Main thread.
MELVO_API std::shared_ptr<platform::Window> makeHostWindow(const HostWindowOptions& options = {});

// The host resized its window: the window makeHostWindow made takes the size in points (brought
// within the least and the most size), the main screen's bounds follow, and every screen, the
// ones presented over the tabs included, lays out again for the new width; the next frame is
// drawn whole at the new pixel size (WindowHost::framePixelSize). Answers the size taken; the
// window's own size unchanged for a window not made for the host. From a thread other than the
// main thread it is refused (an empty size, nothing resized, an error logged); so it is with no
// World in place (the host let it go before the window).
MELVO_API platform::Size resizeHostWindow(platform::Window& window, float width, float height);

// Shows the tab (0 Home, 1 Search, 2 Channels, 3 Library, 4 VekTunes) of a window makeHostWindow
// made, as a click on its button does. False for another window or a tab not in the list; from
// a thread other than the main thread, or with no World in place, it is refused (false, an error
// logged).
MELVO_API bool selectHostTab(platform::Window& window, int tab);

}  // namespace melvo
