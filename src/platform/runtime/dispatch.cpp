#include "platform/runtime/dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>

#include "platform/runtime/log.h"
#include "platform/runtime/loop_core.h"
#include "platform/runtime/serial_worker_idle.h"
#include "platform/runtime/world.h"
#include "platform/runtime/world_impl.h"

// Whether the C library's allocator serves this process's memory: a sanitizer build replaces it,
// and the C library's trim then walks arenas that were never set up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MELVO_LIBC_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MELVO_LIBC_ALLOCATOR 0
#endif
#endif
#ifndef MELVO_LIBC_ALLOCATOR
#define MELVO_LIBC_ALLOCATOR 1
#endif

namespace melvo::platform {
namespace detail {
namespace {

// The queues whose task the calling thread is running, a chain of scopes on its stack from the
// innermost out. A thread can be inside several: a task of A that runs B.sync(...) runs B's task
// on A's thread. Nothing is allocated: a worker's thread-local state needs no clean-up.
struct QueueScope;
thread_local const QueueScope* tlsInnermostScope = nullptr;

struct QueueScope {
  explicit QueueScope(const void* queue) : id(queue), outer(tlsInnermostScope) { tlsInnermostScope = this; }
  ~QueueScope() { tlsInnermostScope = outer; }
  QueueScope(const QueueScope&) = delete;
  QueueScope& operator=(const QueueScope&) = delete;
  const void* id;
  const QueueScope* outer;
};

bool isQueueCurrent(const void* id) {
  for (const QueueScope* scope = tlsInnermostScope; scope != nullptr; scope = scope->outer) {
    if (scope->id == id) return true;
  }
  return false;
}

// Runs a queued task on a worker thread. An exception must not end the worker (the queue would
// stop forever): it is reported and the queue goes on.
void runWorkerTask(const std::string& label, DispatchQueue::Task& task) {
  if (!task) return;
  try {
    task();
  } catch (...) {
    logCaughtException("runtime", "a task of queue '" + label + "'");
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

  void after(Duration delay, Task task) override { core_->postAfter(delay, std::move(task)); }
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
void hopAfter(const std::shared_ptr<LoopCore>& core, const std::shared_ptr<QueueBase>& queue, Duration delay,
              DispatchQueue::Task task, const std::string& label) {
  if (!core || !queue || core->postAfter(delay, [queue, task = std::move(task)]() mutable {
        queue->async(std::move(task));
      }) == 0) {
    std::fprintf(stderr, "melvo runtime: after() on queue '%s' dropped: no live World\n", label.c_str());
  }
}

// ---------------------------------------------------------------------------------------------
// Serial queues

// Names the calling thread as the tools show it (at most 15 characters).
void nameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

// The queue whose work the calling worker is draining (tasks and the release of their captures).
thread_local const void* tlsDraining = nullptr;

// The threads that run the serial queues' work, shared by every queue of the process. A queue
// with work is handed at once to the worker that went idle last, or to a new one when none is
// idle, so a queue never waits for another queue's task, just as with a thread of its own. The
// most recently used workers are reused first, so the work gathers on few threads. A worker left
// without work for the idle limit (kSerialWorkerIdleLimit) hands the allocator's free pages
// back to the system: what the burst of work before it freed (start-up's parsing, decoding and
// layout, spread over every worker's arena) otherwise stays resident in the middle of the arenas,
// where the allocator never returns it by itself. Then it ends if more than kKeptWorkers are parked (the
// surplus of a burst: fewer live threads mean fewer stacks and arenas), and otherwise stays
// parked for good: the work that comes now and then while the program is at rest (a timer's
// task every few seconds) finds a thread, so no thread is made and ended while nothing happens.
//
// Never destroyed, as queues may outlive every other static object; at exit the idle workers
// end and are joined (their thread-local objects are released, as with a thread per queue). A
// forked child has none of the parent's workers: it starts with none.
class SerialWorkers {
 public:
  using Drain = void (*)(const std::shared_ptr<void>&);
  static constexpr size_t kKeptWorkers = 4;

  static SerialWorkers& shared() {
    static SerialWorkers* workers = [] {
      auto* w = new SerialWorkers;
      pthread_atfork([] { shared().m_.lock(); }, [] { shared().m_.unlock(); },
                     [] {
                       SerialWorkers& self = shared();
                       self.idle_.clear();
                       self.ended_.clear();
                       self.stopping_ = 0;
                       self.made_ = 0;
                       self.idleLimits_ = 0;
                       self.m_.unlock();
                     });
      return w;
    }();
    static struct AtExit {
      ~AtExit() { workers->endIdleWorkers(); }
    } atExit;
    return *workers;
  }

  // Runs drain(queue) on a worker.
  void schedule(std::shared_ptr<void> queue, Drain drain) {
    std::vector<pthread_t> ended;
    {
      std::lock_guard<std::mutex> lock(m_);
      ended.swap(ended_);
      if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->next = Runnable{std::move(queue), drain};
        worker->cv.notify_one();
        queue = nullptr;
      }
    }
    if (queue) start(new Runnable{std::move(queue), drain});
    join(std::move(ended));
  }

  void countGivenBack() { ++givenBack_; }
  SerialWorkerStats stats() {
    std::lock_guard<std::mutex> lock(m_);
    return {made_, idle_.size(), idleLimits_, givenBack_.load()};
  }
  void setIdleLimit(Duration limit) {
    std::lock_guard<std::mutex> lock(m_);
    idleLimit_ = limit;
  }

 private:
  struct Runnable {
    std::shared_ptr<void> queue;
    Drain drain = nullptr;
  };
  struct Worker {
    std::condition_variable cv;
    Runnable next;
    bool stop = false;
  };

  void start(Runnable* first) {
    {
      std::lock_guard<std::mutex> lock(m_);
      ++made_;
    }
    pthread_t thread;
    const int error = pthread_create(&thread, nullptr, &SerialWorkers::run, first);
    if (error != 0) {
      delete first;
      throw std::system_error(error, std::generic_category(), "no thread for a serial queue");
    }
  }

  static void* run(void* first) {
    std::unique_ptr<Runnable> runnable(static_cast<Runnable*>(first));
    shared().work(std::move(*runnable));
    return nullptr;
  }

  // Joins ended workers (never the calling thread: one that ends may still run code that
  // schedules work, in its thread-local objects' destructors).
  void join(std::vector<pthread_t> ended) {
    for (pthread_t thread : ended) {
      if (pthread_equal(thread, pthread_self())) {
        std::lock_guard<std::mutex> lock(m_);
        ended_.push_back(thread);
        continue;
      }
      pthread_join(thread, nullptr);
    }
  }

  void work(Runnable first) {
    nameThread("melvo.serial");
    Worker self;
    self.next = std::move(first);
    auto ready = [&] { return self.next.drain != nullptr || self.stop; };
    for (;;) {
      self.next.drain(self.next.queue);
      self.next = Runnable{};
      std::unique_lock<std::mutex> lock(m_);
      idle_.push_back(&self);
      if (!self.cv.wait_for(lock, idleLimit_.chrono(), ready)) {
        // Once the process exits, a worker no longer ends on its own: a thread ending then
        // would race the leak checker's last look.
        const bool surplus = !exiting_ && idle_.size() > kKeptWorkers;
        if (surplus) {
          idle_.erase(std::find(idle_.begin(), idle_.end(), &self));
          ended_.push_back(pthread_self());
        }
        ++idleLimits_;
        lock.unlock();
#if MELVO_LIBC_ALLOCATOR
        malloc_trim(0);
#endif
        if (surplus) return;
        lock.lock();
        self.cv.wait(lock, ready);
      }
      if (self.stop) {
        ended_.push_back(pthread_self());
        if (--stopping_ == 0) stopped_.notify_all();
        return;
      }
    }
  }

  // At exit: the idle workers end and are joined; busy ones park when their queue is done.
  void endIdleWorkers() {
    std::vector<pthread_t> ended;
    {
      std::unique_lock<std::mutex> lock(m_);
      exiting_ = true;
      stopping_ = idle_.size();
      for (Worker* worker : idle_) {
        worker->stop = true;
        worker->cv.notify_one();
      }
      idle_.clear();
      stopped_.wait(lock, [&] { return stopping_ == 0; });
      ended.swap(ended_);
    }
    join(std::move(ended));
  }

  std::mutex m_;
  std::vector<Worker*> idle_;   // parked workers, the one parked last at the back
  std::vector<pthread_t> ended_;  // workers that have ended and wait to be joined
  bool exiting_ = false;
  size_t stopping_ = 0;  // idle workers told to end at exit and not yet ended
  std::condition_variable stopped_;
  Duration idleLimit_ = kSerialWorkerIdleLimit;
  size_t made_ = 0;   // threads started
  size_t idleLimits_ = 0;  // idle limits reached by parked workers
  std::atomic<size_t> givenBack_{0};  // giveFreedMemoryBack calls
};

class SerialQueue final : public QueueBase {
 public:
  SerialQueue(std::string label, std::shared_ptr<LoopCore> core)
      : s_(std::make_shared<State>()) {
    s_->label = std::move(label);
    s_->core = std::move(core);
  }

  // Finishes the queued work first. The last reference may go inside one of the queue's own
  // tasks: its worker then finishes the queued work on its own.
  ~SerialQueue() override {
    if (tlsDraining == s_.get() || isQueueCurrent(s_.get())) return;
    std::unique_lock<std::mutex> lock(s_->m);
    s_->idle.wait(lock, [&] { return !s_->held; });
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
    // The caller's turn comes when everything queued before it has run (at once when the queue
    // is idle); the task then runs on the caller's own thread, as the platform does, while the
    // queue stays held, and the caller hands the queue back when it is done.
    std::shared_ptr<Ticket> ticket;
    {
      std::lock_guard<std::mutex> lock(s_->m);
      if (s_->held) {
        ticket = std::make_shared<Ticket>();
        s_->items.push_back(Item{nullptr, ticket, false});
      } else {
        s_->held = true;
      }
    }
    if (ticket) {
      std::unique_lock<std::mutex> lock(ticket->m);
      ticket->cv.wait(lock, [&] { return ticket->go; });
    }
    // A copy: the task may drop the last reference to this queue.
    struct HandBack {
      std::shared_ptr<State> s;
      ~HandBack() { release(s); }
    } handBack{s_};
    QueueScope scope(s_.get());
    if (task) task();
  }

  void after(Duration delay, Task task) override {
    hopAfter(s_->core, shared_from_this(), delay, std::move(task), s_->label);
  }

  const std::string& label() const override { return s_->label; }
  bool isCurrent() const override { return isQueueCurrent(s_.get()); }

 private:
  struct Ticket {
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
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
    std::condition_variable idle;
    std::deque<Item> items;
    // A worker drains the queue or a sync caller runs on it; false only when nothing is queued.
    bool held = false;
  };

  void enqueue(Item item) {
    bool start = false;
    {
      std::lock_guard<std::mutex> lock(s_->m);
      s_->items.push_back(std::move(item));
      start = !s_->held;
      s_->held = true;
    }
    if (start) SerialWorkers::shared().schedule(s_, &SerialQueue::drain);
  }

  // The holder is done: the queue goes back to a worker if work is waiting, or becomes idle.
  static void release(const std::shared_ptr<State>& s) {
    {
      std::lock_guard<std::mutex> lock(s->m);
      if (s->items.empty()) {
        s->held = false;
        s->idle.notify_all();
        return;
      }
    }
    SerialWorkers::shared().schedule(s, &SerialQueue::drain);
  }

  // Runs the queued tasks in order until none is left or a sync caller's turn comes.
  static void drain(const std::shared_ptr<void>& queue) {
    State* state = static_cast<State*>(queue.get());
    tlsDraining = state;
    struct Done {
      ~Done() { tlsDraining = nullptr; }
    } done;
    for (;;) {
      Item item;
      {
        std::lock_guard<std::mutex> lock(state->m);
        if (state->items.empty()) {
          state->held = false;
          state->idle.notify_all();
          return;
        }
        item = std::move(state->items.front());
        state->items.pop_front();
      }
      if (item.ticket) {
        // The sync caller holds the queue now and hands it back when its task is done.
        std::lock_guard<std::mutex> lock(item.ticket->m);
        item.ticket->go = true;
        item.ticket->cv.notify_all();
        return;
      }
      WorkerCount count(item.counted ? state->core.get() : nullptr);
      {
        QueueScope scope(state);
        runWorkerTask(state->label, item.task);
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
      startThreadsLocked();
    }
    cv_.notify_one();
  }

  void shutdown() { joinThreads(); }

  // Finishes the work queued, and what that work queues meanwhile, then lets later work start
  // threads again.
  void drain() {
    for (;;) {
      joinThreads();
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = false;
      if (!hasWorkLocked()) return;
      // Queued after the last thread had left: done by threads of their own, joined again.
      startThreadsLocked();
    }
  }

 private:
  struct Item {
    DispatchQueue::Task task;
    const void* identity;
    const std::string* label;
  };

  // Every queued task should find a free thread (tasks may wait for one another), up to the
  // pool's size.
  void startThreadsLocked() {
    size_t queued = 0;
    for (const auto& q : queues_) queued += q.size();
    while (queued > idle_ && threads_.size() < maxThreads_ && !stopping_) {
      threads_.emplace_back([this] { work(); });
      ++idle_;
    }
  }

  // The threads end once no work is left (each drains the queues before it leaves) and are
  // joined; none starts meanwhile.
  void joinThreads() {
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
    std::lock_guard<std::mutex> lock(m_);
    idle_ = 0;
  }

  bool hasWorkLocked() const {
    for (const auto& q : queues_) {
      if (!q.empty()) return true;
    }
    return false;
  }

  void work() {
    nameThread("melvo.global");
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
  void after(Duration delay, Task task) override {
    hopAfter(core_, shared_from_this(), delay, std::move(task), label_);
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
void drainGlobalPool(GlobalPool& pool) { pool.drain(); }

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
// A timeout as the condition variable waits it: no more than a year (a longer span would overflow
// the clock's count); one below 0 waits not at all.
std::chrono::duration<double> waitSpan(Duration timeout) {
  return std::min(timeout.chrono(), std::chrono::duration<double>(3.0e7));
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

bool DispatchGroup::wait(std::optional<Duration> timeout) {
  std::unique_lock<std::mutex> lock(s_->m);
  auto empty = [&] { return s_->count <= 0; };
  if (!timeout) {
    s_->cv.wait(lock, empty);
    return true;
  }
  return s_->cv.wait_for(lock, waitSpan(*timeout), empty);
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

bool Semaphore::wait(std::optional<Duration> timeout) {
  std::unique_lock<std::mutex> lock(s_->m);
  auto available = [&] { return s_->value > 0; };
  if (!timeout) {
    s_->cv.wait(lock, available);
  } else if (!s_->cv.wait_for(lock, waitSpan(*timeout), available)) {
    return false;
  }
  --s_->value;
  return true;
}

SerialWorkerStats serialWorkerStats() { return detail::SerialWorkers::shared().stats(); }

void giveFreedMemoryBack() {
  detail::SerialWorkers::shared().countGivenBack();
#if MELVO_LIBC_ALLOCATOR
  malloc_trim(0);
#endif
}

void setSerialWorkerIdleLimit(Duration limit) { detail::SerialWorkers::shared().setIdleLimit(limit); }

}  // namespace melvo::platform
