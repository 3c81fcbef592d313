#pragma once
// A deterministic World on a fresh temporary sandbox, for tests of every layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/runtime/world.h"

namespace melvo::test {

class TestWorld {
 public:
  // Options on the virtual clock (WorldMode::Deterministic): a test's starting point.
  static platform::WorldOptions virtualClock() {
    platform::WorldOptions options;
    options.mode = platform::WorldMode::Deterministic;
    return options;
  }
  // Fills sandboxRoot (a new unique temporary directory, removed at the end) and resourcesDir
  // ($MELVO_SOURCE_DIR/resources, else the source tree's resources) when they are empty.
  explicit TestWorld(platform::WorldOptions overrides = virtualClock());
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  platform::World& world();
  const platform::WorldOptions& options() const { return options_; }

  // Destroys the World and builds a new one on the same sandbox (same options): an app restart.
  void restart();
  // Destroys the World, deletes Documents/, Library/ and Caches/ (the secure store stays), and
  // builds a new one: the app deleted and installed again.
  void reinstall();

  std::filesystem::path root() const { return options_.sandboxRoot; }

 private:
  platform::WorldOptions options_;
  bool ownsRoot_ = false;
  std::unique_ptr<platform::World> world_;
};

class WorldTest : public ::testing::Test {
 protected:
  TestWorld tw;
  platform::World& world() { return tw.world(); }
};

}  // namespace melvo::test
