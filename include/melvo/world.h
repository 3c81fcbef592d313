#pragma once
// The World owns every process-wide thing: the main run loop, the clock, the dispatch
// queues, the notification centre and the lazily created singletons of the system.
// One World exists at a time; tests build a fresh one per test, and a "restart" is a new
// World on the same sandbox directory.
//
// A host makes one World (WorldOptions: at least a data folder of its own) and runs its main
// loop: world.mainLoop().run(), or, with an event loop of its own, host_loop below. The log goes
// to stderr (warnings and errors) unless the host sets a sink of its own (melvo/log.h).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "melvo/run_loop.h"

namespace melvo::platform {

class Clock;
class NotificationCenter;

enum class WorldMode {
  Real,           // the host thread runs the main loop; timers use the steady clock
  Deterministic,  // virtual clock; timers fire only when a test moves its time on
};

// A World refused its data folder, having written nothing there: the folder is another
// process's (DataFolderInUse) or its lock file cannot be used (DataFolderLockUnusable). what()
// says which and what to do.
class DataFolderRefused : public std::runtime_error {
 public:
  DataFolderRefused(std::filesystem::path folder, const std::string& message)
      : std::runtime_error(message), folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Another process started on the folder and holds it for its life. what() names the folder and
// that process ("... is in use by process 1234 (melvo-demo) ...").
class DataFolderInUse : public DataFolderRefused {
 public:
  DataFolderInUse(std::filesystem::path folder, pid_t holder, const std::string& holderName);
  // The holder's process id; 0 when its lock file did not say.
  pid_t holder() const { return holder_; }

 private:
  pid_t holder_ = 0;
};

// The folder can be written but its lock file cannot be opened, not even for reading (a file of
// another user that this one may not read, mode 000, a dangling symbolic link), or is no file (a
// folder in its place): without its lock a second process could write the folder at the same
// time. what() names the lock file, the system's reason and the remedy (remove it).
class DataFolderLockUnusable : public DataFolderRefused {
 public:
  DataFolderLockUnusable(std::filesystem::path folder, std::filesystem::path lockFile, const std::string& reason);
  const std::filesystem::path& lockFile() const { return lockFile_; }

 private:
  std::filesystem::path lockFile_;
};

struct WorldOptions {
  // A host runs on real time; tests ask for the virtual clock (tests/support/test_world.h).
  WorldMode mode = WorldMode::Real;
  // The install's directory: Documents/, Library/ and Caches/ are created below it.
  // Empty: the host program's own folder, $XDG_DATA_HOME/<program>/melvo or
  // ~/.local/share/<program>/melvo (platform/runtime/resources.h); a host names a folder of its own.
  std::filesystem::path sandboxRoot;
  // Read-only resources (seed databases, sample catalogue): the package's share/melvo folder.
  // Empty: found beside the program (see platform/runtime/resources.h).
  std::filesystem::path resourcesDir;
  // Where the secure store lives (outside Documents; survives a "reinstall"; folder 0700, file
  // 0600). Empty: <sandboxRoot>/Keychain.
  std::filesystem::path secureStoreDir;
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

class World {
 public:
  // Takes the data folder (sandboxRoot) for this process until the World ends: throws
  // DataFolderInUse, having written nothing there, while another process holds it, and
  // DataFolderLockUnusable when the folder's lock file cannot be used (both DataFolderRefused).
  explicit World(WorldOptions options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The live World. Calling it when none exists is a programming error (aborts).
  static World& current();
  static bool exists();

  WorldMode mode() const { return options_.mode; }
  bool deterministic() const { return options_.mode == WorldMode::Deterministic; }
  const WorldOptions& options() const { return options_; }

  RunLoop& mainLoop();
  Clock& clock();
  NotificationCenter& notifications();

  // The World's instance of T, created on first use as T(World&) (or T() when T has no
  // such constructor) and destroyed with the World, in reverse order of creation.
  // Thread-safe: threads asking for a T being made wait for that one instance. The constructor
  // runs without the World's lock, so it may ask for other services, and other threads reach
  // the services meanwhile (a lock a constructor takes can never close a cycle through ours).
  // A constructor that asks for its own type is a programming error (aborts).
  template <class T>
  T& service() {
    thread_local LookUpNote note;
    if (void* noted = note.answerIn(*this); noted != nullptr) return *static_cast<T*>(noted);
    const std::type_index type(typeid(T));
    std::unique_lock<std::mutex> lock(servicesMutex_);
    for (;;) {
      if (auto it = services_.find(type); it != services_.end()) {
        note.keep(*this, it->second.get());
        return *static_cast<T*>(it->second.get());
      }
      auto making = beingMade_.find(type);
      if (making == beingMade_.end()) break;
      if (making->second == std::this_thread::get_id()) constructionCycle(typeid(T).name());
      serviceMade_.wait(lock);
    }
    beingMade_.emplace(type, std::this_thread::get_id());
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
      beingMade_.erase(type);
      serviceMade_.notify_all();
      throw;
    }
    lock.lock();
    beingMade_.erase(type);
    // A fake put in place meanwhile wins; ours is dropped outside the lock. Ours, registered,
    // is held by the World alone from here on: at the World's end the teardown frees it as soon
    // as it is registered, and its destructor must then run there, not here on return.
    auto [it, inserted] = services_.emplace(type, made);
    if (inserted) {
      serviceOrder_.push_back(std::move(made));
      servicesChanged();
    }
    T& answer = *static_cast<T*>(it->second.get());
    note.keep(*this, &answer);
    serviceMade_.notify_all();
    lock.unlock();
    return answer;
  }
  // The registered instance of T, or nullptr. For ports: interfaces a lower layer owns and a
  // higher layer registers at start-up (callers answer neutrally when absent).
  template <class T>
  T* find() {
    thread_local LookUpNote note;
    if (note.validIn(*this)) return static_cast<T*>(note.answer);
    std::lock_guard<std::mutex> lock(servicesMutex_);
    auto it = services_.find(std::type_index(typeid(T)));
    T* answer = it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    note.keep(*this, answer);
    return answer;
  }
  template <class T>
  bool hasService() {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    return services_.count(std::type_index(typeid(T))) != 0;
  }

  // Workers: threads of the World's objects that can reach its services (an item's decoding
  // thread, a probe of a stream, the decoding of pictures). Each says how it is stopped and
  // joined; ~World runs those stops, newest first, before any service is freed, so no worker
  // ever finds a service gone (a request cancelled on a freed HTTP client, a cookie looked up in
  // a freed store). A stop runs at most once, on the thread ending the World. Once they have
  // run, no worker is accepted (the registration answers accepted() false). Any thread.
  [[nodiscard]] WorkerRegistration addWorker(std::function<void()> stopAndJoin);

 private:
  friend class DispatchQueue;
  // The SDK's own start-up registers its ports through it, and the test support its fakes.
  friend struct WorldInternals;
  // Puts the instance in place of the one registered for the type (if any).
  void putService(std::type_index type, std::shared_ptr<void> instance);
  struct Impl;
  WorldOptions options_;
  std::unique_ptr<Impl> impl_;
  [[noreturn]] static void constructionCycle(const char* typeName);
  // ~World's first phase: every worker stopped and joined, the global queues' work finished.
  void stopWorkers();

  // Look-ups of services and ports are asked for on hot paths (a port per list row), so each
  // thread notes its last answer per type together with the version of the table it came from.
  // Every change of the table (under the lock) takes a new version, unique in the process, so
  // a note made before the change or in an earlier World is never used again; while the table
  // stands, a look-up takes no lock and hashes no name.
  struct LookUpNote {
    const World* world = nullptr;
    std::uint64_t version = 0;
    void* answer = nullptr;
    bool validIn(const World& w) const noexcept {
      return world == &w && version == w.servicesVersion_.load(std::memory_order_acquire);
    }
    void* answerIn(const World& w) const noexcept { return validIn(w) ? answer : nullptr; }
    // Called with the World's lock held, so the version read belongs to the table the answer
    // was found in.
    void keep(const World& w, void* found) noexcept {
      world = &w;
      version = w.servicesVersion_.load(std::memory_order_relaxed);
      answer = found;
    }
  };
  static std::uint64_t newServicesVersion() noexcept;
  // With servicesMutex_ held, after the maps below changed.
  void servicesChanged() noexcept { servicesVersion_.store(newServicesVersion(), std::memory_order_release); }
  std::atomic<std::uint64_t> servicesVersion_{newServicesVersion()};
  // Held only to look up or change the maps below, never while a service is made or destroyed.
  std::mutex servicesMutex_;
  std::condition_variable serviceMade_;
  std::unordered_map<std::type_index, std::thread::id> beingMade_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;
};

// For a host with an event loop of its own (a real-mode World), instead of mainLoop().run():
//
// - wakeupFd(world): a file descriptor (an eventfd) that turns readable whenever work is posted
//   or scheduled on the main loop from any thread. It belongs to the loop: poll it, never
//   close it.
// - secondsUntilNextTimer(world): how long the host may sleep (0: work is ready, -1: nothing
//   is scheduled).
// - runPending(world): runs, on the calling thread (which becomes the main thread),
//   everything that is due now, clears the descriptor and returns how many tasks ran.
namespace host_loop {
int wakeupFd(World& world);
double secondsUntilNextTimer(World& world);
std::size_t runPending(World& world);
}  // namespace host_loop

}  // namespace melvo::platform
