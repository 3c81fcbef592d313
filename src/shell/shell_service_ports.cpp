// The application object as the service layer's launch code sees it.
#include <memory>

#include "platform/runtime/world.h"
#include "service/app_data_ports.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_install.h"

namespace melvo::shell_detail {

namespace {

MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }

class ShellApplication final : public ApplicationPort {
 public:
  void setCarrier(const std::string& carrierName) override { app().carrier = carrierName; }
};

}  // namespace

void installServicePorts(platform::World& world) {
  auto application = std::make_shared<ShellApplication>();
  world.setService<ApplicationPort>(std::shared_ptr<ApplicationPort>(application));
}

}  // namespace melvo::shell_detail
