// A host with an event loop of its own drives the main loop through its wake-up descriptor.
#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

#include "platform/runtime/host_loop.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

TEST(HostDrivenLoop, PostsFromAnyThreadWakeTheHostWhichRunsThemOnItsThread) {
  WorldOptions options;
  options.mode = WorldMode::Real;
  test::TestWorld tw(options);
  World& world = tw.world();
  RunLoop& loop = world.mainLoop();
  const int fd = host_loop::wakeupFd(world);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host_loop::wakeupFd(world), fd);
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_EQ(host_loop::secondsUntilNextTimer(world), -1);

  bool ranOnMain = false;
  std::thread([&] { loop.post([&] { ranOnMain = loop.isMainThread(); }); }).join();
  EXPECT_TRUE(readable(fd, 1000));
  EXPECT_EQ(host_loop::secondsUntilNextTimer(world), 0);
  EXPECT_EQ(host_loop::runPending(world), 1u);
  EXPECT_TRUE(ranOnMain);
  // Drained: nothing to wake for until the next post.
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_EQ(host_loop::runPending(world), 0u);

  loop.postAfter(30, [] {});
  EXPECT_TRUE(readable(fd, 0));
  const double wait = host_loop::secondsUntilNextTimer(world);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 30);
  // Not due yet: nothing runs.
  EXPECT_EQ(host_loop::runPending(world), 0u);
}

}  // namespace
}  // namespace melvo::platform
