#pragma once
// `walk SEED STEPS` in a script: a seeded random walk of a person's input. Each step is chosen
// by the seed from what the window shows at that moment: a click on a text shown or anywhere, a
// tab, wheel notches, a drag, a flick, a long press, Escape, typing with Backspace or Return, or
// a step of the road to one of the walk's three places, chosen by its seed (walks of five
// consecutive seeds go to all of them: the Search tab and an artist's page from its trending
// row, a channel, the video song played from the Search tab and shown in the player, the player
// opened from the mini player, a row's options sheet). A road is taken in its order, from its
// first text again after any other step; its texts are not looked for in the mini player (whose
// title names what plays). Where none of its next texts shows, what stands in the way is put
// away first (a presented screen, a page over the road's tab, a search typed, by Escape or a
// page's arrow in turn), then the list is scrolled, and after a few such steps the road gives
// way to the next place.
// Toward the end every step is a road's, so each place is reached. A step ends with a short
// wait and `expect frame`, so a frame that differs from the window's snapshot stops the walk at
// the step that made it, named with its seed. The same seed takes the same steps as long as the
// window shows the same things.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop_script.h"

namespace melvo::platform {
class Window;
}

namespace melvo::desktop {

class DesktopWalk {
 public:
  DesktopWalk(std::uint64_t seed, int steps);

  bool done() const { return taken_ >= steps_; }
  std::uint64_t seed() const { return seed_; }
  // The number of the step `next` gave last (from 1).
  int step() const { return taken_; }
  // The next step's input and its check, as script steps (their line is `line`).
  std::vector<DesktopScript::Step> next(const platform::Window& window, bool presented, int line);
  // The places reached (their road's last text clicked), and those not.
  std::string summary() const;
  bool reachedAll() const;

 private:
  struct Road {
    const char* place;
    std::vector<std::string> texts;  // clicked in turn; the last one is the place
    bool reached = false;
  };
  std::uint64_t random();
  double uniform(double low, double high);
  int below(int count);
  // A step toward the first place not reached yet (nothing when no text of its road shows and
  // nothing is presented to close).
  bool roadStep(const platform::Window& window, bool presented, std::vector<DesktopScript::Step>& out, int line,
                std::string* what);

  std::uint64_t seed_;
  std::uint64_t state_;
  int steps_;
  int taken_ = 0;
  std::vector<Road> roads_;
  int lastRoadClick_ = -1;  // the road's text the last road step clicked (-1: none)
  int misses_ = 0;          // road steps in a row that found no text of the road to click
  int scrolls_ = 0;         // of them, those that scrolled
};

}  // namespace melvo::desktop
