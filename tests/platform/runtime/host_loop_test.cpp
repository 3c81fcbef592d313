// A host with an event loop of its own drives the main loop through its wake-up descriptor.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <thread>

#include "platform/runtime/fd_watch.h"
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
  WorldSetup options;
  options.mode = WorldMode::Real;
  test::TestWorld tw(options);
  World& world = tw.world();
  RunLoop& loop = world.mainLoop();
  const int fd = host_loop::wakeupFd(world);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host_loop::wakeupFd(world), fd);
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_EQ(host_loop::secondsUntilNextTimer(world), std::nullopt) << "nothing scheduled";

  bool ranOnMain = false;
  std::thread([&] { loop.post([&] { ranOnMain = loop.isMainThread(); }); }).join();
  EXPECT_TRUE(readable(fd, 1000));
  EXPECT_EQ(host_loop::secondsUntilNextTimer(world), Duration()) << "work is ready";
  EXPECT_EQ(host_loop::runPending(world), 1u);
  EXPECT_TRUE(ranOnMain);
  // Drained: nothing to wake for until the next post.
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_EQ(host_loop::runPending(world), 0u);

  loop.postAfter(std::chrono::seconds(30), [] {});
  EXPECT_TRUE(readable(fd, 0));
  const std::optional<Duration> wait = host_loop::secondsUntilNextTimer(world);
  ASSERT_TRUE(wait);
  EXPECT_GT(*wait, Duration());
  EXPECT_LE(*wait, std::chrono::seconds(30));
  // Not due yet: nothing runs.
  EXPECT_EQ(host_loop::runPending(world), 0u);
}

// A pipe whose ends close with the test.
struct TestPipe {
  int fds[2] = {-1, -1};
  TestPipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~TestPipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void put(char c) { ASSERT_EQ(::write(fds[1], &c, 1), 1); }
  char take() {
    char c = 0;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
    return c;
  }
};

// The loop's own waits (run, runUntil) wake for a watched descriptor, in both modes; the callback
// runs on the loop's thread, again while data is left unread, and never after the watch ends.
TEST(DescriptorWatchTest, TheLoopWakesForAWatchedDescriptorAndRunsItsCallbackOnItsThread) {
  for (const WorldMode mode : {WorldMode::Real, WorldMode::Deterministic}) {
    WorldSetup options;
    options.mode = mode;
    test::TestWorld tw(options);
    World& world = tw.world();
    RunLoop& loop = world.mainLoop();
    TestPipe pipe;
    std::string seen;
    bool onMain = true;
    bool leaveOne = false;
    auto watch = DescriptorWatch::watch(world, pipe.fds[0], DescriptorWatch::Readable, [&] {
      onMain = onMain && loop.isMainThread();
      if (leaveOne) {
        leaveOne = false;  // the byte stays: the watch fires again
        seen += '.';
        return;
      }
      seen += pipe.take();
    });
    ASSERT_NE(watch, nullptr);
    // Nothing to read: a wait passes without a call.
    EXPECT_FALSE(drivenLoop(loop).runUntil([&] { return !seen.empty(); }, std::chrono::milliseconds(30)));
    std::thread([&] { pipe.put('a'); }).join();
    EXPECT_TRUE(drivenLoop(loop).runUntil([&] { return seen == "a"; }, std::chrono::seconds(10)));
    leaveOne = true;
    pipe.put('b');
    EXPECT_TRUE(drivenLoop(loop).runUntil([&] { return seen == "a.b"; }, std::chrono::seconds(10)));
    EXPECT_TRUE(onMain);
    // Posted work still wakes a loop that waits on descriptors.
    bool posted = false;
    std::thread([&] { loop.post([&] { posted = true; }); }).join();
    EXPECT_TRUE(drivenLoop(loop).runUntil([&] { return posted; }, std::chrono::seconds(10)));
    watch.reset();
    pipe.put('c');
    drivenLoop(loop).runUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(seen, "a.b");
  }
}

// A real loop run by run() wakes for the descriptor and for stop().
TEST(DescriptorWatchTest, RunServesWatchedDescriptorsUntilStopped) {
  WorldSetup options;
  options.mode = WorldMode::Real;
  test::TestWorld tw(options);
  World& world = tw.world();
  RunLoop& loop = world.mainLoop();
  TestPipe pipe;
  int calls = 0;
  auto watch = DescriptorWatch::watch(world, pipe.fds[0], DescriptorWatch::Readable, [&] {
    pipe.take();
    if (++calls == 2) loop.stop();
  });
  std::thread writer([&] {
    pipe.put('x');
    pipe.put('y');
  });
  loop.run();
  writer.join();
  EXPECT_EQ(calls, 2);
}

// A host polling the loop's descriptor is woken by a watched descriptor too, and runPending runs
// its callback.
TEST(HostDrivenLoop, TheWakeUpDescriptorCoversWatchedDescriptors) {
  WorldSetup options;
  options.mode = WorldMode::Real;
  test::TestWorld tw(options);
  World& world = tw.world();
  const int fd = host_loop::wakeupFd(world);
  TestPipe pipe;
  int calls = 0;
  auto watch = DescriptorWatch::watch(world, pipe.fds[0], DescriptorWatch::Readable, [&] {
    pipe.take();
    ++calls;
  });
  host_loop::runPending(world);
  EXPECT_FALSE(readable(fd, 0));
  pipe.put('z');
  EXPECT_TRUE(readable(fd, 1000));
  host_loop::runPending(world);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(readable(fd, 0));
}

}  // namespace
}  // namespace melvo::platform
