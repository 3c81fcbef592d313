#pragma once
// Internal to the runtime: what a World holds besides its services.
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/data_folder_lock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/loop_core.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"

namespace melvo::platform {
namespace detail {

// Every queue the runtime makes; lets groups and delayed hops keep a queue alive.
class QueueBase : public DispatchQueue, public std::enable_shared_from_this<QueueBase> {};

// The thread pool behind the global queues; threads start on first use.
class GlobalPool;

std::shared_ptr<QueueBase> makeMainQueue(std::shared_ptr<LoopCore> core);
std::shared_ptr<GlobalPool> makeGlobalPool(std::shared_ptr<LoopCore> core);
// Finishes the queued work and joins the threads.
void shutdownGlobalPool(GlobalPool& pool);
// Finishes the queued work (and what it queues meanwhile) and joins the threads; the pool
// starts threads again for later work.
void drainGlobalPool(GlobalPool& pool);
// Lets go of callers blocked in main().sync whose task has not started (see ~World).
void beginMainQueueTeardown(QueueBase& mainQueue);

}  // namespace detail

struct World::Impl {
  // The options, completed with the folders found for those left empty.
  WorldSetup setup;
  // Held for the World's life: let go of last, once every store is closed.
  detail::DataFolderLock dataFolder;
  std::shared_ptr<detail::LoopCore> core;
  std::unique_ptr<detail::MainRunLoop> loop;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<NotificationCenter> notifications;
  std::shared_ptr<detail::QueueBase> mainQueue;

  // The workers registered (see World::addWorker), oldest first; expired ones are dropped as
  // new ones come.
  std::mutex workersMutex;
  std::vector<std::weak_ptr<WorkerRegistration::Entry>> workers;
  bool workersStopped = false;

  std::mutex globalMutex;
  std::shared_ptr<detail::GlobalPool> pool;
  std::array<std::shared_ptr<detail::QueueBase>, 4> globals;
};

}  // namespace melvo::platform
