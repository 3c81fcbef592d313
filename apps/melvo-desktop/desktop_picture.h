#pragma once
// The SDK window's picture as a PNG file, for the person who reads a failed script's log. Part of
// the script's driver, which reads the SDK's view tree (built apart from the host: see
// CMakeLists.txt).
#include <string>

#include "melvo/window_host.h"

namespace melvo::desktop {

// Writes what the host's window shows now at its snapshot's scale; false when it could not.
bool writeWindowPicture(const platform::WindowHost& host, const std::string& file);

}  // namespace melvo::desktop
