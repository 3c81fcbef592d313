#include "platform/ui/appearance_registry.h"

#include <tuple>

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {
long long stateKey(std::optional<unsigned> state) { return state ? static_cast<long long>(*state) : -1; }
}  // namespace

AppearanceRegistry& AppearanceRegistry::shared() { return World::current().service<AppearanceRegistry>(); }

void AppearanceRegistry::set(const std::string& className, const std::string& property, AppearanceValue value,
                             std::optional<unsigned> state) {
  std::lock_guard<std::mutex> lock(mutex_);
  Key key{className, property, stateKey(state)};
  auto it = index_.find(key);
  if (it != index_.end()) {
    entries_[it->second].value = std::move(value);
    return;
  }
  index_[key] = entries_.size();
  entries_.push_back({className, property, state, std::move(value)});
}

void AppearanceRegistry::remove(const std::string& className, const std::string& property,
                                std::optional<unsigned> state) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = index_.find(Key{className, property, stateKey(state)});
  if (it == index_.end()) return;
  size_t at = it->second;
  entries_.erase(entries_.begin() + static_cast<long>(at));
  index_.erase(it);
  for (auto& [k, i] : index_) {
    if (i > at) --i;
  }
}

std::optional<AppearanceValue> AppearanceRegistry::get(const std::string& className, const std::string& property,
                                                       std::optional<unsigned> state) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = index_.find(Key{className, property, stateKey(state)});
  if (it == index_.end()) return std::nullopt;
  return entries_[it->second].value;
}

std::vector<AppearanceRegistry::Entry> AppearanceRegistry::entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

void AppearanceRegistry::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  index_.clear();
}

}  // namespace melvo::platform
