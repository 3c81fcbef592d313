#pragma once
// The World (one per process at a time) and its main loop. A host without an event loop of
// its own calls world.mainLoop().run(); one with its own polls mainLoop().wakeupFd() and calls
// mainLoop().runPending() (see the README).
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
