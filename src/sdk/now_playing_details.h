#pragma once
// What a host may read of the item playing: declared in the public header.
#include "melvo/now_playing.h"
