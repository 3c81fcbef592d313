/*
 * Keeps appearance values keyed by class name, property and optional state, in the order their
 * keys were first set. The values sit in a vector, and a map from key to position finds them, so
 * both must change together under the one mutex. A value is stored either ready or as a maker that
 * runs on its first read. Readers copy what they need under the lock and run makers after
 * releasing it, since a maker that reads the registry would otherwise block on the same mutex.
 */
#include "platform/ui/appearance_registry.h"

#include <tuple>

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {
// No state becomes -1, which no unsigned state can produce, so it stays apart from state 0.
long long stateKey(std::optional<unsigned> state) { return state ? static_cast<long long>(*state) : -1; }
}  // namespace

// A value made on its first read: every reader that comes while it is being made waits for it.
struct AppearanceRegistry::Deferred {
  std::once_flag once;
  Maker maker;
  AppearanceValue value;
  const AppearanceValue& get() {
    // If the maker throws, the flag stays unset and the next reader tries again. Once it succeeds,
    // dropping the maker frees whatever it captured.
    std::call_once(once, [this] {
      value = maker();
      maker = nullptr;
    });
    return value;
  }
};

AppearanceRegistry& AppearanceRegistry::shared() { return World::current().service<AppearanceRegistry>(); }

void AppearanceRegistry::set(const std::string& className, const std::string& property, AppearanceValue value,
                             std::optional<unsigned> state) {
  store(className, property, state, std::move(value), nullptr);
}

void AppearanceRegistry::setMadeOnFirstRead(const std::string& className, const std::string& property, Maker maker,
                                            std::optional<unsigned> state) {
  auto deferred = std::make_shared<Deferred>();
  deferred->maker = std::move(maker);
  store(className, property, state, AppearanceValue{}, std::move(deferred));
}

void AppearanceRegistry::store(const std::string& className, const std::string& property,
                               std::optional<unsigned> state, AppearanceValue value,
                               std::shared_ptr<Deferred> deferred) {
  std::lock_guard<std::mutex> lock(mutex_);
  Key key{className, property, stateKey(state)};
  auto it = index_.find(key);
  if (it != index_.end()) {
    // A key set again keeps its place in the order. Both fields are replaced, so a ready value
    // also discards an earlier maker.
    entries_[it->second].entry.value = std::move(value);
    entries_[it->second].deferred = std::move(deferred);
    return;
  }
  index_[key] = entries_.size();
  entries_.push_back({Entry{className, property, state, std::move(value)}, std::move(deferred)});
}

void AppearanceRegistry::remove(const std::string& className, const std::string& property,
                                std::optional<unsigned> state) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = index_.find(Key{className, property, stateKey(state)});
  if (it == index_.end()) return;
  size_t at = it->second;
  entries_.erase(entries_.begin() + static_cast<long>(at));
  index_.erase(it);
  // Positions after the erased one move down: with positions 0, 1 and 2, removing 1 turns 2 into
  // 1.
  for (auto& [k, i] : index_) {
    if (i > at) --i;
  }
}

std::optional<AppearanceValue> AppearanceRegistry::get(const std::string& className, const std::string& property,
                                                       std::optional<unsigned> state) const {
  std::shared_ptr<Deferred> deferred;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(Key{className, property, stateKey(state)});
    if (it == index_.end()) return std::nullopt;
    const Stored& stored = entries_[it->second];
    if (!stored.deferred) return stored.entry.value;
    // Sharing ownership keeps the deferred value alive if another thread removes or replaces the
    // entry meanwhile.
    deferred = stored.deferred;
  }
  // Made outside the lock: the maker may read other values (or draw through other registries).
  return deferred->get();
}

std::vector<AppearanceRegistry::Entry> AppearanceRegistry::entries() const {
  std::vector<Stored> stored;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copies share their deferred values with the registry, so a value made below is not made
    // again by a later get.
    stored = entries_;
  }
  std::vector<Entry> out;
  out.reserve(stored.size());
  for (Stored& s : stored) {
    if (s.deferred) s.entry.value = s.deferred->get();
    out.push_back(std::move(s.entry));
  }
  return out;
}

void AppearanceRegistry::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  index_.clear();
}

}  // namespace melvo::platform
