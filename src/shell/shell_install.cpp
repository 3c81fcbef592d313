/*
 * Binds ports declared by lower layers to small adapters over the application object and the
 * screen on top. The adapters keep no state of their own: they ask the delegate or
 * Util_n::currentVC() again on each call, so an answer holds for that moment only. installShell
 * creates them, registers them with the given World and leaves the service layer's ports to
 * installServicePorts.
 */
#include "shell/shell_install.h"

#include <memory>

#include "analytics/screen_names.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/mode_aware.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_styles.h"
#include "foundation/shell_port.h"
#include "foundation/view_type.h"
#include "platform/runtime/world.h"
#include "shell/melvo_nc.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

MelvoSDKDelegate& installApp() { return MelvoSDKDelegate::doorway(); }

// The application object as the current-screen lookups see it.
class ShellAppDelegate final : public AppDelegatePort {
 public:
  platform::ViewControllerPtr getCurrentNC() override { return installApp().getCurrentNC(); }
  platform::ViewControllerPtr getPlayerVC() override { return installApp().getPlayerVC(); }
  bool playerOpen() override { return installApp().playerOpen; }
  long getCurrentTab() override { return installApp().getCurrentTab(); }
  // The port counts tabs in long and the delegate in int, so an index must fit an int to survive
  // the cast.
  void setCurrentTab(long index) override { installApp().setCurrentTab(static_cast<int>(index)); }
  platform::ViewControllerPtr getRootNC(long index) override { return installApp().getRootNC(static_cast<int>(index)); }
  platform::ViewControllerPtr getHomeViewController() override { return installApp().getHomeViewController(); }
  platform::ViewControllerPtr getSearchViewController() override { return installApp().getSearchViewController(); }
  platform::ViewControllerPtr getLibraryViewController() override { return installApp().getMyMusicViewController(); }
  platform::ViewControllerPtr getBrowseViewController() override { return installApp().getBrowseViewController(); }
  // Only the framework's own navigation controllers are looked into.
  bool isSystemNavigationController(const platform::ViewController& vc) override {
    return dynamic_cast<const MelvoNC*>(&vc) != nullptr;
  }
  bool didAppEnteredForegroundAtleastOnce() override { return installApp().didAppEnteredForegroundAtleastOnce(); }
};

// The screen on top, for the lower layers' questions about it.
class CurrentScreen final : public ShellPort, public CurrentViewTypePort, public CurrentScreenPort {
 public:
  bool hasCurrentVC() override { return Util_n::currentVC() != nullptr; }
  // An empty optional tells the caller that there is no answer, which is different from a plain
  // no.
  std::optional<bool> currentVCForceTouchAvailable() override { return std::nullopt; }
  void currentVCToggleUIMode() override {
    // The screen serves only as a condition here: the switch itself goes through Styles_n, and
    // with no screen on top nothing is toggled.
    if (Util_n::currentVC()) Styles_n::toggleUIMode();
  }
  void currentVCUpdateUIMode() override {
    auto vc = Util_n::currentVC();
    // No screen, or one that doesn't adopt DarkModeProtocol, gives a null adopter and is passed
    // over.
    if (auto* adopter = dynamic_cast<DarkModeProtocol*>(vc.get())) adopter->updateUIMode();
  }
  int currentViewType() override {
    auto vc = Util_n::currentVC();
    const auto* screen = dynamic_cast<const TrackedScreen*>(vc.get());
    // Casting a null pointer gives null, so having no screen and having an untracked one both end
    // in ViewType::None.
    return screen != nullptr ? screen->viewType() : ViewType::None;
  }
  std::shared_ptr<const TrackedScreen> currentTrackedScreen() override {
    return std::dynamic_pointer_cast<const TrackedScreen>(Util_n::currentVC());
  }
};

// A screen's bar height: its measuring bar's (the screen on top when none is given).
class BaseScreenNavBarMetrics final : public NavBarMetricsPort {
 public:
  std::optional<platform::CGFloat> navBarHeight(const platform::ViewController* screen) override {
    // Declared outside the branch so that a looked-up screen stays owned until its height is read;
    // `screen` is only a raw pointer to it.
    platform::ViewControllerPtr top;
    if (screen == nullptr) {
      top = Util_n::currentVC();
      screen = top.get();
    }
    const auto* base = dynamic_cast<const MelvoVC_n*>(screen);
    // The cast covers a null screen and one of another class; a base screen whose navBar isn't set
    // has nothing to measure either.
    if (base == nullptr || !base->navBar) return std::nullopt;
    return base->navBarHeight();
  }
};

}  // namespace

void installShell(platform::World& world) {
  platform::setService<AppDelegatePort>(world, std::make_shared<ShellAppDelegate>());
  // One object answers three ports, so it is registered under each interface.
  auto screen = std::make_shared<CurrentScreen>();
  platform::setService<ShellPort>(world, screen);
  platform::setService<CurrentViewTypePort>(world, screen);
  platform::setService<CurrentScreenPort>(world, screen);
  platform::setService<NavBarMetricsPort>(world, std::make_shared<BaseScreenNavBarMetrics>());
  shell_detail::installServicePorts(world);
}

}  // namespace melvo
