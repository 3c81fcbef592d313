#pragma once
// The World: declared in the public header (a host makes one), with what its callers here use.
#include "melvo/world.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world_internals.h"
