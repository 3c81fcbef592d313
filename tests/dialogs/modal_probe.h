#pragma once
// Reading and answering the dialog a screen shows, as a person sees it: the modal on top of the
// current screen, its title and message, a tap on one of its buttons.
#include <memory>
#include <string>

#include "dialogs/modal_vc.h"
#include "foundation_ui/current_vc.h"
#include "platform/ui/button.h"

namespace melvo::test {

// The modal on top of the current screen, or nullptr.
inline std::shared_ptr<ModalVC> shownModal() {
  auto top = Util_n::currentVC();
  return top ? std::dynamic_pointer_cast<ModalVC>(top->presentedViewController()) : nullptr;
}

// "title|message" of the modal, "" for none.
inline std::string describeDialog(const std::shared_ptr<ModalVC>& modal) {
  return modal ? modal->dialogTitle() + "|" + modal->dialogMessage() : std::string();
}

// Taps the modal's dialog button with the title; false when it has none (or there is no modal).
inline bool tapDialogButton(const std::shared_ptr<ModalVC>& modal, const std::string& label) {
  if (!modal) return false;
  for (const auto& button : modal->getDialogButtons()) {
    if (button->currentTitle().value_or("") == label) {
      button->tap();
      return true;
    }
  }
  return false;
}

}  // namespace melvo::test
