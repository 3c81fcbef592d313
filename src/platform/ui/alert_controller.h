#pragma once
// The system alert: a title, a message and actions (default, cancel or destructive style). It
// is presented like any controller, over the whole window (it fades in over what shows, which
// stays), and draws itself (alert_view.h): a backdrop, a card with its texts and a button per
// action. Choosing an action (a tap on its button, `tapAction`, Escape for the cancel one)
// dismisses the alert and then runs the action's handler; an alert is answered once.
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
  // Before the alert is presented (its buttons are made when it loads its view).
  void addAction(AlertAction action) { actions_.push_back(std::move(action)); }
  const std::vector<AlertAction>& actions() const { return actions_; }

  // Chooses the action with that title (the first of them): dismisses the alert, then runs the
  // handler. False when there is no such enabled action.
  bool tapAction(const std::string& title);
  // Escape takes the cancel action (nothing when there is none enabled).
  bool performEscape() override;
  // Whether an action was chosen (the alert takes no other).
  bool answered() const { return answered_; }

  void loadView() override;
  // While it shows, the alert holds the keyboard focus (typing reaches nothing under it); the
  // responder that held it before gets it back when the alert goes, if it still shows.
  bool canBecomeFirstResponder() const override { return true; }
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::string title_;
  std::string message_;
  AlertControllerStyle style_ = AlertControllerStyle::Alert;
  std::vector<AlertAction> actions_;
  bool answered_ = false;
  std::weak_ptr<Responder> focusBefore_;

  // Dismisses and then runs the action at `index`; false when it cannot be chosen.
  bool choose(std::size_t index);
};

}  // namespace melvo::platform
