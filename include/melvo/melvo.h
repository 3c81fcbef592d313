#pragma once
// Everything a host application needs to embed the SDK: a World that owns the process-wide
// state and the main loop, the settings that say where the service is and where sound goes, the
// doorway through which the host starts the SDK and asks for its screens, the two host protocols
// the SDK calls back, the now-playing information (read-only), and the host's side of a window
// it shows (input in, frames out) with the screens placed in it. Each of these headers includes only standard headers, the
// JSON library's and the others here.
#include "melvo/doorway.h"
#include "melvo/geometry.h"
#include "melvo/host.h"
#include "melvo/host_window.h"
#include "melvo/log.h"
#include "melvo/notifications.h"
#include "melvo/now_playing.h"
#include "melvo/run_loop.h"
#include "melvo/settings.h"
#include "melvo/vek_tunes_view_controller.h"
#include "melvo/window_host.h"
#include "melvo/world.h"
