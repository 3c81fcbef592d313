#pragma once
// Everything a host application needs to embed the SDK: a World that owns the process-wide
// state and the main loop, the settings that say where the service is, the doorway through
// which the host starts the SDK and asks for its screens, and the two host protocols the SDK
// calls back.
#include "melvo/doorway.h"
#include "melvo/host.h"
#include "melvo/settings.h"
#include "melvo/vek_tunes_view_controller.h"
#include "melvo/world.h"
