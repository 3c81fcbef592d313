// The demo's disk-cache step: a value saved in the encrypted disk cache and the file read back.
// The cache keeps what this run saved in memory too and reports no failed write, so only the
// file says whether the save reached the disk; and the value carries the count of the demo's
// launches on this install, so a file an earlier run left does not pass for this run's save.
#include <cstdio>
#include <string>

#include "demo_steps.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"

namespace melvo::demo {

namespace {
constexpr const char* kDemoFile = "demoData";
constexpr const char* kDemoKey = "demoKey";
}  // namespace

bool diskCacheStep(platform::World&) {
  const std::optional<Value> before = Util::loadDataFromDisk(kDemoFile, kDemoKey);
  const Value* launches = before ? Util::get(*before, "launches") : nullptr;
  const long launch = (launches != nullptr && launches->is_number_integer() ? launches->get<long>() : 0) + 1;
  const Value stored = {{"greeting", "hello from the demo"}, {"launches", launch}};
  Util::saveDataToDisk(kDemoFile, kDemoKey, stored);
  // The file's own object (the queued save written first), not the cache's memory of it.
  const std::optional<Value> file = Util::loadAllDataFromDisk(kDemoFile);
  const Value* back = file ? Util::get(*file, kDemoKey) : nullptr;
  const std::string name = Util::pathForDataFile(kDemoFile).filename().string();
  if (back != nullptr && *back == stored) {
    std::printf("disk cache: saved %s to \"%s\", read back the same value\n", stored.dump().c_str(), name.c_str());
    return true;
  }
  std::printf(
      "disk cache: the save of %s to \"%s\" did not reach the disk (its folder cannot be written, or the "
      "disk is full): the file holds %s\n",
      stored.dump().c_str(), name.c_str(),
      back != nullptr          ? back->dump().c_str()
      : file && !file->empty() ? "other keys"
                               : "nothing");
  return false;
}

}  // namespace melvo::demo
