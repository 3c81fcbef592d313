// Where the library list screen puts its content when an opener pushes it on the library tab with
// the navigation bar shown: the bar lies over the top of the screen's view, so the search field,
// the first row, the tab strip and the empty states' messages must start below it, not under it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "below_bars_checks.h"
#include "library_list_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "shell/search_field.h"
#include "shell/segment_tabs.h"

namespace melvo::test {
namespace {

struct PlacementCase {
  const char* name;
  int viewType;
  std::vector<std::string> songs;   // in the library
  std::vector<std::string> albums;  // in the library
  bool empty;                       // the empty state shows instead of the list
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }


// The first label under `view` (depth first).
std::shared_ptr<platform::Label> firstLabelUnder(const platform::ViewPtr& view) {
  if (!view) return nullptr;
  if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) return label;
  for (const auto& sub : view->subviews()) {
    if (auto label = firstLabelUnder(sub)) return label;
  }
  return nullptr;
}

class LibraryListPlacementTest : public LibraryListTest, public ::testing::WithParamInterface<PlacementCase> {
 protected:
  // Pushed on the library tab, as an opener does; the tab hides the bar, the list shows it.
  void pushList(int viewType) {
    openLibrary();
    list = MyLibraryListVC::create(viewType);
    nc->push(list, false);
    world().runUntilIdle();
    nc->view()->layoutIfNeeded();
    list->view()->layoutIfNeeded();
    world().runUntilIdle();
    layOut();
  }
  platform::Rect rowInWindow(const platform::IndexPath& path) const {
    auto& table = *list->mainTable;
    return table.convertRectTo(table.rectForRow(path), nullptr);
  }
  platform::CGFloat barBottom() { return shownBarBottom(*nc); }
  void expectBelow(const char* what, const platform::Rect& rect, platform::CGFloat top) {
    test::expectBelow(what, rect, top, window->bounds().height());
  }
};

TEST_P(LibraryListPlacementTest, TheFirstContentLiesBelowTheNavigationBar) {
  const auto& c = GetParam();
  if (!c.songs.empty()) addSongs(c.songs);
  if (!c.albums.empty()) {
    Value albums = Value::array();
    for (std::size_t i = 0; i < c.albums.size(); ++i) albums.push_back(albumItem("al" + std::to_string(i), c.albums[i]));
    MyLibraryManager::sharedManager().addAlbumOnly(albums);
    MyLibraryManager::sharedManager().flush();
    world().runUntilIdle();
  }
  pushList(c.viewType);
  ASSERT_EQ(nc->topViewController(), list);
  ASSERT_TRUE(list->mainTable);
  const platform::CGFloat bar = barBottom();
  ASSERT_GT(bar, 44);

  platform::CGFloat top = bar;
  if (list->sortTabs) {
    const auto strip = inWindow(*list->sortTabs);
    expectBelow("tab strip", strip, bar);
    top = strip.maxY();
  }
  ASSERT_EQ(list->emptyStateShowing(), c.empty);
  if (c.empty) {
    auto& empty = *list->emptyState;
    // The list-making variants show the message as their table's header, the downloads one a
    // message by itself.
    platform::ViewPtr message = empty.table ? empty.table->tableHeaderView() : empty.basicMessage;
    auto label = firstLabelUnder(message);
    ASSERT_TRUE(label);
    ASSERT_FALSE(label->attributedText().string().empty());
    expectBelow("empty state message", inWindow(*label), top);
    return;
  }
  ASSERT_TRUE(list->searchBar);
  const auto field = inWindow(*list->searchBar);
  expectBelow("search field", field, top);
  ASSERT_GT(list->numberOfSections(*list->mainTable), 0);
  ASSERT_GT(list->numberOfRows(*list->mainTable, 0), 0);
  expectBelow("first row", rowInWindow(platform::IndexPath::forRow(0, 0)), field.maxY());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LibraryListPlacementTest,
    ::testing::Values(PlacementCase{"EmptySongs", MyLibraryListVC::kSongs, {}, {}, true},
                      PlacementCase{"EmptyArtists", MyLibraryListVC::kArtists, {}, {}, true},
                      PlacementCase{"EmptyPlaylists", MyLibraryListVC::kPlaylists, {}, {}, true},
                      PlacementCase{"EmptyDownloads", MyLibraryListVC::kDownloads, {}, {}, true},
                      PlacementCase{"Songs", MyLibraryListVC::kSongs, {"Alder", "Birch", "Cedar"}, {}, false},
                      PlacementCase{"Albums", MyLibraryListVC::kAlbums, {}, {"Echo", "Delta"}, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Back from a page pushed over it (whose screen hides and shows the bar as it comes and goes),
// the list still starts below the bar.
TEST_F(LibraryListPlacementTest, BackFromAPushedPageTheListStillStartsBelowTheBar) {
  addSongs({"Alder", "Birch"});
  pushList(MyLibraryListVC::kSongs);
  auto page = MyLibraryListVC::create(MyLibraryListVC::kArtists);
  nc->push(page, false);
  world().runUntilIdle();
  nc->pop(false);
  world().runUntilIdle();
  nc->view()->layoutIfNeeded();
  world().runUntilIdle();
  ASSERT_EQ(nc->topViewController(), list);
  const auto field = inWindow(*list->searchBar);
  expectBelow("search field", field, barBottom());
  expectBelow("first row", rowInWindow(platform::IndexPath::forRow(0, 0)), field.maxY());
}

// A filter that finds nothing shows its message under the search field, which stays in reach.
TEST_F(LibraryListPlacementTest, TheNoResultsMessageLiesBelowTheSearchField) {
  addSongs({"Alder", "Birch"});
  pushList(MyLibraryListVC::kSongs);
  ASSERT_TRUE(list->searchBar);
  list->searchBar->typeText("Zzq");
  world().runUntilIdle();
  list->view()->layoutIfNeeded();
  ASSERT_TRUE(list->emptySearch);
  ASSERT_FALSE(list->emptySearch->isHidden());
  const auto field = inWindow(*list->searchBar);
  expectBelow("search field", field, barBottom());
  expectBelow("no results message", inWindow(*list->emptySearch), field.maxY());
}

}  // namespace
}  // namespace melvo::test
