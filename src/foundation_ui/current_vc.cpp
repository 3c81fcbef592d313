#include "foundation_ui/current_vc.h"

#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace melvo {

using platform::NavigationController;
using platform::ViewController;
using platform::ViewControllerPtr;

bool AppDelegatePort::isSystemScreen(const ViewController& vc) {
  return !dynamic_cast<const NavigationController*>(&vc) && !dynamic_cast<const platform::TabBarController*>(&vc);
}

bool AppDelegatePort::isSystemNavigationController(const ViewController& vc) {
  return dynamic_cast<const NavigationController*>(&vc) != nullptr;
}

namespace {

// Tab indexes as the lookups read them.
constexpr long kSearchTab = 1;
constexpr long kBrowseTab = 3;
constexpr long kLibraryTab = 4;

ViewControllerPtr topOf(const ViewControllerPtr& vc) {
  auto nav = std::dynamic_pointer_cast<NavigationController>(vc);
  return nav ? nav->topViewController() : nullptr;
}

// N's top screen presents a system navigation controller: that one stands in for N.
ViewControllerPtr followPresentedNC(AppDelegatePort& app, ViewControllerPtr nav) {
  auto top = topOf(nav);
  if (top) {
    auto presented = top->presentedViewController();
    if (presented && app.isSystemNavigationController(*presented)) return presented;
  }
  return nav;
}

// Whether the controller's view is in a window (a tab not chosen, a screen under a pushed one,
// a stack the host never placed: not shown).
bool shown(const ViewControllerPtr& vc) {
  auto view = vc ? vc->viewIfLoaded() : nullptr;
  return view && view->windowPtr() != nullptr && !view->isHidden();
}

// The system navigation controller the key window shows on top: the nearest one holding the
// screen the window shows on top (Window::screenOnTop); when what is presented on top holds none
// (an alert over a page), the one holding the screen of the level under it, and so on.
ViewControllerPtr shownSystemNC(AppDelegatePort& app) {
  if (!platform::World::exists()) return nullptr;
  auto window = platform::Application::shared().keyWindow();
  if (!window) return nullptr;
  int levels = 0;
  for (auto level = window->presentedOnTop(); level && levels < 64; level = level->presentingViewController(), ++levels) {
    if (!shown(level)) continue;
    for (auto vc = platform::Window::screenShownIn(level); vc; vc = vc->parent()) {
      if (app.isSystemNavigationController(*vc)) return vc;
    }
  }
  return nullptr;
}

// The navigation controller the lookups start from: the one the application object recorded,
// unless it is not on show while the key window shows one of the system's (the host placed the
// stacks itself, or the record is stale), which is then what the person looks at.
ViewControllerPtr currentNavigation(AppDelegatePort& app) {
  auto nav = app.getCurrentNC();
  if (shown(nav)) return nav;
  if (auto onShow = shownSystemNC(app)) return onShow;
  return nav;
}

}  // namespace

namespace Util_n {

AppDelegatePort* appDel() { return platform::findPort<AppDelegatePort>("foundation_ui"); }

long appState() {
  auto* port = platform::findPort<AppStatePort>("foundation_ui");
  return port ? port->melvoAppState() : 0;
}

ViewControllerPtr currentVC() {
  auto* app = appDel();
  if (!app) return nullptr;
  if (app->playerOpen()) return app->getPlayerVC();
  return currentNonPlayerVC();
}

ViewControllerPtr currentNonPlayerVC() {
  auto* app = appDel();
  if (!app) return nullptr;
  auto nav = currentNavigation(*app);
  if (nav) nav = followPresentedNC(*app, nav);
  if (auto top = topOf(nav)) {
    if (app->isSystemScreen(*top)) return top;
    for (auto& child : top->children()) {
      if (child && app->isSystemScreen(*child)) return child;
    }
  }
  if (!nav) return app->getHomeViewController();
  if (!std::dynamic_pointer_cast<NavigationController>(nav)) return nullptr;
  switch (app->getCurrentTab()) {
    case kSearchTab: return app->getSearchViewController();
    case kLibraryTab: return app->getLibraryViewController();
    case kBrowseTab: return app->getBrowseViewController();
    default: return app->getHomeViewController();
  }
}

ViewControllerPtr currentPresentedVC() {
  auto* app = appDel();
  if (!app) return nullptr;
  auto nav = currentNavigation(*app);
  if (!nav) nav = app->getRootNC(0);
  if (!nav) return nullptr;
  nav = followPresentedNC(*app, nav);
  auto top = topOf(nav);
  if (!top) return nullptr;
  if (auto presented = top->presentedViewController(); presented && app->isSystemScreen(*presented)) {
    return presented;
  }
  return app->isSystemScreen(*top) ? top : nullptr;
}

ViewControllerPtr topMostController() {
  if (!platform::World::exists()) return nullptr;
  auto window = platform::Application::shared().keyWindow();
  return window ? window->presentedOnTop() : nullptr;
}

void setCurrentTab(long index) {
  if (auto* app = appDel()) app->setCurrentTab(index);
}

}  // namespace Util_n

namespace Util {
AppDelegatePort* appDel() { return Util_n::appDel(); }
long appState() { return Util_n::appState(); }
ViewControllerPtr getCurrentViewController() { return Util_n::currentVC(); }
}  // namespace Util

}  // namespace melvo
