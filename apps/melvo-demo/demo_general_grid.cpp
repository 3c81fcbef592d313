// The demo's general grid step: the "New Music" menu item of the browse modules opened through
// the item tap router, as a module screen opens it; the grid pages once, switches to its second
// tag and searches. Printed, and pictured with --snapshot.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "feeds/browse_vc.h"
#include "modules/general_grid_vc.h"
#include "modules/media_util_swift.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/search_bar.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

// The first item of the browse modules whose type is "menu", or nothing.
std::optional<Value> browseMenuItem() {
  const Value browse = DataManager::sharedManager().getBrowseData();
  if (!browse.is_object()) return std::nullopt;
  for (const auto& [key, entry] : browse.items()) {
    if (!entry.is_array()) continue;
    for (const auto& item : entry) {
      if (item.is_object() && item.value("type", "") == "menu") return item;
    }
  }
  return std::nullopt;
}

bool gridAnswered(platform::World& world, GeneralGridVC& grid) {
  const bool ok = waitFor(world, "the grid's answer", [&] { return !grid.feed->apiInProgress; });
  // The push, the spinners and the artwork settle.
  waitUntilSettled(world);
  drivenLoop(world).runUntilIdle();
  grid.view()->layoutIfNeeded();
  drivenLoop(world).runUntilIdle();
  return ok;
}

void printGrid(const GeneralGridVC& grid, const char* stage) {
  const auto tag = grid.feed->focusedTag();
  std::printf("grid: %s: \"%s\" page %d, %zu item(s), tag %s, layout %s%s\n", stage, grid.title().c_str(),
              grid.feed->currentPage, grid.feed->cellsData.size(), tag ? tag->name.c_str() : "-", grid.cellId.c_str(),
              grid.feed->status.kind() == ResponseStatus::Case::contentOver ? ", no more pages" : "");
  for (const auto& item : grid.feed->cellsData) {
    std::printf("    %-9s %s\n", std::string(ContentTypes::rawValue(item->type)).c_str(), item->title.c_str());
  }
}

}  // namespace

bool generalGridStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto browse = std::dynamic_pointer_cast<BrowseVC>(app.getBrowseViewController());
  auto nc = app.getBrowseNavigationController();
  const auto menu = browseMenuItem();
  if (!browse || !nc || !menu) {
    std::printf("grid: no browse page or no menu item in the browse modules\n");
    return false;
  }
  showInWindow(nc);
  app.setCurrentTab(RootTabBrowse);
  app.setCurrentNC(nc);
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();

  MediaUtilSwift::loadView(ContentType::menu, *menu, {}, 0, browse, nullptr);
  drivenLoop(world).runUntilIdle();
  auto grid = std::dynamic_pointer_cast<GeneralGridVC>(nc->topViewController());
  if (!grid) {
    std::printf("grid: the menu item opened no grid\n");
    return false;
  }
  bool ok = gridAnswered(world, *grid) && !grid->feed->cellsData.empty();
  printGrid(*grid, "opened");
  printViewTree(grid->view());
  snapshotScreen("general grid", nc);

  // Down to the end of the list: the last item on show asks for the next page (at once when the
  // first page fits on the screen).
  auto& cv = *grid->gridView;
  cv.layoutIfNeeded();
  const auto inset = cv.adjustedContentInset();
  cv.setContentOffset({cv.contentOffset().x, std::max<platform::CGFloat>(-inset.top, cv.contentSize().height + inset.bottom - cv.bounds().height())});
  cv.layoutIfNeeded();
  drivenLoop(world).runUntilIdle();
  ok = gridAnswered(world, *grid) && ok;
  printGrid(*grid, "paged");
  ok = grid->feed->currentPage >= 2 && ok;

  if (grid->tagsView) {
    grid->tagsView->didSelectItem(*grid->tagsView, platform::IndexPath::forItem(1, 0));
    ok = gridAnswered(world, *grid) && ok;
    printGrid(*grid, "second tag");
    printViewTree(grid->view());
    snapshotScreen("general grid tag", nc);
  }

  if (grid->searchView && grid->searchView->searchBar) {
    // Typed into the field, as a person types: the field shows the text the grid searches.
    grid->searchView->searchBar->typeText("light");
    waitFor(world, "the grid searching \"light\"",
            [&] { return grid->feed->searchApi && grid->feed->searchApi->query() == "light"; });
    ok = gridAnswered(world, *grid) && ok;
    printGrid(*grid, "searched \"light\"");
    printViewTree(grid->view());
    snapshotScreen("general grid search", nc);
    ok = grid->cellId == "GC_Basic" && ok;
  }
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();
  return ok;
}

}  // namespace melvo::demo
