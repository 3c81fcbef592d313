/*
 * Answers the dialog and alert ports of the lower layers with the alert layer and the modal
 * dialogs. The adapters keep no state of their own: a call either goes straight on to `AppAlert`
 * or `ModalUtil`, or builds a `ModalVC` from the caller's description, adds one action per choice
 * in the given order and presents it over the current screen. `installDialogs` binds the adapters
 * to a world, so it has to run before code in that world asks for one of these ports.
 */
#include "dialogs/dialogs_install.h"

#include <memory>

#include "dialogs/app_alert.h"
#include "dialogs/empty_state_view.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "dialogs/social_manager.h"
#include "foundation_ui/current_vc.h"
#include "library/library_ports.h"
#include "library/playlist_actions.h"
#include "playback/playback_ports.h"
#include "playback/radio_ports.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"
#include "service/app_data_ports.h"

namespace melvo {

namespace {

// The alert layer and the dialog catalogue as the layers below see them.
class DialogsAlerts final : public AlertPort, public AlertTimerPort {
 public:
  void simpleAlert(const std::string& text, int type) override { AppAlert::getSingleton().simpleAlert(text, type); }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) override {
    AppAlert::getSingleton().actionAlert(title, subtitle, buttons, type);
  }
  void showRestrictedDatatModal() override { ModalUtil::showRestrictedDatatModal(); }
  void setTimer(double seconds) override { AppAlert::getSingleton().setTimer(seconds); }
  void dismissAlert() override { AppAlert::getSingleton().dismissAlert(); }
};

// The play queue's dialogs.
class QueueDialogs final : public QueueDialogsPort {
 public:
  void showDialog(const QueueDialog& dialog) override {
    auto screen = Util_n::currentVC();
    // With no current screen the dialog is dropped: nothing is queued, and none of the choices'
    // completions run.
    if (!screen) return;
    auto modal = ModalVC::create();
    modal->type = ModalType::Dialog;
    modal->setDialogTitle(dialog.title, dialog.message);
    for (const auto& choice : dialog.actions) {
      ModalAction action;
      action.label = choice.label;
      // The style crosses the layers as a plain number, so the port's values and those
      // `ModalAction` uses must agree number for number; a change on one side alone picks another
      // style.
      action.style = static_cast<std::uint64_t>(choice.style);
      action.completion = choice.completion;
      modal->addAction(action);
    }
    ModalPresenter::present(modal, screen);
  }
  void showUnavailableModal(const Value& item) override { ModalUtil::showUnavailableModal(item); }
  void showPlaylistModal(const Value& playlist) override { ModalUtil::showPlaylistModal(playlist, nullptr); }
  void showSaveQueueModal(const Value& items) override { ModalUtil::showSaveQueueModal(items); }
};

// The library's playlist dialogs: the field's text reaches the chosen button's block.
class PlaylistDialogs final : public PlaylistDialogsPort {
 public:
  void presentModal(const LibraryModal& spec) override {
    auto screen = Util_n::currentVC();
    if (!screen) return;
    auto modal = ModalVC::create();
    modal->type = static_cast<std::uint64_t>(spec.type);
    modal->setDialogTitle(spec.title, spec.message);
    // The blocks below hold the modal weakly, since a strong pointer inside an action that the
    // modal itself keeps would be a cycle and the modal would never be freed.
    std::weak_ptr<ModalVC> weak = modal;
    for (const auto& choice : spec.actions) {
      ModalAction action;
      action.label = choice.title;
      action.style = static_cast<std::uint64_t>(choice.style);
      action.isSaveButton = choice.isSaveButton;
      // A choice without a block leaves `completion` empty, so it is not wrapped in a function
      // that would call nothing.
      if (choice.completion) {
        action.completion = [weak, block = choice.completion] {
          auto shown = weak.lock();
          // The text is read when the button's block runs, so it is what the user last typed; a
          // modal that is gone or has no field gives an empty string.
          block(shown && shown->dialogInput ? shown->dialogInput->text() : std::string());
        };
      }
      modal->addAction(action);
    }
    // The texts and the callback are captured by value because `spec` is only a reference and may
    // be gone when this block runs. The field is filled before `didAppear`, which runs even when
    // there is no field.
    ModalPresenter::present(modal, screen, [weak, placeholder = spec.placeholder, text = spec.fieldText,
                                            focus = spec.focusField, appeared = spec.didAppear] {
      if (auto shown = weak.lock(); shown && shown->dialogInput) {
        shown->dialogInput->setPlaceholder(placeholder);
        shown->dialogInput->setText(text);
        if (focus) shown->dialogInput->becomeFirstResponder();
      }
      if (appeared) appeared();
    });
  }
  void showSimpleAlert(const std::string& title, const std::string& message) override {
    ModalUtil::showSimpleAlert(title, message);
  }
};

}  // namespace

void installDialogs(platform::World& world) {
  // One object serves both ports.
  auto alerts = std::make_shared<DialogsAlerts>();
  platform::setService<AlertPort>(world, alerts);
  platform::setService<AlertTimerPort>(world, alerts);
  platform::setService<QueueDialogsPort>(world, std::make_shared<QueueDialogs>());
  platform::setService<PlaylistDialogsPort>(world, std::make_shared<PlaylistDialogs>());
  EmptyStateView::registerNib(world.service<platform::NibRegistry>());
  installSocialActions(world);
}

}  // namespace melvo
