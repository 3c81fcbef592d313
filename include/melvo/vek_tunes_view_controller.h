#pragma once
// The caller-tune page a host may create, set to search-more mode (`isRequestMoreSearchVC`) and
// push on its navigation controller: melvo::VekTunesViewController::create().
#include "callertunes/vek_tunes_view_controller.h"
