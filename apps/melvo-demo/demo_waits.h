#pragma once
// What every demo step waits with, and the stop signals that end those waits.
//
// A step waits for what it needs (a reply, a screen, a song playing), never for a time: the
// limit of a wait only ends one that would never end, and says what it waited for, so a failed
// run on a loaded machine points at the wait that ran out. A stop signal ends every wait at
// once, so the run ends within the step that runs.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace melvo::platform {
class World;
}

namespace melvo::demo {

// Catches SIGINT and SIGTERM for the whole run: the first asks the demo to end (stopRequested):
// the waits of the step that runs end at once, that step ends, no step after it runs and the
// files are closed as at a normal end; the second ends the program at once. False when they
// cannot be caught.
bool catchStopSignals();
bool stopRequested();
// The signal that asked for the stop (SIGINT or SIGTERM); 0 while none did.
int stopSignal();
// Becomes readable once a stop is asked, for a loop that waits on descriptors.
int stopSignalDescriptor();
// Each stop signal caught from now on is passed on to this process too (0: to none), which runs
// in a process group of its own and so gets a terminal's Ctrl-C only this way.
void passStopSignalsTo(pid_t pid);

// The limit of a wait for what must come (a reply, a screen, a song playing): it only ends a wait
// that would never end, with room for a machine much busier than a developer's.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);

enum class WaitEnd {
  Done,      // what was waited for holds
  Stopped,   // a stop signal came first
  TimedOut,  // the limit passed first
};

// Runs the main loop until `done` holds, a stop signal comes or `limit` passes. Nothing printed.
WaitEnd waitUntil(platform::World& world, const std::function<bool()>& done, std::chrono::milliseconds limit);

// The same, true when `done` holds; when the limit passed first, prints what was waited for
// ("wait: 60 s passed without <what>").
bool waitFor(platform::World& world, std::string_view what, const std::function<bool()>& done,
             std::chrono::milliseconds limit = kWaitLimit);

}  // namespace melvo::demo
