#pragma once
// A window shown by a host (declared in the public header), with the window it drives and the
// frames it keeps.
#include "melvo/window_host.h"
#include "platform/ui/window.h"
#include "platform/ui/window_frames.h"
