#pragma once
// The screen the user is looking at, found over the controller hierarchy: the player while it
// is open, else the top system screen of the current navigation stack (or of a navigation
// controller presented over it), else the root screen of the current tab. Also the
// application object and its state code, and the topmost presented controller of the key
// window. Main thread only.
//
// The application object (the shell) registers AppDelegatePort in the World; the service
// layer registers AppStatePort (foundation/app_state_port.h). Without them the lookups answer
// nothing (and 0).
#include <memory>

#include "foundation/app_state_port.h"
#include "platform/ui/view_controller.h"

namespace melvo {

// What the lookups need of the application object.
class AppDelegatePort {
 public:
  virtual ~AppDelegatePort() = default;
  // The navigation controller of the current tab (or of whatever the shell shows).
  virtual platform::ViewControllerPtr getCurrentNC() = 0;
  virtual platform::ViewControllerPtr getPlayerVC() = 0;
  virtual bool playerOpen() = 0;
  virtual long getCurrentTab() = 0;
  // Selects the tab (the shell's own tab switching).
  virtual void setCurrentTab(long index) = 0;
  // The root navigation controller of the tab indexes 0, 1, 3 and 4 (2 gives nothing).
  virtual platform::ViewControllerPtr getRootNC(long index) = 0;
  virtual platform::ViewControllerPtr getHomeViewController() = 0;
  virtual platform::ViewControllerPtr getSearchViewController() = 0;
  virtual platform::ViewControllerPtr getLibraryViewController() = 0;
  virtual platform::ViewControllerPtr getBrowseViewController() = 0;
  // The system's own screen class (the base of nearly every screen) and navigation
  // controller class. The defaults: any controller that is no container, and any
  // navigation controller.
  virtual bool isSystemScreen(const platform::ViewController& vc);
  virtual bool isSystemNavigationController(const platform::ViewController& vc);
  // The application has come to the foreground at least once (audio interruptions are acted on
  // only then). The default: not yet.
  virtual bool didAppEnteredForegroundAtleastOnce() { return false; }
};

namespace Util_n {
// The application object (nothing before the shell registered it).
AppDelegatePort* appDel();
// The application state code (0 when the service layer has not registered it).
long appState();
// The player screen while it is open, else currentNonPlayerVC().
platform::ViewControllerPtr currentVC();
// The topmost system screen outside the player.
platform::ViewControllerPtr currentNonPlayerVC();
// The screen presented over the current navigation stack, else its top screen.
platform::ViewControllerPtr currentPresentedVC();
// From the key window's root controller, the last of the presented-controller links.
platform::ViewControllerPtr topMostController();
// Asks the application object to select the tab.
void setCurrentTab(long index);
}  // namespace Util_n

namespace Util {
AppDelegatePort* appDel();
long appState();
// Same as Util_n::currentVC().
platform::ViewControllerPtr getCurrentViewController();
}  // namespace Util

}  // namespace melvo
