// The demo's browse step: the Browse tab's page with the catalogue's channels as grid rows and
// "More Channels", a channel tile tapped (its page opens through the page factory), then "Top
// Playlists" opened and scrolled to its end. Printed, and pictured with --snapshot.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "demo_steps.h"
#include "feeds/browse_vc.h"
#include "detail/channel_vc.h"
#include "feeds/channel_grid_cell.h"
#include "feeds/grid_pages.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

void printCatalogue(BrowseVC& browse) {
  for (const auto& section : browse.sections()) {
    const Value contents = MediaUtil_n::getContentsFrom(section);
    std::printf("  [%s] %zu row(s):", Util::checkAndReturnString(Util::get(section, "title")).c_str(),
                contents.is_array() ? contents.size() : 0);
    for (const auto& row : contents) {
      if (row.is_array()) {
        std::printf(" (");
        for (std::size_t i = 0; i < row.size(); ++i) {
          std::printf("%s%s", i ? " | " : "", MediaUtil_n::titleFor(row[i]).c_str());
        }
        std::printf(")");
      } else {
        std::printf(" (%s)", MediaUtil_n::titleFor(row).c_str());
      }
    }
    std::printf("\n");
  }
}

}  // namespace

bool browseStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto browse = std::dynamic_pointer_cast<BrowseVC>(app.getBrowseViewController());
  auto nc = app.getBrowseNavigationController();
  if (!browse || !nc) {
    std::printf("browse: the application has no browse page\n");
    return false;
  }
  showInWindow(nc);
  drivenLoop(world).runUntilIdle();
  // The host's container makes the Browse tab's stack the current one, as a tab switch does.
  app.setCurrentTab(RootTabBrowse);
  app.setCurrentNC(nc);
  browse->view()->layoutIfNeeded();
  drivenLoop(world).runUntilIdle();
  std::printf("browse: \"%s\" with %zu section(s)\n", browse->title().c_str(), browse->sections().size());
  printCatalogue(*browse);
  snapshotScreen("browse", nc);

  auto& table = *browse->mainTable;
  table.layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<ChannelGridCell>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
  if (!row) {
    std::printf("browse: no channel row to tap\n");
    return false;
  }
  const std::string channel = MediaUtil_n::titleFor(row->leftItem()->cellData());
  row->leftItem()->sendActions(platform::kControlEventTouchUpInside);
  waitFor(world, "the channel page pushed by the tile", [&] { return nc->topViewController() != browse; });
  drivenLoop(world).runUntilIdle();
  // The tile asks the page factory for the channel's page.
  auto opened = std::dynamic_pointer_cast<ChannelVC>(nc->topViewController());
  if (!opened) {
    std::printf("browse: tapped \"%s\": no channel page opened\n", channel.c_str());
    return false;
  }
  waitFor(world, "the channel page's sections or its empty state",
          [&] { return opened->isEmptyState() || !opened->mediaData.empty(); });
  // The push and the header's play button settle, the artwork arrives.
  waitUntilSettled(world);
  std::printf("browse: tapped \"%s\": %s opened (screen %d) with %zu section(s)\n", channel.c_str(),
              opened->className(), opened->viewType(), opened->mediaData.size());
  for (const auto& section : opened->mediaData) {
    std::printf("  [%d] %s\n", section.value("type", 0), section.value("title", "").c_str());
  }
  snapshotScreen("channel", nc);
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();

  browse->loadPlaylists();
  // The grid slides in: the picture below is taken once it stands.
  waitUntilSettled(world);
  auto grid = std::dynamic_pointer_cast<PlaylistGridVC>(nc->topViewController());
  if (!grid) {
    std::printf("browse: \"Top Playlists\" did not open\n");
    return false;
  }
  waitFor(world, "the first page of \"Top Playlists\"", [&] { return !grid->isFetching; });
  drivenLoop(world).runUntilIdle();
  auto& view = *grid->mainGrid();
  // Down to the end a screen at a time, as a person scrolls; each end asks for the next page.
  for (int step = 0; step < 50 && !grid->endReached; ++step) {
    view.layoutIfNeeded();
    const auto inset = view.adjustedContentInset();
    const double end = static_cast<double>(view.contentSize().height) + inset.bottom - view.bounds().height();
    view.setContentOffset({0, static_cast<platform::CGFloat>(std::max<double>(-inset.top, end))});
    waitFor(world, "the next page of \"Top Playlists\"", [&] { return !grid->isFetching; });
    drivenLoop(world).runUntilIdle();
  }
  const Value items = MediaUtil_n::getContentsFrom(MediaUtil_n::getSectionData(0, grid->gridData));
  std::printf("browse: \"%s\" scrolled to its end: %zu playlist(s)%s\n", grid->title().c_str(), items.size(),
              grid->endReached ? ", no more pages" : ", more to come");
  for (const auto& item : items) std::printf("    %s\n", MediaUtil_n::titleFor(item).c_str());
  snapshotScreen("top playlists", nc);
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();
  return grid->endReached && !items.empty();
}

}  // namespace melvo::demo
