#pragma once
// Showing the SDK's screens in a real window: melvo::platform::WindowHost drives a window the
// host made, on the thread that made the host (another thread's calls are refused, with an
// error logged once). Input goes in, each call one event of the window's one dispatch: pointer
// down, move, up and cancel at window points, each with the time the window system stamped on
// it (what a touch is follows those stamps, not when the loop handled the events); a wheel or
// trackpad delta; typed text (one change, a paste at once) and Return and Backspace for the
// focused field; Escape for the responder chain's escape road; a pending-input handler through
// which the kit asks for pointer events the host still holds. Frames come out (a request when
// the picture changed, the next animation step, the window drawn into the host's pixels at the
// scale it asks). See the README, "Showing the client in a window", and the calls' comments in
// platform/ui/window_host.h.
#include "platform/ui/window_host.h"
