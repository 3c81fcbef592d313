// The browse page through the production composition against the local service: the catalogue
// split into grid rows and "More Channels", the grid rows (geometry, tracking, badge, brand
// tiles, tap and long press), heights, the browse data notification and "browse.getAll"; and
// the grid pages' collection view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "dialogs/empty_state_view.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/section_types.h"
#include "feeds/browse_top3_cell.h"
#include "feeds/browse_vc.h"
#include "feeds/channel_grid_cell.h"
#include "feeds/grid_cv.h"
#include "feeds/grid_pages.h"
#include "feeds/radio_home.h"
#include "foundation/view_type.h"
#include "foundation_ui/view_extensions.h"
#include "platform/storage/user_defaults.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "shell/search_field.h"
#include "feeds/scroller_fixture.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/inline_tags.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/text_view.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/pull_to_refresh.h"
#include "shell/root_screens.h"
#include "support/under_bars.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Drives a real browse screen inside a navigation controller and a window, and judges it by its
// sections, its table cells, the requests the local service received and the events that were
// logged. Most tests hand over channels with deliver() or put sections in with setGroupData, while
// replies are scripted before the action that asks for them. Time is the test world's own clock,
// so a test moves it on or lets waiting work run before it looks at the result. Two further
// fixtures build on the first one: one adds a search field, the other goes online for the surprise
// queue.
constexpr const char* kGetAll = "browse.getAll";

// A channel record; `featured` sets more_info.is_featured, `subType` the kind ("brand" is the
// brand channel).
Value channel(const std::string& id, bool featured, const std::string& subType = "mood",
              const std::string& badge = "") {
  // is_featured is the text "true" or "false", not a bool, and the kind stands both at the top and
  // in more_info. An empty badge text means that the tile shows no badge.
  return Value{{"id", id},
               {"type", "channel"},
               {"title", "Channel " + id},
               {"sub_type", subType},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info", {{"is_featured", featured ? "true" : "false"}, {"sub_type", subType}, {"badge", badge}}}};
}

// Gives the ids in list order. Anything that is not an array gives an empty result, so a missing
// list compares as "no channels" instead of throwing.
std::vector<std::string> idsOf(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& c : list) out.push_back(Util::checkAndReturnString(Util::get(c, "id")));
  return out;
}

// One inner list for each row, which lets a test compare the pairing and the order of the grid in
// a single step.
std::vector<std::vector<std::string>> rowsOf(const Value& rows) {
  std::vector<std::vector<std::string>> out;
  if (!rows.is_array()) return out;
  for (const auto& r : rows) out.push_back(idsOf(r));
  return out;
}

class BrowseTest : public ScrollerTest {
 protected:
  // The base fixture comes first, since the window, the app object and the world used here belong
  // to it. A failed ASSERT in here keeps the test body from running on a half-built page.
  void SetUp() override {
    ScrollerTest::SetUp();
    // Set before the screen is made. The widths and heights expected further down, such as 159 and
    // 140, are worked out from 375 points.
    useScreenWidth(375);
    browse = std::dynamic_pointer_cast<BrowseVC>(RootScreens::current().makeScreen(RootTabBrowse));
    ASSERT_TRUE(browse);
    browseNC = MelvoNC::create(browse);
    browseNC->view()->setFrame({0, 0, 375, 667});
    app->nc = browseNC;
    window->setRootViewController(browseNC);
    world().runUntilIdle();
    // The appearance is played by hand as a pair, begin and then end, and settle() follows so that
    // tests start on a page at rest.
    browse->beginAppearanceTransition(true, false);
    browse->endAppearanceTransition();
    settle();
  }

  // The browse data with these channels, as the launch sequence delivers it.
  void deliver(const Value& channels) {
    DataManager::sharedManager().parseBrowsepageData(Value{{"browse_discover", channels}, {"stamp", "x"}});
    // The page rebuilds its sections in response to the data, so waiting work has to run before a
    // caller reads them.
    world().runUntilIdle();
  }

  std::vector<std::string> sectionTitles() {
    std::vector<std::string> out;
    for (const auto& s : browse->sections()) out.push_back(Util::checkAndReturnString(Util::get(s, "title")));
    return out;
  }

  // Reads a row of section 0. The layout comes first because the table has cells only for rows it
  // has laid out. The result is null when there is no such cell or it is of another class, so
  // callers check it before use.
  std::shared_ptr<ChannelGridCell> gridRow(long row) {
    browse->mainTable->layoutIfNeeded();
    return std::dynamic_pointer_cast<ChannelGridCell>(
        browse->mainTable->cellForRow(platform::IndexPath::forRow(row, 0)));
  }

  BrowseVCPtr browse;
  MelvoNCPtr browseNC;
};

// ---------------------------------------------------------------- the catalogue

TEST_F(BrowseTest, CatalogueSplitsIntoGridRowsAndMoreChannels) {
  // One catalogue with the outcome it must lead to; the cases differ in which lists end up filled.
  struct Case {
    const char* name;
    Value channels;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> more;
    std::vector<std::string> titles;
    double gridFooter;  // 0: no grid section
  };
  // Featured channels are paired in their own order and the others are skipped over: 1, 2, x, 3,
  // 4, 5 gives {1, 2}, {3, 4}, {5}. A featured brand channel still goes to the list. Without any
  // grid row no section is shown, although moreChannels is filled. The grid's footer is 15 with a
  // list after it and almost nothing without one.
  const std::vector<Case> cases = {
      {"five featured and one other",
       Value::array({channel("1", true), channel("2", true), channel("x", false), channel("3", true),
                     channel("4", true), channel("5", true)}),
       {{"1", "2"}, {"3", "4"}, {"5"}},
       {"x"},
       {"All Moods & Genres", "More Channels"},
       15},
      {"a featured brand channel goes to the list",
       Value::array({channel("1", true), channel("b", true, "brand"), channel("2", true)}),
       {{"1", "2"}},
       {"b"},
       {"All Moods & Genres", "More Channels"},
       15},
      {"featured only", Value::array({channel("1", true)}), {{"1"}}, {}, {"All Moods & Genres"}, 0.001},
      {"others only: nothing shown", Value::array({channel("x", false), channel("y", false)}), {}, {"x", "y"}, {}, 0},
  };
  // The cases run on one page, so each delivery also has to clear away what the one before it
  // left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deliver(c.channels);
    EXPECT_EQ(rowsOf(browse->channelGrid), c.rows);
    EXPECT_EQ(idsOf(browse->moreChannels), c.more);
    EXPECT_EQ(sectionTitles(), c.titles);
    const Value& sections = browse->sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
      // Section positions count from 1, while the table's sections count from 0.
      EXPECT_EQ(Util::get(sections[i], "position")->get<long>(), static_cast<long>(i + 1));
    }
    EXPECT_EQ(browse->mainTable->numberOfSections(), static_cast<long>(c.titles.size()));
    // The last case has no sections, and sections[0] may be read only where one exists.
    if (c.gridFooter > 0) {
      EXPECT_EQ(Util::get(sections[0], "type")->get<long>(), SectionCode::ChannelGrid);
      // Both sides are brought to single precision, because 0.001 as a double and as a float are
      // different numbers.
      EXPECT_FLOAT_EQ(static_cast<float>(*browse->heightForFooter(*browse->mainTable, 0)),
                      static_cast<float>(c.gridFooter));
      EXPECT_EQ(browse->mainTable->numberOfRows(0), static_cast<long>(c.rows.size()));
    }
  }
}

// The browse page (the channels tab too) under its navigation bar: the featured tiles and the
// first section's header start below the bar, nothing cut by it.
TEST_F(BrowseTest, TheFeaturedTilesAndTheFirstHeaderStartBelowTheBars) {
  // Two channels of each kind give one grid row and a list, so there is a tile row and a header to
  // measure.
  deliver(Value::array({channel("1", true), channel("2", true), channel("3", false), channel("4", false)}));
  auto row = gridRow(0);
  ASSERT_TRUE(row);
  window->layoutIfNeeded();
  const platform::CGFloat top = contentTop(*window, browseNC.get());
  // Proves first that a bar is there. Otherwise the content top would be no lower than the safe
  // area and the checks below would show little.
  ASSERT_GT(top, window->windowSafeAreaInsets().top) << "the page shows its navigation bar";
  auto header = browse->mainTable->headerView(0);
  ASSERT_TRUE(header);
  // Half a point of slack absorbs rounding in the layout.
  EXPECT_GE(topInWindow(*header) + 0.5f, top);
  EXPECT_GE(topInWindow(*row) + 0.5f, top);
  EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
}

// Uses a marker section to tell whether the page was rebuilt. "fetching" and "failure" must leave
// the marker and the running refresh alone; "success" must replace the marker and stop the
// refresh.
TEST_F(BrowseTest, OnlyASuccessfulBrowseFetchRebuildsAndEndsTheRefresh) {
  deliver(Value::array({channel("1", true), channel("2", true)}));
  ASSERT_EQ(sectionTitles().size(), 1u);
  browse->enableRefreshAction([] {});
  ASSERT_TRUE(browse->refresh);
  browse->refresh->startRefreshing();
  const Value marker = Value::array({Value{{"title", "marker"}, {"type", 100}, {"contents", Value::array()}}});
  // Put in directly, past the channel data. The channels delivered earlier stay known to the page,
  // which is why a later rebuild can bring "All Moods & Genres" back.
  browse->setGroupData(marker);
  auto& center = world().notifications();
  for (const char* status : {"fetching", "failure"}) {
    center.post(kFetchBrowsePageStatusNotification, nullptr, {{"status", status}});
    world().runUntilIdle();
    EXPECT_EQ(sectionTitles(), std::vector<std::string>{"marker"}) << status;
    EXPECT_TRUE(browse->refresh->isRefreshing) << status;
  }
  center.post(kFetchBrowsePageStatusNotification, nullptr, {{"status", "success"}});
  // Gives the refresh control a second of the test clock to finish before it is asked.
  world().advance(1);
  world().runUntilIdle();
  EXPECT_EQ(sectionTitles(), std::vector<std::string>{"All Moods & Genres"});
  EXPECT_FALSE(browse->refresh->isRefreshing);
}

// ---------------------------------------------------------------- grid rows

TEST_F(BrowseTest, GridRowsFillBothTilesWithTheirPositionsAndHideALonelyRightTile) {
  deliver(Value::array({channel("1", true), channel("2", true), channel("3", true), channel("4", true),
                        channel("5", true), channel("x", false)}));
  // Counts filled tiles from 0 across the rows, left before right, so tile 2 is the left one of
  // row 1 and must hold channel "3".
  long position = 0;
  for (long row = 0; row < 3; ++row) {
    auto cell = gridRow(row);
    ASSERT_TRUE(cell) << row;
    for (const auto& tile : {cell->leftItem(), cell->rightItem()}) {
      // Five channels fill two and a half rows, so the sixth tile has none. It has to be hidden
      // and also empty, so that no old channel stays behind in it.
      if (position == 5) {
        EXPECT_TRUE(tile->isHidden()) << "the last row holds one channel";
        EXPECT_TRUE(tile->cellData().empty());
        continue;
      }
      EXPECT_FALSE(tile->isHidden());
      EXPECT_EQ(Util::checkAndReturnString(Util::get(tile->cellData(), "id")), std::to_string(position + 1));
      EXPECT_EQ(tile->label()->text(), "Channel " + std::to_string(position + 1));
      // The tracking is searched as text, so the position has to be the string "1" in quotes, not
      // a number.
      const std::string tracking = tile->trackingDict.dump();
      // Tracking counts positions from 1.
      EXPECT_NE(tracking.find("\"entity_pos\":\"" + std::to_string(position + 1) + "\""), std::string::npos)
          << tracking;
      EXPECT_NE(tracking.find("top_src"), std::string::npos) << tracking;
      ++position;
    }
  }
  // The hidden tile is skipped without counting. A total of 5 therefore proves that five filled
  // tiles were checked.
  EXPECT_EQ(position, 5);
  // The list rows below are the base screen's list rows.
  browse->mainTable->layoutIfNeeded();
  // Section 1 is "More Channels", with channel "x" as its row 0.
  EXPECT_STREQ(browse->mainTable->cellForRow(platform::IndexPath::forRow(0, 1))->className(), "MediaCell");
}

// The cell is used without a table, so the sums rest on its own width: (375 - 2 * 27 - 3) / 2 =
// 159 for each tile, and the right one starts at 27 + 159 + 3 = 189.
TEST_F(BrowseTest, ARowWithoutATableSplitsItsWidthIntoTwoTiles) {
  auto cell = ChannelGridCell::create();
  cell->setFrame({0, 0, 375, 100});
  cell->layoutIfNeeded();
  EXPECT_FLOAT_EQ(cell->leftItem()->frame().origin.x, 27);
  EXPECT_FLOAT_EQ(cell->leftItem()->frame().width(), 159);
  EXPECT_FLOAT_EQ(cell->rightItem()->frame().origin.x, 189);
  EXPECT_FLOAT_EQ(cell->rightItem()->frame().width(), 159);
  EXPECT_EQ(cell->selectionStyle, platform::TableViewCellSelectionStyle::None);
}

// Feeds one tile three times in a row, as a reused cell would be. Each setData has to undo what
// the one before it showed.
TEST_F(BrowseTest, TileShowsBadgeAndHidesTheTitleOfABrandChannel) {
  auto cell = ChannelGridCell::create();
  cell->setFrame({0, 0, 375, 100});
  cell->layoutIfNeeded();
  auto& tile = *cell->leftItem();
  tile.setData(channel("1", true, "mood", "NEW"));
  ASSERT_TRUE(tile.badge());
  // The badge is measured against the image's bounds, so the sums are in the image's own
  // coordinates and do not depend on where the image lies in the tile.
  const auto art = tile.image()->bounds();
  const auto badge = tile.badge()->frame();
  EXPECT_FALSE(tile.badge()->isHidden());
  EXPECT_FLOAT_EQ(badge.origin.y + badge.height(), art.height() - ChannelGridItem::kBadgeBottom);
  EXPECT_FLOAT_EQ(badge.origin.x, (art.width() - badge.width()) / 2) << "centred";
  EXPECT_EQ(tile.badge()->label()->text(), "NEW");
  EXPECT_FALSE(tile.label()->isHidden());

  tile.setData(channel("b", true, "brand"));
  EXPECT_TRUE(tile.label()->isHidden()) << "a brand channel shows its artwork only";
  EXPECT_TRUE(tile.badge()->isHidden()) << "no badge text, no badge";

  // A value that is no channel hides the tile and takes its tap action away as well, so the
  // previous channel cannot be opened from it.
  tile.setData(Value("not a channel"));
  EXPECT_TRUE(tile.isHidden());
  EXPECT_EQ(tile.actionCount(platform::kControlEventTouchUpInside), 0u) << "a hidden tile opens nothing";
}

TEST_F(BrowseTest, TheSampleCatalogueTilesShowOnlyTheBadgesItsChannelsCarry) {
  // The catalogue's browse data as the launch sequence hands it over.
  deliver(service.catalogue().document("browse")["browse_discover"]);
  std::vector<std::string> shown;
  for (long row = 0; row < browse->mainTable->numberOfRows(0); ++row) {
    auto cell = gridRow(row);
    ASSERT_TRUE(cell);
    for (const auto& tile : {cell->leftItem(), cell->rightItem()}) {
      // A tile may have no badge view at all, so its presence is tested before its visibility.
      if (tile->isHidden() || !tile->badge() || tile->badge()->isHidden()) continue;
      shown.push_back(MediaUtil_n::titleFor(tile->cellData()) + ": " + tile->badge()->label()->text());
    }
  }
  // One exact list checks two things: the badge that must show, and that no other tile in the
  // catalogue has one.
  EXPECT_EQ(shown, std::vector<std::string>{"Rainy Evenings: NEW"});
}

// Sends touches through the window instead of calling the handlers, so hit testing and the choice
// between tap and long press take part. Three channels leave the right tile of the second row
// empty.
TEST_F(BrowseTest, TappingATileOpensTheChannelAndLongPressOpensItsSheetOnce) {
  deliver(Value::array({channel("1", true), channel("2", true), channel("3", true)}));
  auto cell = gridRow(0);
  ASSERT_TRUE(cell);
  auto tile = cell->rightItem();
  test::tap(*window, centreOf(*tile));
  world().runUntilIdle();
  ASSERT_EQ(pages->opened.size(), 1u);
  // The kind of page opened is worked out from the record in the same way as the test does it
  // here, not from the tile.
  EXPECT_EQ(pages->opened[0].mediaType, MediaUtil_n::mediaType(channel("2", true)));
  EXPECT_EQ(Util::checkAndReturnString(Util::get(pages->opened[0].data, "id")), "2");
  ASSERT_FALSE(eventsNamed(ChannelGridItem::kClickEvent).empty());
  EXPECT_NE(eventsNamed(ChannelGridItem::kClickEvent).back().find("bot_src"), std::string::npos);

  // The lonely right tile of the second row is hidden: a tap there opens nothing.
  auto second = gridRow(1);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->rightItem()->isHidden());

  ASSERT_TRUE(tile->press().longPress());
  EXPECT_DOUBLE_EQ(tile->press().longPress()->minimumPressDuration.inSeconds(), 0.5);
  // Held for 600 ms, which is just past the 0.5 s the recognizer asks for.
  test::longPress(*window, centreOf(*tile), std::chrono::milliseconds(600));
  world().advance(1);
  world().runUntilIdle();
  // Still the one page from the tap before: lifting the finger after a long press must not open
  // the channel as well.
  EXPECT_EQ(pages->opened.size(), 1u) << "a long press is not a tap";
  const auto pressed = eventsNamed(tile_options::kLongPressEvent);
  // Exactly one event, so the press is logged when it is recognised and not again when it ends.
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_NE(pressed[0].find("\"entity_pos\":\"2\""), std::string::npos) << pressed[0];
  // The sheet is presented over a screen, so it is found through the current controller's
  // presented one and not on the navigation stack.
  auto top = Util_n::currentVC();
  auto sheet = top ? std::dynamic_pointer_cast<ModalVC>(top->presentedViewController()) : nullptr;
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->getTargetMedia().value("id", ""), "2");
}

TEST_F(BrowseTest, RowAndFooterHeightsFollowTheSectionType) {
  // A section of type 1 with a single row that holds no entries; the height comes from the width
  // and not from the contents.
  Value top3{{"title", "Entries"}, {"type", 1}, {"contents", Value::array({Value::array()})}};
  browse->setGroupData(Value::array({top3}));
  browse->mainTable->setFrame({0, 0, 375, 600});
  const auto path = platform::IndexPath::forRow(0, 0);
  // ceil((375 - 54 - 6) / 3 * 1.3333) in single precision.
  EXPECT_FLOAT_EQ(static_cast<float>(*browse->heightForRow(*browse->mainTable, path)), 140);
  // The estimate has to equal the real height, so the table's total does not change when the row
  // is laid out.
  EXPECT_FLOAT_EQ(static_cast<float>(*browse->estimatedHeightForRow(*browse->mainTable, path)), 140);
  // The footer is 15 here although no section follows, unlike a lone grid section, which gets
  // 0.001.
  EXPECT_FLOAT_EQ(static_cast<float>(*browse->heightForFooter(*browse->mainTable, 0)), 15);
}

TEST_F(BrowseTest, AnEntryRowRunsTheBlockItsTileNames) {
  int charts = 0;
  // Blocks are looked up by name: the text under an entry's "action" is the key in menuActions.
  browse->menuActions["openCharts"] = [&] { ++charts; };
  // Four entries for a row of three tiles. The fourth names the same block, and it must get no
  // tile.
  const Value entries = Value::array({Value{{"title", "Charts"}, {"action", "openCharts"}},
                                      Value{{"title", "Nothing"}}, Value{{"title", "Third"}},
                                      Value{{"title", "Fourth, no tile"}, {"action", "openCharts"}}});
  browse->setGroupData(Value::array({Value{{"title", ""}, {"type", 1}, {"contents", Value::array({entries})}}}));
  // Setting the group data alone does not refresh the table's rows here; the reload does, and the
  // layout after it makes the cell.
  browse->cacheAndReload();
  browse->mainTable->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<BrowseTop3Cell>(browse->mainTable->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  ASSERT_EQ(row->items().size(), 3u);
  // (375 - 6 - 54) / 3 wide, 3 apart, from 27.
  EXPECT_FLOAT_EQ(row->items()[1]->frame().origin.x, 27 + 105 + 3);
  EXPECT_FLOAT_EQ(row->items()[1]->frame().width(), 105);
  EXPECT_EQ(row->items()[0]->label()->text(), "Charts");
  EXPECT_EQ(row->items()[2]->label()->text(), "Third");
  // "Nothing" has no "action", so its tap must pass without effect; the tap on "Charts" then
  // raises the count to exactly 1.
  row->items()[1]->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(charts, 0) << "an entry without a block does nothing";
  row->items()[0]->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(charts, 1);
}

// ---------------------------------------------------------------- browse.getAll

TEST_F(BrowseTest, GetAllIsAskedAtLoadWithNoParametersAndItsSectionsAreNotShown) {
  // The request was already made while SetUp loaded the page, so this test only looks back at it.
  const auto asked = service.requestsFor(kGetAll);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].param("p").has_value());
  EXPECT_FALSE(asked[0].param("n").has_value());
  // The reply is kept on the page, in madeForYouSections, yet its title must not appear among the
  // sections shown.
  const Value& built = browse->madeForYouSections();
  ASSERT_TRUE(Util::isNonEmptyArray(built));
  EXPECT_EQ(Util::checkAndReturnString(Util::get(built[0], "sec_id")), "made_for_you");
  for (const auto& title : sectionTitles()) EXPECT_NE(title, "Made For You");
  // Expected to be still set after the reply has been taken in.
  EXPECT_TRUE(browse->reloadingMadeForYou);
}

// Three ways for the fetch to bring nothing usable: no reply at all, JSON of the wrong kind, and
// an object without modules. Each must leave the sections as they were.
TEST_F(BrowseTest, AFailedOrUnexpectedGetAllReplyShowsNothingNew) {
  deliver(Value::array({channel("1", true)}));
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  const std::vector<Case> cases = {{"dropped", ScriptedReply::dropConnection()},
                                   {"not a dictionary", ScriptedReply::json(Value::array({1, 2}))},
                                   {"no modules", ScriptedReply::json(Value{{"results", Value::array()}})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script(kGetAll, c.reply);
    // Asked for again by hand, since the request made at load was answered before the script was
    // in place.
    browse->fetchMadeForYouPlaylists();
    settle();
    world().runUntilIdle();
    EXPECT_EQ(sectionTitles(), std::vector<std::string>{"All Moods & Genres"});
  }
}

// ---------------------------------------------------------------- GridCV

TEST_F(BrowseTest, GridTilesAreSizedForThePageWidth) {
  struct Case {
    SectionType type;
    platform::CGFloat width;
    platform::CGFloat spacing;
  };
  // The widths fit the page less 27 on both sides and the gaps. Two columns give (375 - 54 - 20) /
  // 2 = 150.5, cut to 150; three give (375 - 54 - 6) / 3 = 105. Code 1000 is no grid, so its size
  // and its spacing between items are 0, but the line spacing and insets below hold for it too.
  const std::vector<Case> cases = {{SectionCode::GridBasic, 150, 20},
                                   {SectionCode::GridCondensed, 105, 3},
                                   {1000, 0, 0}};
  auto page = platform::View::create({0, 0, 375, 667});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto grid = GridCV::create(page->bounds(), page, c.type, true);
    EXPECT_EQ(grid->gridType, c.type);
    EXPECT_FLOAT_EQ(grid->itemSize.width, c.width);
    if (c.width == 0) {
      EXPECT_FLOAT_EQ(grid->itemSize.height, 0);
    }
    EXPECT_DOUBLE_EQ(grid->minimumInteritemSpacing, c.spacing);
    EXPECT_DOUBLE_EQ(grid->minimumLineSpacing, 17);
    EXPECT_FLOAT_EQ(grid->sectionInset.left, 27);
    EXPECT_FLOAT_EQ(grid->sectionInset.bottom, 15);
    EXPECT_EQ(grid->accessibilityLabel, "collection_view");
    EXPECT_TRUE(grid->alwaysBounceVertical);
  }
}

// A grid made from a layout takes its item size and line spacing from that layout, not from the
// page width, and counts as GridBasic.
TEST_F(BrowseTest, AGridMadeWithALayoutIsBasicAndResetGridFollowsTheWidth) {
  auto layout = platform::CollectionViewFlowLayout::create();
  layout->setItemSize({80, 90});
  layout->setMinimumLineSpacing(4);
  auto plain = GridCV::create({0, 0, 375, 600}, layout);
  EXPECT_EQ(plain->gridType, SectionCode::GridBasic);
  EXPECT_FLOAT_EQ(plain->itemSize.width, 80);
  EXPECT_DOUBLE_EQ(plain->minimumLineSpacing, 4);

  auto page = platform::View::create({0, 0, 375, 667});
  auto grid = GridCV::create(page->bounds(), page, SectionCode::GridBasic, false);
  ASSERT_FLOAT_EQ(grid->itemSize.width, 150);
  // Only the page's frame is changed. The grid has to read the new width from the page it was made
  // with, and only when it is reset: (475 - 54 - 20) / 2 = 200.5, cut to 200.
  page->setFrame({0, 0, 475, 667});
  EXPECT_FLOAT_EQ(grid->itemSize.width, 150) << "the old size stays until the grid is reset";
  grid->resetGrid();
  EXPECT_FLOAT_EQ(grid->itemSize.width, 200);
  // The size must reach the layout object as well, not just the grid's own itemSize.
  auto flow = std::dynamic_pointer_cast<platform::CollectionViewFlowLayout>(grid->collectionViewLayout());
  EXPECT_FLOAT_EQ(flow->itemSize().width, 200);
}

// ---------------------------------------------------------------- channel search

class BrowseSearchTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    // Gives the grid rows {1, 2} and {3} and the list {x}. The tests below expect just these again
    // after a search has been cleared.
    deliver(Value::array({channel("1", true), channel("2", true), channel("3", true), channel("x", false)}));
    bar = SearchField::initForVC(browse);
    ASSERT_TRUE(bar);
    // As the field's delegate, the page hears of typing, clearing and the search button; the field
    // also has to be the page's searchBar and stand in its view.
    bar->setDelegate(browse);
    browse->searchBar = bar;
    browse->view()->addSubview(bar);
  }

  // Types one character after another, `gap` seconds apart.
  void typeSlowly(const std::string& text, double gap) {
    // The page waits 0.3 s after a key before it searches. A `gap` above that lets the wait run
    // out after every character, while a smaller one leaves only the last character's wait to
    // finish.
    for (char c : text) {
      bar->typeText(std::string(1, c));
      world().advance(gap);
      world().runUntilIdle();
    }
  }

  std::shared_ptr<SearchField> bar;
};

TEST_F(BrowseSearchTest, EditingIsLoggedOnceUntilTheKeyboardGoes) {
  // Counts only the clicks that mention "inline_search", as other buttons log under the same event
  // name.
  const auto searchClicks = [&] {
    int n = 0;
    for (const auto& e : eventsNamed(BrowseVC::kClickEvent)) n += e.find("inline_search") != std::string::npos;
    return n;
  };
  bar->becomeFirstResponder();
  world().runUntilIdle();
  EXPECT_TRUE(browse->searchFieldActive);
  // Losing the focus alone does not end the active state, so coming back to the field is not a new
  // use of the search. The search button does end it, and the next focus is then logged again.
  bar->resignFirstResponder();
  world().advance(1);  // the event store drops a repeat within the same second
  bar->becomeFirstResponder();
  world().runUntilIdle();
  EXPECT_EQ(searchClicks(), 1) << "the field was still active";
  bar->tapSearchButton();
  EXPECT_FALSE(browse->searchFieldActive);
  EXPECT_FALSE(bar->isEditing());
  // Moves on by a second again, so that the second click is not taken for a repeat of the first.
  world().advance(1);
  bar->becomeFirstResponder();
  world().runUntilIdle();
  EXPECT_TRUE(browse->searchFieldActive);
  EXPECT_EQ(searchClicks(), 2);
}

// The keys fall at 0, 0.1 and 0.2 s, and each one starts the wait anew. The search is therefore
// due at 0.5 s: nothing may be sent at 0.49 s, and one request must be out after 0.51 s.
TEST_F(BrowseSearchTest, TypingSendsOneSearchForTheLastTextAfterThePause) {
  bar->typeText("a");
  world().advance(0.1);
  bar->typeText("b");
  world().advance(0.1);
  bar->typeText("c");
  world().advance(0.29);
  world().runUntilIdle();
  EXPECT_TRUE(service.requestsFor(BrowseVC::kSearchMethod).empty()) << "not before 0.3 s after the last key";
  world().advance(0.02);
  settle();
  const auto asked = service.requestsFor(BrowseVC::kSearchMethod);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].param("query").value_or(""), "abc");
  EXPECT_EQ(asked[0].param("p").value_or(""), "1");
  EXPECT_EQ(asked[0].param("n").value_or(""), "100");
  // Every percent sign of the encoded JSON is encoded again on the wire.
  EXPECT_NE(asked[0].rawQuery.find("params=%257B%2522type%2522%253A%2522channels%2522%257D"), std::string::npos)
      << asked[0].rawQuery;
  // In the raw text above an opening brace reads %257B: the brace is %7B, and its percent sign is
  // written once more as %25.
  EXPECT_EQ(asked[0].param("params").value_or(""), BrowseVC::kChannelSearchParams);
}

TEST_F(BrowseSearchTest, ResultsShowAsRowsAndClearingRestoresTheCatalogue) {
  service.script(BrowseVC::kSearchMethod,
                 ScriptedReply::json(Value{{"results", Value::array({channel("r1", true), channel("r2", false),
                                                                     channel("r3", true)})}}));
  // The keys come 0.2 s apart, too close for "m" to be searched alone. The further 0.2 s puts the
  // clock 0.4 s after "o", past the wait.
  typeSlowly("mo", 0.2);
  world().advance(0.2);
  settle();
  EXPECT_EQ(sectionTitles(), std::vector<std::string>{"All Moods & Genres"}) << "no More Channels while searching";
  // Results are paired in the order they came, without the split by kind: "r2" is not featured and
  // still gets a grid tile.
  EXPECT_EQ(rowsOf(browse->filteredChannels), (std::vector<std::vector<std::string>>{{"r1", "r2"}, {"r3"}}));
  EXPECT_EQ(browse->mainTable->numberOfRows(0), 2);
  EXPECT_TRUE(browse->showingSearchResults);
  EXPECT_FALSE(SearchBarExtension::isLoading(*bar));

  bar->clear();
  world().runUntilIdle();
  EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"All Moods & Genres", "More Channels"}));
  // filteredChannels is what the grid shows in both states, so clearing the field has to fill it
  // with the catalogue's rows again.
  EXPECT_EQ(rowsOf(browse->filteredChannels), (std::vector<std::vector<std::string>>{{"1", "2"}, {"3"}}));
  EXPECT_FALSE(browse->showingSearchResults);
}

// An empty result and a connection lost in mid-reply must look the same to the user. Both cases
// share one page, so clearing has to remove the footer fully before the next one starts.
TEST_F(BrowseSearchTest, NoChannelFoundShowsTheSearchAgainFooterUntilCleared) {
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  const std::vector<Case> cases = {
      {"no results", ScriptedReply::json(Value{{"results", Value::array()}})},
      {"failed", ScriptedReply::dropConnection(localservice::DropMode::kMidBody)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script(BrowseVC::kSearchMethod, c.reply);
    // With 0.4 s after each key the wait is over when typing ends, so no extra time is needed
    // before settle().
    typeSlowly("zz", 0.4);
    settle();
    auto footer = std::dynamic_pointer_cast<EmptyStateView>(browse->mainTable->tableFooterView());
    ASSERT_TRUE(footer);
    // The footer's labels are held weakly and are locked for reading. The title carries the typed
    // text.
    EXPECT_EQ(footer->titleLabel.lock()->text(), "Looking for zz?");
    EXPECT_EQ(footer->descriptionLabel.lock()->text(), BrowseVC::kNoChannelMessage);
    EXPECT_TRUE(browse->filteredChannels.empty());
    bar->clear();
    world().runUntilIdle();
    EXPECT_FALSE(browse->mainTable->tableFooterView());
    EXPECT_EQ(sectionTitles().size(), 2u);
  }
}

TEST_F(BrowseSearchTest, AReplyForATextNoLongerInTheFieldIsDropped) {
  // The service holds this reply back until release("old"), which lets the test clear the field
  // while the request is under way.
  service.script(BrowseVC::kSearchMethod,
                 ScriptedReply::json(Value{{"results", Value::array({channel("old", true)})}}).holdUntil("old"));
  typeSlowly("ol", 0.4);
  // The request has to have reached the service before the field is cleared; otherwise the test
  // would pass without a late reply ever arriving.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(5)));
  bar->clear();
  world().runUntilIdle();
  service.release("old");
  settle();
  // The late reply has channel "old" in it. The rows must still be the catalogue's, and the page
  // must not go back to showing results.
  EXPECT_EQ(rowsOf(browse->filteredChannels), (std::vector<std::vector<std::string>>{{"1", "2"}, {"3"}}));
  EXPECT_EQ(sectionTitles().size(), 2u);
  EXPECT_FALSE(browse->showingSearchResults);
}

// The typed text moves from the field to queryForFullSearch in one step, while field, footer and
// sections return to their resting state.
TEST_F(BrowseSearchTest, SearchAgainHandsTheQueryOnAndRestoresTheCatalogue) {
  service.script(BrowseVC::kSearchMethod, ScriptedReply::json(Value{{"results", Value::array()}}));
  typeSlowly("qq", 0.4);
  settle();
  ASSERT_TRUE(browse->mainTable->tableFooterView());
  browse->searchAgainTapped();
  EXPECT_EQ(browse->queryForFullSearch, "qq");
  EXPECT_EQ(bar->text(), "");
  EXPECT_FALSE(browse->mainTable->tableFooterView());
  EXPECT_EQ(sectionTitles().size(), 2u);
  // The handed-on text is kept only briefly: after 0.4 s it is empty again, so whoever needs it
  // has to read it before then.
  world().advance(0.4);
  world().runUntilIdle();
  EXPECT_EQ(browse->queryForFullSearch, "");
}

// ---------------------------------------------------------------- entry operations

TEST_F(BrowseTest, EntryOperationsPushTheirPagesAndLogTheirButton) {
  struct Case {
    const char* entity;
    // A pointer to a member function, so that one loop can run all the operations on the same
    // page.
    void (BrowseVC::*operation)();
    std::string className;
    std::string title;
    int viewType;
  };
  const std::vector<Case> cases = {
      {"new_release", &BrowseVC::loadNewReleases, "NewReleasesVC", "New Releases", ViewType::NewReleases},
      {"charts", &BrowseVC::loadCharts, "GridVC", "Charts", ViewType::BrowseCharts},
      {"top_playlists", &BrowseVC::loadPlaylists, "PlaylistGridVC", "Top Playlists", ViewType::BrowsePlaylists},
      {"shows", &BrowseVC::loadShows, "GridVC", "Shows & Podcasts", 0},
      {"radio", &BrowseVC::loadRadio, "RadioHomeVC", "Radio", ViewType::RadioHome},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entity);
    ((*browse).*c.operation)();
    settle();
    world().runUntilIdle();
    auto top = browseNC->topViewController();
    // Stops if nothing was pushed, as the checks after it would then describe the browse page
    // itself.
    ASSERT_NE(top, browse);
    EXPECT_EQ(top->className(), c.className);
    EXPECT_EQ(top->title(), c.title);
    // The view type and the source of the visit exist on MelvoVC_n screens only; a page of another
    // class is checked by class name and title alone.
    if (auto* screen = dynamic_cast<MelvoVC_n*>(top.get())) {
      EXPECT_EQ(screen->viewType(), c.viewType);
      EXPECT_NE(screen->topSrcData.dump().find(c.entity), std::string::npos) << screen->topSrcData.dump();
    }
    const auto clicks = eventsNamed(BrowseVC::kClickEvent);
    ASSERT_FALSE(clicks.empty());
    EXPECT_NE(clicks.back().find(std::string("\"entity_id\":\"") + c.entity + "\""), std::string::npos)
        << clicks.back();
    // Takes the pushed page off again, so that the next case starts with the browse page on top.
    browseNC->popToRoot(false);
    world().runUntilIdle();
  }
  // The top playlists page is the featured playlists' grid.
  browse->loadPlaylists();
  settle();
  auto grid = std::dynamic_pointer_cast<PlaylistGridVC>(browseNC->topViewController());
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->sourceType, ServiceGridVC::kSourceFeaturedPlaylists);
  EXPECT_EQ(grid->entityType, MediaTypes::Playlist);
  // Two requests: one from the loop above and one from the second loadPlaylists just now.
  EXPECT_EQ(service.requestsFor("playlist.getFeaturedPlaylists").size(), 2u);
}

TEST_F(BrowseTest, TheCallerTunesEntryOpensTheCallerTuneHomeAndRemembersIt) {
  // Made only to learn which class the caller-tune home has; the screen that is pushed is a
  // different object of that class.
  auto made = RootScreens::current().makeScreen(RootTabVekTunes);
  ASSERT_TRUE(made);
  browse->loadVekTunes();
  world().runUntilIdle();
  auto top = browseNC->topViewController();
  ASSERT_NE(top, browse);
  EXPECT_STREQ(top->className(), made->className());
  EXPECT_EQ(top->title(), "VekTunes");
  // Stored in the user defaults and not on the page, so it outlasts this screen.
  EXPECT_EQ(platform::UserDefaults::standard().get(BrowseVC::kVekTunesViewedKey), Value(true));
}

// ---------------------------------------------------------------- Surprise Me

class SurpriseMeTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    goOnline();
    // The surprise is drawn from these ids. With an empty list there would be no request to check,
    // so SetUp stops here.
    ASSERT_FALSE(AppData::getSurpriseMeIDsArray().empty());
  }
};

TEST_F(SurpriseMeTest, PlaysTheSongsOfOneSurprisePlaylistAsAMixedQueue) {
  // Set beforehand because it has to travel along: each song in the finished queue is searched for
  // this entity id.
  browse->surpriseMeTracking = Value{{"bot_src", {{"entity_id", "surprise_me_row"}}}};
  browse->supriseMe();
  // Looked for before settle(), while the request is still open.
  EXPECT_NE(platform::describeTree(window).find("Building your surprise!"), std::string::npos);
  settle();
  const auto asked = service.requestsFor(BrowseVC::kSurpriseMethod);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].param("listid").value_or(""), "9100001");
  EXPECT_EQ(asked[0].param("count").value_or(""), "20");
  const Value queue = PlayerLogic::singleton().getCurrentQueue();
  ASSERT_TRUE(Util::isNonEmptyArray(queue));
  for (const auto& song : queue) EXPECT_NE(song.dump().find("surprise_me_row"), std::string::npos) << song.dump();
  EXPECT_EQ(HistoryObject::getPlayerHistoryObject()->type, HistoryEntryType::Queue);
  EXPECT_EQ(countEvents(BrowseVC::kClickEvent), 1);
}

TEST_F(SurpriseMeTest, AReplyWithoutAListSaysSoAndKeepsTheQueue) {
  // The reply is a valid object that has an id but no list, so the failure lies in the content and
  // not in the connection.
  service.script(BrowseVC::kSurpriseMethod, ScriptedReply::json(Value{{"id", "9100001"}}));
  // Taken before the attempt, so the comparison at the end shows that a failed surprise leaves the
  // playing queue as it was.
  const Value before = PlayerLogic::singleton().getCurrentQueue();
  browse->supriseMe();
  settle();
  world().advance(1);
  world().runUntilIdle();
  const std::string tree = platform::describeTree(window);
  EXPECT_NE(tree.find(BrowseVC::kSurpriseFailedMessage), std::string::npos) << tree;
  EXPECT_NE(tree.find("Oops!"), std::string::npos);
  EXPECT_EQ(PlayerLogic::singleton().getCurrentQueue(), before);
}

}  // namespace
}  // namespace melvo::test
