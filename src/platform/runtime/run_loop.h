#pragma once
// The main run loop: declared in the public header, which a host includes too.
#include "melvo/run_loop.h"
