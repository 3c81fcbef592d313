#pragma once
// A test whose install outlives the processes it starts: the parent makes a temporary sandbox,
// hands it to the test's child (tests/support/test_child.h) and removes it when its test ends;
// the child finds the same folder in its SetUp. For the tests that kill a process in the middle
// of its work and read back what it stored in a World of their own.
//
//   if (test::inTestChild()) { World on options(); ...; reportToParent() per step; }
//   const int status = startThenKillAfter(steps);
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/runtime/world.h"

namespace melvo::test {

class ChildSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A World on the sandbox.
  platform::WorldOptions options() const;

  // Parent: starts the child with the sandbox, `values` and the writing end of a pipe; kills it
  // once it reported `steps` steps (or closed the pipe); answers its wait status, -1 when it
  // could not be started. `reported`, when given, receives the number of steps it reported.
  int startThenKillAfter(int steps, const std::map<std::string, std::string>& values = {}, int* reported = nullptr);
  // Child: tells the parent one step is done; the child exits with status 2 when the parent is
  // gone.
  static void reportToParent();
  // Parent: starts the child with the sandbox and waits for it to end; answers its wait status.
  int startAndWait();

  std::filesystem::path root_;
};

}  // namespace melvo::test
