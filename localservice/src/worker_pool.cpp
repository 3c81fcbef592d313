#include "melvo/localservice/worker_pool.h"

#include <utility>

namespace melvo::localservice {

WorkerPool::WorkerPool(std::size_t maxWorkers) : maxWorkers_(maxWorkers > 0 ? maxWorkers : 1) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  // After the shutdown no worker is left to take it: the job is refused (dropped here, with
  // what it holds) instead of waiting in the queue for ever.
  if (shutdown_) {
    lock.unlock();
    job = nullptr;
    return;
  }
  if (!idle_.empty()) {
    Worker* worker = idle_.back();
    idle_.pop_back();
    worker->job = std::move(job);
    worker->wake.notify_one();
    return;
  }
  if (workers_.size() < maxWorkers_) {
    auto& worker = *workers_.emplace_back(std::make_unique<Worker>());
    worker.thread = std::thread([this, &worker, first = std::move(job)]() mutable { run(worker, std::move(first)); });
    return;
  }
  waiting_.push_back(std::move(job));
}

void WorkerPool::run(Worker& worker, std::function<void()> job) {
  for (;;) {
    if (job) job();
    std::unique_lock lock(mutex_);
    if (!waiting_.empty()) {
      job = std::move(waiting_.front());
      waiting_.pop_front();
      continue;
    }
    if (shutdown_) return;
    worker.job = nullptr;
    idle_.push_back(&worker);
    worker.wake.wait(lock, [&] { return worker.job || shutdown_; });
    // Woken by the shutdown while still idle: no job was handed over.
    if (!worker.job) return;
    job = std::move(worker.job);
    worker.job = nullptr;
  }
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(mutex_);
    shutdown_ = true;
    for (Worker* worker : idle_) worker->wake.notify_one();
    idle_.clear();
    for (auto& worker : workers_) {
      if (worker->thread.joinable()) threads.push_back(std::move(worker->thread));
    }
  }
  for (auto& thread : threads) thread.join();
}

std::size_t WorkerPool::workers() const {
  std::unique_lock lock(mutex_);
  return workers_.size();
}

std::size_t WorkerPool::idleWorkers() const {
  std::unique_lock lock(mutex_);
  return idle_.size();
}

}  // namespace melvo::localservice
