#include "platform/runtime/world.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <system_error>
#include <thread>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/runtime/loop_core.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world_impl.h"
#include "platform/runtime/resources.h"

namespace melvo::platform {

namespace {

std::atomic<World*> gCurrent{nullptr};
// Taken by a World from the start of its constructor to the end of its destructor: a second one
// made meanwhile (on any thread) is refused before it touches anything.
std::atomic<bool> gTaken{false};

// Virtual time: wall = start + elapsed (+ any shift of the wall clock), monotonic = elapsed;
// elapsed moves only by advance(), the wall clock's shift only by shiftWallClock().
class VirtualClock final : public Clock {
 public:
  VirtualClock(std::shared_ptr<detail::LoopCore> core, double start, std::string zone)
      : core_(std::move(core)), start_(start), zone_(std::move(zone)) {}
  double now() const override { return start_ + shift_.load(std::memory_order_relaxed) + core_->now(); }
  double monotonic() const override { return core_->now(); }
  std::string timeZone() const override { return zone_; }
  void shift(double seconds) {
    double held = shift_.load(std::memory_order_relaxed);
    while (!shift_.compare_exchange_weak(held, held + seconds, std::memory_order_relaxed)) {
    }
  }

 private:
  std::shared_ptr<detail::LoopCore> core_;
  double start_;
  std::atomic<double> shift_{0};
  std::string zone_;
};

class RealClock final : public Clock {
 public:
  explicit RealClock(std::shared_ptr<detail::LoopCore> core) : core_(std::move(core)), zone_(localZone()) {}
  double now() const override {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  double monotonic() const override { return core_->now(); }
  std::string timeZone() const override { return zone_; }

 private:
  // TZ as an IANA name (":Europe/Paris" and "/usr/share/zoneinfo/Europe/Paris" are accepted);
  // "UTC" when unset.
  static std::string localZone() {
    const char* tz = std::getenv("TZ");
    std::string zone = tz ? tz : "";
    if (!zone.empty() && zone.front() == ':') zone.erase(0, 1);
    const std::string prefix = "/usr/share/zoneinfo/";
    if (zone.rfind(prefix, 0) == 0) zone.erase(0, prefix.size());
    if (zone.empty() || zone.front() == '/') zone = "UTC";
    return zone;
  }
  std::shared_ptr<detail::LoopCore> core_;
  std::string zone_;
};

}  // namespace

// One worker's stop, shared by its registration and the World's list. The stop runs under no
// lock of the World; a release meanwhile waits for it on `stopped`.
struct WorkerRegistration::Entry {
  std::mutex mutex;
  std::condition_variable stopped;
  std::function<void()> stop;
  bool stopping = false;
  std::thread::id stopper;

  void runStop() {
    std::function<void()> once;
    {
      std::lock_guard lock(mutex);
      if (!stop) return;
      once = std::move(stop);
      stop = nullptr;
      stopping = true;
      stopper = std::this_thread::get_id();
    }
    once();
    {
      std::lock_guard lock(mutex);
      stopping = false;
    }
    stopped.notify_all();
  }
};

void WorkerRegistration::release() {
  if (!entry_) return;
  std::shared_ptr<Entry> entry = std::move(entry_);
  std::unique_lock lock(entry->mutex);
  entry->stop = nullptr;
  // A worker whose stop is under way on another thread is let go only once it has stopped; the
  // stop itself may drop the registration (its own thread then goes on).
  if (entry->stopping && entry->stopper != std::this_thread::get_id()) {
    entry->stopped.wait(lock, [&] { return !entry->stopping; });
  }
}

namespace detail {

std::filesystem::path resourcesDirFor(const ResourcesSearch& where) {
  std::error_code ec;
  // Tests and the scripts point at a source tree.
  if (!where.sourceDirVariable.empty()) return where.sourceDirVariable / "resources";
  // An installed library uses its installed resources: beside a host installed in the same
  // prefix (<prefix>/bin/host -> <prefix>/share/melvo), else where this build installs them.
  const std::filesystem::path beside =
      where.program.empty() ? std::filesystem::path() : where.program.parent_path().parent_path() / "share" / "melvo";
  if (!beside.empty() && std::filesystem::is_directory(beside, ec)) return beside;
  // A host run from a folder of its own (its build folder) linked with the installed shared
  // library: the resources of the package the library is in, wherever it was moved.
  if (!where.library.empty() && where.library != where.program && !where.libraryToResources.empty()) {
    const std::filesystem::path ofLibrary = (where.library.parent_path() / where.libraryToResources).lexically_normal();
    if (std::filesystem::is_directory(ofLibrary, ec)) return ofLibrary;
  }
  if (!where.installed.empty() && std::filesystem::is_directory(where.installed, ec)) return where.installed;
  // The programs of this build (the demo, the local service, the benchmarks) use the source
  // tree's; a host built elsewhere does not, or it would silently run on files it never ships.
  const auto inside = [](const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    const auto rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
  };
  if (inside(where.program, where.buildRoot)) return where.sourceRoot / "resources";
  // None: the installed location the program would have (the World says it is missing).
  return beside.empty() ? where.installed : beside;
}

}  // namespace detail

std::filesystem::path defaultResourcesDir() {
  detail::ResourcesSearch where;
  if (const char* env = std::getenv("MELVO_SOURCE_DIR"); env && *env) where.sourceDirVariable = env;
  std::error_code ec;
  where.program = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The file this code was loaded from: the shared library, or the program it is linked into.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&defaultResourcesDir), &info) != 0 && info.dli_fname && *info.dli_fname) {
    where.library = std::filesystem::weakly_canonical(info.dli_fname, ec);
  }
  where.libraryToResources = detail::resourcesFromLibraryOfBuild();
  where.installed = detail::installedResourcesOfBuild();
  where.buildRoot = detail::buildRootOfBuild();
  where.sourceRoot = detail::sourceRootOfBuild();
  return detail::resourcesDirFor(where);
}

std::string dataFolderNameOf(std::string_view program) {
  std::string name;
  for (const char c : program) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    name += plain ? c : '_';
  }
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) return "melvo-host";
  return name;
}

std::string dataFolderKeyOf(const std::filesystem::path& program) {
  // FNV-1a over the path's bytes: a key, not a secret; 48 bits keep two programs of one user
  // apart.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : program.string()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest;
  for (int shift = 44; shift >= 0; shift -= 4) digest += kHex[(hash >> shift) & 0xf];
  return dataFolderNameOf(program.filename().string()) + "-" + digest;
}

namespace {

// <data home>/<folder>/melvo for the user.
std::filesystem::path userDataFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path own = std::filesystem::path(folder) / "melvo";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / own;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local/share" / own;
  }
  // No HOME (a service account, a bare environment): the account's home directory.
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
    return std::filesystem::path(account->pw_dir) / ".local/share" / own;
  }
  return std::filesystem::temp_directory_path(ec) / (folder + "-melvo-" + std::to_string(::getuid()));
}

std::filesystem::path runningProgram() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace

std::filesystem::path defaultSandboxRoot() {
  // Each program that embeds the SDK keeps its own install (library, secure store, the folder's
  // lock), as each app on the platform has its own container: <data home>/<program>-<digest>/melvo,
  // keyed by the program's full real path, so two programs of one name never share one.
  return userDataFolder(dataFolderKeyOf(runningProgram()));
}

std::filesystem::path formerDefaultSandboxRoot() {
  return userDataFolder(dataFolderNameOf(runningProgram().filename().string()));
}

bool makeFolders(const std::filesystem::path& dir, std::filesystem::perms mode) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  // The missing folders from the topmost down: each made, then given its mode, so the umask
  // takes nothing away from it and nothing is ever wider than asked.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = dir; !at.empty() && !std::filesystem::exists(at, ec); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  const auto bits = static_cast<mode_t>(mode) & 07777;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Made no wider than its owner's part until it has its mode.
    if (::mkdir(it->c_str(), bits & 0700) == 0) {
      ::chmod(it->c_str(), bits);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return std::filesystem::is_directory(dir, ec);
}

World::World(WorldOptions options) : World(WorldSetup(std::move(options))) {}

World::World(WorldSetup setup) {
  bool taken = false;
  if (!gTaken.compare_exchange_strong(taken, true)) {
    throw SecondWorld("a World already exists in this process: destroy it before making another (one World at a time)");
  }
  try {
    start(std::move(setup));
  } catch (...) {
    impl_.reset();
    services_.reset();
    gTaken.store(false);
    throw;
  }
}

void World::start(WorldSetup setup) {
  std::error_code ec;
  // No folder named: the user's data folder (made now, to hold its lock; the folders below it when
  // first used). The secure store and the settings file live below it like the rest of the data,
  // never in the folder the host was started from.
  const bool sandboxNamed = !setup.sandboxRoot.empty();
  if (!sandboxNamed) {
    setup.sandboxRoot = defaultSandboxRoot();
    // An install made before the folders were keyed by the program's path is left where it is:
    // which of the programs of that name made it cannot be told, so none takes it over unasked.
    const std::filesystem::path former = formerDefaultSandboxRoot();
    if (!std::filesystem::exists(setup.sandboxRoot, ec) && std::filesystem::is_directory(former, ec)) {
      logOnce(LogLevel::Info, "runtime.world",
              "an install of a program of this name is at " + former.string() + "; this program's own is " +
                  setup.sandboxRoot.string() + ": name the former in WorldOptions::sandboxRoot to keep using it");
    }
  }
  if (setup.secureStoreDir.empty()) setup.secureStoreDir = setup.sandboxRoot / "Keychain";
  if (setup.resourcesDir.empty()) setup.resourcesDir = defaultResourcesDir();
  if (!std::filesystem::is_directory(setup.resourcesDir, ec)) {
    logOnce(LogLevel::Warning, "runtime.world",
            "no resources folder at " + setup.resourcesDir.string() +
                ": the seed databases and the sample catalogue are missing; name the package's share/melvo "
                "folder in WorldOptions::resourcesDir");
  }
  // The folder is this process's before anything is written there (a second process is refused
  // here, with nothing written).
  detail::DataFolderLock dataFolder = detail::DataFolderLock::take(setup.sandboxRoot);
  if (sandboxNamed) {
    for (const char* dir : {"Documents", "Library", "Caches"}) makeFolders(setup.sandboxRoot / dir);
  }

  services_ = std::make_unique<Services>();
  impl_ = std::make_unique<Impl>();
  impl_->setup = std::move(setup);
  impl_->dataFolder = std::move(dataFolder);
  const WorldSetup& options = impl_->setup;
  impl_->core = std::make_shared<detail::LoopCore>(deterministic());
  impl_->loop = std::make_unique<detail::MainRunLoop>(impl_->core);
  if (deterministic()) {
    impl_->clock = std::make_unique<VirtualClock>(impl_->core, options.startWallTime, options.timeZone);
  } else {
    impl_->clock = std::make_unique<RealClock>(impl_->core);
  }
  impl_->notifications = std::make_unique<NotificationCenter>();
  impl_->mainQueue = detail::makeMainQueue(impl_->core);

  gCurrent.store(this);
}

WorkerRegistration World::addWorker(std::function<void()> stopAndJoin) {
  auto entry = std::make_shared<WorkerRegistration::Entry>();
  entry->stop = std::move(stopAndJoin);
  std::lock_guard lock(impl_->workersMutex);
  if (impl_->workersStopped) return {};
  std::erase_if(impl_->workers, [](const auto& w) { return w.expired(); });
  impl_->workers.push_back(entry);
  return WorkerRegistration(std::move(entry));
}

void World::stopWorkers() {
  std::vector<std::shared_ptr<WorkerRegistration::Entry>> live;
  {
    std::lock_guard lock(impl_->workersMutex);
    impl_->workersStopped = true;
    for (auto it = impl_->workers.rbegin(); it != impl_->workers.rend(); ++it) {
      if (auto entry = it->lock()) live.push_back(std::move(entry));
    }
    impl_->workers.clear();
  }
  for (auto& entry : live) entry->runStop();
  // The global queues' tasks reach services too (stores, ports, the object that queued them):
  // what they hold is done now. A service's destructor may queue more; step 3 finishes that.
  std::shared_ptr<detail::GlobalPool> pool;
  {
    std::lock_guard<std::mutex> lock(impl_->globalMutex);
    pool = impl_->pool;
  }
  if (pool) detail::drainGlobalPool(*pool);
}

World::~World() {
  // 0. Nobody runs the main loop from here on: a worker blocked in main().sync would otherwise
  //    hang the service destructor or the queue drain that waits for it.
  detail::beginMainQueueTeardown(*impl_->mainQueue);

  // 1. Every worker that can reach a service stops and is joined while all of them are there:
  //    services are freed newest first, and a thread decoding a song (made after the HTTP
  //    client and the cookie store, or before them) must never find one of them gone.
  stopWorkers();

  // 2. Services, newest first, while the loop, the queues and World::current() still work:
  //    a service may stop its timers, finish its serial queue or post a last notification.
  //    A task that still runs (a screen's queue an older service keeps) may ask for a service
  //    already freed; it is made anew, and its constructor reaches older services still listed
  //    and may queue work on them. The next one is picked only once no other thread is making a
  //    service: the new one is then registered, so it is the newest and goes first, before any
  //    service it reached. A constructor never needs this thread meanwhile: from step 0 on,
  //    main().sync returns at once. This thread's own making is never waited for (a destructor
  //    asking for a service has made it before it returns here; a World ended inside a
  //    constructor would otherwise wait for itself).
  const std::thread::id ending = std::this_thread::get_id();
  Services& s = *services_;
  const auto othersMaking = [&] {
    for (const auto& entry : s.beingMade) {
      if (entry.second != ending) return true;
    }
    return false;
  };
  for (;;) {
    std::shared_ptr<void> victim;
    {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.made.wait(lock, [&] { return !othersMaking(); });
      if (s.order.empty()) break;
      victim = std::move(s.order.back());
      s.order.pop_back();
      for (auto it = s.byType.begin(); it != s.byType.end();) {
        if (it->second.get() == victim.get()) {
          it = s.byType.erase(it);
        } else {
          ++it;
        }
      }
      servicesChanged();
    }
    victim.reset();
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.byType.clear();
    servicesChanged();
  }

  // 3. Global queues finish their queued work.
  std::shared_ptr<detail::GlobalPool> pool;
  {
    std::lock_guard<std::mutex> lock(impl_->globalMutex);
    pool = impl_->pool;
  }
  if (pool) detail::shutdownGlobalPool(*pool);

  // 4. The main loop drops what is still pending; later posts (from queues that outlive the
  //    World) are dropped too.
  impl_->core->close();

  gCurrent.store(nullptr);
  gTaken.store(false);
}

std::uint64_t World::newServicesVersion() noexcept {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void World::constructionCycle(const char* typeName) {
  detail::fatal(std::string("a service's constructor asked for its own type: ") + typeName);
}

World& World::current() {
  World* w = gCurrent.load();
  if (!w) throw NoWorld("no World in this process: make a melvo::platform::World first");
  return *w;
}

bool World::exists() { return gCurrent.load() != nullptr; }

const WorldOptions& World::options() const { return impl_->setup; }
const WorldSetup& World::setup() const { return impl_->setup; }
WorldMode World::mode() const { return impl_->setup.mode; }
RunLoop& World::mainLoop() { return *impl_->loop; }
Clock& World::clock() { return *impl_->clock; }
NotificationCenter& World::notifications() { return *impl_->notifications; }

DrivenLoop& WorldInternals::drivenLoop(World& world) { return *world.impl_->loop; }
DrivenLoop& drivenLoop(RunLoop& loop) {
  auto* driven = dynamic_cast<DrivenLoop*>(&loop);
  if (!driven) detail::fatal("drivenLoop() asked of a RunLoop that is not a World's main loop");
  return *driven;
}
void WorldInternals::shiftWallClock(World& world, double seconds) {
  if (auto* clock = dynamic_cast<VirtualClock*>(world.impl_->clock.get())) clock->shift(seconds);
}
void World::putService(std::type_index type, std::shared_ptr<void> instance) {
  std::lock_guard<std::mutex> lock(services_->mutex);
  services_->byType[type] = instance;
  services_->order.push_back(std::move(instance));
  servicesChanged();
}

}  // namespace melvo::platform
