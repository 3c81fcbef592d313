// The HTTP server's workers: made as connections need them, the last idle one serving next, so
// a client that opens one connection at a time is served by one thread (and the memory arena the
// C library gives it), not by every thread of a large pool in turn.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "melvo/localservice/local_service.h"
#include "melvo/localservice/worker_pool.h"

namespace melvo::localservice {
namespace {

long threadsOfProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<long>(std::distance(begin(tasks), end(tasks)));
}

// Until every worker made waits for a job again (each goes idle right after its job).
void untilAllIdle(const WorkerPool& pool) {
  while (pool.idleWorkers() < pool.workers()) std::this_thread::yield();
}

TEST(WorkerPool, OneJobAtATimeIsDoneByOneWorker) {
  WorkerPool pool(64);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 50; ++i) {
    std::promise<void> done;
    pool.enqueue([&] {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      done.set_value();
    });
    done.get_future().wait();
    untilAllIdle(pool);
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(pool.workers(), 1u);
}

// Busy workers: one more is made for each job while fewer than the most run; beyond that jobs
// wait in order and are done once a worker is free, the shutdown's included.
TEST(WorkerPool, JobsBeyondTheMostWaitAndAreDoneBeforeTheShutdownEnds) {
  WorkerPool pool(3);
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i) {
    pool.enqueue([gate, &done] {
      gate.wait();
      ++done;
    });
  }
  EXPECT_EQ(pool.workers(), 3u);
  EXPECT_EQ(done.load(), 0);
  open.set_value();
  pool.shutdown();
  EXPECT_EQ(done.load(), 5);
  EXPECT_EQ(pool.workers(), 3u);
}

// The service as a program embeds it: clients that open one connection after another leave
// it with a few threads, not a pool of sixty-four made at its start and all used in turn.
TEST(WorkerPool, TheServiceMakesTheWorkersItsConnectionsNeed) {
  const long before = threadsOfProcess();
  LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  for (int i = 0; i < 40; ++i) {
    httplib::Client client(service.baseUrl());
    client.set_keep_alive(false);
    ASSERT_TRUE(client.Get("/api.php?__call=content.getBrowseModules"));
  }
  EXPECT_LE(threadsOfProcess() - before, 8);
  service.stop();
}


// Of the idle workers the one that went idle last takes the next job, so the threads that once
// served stay few and warm: three busy workers finish one after another, and the next job goes
// to the third.
TEST(WorkerPool, TheWorkerThatWentIdleLastTakesTheNextJob) {
  WorkerPool pool(3);
  std::promise<void> release[3];
  std::thread::id ran[3];
  for (int i = 0; i < 3; ++i) {
    pool.enqueue([i, &ran, gate = release[i].get_future().share()] {
      gate.wait();
      ran[i] = std::this_thread::get_id();
    });
  }
  ASSERT_EQ(pool.workers(), 3u);
  for (int i = 0; i < 3; ++i) {
    release[i].set_value();
    while (pool.idleWorkers() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
  }
  std::promise<std::thread::id> next;
  pool.enqueue([&] { next.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(next.get_future().get(), ran[2]);
  EXPECT_NE(ran[2], ran[0]);
  pool.shutdown();
}

// After the shutdown no worker is left: a job given then is refused at once (what it holds is
// let go), not kept waiting for a worker that never comes.
TEST(WorkerPool, AJobGivenAfterTheShutdownIsRefused) {
  WorkerPool pool(2);
  pool.enqueue([] {});
  pool.shutdown();
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  bool ran = false;
  pool.enqueue([held = std::move(held), &ran] { ran = true; });
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace melvo::localservice
