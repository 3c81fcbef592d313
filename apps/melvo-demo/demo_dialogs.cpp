// The demo's dialog step: a playlist is created the way a user creates one (the library's
// create action, the "Name Your Playlist" dialog, a name typed, "Save"); the dialog and the
// "Playlist Created" toast are printed as view trees.
#include <chrono>
#include <cstdio>
#include <string>

#include "demo_steps.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_vc.h"
#include "foundation_ui/current_vc.h"
#include "library/playlist_actions.h"
#include "platform/runtime/world.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {
constexpr const char* kDemoPlaylistName = "Demo Road Trip";
}

bool dialogsStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  // The host shows the SDK's window: toasts go to the key window.
  if (app.window) app.window->makeKeyAndVisible();
  auto screen = Util_n::currentVC();
  if (!screen) {
    std::printf("dialogs: no screen to present over\n");
    return false;
  }
  ModalUtil::createEmptyPlaylist();
  std::shared_ptr<ModalVC> dialog;
  waitFor(world, "the playlist name dialog", [&] {
    dialog = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController());
    return dialog && dialog->isIntroDone();
  });
  if (!dialog || !dialog->dialogInput) {
    // Only one modal shows at a time: the name dialog waits behind whatever is up already.
    if (dialog) {
      std::printf("dialogs: the name dialog waits behind \"%s\", which is still up\n", dialog->dialogTitle().c_str());
    } else {
      std::printf("dialogs: the name dialog did not appear (is the user signed in?)\n");
    }
    return false;
  }
  dialog->dialogInput->setText(kDemoPlaylistName);
  std::printf("dialogs: \"%s\" with the name typed:\n%s", dialog->dialogTitle().c_str(),
              platform::describeTree(dialog->view()).c_str());
  snapshotScreen("name-dialog");
  for (const auto& button : dialog->getDialogButtons()) {
    if (button->currentTitle().value_or("") == "Save") button->tap();
  }
  AppAlert& alerts = AppAlert::getSingleton();
  const bool created =
      waitFor(world, "the \"Playlist Created\" toast", [&] {
        return alerts.simpleAlertShowing && alerts.simpleAlertLabel &&
               alerts.simpleAlertLabel->attributedText().string() == "Playlist Created";
      });
  // The toast at rest: its slide-in has ended once its dismissal is scheduled.
  if (created) waitFor(world, "the toast's dismissal scheduled", [&] { return alerts.scheduledDismissals() > 0; });
  drivenLoop(world).runUntilIdle();
  if (!created) {
    std::printf("dialogs: no \"Playlist Created\" toast\n");
    return false;
  }
  std::printf("dialogs: playlist \"%s\" created; the toast:\n%s", kDemoPlaylistName,
              platform::describeTree(alerts.simpleAlertView).c_str());
  snapshotScreen("playlist-created");
  return true;
}

}  // namespace melvo::demo
