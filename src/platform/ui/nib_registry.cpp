/*
 * Maps names to view factories and runs them on request. A load copies the factory under the
 * mutex, calls it unlocked, drops null views and then wakes each remaining tree from the leaves
 * up.
 */
#include "platform/ui/nib_registry.h"

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {
void awaken(View& view) {
  // Iterates over a copy, so an awakeFromNib that adds or removes subviews cannot disturb this
  // loop.
  auto subs = view.subviews();
  for (auto& sub : subs) awaken(*sub);
  view.awakeFromNib();
}
}  // namespace

NibRegistry& NibRegistry::shared() { return World::current().service<NibRegistry>(); }

void NibRegistry::registerNib(const std::string& name, Factory factory) {
  if (name.empty() || !factory) return;
  std::lock_guard<std::mutex> lock(mutex_);
  factories_[name] = std::move(factory);
}

void NibRegistry::registerView(const std::string& name, std::function<ViewPtr()> make) {
  if (!make) return;
  registerNib(name, [make](const std::shared_ptr<void>&) {
    std::vector<ViewPtr> out;
    // A null view yields an empty list, so loadView returns null.
    if (auto v = make()) out.push_back(std::move(v));
    return out;
  });
}

bool NibRegistry::contains(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return factories_.count(name) != 0;
}

std::vector<std::string> NibRegistry::names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (auto& [name, factory] : factories_) out.push_back(name);
  return out;
}

std::vector<ViewPtr> NibRegistry::instantiate(const std::string& name, const std::shared_ptr<void>& owner) const {
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = factories_.find(name);
    if (it == factories_.end()) return {};
    factory = it->second;
    // Counted before the factory runs, so a load that builds nothing still counts, while an
    // unknown name does not.
    ++loads_[name];
  }
  // The factory runs unlocked: it may load other nibs.
  std::vector<ViewPtr> views = factory(owner);
  std::vector<ViewPtr> out;
  for (auto& v : views) {
    if (v) out.push_back(v);
  }
  for (auto& v : out) awaken(*v);
  return out;
}

ViewPtr NibRegistry::loadView(const std::string& name, const std::shared_ptr<void>& owner) const {
  // Every top-level view is built and awoken, though only the first is returned.
  auto views = instantiate(name, owner);
  return views.empty() ? nullptr : views.front();
}

size_t NibRegistry::loadCount(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Uses find rather than operator[], so asking about a name never loaded adds no entry.
  auto it = loads_.find(name);
  return it == loads_.end() ? 0 : it->second;
}

}  // namespace melvo::platform
