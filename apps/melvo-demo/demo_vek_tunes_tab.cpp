// The demo's caller-tune tab step: the host's screen code 4 with a host delegate that answers
// the current tune and its removal, as a host would. Prints the tab's modules ("My VekTunes"
// first) and its view tree, pictures it, searches it, removes the current tune through the
// host and logs the "com.dravolen.melvo.hideTab" posts the tab makes for the host.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "callertunes/vek_tunes_home_vc.h"
#include "demo_steps.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/search_bar.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/api_url.h"
#include "shell/host_protocols.h"

namespace melvo::demo {
namespace {

// The host: its user's current tune, answered at once; a removal, answered on the next turn of
// the main loop.
class DemoCallerTuneHost : public VekMelvoDelegate {
 public:
  void dismissFromVekMelvo(const std::shared_ptr<platform::ViewController>&, bool) override {}
  void getCurrentVekTuneData() override {
    std::printf("  host: asked for the current tune\n");
    // The tune's art comes from the service, as a host's would: an empty address showed the
    // placeholder note in the tune's tile.
    MelvoSDKDoorway::doorway().handleCurrentVekTuneData(Value{{"title", "Evening Tide"},
                                                               {"subtitle", "Lina Moor"},
                                                               {"imageUrl", ApiHosts::apiServerHostName() +
                                                                                "/artwork/vektune-evening-tide-150x150.jpg"},
                                                               {"vcode", "7301002"},
                                                               {"digitalServiceId", "demo-service-1"}});
  }
  void deactivateVekTune(const std::string& vcode, const std::string& digitalServiceId) override {
    std::printf("  host: asked to remove tune %s (service %s)\n", vcode.c_str(), digitalServiceId.c_str());
    platform::DispatchQueue::main().async([] { MelvoSDKDoorway::doorway().deactiveVekTuneResponse(true, ""); });
  }
  Value refreshSessionTokenDict() override { return Value::object(); }
};

bool tabSettled(platform::World& world, const std::shared_ptr<VekTunesHomeVC>& tab) {
  return waitFor(world, "the caller-tune tab loaded", [&] {
    return !tab->feed->apiInProgress && !tab->feed->webSocketApiInProgress && !tab->loader->isAnimating();
  });
}

void printTabModules(const char* what, const VekTunesHomeVC& tab) {
  std::printf("caller-tune tab: %s, %zu module(s)\n", what, tab.feed->modules.size());
  for (const auto& module : tab.feed->modules) {
    std::printf("  %-28s %zu item(s)%s\n", module->header ? module->header->title.c_str() : "(no header)",
                module->cellsData.size(), module->name == VekTunesHomeVC::kCurrentModuleName ? ", the current tune" : "");
  }
}

}  // namespace

bool vekTunesTabStep(platform::World& world, const std::string& socketHost) {
  static auto host = std::make_shared<DemoCallerTuneHost>();
  MelvoSDKDoorway& doorway = MelvoSDKDoorway::doorway();
  doorway.setDelegate(host);
  if (!socketHost.empty()) ApiHosts::setSocketServerHostName(socketHost);
  int hides = 0;
  auto token = world.notifications().addObserver(VekTunesHomeVC::kHideTabNotification, nullptr,
                                                 [&](const platform::Notification&) { ++hides; });

  auto tab = std::dynamic_pointer_cast<VekTunesHomeVC>(doorway.getVekMelvoViewController(4));
  if (!tab) {
    std::printf("caller-tune tab: code 4 gave no caller-tune screen\n");
    return false;
  }
  showInWindow(tab);
  tab->beginAppearanceTransition(true, false);
  tab->endAppearanceTransition();
  if (!tabSettled(world, tab) || tab->feed->modules.empty()) {
    std::printf("caller-tune tab: the home list did not load\n");
    return false;
  }
  printTabModules("home list", *tab);
  printViewTree(tab->view());
  snapshotScreen("vektunes", tab);
  bool ok = tab->feed->modules.front()->name == VekTunesHomeVC::kCurrentModuleName;

  if (!socketHost.empty()) {
    auto bar = tab->headerView->searchView->searchBar;
    bar->typeText("lan");
    waitFor(world, "the tab searching", [&] { return tab->currentlySearching; });
    tabSettled(world, tab);
    printTabModules("search \"lan\"", *tab);
    ok = tab->currentlySearching && !tab->feed->modules.empty() && ok;
    tab->updateData(true);
    tabSettled(world, tab);
  }

  world.notifications().post("com.melvoSDK.remoteCurrentVekTuneTap", nullptr, Value());
  waitFor(world, "the current tune's removal", [&] { return !tab->removalPending(); });
  drivenLoop(world).runUntilIdle();
  printTabModules("after removing the current tune", *tab);
  ok = tab->currentVekTuneData.empty() && ok;

  tab->beginAppearanceTransition(false, false);
  tab->endAppearanceTransition();
  tab->beginAppearanceTransition(true, false);
  tab->endAppearanceTransition();
  std::printf("caller-tune tab: \"%s\" posted %d time(s) for the host\n", VekTunesHomeVC::kHideTabNotification, hides);
  tab->beginAppearanceTransition(false, false);
  tab->endAppearanceTransition();
  doorway.setDelegate(nullptr);
  return ok && hides >= 2;
}

}  // namespace melvo::demo
