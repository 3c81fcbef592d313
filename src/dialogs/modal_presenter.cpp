#include "dialogs/modal_presenter.h"

#include <deque>

#include "dialogs/modal_vc.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

struct WaitingModal {
  platform::ViewControllerPtr modal;
  std::weak_ptr<platform::ViewController> from;
  std::function<void()> completion;
};

// The modals waiting for their screen, oldest first (one queue per World).
struct WaitingModals {
  std::deque<WaitingModal> queue;
  bool watching = false;  // a recheck is scheduled
};

// How often a waiting modal looks at its screen again. A modal of ours calls presentNext as it
// closes, but a screen can also be held by a system alert or a push, which tell nobody.
constexpr double kRecheckSeconds = 0.25;

WaitingModals& waitingModals() { return platform::World::current().service<WaitingModals>(); }

bool screenBusy(const platform::ViewController& from) {
  return from.presentedViewController() != nullptr || from.isInTransition() || from.isBeingPresented() ||
         from.isBeingDismissed();
}

void watchWaitingModals() {
  auto& waiting = waitingModals();
  if (waiting.watching) return;
  waiting.watching = true;
  platform::DispatchQueue::main().after(platform::Duration::seconds(kRecheckSeconds), [] {
    waitingModals().watching = false;
    ModalPresenter::presentNext();
    if (!waitingModals().queue.empty()) watchWaitingModals();
  });
}

}  // namespace

namespace ModalPresenter {

bool present(const std::shared_ptr<ModalVC>& modal, const platform::ViewControllerPtr& from,
             std::function<void()> completion) {
  return present(std::static_pointer_cast<platform::ViewController>(modal), from, std::move(completion));
}

bool present(const platform::ViewControllerPtr& modal, const platform::ViewControllerPtr& from,
             std::function<void()> completion) {
  if (!modal || !from) return false;
  if (screenBusy(*from) || !waitingModals().queue.empty()) {
    waitingModals().queue.push_back({modal, from, std::move(completion)});
    watchWaitingModals();
    return true;
  }
  from->present(modal, true, std::move(completion));
  return true;
}

void presentNext() {
  auto& waiting = waitingModals().queue;
  while (!waiting.empty()) {
    auto from = waiting.front().from.lock();
    if (!from) {
      // Its screen has gone: the modal goes with it.
      waiting.pop_front();
      continue;
    }
    if (screenBusy(*from)) return;
    WaitingModal next = std::move(waiting.front());
    waiting.pop_front();
    from->present(next.modal, true, std::move(next.completion));
    return;
  }
}

std::size_t waitingCount() { return waitingModals().queue.size(); }

}  // namespace ModalPresenter

}  // namespace melvo
