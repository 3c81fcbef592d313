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

// The system navigation controller the key window shows on top: along the controllers presented
// from the window's root (the last that holds one covers those under it), down through the child
// each container shows (a tab bar's chosen tab, a stack's top, a host's screen holding ours).
ViewControllerPtr shownSystemNC(AppDelegatePort& app) {
  if (!platform::World::exists()) return nullptr;
  auto window = platform::Application::shared().keyWindow();
  ViewControllerPtr found;
  for (auto level = window ? window->rootViewController() : nullptr; level; level = level->presentedViewController()) {
    for (auto vc = shown(level) ? level : nullptr; vc;) {
      if (app.isSystemNavigationController(*vc)) found = vc;
      ViewControllerPtr next;
      const auto& children = vc->children();
      for (auto it = children.rbegin(); it != children.rend() && !next; ++it) {
        if (shown(*it)) next = *it;
      }
      vc = next;
    }
  }
  return found;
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
  auto top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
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
