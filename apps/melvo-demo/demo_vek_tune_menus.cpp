// The demo's caller-tune menus and lists step: an artist's menu page as its tile opens it, the
// trending list, and the older caller-tune page pushed the way a host would push it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "callertunes/vek_tune_lists.h"
#include "callertunes/vek_tune_util.h"
#include "callertunes/vek_tunes_menu_vc.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "demo_steps.h"
#include "callertunes/vek_tunes_view_controller.h"
#include "modules/horizontal_scroll_types.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "service/api_url.h"
#include "shell/melvo_nc.h"

namespace melvo::demo {
namespace {

// Gives the screen a fixed 390 by 844 frame, then runs the appearing half of its life cycle by
// hand, unanimated. The frame comes first so that whatever the screen does on appearing already
// sees its final size.
void showScreen(const std::shared_ptr<MelvoVC_n>& screen) {
  screen->view()->setFrame({0, 0, 390, 844});
  screen->beginAppearanceTransition(true, false);
  screen->endAppearanceTransition();
}

}  // namespace

// A stage that fails does not end the step: the later ones still run, print and picture, and the
// results are joined only at the end. Without a socket host it answers true, so a skip does not
// count as a failure.
bool vekTuneMenusStep(platform::World& world, const std::string& socketHost) {
  if (socketHost.empty()) {
    std::printf("caller-tune menus: skipped (no socket host)\n");
    return true;
  }
  ApiHosts::setSocketServerHostName(socketHost);
  const auto wait = std::chrono::seconds(15);

  // The older page, as a host pushes it on its own navigation controller.
  auto page = VekTunesViewController::create();
  // The page is the root of this controller, so each popToRoot below comes back to it before the
  // next screen is pushed.
  auto nc = MelvoNC::create(page);
  showInWindow(nc);
  showScreen(page);
  // A stopped indicator says only that loading ended, not that anything came, which is why the
  // result also asks for sections.
  const bool pageLoaded = waitFor(
      world, "the caller-tune page loaded", [&] { return !page->actInd->isAnimating(); }, wait);
  drivenLoop(world).runUntilIdle();
  std::printf("caller-tune page: %zu section(s)\n", page->sections().size());
  for (const auto& section : page->sections()) {
    std::printf("  %-28s %zu item(s)\n", section.value("title", "").c_str(),
                section.contains("contents") && section["contents"].is_array() ? section["contents"].size() : 0);
  }
  printViewTree(page->view());
  snapshotScreen("vektune-page", page);

  // An artist's menu, as the artist tile of a module row opens it.
  auto artist = std::make_shared<VekTuneModuleCell>(
      Value{{"id", "4510001"}, {"title", "Tavi Ormond"}, {"type", "artist"}, {"subtype", "ARTIST"}},
      HorizontalScrollTypes::of(HorizontalScrollTypes::Kind::vekTuneArtist).cellType());
  // Nothing is returned here, so the new screen is looked up on top of the stack; if something
  // else is there the cast gives null and menuLoaded stays false.
  VekTuneUtil::pushMenuPage(
      VekTuneFeed::with(VekTunesTableViewCell::kArtistMethod, VekTunesTableViewCell::kArtistSearchMethod, artist), page);
  auto menu = std::dynamic_pointer_cast<VekTunesMenuVC>(nc->topViewController());
  bool menuLoaded = false;
  if (menu) {
    waitFor(
        world, "the menu pushed", [&] { return !nc->isTransitioning(); }, wait);
    showScreen(menu);
    // Needs modules as well as no request in progress: a menu that stays empty runs out the 15
    // seconds and counts as not loaded.
    menuLoaded = waitFor(
        world, "the artist's menu loaded", [&] { return !menu->feed->apiInProgress && !menu->feed->modules.empty(); },
        wait);
    drivenLoop(world).runUntilIdle();
    std::printf("caller-tune menu \"%s\": %zu module(s), header %.0f points\n", menu->feed->title.c_str(),
                menu->feed->modules.size(), menu->headerView ? menu->headerView->frame().height() : 0.0);
    printViewTree(menu->view());
    snapshotScreen("vektune-menu", menu);
  }
  nc->popToRoot(false);

  auto trending = VekTuneTrendingViewController::create();
  nc->push(trending, false);
  showScreen(trending);
  // Waits only for the request to end, so a list with no songs still passes and prints 0.
  const bool trendingLoaded = waitFor(
      world, "the trending list loaded", [&] { return !trending->requestOut(); }, wait);
  drivenLoop(world).runUntilIdle();
  std::printf("caller-tune list \"%s\": %zu song(s)\n", trending->title().c_str(),
              trending->dataArray.empty() ? 0 : trending->dataArray[0]["contents"].size());
  printViewTree(trending->view());
  snapshotScreen("vektune-trending", trending);
  nc->popToRoot(false);
  return pageLoaded && !page->sections().empty() && menuLoaded && trendingLoaded;
}

}  // namespace melvo::demo
