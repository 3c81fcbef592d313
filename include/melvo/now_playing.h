#pragma once
// What plays now, read-only: melvo::nowPlayingDetails() gives the title, artist, album and
// duration of the item the SDK plays, the elapsed time and rate of its now-playing information
// (written when the play state changes), and its position now (see the README).
#include "sdk/now_playing_details.h"
