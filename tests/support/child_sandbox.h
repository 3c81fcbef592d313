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
#include "support/damaged_store_file.h"

namespace melvo::test {

// What killing a process that stored entries did to one store.
struct KillOutcome {
  int kills = 0;
  int acknowledged = 0;  // entries the store acknowledged before the kills
  int lost = 0;          // of those, entries the next start did not read back
};

class ChildSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A World on the sandbox.
  platform::WorldSetup options() const;

  // Parent: starts the child with the sandbox, `values` and the writing end of a pipe; kills it
  // once it reported `steps` steps (or closed the pipe); answers its wait status, -1 when it
  // could not be started. `reported`, when given, receives the number of steps it reported.
  int startThenKillAfter(int steps, const std::map<std::string, std::string>& values = {}, int* reported = nullptr);
  // Child: tells the parent one step is done; the child exits with status 2 when the parent is
  // gone.
  static void reportToParent();
  // Parent: starts the child with the sandbox and waits for it to end; answers its wait status.
  int startAndWait();

  // The kill table of one store: `rounds` times, a child wires the store (`wire`) and stores
  // entries one by one (`add`), telling the parent of each one acknowledged, and is killed after
  // a varying number of them; a new World then reads back (`has`) every entry acknowledged so
  // far (then `afterKill`, when given), and the next child goes on after the entries the store
  // holds (`count`). Prints the table's line. Several stores may be tried in one test: a child
  // works on its own store only.
  KillOutcome killWhileAdding(const StoreUnderDamage& store, int rounds);
  // killWhileAdding, expecting that some entries were acknowledged and none of them was lost.
  void expectNoKillLoses(const StoreUnderDamage& store, int rounds = 20);

  std::filesystem::path root_;
};

}  // namespace melvo::test
