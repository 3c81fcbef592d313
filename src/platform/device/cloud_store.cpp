/*
 * Keeps a JSON object in memory and rewrites the whole file after each change. A failed write
 * leaves the change in memory and sets dirty_, so the next set or synchronize tries again. The
 * public methods take mutex_, which is not recursive, so load and save do not lock it themselves.
 */
#include "platform/device/cloud_store.h"

#include <fstream>
#include <system_error>

#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {

namespace {
constexpr const char* kFolder = "CloudStore";
constexpr const char* kFileName = "store.json";
}  // namespace

CloudStore::CloudStore(World& world)
    : CloudStore(world.options().sandboxRoot.empty()
                     ? std::filesystem::path()
                     : world.options().sandboxRoot / kFolder / kFileName) {}

// An empty path means memory only: load reads nothing and save reports success, so dirty_ stays
// false.
CloudStore::CloudStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

void CloudStore::load() {
  if (file_.empty()) return;
  // A file that gives no JSON object leaves values_ as the empty object, which the key lookups
  // rely on.
  if (auto parsed = storage::readJsonFile(file_, "device.cloud_store"); parsed && parsed->is_object()) {
    values_ = std::move(*parsed);
  }
}

bool CloudStore::save() {
  if (file_.empty()) return true;
  // With the replace handler, invalid UTF-8 in a string is written as a replacement character
  // instead of making dump throw.
  return storage::writeStoreFile(file_, values_.dump(-1, ' ', false, Value::error_handler_t::replace),
                                 storage::kPrivateFileMode, storage::WriteDurability::Durable, "device.cloud_store");
}

bool CloudStore::identityPresent() const {
  std::lock_guard<std::mutex> l(mutex_);
  return identity_;
}

void CloudStore::setIdentityPresent(bool value) {
  std::lock_guard<std::mutex> l(mutex_);
  identity_ = value;
}

std::optional<Value> CloudStore::get(const std::string& key) const {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

bool CloudStore::contains(const std::string& key) const {
  std::lock_guard<std::mutex> l(mutex_);
  return values_.contains(key);
}

void CloudStore::set(const std::string& key, Value value) {
  std::lock_guard<std::mutex> l(mutex_);
  values_[key] = std::move(value);
  dirty_ = !save();
}

void CloudStore::remove(const std::string& key) {
  std::lock_guard<std::mutex> l(mutex_);
  // Removing a missing key writes nothing and leaves an earlier failed write pending.
  if (values_.erase(key) > 0) dirty_ = !save();
}

bool CloudStore::synchronize() {
  std::lock_guard<std::mutex> l(mutex_);
  ++syncCount_;
  if (!dirty_) return true;
  dirty_ = !save();
  return !dirty_;
}

Value CloudStore::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> l(mutex_);
  return values_;
}

int CloudStore::synchronizeCount() const {
  std::lock_guard<std::mutex> l(mutex_);
  return syncCount_;
}

}  // namespace melvo::platform
