/*
 * Walks a view tree recursively, each parent before its subviews, appending one line per view to
 * the caller's string; indent 2 starts a line with "----[ 2] ".
 */
#include "foundation_ui/view_diagnostics.h"

#include <cstdio>

namespace melvo {

void Util::dumpView(const platform::View& view, int indent, std::string& into) {
  for (int i = 0; i < indent; ++i) into += "--";
  char head[32];
  std::snprintf(head, sizeof head, "[%2d] ", indent);
  into += head;
  into += view.className();
  into += "\n";
  for (const auto& sub : view.subviews()) {
    if (sub) dumpView(*sub, indent + 1, into);
  }
}

void Util::displayHierarchyForView(const platform::View& view) {
  std::string dump;
  dumpView(view, 0, dump);
}

}  // namespace melvo
