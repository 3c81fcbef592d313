#pragma once
// Support helpers over the view hierarchy: the dump of a view tree and the search for a view of
// a class. (The text file logs are foundation/diagnostics.h.)
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/ui/view.h"

namespace melvo::Util {

// Appends the view and, depth first, its subviews: "--" x indent, then "[%2d] <class>\n".
void dumpView(const platform::View& view, int indent, std::string& into);
// Builds the dump of a view from indent 0 and discards it.
void displayHierarchyForView(const platform::View& view);
// The first view, pre-order from `root` itself, that is a T (or, without `isSubclass`,
// exactly a T); nothing when none is.
template <class T>
std::shared_ptr<T> searchForclassType(const std::shared_ptr<platform::View>& root, bool isSubclass) {
  if (!root) return nullptr;
  if (auto match = std::dynamic_pointer_cast<T>(root)) {
    if (isSubclass || typeid(*root) == typeid(T)) return match;
  }
  for (const auto& sub : root->subviews()) {
    if (auto found = searchForclassType<T>(sub, isSubclass)) return found;
  }
  return nullptr;
}
}  // namespace melvo::Util
