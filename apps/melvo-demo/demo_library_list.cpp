// The demo's library list step: no control opens the list screen, so the step pushes it with its
// ViewType on the library tab, as an opener would. The songs list (its sections and index, or
// its empty state with suggestions), a filter typed into its search field, then the artists
// list, whose empty state suggests the service's top artists.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "foundation/value_guards.h"
#include "library_ui/library_empty_state.h"
#include "library_ui/my_library_list_vc.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "shell/search_field.h"

namespace melvo::demo {

namespace {

// Pushes the same list screen twice with different view types, songs and then artists, and prints
// whichever form each takes: rows or an empty state with suggestions. pushLibraryList returns a
// screen already laid out, so the print helpers and the snapshot can read it at once. Each list is
// popped before the step goes on, which puts both directly on the library tab's root. Only the
// artists list decides the result once the songs list has a table; what the songs list holds is
// printed but not judged.
std::shared_ptr<MyLibraryListVC> pushLibraryList(platform::World& world, const std::shared_ptr<platform::NavigationController>& nc,
                                                 int viewType) {
  auto list = MyLibraryListVC::create(viewType);
  nc->push(list, false);
  drivenLoop(world).runUntilIdle();
  list->view()->layoutIfNeeded();
  if (list->mainTable) list->mainTable->layoutIfNeeded();
  return list;
}

// Rows are read through the list's own data source methods and recordAt, not from the table's
// cells, so rows scrolled out of view are printed too. The table must exist, as it is dereferenced
// first.
void printListRows(MyLibraryListVC& list) {
  auto& table = *list.mainTable;
  std::printf("library list: \"%s\", index:", list.title().c_str());
  for (const auto& title : table.sectionIndexTitles()) std::printf(" %s", title.c_str());
  std::printf("\n");
  for (long s = 0; s < list.numberOfSections(table); ++s) {
    std::printf("  section %ld:", s);
    for (long r = 0; r < list.numberOfRows(table, s); ++r) {
      const Value record = list.recordAt(platform::IndexPath::forRow(r, s));
      // A row whose record is empty still counts as a row of its section and is printed as "(empty
      // row)", which keeps the printed positions in step with the table's.
      std::printf(" %s;", record.empty() ? "(empty row)" : Util::checkAndReturnString(Util::get(record, "title")).c_str());
    }
    std::printf("\n");
  }
}

// Data that is not an array is reported as 0 suggestions and never iterated. A suggestion lacking
// one of the three keys prints an empty column in its place.
void printSuggestions(const LibraryEmptyState& empty) {
  std::printf("library list: empty state with %zu suggestion(s)\n", empty.data.is_array() ? empty.data.size() : 0);
  if (!empty.data.is_array()) return;
  for (const auto& item : empty.data) {
    std::printf("  %s | %s | %s\n", item.value("title", "").c_str(), item.value("meta", "").c_str(),
                item.value("extra", "").c_str());
  }
}

}  // namespace

bool libraryListStep(platform::World& world) {
  auto& app = MelvoSDKDelegate::doorway();
  auto nc = app.getLibraryNavigationController();
  if (!nc) {
    std::printf("library list: the application has no library tab\n");
    return false;
  }
  showInWindow(nc);
  app.setCurrentTab(RootTabLibrary);
  app.setCurrentNC(nc);

  auto songs = pushLibraryList(world, nc, MyLibraryListVC::kSongs);
  if (!songs->mainTable) {
    std::printf("library list: the songs list made no table\n");
    return false;
  }
  if (songs->emptyStateShowing()) {
    printSuggestions(*songs->emptyState);
  } else {
    printListRows(*songs);
    // The title comes from originalData, the list's records before any filter. An empty list gives
    // an empty string, which skips the filter part below.
    const std::string first = songs->originalData.empty()
                                  ? std::string()
                                  : Util::checkAndReturnString(Util::get(songs->originalData[0], "title"));
    if (!first.empty() && songs->searchBar) {
      // At most the first three bytes of the title are typed: "Sunrise" gives "Sun", while a title
      // of two letters is typed whole. As the text starts a title in the list, the filter has at
      // least one record to find.
      songs->searchBar->typeText(first.substr(0, std::min<std::size_t>(3, first.size())));
      drivenLoop(world).runUntilIdle();
      std::printf("library list: filtered by \"%s\"\n", songs->searchBar->text().c_str());
      printListRows(*songs);
    }
  }
  printViewTree(songs->view());
  snapshotScreen("library-songs", nc);
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();

  auto artists = pushLibraryList(world, nc, MyLibraryListVC::kArtists);
  bool shown = false;
  if (artists->emptyStateShowing()) {
    auto empty = artists->emptyState;
    // An empty state without a spinner counts as finished. The suggestions are read only after
    // this wait, since data may still be on its way while the spinner turns.
    waitFor(world, "the suggestions' spinner to stop",
            [&] { return !empty->spinner || !empty->spinner->isAnimating(); });
    drivenLoop(world).runUntilIdle();
    // The layout has to come before the wait for pictures: that wait goes through the visible
    // cells, and with no cells laid out its loop would find nothing missing and end at once.
    if (empty->table) empty->table->layoutIfNeeded();
    // The artwork of the rows on show arrives over HTTP.
    waitFor(world, "the suggested artists' pictures", [&] {
      if (!empty->table) return true;
      for (const auto& cell : empty->table->visibleCells()) {
        auto card = std::dynamic_pointer_cast<BrowseCard>(cell);
        // One card without its picture keeps the wait going. Cells that are not a BrowseCard are
        // passed over and do not hold it up.
        if (card && !card->artistImage->image()) return false;
      }
      return true;
    });
    drivenLoop(world).runUntilIdle();
    printSuggestions(*empty);
    // An empty state passes only with at least one suggestion; an empty array fails the step. In
    // the other branch a list with rows passes by its total row count.
    shown = empty->data.is_array() && !empty->data.empty();
  } else {
    printListRows(*artists);
    shown = artists->dataProvider && artists->dataProvider->totalRowCount() > 0;
  }
  printViewTree(artists->view());
  snapshotScreen("library-artists", nc);
  nc->popToRoot(false);
  drivenLoop(world).runUntilIdle();
  if (!shown) std::printf("library list: the artists list showed neither artists nor suggestions\n");
  return shown;
}

}  // namespace melvo::demo
