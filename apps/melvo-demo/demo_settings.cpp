// The demo's settings step: no control of the system opens the settings root, so the demo
// pushes it onto the home tab as a host would, prints (and pictures) it signed in, then signs
// out through the doorway and prints it again as the list rebuilds for the signed-out user.
#include <chrono>
#include <cstdio>
#include <memory>

#include "demo_steps.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/user_data.h"
#include "settings_ui/settings_vc.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo::demo {

namespace {

void printSettingsRows(const SettingsVC& screen) {
  for (const auto& section : screen.settingsData) {
    std::printf("  [%s]", section.title.empty() ? "-" : section.title.c_str());
    for (const auto& row : section.contents) {
      std::printf(" %s%s;", row->title.c_str(), row->isAvailable ? "" : " (disabled)");
    }
    std::printf("\n");
  }
}

}  // namespace

bool settingsStep(platform::World& world) {
  auto nc = MelvoSDKDelegate::doorway().getHomeNavigationController();
  if (!nc) {
    std::printf("settings: no home navigation controller\n");
    return false;
  }
  // The settings open from the home tab: its stack goes back in the window (an earlier step may
  // have shown another tab's), so the screen appears and follows the sign-out.
  showInWindow(nc);
  MelvoSDKDelegate::doorway().setCurrentTab(RootTabHome);
  MelvoSDKDelegate::doorway().setCurrentNC(nc);
  auto screen = SettingsVC::create();
  nc->push(screen, false);
  waitUntilSettled(world);
  screen->mainTable->layoutIfNeeded();
  const bool signedIn = UserData::singleton().loggedIn();
  std::printf("settings: the root screen, %s:\n", signedIn ? "signed in" : "signed out");
  printSettingsRows(*screen);
  printViewTree(screen->view());
  snapshotScreen(signedIn ? "settings-signed-in" : "settings-signed-out", nc);
  if (!signedIn) return !screen->settingsData.empty();

  bool userChanged = false;
  auto token = world.notifications().addObserver(UserData::kUserNotification, nullptr,
                                                 [&](const platform::Notification&) { userChanged = true; });
  MelvoSDKDoorway::doorway().logOutFromVekMelvo();
  waitFor(world, "the signed-out user", [&] { return userChanged; });
  waitUntilSettled(world);
  screen->mainTable->layoutIfNeeded();
  std::printf("settings: after signing out:\n");
  printSettingsRows(*screen);
  printViewTree(screen->view());
  snapshotScreen("settings-signed-out", nc);
  nc->popToRoot(false);
  return userChanged && !screen->isLoggedIn;
}

}  // namespace melvo::demo
