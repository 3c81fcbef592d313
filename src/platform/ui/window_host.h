#pragma once
// A window shown by a host (declared in the public header), with the window it drives.
#include "melvo/window_host.h"
#include "platform/ui/window.h"
