// The general grid screen against the local service, on a 375-point-wide phone: its geometry by
// layout, paging and the end of content, tags, search, long presses, failures, the redraw of
// single items, and the analytics events it records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/app_alert.h"
#include "dialogs/empty_error_state.h"
#include "grid_fixture.h"
#include "library/download_manager.h"
#include "modules/base_module_cell.h"
#include "modules/basic_cell.h"
#include "platform/ui/constraint.h"
#include "playback/bookmark_manager.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/stack_view.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;
namespace pf = platform;

class GeneralGridTest : public GridTest {
 protected:
  // Empties the data of every cell on screen, so the ones redrawn afterwards are told apart.
  static void forgetCells(GeneralGridVC& grid) {
    for (const auto& cell : grid.gridView->visibleCells()) {
      if (auto item = std::dynamic_pointer_cast<BaseModuleCell>(cell)) item->data = nullptr;
    }
  }
  // The positions of the cells on screen that hold an item again.
  static std::vector<long> redrawn(GeneralGridVC& grid) {
    grid.gridView->layoutIfNeeded();
    std::vector<long> rows;
    for (const auto& path : grid.gridView->indexPathsForVisibleItems()) {
      auto cell = std::dynamic_pointer_cast<BaseModuleCell>(grid.gridView->cellForItem(path));
      if (cell && cell->data) rows.push_back(path.item());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Types into the grid's search bar and lets the 0.3 s pause pass.
  void type(GeneralGridVC& grid, const std::string& text) {
    grid.searchView->textDidChange(*grid.searchView->searchBar, text);
    world().advance(0.3);
    world().runUntilIdle();
  }
  // Scrolls to the top, then down to the end: the last item comes into view again.
  void scrollToEnd(GeneralGridVC& grid) {
    auto& cv = *grid.gridView;
    cv.layoutIfNeeded();
    cv.setContentOffset({cv.contentOffset().x, -cv.contentInset().top});
    cv.layoutIfNeeded();
    const pf::CGFloat bottom = cv.contentSize().height + cv.contentInset().bottom - cv.bounds().height();
    cv.setContentOffset({cv.contentOffset().x, std::max<pf::CGFloat>(bottom, 0)});
    cv.layoutIfNeeded();
    world().runUntilIdle();
  }
  // The events of that name, their details parsed.
  std::vector<Value> eventsNamed(const std::string& name) {
    std::vector<Value> out;
    for (const auto& e : events()) {
      if (e == name) out.push_back(Value::object());
      if (e.rfind(name + "|", 0) == 0) out.push_back(Value::parse(e.substr(name.size() + 1)));
    }
    return out;
  }
  std::shared_ptr<GeneralGridVC> shownGrid(const Value& data) {
    auto grid = push(data);
    EXPECT_TRUE(answered(grid));
    return grid;
  }
};

TEST_F(GeneralGridTest, GeometryByLayout) {
  struct Case {
    const char* layout;
    pf::Size cell;
    pf::CGFloat lineSpacing;
    pf::CGFloat itemSpacing;
    const char* reuseId;
  };
  const Case cases[] = {
      {"SS_BASIC", {150.5f, 0}, 20, 20, "GC_Basic"},
      {"CELLS_STANDARD", {321, 45}, 8, 0, "GC_Standard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    auto grid = shownGrid(plainGridData(c.layout));
    EXPECT_EQ(grid->gridView->contentInset(), pf::EdgeInsets(27, 27, 27, 27));
    EXPECT_EQ(grid->gridView->contentOffset().x, -27) << "the first column 27 points in";
    EXPECT_EQ(grid->cellSize.width, c.cell.width);
    if (c.cell.height > 0) {
      EXPECT_EQ(grid->cellSize.height, c.cell.height);
    } else {
      EXPECT_EQ(grid->cellSize.height, BasicCell::height(CellType::basic(CellType::Content::all), 150.5f));
    }
    EXPECT_EQ(grid->verticalItemSpacing, c.lineSpacing);
    EXPECT_EQ(grid->horizontalItemSpacing, c.itemSpacing);
    EXPECT_EQ(grid->cellId, c.reuseId);
    // Where the first items land.
    const auto first = grid->gridView->layoutAttributesForItem(pf::IndexPath::forItem(0, 0));
    const auto second = grid->gridView->layoutAttributesForItem(pf::IndexPath::forItem(1, 0));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->frame.size, grid->cellSize);
    if (c.itemSpacing > 0) {
      EXPECT_EQ(second->frame.minX() - first->frame.maxX(), c.itemSpacing);
    } else {
      EXPECT_EQ(second->frame.minY() - first->frame.maxY(), c.lineSpacing);
    }
    auto cell = grid->gridView->cellForItem(pf::IndexPath::forItem(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_STREQ(cell->className(), c.cell.height > 0 ? "MultipleItemCell" : "BasicCell");
    nc->popToRoot(false);
    settle();
  }
}

TEST_F(GeneralGridTest, PagingEndsAtContentOverAndNeverAsksTwice) {
  // Page 2 held: the end of the list shows again while it is on its way.
  service.script("grid.getMenuItems",
                 ScriptedReply::json(Value::parse(R"({"status":"success","data":[{"id":"a1","type":"album"},
                     {"id":"a2","type":"album"},{"id":"a3","type":"album"},{"id":"a4","type":"album"}]})")));
  service.script("grid.getMenuItems",
                 ScriptedReply::json(Value::parse(R"({"status":"success","data":[{"id":"a5","type":"album"}],
                     "last_page":true})"))
                     .holdUntil("p2"));
  auto grid = push(plainGridData());
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("grid.getMenuItems").size() == 2; }));
  auto footerSize = [&] {
    auto& layout = *grid->gridView->collectionViewLayout();
    return grid->referenceSizeForFooterInSection(*grid->gridView, layout, 0)->height;
  };
  EXPECT_EQ(footerSize(), 40);
  const auto last = pf::IndexPath::forItem(3, 0);
  auto cell = grid->gridView->cellForItem(last);
  ASSERT_TRUE(cell);
  grid->willDisplayCell(*grid->gridView, *cell, last);
  grid->willDisplayCell(*grid->gridView, *cell, last);
  EXPECT_EQ(asked("grid.getMenuItems", "p"), (std::vector<std::string>{"1", "2"})) << "page 2 asked once";
  world().advance(1.0);  // the same event in the same second is stored once
  service.release("p2");
  ASSERT_TRUE(answered(grid));
  EXPECT_EQ(shownIds(*grid), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"}));
  EXPECT_EQ(grid->gridView->numberOfItems(0), 5);
  EXPECT_EQ(footerSize(), 0.01f);
  scrollToEnd(*grid);
  settle();
  EXPECT_EQ(service.requestsFor("grid.getMenuItems").size(), 2u) << "nothing after the last page";
  // Every page's reply is recorded with the first page's detail.
  const auto replies = eventsNamed("iphone:success");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1], replies[0]);
  EXPECT_EQ(replies[1]["bot_src"]["contextId"], "grid.getMenuItems");
}

// Every page's reply event carries the method that answered it, as the grid switches between its
// list and its search and back.
TEST_F(GeneralGridTest, EachReplyEventNamesTheMethodThatAnswered) {
  auto grid = shownGrid(menuGridData());
  struct Step {
    const char* typed;
    const char* contextId;
  };
  const Step steps[] = {{"light", "grid.search"}, {"", "grid.getMenuItems"}, {"dark", "grid.search"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    type(*grid, step.typed);
    ASSERT_TRUE(answered(grid));
    const auto replies = eventsNamed("iphone:success");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back()["bot_src"]["context"], "grid");
    EXPECT_EQ(replies.back()["bot_src"]["contextId"], step.contextId);
  }
  // A failure of the method that answered before is recorded as one.
  service.script("grid.search", ScriptedReply::json(Value::parse(R"({"status":"failure","message":"Gone"})")));
  type(*grid, "darker");
  ASSERT_TRUE(answered(grid));
  const auto failures = eventsNamed("iphone:failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]["bot_src"]["contextId"], "grid.search");
}

TEST_F(GeneralGridTest, TagsKeepTheirPages) {
  auto grid = shownGrid(menuGridData());
  ASSERT_TRUE(grid->tagsView);
  EXPECT_EQ(grid->stackView->arrangedSubviews().front(), grid->tagsView) << "the strip above search and grid";
  EXPECT_EQ(grid->tagsView->frame().minY(), 0);
  EXPECT_EQ(grid->searchView->frame().minY(), grid->tagsView->frame().maxY());
  EXPECT_EQ(grid->gridView->frame().minY(), grid->searchView->frame().maxY());
  EXPECT_EQ(grid->cellId, "GC_Standard") << "Songs as rows";
  const auto songs = shownIds(*grid);
  EXPECT_EQ(asked("grid.getMenuItems", "type").front(), "song");

  // Albums: a new tag fetches its first page, as tiles.
  const std::size_t before = service.requestsFor("grid.getMenuItems").size();
  grid->tagsView->didSelectItem(*grid->tagsView, pf::IndexPath::forItem(1, 0));
  ASSERT_TRUE(answered(grid));
  const auto requests = service.requestsFor("grid.getMenuItems");
  ASSERT_GT(requests.size(), before);
  EXPECT_EQ(requests[before].param("type"), "album");
  EXPECT_EQ(requests[before].param("p"), "1");
  EXPECT_EQ(grid->cellId, "GC_Basic");
  EXPECT_EQ(grid->gridView->contentOffset().x, -27) << "still 27 points in";
  for (const auto& item : grid->feed->cellsData) EXPECT_EQ(item->type, ContentType::album);

  // Back to Songs: the saved list, without a request.
  const std::size_t afterAlbums = service.requestsFor("grid.getMenuItems").size();
  grid->tagsView->didSelectItem(*grid->tagsView, pf::IndexPath::forItem(0, 0));
  layout(grid);
  settle();
  EXPECT_EQ(service.requestsFor("grid.getMenuItems").size(), afterAlbums);
  EXPECT_EQ(shownIds(*grid), songs);
  EXPECT_EQ(grid->gridView->numberOfItems(0), static_cast<long>(songs.size()));
  EXPECT_EQ(grid->cellId, "GC_Standard");
}

TEST_F(GeneralGridTest, ATagSwitchWhileAPageIsOutKeepsPaging) {
  // Pages longer than the screen, so that only a scroll to the end asks for the next one.
  auto ids = [](const char* prefix, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
  };
  auto page = [&](const char* type, const char* prefix, int count, bool last) {
    Value data = Value::array();
    for (const auto& id : ids(prefix, count)) data.push_back({{"id", id}, {"type", type}});
    Value reply = {{"status", "success"}, {"data", data}};
    if (last) reply["last_page"] = true;
    return ScriptedReply::json(reply);
  };
  // In the order asked: Songs 1, Albums 1, Songs 2 (held), Albums 2.
  service.script("grid.getMenuItems", page("song", "s", 30, false));
  service.script("grid.getMenuItems", page("album", "a", 30, false));
  service.script("grid.getMenuItems", page("song", "t", 2, true).holdUntil("songs2"));
  service.script("grid.getMenuItems", page("album", "b", 1, true));
  std::shared_ptr<GeneralGridVC> grid;
  auto selectTag = [&](long index) {
    grid->tagsView->didSelectItem(*grid->tagsView, pf::IndexPath::forItem(index, 0));
    layout(grid);
  };
  grid = shownGrid(menuGridData());
  ASSERT_TRUE(grid->tagsView);
  selectTag(1);
  ASSERT_TRUE(answered(grid));
  selectTag(0);
  EXPECT_EQ(shownIds(*grid), ids("s", 30));

  // Songs page 2 is out when Albums comes back with its saved page.
  scrollToEnd(*grid);
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("grid.getMenuItems").size() == 3; }));
  selectTag(1);
  EXPECT_EQ(shownIds(*grid), ids("a", 30));
  scrollToEnd(*grid);
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("grid.getMenuItems").size() == 4; }))
      << "Albums page 2 never asked for";
  EXPECT_EQ(asked("grid.getMenuItems", "type").back(), "album");
  EXPECT_EQ(asked("grid.getMenuItems", "p").back(), "2");
  ASSERT_TRUE(answered(grid));
  auto albums = ids("a", 30);
  albums.push_back("b1");
  EXPECT_EQ(shownIds(*grid), albums);

  // The songs page of the tag left arrives late: it joins no list and changes nothing.
  service.release("songs2");
  settle();
  EXPECT_EQ(shownIds(*grid), albums);
  EXPECT_FALSE(grid->feed->apiInProgress);
  selectTag(0);
  EXPECT_EQ(shownIds(*grid), ids("s", 30));
}

TEST_F(GeneralGridTest, SearchSwitchesToTilesAndBack) {
  auto grid = shownGrid(menuGridData());
  ASSERT_FALSE(grid->searchView->isHidden());
  type(*grid, "light");
  ASSERT_TRUE(answered(grid));
  EXPECT_EQ(grid->cellId, "GC_Basic") << "search results as basic(all) tiles";
  ASSERT_EQ(service.requestsFor("grid.search").size(), 1u);
  EXPECT_EQ(service.requestsFor("grid.search")[0].param("query"), "light");
  EXPECT_EQ(service.requestsFor("grid.search")[0].param("params"), R"({"scope":"new_music"})");
  EXPECT_EQ(service.requestsFor("grid.search")[0].param("type"), "song") << "the focused tag's type";
  EXPECT_FALSE(shownIds(*grid).empty());

  // Under the Albums filter the same words find the album, not the song "Small Lights".
  grid->tagsView->didSelectItem(*grid->tagsView, pf::IndexPath::forItem(1, 0));
  type(*grid, "small light");
  ASSERT_TRUE(answered(grid));
  EXPECT_EQ(service.requestsFor("grid.search").back().param("type"), "album");
  ASSERT_FALSE(grid->feed->cellsData.empty());
  for (const auto& cell : grid->feed->cellsData) EXPECT_EQ(cell->type, ContentType::album) << cell->id;
  grid->tagsView->didSelectItem(*grid->tagsView, pf::IndexPath::forItem(0, 0));
  EXPECT_TRUE(grid->searchView->emptyContainerView->isHidden());

  type(*grid, "zzzz");
  ASSERT_TRUE(answered(grid));
  EXPECT_TRUE(grid->feed->cellsData.empty());
  EXPECT_FALSE(grid->searchView->emptyContainerView->isHidden()) << "no results: the empty view";
  EXPECT_EQ(grid->searchView->emptyView->titleLabel->text(), "Looking for zzzz?");

  type(*grid, "");
  ASSERT_TRUE(answered(grid));
  EXPECT_TRUE(grid->searchView->emptyContainerView->isHidden());
  EXPECT_EQ(grid->cellId, "GC_Standard") << "the focused tag's layout again";
  EXPECT_FALSE(shownIds(*grid).empty());
  EXPECT_EQ(service.requestsFor("grid.getMenuItems").back().param("type"), "song");
}

TEST_F(GeneralGridTest, GridOnlyWithoutTagsAndSearch) {
  auto grid = shownGrid(plainGridData());
  EXPECT_EQ(grid->tagsView, nullptr);
  EXPECT_TRUE(grid->searchView->isHidden());
  EXPECT_EQ(grid->title(), "Everything");
  EXPECT_EQ(grid->viewType(), 25);
  EXPECT_EQ(grid->bottomConstraint->constant(), -48) << "clear of the mini player";
}

TEST_F(GeneralGridTest, LongPressOnMenusAndCategoriesDoesNothing) {
  service.script("grid.tiles", ScriptedReply::json(Value::parse(R"({"status":"success","last_page":true,"data":[
      {"id":"m1","type":"menu","title":"Menu"},{"id":"c1","type":"category","title":"Category"},
      {"id":"2260001","type":"album","title":"Harbour of Small Lights","more_info":{}}]})")));
  auto grid = shownGrid(Value::parse(R"({"title":"Tiles","source":"grid.tiles"})"));
  ASSERT_EQ(grid->feed->cellsData.size(), 3u);
  auto centre = [&](long item) {
    auto cell = grid->gridView->cellForItem(pf::IndexPath::forItem(item, 0));
    const auto b = cell->bounds();
    return cell->convertPointTo({b.width() / 2, b.height() / 2}, nullptr);
  };
  auto presented = [&]() -> pf::ViewControllerPtr {
    world().advance(1);
    world().runUntilIdle();
    auto over = grid->presentedViewController();
    return over ? over : nc->presentedViewController();
  };
  for (long item : {0L, 1L}) {
    test::longPress(*window, centre(item), std::chrono::milliseconds(600));
    EXPECT_EQ(presented(), nullptr) << "nothing over the grid for item " << item;
  }
  EXPECT_TRUE(eventsNamed(GeneralGridVC::kLongPressEvent).empty());
  test::longPress(*window, centre(2), std::chrono::milliseconds(600));
  auto sheet = presented();
  ASSERT_NE(sheet, nullptr) << "the album's options sheet";
  EXPECT_STREQ(sheet->className(), "ModalVC");
  const auto pressed = eventsNamed(GeneralGridVC::kLongPressEvent);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0]["bot_src"]["entity_id"], "2260001");
}

TEST_F(GeneralGridTest, AFailedFirstPageOffersRetryALaterOneAToast) {
  service.script("grid.getMenuItems", ScriptedReply::json(Value::parse(R"({"status":"failure","message":"Busy now"})")));
  auto grid = shownGrid(plainGridData());
  auto error = std::dynamic_pointer_cast<EmptyErrorState>(grid->errorState);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isHidden());
  EXPECT_EQ(error->message, "Busy now");
  EXPECT_EQ(error->buttonLabel, "Retry");
  ASSERT_TRUE(error->button);
  test::tap(*error->button);
  // The first page again, then the second as its last item shows.
  ASSERT_TRUE(waitFor([&] { return grid->feed->cellsData.size() == 12; }));
  layout(grid);
  EXPECT_TRUE(error->isHidden());
  EXPECT_EQ(asked("grid.getMenuItems", "p"), (std::vector<std::string>{"1", "1", "2"}));

  // Page 3 fails: the items stay, a toast says why, and the end asks for page 3 again.
  service.script("grid.getMenuItems", ScriptedReply::json(Value::parse(R"({"status":"failure","message":"Slow down"})")));
  scrollToEnd(*grid);
  ASSERT_TRUE(answered(grid));
  EXPECT_EQ(grid->feed->cellsData.size(), 12u);
  ASSERT_TRUE(AppAlert::getSingleton().simpleAlertLabel);
  EXPECT_EQ(AppAlert::getSingleton().simpleAlertLabel->text(), "Slow down");
  EXPECT_TRUE(error->isHidden());
  scrollToEnd(*grid);
  ASSERT_TRUE(answered(grid));
  EXPECT_EQ(asked("grid.getMenuItems", "p"), (std::vector<std::string>{"1", "1", "2", "3", "3"}));
  EXPECT_EQ(grid->feed->cellsData.size(), 15u);
  EXPECT_EQ(eventsNamed(GeneralGridVC::kFailureEvent).size(), 2u);
}

TEST_F(GeneralGridTest, NowPlayingAndDownloadsRedrawOnlyTheirItems) {
  // The catalogue's songs as rows, every page of them on screen.
  auto grid = shownGrid(Value::parse(R"({"title":"Songs","source":"grid.getMenuItems",
      "tags":[{"name":"Songs","type_param_value":"song","source_view":"CELLS_STANDARD"}]})"));
  ASSERT_TRUE(waitFor([&] { return grid->feed->status.kind() == ResponseStatus::Case::contentOver; }));
  layout(grid);
  const auto ids = shownIds(*grid);
  ASSERT_EQ(ids.size(), 8u);
  ASSERT_EQ(grid->gridView->indexPathsForVisibleItems().size(), 8u);
  // One song of the grid plays (alone in the queue, so a failing stream has nowhere to go);
  // the player's notice can reach the screen after the loop first goes idle. Autoplay is off:
  // with it, the failed song hands over to the autoplay preview whenever that reply comes (late
  // on a loaded machine), and the preview's first song, one of the grid's, redraws as well.
  Settings::singleton().setIsAutoPlay(false);
  auto playAlone = [&](const std::string& id) {
    PlayerLogic::singleton().replaceQueue(Value::array({catalogueSong(id)}));
    PlayerLogic::singleton().setNowPlaying(0);
    EXPECT_TRUE(world().runUntil([&] { return grid->feed->currentPlayingId == id; }, std::chrono::seconds(10)));
    world().runUntilIdle();
  };
  playAlone(ids[0]);
  forgetCells(*grid);
  playAlone(ids[3]);
  EXPECT_EQ(redrawn(*grid), (std::vector<long>{0, 3})) << "the one that played and the one playing";

  struct Case {
    const char* name;
    const char* notification;
    Value userInfo;
    std::vector<long> rows;
  };
  const Case cases[] = {
      {"download by songid", DownloadManager::kStatusChangeNotification, Value{{"songid", ids[4]}, {"id", ids[1]}}, {4}},
      {"deleted by id", DownloadManager::kSongDeletedNotification, Value{{"id", ids[2]}}, {2}},
      {"bookmark", BookmarkManager::kUpdateMediaUINotification, Value{{"id", ids[5]}}, {5}},
      {"no id", DownloadManager::kStatusChangeNotification, Value{{"status", "done"}}, {}},
      {"unknown id", BookmarkManager::kUpdateMediaUINotification, Value{{"id", "nobody"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forgetCells(*grid);
    world().notifications().post(c.notification, nullptr, c.userInfo);
    world().runUntilIdle();
    EXPECT_EQ(redrawn(*grid), c.rows);
  }
}

TEST_F(GeneralGridTest, EventsNamesAndKeys) {
  service.script("podcast.getCategory", ScriptedReply::json(Value::parse(R"({"status":"failure","message":"Gone"})")));
  const Value categoryData = Value::parse(R"({"id":"8800001","title":"Conversation"})");
  auto category = push(std::shared_ptr<VerticalFeed>(VerticalFeed::make<CategoryApi>(&categoryData)));
  ASSERT_TRUE(answered(category));
  const auto failures = eventsNamed("iphone:failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]["bot_src"]["context"], "podcast");
  EXPECT_EQ(failures[0]["bot_src"]["contextId"], "podcast.getCategory");
  // No tag event on a feed without tags; no event for an index past the items.
  category->handleEvent(GeneralGridVC::Event::tagClickedAt(0));
  category->handleEvent(GeneralGridVC::Event::cellClickedAt(pf::IndexPath::forItem(9, 0)));
  EXPECT_TRUE(eventsNamed("iphone:click;").empty());
  nc->popToRoot(false);
  settle();

  auto grid = shownGrid(menuGridData());
  EXPECT_EQ(eventsNamed("iphone:success").back()["bot_src"]["context"], "grid");
  grid->tagsView->didSelectItem(*grid->tagsView, pf::IndexPath::forItem(2, 0));
  ASSERT_TRUE(answered(grid));
  const auto tagClicks = eventsNamed("iphone:click;");
  ASSERT_EQ(tagClicks.size(), 1u);
  EXPECT_EQ(tagClicks[0]["bot_src"]["entity_type"], "tag_button");
  EXPECT_EQ(tagClicks[0]["bot_src"]["entity_id"], "Playlists");

  type(*grid, "");  // an empty text is reported too
  ASSERT_TRUE(answered(grid));
  const auto typed = eventsNamed("iphone:get_autocomplete");
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0]["query"], "");

  // A tap records the item and the focused tag; the search text is there, empty.
  grid->handleEvent(GeneralGridVC::Event::cellClickedAt(pf::IndexPath::forItem(1, 0)));
  const auto clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1]["tag_selected"], "Playlists");
  EXPECT_EQ(clicks[1]["query"], "");
  EXPECT_EQ(clicks[1]["bot_src"]["entity_id"], grid->feed->cellsData[1]->id);
  EXPECT_FALSE(eventsNamed("iphone:view;").empty());
}

TEST_F(GeneralGridTest, ALanguageChangeRefetchesAtTheNextAppearance) {
  auto grid = shownGrid(plainGridData());
  auto next = std::make_shared<MelvoVC_n>();
  nc->push(next, false);
  world().runUntilIdle();
  world().notifications().post(LocalDataProtocol::kLanguageChangeNotification);
  world().runUntilIdle();
  EXPECT_TRUE(grid->cookiesUpdated);
  settle();
  EXPECT_EQ(asked("grid.getMenuItems", "p"), (std::vector<std::string>{"1", "2"})) << "not at once";
  nc->pop(false);
  ASSERT_TRUE(answered(grid));
  EXPECT_FALSE(grid->cookiesUpdated);
  EXPECT_EQ(asked("grid.getMenuItems", "p").at(2), "1");
}

TEST_F(GeneralGridTest, ADeepLinkTopSourceIsKept) {
  auto grid = shownGrid(plainGridData());
  const ModuleCell& item = *grid->feed->cellsData[0];
  grid->addTopSource(item);
  EXPECT_EQ(grid->getTopSourceDict()["top_src"]["entity_id"], item.id) << "built from the item";
  grid->topSrcDataDeepLink = Value{{"top_src", {{"screen_name", "deeplink"}}}};
  grid->addTopSource(item);
  EXPECT_EQ(grid->getTopSourceDict()["top_src"]["screen_name"], "deeplink");
}

}  // namespace
}  // namespace melvo::test
