#pragma once
// `MelvoSDKDelegate`, the application object: it starts the framework when the host asks
// (initializeDelegate), builds and owns the root screens, their navigation controllers and
// the mini player, remembers the current tab and navigation controller, keeps a few
// process-wide flags, shows the connection-error page when the home page request fails, and
// records the click event of the host's tab buttons.
//
// One instance per World: MelvoSDKDelegate::doorway() (also Util_n::appDel() through the
// ports the shell registers). Main thread only, except throwConnectionError.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/runtime/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/slider.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "shell/melvo_nc.h"
#include "shell/root_screens.h"

namespace melvo {

using Value = nlohmann::json;

namespace platform {
class World;
}

class ConnectionErrorView;

// Host-facing notifications the application object posts (no object).
inline constexpr const char* kCurrentVekTuneNotification = "com.melvoSDK.currentVekTune";
inline constexpr const char* kDeactivateResponseNotification = "com.melvoSDK.deactivateResponse";

// The host's tab codes for getVekMelvoViewController / getVekMelvoNavigationViewController.
using HostScreenCode = int;

class MelvoSDKDelegate {
 public:
  // Events.
  static constexpr const char* kInstallEvent = "iphone:application:install::;";
  static constexpr const char* kUpgradeEvent = "iphone:application:upgrade::;";
  static constexpr const char* kLaunchEvent = "iphone:app_launch;";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kRetryEvent = "iphone:error:tryagain:click::;";
  // The screen name that stands for the host application in its tab click events.
  static constexpr const char* kHostScreenName = "host_app";
  // The start-up fonts: downloaded from the static file host under this path.
  static constexpr const char* kFontPath = "/iossdk/";
  // An analytics session ends after this many seconds without events.
  static constexpr double kSessionTimeout = 1800;
  // The shared URL cache made at start-up.
  static constexpr std::size_t kUrlCacheMemoryBytes = 1048576;
  static constexpr std::size_t kUrlCacheDiskBytes = 8388608;
  static constexpr const char* kUrlCacheDiskPath = "nsurlcache";

  explicit MelvoSDKDelegate(platform::World& world);
  ~MelvoSDKDelegate();
  MelvoSDKDelegate(const MelvoSDKDelegate&) = delete;
  MelvoSDKDelegate& operator=(const MelvoSDKDelegate&) = delete;

  // The shared instance of the current World (made once, also when several callers ask at
  // the same moment).
  static MelvoSDKDelegate& doorway();

  // ---- start-up
  void initializeDelegate() { initializeDelegate(false); }
  void initializeDelegate(bool dark);
  void setDisplayDefaults(bool dark);
  void initRootVCs();
  bool started() const { return window != nullptr; }

  // ---- root screens and navigation controllers
  platform::ViewControllerPtr getRootVC(int tab) const;
  platform::NavigationControllerPtr getRootNC(int tab) const;
  platform::ViewControllerPtr getHomeViewController() const { return homeVC; }
  platform::ViewControllerPtr getSearchViewController() const { return searchVC; }
  platform::ViewControllerPtr getBrowseViewController() const { return browseVC; }
  platform::ViewControllerPtr getMyMusicViewController() const { return myLibraryVC; }
  platform::ViewControllerPtr getVekTunesController() const { return vekTunesVC; }
  platform::ViewControllerPtr getPlayerVC() const { return playerVC; }
  platform::ViewControllerPtr getPlayerViewController() const { return playerVC; }
  platform::NavigationControllerPtr getHomeNavigationController() const { return homeNC; }
  platform::NavigationControllerPtr getSearchNavigationController() const { return searchNC; }
  platform::NavigationControllerPtr getBrowseNavigationController() const { return browseNC; }
  platform::NavigationControllerPtr getLibraryNavigationController() const { return myLibraryNC; }
  platform::NavigationControllerPtr getPlayerNavigationController() const { return playerNC; }
  platform::ViewPtr getMiniPlayer() const { return miniPlayer; }

  // ---- current tab and navigation controller
  void setCurrentTab(int tab) { currentTab = tab; }
  int getCurrentTab() const { return currentTab; }
  void setParentAppNC(platform::ViewControllerPtr nc) { parentAppNC = std::move(nc); }
  void setParentAppNCAsCurrentNC() { currentNC = parentAppNC; }
  void setCurrentNC(platform::ViewControllerPtr nc) { currentNC = std::move(nc); }
  platform::ViewControllerPtr getCurrentNC() const { return currentNC; }

  // ---- host relays
  void logOutFromVekMelvo();
  bool isPlaying() const;
  void trackEventFor(HostScreenCode code);
  void handleCurrentVekTuneData(const Value& info);
  void deactiveVekTuneResponse(bool success, const std::optional<std::string>& errorMsg);

  // ---- connection error
  void throwConnectionError(int reason);
  void displayErrorMessage();
  void displayConnectionAlert();
  void clearConnectionAlert();
  void dismissLaunchScreen() { clearConnectionAlert(); }
  void retryDefaultConfigOnError();
  void alertViewClickedButtonAtIndex(long buttonIndex, long cancelButtonIndex);

  // ---- flags and pending handlers
  bool didAppEnteredForegroundAtleastOnce() const { return appEnteredForegroundAtleastOnce; }
  bool consumePendingForegroundEvent();
  bool isDeeplinkHandlerActive() const { return static_cast<bool>(deeplinkHandlerAfterLaunch); }
  void clearPendingCallbacks();
  void processPendingSearchCallbacks();

  // ---- operations with no effect in this system
  void initLaunchScreen() {}
  void processPendingCallbacks() {}
  void prepareForWatchApp() {}
  void updateWatchInfo() {}
  void sendVolumeInfo() {}
  void updateWeeklyTop15Info(const Value&) {}
  void sendWeeklyTop15Info(const Value&) {}
  void sendRadioInfo() {}

  // ---- fields
  platform::ViewPtr volumeView;
  std::shared_ptr<platform::Slider> volumeSlider;
  MelvoNCPtr homeNC, searchNC, playerNC, browseNC, myLibraryNC;
  platform::ViewControllerPtr homeVC, searchVC, playerVC, browseVC, myLibraryVC, vekTunesVC;
  std::shared_ptr<ConnectionErrorView> connectionErrorScreen;
  platform::ViewControllerPtr currentNC;
  platform::ViewControllerPtr parentAppNC;
  platform::ViewPtr miniPlayer;
  int currentTab = RootTabHome;
  bool appEnteredForegroundAtleastOnce = false;
  bool playerOpen = false;
  bool pendingForegroundEvent = false;
  bool blockRefresh = false;
  bool forceWatchUpdate = false;
  void setForceWatchUpdate(bool force) { forceWatchUpdate = force; }
  bool allowRotation = false;
  float notificationTimeout = 0;
  std::shared_ptr<platform::Window> window;
  std::string openUrl;
  std::unique_ptr<Value> payload;
  std::string carrier, dataPlan, geo;
  platform::ViewPtr MPContainer;
  std::string splashGroup, loginWallType;
  std::function<void()> shortcutHandler, deeplinkHandler, deeplinkHandlerAfterLaunch, searchVCHandler;

 private:
  void downloadFonts();
  void updateSession();
  void recordInstallOrUpgrade(const std::optional<std::string>& stored);
  void makeVolumeView();
  void recordLaunch();

  platform::World& world_;
  platform::NotificationCenter::Token homeStatusObserver_;
};

}  // namespace melvo
