#pragma once
// Presenting modals one at a time: a modal asked for while the screen already presents one (or
// is in the middle of a presentation) waits, and comes when the one shown has closed, in the
// order asked. Main thread only.
#include <functional>
#include <memory>

#include "platform/ui/view_controller.h"

namespace melvo {

class ModalVC;

namespace ModalPresenter {
// Presents the modal animated from the screen; false (nothing shown, nothing kept) without a
// screen. The completion runs once the modal has appeared.
bool present(const std::shared_ptr<ModalVC>& modal, const platform::ViewControllerPtr& from,
             std::function<void()> completion = nullptr);
// The same for a screen of another layer that presents itself as a modal (the caller-tune
// sheets); it calls presentNext once it has gone.
bool present(const platform::ViewControllerPtr& modal, const platform::ViewControllerPtr& from,
             std::function<void()> completion = nullptr);
// Presents the modal that waits longest when its screen is free (a modal closing calls it).
void presentNext();
// How many modals wait.
std::size_t waitingCount();
}  // namespace ModalPresenter

}  // namespace melvo
