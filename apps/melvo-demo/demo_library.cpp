// The demo's library step, after the songs of the earlier steps have played: the library tab's
// tree (pictured with --snapshot), the recent-history sheet the empty player opens, its "View
// Full History" row, and both tabs of the history screen.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "foundation/value_guards.h"
#include "library_ui/history_modal.h"
#include "library_ui/history_vc.h"
#include "library_ui/my_library_vc.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "player_ui/player_empty_state.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/segment_tabs.h"

namespace melvo::demo {

namespace {

// Walks the library tab through to the history screen, with each screen opened from the one shown
// before it. libraryStep takes the screens from the application delegate, lets the driven loop run
// after every opening, then prints the data through printLibrarySections or the view tree and
// takes a picture. A screen or table that fails to appear is named in the output and ends the step
// with false. The order is fixed: the sheet has to be up before its row can be chosen, and the
// history screen before its second tab can be tapped.
std::string libraryTitleOf(const Value& record) { return Util::checkAndReturnString(Util::get(record, "title")); }

void printLibrarySections(const Value& sections) {
  for (const auto& section : sections) {
    std::printf("  [%s]", libraryTitleOf(section).c_str());
    const Value* contents = Util::get(section, "contents");
    if (contents != nullptr && contents->is_array()) {
      for (const auto& row : *contents) {
        // A section's contents mix two shapes: an object is one row, printed with its title and
        // meta, while an array is a row of tiles of which only the count is printed, so an array
        // of three gives "3 tile(s);".
        if (row.is_object()) std::printf(" %s %s;", libraryTitleOf(row).c_str(), row.value("meta", "").c_str());
        if (row.is_array()) std::printf(" %zu tile(s);", row.size());
      }
    }
    std::printf("\n");
  }
}

}  // namespace

bool libraryStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto library = std::dynamic_pointer_cast<MyLibraryVC>(app.getMyMusicViewController());
  auto nc = app.getLibraryNavigationController();
  if (!library || !nc) {
    std::printf("library: the application has no library screen\n");
    return false;
  }
  showInWindow(nc);
  app.setCurrentTab(RootTabLibrary);
  app.setCurrentNC(nc);
  waitFor(world, "the library tab built", [&] { return library->rebuildsApplied() > 0; });
  drivenLoop(world).runUntilIdle();
  // The wait above may give up without a rebuild and its result is not kept, so the same counter
  // is tested again here before mainTable is dereferenced.
  if (library->rebuildsApplied() == 0 || !library->mainTable) {
    std::printf("library: the tab built no sections\n");
    return false;
  }
  library->mainTable->layoutIfNeeded();
  std::printf("library: the tab's sections\n");
  printLibrarySections(library->libraryData);
  std::printf("library: the tab's table\n");
  printViewTree(library->mainTable);
  snapshotScreen("library", nc);

  auto* port = world.find<HistoryModalPort>();
  if (port == nullptr) {
    std::printf("library: nothing answers the history sheet\n");
    return false;
  }
  port->showHistoryModal("Recently Played", "Quick play from your history.", Value::object());
  waitFor(world, "the history sheet",
          [&] { return std::dynamic_pointer_cast<HistoryModal>(nc->presentedViewController()) != nullptr; });
  waitUntilSettled(world);  // the sheet's entrance
  // The wait's condition only tests the type and keeps no pointer, so the sheet is fetched again
  // once its entrance has settled, and checked for null together with its table.
  auto sheet = std::dynamic_pointer_cast<HistoryModal>(nc->presentedViewController());
  if (!sheet || !sheet->table) {
    std::printf("library: the history sheet did not show\n");
    return false;
  }
  std::printf("library: the history sheet (%ld stored queue(s))\n", sheet->table->numberOfRows(0));
  printViewTree(sheet->table);
  snapshotScreen("history-sheet", nc);

  // The index path is row 0 of section 1, the "View Full History" row; the stored queues counted
  // above are section 0. The sheet's selection handler is called directly, with no touch sent.
  sheet->didSelectRow(*sheet->table, platform::IndexPath::forRow(0, 1));
  // The history screen is looked for on top of the navigation stack, not as a presented controller
  // as the sheet was.
  waitFor(world, "the history screen",
          [&] { return std::dynamic_pointer_cast<HistoryVC>(nc->topViewController()) != nullptr; });
  waitUntilSettled(world);
  auto history = std::dynamic_pointer_cast<HistoryVC>(nc->topViewController());
  if (!history || !history->mainTable || !history->sortTabs) {
    std::printf("library: \"View Full History\" opened no history screen\n");
    return false;
  }
  history->view()->layoutIfNeeded();
  std::printf("library: history, Recent (%zu queue(s))\n", history->historyQueues.size());
  printViewTree(history->mainTable);
  snapshotScreen("history-recent", nc);

  // Index 1 is the All Tracks tab. Its tracks are fetched, so historyTracks is counted only after
  // isFetching has gone false and the loop has run idle.
  history->sortTabs->tabs().at(1)->tap();
  waitFor(world, "the history's tracks", [&] { return !history->isFetching; });
  drivenLoop(world).runUntilIdle();
  history->view()->layoutIfNeeded();
  std::printf("library: history, All Tracks (%zu track(s)):", history->historyTracks.size());
  for (const auto& section : history->sections()) std::printf(" [%s]", libraryTitleOf(section).c_str());
  std::printf("\n");
  printViewTree(history->mainTable);
  snapshotScreen("history-all-tracks", nc);
  // The result is taken while the tracks are still on show, before the pop. It rests on the tracks
  // alone: an empty Recent tab does not fail the step. The pop to the root follows for either
  // result.
  const bool ok = !history->historyTracks.empty();
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();
  if (!ok) std::printf("library: the service recorded no track played\n");
  return ok;
}

}  // namespace melvo::demo
