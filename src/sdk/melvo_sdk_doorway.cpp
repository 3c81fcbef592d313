/*
 * Forwards the host's calls to the objects that do the work: the SDK delegate, the player logic,
 * the user manager, the settings, the deep-link inbox and the host delegates. A call from the
 * wrong thread stops at onMainThread and returns null, false or nothing. Calls that need the
 * installed layers then ask started(), which reads the World's install marker. Login, deep-link
 * and delegate calls skip that second gate, so they are passed on even before initializeSDK has
 * run. The doorway itself keeps little state beyond the flag that limits the not-started warning
 * to one.
 */
#include "sdk/melvo_sdk_doorway.h"

#include <string>

#include "foundation_ui/mode_aware.h"
#include "foundation_ui/palette.h"
#include "platform/runtime/log.h"
#include "platform/runtime/value.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/deep_link_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "sdk/install_sdk.h"

namespace melvo {

namespace {
// A second start-up, or one on a World whose layers were installed already, installs nothing.
void compose(platform::World& world) {
  // installSdk sets its marker after the last layer is in, so started() still answers false to a
  // call made while the layers are being installed.
  if (!isSdkInstalled(world)) installSdk(world);
}

MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }

// Every call but doorway() is for the main thread (the one that runs or drives the World's main
// loop): from another it is refused, answering nothing, and an error is logged once per call.
bool onMainThread(const char* call) {
  if (platform::World::current().mainLoop().isMainThread()) [[likely]] return true;
  platform::logOnce(platform::LogLevel::Error, "sdk.doorway",
                    std::string("MelvoSDKDoorway::") + call + " called from a thread other than the main thread: refused");
  return false;
}
}  // namespace

MelvoSDKDoorway& MelvoSDKDoorway::doorway() { return platform::World::current().service<MelvoSDKDoorway>(); }

// Gate for calls that need the layers. The warning is logged on the first refusal and the flag
// silences later ones, so a host polling isMelvoPlaying() before start-up does not fill the log.
bool MelvoSDKDoorway::started() {
  if (isSdkInstalled(platform::World::current())) return true;
  if (!reportedNotStarted_) {
    reportedNotStarted_ = true;
    platform::logWarning("sdk.doorway",
                         "the doorway was called before MelvoSDKDoorway::doorway().initializeSDK(): the SDK is not "
                         "started, so its screens, player and caller-tune answers are nothing until then");
  }
  return false;
}

// Starts with the light theme. A wrong-thread call is logged under the name
// initializeSDKWithTheme, since the check is made there.
void MelvoSDKDoorway::initializeSDK() { initializeSDKWithTheme(false); }

void MelvoSDKDoorway::initializeSDKWithTheme(bool dark) {
  if (!onMainThread("initializeSDKWithTheme")) return;
  // The order matters: the layers go in first because the delegate's start-up builds on them, and
  // the inbox is told last, when both are ready. A repeated call skips the install but runs the
  // other two steps again.
  compose(platform::World::current());
  app().initializeDelegate(dark);
  DeepLinkInbox::current().startupFinished();
}

void MelvoSDKDoorway::logOutFromVekMelvo() {
  if (!onMainThread("logOutFromVekMelvo")) return;
  if (started()) app().logOutFromVekMelvo();
}

platform::ViewControllerPtr MelvoSDKDoorway::getHomeController() {
  if (!onMainThread("getHomeController")) return nullptr;
  return started() ? app().getHomeViewController() : nullptr;
}

platform::ViewPtr MelvoSDKDoorway::getPlayerView() {
  if (!onMainThread("getPlayerView")) return nullptr;
  return started() ? app().getMiniPlayer() : nullptr;
}

// Does not ask started(), so the host's navigation controller is passed on whether or not start-up
// has run.
void MelvoSDKDoorway::setCurrentNC(const platform::ViewControllerPtr& nc) {
  if (onMainThread("setCurrentNC")) app().setParentAppNC(nc);
}

namespace {
// Codes outside 1 to 4 fall back to the home tab, so 0 and 9 both give RootTabHome.
int rootTabFor(HostScreenCode code) {
  switch (code) {
    case 1: return RootTabSearch;
    case 2: return RootTabBrowse;
    case 3: return RootTabLibrary;
    case 4: return RootTabVekTunes;
    default: return RootTabHome;
  }
}
}  // namespace

platform::ViewControllerPtr MelvoSDKDoorway::getVekMelvoViewController(HostScreenCode code) {
  if (!onMainThread("getVekMelvoViewController")) return nullptr;
  if (!started()) return nullptr;
  // The event gets the code as the host gave it, before rootTabFor folds unknown codes into home.
  app().trackEventFor(code);
  return app().getRootVC(rootTabFor(code));
}

platform::NavigationControllerPtr MelvoSDKDoorway::getVekMelvoNavigationViewController(HostScreenCode code) {
  if (!onMainThread("getVekMelvoNavigationViewController")) return nullptr;
  if (!started()) return nullptr;
  app().trackEventFor(code);
  // Only codes 1 to 3 have a navigation controller here. Code 4 gives null, although
  // getVekMelvoViewController answers it with the caller-tune tab.
  switch (code) {
    case 1:
    case 2:
    case 3: return app().getRootNC(rootTabFor(code));
    default: return nullptr;
  }
}

void MelvoSDKDoorway::handleCurrentVekTuneData(const Value& info) {
  if (!onMainThread("handleCurrentVekTuneData")) return;
  if (started()) app().handleCurrentVekTuneData(info);
}

void MelvoSDKDoorway::deactiveVekTuneResponse(bool success, const std::string& errorMsg) {
  if (!onMainThread("deactiveVekTuneResponse")) return;
  if (started()) app().deactiveVekTuneResponse(success, errorMsg);
}

void MelvoSDKDoorway::performDAZ(const Value& credentials, int source) {
  if (!onMainThread("performDAZ")) return;
  VekUserManager::sharedManager().requestVekLogin(credentials, source);
}

void MelvoSDKDoorway::refreshSSOTokenBody(const Value& body) {
  if (onMainThread("refreshSSOTokenBody")) VekUserManager::sharedManager().setSSORefreshBody(body);
}

// False can mean logged out or a call from the wrong thread; in the second case UserData is not
// touched.
bool MelvoSDKDoorway::isSDKLoggedIn() { return onMainThread("isSDKLoggedIn") && UserData::singleton().loggedIn(); }

void MelvoSDKDoorway::changePlayerPlaybackState(bool play) {
  if (!onMainThread("changePlayerPlaybackState")) return;
  // Without a player view controller the request is dropped, not kept for later.
  if (!started() || !app().getPlayerVC()) return;
  if (play) {
    PlayerLogic::singleton().play();
  } else {
    PlayerLogic::singleton().pause();
  }
}

bool MelvoSDKDoorway::isMelvoPlaying() {
  return onMainThread("isMelvoPlaying") && started() && PlayerLogic::singleton().isPlaying();
}

void MelvoSDKDoorway::handleDeepLinkUrl(const std::string& url) {
  // Links go to the inbox without asking started(); initializeSDKWithTheme tells the same inbox
  // when start-up is finished.
  if (onMainThread("handleDeepLinkUrl")) DeepLinkInbox::current().receive(url);
}

void MelvoSDKDoorway::setDarkMode(bool dark) {
  if (!onMainThread("setDarkMode")) return;
  // toggleUIMode takes no target value, so this comparison is what makes the flip land on the
  // requested theme. Without it, asking for dark while already dark would switch to light.
  if (dark == Settings::singleton().isDarkMode()) return;
  // Before start-up the theme is the one initializeSDKWithTheme is given.
  if (!started()) return;
  Styles_n::toggleUIMode();
  // The cast gives null when there is no home controller or it does not follow the theme, and the
  // update is then skipped.
  if (auto* home = dynamic_cast<DarkModeProtocol*>(app().getHomeViewController().get())) home->updateUIMode();
}

bool MelvoSDKDoorway::isDarkMode() { return onMainThread("isDarkMode") && Settings::singleton().isDarkMode(); }

std::shared_ptr<VekMelvoDelegate> MelvoSDKDoorway::delegate() const {
  return onMainThread("delegate") ? HostDelegates::current().delegate() : nullptr;
}

void MelvoSDKDoorway::setDelegate(const std::shared_ptr<VekMelvoDelegate>& delegate) {
  if (!onMainThread("setDelegate")) return;
  HostDelegates::current().setDelegate(delegate);
}

std::shared_ptr<VekMelvoScrollDelegate> MelvoSDKDoorway::scrolldelegate() const {
  return onMainThread("scrolldelegate") ? HostDelegates::current().scrolldelegate() : nullptr;
}

void MelvoSDKDoorway::setScrolldelegate(const std::shared_ptr<VekMelvoScrollDelegate>& delegate) {
  if (!onMainThread("setScrolldelegate")) return;
  HostDelegates::current().setScrolldelegate(delegate);
}

}  // namespace melvo
