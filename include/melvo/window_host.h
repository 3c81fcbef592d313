#pragma once
// Showing the SDK's screens in a real window: melvo::platform::WindowHost drives a window the
// host made. Input goes in (pointer down, move, up and cancel at window points; a wheel or
// trackpad delta; typed text; Return, Backspace and Escape) and frames come out (a request when
// the picture changed, the next animation step, the window drawn into the host's pixels at the
// scale it asks). See the README, "Showing the client in a window".
#include "platform/ui/window_host.h"
