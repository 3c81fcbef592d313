/*
 * Exercises serial, global and main queues, groups, semaphores and run-once flags, mostly under a
 * World whose main loop and virtual clock the test drives by hand. Work on serial and global
 * queues runs on worker threads, while work for the main queue waits until the test runs the loop.
 * An empty sync at the end of a serial queue's work acts as a barrier before results are read. The
 * fork tests report through the child's exit status, and the death tests match the message of a
 * child that aborts on a deadlock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "support/death_test_sandbox.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

using test::WorldTest;

class DispatchTest : public WorldTest {};

TEST_F(DispatchTest, SerialQueueKeepsFifoBetweenAsyncAndSyncFromManyThreads) {
  auto q = DispatchQueue::serial("store");
  std::map<int, std::vector<int>> written;  // touched only on the queue
  std::atomic<int> staleReads{0};
  std::vector<std::thread> threads;
  constexpr int kThreads = 4, kTasks = 300;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        q->async([&, t, i] { written[t].push_back(i); });
        if (i % 10 == 9) {
          // The write queued just before must be visible to this read.
          q->sync([&, t, i] {
            // The calling thread is blocked in sync, so it cannot have queued anything newer: the
            // last entry in its own list must be exactly i. With 300 tasks, each thread makes this
            // check 30 times.
            if (written[t].empty() || written[t].back() != i) ++staleReads;
          });
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // The threads have ended but their last tasks may still be queued. This one runs after them all,
  // so the map can then be read from here.
  q->sync([] {});
  EXPECT_EQ(staleReads.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(written[t].size(), static_cast<size_t>(kTasks));
    // Order is promised for each thread's own tasks; how the four threads interleave is left open.
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(written[t][i], i) << "thread " << t;
  }
}

TEST_F(DispatchTest, SerialQueueRunsOneTaskAtATime) {
  auto q = DispatchQueue::serial("exclusive");
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  auto body = [&] {
    // The counter goes above 1 only if two bodies are inside together. The yield invites another
    // thread in while this one is still counted.
    if (++inside > 1) overlapped = true;
    std::this_thread::yield();
    --inside;
  };
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) q->sync(body);
  });
  // Runs against the sync calls of the other thread, so exclusion is tested between the two ways
  // of queueing and not just within one.
  for (int i = 0; i < 200; ++i) q->async(body);
  other.join();
  q->sync([] {});
  EXPECT_FALSE(overlapped.load());
}

TEST_F(DispatchTest, SerialQueueKnowsItIsCurrentAndHasItsLabel) {
  auto q = DispatchQueue::serial("com.melvo.test");
  EXPECT_EQ(q->label(), "com.melvo.test");
  EXPECT_FALSE(q->isCurrent());
  // Each flag starts at the opposite of what is expected, so a task that never ran fails the test
  // too.
  bool inAsync = false, inSync = false, mainThere = true;
  q->async([&] {
    inAsync = q->isCurrent();
    mainThere = DispatchQueue::main().isCurrent();
  });
  // Queued after the async task, so once it returns all three flags have been written.
  q->sync([&] { inSync = q->isCurrent(); });
  EXPECT_TRUE(inAsync);
  EXPECT_TRUE(inSync);
  EXPECT_FALSE(mainThere);
}

TEST_F(DispatchTest, SyncReturnsAndPropagatesAnException) {
  auto q = DispatchQueue::serial("throws");
  EXPECT_THROW(q->sync([] { throw std::runtime_error("bad"); }), std::runtime_error);
  int after = 0;
  q->sync([&] { after = 1; });  // the queue goes on
  EXPECT_EQ(after, 1);
}

TEST_F(DispatchTest, AnExceptionInAnAsyncTaskDoesNotStopTheQueue) {
  LogCapture log;
  auto q = DispatchQueue::serial("throws-async");
  q->async([] { throw std::runtime_error("lost"); });
  int after = 0;
  // Runs only after the failed task has been dealt with, so the warning is in the log before the
  // entries are read.
  q->sync([&] { after = 1; });
  EXPECT_EQ(after, 1);
  // The lost task is reported as a warning that says where it was caught and what it was.
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, LogLevel::Warning);
  EXPECT_EQ(entries[0].domain, "runtime");
  EXPECT_EQ(entries[0].message, "a task of queue 'throws-async' failed: lost");
}

TEST_F(DispatchTest, DestroyingASerialQueueFinishesItsQueuedWork) {
  std::atomic<int> done{0};
  {
    auto q = DispatchQueue::serial("finishing");
    // Nothing here waits for the tasks. The counter is read right after the block, so releasing
    // the queue must itself hold until all 100 are done.
    for (int i = 0; i < 100; ++i) q->async([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 100);
}

TEST_F(DispatchTest, QueueReleasedInsideItsOwnTaskFinishesSafely) {
  std::atomic<int> done{0};
  auto q = DispatchQueue::serial("self-release");
  std::shared_ptr<DispatchQueue> holder = q;
  q->async([&, holder]() mutable { holder.reset(); });
  q->async([&] { ++done; });
  q.reset();  // the last reference goes on the worker thread or here
  world().runUntil([&] { return done == 1; });
  EXPECT_EQ(done.load(), 1);
}

TEST_F(DispatchTest, QueueReleasedByItsOwnWorkFinishesSafely) {
  // The last reference goes with the captures of a task, after it ran.
  std::atomic<bool> ran{false};
  auto q = DispatchQueue::serial("capture-release");
  Semaphore gate;
  // Holds the worker until the test has dropped its own reference, so that the one captured by the
  // next task is certain to be the last.
  q->async([&] { gate.wait(); });
  q->async([&ran, keep = q] { ran = true; });
  q.reset();
  gate.signal();
  world().runUntilIdle();  // waits for the worker, which must not wait for itself
  EXPECT_TRUE(ran);

  // The last reference goes inside a sync task, on the caller's thread.
  auto r = DispatchQueue::serial("sync-release");
  int syncRan = 0;
  // r is captured by reference, so the reset drops the caller's only pointer while sync is still
  // working on that queue. The rest of the task must run regardless.
  r->sync([&] {
    r.reset();
    ++syncRan;
  });
  EXPECT_EQ(syncRan, 1);
}

TEST_F(DispatchTest, SerialQueuesThatWaitForEachOtherBothRun) {
  auto first = DispatchQueue::serial("first");
  auto second = DispatchQueue::serial("second");
  Semaphore a, b;
  std::atomic<bool> both{false};
  // This task cannot finish until the second queue signals b, so the two queues need a worker
  // each; sharing a single one would hang here.
  first->async([&] {
    a.signal();
    b.wait();
  });
  second->async([&] {
    a.wait();
    b.signal();
    both = true;
  });
  world().runUntilIdle();
  EXPECT_TRUE(both);
}

TEST_F(DispatchTest, SerialQueuesShareWorkerThreads) {
  // Queues used one after another do not each keep a thread of their own.
  std::set<std::thread::id> threads;
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  for (int i = 0; i < 64; ++i) {
    queues.push_back(DispatchQueue::serial("q" + std::to_string(i)));
    std::thread::id ranOn;
    queues.back()->async([&] { ranOn = std::this_thread::get_id(); });
    // Waits for the async task, so ranOn is written before it is read and before it goes out of
    // scope.
    queues.back()->sync([] {});
    threads.insert(ranOn);
  }
  // The limit leaves room for several workers, as which one takes a queue is not fixed; a thread
  // for each queue would give 64.
  EXPECT_LT(threads.size(), 16u);
}

// A forked child has only the thread that forked: the parent's idle workers are not there to
// take its queues' work.
TEST(DispatchForkTest, AForkedChildRunsSerialQueueWork) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer starts no thread in a forked child";
#endif
  auto parentQueue = DispatchQueue::serial("parent");
  parentQueue->async([] {});
  parentQueue->sync([] {});  // a worker has run and is idle now
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit, or it would go on to run the remaining tests as a second
  // copy of the program. Its exit code is the only result it passes back.
  if (child == 0) {
    Semaphore ran;
    auto q = DispatchQueue::serial("child");
    q->async([&] { ran.signal(); });
    ::_exit(ran.wait(std::chrono::seconds(10)) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Work that comes now and then while the program is at rest, each time after the workers' idle
// limit, finds the worker parked: no thread is made (and ended) for it. In a forked child, whose
// workers start from none.
TEST(DispatchForkTest, WorkAfterTheIdleLimitMakesNoThread) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer starts no thread in a forked child";
#endif
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setSerialWorkerIdleLimit(std::chrono::milliseconds(10));
    auto queue = DispatchQueue::serial("tick");
    for (int tick = 0; tick < 3; ++tick) {
      // Read before the work is queued, so the loop below sees the count change even if the worker
      // reaches its limit at once.
      const std::size_t limits = serialWorkerStats().idleLimits;
      Semaphore ran;
      queue->async([&] { ran.signal(); });
      if (!ran.wait(std::chrono::seconds(10))) ::_exit(2);
      // The worker parks and reaches its idle limit before the next tick.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (serialWorkerStats().idleLimits == limits) {
        if (std::chrono::steady_clock::now() > deadline) ::_exit(3);
        std::this_thread::yield();
      }
    }
    ::_exit(serialWorkerStats().made == 1 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a thread was made for a tick; 2, 3: the worker did not run or park";
}

// Death tests re-run in a child process that aborts, on a data folder of its own (the parent's
// World holds the parent's); the parent removes both.
class DispatchDeathTest : public ::testing::Test {
 protected:
  // In this style the child starts the test again from the beginning in a new process, so it does
  // not inherit a fork with its worker threads missing.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  // Declared before the World, which takes its options from it and so must also be destroyed
  // first.
  melvo::test::DeathTestSandbox sandbox_;
  World world_{sandbox_.options()};
};

TEST_F(DispatchDeathTest, SyncOntoTheCurrentSerialQueueIsCaught) {
  auto q = DispatchQueue::serial("self");
  // The second sync keeps the child waiting until the async task has run; without it the statement
  // could end before the deadlock is tried.
  EXPECT_DEATH(
      {
        q->async([&] { q->sync([] {}); });
        q->sync([] {});
      },
      "sync onto queue 'self' from its own task would deadlock");
}

TEST_F(DispatchDeathTest, NestedSyncBackOntoAnOuterQueueIsCaught) {
  auto a = DispatchQueue::serial("outer");
  auto b = DispatchQueue::serial("inner");
  // The innermost sync runs on "inner", yet "outer" is still held further up the chain. Checking
  // just the current queue would miss it.
  EXPECT_DEATH(a->sync([&] { b->sync([&] { a->sync([] {}); }); }), "queue 'outer'.*deadlock");
}

TEST_F(DispatchDeathTest, MainSyncFromTheMainThreadIsCaught) {
  EXPECT_DEATH(DispatchQueue::main().sync([] {}), "main\\(\\)\\.sync called on the main thread would deadlock");
}

TEST_F(DispatchTest, MainSyncFromAWorkerRunsOnTheMainLoop) {
  auto q = DispatchQueue::serial("worker");
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  q->async([&] {
    DispatchQueue::main().sync([&] { ranOnMain = world().mainLoop().isMainThread(); });
    returned = true;
  });
  // The worker is blocked until the main loop runs its task, so this must run the loop. A plain
  // q->sync here would leave both threads waiting.
  EXPECT_TRUE(world().runUntil([&] { return returned.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchTest, RunUntilIdleWaitsForWorkerWorkThatPostsBack) {
  auto q = DispatchQueue::serial("io");
  std::vector<int> seen;
  for (int i = 0; i < 20; ++i) {
    // The list is touched only on the main loop, so it needs no lock although the work starts on
    // other threads.
    q->async([&, i] { DispatchQueue::main().async([&, i] { seen.push_back(i); }); });
  }
  DispatchQueue::global().async([&] { DispatchQueue::main().async([&] { seen.push_back(100); }); });
  world().runUntilIdle();
  ASSERT_EQ(seen.size(), 21u);
  // The global task may post at any point among the others, so its mark is taken out before the
  // serial order is checked.
  seen.erase(std::find(seen.begin(), seen.end(), 100));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(DispatchTest, AfterWaitsOnVirtualTimeForEveryKindOfQueue) {
  auto q = DispatchQueue::serial("later");
  std::atomic<int> serialRan{0}, globalRan{0};
  int mainRan = 0;
  bool serialOnQueue = false;
  q->after(std::chrono::seconds(2), [&] {
    serialOnQueue = q->isCurrent();
    ++serialRan;
  });
  DispatchQueue::global(DispatchQueue::Priority::Low).after(std::chrono::seconds(2), [&] { ++globalRan; });
  DispatchQueue::main().after(std::chrono::seconds(2), [&] { ++mainRan; });
  world().runUntilIdle();
  // 1.9 of the 2 seconds: nothing may have run yet on any queue. The further 0.1 makes the delay
  // due.
  world().advance(1.9);
  EXPECT_EQ(serialRan + globalRan + mainRan, 0);
  world().advance(0.1);  // advance waits for the hopped work to finish
  EXPECT_EQ(serialRan.load(), 1);
  EXPECT_EQ(globalRan.load(), 1);
  EXPECT_EQ(mainRan, 1);
  EXPECT_TRUE(serialOnQueue);
}

TEST_F(DispatchTest, AfterKeepsItsSerialQueueAlive) {
  std::atomic<bool> ran{false};
  // The returned pointer is gone at the end of this statement, so only the pending work can keep
  // the queue until its second has passed.
  DispatchQueue::serial("dropped by caller")->after(std::chrono::seconds(1), [&] { ran = true; });
  world().advance(1.0);
  EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, GlobalQueuesRunWorkConcurrentlyAndSyncInline) {
  std::atomic<int> done{0};
  for (auto p : {DispatchQueue::Priority::High, DispatchQueue::Priority::Default, DispatchQueue::Priority::Low,
                 DispatchQueue::Priority::Background}) {
    auto& g = DispatchQueue::global(p);
    // Asking again for the same priority gives the same queue object, so callers may keep the
    // reference.
    EXPECT_EQ(&g, &DispatchQueue::global(p));
    for (int i = 0; i < 25; ++i) g.async([&] { ++done; });
  }
  world().runUntilIdle();
  EXPECT_EQ(done.load(), 100);

  // Two tasks that need each other finish only if they run at the same time.
  Semaphore a, b;
  std::atomic<bool> both{false};
  DispatchQueue::global().async([&] {
    a.signal();
    b.wait();
  });
  DispatchQueue::global().async([&] {
    a.wait();
    b.signal();
    both = true;
  });
  world().runUntilIdle();
  EXPECT_TRUE(both);

  bool inline_ = false;
  std::thread::id ranOn;
  DispatchQueue::global().sync([&] {
    inline_ = DispatchQueue::global().isCurrent();
    ranOn = std::this_thread::get_id();
  });
  // Unlike async, a sync on a global queue runs on the calling thread, and the queue still counts
  // as current while it does.
  EXPECT_TRUE(inline_);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DispatchTest, GroupNotifiesOnceAllWorkIsDone) {
  DispatchGroup group;
  std::atomic<int> done{0};
  auto q = DispatchQueue::serial("group");
  for (int i = 0; i < 10; ++i) group.async(DispatchQueue::global(), [&] { ++done; });
  for (int i = 0; i < 10; ++i) group.async(*q, [&] { ++done; });
  // Keeps the group open after its 20 tasks are done, which shows that notify waits for the count
  // and not merely for the tasks.
  group.enter();
  int notifiedWith = -1;
  group.notify(DispatchQueue::main(), [&] { notifiedWith = done.load(); });
  world().runUntilIdle();
  EXPECT_EQ(notifiedWith, -1) << "one enter() is still open";
  group.leave();
  world().runUntilIdle();
  EXPECT_EQ(notifiedWith, 20);
  // A zero span only asks whether the group is empty now, without blocking.
  EXPECT_TRUE(group.wait(Duration()));
}

TEST_F(DispatchTest, GroupNotifyOnAnEmptyGroupRunsAtOnce) {
  DispatchGroup group;
  bool ran = false;
  // There is no work to wait for, so the block is queued straight away; it still needs the main
  // loop to run.
  group.notify(DispatchQueue::main(), [&] { ran = true; });
  world().runUntilIdle();
  EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, GroupWaitTimesOutAndSeesLeaveFromAnotherThread) {
  DispatchGroup group;
  group.enter();
  EXPECT_FALSE(group.wait(Duration()));
  EXPECT_FALSE(group.wait(std::chrono::milliseconds(1)));
  std::thread t([&] { group.leave(); });
  EXPECT_TRUE(group.wait());
  t.join();
  group.leave();  // unbalanced: ignored, the group stays usable
  group.enter();
  // Shows that the extra leave() was not saved up: with a count of -1 the enter() would bring it
  // to 0 and this wait would succeed.
  EXPECT_FALSE(group.wait(Duration()));
  group.leave();
  EXPECT_TRUE(group.wait(Duration()));
}

TEST_F(DispatchTest, GroupOutlivedByItsWorkStillNotifies) {
  bool notified = false;
  auto q = DispatchQueue::serial("outlive");
  Semaphore gate;
  {
    DispatchGroup group;
    // The gate keeps this task unfinished until the group object is gone, so the notification has
    // to come from state the pending work still holds.
    group.async(*q, [&] { gate.wait(); });
    group.notify(DispatchQueue::main(), [&] { notified = true; });
  }
  gate.signal();
  world().runUntilIdle();
  EXPECT_TRUE(notified);
}

TEST_F(DispatchTest, SemaphoreCountsSignalsAndTimesOut) {
  // Starts with two to give, so two waits pass and the third fails at once.
  Semaphore s(2);
  EXPECT_TRUE(s.wait(Duration()));
  EXPECT_TRUE(s.wait(Duration()));
  EXPECT_FALSE(s.wait(Duration()));
  EXPECT_FALSE(s.wait(std::chrono::milliseconds(1)));
  EXPECT_FALSE(s.wait(Duration::seconds(-1)));  // a span already over waits not at all
  s.signal();
  s.signal();
  EXPECT_TRUE(s.wait());
  EXPECT_TRUE(s.wait(Duration()));
  EXPECT_FALSE(s.wait(Duration()));

  Semaphore crossing;
  auto q = DispatchQueue::serial("signaller");
  q->async([&] { crossing.signal(); });
  EXPECT_TRUE(crossing.wait());
}

TEST_F(DispatchTest, DispatchOnceRunsOnceAcrossThreads) {
  OnceFlag flag;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { dispatchOnce(flag, [&] { ++runs; }); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(DispatchTest, SerialQueueOutlivingTheWorldDropsDelayedWork) {
  auto q = DispatchQueue::serial("survivor");
  bool ran = false;
  tw.restart();
  q->after(std::chrono::seconds(1), [&] { ran = true; });  // its World is gone: dropped, no crash
  int plain = 0;
  q->sync([&] { plain = 1; });  // the queue itself still works
  // Takes the new World past the one-second delay, so work wrongly handed over to it would have
  // run by now.
  world().advance(2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(plain, 1);
}

}  // namespace
}  // namespace melvo::platform
