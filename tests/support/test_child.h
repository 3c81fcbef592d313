#pragma once
// The part of a test that must run in a process of its own (to be killed, or to exit with its
// World alive), run in the test program started afresh rather than in a fork of the runner.
// A fork copies only the calling thread of a runner whose earlier tests started others, and
// starting threads in such a copy is unsupported (ThreadSanitizer stops the child); a program
// started anew begins with one thread, like any process.
//
//   if (test::inTestChild()) { ...the child's part...; ::_exit(0); }
//   const pid_t pid = test::startTestChild({{"root", dir}});
//
// The child runs the same test from its start (its fixture's SetUp included) up to the child's
// part, which must never return into the runner; what the parent hands it is read back with
// testChildValue().
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace melvo::test {

// Whether this process is the child started for the running test.
bool inTestChild();

// In the child, a value the parent handed over; nothing elsewhere.
std::optional<std::string> testChildValue(const std::string& name);

// Starts the running test again in a new process of this program with `values` (the child's
// failures print as the parent's do); answers its process id, or -1 when it could not be
// started. Open descriptors without close-on-exec (a pipe's end) are inherited.
pid_t startTestChild(const std::map<std::string, std::string>& values);

// Waits for a child and answers its wait status.
int waitForTestChild(pid_t pid);

}  // namespace melvo::test
