/*
 * Builds the alert's view from its title, message and actions, takes the keyboard focus while it
 * shows, and leads button taps, titles and Escape into choose(), which answers the alert once.
 */
#include "platform/ui/alert_controller.h"

#include "platform/runtime/world.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace melvo::platform {

std::shared_ptr<AlertController> AlertController::create(std::string title, std::string message,
                                                         AlertControllerStyle style) {
  auto alert = std::make_shared<AlertController>();
  alert->title_ = std::move(title);
  alert->message_ = std::move(message);
  alert->style_ = style;
  // Over what the window shows, which stays in it under the backdrop.
  alert->modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
  alert->modalTransitionStyle = ModalTransitionStyle::CrossDissolve;
  return alert;
}

void AlertController::loadView() {
  // The view keeps this callback and the controller keeps the view, so a strong pointer here would
  // tie the two in a cycle.
  std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(shared());
  auto view = std::make_shared<AlertView>(title_, message_, actions_, [weak](std::size_t index) {
    if (auto self = weak.lock()) self->choose(index);
  });
  view->setFrame(World::exists() ? Screen::main().bounds() : Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight});
  setView(view);
}

void AlertController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  auto before = firstResponderBeside();
  // If the alert already holds the focus when it appears, the responder remembered earlier is
  // kept.
  if (before.get() != this) focusBefore_ = before;
  becomeFirstResponder();
}

void AlertController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  resignFirstResponder();
  auto before = focusBefore_.lock();
  focusBefore_.reset();
  const auto* view = dynamic_cast<const View*>(before.get());
  // Focus that another responder took in the meantime is left there.
  if (before && before->firstResponderBeside() == nullptr && (!view || view->windowPtr() != nullptr)) {
    before->becomeFirstResponder();
  }
}

bool AlertController::performEscape() {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].style == AlertActionStyle::Cancel && actions_[i].enabled) return choose(i);
  }
  return false;
}

bool AlertController::tapAction(const std::string& title) {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].title == title) return choose(i);
  }
  return false;
}

bool AlertController::choose(std::size_t index) {
  if (index >= actions_.size() || !actions_[index].enabled || answered_) return false;
  // Set before the dismissal starts, so a second tap during it returns false.
  answered_ = true;
  // The handler may run after the dismissal, so it takes a copy of the action and a strong pointer
  // to the controller.
  AlertAction chosen = actions_[index];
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

}  // namespace melvo::platform
