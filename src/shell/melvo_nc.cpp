#include "shell/melvo_nc.h"

#include <cstdlib>
#include <string>

#include "analytics/screen_names.h"
#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "foundation/view_type.h"
#include "platform/device/device_info.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "service/settings.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {
// Screens on which the back swipe stays off even when they are not the first of the stack.
constexpr int kNoSwipeViewTypeOther = 110;

int systemMajorVersion() {
  std::string version = platform::World::current().service<platform::DeviceInfo>().systemVersion();
  return std::atoi(version.c_str());
}

bool darkMode() { return Settings::singleton().isDarkMode(); }
}  // namespace

MelvoNC::MelvoNC() : NavigationController(RootScreens::current().navigationBarFactory()) {
  modalPresentationStyle = platform::ModalPresentationStyle::FullScreen;
}

std::shared_ptr<MelvoNC> MelvoNC::create(const platform::ViewControllerPtr& root) {
  auto nc = std::make_shared<MelvoNC>();
  // The delegate is set here rather than on load: a stack change before the view loads must
  // already decide the back swipe.
  nc->delegate = std::static_pointer_cast<platform::NavigationControllerDelegate>(nc);
  if (root) nc->setViewControllers({root}, false);
  return nc;
}

void MelvoNC::viewDidLoad() {
  NavigationController::viewDidLoad();
  delegate = std::dynamic_pointer_cast<platform::NavigationControllerDelegate>(shared());
  view()->setBackgroundColor(Styles_n::bgColor());
}

platform::StatusBarStyle MelvoNC::preferredRootStatusBarStyle() const {
  if (systemMajorVersion() >= kCurrentStyleSystemVersion) {
    return darkMode() ? platform::StatusBarStyle::LightContent : platform::StatusBarStyle::DarkContent;
  }
  return darkMode() ? platform::StatusBarStyle::LightContent : platform::StatusBarStyle::Default;
}

platform::StatusBarStyle MelvoNC::preferredStatusBarStyle() const {
  const bool current = systemMajorVersion() >= kCurrentStyleSystemVersion;
  if (forceDarkStatusBar) return current ? platform::StatusBarStyle::DarkContent : platform::StatusBarStyle::Default;
  if (forceLightStatusBar) return platform::StatusBarStyle::LightContent;
  // The clock and battery stand over the same header as the bar: where the top page gives the
  // bar's items an ink of their own (white over its art), the mode's ink could vanish into that
  // header, so they take the items'.
  if (const auto top = topViewController(); top && !isNavigationBarHidden()) {
    for (const auto& item : top->navigationItem().leftBarButtonItems()) {
      if (item && item->tintColor()) {
        return Styles_n::isDarkColor(*item->tintColor()) ? platform::StatusBarStyle::DarkContent
                                                       : platform::StatusBarStyle::LightContent;
      }
    }
  }
  return preferredRootStatusBarStyle();
}

platform::StatusBarStyle MelvoNC::currentStatusBarStyle() { return platform::Application::shared().statusBarStyle(); }

void MelvoNC::didShow(platform::NavigationController& nav, const platform::ViewControllerPtr& vc, bool animated) {
  (void)animated;
  bool disable = !nav.viewControllers().empty() && nav.viewControllers().front() == vc;
  if (!disable) {
    if (const auto* screen = dynamic_cast<const TrackedScreen*>(vc.get())) {
      const int type = screen->viewType();
      disable = type == ViewType::CallerTunes || type == kNoSwipeViewTypeOther;
    }
  }
  nav.interactivePopGestureRecognizer().setEnabled(!disable);
}

}  // namespace melvo
