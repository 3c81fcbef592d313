#pragma once
// The World: a host's side declared in the public header (melvo/world.h), the SDK's own side
// (world_members.inc, inside the same class in the SDK's own build, which every library of the
// tree is compiled for: MELVO_SDK_INTERNAL) defined here, with the test clock's options.
#include "melvo/world.h"

#if !defined(MELVO_SDK_INTERNAL)
#error "the SDK's internal headers need MELVO_SDK_INTERNAL (link a melvo_ library of the tree)"
#endif

#include "platform/runtime/clock.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/run_loop.h"

namespace melvo::platform {

// A host's options and the clock's: the tests' virtual clock (WorldMode::Deterministic), where
// its wall clock starts and its time zone.
struct WorldSetup : WorldOptions {
  WorldSetup() = default;
  // A host's options on the real clock.
  WorldSetup(WorldOptions options) : WorldOptions(std::move(options)) {}  // NOLINT: implicit on purpose
  WorldMode mode = WorldMode::Real;
  // Deterministic mode: the virtual wall clock's start (UNIX seconds) and time zone.
  double startWallTime = 1767225600.0;  // 2026-01-01T00:00:00Z
  std::string timeZone = "UTC";
};

// A worker's place on its World's list of workers (see World::addWorker). Move-only. Dropping
// it, or release(), takes the worker off the list; when the World is stopping that worker at
// the moment, it waits for the stop to end first (unless called from within the stop).
class WorkerRegistration {
 public:
  WorkerRegistration() = default;
  ~WorkerRegistration() { release(); }
  WorkerRegistration(WorkerRegistration&& other) noexcept = default;
  WorkerRegistration& operator=(WorkerRegistration&& other) noexcept {
    if (this != &other) {
      release();
      entry_ = std::move(other.entry_);
    }
    return *this;
  }
  // False when the World had already stopped its workers: the worker must not start.
  bool accepted() const { return entry_ != nullptr; }
  void release();

  struct Entry;

 private:
  friend class World;
  explicit WorkerRegistration(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<Entry> entry_;
};

// The World's services: the instances by type and in their order of creation.
struct World::Services {
  // Every change of the maps (under the lock) takes a new version, unique in the process.
  std::atomic<std::uint64_t> version{World::newServicesVersion()};
  // Held only to look up or change the maps below, never while a service is made or destroyed.
  std::mutex mutex;
  std::condition_variable made;
  std::unordered_map<std::type_index, std::thread::id> beingMade;
  std::unordered_map<std::type_index, std::shared_ptr<void>> byType;
  std::vector<std::shared_ptr<void>> order;
};

// Look-ups of services and ports are asked for on hot paths (a port per list row), so each
// thread notes its last answer per type together with the version of the table it came from.
// Every change of the table (under the lock) takes a new version, unique in the process, so
// a note made before the change or in an earlier World is never used again; while the table
// stands, a look-up takes no lock and hashes no name.
struct World::LookUpNote {
  const World* world = nullptr;
  std::uint64_t version = 0;
  void* answer = nullptr;
  bool validIn(const World& w) const noexcept {
    return world == &w && version == w.services_->version.load(std::memory_order_acquire);
  }
  void* answerIn(const World& w) const noexcept { return validIn(w) ? answer : nullptr; }
  // Called with the World's lock held, so the version read belongs to the table the answer
  // was found in.
  void keep(const World& w, void* found) noexcept {
    world = &w;
    version = w.services_->version.load(std::memory_order_relaxed);
    answer = found;
  }
};

inline void World::servicesChanged() noexcept {
  services_->version.store(newServicesVersion(), std::memory_order_release);
}

template <class T>
T& World::service() {
  thread_local LookUpNote note;
  if (void* noted = note.answerIn(*this); noted != nullptr) return *static_cast<T*>(noted);
  const std::type_index type(typeid(T));
  Services& s = *services_;
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    if (auto it = s.byType.find(type); it != s.byType.end()) {
      note.keep(*this, it->second.get());
      return *static_cast<T*>(it->second.get());
    }
    auto making = s.beingMade.find(type);
    if (making == s.beingMade.end()) break;
    if (making->second == std::this_thread::get_id()) constructionCycle(typeid(T).name());
    s.made.wait(lock);
  }
  s.beingMade.emplace(type, std::this_thread::get_id());
  lock.unlock();
  std::shared_ptr<T> made;
  try {
    if constexpr (std::is_constructible_v<T, World&>) {
      made = std::make_shared<T>(*this);
    } else {
      made = std::make_shared<T>();
    }
  } catch (...) {
    lock.lock();
    s.beingMade.erase(type);
    s.made.notify_all();
    throw;
  }
  lock.lock();
  s.beingMade.erase(type);
  // A fake put in place meanwhile wins; ours is dropped outside the lock. Ours, registered,
  // is held by the World alone from here on: at the World's end the teardown frees it as soon
  // as it is registered, and its destructor must then run there, not here on return.
  auto [it, inserted] = s.byType.emplace(type, made);
  if (inserted) {
    s.order.push_back(std::move(made));
    servicesChanged();
  }
  T& answer = *static_cast<T*>(it->second.get());
  note.keep(*this, &answer);
  s.made.notify_all();
  lock.unlock();
  return answer;
}

template <class T>
T* World::find() {
  thread_local LookUpNote note;
  if (note.validIn(*this)) return static_cast<T*>(note.answer);
  std::lock_guard<std::mutex> lock(services_->mutex);
  auto it = services_->byType.find(std::type_index(typeid(T)));
  T* answer = it == services_->byType.end() ? nullptr : static_cast<T*>(it->second.get());
  note.keep(*this, answer);
  return answer;
}

template <class T>
bool World::hasService() {
  std::lock_guard<std::mutex> lock(services_->mutex);
  return services_->byType.count(std::type_index(typeid(T))) != 0;
}

}  // namespace melvo::platform

// Included last: it uses the World's side above.
#include "platform/runtime/world_internals.h"
