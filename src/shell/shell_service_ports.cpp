// The application object as the service layer's launch code sees it.
#include <memory>

#include "platform/runtime/world.h"
#include "service/app_data_ports.h"
#include "service/launch_ports.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_install.h"

namespace melvo::shell_detail {

namespace {

MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }

class ShellApplication final : public AppSessionPort, public ApplicationPort {
 public:
  void processPendingCallbacks() override { app().processPendingCallbacks(); }
  void prepareForWatchApp() override { app().prepareForWatchApp(); }
  void throwConnectionError(int code) override { app().throwConnectionError(code); }
  // Selecting the home screen's first tab is the home screen's own business; until one is
  // registered there is no tab to select.
  void showHomeFirstTab() override {}
  void setCarrier(const std::string& carrierName) override { app().carrier = carrierName; }
};

}  // namespace

void installServicePorts(platform::World& world) {
  auto application = std::make_shared<ShellApplication>();
  platform::setService<AppSessionPort>(world, std::shared_ptr<AppSessionPort>(application));
  platform::setService<ApplicationPort>(world, std::shared_ptr<ApplicationPort>(application));
}

}  // namespace melvo::shell_detail
