// The demo's home step: the home page as the doorway gives it, refreshed as a pull does, scrolled
// to its end (the second page of modules loads), then the first "Songs to Unwind" song tapped:
// its album is queued and the song plays, paused once it does. Printed, and pictured with
// --snapshot.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "content/module_sections.h"
#include "demo_steps.h"
#include "feeds/home_vc.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "playback/player_logic.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

constexpr const char* kUnwindTitle = "Songs to Unwind";

std::string titleOf(const Value& section) { return Util::checkAndReturnString(Util::get(section, "title")); }

void printSections(const HomeVC& home) {
  const Value& sections = home.sections();
  std::printf("  %zu section(s):", sections.size());
  for (const auto& s : sections) std::printf(" [%s]", titleOf(s).c_str());
  std::printf("\n");
}

}  // namespace

bool homeStep(platform::World& world) {
  auto home = std::dynamic_pointer_cast<HomeVC>(MelvoSDKDoorway::doorway().getHomeController());
  if (!home) {
    std::printf("home: the doorway gives no home page\n");
    return false;
  }
  showInWindow(home);  // the page appears: it pages and plays only on screen
  snapshotScreen("home", home);
  drivenLoop(world).runUntilIdle();
  // A pull to refresh: a fresh first page says whether more follow.
  bool fresh = false;
  auto token = world.notifications().addObserver(kFetchHomePageStatusNotification, nullptr,
                                                 [&](const platform::Notification& n) {
                                                   fresh = fresh || Util::checkAndReturnString(
                                                                        Util::get(n.userInfo, "cached")) == "NO";
                                                 });
  DataManager::sharedManager().fetchHomepageData();
  waitFor(world, "home's refreshed first page", [&] { return fresh; });
  drivenLoop(world).runUntilIdle();
  std::printf("home: %s, page %s\n", home->isViewSetUp() ? "on screen" : "not shown",
              home->last_page ? "1 is the last" : "2 to come");
  printSections(*home);

  auto& table = *home->mainTable;
  table.layoutIfNeeded();
  table.setContentOffset({0, table.contentSize().height - table.bounds().size.height});
  waitFor(world, "home's next page", [&] { return !home->isFetching; });
  drivenLoop(world).runUntilIdle();
  std::printf("home: scrolled to the end, %s\n", home->last_page ? "the last page arrived" : "more pages follow");
  printSections(*home);

  long unwind = -1;
  for (std::size_t i = 0; i < home->sections().size(); ++i) {
    if (titleOf(home->sections()[i]) == kUnwindTitle) unwind = static_cast<long>(i);
  }
  if (unwind < 0) {
    std::printf("home: no \"%s\" after the second page\n", kUnwindTitle);
    return false;
  }
  const Value song = home->sections()[static_cast<std::size_t>(unwind)]["contents"][0];
  table.scrollToRow(platform::IndexPath::forRow(0, unwind), platform::TableViewScrollPosition::Top, false);
  table.layoutIfNeeded();
  home->didSelectRow(table, platform::IndexPath::forRow(0, unwind));
  const auto window = MelvoSDKDelegate::doorway().window;
  const bool waiting = window && platform::describeTree(window).find("One Moment...") != std::string::npos;
  std::printf("home: tapped \"%s\"%s\n", MediaUtil_n::titleFor(song).c_str(),
              waiting ? ", \"One Moment...\" while its album loads" : "");
  // Paused once it plays: the album stays the queue the options-sheet step asks about, however
  // long the pictures take (its clips of seconds would play through and autoplay take over).
  holdItem(world, MediaUtil_n::idFor(song), "the tapped song");
  drivenLoop(world).runUntilIdle();
  const Value playing = PlayerLogic::singleton().getNowPlaying();
  std::printf("home: now playing \"%s\"\n", MediaUtil_n::titleFor(playing).c_str());
  snapshotScreen("home page 2", home);
  return MediaUtil_n::idFor(playing) == MediaUtil_n::idFor(song);
}

}  // namespace melvo::demo
