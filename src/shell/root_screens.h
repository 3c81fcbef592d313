#pragma once
// The root screens of the application object and who makes them. The screens themselves
// (home, search, player, channels, library, caller tunes, the mini player) belong to the
// subsystems built above the shell: each registers a factory for its slot here when it is
// installed. A slot without a factory gets a plain screen titled with the tab's name, and
// the mini player slot a plain view, so the application object always has something to show.
//
// One registry per World (RootScreens::current()); main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace melvo {

// Index of the root screens.
enum RootTab : int {
  RootTabHome = 0,
  RootTabSearch = 1,
  RootTabPlayer = 2,
  RootTabBrowse = 3,
  RootTabLibrary = 4,
  RootTabVekTunes = 5,
};
inline constexpr int kRootTabCount = 6;

// Titles of the root navigation controllers.
inline constexpr const char* kHomeTitle = "Home";
inline constexpr const char* kSearchTitle = "Search";
inline constexpr const char* kPlayerTitle = "Player";
inline constexpr const char* kChannelsTitle = "Channels";
inline constexpr const char* kLibraryTitle = "Library";
// Title of the stand-in for the caller-tune home, which has no navigation controller of its own.
inline constexpr const char* kVekTunesStandInTitle = "Caller Tunes";

// The mini player bar, told when the full player has been dismissed (deep links ask it when
// the view registered with registerMiniPlayer implements it), and by the detail pages when the
// song playing changes or the player is cleared (the application's bar and a page's own).
class MiniPlayerBar {
 public:
  virtual ~MiniPlayerBar() = default;
  virtual void playerWasHidden() = 0;
  virtual void setNowPlaying() {}
  virtual void setPlayPauseIcon() {}
  virtual void clearNowPlaying() {}
};

class RootScreens {
 public:
  using ScreenFactory = std::function<platform::ViewControllerPtr()>;
  using ViewFactory = std::function<platform::ViewPtr()>;
  // A mini player for a page's own strip, made in the frame given.
  using PageMiniPlayerFactory = std::function<platform::ViewPtr(const platform::Rect& frame)>;

  static RootScreens& current();

  // A factory for the root screen of `tab` (0..5); others are ignored. Replaces an earlier one.
  void registerScreen(int tab, ScreenFactory factory);
  void registerMiniPlayer(ViewFactory factory);
  void registerPageMiniPlayer(PageMiniPlayerFactory factory);
  // The bar class of every root navigation controller (by default the framework's MelvoNavBar;
  // nothing: the view kit's plain bar).
  void registerNavigationBar(platform::NavigationBarFactory factory);

  bool hasFactory(int tab) const;
  // A new screen for the slot: the registered factory's, else the stand-in (a factory that
  // answers nothing also gets the stand-in). Nothing for a tab outside 0..5.
  platform::ViewControllerPtr makeScreen(int tab) const;
  platform::ViewPtr makeMiniPlayer() const;
  // The registered factory's page mini player, else a plain view of the frame (until the
  // player screens fill the slot).
  platform::ViewPtr makePageMiniPlayer(const platform::Rect& frame) const;
  const platform::NavigationBarFactory& navigationBarFactory() const { return navigationBar_; }

  // The stand-in's title for a tab ("" outside 0..5).
  static std::string standInTitle(int tab);

 private:
  std::array<ScreenFactory, kRootTabCount> screens_;
  ViewFactory miniPlayer_;
  PageMiniPlayerFactory pageMiniPlayer_;
  platform::NavigationBarFactory navigationBar_ = defaultNavigationBar();
  static platform::NavigationBarFactory defaultNavigationBar();
};

}  // namespace melvo
