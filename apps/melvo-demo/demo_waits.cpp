/*
 * Turns SIGINT and SIGTERM into a flag and a readable pipe, and runs the main loop in waits that
 * end on a condition, that flag or a limit. The handler writes the shared state and the waits read
 * it through stopRequested(). catchStopSignals() has to run first, since it makes the pipe the
 * handler writes to.
 */
#include "demo_waits.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/runtime/world.h"

namespace melvo::demo {

namespace {

int stopSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopSignalCount = 0;
volatile std::sig_atomic_t stopSignalNumber = 0;
volatile pid_t passedTo = 0;

void onStopSignal(int signal) {
  // Passed on before the count is looked at, so the other process gets the second signal too.
  if (passedTo > 0) ::kill(passedTo, signal);
  if (stopSignalCount > 0) {
    // The signal stays blocked while its handler runs, so the raised one takes the default action
    // on return.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  stopSignalCount = 1;
  stopSignalNumber = signal;
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(stopSignalPipe[1], &byte, 1);
  static const char kStoppingNote[] = "melvo-demo: stopping within the step that runs (again to end at once)\n";
  written = ::write(STDERR_FILENO, kStoppingNote, sizeof kStoppingNote - 1);
}

}  // namespace

bool catchStopSignals() {
  // Non-blocking, so the write in the handler can never hang; a repeated call keeps the existing
  // pipe.
  if (stopSignalPipe[0] < 0 && ::pipe2(stopSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool stopRequested() { return stopSignalCount > 0; }

int stopSignal() { return stopSignalNumber; }

int stopSignalDescriptor() { return stopSignalPipe[0]; }

void passStopSignalsTo(pid_t pid) { passedTo = pid; }

WaitEnd waitUntil(platform::World& world, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The loop looks at its predicate at least every few milliseconds, so a signal caught while it
  // sleeps ends the wait as soon as it is seen there.
  WaitEnd end = WaitEnd::TimedOut;
  drivenLoop(world).runUntil(
      [&] {
        // Looked at before done(), so a stop wins even when the condition holds as well.
        if (stopRequested())
          end = WaitEnd::Stopped;
        else if (done())
          end = WaitEnd::Done;
        return end != WaitEnd::TimedOut;
      },
      limit);
  return end;
}

bool waitFor(platform::World& world, std::string_view what, const std::function<bool()>& done,
             std::chrono::milliseconds limit) {
  const WaitEnd end = waitUntil(world, done, limit);
  if (end == WaitEnd::TimedOut) {
    std::printf("wait: %g s passed without %.*s\n", std::chrono::duration<double>(limit).count(),
                static_cast<int>(what.size()), what.data());
    std::fflush(stdout);
  }
  // A stop gives false with nothing printed; stopRequested() tells it from a timeout.
  return end == WaitEnd::Done;
}

}  // namespace melvo::demo
