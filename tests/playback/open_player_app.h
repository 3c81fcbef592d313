#pragma once
// The application object with its player screen open and shown in a key window, so that the
// player's error alert is presented on that screen, where a test reads and answers it.
#include <memory>
#include <string>

#include "foundation_ui/current_vc.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace melvo::test {

class OpenPlayerApp : public AppDelegatePort {
 public:
  OpenPlayerApp() { show(platform::ViewController::create()); }
  // The player screen (nothing: none), shown in the window.
  void show(platform::ViewControllerPtr shown) {
    screen = std::move(shown);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
  }

  platform::ViewControllerPtr getCurrentNC() override { return nullptr; }
  platform::ViewControllerPtr getPlayerVC() override { return screen; }
  bool playerOpen() override { return true; }
  long getCurrentTab() override { return 0; }
  void setCurrentTab(long) override {}
  platform::ViewControllerPtr getRootNC(long) override { return nullptr; }
  platform::ViewControllerPtr getHomeViewController() override { return nullptr; }
  platform::ViewControllerPtr getSearchViewController() override { return nullptr; }
  platform::ViewControllerPtr getLibraryViewController() override { return nullptr; }
  platform::ViewControllerPtr getBrowseViewController() override { return nullptr; }

  // The alert the screen shows, if any.
  std::shared_ptr<platform::AlertController> presentedAlert() const {
    return screen ? std::dynamic_pointer_cast<platform::AlertController>(screen->presentedViewController()) : nullptr;
  }
  // Taps the action of that title on the alert shown; false when none shows.
  bool tap(const std::string& title) const {
    auto alert = presentedAlert();
    return alert && alert->tapAction(title);
  }

  std::shared_ptr<platform::Window> window = platform::Window::createForScreen();
  platform::ViewControllerPtr screen;
};

}  // namespace melvo::test
