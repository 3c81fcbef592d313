#pragma once
// Navigation events (the click events of the back and close buttons of the framework's
// screens) and the launch parameters, the detail of "iphone:app_launch;". Main thread.
#include "platform/runtime/value.h"

namespace melvo {

class TrackedScreen;

namespace Util_n {
inline constexpr const char* kNavigationClickEvent = "iphone:click;";
inline constexpr const char* kAppLaunchEvent = "iphone:app_launch;";

// Back to the host's home screen (the only screen on the framework's stack).
void sendBackToRootEvent(const TrackedScreen* screen);
// Back one screen.
void sendBackButtonEvent(const TrackedScreen* screen);
// Closed to the host's home screen.
void sendDismissToRootEvent(const TrackedScreen* screen);
// darkMode, autoDarkMode, device_model, manufacturer, os_version, ctx, network_type,
// logged_in, lyrics_enabled.
Value getAppLaunchParams();
}  // namespace Util_n

}  // namespace melvo
