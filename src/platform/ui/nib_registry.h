#pragma once
// Nibs built in code: a nib name maps to a factory that builds the nib's top-level views (a
// content view, a cell) and connects them to the owner given to the load; the registry then
// calls awakeFromNib on every view of the result, subviews before their superview, as an
// unarchived nib would.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace melvo::platform {

class World;

class NibRegistry {
 public:
  // owner: the object the nib's outlets point at (may be null); answers the top-level views.
  using Factory = std::function<std::vector<ViewPtr>(const std::shared_ptr<void>& owner)>;

  NibRegistry() = default;
  explicit NibRegistry(World&) {}
  // The World's registry.
  static NibRegistry& shared();

  // Replaces any factory of that name; an empty name or factory is ignored.
  void registerNib(const std::string& name, Factory factory);
  // A nib whose only top-level view is made by the function (a cell class built in code).
  void registerView(const std::string& name, std::function<ViewPtr()> make);
  bool contains(const std::string& name) const;
  std::vector<std::string> names() const;

  // The top-level views of the nib, awoken; empty when the name is unknown (or the factory
  // built nothing).
  std::vector<ViewPtr> instantiate(const std::string& name, const std::shared_ptr<void>& owner = nullptr) const;
  // The first top-level view, or nullptr.
  ViewPtr loadView(const std::string& name, const std::shared_ptr<void>& owner = nullptr) const;
  // The first top-level view as T, or nullptr when absent or of another class.
  template <class T>
  std::shared_ptr<T> load(const std::string& name, const std::shared_ptr<void>& owner = nullptr) const {
    return std::dynamic_pointer_cast<T>(loadView(name, owner));
  }

  // How many times each nib was instantiated (for tests of reuse).
  size_t loadCount(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Factory> factories_;
  mutable std::map<std::string, size_t> loads_;
};

}  // namespace melvo::platform
