#include "platform/ui/alert_controller.h"

namespace melvo::platform {

std::shared_ptr<AlertController> AlertController::create(std::string title, std::string message,
                                                         AlertControllerStyle style) {
  auto alert = std::make_shared<AlertController>();
  alert->title_ = std::move(title);
  alert->message_ = std::move(message);
  alert->style_ = style;
  return alert;
}

bool AlertController::performEscape() {
  for (const auto& action : actions_) {
    if (action.style == AlertActionStyle::Cancel && action.enabled) return tapAction(action.title);
  }
  return false;
}

bool AlertController::tapAction(const std::string& title) {
  for (const auto& action : actions_) {
    if (action.title != title) continue;
    if (!action.enabled) return false;
    AlertAction chosen = action;
    auto self = std::static_pointer_cast<AlertController>(shared());
    auto handler = [self, chosen] {
      if (chosen.handler) chosen.handler(chosen);
    };
    if (presentingViewController()) {
      dismiss(false, handler);
    } else {
      handler();
    }
    return true;
  }
  return false;
}

}  // namespace melvo::platform
