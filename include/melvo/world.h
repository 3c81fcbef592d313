#pragma once
// The World (one per process at a time) and its main loop. A host without an event loop of
// its own calls world.mainLoop().run(); one with its own polls host_loop::wakeupFd(world) and
// calls host_loop::runPending(world) (see the README). The log goes to stderr (warnings and
// errors) unless the host sets a sink of its own (setLogSink).
#include "platform/runtime/host_loop.h"
#include "platform/runtime/log.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
