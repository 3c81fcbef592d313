#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/resources.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "support/death_test_sandbox.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

using test::TestWorld;
using test::WorldTest;

std::vector<std::string>& teardownLog() {
  static std::vector<std::string> log;
  return log;
}

struct Base {
  explicit Base(World& w) : world(w) {}
  World& world;
};

// Depends on Base: created after it, so destroyed before it.
struct Dependent {
  explicit Dependent(World& w) : base(w.service<Base>()), queue(DispatchQueue::serial("dependent")) {}
  ~Dependent() {
    // The World is still whole while services go.
    teardownLog().push_back(std::string("Dependent exists=") + (World::exists() ? "1" : "0"));
    World::current().notifications().post("bye");
    DispatchQueue::main().async([] {});
    queue->async([] { teardownLog().push_back("queued work finished"); });
  }
  Base& base;
  std::shared_ptr<DispatchQueue> queue;
};

struct Plain {
  int value = 42;
  ~Plain() { teardownLog().push_back("Plain"); }
};

struct Interface {
  virtual ~Interface() = default;
  virtual int answer() = 0;
};
struct Fake : Interface {
  int answer() override { return 7; }
};

TEST(WorldServiceTest, ServicesAreSingletonsDestroyedNewestFirstWhileTheWorldIsWhole) {
  teardownLog().clear();
  {
    TestWorld tw;
    World& w = tw.world();
    auto& dep = w.service<Dependent>();
    EXPECT_EQ(&dep, &w.service<Dependent>());
    EXPECT_EQ(&dep.base, &w.service<Base>());
    EXPECT_EQ(&dep.base.world, &w);
    EXPECT_EQ(w.service<Plain>().value, 42);
    EXPECT_TRUE(w.hasService<Base>());
    EXPECT_EQ(w.find<Interface>(), nullptr);
    melvo::test::setService<Interface>(w, std::make_shared<Fake>());
    ASSERT_NE(w.find<Interface>(), nullptr);
    EXPECT_EQ(w.find<Interface>()->answer(), 7);
  }
  EXPECT_EQ(teardownLog(), (std::vector<std::string>{"Plain", "Dependent exists=1", "queued work finished"}));
  EXPECT_FALSE(World::exists());
}

// Made on one thread while another thread reaches the World: the constructor holds no lock of
// the World's, so a lock it waits for (here: the other thread's progress) closes no cycle.
struct WaitsForAnotherThread {
  static inline std::promise<void>* started = nullptr;
  static inline std::future<void>* otherThreadDone = nullptr;
  explicit WaitsForAnotherThread(World&) {
    started->set_value();
    waited = otherThreadDone->wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }
  bool waited = false;
};

TEST(WorldServiceTest, AServiceIsMadeWithoutHoldingTheLockOtherThreadsNeed) {
  TestWorld tw;
  World& w = tw.world();
  std::promise<void> started, done;
  auto startedFuture = started.get_future();
  auto doneFuture = done.get_future();
  WaitsForAnotherThread::started = &started;
  WaitsForAnotherThread::otherThreadDone = &doneFuture;
  std::thread other([&] {
    startedFuture.wait();
    (void)w.service<Plain>();
    (void)w.find<Interface>();
    (void)w.hasService<Base>();
    done.set_value();
  });
  EXPECT_TRUE(w.service<WaitsForAnotherThread>().waited) << "the other thread was blocked by the World";
  other.join();
}

struct CountedService {
  static inline std::atomic<int> made{0};
  explicit CountedService(World& w) : plain(w.service<Plain>()) { ++made; }
  Plain& plain;
};

TEST(WorldServiceTest, ThreadsAskingForOneNewServiceGetOneInstance) {
  for (int round = 0; round < 20; ++round) {
    TestWorld tw;
    World& w = tw.world();
    CountedService::made = 0;
    std::atomic<bool> go{false};
    std::vector<CountedService*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        while (!go) std::this_thread::yield();
        seen[i] = &w.service<CountedService>();
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(CountedService::made, 1);
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  }
}

struct FailsOnce {
  static inline bool fail = true;
  explicit FailsOnce(World&) {
    if (std::exchange(fail, false)) throw std::runtime_error("not yet");
  }
};

TEST(WorldServiceTest, AFailedConstructionLeavesTheTypeFreeToBeMadeAgain) {
  TestWorld tw;
  FailsOnce::fail = true;
  EXPECT_THROW(tw.world().service<FailsOnce>(), std::runtime_error);
  EXPECT_FALSE(tw.world().hasService<FailsOnce>());
  EXPECT_NO_THROW(tw.world().service<FailsOnce>());
  EXPECT_TRUE(tw.world().hasService<FailsOnce>());
}

TEST(WorldServiceTest, ARestartBuildsFreshServicesOnTheSameSandbox) {
  TestWorld tw;
  const auto root = tw.root();
  tw.world().service<Plain>().value = 1;
  { std::ofstream(root / "Documents" / "kept.txt") << "x"; }
  tw.restart();
  EXPECT_EQ(tw.root(), root);
  EXPECT_EQ(tw.world().service<Plain>().value, 42);
  EXPECT_TRUE(std::filesystem::exists(root / "Documents" / "kept.txt"));
  EXPECT_EQ(tw.world().clock().monotonic(), 0.0);
}

struct OtherFake : Interface {
  int answer() override { return 9; }
};

// Look-ups are answered from notes each thread keeps; they follow every change: a port put in
// place or replaced (on this thread or another), a replaced singleton, a new World.
TEST(WorldServiceTest, LookUpsFollowEveryChangeOfTheServices) {
  TestWorld tw;
  World& w = tw.world();
  EXPECT_EQ(w.find<Interface>(), nullptr);
  EXPECT_EQ(w.find<Interface>(), nullptr);
  auto fake = std::make_shared<Fake>();
  melvo::test::setService<Interface>(w, fake);
  EXPECT_EQ(w.find<Interface>(), fake.get());
  Interface* seenElsewhere = nullptr;
  std::thread([&] { seenElsewhere = w.find<Interface>(); }).join();
  EXPECT_EQ(seenElsewhere, fake.get());
  auto other = std::make_shared<OtherFake>();
  std::thread([&] { melvo::test::setService<Interface>(w, other); }).join();
  EXPECT_EQ(w.find<Interface>(), other.get());

  Plain& first = w.service<Plain>();
  EXPECT_EQ(&w.service<Plain>(), &first);
  auto replacement = std::make_shared<Plain>();
  melvo::test::setService<Plain>(w, replacement);
  EXPECT_EQ(&w.service<Plain>(), replacement.get());

  tw.restart();
  EXPECT_EQ(tw.world().find<Interface>(), nullptr);
  EXPECT_NE(&tw.world().service<Plain>(), replacement.get());
}

// Asks for a port in its destructor, after the port (registered later) is gone.
struct AsksOnTheWayOut {
  explicit AsksOnTheWayOut(World& w) : world(w) {}
  ~AsksOnTheWayOut() { teardownLog().push_back(world.find<Interface>() == nullptr ? "port gone" : "port found"); }
  World& world;
};

TEST(WorldServiceTest, AServiceEndingAfterAPortNoLongerFindsIt) {
  teardownLog().clear();
  {
    TestWorld tw;
    World& w = tw.world();
    (void)w.service<AsksOnTheWayOut>();
    melvo::test::setService<Interface>(w, std::make_shared<Fake>());
    ASSERT_NE(w.find<Interface>(), nullptr);
  }
  EXPECT_EQ(teardownLog(), (std::vector<std::string>{"port gone"}));
}

// Where a World finds its resources when the host names none: the installed package's, found
// from where the program is; the source tree's only for a program of this build folder; a host
// built elsewhere that finds none is told once, and never gets the source tree.
// With no sandbox named, each program gets a folder of its own; its name never leaves the data
// home (no separator, no "." or "..") and an unusable name falls back to one of the SDK's.
TEST(DefaultSandboxTest, TheFolderIsNamedAfterTheProgram) {
  const std::pair<const char*, const char*> cases[] = {
      {"jukebox", "jukebox"}, {"melvo-desktop", "melvo-desktop"}, {"my app", "my_app"},
      {"..", "melvo-host"},   {"", "melvo-host"},                 {"a/b", "a_b"},
      {"caf\xc3\xa9", "caf__"},
  };
  for (const auto& [program, folder] : cases) EXPECT_EQ(dataFolderNameOf(program), folder) << program;
  EXPECT_EQ(defaultSandboxRoot().filename(), "melvo");
  const std::string own = defaultSandboxRoot().parent_path().filename().string();
  EXPECT_EQ(own, dataFolderKeyOf(std::filesystem::read_symlink("/proc/self/exe")));
  EXPECT_EQ(formerDefaultSandboxRoot().parent_path().filename(), "test_platform_runtime");
}

// Two programs of one name in two places never share a data folder; one program keeps its own.
TEST(DefaultSandboxTest, TheFolderIsKeyedByTheProgramsPath) {
  const std::string here = dataFolderKeyOf("/opt/one/bin/app");
  EXPECT_NE(here, dataFolderKeyOf("/opt/two/bin/app"));
  EXPECT_NE(here, dataFolderKeyOf("/opt/one/bin/app2"));
  EXPECT_EQ(here, dataFolderKeyOf("/opt/one/bin/app"));
  ASSERT_EQ(here.size(), std::string("app-").size() + 12);
  EXPECT_EQ(here.rfind("app-", 0), 0u);
  EXPECT_EQ(here.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  EXPECT_EQ(dataFolderKeyOf("/x/..").substr(0, 11), "melvo-host-");
}

TEST(ResourcesSearchTest, InstalledBesideTheProgramAndTheSourceTreeOnlyForThisBuild) {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / ("melvo-resources-search-" + std::to_string(::getpid()));
  const fs::path prefix = scratch / "moved-prefix";
  const fs::path configured = scratch / "configured-prefix" / "share" / "melvo";  // not there
  fs::create_directories(prefix / "share" / "melvo");
  fs::create_directories(prefix / "bin");
  fs::create_directories(scratch / "src" / "resources");

  struct Case {
    const char* name;
    fs::path sourceDirVariable;
    fs::path program;
    fs::path installed;
    fs::path expected;
    fs::path library = {};
  };
  const Case cases[] = {
      {"the scripts' source tree", scratch / "checkout", prefix / "bin" / "host", configured,
       scratch / "checkout" / "resources"},
      {"installed beside the program", "", prefix / "bin" / "host", configured, prefix / "share" / "melvo"},
      {"installed where configured", "", scratch / "elsewhere" / "host", prefix / "share" / "melvo",
       prefix / "share" / "melvo"},
      {"a program of this build", "", scratch / "build" / "apps" / "demo", configured, scratch / "src" / "resources"},
      {"a host of its own build folder", "", scratch / "host-build" / "host", configured,
       scratch / "share" / "melvo"},
      {"a host beside this build folder", "", scratch / "build-other" / "host", configured,
       scratch / "share" / "melvo"},
      {"a host of its own build folder on the installed shared library", "", scratch / "host-build" / "host",
       configured, prefix / "share" / "melvo", prefix / "lib" / "libmelvo.so.1"},
  };
  for (const Case& c : cases) {
    detail::ResourcesSearch where;
    where.sourceDirVariable = c.sourceDirVariable;
    where.program = c.program;
    where.library = c.library.empty() ? c.program : c.library;
    where.libraryToResources = "../share/melvo";
    where.installed = c.installed;
    where.buildRoot = scratch / "build";
    where.sourceRoot = scratch / "src";
    EXPECT_EQ(detail::resourcesDirFor(where), c.expected) << c.name;
  }

  // A World whose resources folder is missing says so once.
  {
    LogCapture log;
    WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = scratch / "sandbox";
    options.resourcesDir = scratch / "missing";
    { World world(options); }
    { World world(options); }
    std::size_t said = 0;
    for (const auto& entry : log.entries()) said += entry.message.find("no resources folder at") != std::string::npos;
    EXPECT_EQ(said, 1u);
  }
  fs::remove_all(scratch);
}

TEST(TestWorldTest, SandboxLayoutDefaultsAndCleanup) {
  std::filesystem::path root;
  {
    TestWorld tw;
    root = tw.root();
    const auto& o = tw.world().options();
    EXPECT_TRUE(o.sandboxRoot.is_absolute());
    for (const char* dir : {"Documents", "Library", "Caches"}) {
      EXPECT_TRUE(std::filesystem::is_directory(root / dir)) << dir;
    }
    EXPECT_EQ(o.secureStoreDir, root / "Keychain");
    EXPECT_EQ(o.resourcesDir.filename(), "resources");
    EXPECT_TRUE(tw.world().deterministic());
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(TestWorldTest, TwoTestWorldsGetDifferentSandboxes) {
  std::filesystem::path first;
  {
    TestWorld a;
    first = a.root();
  }
  TestWorld b;
  EXPECT_NE(b.root(), first);
}

TEST(TestWorldTest, ReinstallDeletesTheAppFoldersButKeepsTheSecureStore) {
  TestWorld tw;
  const auto root = tw.root();
  std::filesystem::create_directories(root / "Keychain");
  { std::ofstream(root / "Keychain" / "secret") << "s"; }
  for (const char* dir : {"Documents", "Library", "Caches"}) {
    std::ofstream(root / dir / "f") << "x";
  }
  tw.reinstall();
  EXPECT_TRUE(std::filesystem::exists(root / "Keychain" / "secret"));
  for (const char* dir : {"Documents", "Library", "Caches"}) {
    EXPECT_FALSE(std::filesystem::exists(root / dir / "f")) << dir;
    EXPECT_TRUE(std::filesystem::is_directory(root / dir)) << dir;
  }
}

// A service whose worker waits on the main loop, which nobody runs once the World is going.
struct MainWaiter {
  explicit MainWaiter(World&) {
    worker = std::thread([this] {
      DispatchQueue::main().sync([this] { ranOnMain = true; });
    });
  }
  ~MainWaiter() { worker.join(); }
  std::thread worker;
  std::atomic<bool> ranOnMain{false};
};

TEST(WorldTeardownTest, WorkersBlockedOnTheMainLoopDoNotHangTheWorldsEnd) {
  std::atomic<bool> globalReturned{false};
  {
    TestWorld tw;
    tw.world().service<MainWaiter>();
    DispatchQueue::global().async([&] {
      DispatchQueue::main().sync([] {});
      globalReturned = true;
    });
  }  // reaching here is the test: neither the service's join nor the pool's drain hangs
  EXPECT_TRUE(globalReturned);
}

// A service made early whose thread reaches a service made later (as an item's decoding thread
// reaches the HTTP client a host made after the streamer). Services go newest first, so the
// World stops and joins the thread before it frees any; a worker asked for afterwards (by the
// older service's end) is refused.
struct ReachedLater {
  ~ReachedLater() { teardownLog().push_back("reached service freed"); }
  std::atomic<long> uses{0};
};
struct OlderWithWorker {
  explicit OlderWithWorker(World& w) : world(w) {}
  void start() {
    ReachedLater& reached = world.service<ReachedLater>();
    registration = world.addWorker([this] {
      stop = true;
      thread.join();
      teardownLog().push_back("worker stopped");
    });
    thread = std::thread([this, &reached] {
      while (!stop) {
        reached.uses.fetch_add(1);
        std::this_thread::yield();
      }
    });
  }
  ~OlderWithWorker() {
    registration.release();
    stop = true;
    if (thread.joinable()) thread.join();
    teardownLog().push_back(world.addWorker([] {}).accepted() ? "a worker accepted at the end"
                                                               : "a worker refused at the end");
  }
  World& world;
  WorkerRegistration registration;
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST(WorldTeardownTest, WorkersStopBeforeAnyServiceIsFreed) {
  teardownLog().clear();
  {
    TestWorld tw;
    OlderWithWorker& older = tw.world().service<OlderWithWorker>();
    older.start();
    ASSERT_TRUE(tw.world().runUntil([&] { return tw.world().service<ReachedLater>().uses.load() > 0; }));
  }
  EXPECT_EQ(teardownLog(), (std::vector<std::string>{"worker stopped", "reached service freed",
                                                     "a worker refused at the end"}));
}

// A service asked for while the World frees its services, after its first instance was freed: a
// screen's queue kept alive by an older service runs a task that looks up a manager, and the
// World makes it anew around a store still listed, which its constructor reaches and its first
// task reads. That store must outlive the new instance: the end frees the new instance before
// any older service it reached, and the task never finds the store freed.
struct LateSignals {
  std::mutex m;
  std::condition_variable cv;
  bool askOnEndingThread = false;  // which thread asks for the service again
  bool firstFreed = false;         // the first instance's end has begun
  bool reachedOlder = false;       // the instance made anew has the older service in hand
  bool olderFreed = false;
  std::string lateWork;            // what the new instance's first task saw
  std::vector<std::string> freed;  // the services' ends, in order
  void reset(bool onEndingThread) {
    std::lock_guard lock(m);
    askOnEndingThread = onEndingThread;
    firstFreed = reachedOlder = olderFreed = false;
    lateWork.clear();
    freed.clear();
  }
  void set(bool LateSignals::*flag) {
    {
      std::lock_guard lock(m);
      this->*flag = true;
    }
    cv.notify_all();
  }
  template <class Pred>
  void waitFor(Pred pred) {
    std::unique_lock lock(m);
    cv.wait(lock, pred);
  }
  void noteFreed(std::string what) {
    std::lock_guard lock(m);
    freed.push_back(std::move(what));
  }
};
LateSignals& lateSignals() {
  static LateSignals* signals = new LateSignals;
  return *signals;
}

// Made first, freed last: keeps a screen's serial queue, which nothing else waits for.
struct LateScreenHolder {
  std::shared_ptr<DispatchQueue> screenQueue;
};
// The store.
struct LateOlder {
  ~LateOlder() {
    lateSignals().noteFreed("older");
    lateSignals().set(&LateSignals::olderFreed);
  }
};
// The manager: reaches the store in its constructor and reads it in the first task of its queue.
struct LateNewer {
  explicit LateNewer(World& world) : older(&world.service<LateOlder>()), queue(DispatchQueue::serial("test.late")) {
    auto& signals = lateSignals();
    {
      std::lock_guard lock(signals.m);
      madeAtTheEnd = signals.firstFreed;
    }
    if (madeAtTheEnd && !signals.askOnEndingThread) {
      signals.set(&LateSignals::reachedOlder);
      // Held here while the World could go on to free the older services: released at once when
      // it does, after half a second when it waits for this instance to be registered.
      std::unique_lock lock(signals.m);
      signals.cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return signals.olderFreed; });
    }
    queue->async([madeAtTheEnd = madeAtTheEnd] {
      if (!madeAtTheEnd) return;
      auto& signals = lateSignals();
      std::lock_guard lock(signals.m);
      signals.lateWork = signals.olderFreed ? "saw the older freed" : "saw the older whole";
    });
  }
  ~LateNewer() {
    auto& signals = lateSignals();
    if (!madeAtTheEnd) {
      signals.set(&LateSignals::firstFreed);
      if (signals.askOnEndingThread) {
        (void)World::current().service<LateNewer>();
      } else {
        // The screen's task asks meanwhile, from its own thread.
        signals.waitFor([&] { return signals.reachedOlder; });
      }
    }
    queue.reset();
    signals.noteFreed(madeAtTheEnd ? "newer made at the end" : "first newer");
  }
  LateOlder* older;
  std::shared_ptr<DispatchQueue> queue;
  bool madeAtTheEnd = false;
};

TEST(WorldTeardownTest, AServiceMadeWhileTheServicesGoIsFreedBeforeTheOlderOnesItReached) {
  const struct Case {
    const char* name;
    bool askOnEndingThread;
  } cases[] = {
      {"asked for by a queue's task on its own thread", false},
      {"asked for by a service's end on the thread ending the World", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& signals = lateSignals();
    signals.reset(c.askOnEndingThread);
    {
      TestWorld tw;
      World& w = tw.world();
      LateScreenHolder& holder = w.service<LateScreenHolder>();
      (void)w.service<LateNewer>();
      if (!c.askOnEndingThread) {
        holder.screenQueue = DispatchQueue::serial("test.late.screen");
        holder.screenQueue->async([] {
          auto& signals = lateSignals();
          signals.waitFor([&] { return signals.firstFreed; });
          // Only asked for, as a screen's reload does; the answer is not kept.
          (void)World::current().service<LateNewer>();
        });
      }
    }
    std::lock_guard lock(signals.m);
    EXPECT_EQ(signals.lateWork, "saw the older whole");
    EXPECT_EQ(signals.freed, (std::vector<std::string>{"first newer", "newer made at the end", "older"}));
  }
}

class WorldLifetimeTest : public WorldTest {};

TEST_F(WorldLifetimeTest, CurrentIsTheLiveWorld) {
  EXPECT_TRUE(World::exists());
  EXPECT_EQ(&World::current(), &world());
}

// The wall clock moved back and forward (a time-zone or network time correction) moves what is
// shown and stored as a date, and nothing that measures time: the monotonic clock, timers,
// delayed work and the intervals of stamps taken in this process.
TEST_F(WorldLifetimeTest, AWallClockMovedBackAndForwardLeavesTimersAndIntervalsAlone) {
  Clock& clock = world().clock();
  std::vector<double> fired;  // monotonic readings
  auto timer = Timer::scheduled(10.0, true, [&](Timer&) { fired.push_back(clock.monotonic()); });
  bool delayed = false;
  DispatchQueue::main().after(std::chrono::seconds(25), [&] { delayed = true; });
  const ClockStamp taken = clock.stamp();
  const ClockStamp restored{taken.wall, std::nullopt};  // as read back after a restart
  const double wall = clock.now();

  struct Step {
    double shift;
    double advance;
  };
  const Step steps[] = {{-3600, 5}, {-86400, 6}, {2 * 86400, 9}, {-600, 5}};
  double shifted = 0;
  double elapsed = 0;
  for (const Step& step : steps) {
    world().shiftWallClock(step.shift);
    world().advance(step.advance);
    shifted += step.shift;
    elapsed += step.advance;
    EXPECT_DOUBLE_EQ(clock.monotonic(), elapsed);
    EXPECT_DOUBLE_EQ(clock.now(), wall + shifted + elapsed);
    EXPECT_DOUBLE_EQ(clock.timeSince(taken).inSeconds(), elapsed);
    EXPECT_DOUBLE_EQ(clock.timeSince(restored).inSeconds(), shifted + elapsed);
  }
  EXPECT_EQ(fired, (std::vector<double>{10, 20}));
  EXPECT_TRUE(delayed);
  timer->invalidate();
}

// Wall and monotonic readings are distinct types: an interval is measured between two readings
// of one clock, and a reading of one clock is never subtracted from, compared with or stored as
// one of the other.
template <class A, class B>
concept Subtractable = requires(A a, B b) { a - b; };
template <class A, class B>
concept Comparable = requires(A a, B b) { a < b; };
static_assert(Subtractable<MonotonicTime, MonotonicTime> && Subtractable<WallTime, WallTime>);
static_assert(std::is_same_v<decltype(MonotonicTime() - MonotonicTime()), Duration>);
static_assert(std::is_same_v<decltype(WallTime() + Duration()), WallTime>);
static_assert(!Subtractable<WallTime, MonotonicTime> && !Subtractable<MonotonicTime, WallTime>);
static_assert(!Comparable<WallTime, MonotonicTime>);
static_assert(!std::is_convertible_v<WallTime, MonotonicTime> && !std::is_convertible_v<MonotonicTime, WallTime>);
static_assert(!std::is_convertible_v<double, MonotonicTime> && !std::is_convertible_v<double, Duration>);
static_assert(!std::is_convertible_v<Duration, double> && !std::is_convertible_v<MonotonicTime, double>);
static_assert(!Subtractable<MonotonicTime, double> && !Subtractable<Duration, double>);

TEST_F(WorldLifetimeTest, TypedReadingsMeasureByTheirOwnClock) {
  Clock& clock = world().clock();
  const MonotonicTime began = clock.monotonicTime();
  const WallTime shown = clock.wallTime();
  world().shiftWallClock(-3600);
  world().advance(2.5);
  EXPECT_DOUBLE_EQ((clock.monotonicTime() - began).inSeconds(), 2.5);
  EXPECT_DOUBLE_EQ((clock.wallTime() - shown).inSeconds(), 2.5 - 3600);
  EXPECT_EQ(began + Duration::seconds(2.5), clock.monotonicTime());
  EXPECT_LT(began, clock.monotonicTime());
  EXPECT_DOUBLE_EQ(clock.wallTime().seconds(), clock.now());
}

TEST_F(WorldLifetimeTest, TimersAndObserversOfAnOldWorldDoNotReachTheNewOne) {
  int fired = 0;
  auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++fired; });
  auto token = world().notifications().addObserver("n", nullptr, [&](const Notification&) { ++fired; });
  tw.restart();
  world().advance(5);
  world().notifications().post("n");
  EXPECT_EQ(fired, 0);
  timer->invalidate();  // harmless after its World went
  token.reset();
}

// A second World is refused before it touches anything, and the first goes on with what it holds
// (its settings not yet saved, its services, its loop); once the first ends, another may be made.
TEST(WorldMisuseTest, ASecondWorldIsRefusedAndTheFirstLivesOn) {
  namespace fs = std::filesystem;
  struct Unsaved {
    std::string value;
  };
  TestWorld tw;
  tw.world().service<Unsaved>().value = "kept";
  const fs::path other = tw.root().parent_path() / (tw.root().filename().string() + "-second");
  WorldSetup second = TestWorld::virtualClock();
  second.sandboxRoot = other;
  EXPECT_THROW(World refused(second), SecondWorld);
  EXPECT_FALSE(fs::exists(other));
  ASSERT_TRUE(World::exists());
  EXPECT_EQ(&World::current(), &tw.world());
  EXPECT_EQ(World::current().service<Unsaved>().value, "kept");
  int ran = 0;
  tw.world().mainLoop().post([&] { ++ran; });
  tw.world().runUntilIdle();
  EXPECT_EQ(ran, 1);
  tw.restart();  // the first World ends: a new one is made on its folder
  EXPECT_TRUE(World::exists());
}

// What needs a World, asked for with none, throws NoWorld (a host catches it) instead of ending the
// process.
TEST(WorldMisuseTest, WithoutAWorldTheCallThrowsNoWorld) {
  ASSERT_FALSE(World::exists());
  EXPECT_THROW(World::current(), NoWorld);
  EXPECT_THROW(DispatchQueue::main(), NoWorld);
  EXPECT_THROW(World::current(), WorldMisuse);
}

}  // namespace
}  // namespace melvo::platform
