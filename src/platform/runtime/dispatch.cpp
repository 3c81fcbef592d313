#include "platform/runtime/dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <thread>
#include <vector>

#include "platform/runtime/loop_core.h"
#include "platform/runtime/world.h"
#include "platform/runtime/world_impl.h"

namespace melvo::platform {
namespace detail {
namespace {

// The queues whose task the calling thread is running, innermost last. A thread can be inside
// several: a task of A that runs B.sync(...) runs B's task on A's thread.
thread_local std::vector<const void*> tlsQueueStack;

struct QueueScope {
  explicit QueueScope(const void* id) { tlsQueueStack.push_back(id); }
  ~QueueScope() { tlsQueueStack.pop_back(); }
  QueueScope(const QueueScope&) = delete;
  QueueScope& operator=(const QueueScope&) = delete;
};

bool isQueueCurrent(const void* id) {
  return std::find(tlsQueueStack.begin(), tlsQueueStack.end(), id) != tlsQueueStack.end();
}

// Runs a queued task on a worker thread. An exception must not end the worker (the queue would
// stop forever): it is reported and the queue goes on.
void runWorkerTask(const std::string& label, DispatchQueue::Task& task) {
  if (!task) return;
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "melvo runtime: uncaught exception in a task of queue '%s': %s\n", label.c_str(),
                 e.what());
  } catch (...) {
    std::fprintf(stderr, "melvo runtime: uncaught exception in a task of queue '%s'\n", label.c_str());
  }
}

struct WorkerCount {
  explicit WorkerCount(LoopCore* core) : core_(core) {}
  ~WorkerCount() {
    if (core_) core_->workerDone();
  }
  LoopCore* core_;
};

// ---------------------------------------------------------------------------------------------
// Main queue

class MainQueue final : public QueueBase {
 public:
  explicit MainQueue(std::shared_ptr<LoopCore> core) : core_(std::move(core)) {}

  void async(Task task) override { core_->post(std::move(task)); }

  void sync(Task task) override {
    if (isCurrent()) {
      fatal("DispatchQueue::main().sync called on the main thread would deadlock");
    }
    auto waiter = std::make_shared<Waiter>();
    {
      std::lock_guard<std::mutex> lock(registryMutex_);
      if (tearingDown_) {
        std::fprintf(stderr, "melvo runtime: main().sync dropped: the World is being destroyed\n");
        return;
      }
      waiters_.erase(std::remove_if(waiters_.begin(), waiters_.end(), [](const auto& w) { return w.expired(); }),
                     waiters_.end());
      waiters_.push_back(waiter);
    }
    auto signal = std::make_shared<Signal>(waiter);
    core_->post([signal, task = std::move(task)]() {
      {
        std::lock_guard<std::mutex> lock(signal->w->m);
        if (signal->w->abandoned) return;  // the caller has gone on: its captures may be gone too
        signal->w->started = true;
      }
      try {
        if (task) task();
      } catch (...) {
        signal->w->error = std::current_exception();
      }
    });
    signal.reset();
    std::unique_lock<std::mutex> lock(waiter->m);
    waiter->cv.wait(lock, [&] { return waiter->done || waiter->abandoned; });
    if (waiter->error) std::rethrow_exception(waiter->error);
  }

  // The World is going: nobody will run the main loop again, so callers blocked in sync() (a
  // worker a service destructor joins, a global task the pool drains) are let go, unless their
  // task has already started.
  void abandonWaiters() {
    std::vector<std::shared_ptr<Waiter>> live;
    {
      std::lock_guard<std::mutex> lock(registryMutex_);
      tearingDown_ = true;
      for (auto& weak : waiters_) {
        if (auto w = weak.lock()) live.push_back(std::move(w));
      }
      waiters_.clear();
    }
    for (auto& w : live) {
      {
        std::lock_guard<std::mutex> lock(w->m);
        if (w->started || w->done) continue;
        w->abandoned = true;
      }
      std::fprintf(stderr, "melvo runtime: main().sync abandoned: the World is being destroyed\n");
      w->cv.notify_all();
    }
  }

  void after(double delaySeconds, Task task) override { core_->postAfter(delaySeconds, std::move(task)); }
  const std::string& label() const override { return label_; }
  bool isCurrent() const override { return std::this_thread::get_id() == core_->mainThread(); }

 private:
  struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
  };
  // Signals the waiter when the posted closure is gone, whether it ran or was dropped because
  // the World closed, so the caller never waits forever.
  struct Signal {
    explicit Signal(std::shared_ptr<Waiter> waiter) : w(std::move(waiter)) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    std::shared_ptr<Waiter> w;
    ~Signal() {
      {
        std::lock_guard<std::mutex> lock(w->m);
        w->done = true;
      }
      w->cv.notify_all();
    }
  };

  std::shared_ptr<LoopCore> core_;
  const std::string label_ = "melvo.main";
  std::mutex registryMutex_;
  std::vector<std::weak_ptr<Waiter>> waiters_;
  bool tearingDown_ = false;
};

// Delayed work for a worker queue waits on the main loop's clock (virtual in tests), then hops.
void hopAfter(const std::shared_ptr<LoopCore>& core, const std::shared_ptr<QueueBase>& queue, double delay,
              DispatchQueue::Task task, const std::string& label) {
  if (!core || !queue || core->postAfter(delay, [queue, task = std::move(task)]() mutable {
        queue->async(std::move(task));
      }) == 0) {
    std::fprintf(stderr, "melvo runtime: after() on queue '%s' dropped: no live World\n", label.c_str());
  }
}

// ---------------------------------------------------------------------------------------------
// Serial queues

class SerialQueue final : public QueueBase {
 public:
  SerialQueue(std::string label, std::shared_ptr<LoopCore> core)
      : s_(std::make_shared<State>()) {
    s_->label = std::move(label);
    s_->core = std::move(core);
  }

  ~SerialQueue() override {
    std::thread worker;
    {
      std::lock_guard<std::mutex> lock(s_->m);
      s_->stopping = true;
      worker = std::move(s_->thread);
    }
    s_->cv.notify_all();
    if (!worker.joinable()) return;
    // The last reference may go inside one of the queue's own tasks: the worker then finishes
    // the queued work on its own.
    if (worker.get_id() == std::this_thread::get_id() || isQueueCurrent(s_.get())) {
      worker.detach();
    } else {
      worker.join();
    }
  }

  void async(Task task) override {
    LoopCore* core = s_->core.get();
    if (core) core->workerAdded();
    enqueue(Item{std::move(task), nullptr, core != nullptr});
  }

  void sync(Task task) override {
    if (isQueueCurrent(s_.get())) {
      fatal("DispatchQueue::sync onto queue '" + s_->label + "' from its own task would deadlock");
    }
    // The caller's turn comes when everything queued before it has run; the worker then waits
    // while the caller runs the task on its own thread, as the platform does.
    auto ticket = std::make_shared<Ticket>();
    enqueue(Item{nullptr, ticket, false});
    {
      std::unique_lock<std::mutex> lock(ticket->m);
      ticket->cv.wait(lock, [&] { return ticket->go; });
    }
    struct Release {
      Ticket& t;
      ~Release() {
        {
          std::lock_guard<std::mutex> lock(t.m);
          t.done = true;
        }
        t.cv.notify_all();
      }
    } release{*ticket};
    QueueScope scope(s_.get());
    if (task) task();
  }

  void after(double delaySeconds, Task task) override {
    hopAfter(s_->core, shared_from_this(), delaySeconds, std::move(task), s_->label);
  }

  const std::string& label() const override { return s_->label; }
  bool isCurrent() const override { return isQueueCurrent(s_.get()); }

 private:
  struct Ticket {
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    bool done = false;
  };
  struct Item {
    Task task;
    std::shared_ptr<Ticket> ticket;
    bool counted;
  };
  struct State {
    std::string label;
    std::shared_ptr<LoopCore> core;
    std::mutex m;
    std::condition_variable cv;
    std::deque<Item> items;
    bool stopping = false;
    std::thread thread;
  };

  void enqueue(Item item) {
    {
      std::lock_guard<std::mutex> lock(s_->m);
      s_->items.push_back(std::move(item));
      if (!s_->thread.joinable()) s_->thread = std::thread(&SerialQueue::work, s_);
    }
    s_->cv.notify_all();
  }

  static void work(std::shared_ptr<State> s) {
    for (;;) {
      Item item;
      {
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait(lock, [&] { return !s->items.empty() || s->stopping; });
        if (s->items.empty()) return;
        item = std::move(s->items.front());
        s->items.pop_front();
      }
      if (item.ticket) {
        std::unique_lock<std::mutex> lock(item.ticket->m);
        item.ticket->go = true;
        item.ticket->cv.notify_all();
        item.ticket->cv.wait(lock, [&] { return item.ticket->done; });
        continue;
      }
      WorkerCount count(item.counted ? s->core.get() : nullptr);
      {
        QueueScope scope(s.get());
        runWorkerTask(s->label, item.task);
      }
      item.task = nullptr;  // its captures go before the work counts as done
    }
  }

  std::shared_ptr<State> s_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Global queues

class GlobalPool {
 public:
  GlobalPool(std::shared_ptr<LoopCore> core, size_t maxThreads) : core_(std::move(core)), maxThreads_(maxThreads) {}
  ~GlobalPool() { shutdown(); }

  void submit(int priority, DispatchQueue::Task task, const void* identity, const std::string* label) {
    if (core_) core_->workerAdded();
    {
      std::lock_guard<std::mutex> lock(m_);
      queues_[priority].push_back(Item{std::move(task), identity, label});
      // Every queued task should find a free thread (tasks may wait for one another), up to
      // the pool's size.
      size_t queued = 0;
      for (const auto& q : queues_) queued += q.size();
      if (queued > idle_ && threads_.size() < maxThreads_ && !stopping_) {
        threads_.emplace_back([this] { work(); });
        ++idle_;
      }
    }
    cv_.notify_one();
  }

  void shutdown() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
      threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }

 private:
  struct Item {
    DispatchQueue::Task task;
    const void* identity;
    const std::string* label;
  };

  bool hasWorkLocked() const {
    for (const auto& q : queues_) {
      if (!q.empty()) return true;
    }
    return false;
  }

  void work() {
    for (;;) {
      Item item;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return hasWorkLocked() || stopping_; });
        if (!hasWorkLocked()) return;
        for (auto& q : queues_) {
          if (!q.empty()) {
            item = std::move(q.front());
            q.pop_front();
            break;
          }
        }
        --idle_;
      }
      {
        WorkerCount count(core_.get());
        {
          QueueScope scope(item.identity);
          runWorkerTask(*item.label, item.task);
        }
        item.task = nullptr;
      }
      std::lock_guard<std::mutex> lock(m_);
      ++idle_;
    }
  }

  std::shared_ptr<LoopCore> core_;
  const size_t maxThreads_;
  std::mutex m_;
  std::condition_variable cv_;
  std::array<std::deque<Item>, 4> queues_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

namespace {

class GlobalQueue final : public QueueBase {
 public:
  GlobalQueue(std::shared_ptr<GlobalPool> pool, std::shared_ptr<LoopCore> core, DispatchQueue::Priority priority,
              std::string label)
      : pool_(std::move(pool)), core_(std::move(core)), priority_(static_cast<int>(priority)),
        label_(std::move(label)) {}

  void async(Task task) override { pool_->submit(priority_, std::move(task), this, &label_); }
  // A concurrent queue has no order to wait for: the task runs on the caller's thread.
  void sync(Task task) override {
    QueueScope scope(this);
    if (task) task();
  }
  void after(double delaySeconds, Task task) override {
    hopAfter(core_, shared_from_this(), delaySeconds, std::move(task), label_);
  }
  const std::string& label() const override { return label_; }
  bool isCurrent() const override { return isQueueCurrent(this); }

 private:
  std::shared_ptr<GlobalPool> pool_;
  std::shared_ptr<LoopCore> core_;
  int priority_;
  std::string label_;
};

const char* priorityName(DispatchQueue::Priority p) {
  switch (p) {
    case DispatchQueue::Priority::High: return "high";
    case DispatchQueue::Priority::Default: return "default";
    case DispatchQueue::Priority::Low: return "low";
    case DispatchQueue::Priority::Background: return "background";
  }
  return "default";
}

}  // namespace

std::shared_ptr<QueueBase> makeMainQueue(std::shared_ptr<LoopCore> core) {
  return std::make_shared<MainQueue>(std::move(core));
}

std::shared_ptr<GlobalPool> makeGlobalPool(std::shared_ptr<LoopCore> core) {
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);
  return std::make_shared<GlobalPool>(std::move(core), threads);
}

void shutdownGlobalPool(GlobalPool& pool) { pool.shutdown(); }

void beginMainQueueTeardown(QueueBase& mainQueue) {
  if (auto* main = dynamic_cast<MainQueue*>(&mainQueue)) main->abandonWaiters();
}

}  // namespace detail

// -----------------------------------------------------------------------------------------------
// DispatchQueue

DispatchQueue& DispatchQueue::main() { return *World::current().impl_->mainQueue; }

DispatchQueue& DispatchQueue::global(Priority priority) {
  auto& impl = *World::current().impl_;
  int index = static_cast<int>(priority);
  if (index < 0 || index > 3) index = static_cast<int>(Priority::Default);
  std::lock_guard<std::mutex> lock(impl.globalMutex);
  if (!impl.pool) impl.pool = detail::makeGlobalPool(impl.core);
  auto& slot = impl.globals[static_cast<size_t>(index)];
  if (!slot) {
    auto p = static_cast<Priority>(index);
    slot = std::make_shared<detail::GlobalQueue>(impl.pool, impl.core, p,
                                                 std::string("melvo.global.") + detail::priorityName(p));
  }
  return *slot;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
  std::shared_ptr<detail::LoopCore> core;
  if (World::exists()) core = World::current().impl_->core;
  return std::make_shared<detail::SerialQueue>(std::move(label), std::move(core));
}

// -----------------------------------------------------------------------------------------------
// DispatchGroup

struct DispatchGroup::State {
  struct Pending {
    std::shared_ptr<DispatchQueue> owned;  // keeps a runtime queue alive until the notify runs
    DispatchQueue* queue;
    DispatchQueue::Task task;
  };
  std::mutex m;
  std::condition_variable cv;
  long count = 0;
  std::vector<Pending> notifies;

  void leave() {
    std::vector<Pending> ready;
    {
      std::lock_guard<std::mutex> lock(m);
      if (count <= 0) {
        std::fprintf(stderr, "melvo runtime: DispatchGroup::leave() without a matching enter(); ignored\n");
        return;
      }
      if (--count != 0) return;
      ready.swap(notifies);
    }
    cv.notify_all();
    for (auto& p : ready) p.queue->async(std::move(p.task));
  }
};

namespace {
std::shared_ptr<DispatchQueue> keepAlive(DispatchQueue& queue) {
  if (auto* base = dynamic_cast<detail::QueueBase*>(&queue)) return base->weak_from_this().lock();
  return nullptr;
}
}  // namespace

DispatchGroup::DispatchGroup() : s_(std::make_shared<State>()) {}
DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() {
  std::lock_guard<std::mutex> lock(s_->m);
  ++s_->count;
}

void DispatchGroup::leave() { s_->leave(); }

void DispatchGroup::async(DispatchQueue& queue, DispatchQueue::Task task) {
  enter();
  struct Leave {
    explicit Leave(std::shared_ptr<State> state) : s(std::move(state)) {}
    Leave(const Leave&) = delete;
    Leave& operator=(const Leave&) = delete;
    ~Leave() { s->leave(); }
    std::shared_ptr<State> s;
  };
  // The group is left when the task has run or was dropped, never left entered for ever.
  auto leave = std::make_shared<Leave>(s_);
  queue.async([leave, task = std::move(task)]() {
    if (task) task();
  });
}

void DispatchGroup::notify(DispatchQueue& queue, DispatchQueue::Task task) {
  {
    std::lock_guard<std::mutex> lock(s_->m);
    if (s_->count > 0) {
      s_->notifies.push_back(State::Pending{keepAlive(queue), &queue, std::move(task)});
      return;
    }
  }
  queue.async(std::move(task));
}

bool DispatchGroup::wait(double timeoutSeconds) {
  std::unique_lock<std::mutex> lock(s_->m);
  auto empty = [&] { return s_->count <= 0; };
  if (timeoutSeconds < 0) {
    s_->cv.wait(lock, empty);
    return true;
  }
  return s_->cv.wait_for(lock, std::chrono::duration<double>(std::min(timeoutSeconds, 3.0e7)), empty);
}

// -----------------------------------------------------------------------------------------------
// Semaphore

struct Semaphore::State {
  std::mutex m;
  std::condition_variable cv;
  long value;
};

Semaphore::Semaphore(long value) : s_(std::make_unique<State>()) { s_->value = value; }
Semaphore::~Semaphore() = default;

void Semaphore::signal() {
  {
    std::lock_guard<std::mutex> lock(s_->m);
    ++s_->value;
  }
  s_->cv.notify_one();
}

bool Semaphore::wait(double timeoutSeconds) {
  std::unique_lock<std::mutex> lock(s_->m);
  auto available = [&] { return s_->value > 0; };
  if (timeoutSeconds < 0) {
    s_->cv.wait(lock, available);
  } else if (!s_->cv.wait_for(lock, std::chrono::duration<double>(std::min(timeoutSeconds, 3.0e7)), available)) {
    return false;
  }
  --s_->value;
  return true;
}

}  // namespace melvo::platform
