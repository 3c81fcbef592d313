#pragma once
// A deterministic World on a fresh temporary sandbox, for tests of every layer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/runtime/world.h"

namespace melvo::test {

// Puts a ready-made instance (a fake) in place of T's own in the World: the one registration
// production's install functions use.
using platform::setService;
// Deterministic mode: moves the virtual clock forward by `seconds`, firing every timer and
// delayed task at its due time in order (DrivenLoop::advance).
void advance(platform::World& world, double seconds);
// Deterministic mode: sets the wall clock back (negative) or forward by `seconds`, as a
// time-zone or network time correction does, while the monotonic clock, and with it every
// timer and delayed task, goes on undisturbed. Nothing in real mode.
void shiftWallClock(platform::World& world, double seconds);

// A World with the test's drivers at hand: world().advance(2), world().runUntilIdle(),
// world().setService<Port>(fake). Its main loop's drivers are explained in
// platform/runtime/run_loop.h (DrivenLoop); any World's are drivenLoop(world).
class DrivenWorld : public platform::World {
 public:
  using platform::World::World;
  size_t runUntilIdle() { return platform::drivenLoop(*this).runUntilIdle(); }
  bool runUntil(const std::function<bool()>& pred,
                std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) {
    return platform::drivenLoop(*this).runUntil(pred, realTimeout);
  }
  template <class T>
  void setService(std::shared_ptr<T> instance) {
    test::setService<T>(*this, std::move(instance));
  }
  void advance(double seconds) { test::advance(*this, seconds); }
  template <class Rep, class Period>
  void advance(std::chrono::duration<Rep, Period> d) {
    advance(std::chrono::duration<double>(d).count());
  }
  void advance(platform::Duration d) { advance(d.inSeconds()); }
  void shiftWallClock(double seconds) { test::shiftWallClock(*this, seconds); }
};

class TestWorld {
 public:
  // Options on the virtual clock (WorldMode::Deterministic): a test's starting point.
  static platform::WorldSetup virtualClock() {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    return options;
  }
  // Fills sandboxRoot (a new unique temporary directory, removed at the end) and resourcesDir
  // ($MELVO_SOURCE_DIR/resources, else the source tree's resources) when they are empty.
  explicit TestWorld(platform::WorldSetup overrides = virtualClock());
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  DrivenWorld& world();
  const platform::WorldSetup& options() const { return options_; }

  // Destroys the World and builds a new one on the same sandbox (same options): an app restart.
  void restart();
  // Destroys the World, deletes Documents/, Library/ and Caches/ (the secure store stays), and
  // builds a new one: the app deleted and installed again.
  void reinstall();

  std::filesystem::path root() const { return options_.sandboxRoot; }

 private:
  platform::WorldSetup options_;
  bool ownsRoot_ = false;
  std::unique_ptr<DrivenWorld> world_;
};

class WorldTest : public ::testing::Test {
 protected:
  TestWorld tw;
  DrivenWorld& world() { return tw.world(); }
};

}  // namespace melvo::test
