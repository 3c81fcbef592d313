#pragma once
// `MelvoSDKDoorway`, the one object through which a host embeds the framework: starting it,
// asking for ready-made screens and the mini player, handing in its navigation controller and
// its user's carrier credentials, answering the caller-tune questions, forwarding deep links,
// and querying or toggling playback and the dark theme.
//
// The doorway keeps no state of its own beyond the host's two delegates (held weakly, in the
// shell's HostDelegates so every screen can reach them) and whether it warned of a call before
// start-up: each operation forwards at once to the application object (MelvoSDKDelegate) or
// another subsystem. A call that needs the started SDK, made before initializeSDK, answers
// nothing and logs one warning that names the missing initializeSDK. One doorway per World:
// doorway() always answers the shared instance, made once even when several callers ask at
// the same moment, and throws platform::NoWorld (melvo/world.h) when no World is in place.
// Everything else is called on the main thread (the one that runs or drives the World's main
// loop): from another thread a call is refused (nothing happens; false or nothing is answered)
// and an error is logged once.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "melvo/export.h"
#include "melvo/host.h"

namespace melvo {

using Value = nlohmann::json;

namespace platform {
class World;
// The screens and views the doorway hands out: the host places them in its window (see
// melvo/window_host.h) and otherwise holds them as they are.
class View;
class ViewController;
class NavigationController;
using ViewPtr = std::shared_ptr<View>;
using ViewControllerPtr = std::shared_ptr<ViewController>;
using NavigationControllerPtr = std::shared_ptr<NavigationController>;
}  // namespace platform

// The host's screen codes (see getVekMelvoViewController).
using HostScreenCode = int;

class MELVO_API MelvoSDKDoorway {
 public:
  MelvoSDKDoorway() = default;
  explicit MelvoSDKDoorway(platform::World&) {}
  MelvoSDKDoorway(const MelvoSDKDoorway&) = delete;
  MelvoSDKDoorway& operator=(const MelvoSDKDoorway&) = delete;

  static MelvoSDKDoorway& doorway();

  // Starts the framework: the SDK's composition, then the application object's start-up in
  // the light theme or the host's. A second call repeats the start-up and replaces every
  // root screen and navigation controller.
  void initializeSDK();
  void initializeSDKWithTheme(bool dark);

  void logOutFromVekMelvo();
  // The home screen; nothing before initializeSDK.
  platform::ViewControllerPtr getHomeController();
  // The mini player bar; the host places it.
  platform::ViewPtr getPlayerView();
  void launchVekMelvoViewController(int code) { (void)code; }
  // Kept as the parent-app navigation controller; the current one does not change.
  void setCurrentNC(const platform::ViewControllerPtr& nc);
  // Records the tab's click event, then answers: 1 search, 2 channels, 3 library, 4 caller
  // tunes, any other value home.
  platform::ViewControllerPtr getVekMelvoViewController(HostScreenCode code);
  // Records the tab's click event, then answers the navigation controller of search (1),
  // channels (2) or library (3); nothing for any other value.
  platform::NavigationControllerPtr getVekMelvoNavigationViewController(HostScreenCode code);
  // The host's current caller tune ({"vcode": ..., ...}); dropped unless "vcode" is a
  // non-empty text.
  void handleCurrentVekTuneData(const Value& info);
  void deactiveVekTuneResponse(bool success, const std::string& errorMsg);
  // Carrier sign-on: source 1 a phone-number login, others single sign-on. The outcome comes
  // back as "com.melvoSDK.user.login".
  void performDAZ(const Value& credentials, int source);
  void refreshSSOTokenBody(const Value& body);
  bool isSDKLoggedIn();
  // Play (true) or pause once the framework has started; before that nothing.
  void changePlayerPlaybackState(bool play);
  bool isMelvoPlaying();
  // Dispatches the deep link with a new DeeplinkManager; a link that arrives before
  // initializeSDK is held and runs once start-up has finished.
  void handleDeepLinkUrl(const std::string& url);
  // Before initializeSDK nothing (the start-up's theme is initializeSDKWithTheme's).
  void setDarkMode(bool dark);
  bool isDarkMode();

  std::shared_ptr<VekMelvoDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<VekMelvoDelegate>& delegate);
  std::shared_ptr<VekMelvoScrollDelegate> scrolldelegate() const;
  void setScrolldelegate(const std::shared_ptr<VekMelvoScrollDelegate>& delegate);

 private:
  // False, after one warning per World, while initializeSDK has not composed the SDK: the calls
  // that need it then answer nothing instead of reaching layers that are not there.
  bool started();
  bool reportedNotStarted_ = false;
};

}  // namespace melvo
