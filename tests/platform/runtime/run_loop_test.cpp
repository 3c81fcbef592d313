#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using test::WorldTest;

class RunLoopTest : public WorldTest {};

TEST_F(RunLoopTest, PostedWorkRunsInOrderWithoutMovingTime) {
  std::vector<int> order;
  const double start = world().clock().now();
  world().mainLoop().post([&] {
    order.push_back(1);
    world().mainLoop().post([&] { order.push_back(3); });
  });
  world().mainLoop().post([&] { order.push_back(2); });
  EXPECT_EQ(world().runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(world().clock().now(), start);
  EXPECT_EQ(world().runUntilIdle(), 0u);
}

TEST_F(RunLoopTest, TimersFireOnlyWhenVirtualTimeAdvances) {
  int fired = 0;
  auto t = Timer::scheduled(5.0, false, [&](Timer&) { ++fired; });
  world().runUntilIdle();
  EXPECT_EQ(fired, 0);
  world().advance(4.9);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(t->isValid());
  world().advance(0.1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t->isValid());
  world().advance(100);
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace melvo::platform
