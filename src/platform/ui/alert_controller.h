#pragma once
// The system alert: a title, a message and actions (default, cancel or destructive style). It
// is presented like any controller; choosing an action dismisses the alert and then runs the
// action's handler. `tapAction` is how a test (or the demo host) chooses one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"

namespace melvo::platform {

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { Alert, ActionSheet };

struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void(const AlertAction&)> handler;
  bool enabled = true;
};

class AlertController : public ViewController {
 public:
  static std::shared_ptr<AlertController> create(std::string title, std::string message,
                                                 AlertControllerStyle style = AlertControllerStyle::Alert);
  const char* className() const override { return "AlertController"; }

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(AlertAction action) { actions_.push_back(std::move(action)); }
  const std::vector<AlertAction>& actions() const { return actions_; }

  // Chooses the action with that title (the first of them): dismisses the alert, then runs the
  // handler. False when there is no such enabled action.
  bool tapAction(const std::string& title);
  // Escape takes the cancel action (nothing when there is none enabled).
  bool performEscape() override;

 private:
  std::string title_;
  std::string message_;
  AlertControllerStyle style_ = AlertControllerStyle::Alert;
  std::vector<AlertAction> actions_;
};

}  // namespace melvo::platform
