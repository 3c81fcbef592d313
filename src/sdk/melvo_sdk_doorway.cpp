#include "sdk/melvo_sdk_doorway.h"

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
  if (!isSdkInstalled(world)) installSdk(world);
}

MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }
}  // namespace

MelvoSDKDoorway& MelvoSDKDoorway::doorway() { return platform::World::current().service<MelvoSDKDoorway>(); }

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

void MelvoSDKDoorway::initializeSDK() { initializeSDKWithTheme(false); }

void MelvoSDKDoorway::initializeSDKWithTheme(bool dark) {
  compose(platform::World::current());
  app().initializeDelegate(dark);
  DeepLinkInbox::current().startupFinished();
}

void MelvoSDKDoorway::logOutFromVekMelvo() {
  if (started()) app().logOutFromVekMelvo();
}

platform::ViewControllerPtr MelvoSDKDoorway::getHomeController() {
  return started() ? app().getHomeViewController() : nullptr;
}

platform::ViewPtr MelvoSDKDoorway::getPlayerView() { return started() ? app().getMiniPlayer() : nullptr; }

void MelvoSDKDoorway::setCurrentNC(const platform::ViewControllerPtr& nc) { app().setParentAppNC(nc); }

namespace {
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
  if (!started()) return nullptr;
  app().trackEventFor(code);
  return app().getRootVC(rootTabFor(code));
}

platform::NavigationControllerPtr MelvoSDKDoorway::getVekMelvoNavigationViewController(HostScreenCode code) {
  if (!started()) return nullptr;
  app().trackEventFor(code);
  switch (code) {
    case 1:
    case 2:
    case 3: return app().getRootNC(rootTabFor(code));
    default: return nullptr;
  }
}

void MelvoSDKDoorway::handleCurrentVekTuneData(const Value& info) {
  if (started()) app().handleCurrentVekTuneData(info);
}

void MelvoSDKDoorway::deactiveVekTuneResponse(bool success, const std::string& errorMsg) {
  if (started()) app().deactiveVekTuneResponse(success, errorMsg);
}

void MelvoSDKDoorway::performDAZ(const Value& credentials, int source) {
  VekUserManager::sharedManager().requestVekLogin(credentials, source);
}

void MelvoSDKDoorway::refreshSSOTokenBody(const Value& body) { VekUserManager::sharedManager().setSSORefreshBody(body); }

bool MelvoSDKDoorway::isSDKLoggedIn() { return UserData::singleton().loggedIn(); }

void MelvoSDKDoorway::changePlayerPlaybackState(bool play) {
  if (!started() || !app().getPlayerVC()) return;
  if (play) {
    PlayerLogic::singleton().play();
  } else {
    PlayerLogic::singleton().pause();
  }
}

bool MelvoSDKDoorway::isMelvoPlaying() { return started() && PlayerLogic::singleton().isPlaying(); }

void MelvoSDKDoorway::handleDeepLinkUrl(const std::string& url) { DeepLinkInbox::current().receive(url); }

void MelvoSDKDoorway::setDarkMode(bool dark) {
  if (dark == Settings::singleton().isDarkMode()) return;
  // Before start-up the theme is the one initializeSDKWithTheme is given.
  if (!started()) return;
  Styles_n::toggleUIMode();
  if (auto* home = dynamic_cast<DarkModeProtocol*>(app().getHomeViewController().get())) home->updateUIMode();
}

bool MelvoSDKDoorway::isDarkMode() { return Settings::singleton().isDarkMode(); }

std::shared_ptr<VekMelvoDelegate> MelvoSDKDoorway::delegate() const { return HostDelegates::current().delegate(); }

void MelvoSDKDoorway::setDelegate(const std::shared_ptr<VekMelvoDelegate>& delegate) {
  HostDelegates::current().setDelegate(delegate);
}

std::shared_ptr<VekMelvoScrollDelegate> MelvoSDKDoorway::scrolldelegate() const {
  return HostDelegates::current().scrolldelegate();
}

void MelvoSDKDoorway::setScrolldelegate(const std::shared_ptr<VekMelvoScrollDelegate>& delegate) {
  HostDelegates::current().setScrolldelegate(delegate);
}

}  // namespace melvo
