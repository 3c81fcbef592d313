#include "platform/runtime/world.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "platform/runtime/loop_core.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world_impl.h"
#include "platform/runtime/resources.h"


namespace melvo::platform {

namespace {

std::atomic<World*> gCurrent{nullptr};

// Virtual time: wall = start + elapsed, monotonic = elapsed, both moved only by advance().
class VirtualClock final : public Clock {
 public:
  VirtualClock(std::shared_ptr<detail::LoopCore> core, double start, std::string zone)
      : core_(std::move(core)), start_(start), zone_(std::move(zone)) {}
  double now() const override { return start_ + core_->now(); }
  double monotonic() const override { return core_->now(); }
  std::string timeZone() const override { return zone_; }

 private:
  std::shared_ptr<detail::LoopCore> core_;
  double start_;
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

std::filesystem::path defaultResourcesDir() {
  // Tests and the scripts point at a source tree.
  if (const char* env = std::getenv("MELVO_SOURCE_DIR"); env && *env) {
    return std::filesystem::path(env) / "resources";
  }
  // An installed library uses its installed resources: beside a host installed in the same
  // prefix (<prefix>/bin/host -> <prefix>/share/melvo), else where this build installs them.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path().parent_path() / "share" / "melvo";
    if (std::filesystem::is_directory(beside, ec)) return beside;
  }
  if (const std::filesystem::path installed = detail::installedResourcesOfBuild(); !installed.empty() &&
      std::filesystem::is_directory(installed, ec)) {
    return installed;
  }
  return std::filesystem::path(detail::sourceRootOfBuild()) / "resources";
}

World::World(WorldOptions options) : options_(std::move(options)) {
  if (gCurrent.load() != nullptr) {
    detail::fatal("a World already exists: destroy it before building another (one World at a time)");
  }
  if (options_.secureStoreDir.empty() && !options_.sandboxRoot.empty()) {
    options_.secureStoreDir = options_.sandboxRoot / "Keychain";
  }
  if (options_.resourcesDir.empty()) options_.resourcesDir = defaultResourcesDir();
  if (!options_.sandboxRoot.empty()) {
    std::error_code ec;
    for (const char* dir : {"Documents", "Library", "Caches"}) {
      std::filesystem::create_directories(options_.sandboxRoot / dir, ec);
    }
  }

  impl_ = std::make_unique<Impl>();
  impl_->core = std::make_shared<detail::LoopCore>(deterministic());
  impl_->loop = std::make_unique<detail::MainRunLoop>(impl_->core);
  if (deterministic()) {
    impl_->clock = std::make_unique<VirtualClock>(impl_->core, options_.startWallTime, options_.timeZone);
  } else {
    impl_->clock = std::make_unique<RealClock>(impl_->core);
  }
  impl_->notifications = std::make_unique<NotificationCenter>();
  impl_->mainQueue = detail::makeMainQueue(impl_->core);

  World* expected = nullptr;
  if (!gCurrent.compare_exchange_strong(expected, this)) {
    detail::fatal("a World already exists: destroy it before building another (one World at a time)");
  }
}

World::~World() {
  // 0. Nobody runs the main loop from here on: a worker blocked in main().sync would otherwise
  //    hang the service destructor or the queue drain that waits for it.
  detail::beginMainQueueTeardown(*impl_->mainQueue);

  // 1. Services, newest first, while the loop, the queues and World::current() still work:
  //    a service may stop its timers, finish its serial queue or post a last notification.
  for (;;) {
    std::shared_ptr<void> victim;
    {
      std::lock_guard<std::mutex> lock(servicesMutex_);
      if (serviceOrder_.empty()) break;
      victim = std::move(serviceOrder_.back());
      serviceOrder_.pop_back();
      for (auto it = services_.begin(); it != services_.end();) {
        if (it->second.get() == victim.get()) {
          it = services_.erase(it);
        } else {
          ++it;
        }
      }
      servicesChanged();
    }
    victim.reset();
  }
  {
    std::lock_guard<std::mutex> lock(servicesMutex_);
    services_.clear();
    servicesChanged();
  }

  // 2. Global queues finish their queued work.
  std::shared_ptr<detail::GlobalPool> pool;
  {
    std::lock_guard<std::mutex> lock(impl_->globalMutex);
    pool = impl_->pool;
  }
  if (pool) detail::shutdownGlobalPool(*pool);

  // 3. The main loop drops what is still pending; later posts (from queues that outlive the
  //    World) are dropped too.
  impl_->core->close();

  gCurrent.store(nullptr);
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
  if (!w) detail::fatal("World::current() called with no World: build a platform::World first");
  return *w;
}

bool World::exists() { return gCurrent.load() != nullptr; }

RunLoop& World::mainLoop() { return *impl_->loop; }
Clock& World::clock() { return *impl_->clock; }
NotificationCenter& World::notifications() { return *impl_->notifications; }

size_t World::runUntilIdle() { return impl_->loop->runUntilIdle(); }
void World::advance(double seconds) { impl_->loop->advance(seconds); }
bool World::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) {
  return impl_->loop->runUntil(pred, realTimeout);
}

}  // namespace melvo::platform
