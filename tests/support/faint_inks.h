#pragma once
// What reads too faint in a picture of a view, as the screens' tests read it: one line per text
// (or, with `icons`, template picture too) whose ink stands out from what lies around it by less
// than `below`, drawn at scale 2 through the picture check's contrast test (empty: everything
// reads). Header only: the test binaries of screens link the view kit.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/picture_faults.h"
#include "platform/ui/view.h"
#include "platform/ui/view_renderer.h"

namespace melvo::test {

inline std::vector<std::string> faintInks(platform::View& view, float below = platform::kUnreadableTextContrast,
                                          bool icons = false) {
  platform::InkMarks marks;
  const auto picture = platform::renderView(view, {.scale = 2, .inks = &marks});
  if (!picture) return {"(no picture)"};
  std::vector<std::string> out;
  for (const auto& f : platform::findLowContrast(view, *picture, marks, below)) {
    if (!f.text && !icons) continue;
    char ratio[16];
    std::snprintf(ratio, sizeof ratio, "%.2f", f.ratio);
    out.push_back(f.item.what + " at " + ratio + ":1 (" + f.ink.hexString() + " on " + f.around.hexString() + ")");
  }
  return out;
}

}  // namespace melvo::test
