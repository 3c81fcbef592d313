#pragma once
// The general grid against the local service: the production composition on a 375-point-wide
// screen, one navigation stack the grids are pushed on, the request dictionaries of the sample
// catalogue's grids, and readers of what the grid shows.
#include <memory>
#include <string>
#include <vector>

#include "detail/detail_fixture.h"
#include "modules/general_grid_vc.h"
#include "modules/vertical_feed.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/screen.h"

namespace melvo::test {

// The menu grid: tags Songs / Albums / Playlists over "grid.getMenuItems", searchable.
inline Value menuGridData() {
  return Value::parse(R"({"id":"menu-new-music","type":"menu","title":"New Music","source":"grid.getMenuItems",
      "scroll_type":"SS_BASIC","default_size":6,
      "tags":[{"name":"Songs","type_param_value":"song","source_view":"CELLS_STANDARD"},
              {"name":"Albums","type_param_value":"album","source_view":"SS_BASIC"},
              {"name":"Playlists","type_param_value":"playlist","source_view":"SS_BASIC"}],
      "search_api":"grid.search","search_param":{"scope":"new_music"}})");
}

// A plain grid: no tags, no search, "grid.getMenuItems" six a page.
inline Value plainGridData(const char* layout = "SS_BASIC") {
  Value data = Value::parse(R"({"title":"Everything","source":"grid.getMenuItems","default_size":6})");
  data["scroll_type"] = layout;
  return data;
}

class GridTest : public DetailTest {
 protected:
  void SetUp() override {
    platform::Screen::main().setBounds(375, 812);
    DetailTest::SetUp();
  }

  // The grid over the feed, pushed on the stack and shown; its first page not awaited.
  std::shared_ptr<GeneralGridVC> push(const std::shared_ptr<VerticalFeed>& feed) {
    auto grid = GeneralGridVC::create(feed);
    nc->push(grid, false);
    grid->view()->layoutIfNeeded();
    world().runUntilIdle();
    return grid;
  }
  std::shared_ptr<GeneralGridVC> push(const Value& data) { return push(VerticalFeed::make(&data)); }

  // Waits until the grid's feed has its answer, then lays the grid out.
  bool answered(const std::shared_ptr<GeneralGridVC>& grid) {
    const bool ok = waitFor([&] { return !grid->feed->apiInProgress; });
    layout(grid);
    return ok;
  }
  void layout(const std::shared_ptr<GeneralGridVC>& grid) {
    world().runUntilIdle();
    grid->view()->layoutIfNeeded();
    if (grid->gridView) grid->gridView->layoutIfNeeded();
    world().runUntilIdle();
  }

  // The ids of the items the grid shows, in order.
  static std::vector<std::string> shownIds(const GeneralGridVC& grid) {
    std::vector<std::string> ids;
    for (const auto& item : grid.feed->cellsData) ids.push_back(item->id);
    return ids;
  }
  // What the service was asked for a method, one parameter of each request.
  std::vector<std::string> asked(const std::string& method, const std::string& param) const {
    std::vector<std::string> out;
    for (const auto& request : service.requestsFor(method)) out.push_back(request.param(param).value_or("-"));
    return out;
  }
};

}  // namespace melvo::test
