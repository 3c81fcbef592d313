// The paginated grid pages through the production composition against the local service: the
// request of each source, paging, reply shapes, the empty and failed pages, taps, follow
// updates, the scope switch, and the title of a search grid.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_pages.h"
#include "feeds/grid_vc.h"
#include "feeds/page_states.h"
#include "feeds/scroller_fixture.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "library/library_manager.h"
#include "melvo/localservice/local_service.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/collection_view_cell.h"
#include "shell/melvo_nc.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Ids and titles both carry the running number, so a later page can continue where an earlier one
// stopped: itemsOf(19, "album", 20) gives album20 to album38, titled T20 to T38, with no id shared
// with itemsOf(20).
Value itemsOf(int count, const std::string& type = "album", int from = 0) {
  Value items = Value::array();
  for (int i = from; i < from + count; ++i) items.push_back(tileItem(type + std::to_string(i), type, "T" + std::to_string(i)));
  return items;
}

// Each test configures a page and scripts its replies, hands the page to open(), then drives it
// through scrollToEnd() or direct calls and reads the page's public state, the requests the
// service recorded and the events logged.
class GridPagesTest : public ScrollerTest {
 protected:
  void SetUp() override {
    ScrollerTest::SetUp();
    // Must follow the base set-up, whose world it waits on. The searches in these tests ask for 20
    // items even on Wi-Fi, so a full page is 36 for the other sources and 20 for a search.
    goOnline();  // Wi-Fi: pages of 36
  }

  // Makes the page the root of a fresh navigation stack and completes an unanimated appearance,
  // then waits for the replies. The first request goes out in here, so the source fields, gridData
  // and any scripted replies must be set before the call. The same page is returned, which lets a
  // caller build, open and keep it in one expression.
  template <class Page>
  std::shared_ptr<Page> open(std::shared_ptr<Page> page) {
    useScreenWidth(375);
    nc = MelvoNC::create(page);
    nc->view()->setFrame({0, 0, 375, 667});
    app->nc = nc;
    window->setRootViewController(nc);
    world().runUntilIdle();
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    settle();
    return page;
  }

  // Scrolls the page's grid to its end (the scroll asks for the next page) and lets replies in.
  void scrollToEnd(GridVC& page) {
    auto& grid = *page.mainGrid();
    // Items that have just arrived count towards contentSize only after a layout, so without this
    // the end could be that of the previous page.
    grid.layoutIfNeeded();
    // The largest offset, never negative: content 1000 high in a grid 667 high ends at 333, while
    // content 500 high ends at 0.
    const double end = std::max(0.0, static_cast<double>(grid.contentSize().height) - grid.bounds().height());
    // Setting the offset the grid already has would be no movement. A grid resting at 333 is first
    // put at 332, so the next line is a real scroll; the retry after a failed page depends on
    // this, as its content has not grown. With an end of 0 there is no room to step back and the
    // offset stays 0.
    if (grid.contentOffset().y >= end) grid.setContentOffset({0, static_cast<platform::CGFloat>(std::max(0.0, end - 1))});
    grid.setContentOffset({0, static_cast<platform::CGFloat>(end)});
    settle();
  }

  // Looks at the last section, the one that later pages are added to, so its size is the number of
  // items loaded so far. The cast comes before the subtraction: an empty gridData gives index -1
  // and not a huge unsigned number.
  static Value contentsOf(const GridVC& page) {
    return MediaUtil_n::getContentsFrom(MediaUtil_n::getSectionData(static_cast<long>(page.gridData.size()) - 1,
                                                                     page.gridData));
  }

  // The stack of the page opened last. Each open() replaces it here, in app->nc and as the
  // window's root.
  MelvoNCPtr nc;
};

// ---------------------------------------------------------------- requests

TEST_F(GridPagesTest, EachSourceAsksItsMethodWithItsParameters) {
  // A page is made by a function so that it comes into being only when its turn in the loop
  // arrives. The params are the ones checked, not the whole request: a parameter missing from the
  // list may still be sent.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ServiceGridVC>()> make;
    const char* method;
    std::vector<std::pair<std::string, std::string>> params;
  };
  // Takes any of the page classes and returns the common base, so one table can hold them all.
  // Every page gets searchParams, but only the album search row checks that they reach the
  // request.
  const auto configured = [](auto page, int view, int source, int entity, const std::string& id) {
    page->setViewType(view);
    page->sourceType = source;
    page->entityType = entity;
    page->entityId = id;
    page->searchParams = R"({"type":"albums"})";
    return std::static_pointer_cast<ServiceGridVC>(page);
  };
  // The method follows from the page class and sourceType together: 100 leads to the search method
  // on all three classes that use it here, while 20, 21 and 50 send a PlaylistGridVC to three
  // different methods. Entity 41 turns into entity_type "shows" in the channel request.
  // NewReleasesVC needs no configuring, as it brings its own source.
  const std::vector<Case> cases = {
      {"album search",
       [&] { return configured(std::make_shared<AlbumGridVC>(), ViewType::SearchMoreAlbums, 100, 11, "harbour"); },
       "search.getMoreResults",
       {{"p", "1"}, {"n", "20"}, {"query", "harbour"}, {"params", R"({"type":"albums"})"}}},
      {"show search",
       [&] { return configured(std::make_shared<ShowGridVC>(), ViewType::SearchMoreShows, 100, 41, "notes"); },
       "search.getMoreResults",
       {{"p", "1"}, {"n", "20"}, {"query", "notes"}}},
      {"albums", [&] { return configured(std::make_shared<AlbumGridVC>(), 0, 11, 11, ""); }, "content.getAlbums",
       {{"p", "1"}, {"n", "36"}}},
      {"a channel's shows",
       [&] { return configured(std::make_shared<PlaylistGridVC>(), 12030, 50, 41, "5800001"); },
       "channel.getDetails",
       {{"channel_id", "5800001"}, {"entity_type", "shows"}, {"p", "1"}, {"n", "36"}}},
      {"playlist search",
       [&] { return configured(std::make_shared<PlaylistGridVC>(), ViewType::SearchMorePlaylists, 100, 20, "x"); },
       "search.getMoreResults",
       {{"n", "20"}, {"query", "x"}}},
      {"featured playlists",
       [&] { return configured(std::make_shared<PlaylistGridVC>(), ViewType::BrowsePlaylists, 20, 20, ""); },
       "playlist.getFeaturedPlaylists",
       {{"p", "1"}, {"offset", "1"}, {"n", "36"}, {"size", "36"}}},
      {"charts", [&] { return configured(std::make_shared<PlaylistGridVC>(), ViewType::BrowseCharts, 21, 21, ""); },
       "content.getCharts",
       {{"p", "1"}, {"n", "36"}}},
      {"new releases", [] { return std::static_pointer_cast<ServiceGridVC>(std::make_shared<NewReleasesVC>()); },
       "content.getAlbums",
       {{"p", "1"}, {"n", "36"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows share a method (three searches, two content.getAlbums), so the record is
    // emptied each time for the count of one below to mean this page's request alone.
    service.clearRequests();
    auto page = open(c.make());
    const auto asked = service.requestsFor(c.method);
    ASSERT_EQ(asked.size(), 1u);
    for (const auto& [key, value] : c.params) EXPECT_EQ(asked[0].param(key).value_or("<none>"), value) << key;
  }
  // These counts span all eight pages, so they also show that no other page logs the same view:
  // the charts page is a PlaylistGridVC too, yet must not add a second playlists_home event.
  EXPECT_EQ(countEvents("iphone:channel:all_shows:ui:view;"), 1);
  EXPECT_EQ(countEvents("iphone:playlists_home:ui::view;"), 1);
}

// Opening and scrolling are both tried, since either could start a request. The page has to reach
// its empty state by itself, with no reply to prompt it.
TEST_F(GridPagesTest, ASourceWithoutAMethodShowsTheEmptyStateWithoutARequest) {
  auto page = std::make_shared<AlbumGridVC>();
  page->sourceType = 50;  // albums have no channel source
  open(page);
  ASSERT_TRUE(page->errorState);
  EXPECT_FALSE(page->spinner()->isAnimating()) << "no loader turning over the empty state";
  scrollToEnd(*page);
  for (const char* method : {"content.getAlbums", "search.getMoreResults", "channel.getDetails"}) {
    EXPECT_TRUE(service.requestsFor(method).empty()) << method;
  }
}

// ---------------------------------------------------------------- paging and replies

TEST_F(GridPagesTest, AFullPageAsksForTheNextAtTheEndAndAShortPageEndsPaging) {
  // Scripted replies are used up in order, one per request. The first holds 20 items, exactly the
  // search page size, so more may follow; the second holds 19, one short, which ends paging at 20
  // + 19 = 39.
  service.script("search.getMoreResults", ScriptedReply::json(Value{{"results", itemsOf(20)}}));
  service.script("search.getMoreResults", ScriptedReply::json(Value{{"results", itemsOf(19, "album", 20)}}));
  auto page = std::make_shared<AlbumGridVC>();
  page->sourceType = 100;
  page->entityId = "harbour";
  open(page);
  EXPECT_EQ(contentsOf(*page).size(), 20u);
  // Holds the number of the next page to ask for, so it is already 2 once page 1 has arrived.
  EXPECT_EQ(page->page, 2u);
  EXPECT_FALSE(page->endReached);
  // The indicator turns for as long as more pages may come, not only while a request is running:
  // the reply is already in at this point.
  EXPECT_TRUE(page->paginationSpinner()->isAnimating());
  scrollToEnd(*page);
  const auto asked = service.requestsFor("search.getMoreResults");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].param("p").value_or(""), "2");
  EXPECT_EQ(contentsOf(*page).size(), 39u);
  EXPECT_TRUE(page->endReached);
  EXPECT_FALSE(page->isFetching);
  EXPECT_FALSE(page->paginationSpinner()->isAnimating());
  scrollToEnd(*page);
  EXPECT_EQ(service.requestsFor("search.getMoreResults").size(), 2u) << "paging has ended";
}

TEST_F(GridPagesTest, EachPageReadsItsReplyShape) {
  // The two lists have different ids, so the ids shown tell which list was read: album0 and album1
  // come from "results", album10 to album12 from "data". The same reply is given to an album grid
  // and to the new releases page, which choose differently.
  const Value both{{"results", itemsOf(2, "album")}, {"data", itemsOf(3, "album", 10)}};
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ServiceGridVC>()> make;
    const char* method;
    Value reply;
    std::vector<std::string> ids;  // empty: the grid's empty state
  };
  const std::vector<Case> cases = {
      {"albums: results over data",
       [] {
         auto p = std::make_shared<AlbumGridVC>();
         p->sourceType = 11;
         return std::static_pointer_cast<ServiceGridVC>(p);
       },
       "content.getAlbums", both, {"album0", "album1"}},
      {"albums: data without results",
       [] {
         auto p = std::make_shared<AlbumGridVC>();
         p->sourceType = 11;
         return std::static_pointer_cast<ServiceGridVC>(p);
       },
       "content.getAlbums", Value{{"data", itemsOf(1, "album", 7)}}, {"album7"}},
      {"albums: a bare array",
       [] {
         auto p = std::make_shared<AlbumGridVC>();
         p->sourceType = 11;
         return std::static_pointer_cast<ServiceGridVC>(p);
       },
       "content.getAlbums", itemsOf(1, "album", 5), {"album5"}},
      {"playlists ignore data",
       [] {
         auto p = std::make_shared<PlaylistGridVC>();
         p->sourceType = 21;
         return std::static_pointer_cast<ServiceGridVC>(p);
       },
       "content.getCharts", Value{{"data", itemsOf(2, "playlist")}}, {}},
      {"new releases read data",
       [] { return std::static_pointer_cast<ServiceGridVC>(std::make_shared<NewReleasesVC>()); }, "content.getAlbums",
       both, {"album10", "album11", "album12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Queued before open(), which sends the request at once. One reply per case is enough, because
    // the lists are far shorter than a page of 36 and no second page is asked for.
    service.script(c.method, ScriptedReply::json(c.reply));
    auto page = open(c.make());
    std::vector<std::string> ids;
    for (const auto& item : contentsOf(*page)) ids.push_back(MediaUtil_n::idFor(item));
    EXPECT_EQ(ids, c.ids);
    // The empty state must appear exactly when no items were read. The playlist case gets a valid
    // reply with two items under "data" and still counts as empty.
    EXPECT_EQ(page->errorState != nullptr, c.ids.empty());
    EXPECT_FALSE(page->isFetching);
    EXPECT_FALSE(page->spinner()->isAnimating());
  }
}

// Only the first two requests are scripted, both with full pages of 36. The third falls through to
// the local service's own answer.
TEST_F(GridPagesTest, FeaturedPlaylistsPageByItemNumber) {
  service.script("playlist.getFeaturedPlaylists", ScriptedReply::json(Value{{"results", itemsOf(36, "playlist")}}));
  service.script("playlist.getFeaturedPlaylists",
                 ScriptedReply::json(Value{{"results", itemsOf(36, "playlist", 36)}}));
  auto page = std::make_shared<PlaylistGridVC>();
  page->sourceType = 20;
  page->entityType = 20;
  open(page);
  scrollToEnd(*page);
  scrollToEnd(*page);
  const auto asked = service.requestsFor("playlist.getFeaturedPlaylists");
  ASSERT_EQ(asked.size(), 3u);
  // The number sent is that of the first item wanted, one more than the items already loaded: 0 +
  // 1 = 1, 36 + 1 = 37, 72 + 1 = 73. For this source "p" carries the same item number as "offset",
  // where the other sources send a page number such as 2.
  const char* first[] = {"1", "37", "73"};
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].param("offset").value_or(""), first[i]);
    EXPECT_EQ(asked[i].param("p").value_or(""), first[i]);
    EXPECT_EQ(asked[i].param("size").value_or(""), "36");
  }
  // The catalogue's own list after item 72 is empty: paging ends without an empty state.
  EXPECT_TRUE(page->endReached);
  EXPECT_EQ(contentsOf(*page).size(), 72u);
  EXPECT_FALSE(page->errorState);
}

TEST_F(GridPagesTest, ThePaginationIndicatorSitsInOneFooterBelowTheLastSection) {
  // A full page of 36, so that paging stays open and the indicator is turning when the footer is
  // asked for.
  service.script("content.getAlbums", ScriptedReply::json(Value{{"results", itemsOf(36)}}));
  auto page = std::make_shared<AlbumGridVC>();
  page->sourceType = 11;
  open(page);
  ASSERT_TRUE(page->paginationSpinner()->isAnimating());
  auto& grid = *page->mainGrid();
  const auto path = platform::IndexPath::forItem(0, 0);
  const std::string footer = platform::kCollectionElementKindSectionFooter;
  const auto& container = page->paginationSpinnerContainer();
  ASSERT_TRUE(container);
  // The grid's own layout may already have asked for the footer.
  const auto placed = container->superview();
  // The footer is asked for twice because a collection view may request it again at any layout.
  // The container must stay in the footer that got it first, whether that was made by the grid's
  // layout or by the first call here.
  auto first = page->viewForSupplementaryElement(grid, footer, path);
  auto second = page->viewForSupplementaryElement(grid, footer, path);
  ASSERT_TRUE(container->superview());
  EXPECT_EQ(container->superview(), placed ? placed : platform::ViewPtr(first)) << "placed once, never moved";
  EXPECT_NE(container->superview(), platform::ViewPtr(second));
  const auto size = page->referenceSizeForFooterInSection(grid, *grid.collectionViewLayout(), 0);
  // The footer reserves the bottom clearance plus the height of one row.
  ASSERT_TRUE(size);
  EXPECT_FLOAT_EQ(size->height, static_cast<float>(Layout::bottomClearance() + Layout::rowHeight()));
}

TEST_F(GridPagesTest, AnEmptyOrFailedFirstPageShowsTheEmptyStateAndClearsFetching) {
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  const std::vector<Case> cases = {{"empty results", ScriptedReply::json(Value{{"results", Value::array()}})},
                                   {"dropped", ScriptedReply::dropConnection(localservice::DropMode::kMidBody)},
                                   {"not JSON", ScriptedReply::malformedJson()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's reply answers every request of its case, so a request the page before left
    // running on a loaded machine cannot take it away from this one.
    service.clearScripts("content.getAlbums");
    // The table is const, so always() is called on a copy of the reply.
    ScriptedReply reply = c.reply;
    service.script("content.getAlbums", reply.always());
    auto page = std::make_shared<AlbumGridVC>();
    page->sourceType = 11;
    open(page);
    EXPECT_FALSE(page->isFetching);
    // Not an ASSERT, which would leave the test at the first bad case; this way the remaining
    // replies are still tried.
    if (!page->errorState) {
      ADD_FAILURE() << "no error state";
      continue;
    }
    EXPECT_FALSE(page->spinner()->isAnimating());
    EXPECT_TRUE(page->mainGrid()->isUserInteractionEnabled());
  }
  // A reply marked always() is not used up by answering, so it is taken away explicitly.
  service.clearScripts("content.getAlbums");
}

// The replies are a full page, a dropped connection and a short page. The failure must neither
// advance the page number nor end paging, so the next scroll asks for page 2 again and the total
// comes to 36 + 3 = 39.
TEST_F(GridPagesTest, TheNextScrollRetriesAFailedLaterPage) {
  service.script("content.getAlbums", ScriptedReply::json(Value{{"results", itemsOf(36)}}));
  service.script("content.getAlbums", ScriptedReply::dropConnection(localservice::DropMode::kMidBody));
  service.script("content.getAlbums", ScriptedReply::json(Value{{"results", itemsOf(3, "album", 36)}}));
  auto page = std::make_shared<AlbumGridVC>();
  page->sourceType = 11;
  open(page);
  scrollToEnd(*page);
  EXPECT_FALSE(page->isFetching);
  EXPECT_FALSE(page->errorState) << "what is shown stays";
  EXPECT_EQ(contentsOf(*page).size(), 36u);
  scrollToEnd(*page);
  const auto asked = service.requestsFor("content.getAlbums");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].param("p").value_or(""), "2");
  EXPECT_EQ(asked[2].param("p").value_or(""), "2") << "the same page again";
  EXPECT_EQ(contentsOf(*page).size(), 39u);
  EXPECT_TRUE(page->endReached);
}

TEST_F(GridPagesTest, AReadyGridNeverAsksAndTapsOpenTheItemPage) {
  auto page = std::make_shared<GridVC>();
  // The section is supplied before opening, in place of a service reply. It holds 40 items, more
  // than a page of 36, so there is content to scroll through and a grid that did page would have
  // reason to ask.
  page->gridData = Value::array({Value{{"title", ""}, {"subtitle", ""}, {"type", SectionCode::GridWidescreen},
                                       {"hideMeta", true}, {"contents", itemsOf(40, "playlist")}}});
  service.clearRequests();
  open(page);
  scrollToEnd(*page);
  for (const char* method : {"content.getAlbums", "content.getCharts", "playlist.getFeaturedPlaylists",
                             "search.getMoreResults", "channel.getDetails"}) {
    EXPECT_TRUE(service.requestsFor(method).empty()) << method;
  }
  EXPECT_EQ(page->mainGrid()->gridType, SectionCode::GridWidescreen);

  // The scroll above left the grid at its end; going back to the top and laying out brings item 1
  // into view before it is selected.
  page->mainGrid()->setContentOffset({0, 0});
  page->mainGrid()->layoutIfNeeded();
  // The index counts from 0 and the logged position from 1: item 1 is "playlist1" and is logged
  // with entity_pos "2".
  page->didSelectItem(*page->mainGrid(), platform::IndexPath::forItem(1, 0));
  ASSERT_EQ(pages->opened.size(), 1u);
  EXPECT_EQ(MediaUtil_n::idFor(pages->opened[0].data), "playlist1");
  EXPECT_EQ(pages->opened[0].mediaType, MediaTypes::Playlist);
  // Matched by prefix, since the stored event carries its parameters after the name.
  const auto clicks = eventsNamed(GridVC::kClickEvent);
  ASSERT_FALSE(clicks.empty());
  EXPECT_NE(clicks.back().find("\"entity_pos\":\"2\""), std::string::npos) << clicks.back();
}

// Title, view type and grid type are checked without being set here, as the page supplies them
// itself. The reply uses "data", the list this page reads, and the event must carry the first
// item's id and title, album0 and T0.
TEST_F(GridPagesTest, ANewReleaseTapIsLoggedWithItsAlbum) {
  service.script("content.getAlbums", ScriptedReply::json(Value{{"data", itemsOf(2)}}));
  auto page = open(std::make_shared<NewReleasesVC>());
  EXPECT_EQ(page->title(), NewReleasesVC::kTitle);
  EXPECT_EQ(page->viewType(), ViewType::NewReleases);
  EXPECT_EQ(page->mainGrid()->gridType, SectionCode::GridCondensed);
  page->didSelectItem(*page->mainGrid(), platform::IndexPath::forItem(0, 0));
  EXPECT_EQ(countEvents(std::string(NewReleasesVC::kTapEvent) + "|a:album0;album:T0"), 1);
  EXPECT_EQ(pages->opened.size(), 1u);
}

// ---------------------------------------------------------------- follow updates

TEST_F(GridPagesTest, FollowUpdatesChangeOnlyTheLastSectionsItem) {
  // The artist is placed in both sections with the same id, so an update that searched every
  // section would show up in the first one. The flags start opposite to what the first two cases
  // set: the artist goes from "false" to "true", the user from "true" to "false".
  Value artist = tileItem("a1", "artist", "Lina Moor");
  artist["is_followed"] = "false";
  Value user = tileItem("u1", "user", "Kes");
  user["is_followed"] = "true";
  Value show = tileItem("s1", "show", "Notes");
  Value first = Value{{"title", "First"}, {"type", SectionCode::GridBasic}, {"contents", Value::array({artist})}};
  Value last = Value{{"title", "Last"}, {"type", SectionCode::GridBasic}, {"contents", Value::array({artist, user, show})}};
  auto page = std::make_shared<GridVC>();
  page->gridData = Value::array({first, last});
  open(page);
  struct Case {
    const char* name;
    Value info;
    long item;
    const char* key;
    const char* expected;  // nullptr: the item is unchanged
  };
  // The cases run in order on one page and their effects carry over. The failed follow therefore
  // finds the artist already at "true" from the first case and must not put it back to "false";
  // reordering the rows would change what it expects.
  const std::vector<Case> cases = {
      {"follow an artist", {{"status", "success"}, {"type", "follow"}, {"personType", "artist"}, {"typeID", "a1"}}, 0,
       "is_followed", "true"},
      {"unfollow a user", {{"status", "success"}, {"type", "unfollow"}, {"personType", "user"}, {"typeID", "u1"}}, 1,
       "is_followed", "false"},
      {"follow a show", {{"status", "success"}, {"type", "follow"}, {"personType", "show"}, {"typeID", "s1"}}, 2,
       "is_followed", nullptr},
      {"a failure", {{"status", "failed"}, {"type", "follow"}, {"personType", "artist"}, {"typeID", "a1"}, {"reason", "No"}},
       0, "is_followed", "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept from before the post, because the update alters gridData itself. The item is looked up
    // again afterwards for the same reason.
    const Value before = page->gridData;
    world().notifications().post(kFollowUpdateNotification, nullptr, c.info);
    world().runUntilIdle();
    const Value& item = page->gridData[1]["contents"][static_cast<std::size_t>(c.item)];
    if (c.expected != nullptr) {
      EXPECT_EQ(Util::checkAndReturnString(Util::get(item, c.key)), c.expected);
    } else {
      EXPECT_EQ(item, before[1]["contents"][static_cast<std::size_t>(c.item)]);
    }
    EXPECT_EQ(page->gridData[0], first) << "other sections never change";
  }
}

TEST_F(GridPagesTest, AFollowedPlaylistJoinsTheLibraryOnceAndAnUnfollowRemovesIt) {
  Value playlist = tileItem("9100001", "playlist", "Sunday Slow Pour");
  // A playlist keeps its flag inside more_info, unlike the artist and user items, which have it at
  // the top level; the update has to write it there.
  playlist["more_info"] = Value{{"is_followed", "false"}};
  playlist["list"] = Value::array({songRecord("s1"), songRecord("s2")});
  service.script("content.getCharts", ScriptedReply::json(Value{{"results", Value::array({playlist})}}));
  auto page = std::make_shared<PlaylistGridVC>();
  page->sourceType = 21;
  open(page);
  auto& library = MyLibraryManager::sharedManager();
  // Posts a successful update and waits for both of its effects: the page's own change on the
  // loop, then the library's work on its queue. The loop is run once more after the queue has
  // drained, for anything that work left on it. Without these waits the library counts could be
  // read too early.
  const auto follow = [&](const char* type) {
    world().notifications().post(kFollowUpdateNotification, nullptr,
                                 {{"status", "success"}, {"type", type}, {"personType", "playlist"}, {"typeID", "9100001"}});
    world().runUntilIdle();
    library.getCountforPlaylists();  // waits for the library's queue
    world().runUntilIdle();
  };
  follow("follow");
  EXPECT_EQ(page->gridData[0]["contents"][0]["more_info"]["is_followed"], "true");
  EXPECT_EQ(library.getCountforPlaylists(), 1);
  EXPECT_TRUE(library.getSinglePlaylist("9100001").has_value());
  follow("unfollow");
  EXPECT_EQ(page->gridData[0]["contents"][0]["more_info"]["is_followed"], "false");
  EXPECT_EQ(library.getCountforPlaylists(), 0);
}

// ---------------------------------------------------------------- scope and title

TEST_F(GridPagesTest, AScopeChangeFadesOnceAndTheGridTakesTouchesWhenItArrives) {
  auto page = std::make_shared<GridVC>();
  page->gridData = Value::array({Value{{"title", ""}, {"type", SectionCode::GridBasic}, {"contents", itemsOf(4)}}});
  open(page);
  auto& grid = *page->mainGrid();
  page->changingScope(true);
  // A second start before the first has ended must not dim the grid further, and starts are not
  // counted: the single changingScope(false) below brings back full alpha and touches.
  page->changingScope(true);
  EXPECT_FLOAT_EQ(static_cast<float>(grid.alpha()), static_cast<float>(page_states::kScopeDimmedAlpha));
  EXPECT_FALSE(grid.isUserInteractionEnabled()) << "no touches while the new scope loads";
  page->changingScope(false);
  EXPECT_FLOAT_EQ(static_cast<float>(grid.alpha()), 1.0f);
  EXPECT_TRUE(grid.isUserInteractionEnabled());
}

TEST_F(GridPagesTest, ASearchGridsTitleCutsItsQueryAtACharacter) {
  // Up to nine UTF-16 units stay whole; from ten on, the first nine are kept and "..." is added.
  // The units are not bytes: the last query is ten two-byte letters, 20 bytes in all, and keeps
  // nine letters. The query with the pair has 8 + 2 + 1 = 11 units, so it is cut, and dropping the
  // split character leaves eight. A show's title says "Podcasts".
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"harbour", MediaTypes::Album, "\"harbour\" Albums"},
      {"123456789", MediaTypes::Show, "\"123456789\" Podcasts"},
      {"1234567890", MediaTypes::Playlist, "\"123456789...\" Playlists"},
      // The ninth unit is the first half of a pair: the character goes whole.
      {"12345678\xF0\x9F\x8E\xB5x", MediaTypes::Album, "\"12345678...\" Albums"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", MediaTypes::Album,
       "\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...\" Albums"},
  };
  for (const auto& [query, type, title] : cases) EXPECT_EQ(ServiceGridVC::searchMoreTitle(query, type), title);
}

}  // namespace
}  // namespace melvo::test
