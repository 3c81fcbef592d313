/*
 * Saves a host window's snapshot as PNG.
 */
#include "desktop_picture.h"

#include "platform/ui/window.h"

namespace melvo::desktop {

bool writeWindowPicture(const platform::WindowHost& host, const std::string& file) {
  // With no window, returns false before any snapshot.
  return host.window() && host.window()->snapshotPNG(file);
}

}  // namespace melvo::desktop
