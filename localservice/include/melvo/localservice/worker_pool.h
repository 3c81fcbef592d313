#pragma once
// The workers of the service's HTTP server: at most `maxWorkers` threads, each made only when a
// connection finds every worker busy, and the next connection handed to the worker that went
// idle last. A pool that woke any idle worker in turn would pass its connections round all of
// its threads, and each thread that allocates once keeps a memory arena of its own for good
// (the C library gives each new thread its own while it has fewer than eight per core): a
// program that embeds the service (the desktop host, the demo) grew by about a megabyte for
// every worker reached, for as long as new ones were. This way the workers (and their arenas)
// are as many as the connections ever open at once.
//
// Jobs beyond `maxWorkers` running ones wait in order. `shutdown` lets the workers finish the
// jobs given before it, then joins them; a job given after it is refused (dropped at once).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace melvo::localservice {

class WorkerPool : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t maxWorkers);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

  // The threads made so far, and those of them waiting for a job.
  std::size_t workers() const;
  std::size_t idleWorkers() const;

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> job;  // handed over by enqueue while the worker waits
    std::thread thread;
  };
  void run(Worker& worker, std::function<void()> job);

  const std::size_t maxWorkers_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idle_;  // the last one went idle last
  std::deque<std::function<void()>> waiting_;
  bool shutdown_ = false;
};

}  // namespace melvo::localservice
