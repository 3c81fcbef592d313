#include "platform/runtime/write_faults.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace melvo::platform {

namespace {

struct InjectedWriteFaults {
  std::mutex mutex;
  std::map<std::string, int> byFolder;
  std::atomic<bool> any{false};
};

InjectedWriteFaults& injectedWriteFaults() {
  static InjectedWriteFaults faults;
  return faults;
}

// The path as compared: normal, without a trailing separator.
std::string faultKeyOf(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal.string();
}

}  // namespace

void injectWriteFault(const std::filesystem::path& folder, int error) {
  auto& faults = injectedWriteFaults();
  std::lock_guard lock(faults.mutex);
  const std::string key = faultKeyOf(folder);
  if (error == 0) {
    faults.byFolder.erase(key);
  } else {
    faults.byFolder[key] = error;
  }
  faults.any = !faults.byFolder.empty();
}

void clearWriteFaults() {
  auto& faults = injectedWriteFaults();
  std::lock_guard lock(faults.mutex);
  faults.byFolder.clear();
  faults.any = false;
}

int injectedWriteFault(const std::filesystem::path& path) {
  auto& faults = injectedWriteFaults();
  if (!faults.any.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(faults.mutex);
  for (std::filesystem::path at = faultKeyOf(path); !at.empty(); at = at.parent_path()) {
    if (auto it = faults.byFolder.find(at.string()); it != faults.byFolder.end()) return it->second;
    if (at == at.parent_path()) break;
  }
  return 0;
}

}  // namespace melvo::platform
