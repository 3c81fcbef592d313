#include "desktop_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace melvo::desktop {

namespace pf = platform;

namespace {

using Step = DesktopScript::Step;

constexpr double kWindowWidth = 390;
constexpr double kWindowHeight = 844;
// The tabs ("#TITLE": the title in the tab bar) and the mini player standing over them ("@X,Y":
// a point, clicked while the tab bar shows; a click on the mini player opens the player).
constexpr const char* kHomeTab = "#Home";
constexpr const char* kSearchTab = "#Search";
constexpr const char* kChannelsTab = "#Channels";
constexpr const char* kMiniPlayer = "@200,770";
// Below this the window's titles are the tab bar's.
constexpr double kTabBarTop = 800;
// Between this and the tab bar stands the mini player, whose title is the name of what plays:
// a road's text is not clicked there (the player would open instead of the row or the tile).
constexpr double kMiniPlayerTop = 745;
// The back arrow of a page, or of a tab that hides the tab bar.
constexpr double kBackX = 27, kBackY = 21;
// How long a long press holds, and the longest a step's wait before its check.
constexpr double kLongPressSeconds = 0.8;
constexpr double kMostSettleSeconds = 0.4;
// Words typed into whatever field has the focus (the search field finds the catalogue's
// names by them).
// How many of the places a walk goes to.
constexpr std::size_t kPlacesAWalk = 3;
// A road that finds none of its texts scrolls by this many notches, and gives way to the next
// place after this many steps that found none (going back and clearing included).
constexpr int kSearchNotches = 4;
// Notches that bring a long list (home) back to its top (a notch away from the user, a positive
// one, shows what lies above; a negative one scrolls on down).
constexpr int kToTopNotches = 30;
constexpr int kMissesBeforeNextPlace = 7;
// What a search field shows while it is typed into: a click on it ends the search.
constexpr const char* kCancelText = "Cancel";
// The Search tab's field's clear button.
constexpr double kSearchClearX = 367, kSearchClearY = 21;
constexpr const char* kWords[] = {"light", "glass", "selka", "rain", "copper", "zq"};

struct Shown {
  std::string text;
  pf::Rect rect;
};

std::vector<Shown> shownTexts(const pf::Window& window) {
  std::vector<Shown> out;
  forEachShownLabel(window, window, [&](const std::string& text, const pf::Rect& shown) {
    out.push_back({text, shown});
  });
  return out;
}

bool showsTabBar(const std::vector<Shown>& shown) {
  const std::string home = std::string(kHomeTab).substr(1);
  return std::any_of(shown.begin(), shown.end(),
                     [&](const Shown& s) { return s.text == home && s.rect.midY() >= kTabBarTop; });
}

// The label of the text (or whose first line is the text) the window shows most of; "#TITLE":
// the tab bar's title. Where the tab bar shows, any other text is looked for above the mini
// player.
const Shown* findExact(const std::vector<Shown>& shown, const std::string& text) {
  const bool tab = text.rfind('#', 0) == 0;
  const std::string wanted = tab ? text.substr(1) : text;
  const bool tabBar = showsTabBar(shown);
  const Shown* best = nullptr;
  for (const Shown& s : shown) {
    // A tile's label holds its title and, on the next line, its meta line.
    const bool titled = s.text == wanted || s.text.rfind(wanted + "\n", 0) == 0;
    if (!titled || (tab && s.rect.midY() < kTabBarTop)) continue;
    if (!tab && tabBar && s.rect.midY() >= kMiniPlayerTop) continue;
    if (!best || s.rect.width() * s.rect.height() > best->rect.width() * best->rect.height()) best = &s;
  }
  return best;
}

// A page pushed on the tab shown: a stack the screen on top lies in holds more than its own
// first screen (a page may hold a stack of its own, of one screen, inside the tab's).
bool showsPushedPage(const pf::Window& window) {
  for (auto level = window.screenOnTop(); level; level = level->parent()) {
    const auto stack = std::dynamic_pointer_cast<pf::NavigationController>(level);
    if (stack && stack->viewControllers().size() > 1) return true;
  }
  return false;
}

// A field shown that holds typed text (the Search tab's rows hide under the results of a search).
bool showsTypedField(const pf::View& view) {
  if (view.isHidden() || !(view.alpha() > 0)) return false;
  if (const auto* field = dynamic_cast<const pf::TextField*>(&view); field && !field->text().empty()) return true;
  return std::any_of(view.subviews().begin(), view.subviews().end(),
                     [](const auto& sub) { return showsTypedField(*sub); });
}

Step make(int line, const char* command, double x = 0, double y = 0, double amount = 0) {
  Step step;
  step.line = line;
  step.command = command;
  step.x = x;
  step.y = y;
  step.amount = amount;
  return step;
}

void click(std::vector<Step>& out, int line, double x, double y) {
  out.push_back(make(line, "down", x, y));
  out.push_back(make(line, "wait", 0, 0, 0.06));
  out.push_back(make(line, "up", x, y));
}

void longPress(std::vector<Step>& out, int line, double x, double y) {
  out.push_back(make(line, "down", x, y));
  out.push_back(make(line, "wait", 0, 0, kLongPressSeconds));
  out.push_back(make(line, "up", x, y));
}

// A drag from one point to another in `moves` moves `seconds` apart: slow, a list follows the
// finger; fast, it flicks on.
void drag(std::vector<Step>& out, int line, pf::Point from, pf::Point to, int moves, double seconds) {
  out.push_back(make(line, "down", from.x, from.y));
  for (int i = 1; i <= moves; ++i) {
    out.push_back(make(line, "wait", 0, 0, seconds));
    const double f = static_cast<double>(i) / moves;
    out.push_back(make(line, "move", from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
  }
  out.push_back(make(line, "up", to.x, to.y));
}

}  // namespace

DesktopWalk::DesktopWalk(std::uint64_t seed, int steps) : seed_(seed), state_(seed), steps_(steps) {
  // The places a walk goes to, each by the texts a person clicks in turn: "#TITLE" a tab, "@X,Y"
  // a click at a point, "~TEXT" a long press on the text.
  const std::vector<Road> all = {
      {"the Search tab and an artist's page", {kSearchTab, "Selka Rhee"}},
      {"a channel's page", {kChannelsTab, "Harborlight Sessions"}},
      {"a video in the player", {kSearchTab, "Glass Meridian", kMiniPlayer}},
      {"a row's options sheet", {kHomeTab, "Glass Meridian", "~Prism Weather"}},
      {"the player", {kMiniPlayer}},
  };
  // Three places a walk, chosen by its seed: walks of consecutive seeds go to all of them.
  for (std::size_t k = 0; k < kPlacesAWalk; ++k) roads_.push_back(all[(seed + k) % all.size()]);
}

std::uint64_t DesktopWalk::random() {
  // splitmix64: the same numbers from a seed on every machine and library.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double DesktopWalk::uniform(double low, double high) {
  return low + (high - low) * static_cast<double>(random() >> 11) * (1.0 / 9007199254740992.0);
}

int DesktopWalk::below(int count) { return count <= 0 ? 0 : static_cast<int>(random() % static_cast<std::uint64_t>(count)); }

bool DesktopWalk::roadStep(const pf::Window& window, bool presented, std::vector<Step>& out, int line,
                           std::string* what) {
  const auto road = std::find_if(roads_.begin(), roads_.end(), [](const Road& r) { return !r.reached; });
  if (road == roads_.end()) return false;
  const std::vector<Shown> shown = shownTexts(window);
  // The furthest text of the road that shows is clicked, up to the one after the text clicked
  // last (the road is taken in its order: the place's own name shows elsewhere too, in the mini
  // player or a row, where a click on it does not reach the place); a point (a tab, the mini
  // player) when nothing is presented over it and the text before it shows. No text is clicked
  // twice running: what it opened does not show the next text yet (or it opened nothing, a
  // title).
  for (int i = std::min(static_cast<int>(road->texts.size()) - 1, lastRoadClick_ + 1); i >= 0; --i) {
    const std::string& text = road->texts[static_cast<size_t>(i)];
    const bool last = i + 1 == static_cast<int>(road->texts.size());
    if (i == lastRoadClick_ && !last) continue;
    if (text.rfind('@', 0) == 0) {
      if (presented || !showsTabBar(shown)) continue;
      if (i > 0 && !findExact(shown, road->texts[static_cast<size_t>(i - 1)])) continue;
      double x = 0, y = 0;
      if (std::sscanf(text.c_str() + 1, "%lf,%lf", &x, &y) != 2) continue;
      click(out, line, x, y);
      *what = std::string("road to ") + road->place + ": click " + text;
      road->reached = road->reached || last;
      lastRoadClick_ = last ? -1 : i;
      misses_ = 0;
      scrolls_ = 0;
      return true;
    }
    const bool press = text.rfind('~', 0) == 0;
    const std::string label = press ? text.substr(1) : text;
    const Shown* at = presented && label.rfind('#', 0) == 0 ? nullptr : findExact(shown, label);
    if (!at) continue;
    const pf::Point centre{at->rect.midX(), at->rect.midY()};
    if (press) {
      longPress(out, line, centre.x, centre.y);
    } else {
      click(out, line, centre.x, centre.y);
    }
    *what = std::string("road to ") + road->place + ": " + (press ? "long press \"" : "click \"") + label + "\"";
    road->reached = road->reached || last;
    lastRoadClick_ = last ? -1 : i;
    misses_ = 0;
    scrolls_ = 0;
    return true;
  }
  // Nothing of the road shows. What stands over the road's way is put away first, as a person
  // would: what is presented is closed, a page that hides the tab bar goes back, a search typed
  // into is cancelled, a page pushed on the road's tab goes back to the tab's own screen (a click
  // on the tab shown does not), a search's text on the Search tab is cleared (its results hide
  // the tab's own rows). A page goes back by its arrow and by Escape in turn (a page may have no
  // arrow there, a field may take the Escape). Then the list is scrolled: on the road's page on
  // down to find the next text, back to its top, then back (Escape); on a tab to its top, then on
  // down. A road that finds nothing for a while gives way to the next place (it is tried again
  // after it). The text clicked last is kept: clicking the tab the walk is on again would find
  // nothing new.
  ++misses_;
  const std::string place = road->place;
  const auto escape = [&] {
    out.push_back(make(line, "key"));
    out.back().text = "escape";
    *what = "road to " + place + ": escape";
  };
  const auto back = [&] {
    if (misses_ % 2 == 0) {
      escape();
      return;
    }
    click(out, line, kBackX, kBackY);
    *what = "road to " + place + ": back";
  };
  const auto wheel = [&](int notches) {
    out.push_back(make(line, "wheel", kWindowWidth / 2, kWindowHeight / 2, notches));
    *what = "road to " + place + ": wheel " + std::to_string(notches);
  };
  const Shown* cancel = findExact(shown, kCancelText);
  // On its tab's own screen the road's next text is looked for there, not on a page pushed over it.
  const bool onTab = lastRoadClick_ == 0 && road->texts.front().rfind('#', 0) == 0;
  if (presented) {
    escape();
  } else if (!showsTabBar(shown)) {
    back();
  } else if (cancel) {
    click(out, line, cancel->rect.midX(), cancel->rect.midY());
    *what = "road to " + place + ": click \"" + std::string(kCancelText) + "\"";
  } else if (onTab && showsPushedPage(window)) {
    back();
  } else if (onTab && road->texts.front() == kSearchTab && showsTypedField(window)) {
    click(out, line, kSearchClearX, kSearchClearY);
    *what = "road to " + place + ": clear the search";
  } else {
    const int turn = scrolls_++ % 4;
    if (lastRoadClick_ > 0) {
      if (turn == 3) {
        escape();
      } else {
        wheel(turn == 2 ? kToTopNotches : -kSearchNotches);
      }
    } else {
      wheel(turn == 0 ? kToTopNotches : -kSearchNotches);
    }
  }
  if (misses_ >= kMissesBeforeNextPlace) {
    const auto unreached = std::count_if(roads_.begin(), roads_.end(), [](const Road& r) { return !r.reached; });
    if (unreached > 1) std::rotate(road, road + 1, roads_.end());
    misses_ = 0;
    scrolls_ = 0;
    lastRoadClick_ = -1;
  }
  return true;
}

std::vector<Step> DesktopWalk::next(const pf::Window& window, bool presented, int line) {
  ++taken_;
  std::vector<Step> out;
  std::string what;
  // The steps left are the road's when the places not reached need them all.
  int placesLeft = 0;
  for (const Road& road : roads_) placesLeft += road.reached ? 0 : 1;
  const bool hurry = steps_ - taken_ < placesLeft * 5;
  const int kind = hurry ? 0 : below(100);
  const auto point = [&] {
    return pf::Point{static_cast<pf::CGFloat>(uniform(4, kWindowWidth - 4)),
                     static_cast<pf::CGFloat>(uniform(4, kWindowHeight - 4))};
  };
  const bool onRoad = kind < 30 && roadStep(window, presented, out, line, &what);
  if (!onRoad) {
    // Any other step may take the window elsewhere: the road starts again from what shows.
    lastRoadClick_ = -1;
    misses_ = 0;
    scrolls_ = 0;
  }
  if (onRoad) {
    // a step of a road
  } else if (kind < 52) {
    // A text shown, any of them.
    const std::vector<Shown> shown = shownTexts(window);
    if (!shown.empty()) {
      const Shown& s = shown[static_cast<size_t>(below(static_cast<int>(shown.size())))];
      click(out, line, s.rect.midX(), s.rect.midY());
      what = "click \"" + s.text + "\"";
    } else {
      const pf::Point p = point();
      click(out, line, p.x, p.y);
      what = "click anywhere";
    }
  } else if (kind < 62) {
    const pf::Point p = point();
    click(out, line, p.x, p.y);
    what = "click anywhere";
  } else if (kind < 72) {
    const pf::Point p = point();
    const int notches = (below(2) == 0 ? -1 : 1) * (1 + below(8));
    out.push_back(make(line, "wheel", p.x, p.y, notches));
    what = "wheel " + std::to_string(notches);
  } else if (kind < 79) {
    const pf::Point from = point();
    const pf::Point to{std::clamp<pf::CGFloat>(from.x + static_cast<pf::CGFloat>(uniform(-120, 120)), 2, 388),
                       std::clamp<pf::CGFloat>(from.y + static_cast<pf::CGFloat>(uniform(-300, 300)), 2, 842)};
    drag(out, line, from, to, 6, 0.05);
    what = "drag";
  } else if (kind < 86) {
    const pf::Point from = point();
    const pf::Point to{from.x, std::clamp<pf::CGFloat>(from.y + static_cast<pf::CGFloat>(uniform(-400, 400)), 2, 842)};
    drag(out, line, from, to, 3, 0.016);
    what = "flick";
  } else if (kind < 90) {
    const pf::Point p = point();
    longPress(out, line, p.x, p.y);
    what = "long press";
  } else if (kind < 95) {
    out.push_back(make(line, "key"));
    out.back().text = "escape";
    what = "escape";
  } else {
    out.push_back(make(line, "text"));
    out.back().text = kWords[below(static_cast<int>(std::size(kWords)))];
    what = "type \"" + out.back().text + "\"";
    const int then = below(3);
    if (then > 0) {
      out.push_back(make(line, "key"));
      out.back().text = then == 1 ? "backspace" : "return";
      what += ", " + out.back().text;
    }
  }
  out.push_back(make(line, "wait", 0, 0, std::round(uniform(0, kMostSettleSeconds) * 100) / 100));
  Step check = make(line, "expect");
  check.check = "frame";
  check.amount = 20;
  out.push_back(check);
  for (Step& step : out) {
    step.walk = "walk " + std::to_string(seed_) + ", step " + std::to_string(taken_) + " (" + what + ")";
    step.seed = seed_;
    step.walkStep = taken_;
  }
  return out;
}

std::string DesktopWalk::summary() const {
  std::string reached, missed;
  for (const Road& road : roads_) {
    std::string& into = road.reached ? reached : missed;
    into += (into.empty() ? "" : "; ") + std::string(road.place);
  }
  return "reached " + (reached.empty() ? std::string("nothing") : reached) +
         (missed.empty() ? std::string() : "; not reached: " + missed);
}

bool DesktopWalk::reachedAll() const {
  return std::all_of(roads_.begin(), roads_.end(), [](const Road& r) { return r.reached; });
}

}  // namespace melvo::desktop
