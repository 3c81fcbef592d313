#include "shell/root_screens.h"

#include "platform/runtime/world.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {
// Name of the stand-in mini player bar and its height.
constexpr const char* kMiniPlayerStandInName = "MiniPlayer";
constexpr double kMiniPlayerStandInHeight = 60;

bool validTab(int tab) { return tab >= 0 && tab < kRootTabCount; }
}  // namespace

RootScreens& RootScreens::current() { return platform::World::current().service<RootScreens>(); }

// The range check comes before the cast because a negative tab such as -1 would become a huge
// unsigned index. Passing an empty factory clears the slot, and hasFactory then answers false for
// it.
void RootScreens::registerScreen(int tab, ScreenFactory factory) {
  if (validTab(tab)) screens_[static_cast<std::size_t>(tab)] = std::move(factory);
}

void RootScreens::registerMiniPlayer(ViewFactory factory) { miniPlayer_ = std::move(factory); }

void RootScreens::registerPageMiniPlayer(PageMiniPlayerFactory factory) { pageMiniPlayer_ = std::move(factory); }

platform::NavigationBarFactory RootScreens::defaultNavigationBar() {
  return [] { return MelvoNavBar::create(); };
}

void RootScreens::registerNavigationBar(platform::NavigationBarFactory factory) { navigationBar_ = std::move(factory); }

bool RootScreens::hasFactory(int tab) const {
  return validTab(tab) && static_cast<bool>(screens_[static_cast<std::size_t>(tab)]);
}

platform::ViewControllerPtr RootScreens::makeScreen(int tab) const {
  if (!validTab(tab)) return nullptr;
  if (const auto& factory = screens_[static_cast<std::size_t>(tab)]) {
    if (auto screen = factory()) return screen;
  }
  auto screen = platform::ViewController::create();
  screen->setTitle(standInTitle(tab));
  return screen;
}

platform::ViewPtr RootScreens::makeMiniPlayer() const {
  if (miniPlayer_) {
    if (auto view = miniPlayer_()) return view;
  }
  auto view = platform::View::create(platform::Rect(0, 0, 0, kMiniPlayerStandInHeight));
  view->accessibilityIdentifier = kMiniPlayerStandInName;
  return view;
}

platform::ViewPtr RootScreens::makePageMiniPlayer(const platform::Rect& frame) const {
  if (pageMiniPlayer_) {
    if (auto view = pageMiniPlayer_(frame)) return view;
  }
  auto view = platform::View::create(frame);
  view->accessibilityIdentifier = kMiniPlayerStandInName;
  return view;
}

std::string RootScreens::standInTitle(int tab) {
  switch (tab) {
    case RootTabHome: return kHomeTitle;
    case RootTabSearch: return kSearchTitle;
    case RootTabPlayer: return kPlayerTitle;
    case RootTabBrowse: return kChannelsTitle;
    case RootTabLibrary: return kLibraryTitle;
    case RootTabVekTunes: return kVekTunesStandInTitle;
    default: return "";
  }
}

}  // namespace melvo
