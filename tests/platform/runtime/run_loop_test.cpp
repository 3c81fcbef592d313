/*
 * Drives a world's main loop in both modes and checks when, in what order and on which thread its
 * work runs. In the deterministic mode time is virtual: runUntilIdle runs what is ready, runUntil
 * waits in real time for a condition, and only advance moves the clock and so fires timers. In the
 * real mode the system clock and waits apply, so those tests use short delays and generous time
 * limits. Posted closures, delayed closures, timers and the main dispatch queue all feed the same
 * loop, and several tests check their order against each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using test::TestWorld;
using test::WorldTest;

class RunLoopTest : public WorldTest {
 protected:
  RunLoop& loop() { return world().mainLoop(); }
  // Virtual seconds since the world began, as the monotonic clock starts at 0. Callbacks call it
  // to note their firing time.
  double elapsed() { return world().clock().monotonic(); }
};

TEST_F(RunLoopTest, PostedWorkRunsInOrderWithoutMovingTime) {
  std::vector<int> order;
  const double start = world().clock().now();
  loop().post([&] {
    order.push_back(1);
    // Posted while 1 runs, when 2 is already queued, so it goes behind 2. The count of 3 from
    // runUntilIdle includes work posted during the run.
    loop().post([&] { order.push_back(3); });
  });
  loop().post([&] { order.push_back(2); });
  EXPECT_EQ(world().runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(world().clock().now(), start);
  EXPECT_EQ(world().runUntilIdle(), 0u);
}

TEST_F(RunLoopTest, VirtualClockStartsAtTheOptionsAndMovesOnlyWithAdvance) {
  EXPECT_DOUBLE_EQ(world().clock().now(), 1767225600.0);
  EXPECT_DOUBLE_EQ(world().clock().sinceReferenceDate(), 1767225600.0 - kReferenceDateOffset);
  EXPECT_EQ(world().clock().monotonic(), 0.0);
  EXPECT_EQ(world().clock().timeZone(), "UTC");
  // Wall time and monotonic time move together: 2500 ms adds 2.5 to both.
  world().advance(std::chrono::milliseconds(2500));
  EXPECT_DOUBLE_EQ(world().clock().now(), 1767225602.5);
  EXPECT_DOUBLE_EQ(world().clock().monotonic(), 2.5);
  world().advance(-3);  // time never goes back
  EXPECT_DOUBLE_EQ(world().clock().monotonic(), 2.5);
}

// Work posted by an object runs only while it lives; a copy of the object has a mark of its own,
// so the copy going does not silence the original's work (nor the other way round).
TEST_F(RunLoopTest, PostedWorkWatchingAnObjectRunsOnlyWhileItLives) {
  struct Holder {
    Liveness liveness;
  };
  std::vector<std::string> ran;
  auto post = [&](const Holder& h, std::string name) {
    // The closure carries the watch and a copy of the name, not the Holder, so it can ask whether
    // the object lives after the object is gone.
    loop().post([&ran, alive = h.liveness.watch(), name] {
      if (alive.alive()) ran.push_back(name);
    });
  };
  auto original = std::make_unique<Holder>();
  auto copy = std::make_unique<Holder>(*original);
  post(*original, "original");
  post(*copy, "copy");
  // Both pieces of work are already queued here, so the check happens when they run and not when
  // they are posted.
  copy.reset();
  world().runUntilIdle();
  EXPECT_EQ(ran, std::vector<std::string>{"original"});
  Holder ended;
  ended.liveness.end();
  EXPECT_FALSE(ended.liveness.watch().alive());
}

TEST(RunLoopOptionsTest, ClockFollowsStartTimeAndZone) {
  WorldSetup o;
  o.mode = platform::WorldMode::Deterministic;
  o.startWallTime = 1000.0;
  o.timeZone = "Asia/Kolkata";
  TestWorld tw(o);
  EXPECT_EQ(tw.world().clock().now(), 1000.0);
  EXPECT_EQ(tw.world().clock().timeZone(), "Asia/Kolkata");
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAtItsDueTime) {
  std::vector<double> firedAt;
  auto t = Timer::scheduled(5.0, false, [&](Timer& self) {
    // Compared with exactly 5.0 below: while a timer fires, the clock reads its due time.
    firedAt.push_back(elapsed());
    EXPECT_TRUE(self.isValid());  // invalid only once the callback is done
  });
  EXPECT_EQ(world().runUntilIdle(), 0u);
  world().advance(4.9);
  EXPECT_TRUE(firedAt.empty());
  EXPECT_TRUE(t->isValid());
  world().advance(0.1);
  EXPECT_EQ(firedAt, (std::vector<double>{5.0}));
  EXPECT_FALSE(t->isValid());
  world().advance(100);
  EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(RunLoopTest, RepeatingTimerFiresAtEveryIntervalWithinOneAdvance) {
  std::vector<double> firedAt;
  auto t = Timer::scheduled(1.0, true, [&](Timer&) { firedAt.push_back(elapsed()); });
  // One advance stops at each due time on the way, so the callback sees 1, 2 and 3 and not 3.5
  // three times. The next 0.5 reaches 4.0 exactly, and a timer due at the end of an advance fires.
  world().advance(3.5);
  EXPECT_EQ(firedAt, (std::vector<double>{1.0, 2.0, 3.0}));
  world().advance(0.5);
  EXPECT_EQ(firedAt.size(), 4u);
  t->invalidate();
  EXPECT_FALSE(t->isValid());
  world().advance(10);
  EXPECT_EQ(firedAt.size(), 4u);
}

TEST_F(RunLoopTest, RepeatingTimerDoesNotDriftWithSmallIntervals) {
  int fired = 0;
  auto t = Timer::scheduled(0.1, true, [&](Timer&) { ++fired; });
  // 0.1 has no exact binary form, so errors could pile up in the clock and in the due times.
  // Thirty steps must still give thirty firings, none lost or doubled by rounding.
  for (int i = 0; i < 30; ++i) world().advance(0.1);
  EXPECT_EQ(fired, 30);
  t->invalidate();
}

TEST_F(RunLoopTest, TimerInvalidatedInItsCallbackStops) {
  int fired = 0;
  std::weak_ptr<Timer> weak;
  {
    auto t = Timer::scheduled(1.0, true, [&](Timer& self) {
      if (++fired == 3) self.invalidate();
    });
    weak = t;
  }  // only the loop holds it now
  // Dropping the caller's pointer does not cancel a timer: the loop keeps it alive until it
  // becomes invalid.
  EXPECT_FALSE(weak.expired());
  world().advance(10);
  EXPECT_EQ(fired, 3);
  EXPECT_TRUE(weak.expired()) << "an invalidated timer is released by the loop";
}

TEST_F(RunLoopTest, WorkDueAtTheSameInstantRunsInPostingOrder) {
  std::vector<std::string> order;
  auto a = Timer::scheduled(2.0, false, [&](Timer&) { order.push_back("timerA"); });
  loop().postAfter(Duration::seconds(2.0), [&] { order.push_back("after"); });
  auto b = Timer::scheduled(2.0, false, [&](Timer&) { order.push_back("timerB"); });
  DispatchQueue::main().after(std::chrono::seconds(2), [&] { order.push_back("mainAfter"); });
  loop().postAfter(Duration::seconds(1.0), [&] { order.push_back("early"); });
  world().advance(2.0);
  // "early" was posted last but is due at 1.0. The other four share the due time 2.0 and keep
  // their posting order, although they come from three different interfaces.
  EXPECT_EQ(order, (std::vector<std::string>{"early", "timerA", "after", "timerB", "mainAfter"}));
}

// Timed work runs by its due time, work due together in posting order, whatever order the due
// times were asked in; cancelled work never runs.
TEST_F(RunLoopTest, TimedWorkRunsByDueTimeWhateverOrderItWasPostedIn) {
  struct Case {
    const char* what;
    std::vector<double> delays;  // posted in this order, each named by its place
    std::vector<int> cancelled;  // places cancelled before any runs
    std::vector<int> expected;   // places in the order they run
  };
  // In the interleaved row the delays 3, 1, 4, 1, 5, 2 sort to 1, 1, 2, 3, 4, 5. The two equal
  // ones keep their posting order, so the places run as 1, 3, 5, 0, 2, 4.
  const Case cases[] = {
      {"later and later", {1, 2, 3, 4}, {}, {0, 1, 2, 3}},
      {"sooner and sooner", {4, 3, 2, 1}, {}, {3, 2, 1, 0}},
      {"the same delay again and again", {2, 2, 2}, {}, {0, 1, 2}},
      {"a long wait among short ones", {0.5, 30, 0.5, 1, 0.5}, {}, {0, 2, 4, 3, 1}},
      {"interleaved", {3, 1, 4, 1, 5, 2}, {}, {1, 3, 5, 0, 2, 4}},
      {"the last one cancelled, then more after it", {1, 2, 3, 2.5}, {2}, {0, 1, 3}},
      {"the first one cancelled", {1, 1, 2}, {0}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> ran;
    std::vector<std::shared_ptr<Timer>> timers;
    for (std::size_t i = 0; i < c.delays.size(); ++i) {
      const int place = static_cast<int>(i);
      // Places to be cancelled go in as timers, because a timer can be invalidated; the rest use
      // postAfter. Both kinds therefore have to share one order.
      if (std::find(c.cancelled.begin(), c.cancelled.end(), place) != c.cancelled.end()) {
        timers.push_back(Timer::scheduled(c.delays[i], false, [&ran, place](Timer&) { ran.push_back(place); }));
      } else {
        loop().postAfter(Duration::seconds(c.delays[i]), [&ran, place] { ran.push_back(place); });
      }
    }
    for (auto& timer : timers) timer->invalidate();
    // Longer than the longest delay, 30, so nothing from this row is left to write into ran after
    // it has gone.
    world().advance(60);
    EXPECT_EQ(ran, c.expected);
  }
}

TEST_F(RunLoopTest, IdleWorkRunsAfterEachFiringBeforeTheNextOne) {
  std::vector<std::string> order;
  loop().postAfter(Duration::seconds(1.0), [&] {
    order.push_back("first");
    loop().post([&] { order.push_back("posted by first"); });
    // The delay counts from the moment of the call, 1.0, so this is due at 1.5, ahead of "third"
    // at 2.0. Plain posted work needs no time and runs even before "second", which is due at the
    // same instant as "first".
    loop().postAfter(Duration::seconds(0.5), [&] { order.push_back("scheduled by first"); });
  });
  loop().postAfter(Duration::seconds(1.0), [&] { order.push_back("second"); });
  loop().postAfter(Duration::seconds(2.0), [&] { order.push_back("third"); });
  world().advance(5);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "posted by first", "second", "scheduled by first", "third"}));
}

TEST_F(RunLoopTest, ZeroDelayRunsWithoutAdvancing) {
  bool ran = false;
  loop().postAfter(Duration::seconds(0), [&] { ran = true; });
  // A zero delay is already due, so no advance is needed, unlike for a repeating timer with
  // interval zero.
  world().runUntilIdle();
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, NonPositiveIntervalIsClampedAndFiresOnlyWithTime) {
  int fired = 0;
  auto t = Timer::scheduled(0.0, true, [&](Timer&) { ++fired; });
  EXPECT_GT(t->interval(), 0.0);
  world().runUntilIdle();
  EXPECT_EQ(fired, 0);
  world().advance(0.001);
  // Ten firings in 0.001 s mean that the interval was raised to 0.0001 s. With a true zero the
  // timer would be due again at the same instant, and the advance could not get past it.
  EXPECT_EQ(fired, 10);
  t->invalidate();
}

TEST_F(RunLoopTest, FireRunsNowAndEndsAOneShot) {
  int oneShot = 0, repeating = 0;
  auto once = Timer::scheduled(5.0, false, [&](Timer&) { ++oneShot; });
  auto rep = Timer::scheduled(5.0, true, [&](Timer&) { ++repeating; });
  once->fire();
  rep->fire();
  EXPECT_EQ(oneShot, 1);
  EXPECT_EQ(repeating, 1);
  EXPECT_FALSE(once->isValid());
  EXPECT_TRUE(rep->isValid());
  world().advance(5);
  EXPECT_EQ(oneShot, 1);
  // Firing by hand does not use up the scheduled firing: the repeating timer still goes off at
  // 5.0, which makes two calls.
  EXPECT_EQ(repeating, 2);
  once->fire();  // no effect once invalid
  EXPECT_EQ(oneShot, 1);
  rep->invalidate();
}

TEST_F(RunLoopTest, TimerOnAnExplicitLoop) {
  int fired = 0;
  auto t = Timer::scheduled(loop(), 1.0, false, [&](Timer&) { ++fired; });
  world().advance(1);
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, MainThreadIsTheConstructingThread) {
  EXPECT_TRUE(loop().isMainThread());
  EXPECT_TRUE(DispatchQueue::main().isCurrent());
  // Starts as true so that the check passes only if the other thread really stored false.
  std::atomic<bool> onOther{true};
  std::thread([&] { onOther = loop().isMainThread(); }).join();
  EXPECT_FALSE(onOther);
}

TEST_F(RunLoopTest, RunUntilRunsWorkPostedByOtherThreads) {
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 50; ++k) loop().post([&] { ++done; });
    });
  }
  // 4 threads x 50 posts = 200. The closures run here, on the loop's thread, while the posting
  // threads may still be at work, so they are joined only afterwards.
  EXPECT_TRUE(world().runUntil([&] { return done == 200; }));
  for (auto& t : threads) t.join();
  EXPECT_EQ(elapsed(), 0.0) << "runUntil does not move virtual time";
}

TEST_F(RunLoopTest, RunUntilSeesAPredicateMetByAnotherThreadThatPostsNothing) {
  // As a local server's record of requests changes: nothing wakes the loop, and the deadline
  // is a day away, so only looking at the predicate again ends the wait.
  std::atomic<bool> seen{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen = true;
  });
  EXPECT_TRUE(world().runUntil([&] { return seen.load(); }, std::chrono::hours(24)));
  other.join();
}

TEST_F(RunLoopTest, RunUntilReturnsFalseOnTimeoutAndFiresNoVirtualTimers) {
  bool fired = false;
  loop().postAfter(Duration::seconds(1.0), [&] { fired = true; });
  // The 20 ms limit is real time. The virtual clock stands still meanwhile, so the timer at 1.0
  // never becomes due.
  EXPECT_FALSE(world().runUntil([] { return false; }, std::chrono::milliseconds(20)));
  EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, PendingWorkIsDroppedWhenTheWorldGoes) {
  auto token = std::make_shared<int>(7);
  std::weak_ptr<int> weak = token;
  loop().post([token] {});
  loop().postAfter(Duration::seconds(10), [token] {});
  // From here only the two queued closures own the int, so weak expires only when the loop has
  // released both of them.
  token.reset();
  tw.restart();
  EXPECT_TRUE(weak.expired());
  // This asks the world that replaced the old one, and none of the old work may have carried over.
  EXPECT_EQ(world().runUntilIdle(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Real mode

TEST(RealWorldTest, RunsPostedWorkAndARealTimerViaRunUntil) {
  WorldSetup o;
  o.mode = WorldMode::Real;
  World w(o);
  EXPECT_FALSE(w.deterministic());
  // A plain int is enough, since the closure runs on this thread inside runUntilIdle.
  int posted = 0;
  w.mainLoop().post([&] { ++posted; });
  EXPECT_EQ(drivenLoop(w).runUntilIdle(), 1u);
  EXPECT_EQ(posted, 1);

  int ticks = 0;
  auto t = Timer::scheduled(0.01, true, [&](Timer& self) {
    if (++ticks == 3) self.invalidate();
  });
  bool delayed = false;
  w.mainLoop().postAfter(std::chrono::milliseconds(20), [&] { delayed = true; });
  // The predicate needs both timers. They take about 30 ms, and the ten seconds only bound a
  // failing run.
  EXPECT_TRUE(drivenLoop(w).runUntil([&] { return ticks == 3 && delayed; }, std::chrono::seconds(10)));
  EXPECT_FALSE(t->isValid());
  EXPECT_GT(w.clock().now(), 1.6e9);  // system wall time
}

TEST(RealWorldTest, RunReturnsAfterStopAndTheRunningThreadIsMain) {
  WorldSetup o;
  o.mode = WorldMode::Real;
  World w(o);
  std::atomic<bool> sawMain{false};
  // The world is built on the test's thread but run on this one, and the thread inside run() must
  // count as main. The closure is posted before run() starts, so the stop comes from within the
  // loop.
  std::thread host([&] {
    w.mainLoop().post([&] {
      sawMain = w.mainLoop().isMainThread();
      w.mainLoop().stop();
    });
    w.mainLoop().run();
  });
  host.join();
  EXPECT_TRUE(sawMain);
}

TEST(RealWorldTest, StopFromAnotherThreadEndsRun) {
  WorldSetup o;
  o.mode = WorldMode::Real;
  World w(o);
  auto q = DispatchQueue::serial("stopper");
  bool ran = false;
  w.mainLoop().postAfter(Duration::seconds(0.01), [&] {
    ran = true;
    // Sent from the queue's thread once the loop is known to be running, so stop() has to wake a
    // loop that may be waiting with no work left.
    q->async([&] { w.mainLoop().stop(); });
  });
  w.mainLoop().run();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace melvo::platform

namespace melvo::platform {
namespace {

// The real clock's time zone comes from TZ, as an IANA name.
TEST(RealWorldTest, TimeZoneFollowsTz) {
  struct Case {
    const char* tz;  // nullptr: unset
    const char* zone;
  };
  // A leading colon is dropped and a path into the zoneinfo directory is cut down to the zone's
  // name. /etc/localtime gives no such name, so it falls back to UTC, as do an unset and an empty
  // variable.
  const Case cases[] = {
      {nullptr, "UTC"},
      {"", "UTC"},
      {"Europe/Paris", "Europe/Paris"},
      {":Asia/Kolkata", "Asia/Kolkata"},
      {"/usr/share/zoneinfo/America/New_York", "America/New_York"},
      {":/etc/localtime", "UTC"},
  };
  const char* saved = std::getenv("TZ");
  // Copied at once, because setenv and unsetenv may invalidate the text that getenv points to.
  // After the loop saved is only tested for null, which tells a variable that was unset from one
  // that was empty.
  std::string savedValue = saved ? saved : "";
  for (const auto& c : cases) {
    if (c.tz) {
      setenv("TZ", c.tz, 1);
    } else {
      unsetenv("TZ");
    }
    WorldSetup o;
    o.mode = WorldMode::Real;
    // Built after TZ is changed, with a new world for each row, so that its clock meets this row's
    // value.
    World w(o);
    EXPECT_EQ(w.clock().timeZone(), c.zone) << (c.tz ? c.tz : "(unset)");
  }
  // The environment belongs to the whole process, so later tests would otherwise run with the last
  // row's zone.
  if (saved) {
    setenv("TZ", savedValue.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

}  // namespace
}  // namespace melvo::platform
