#pragma once
// What the bars cut in a window's picture, as the screens' tests read it: one line per text or
// picture partly under the status bar, a navigation, tab or mini-player bar or a search field
// standing over a list (empty: the content starts below the bars). Header only: the test
// binaries of screens link the view kit.
#include <string>
#include <vector>

#include "platform/ui/picture_faults.h"
#include "platform/ui/view.h"

namespace melvo::test {

inline std::vector<std::string> underBarFaults(const platform::View& window) {
  std::vector<std::string> out;
  for (const auto& u : platform::findPictureFaults(window).underBars) {
    out.push_back(u.item.what + " under the " + u.bar + " at " + platform::toString(u.covered));
  }
  return out;
}

}  // namespace melvo::test
