#pragma once
// For a host with an event loop of its own: declared with the World in the public header.
#include "melvo/world.h"
