// The artist's song list and album grid against the local service: pages from 0, the end by
// "last_page" (null counts as not the end), the category of the selected tab, sort changes
// that replace the list and drop a late reply of the old order, the sort events, and the empty
// states.
#include <gtest/gtest.h>

#include "detail/artist_lists.h"
#include "detail/artist_vc.h"
#include "detail/detail_fixture.h"
#include "feeds/grid_cv.h"
#include "shell/segment_tabs.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

constexpr const char* kArtist = "4510001";

// One list as the test drives it: the song list or the album grid.
struct ListKind {
  // Does more than label a trace: items() and open() branch on it, it prefixes the made-up ids,
  // and the tests expect it as the request's "type" parameter, so changing it changes all of
  // these.
  const char* name;
  const char* method;
  // The reply nests the list as block, then items, so songs arrive under "topSongs" and then
  // "songs".
  const char* block;
  const char* items;
  const char* eventList;    // "songs" or "albums"
  const char* eventAction;  // "view" or "click"
};
const ListKind kSongs = {"songs", artist_lists::kMoreSongsMethod, "topSongs", "songs", "songs", "view"};
const ListKind kAlbums = {"albums", artist_lists::kMoreAlbumsMethod, "topAlbums", "albums", "albums", "click"};

class ArtistListsTest : public DetailTest {
 protected:
  // Ids carry the running number, so items(kSongs, 20, 5) gives songs20 to songs24. Batches with
  // separate ranges show which reply a displayed item came from.
  static Value items(const ListKind& kind, int from, int count) {
    Value out = Value::array();
    for (int i = from; i < from + count; ++i) {
      const std::string id = std::string(kind.name) + std::to_string(i);
      // Compared as std::string because == on two const char* would compare addresses, not text.
      out.push_back(std::string(kind.name) == "songs" ? detailSong(id, "Item " + std::to_string(i))
                                                       : Value{{"id", id}, {"type", "album"}, {"title", "Item " + std::to_string(i)}});
    }
    return out;
  }
  // The flag is a Value, not a bool, so that a reply can carry null. "total" stays 99 whatever the
  // list holds, so a list that ends after 20 items ended by the flag and not by the count.
  static Value page(const ListKind& kind, const Value& list, const Value& last) {
    return Value{{kind.block, {{kind.items, list}, {"last_page", last}, {"total", 99}}}};
  }

  // The list pushed and its first reply in.
  std::shared_ptr<MelvoVC_n> open(const ListKind& kind, const std::string& artistId = kArtist) {
    std::shared_ptr<MelvoVC_n> screen;
    if (std::string(kind.name) == "songs") {
      auto list = ArtistProfileTableVC::create();
      list->entityId = artistId;
      list->entityType = 10;
      list->sourceType = 30;
      screen = list;
    } else {
      auto grid = std::make_shared<ArtistProfileGridVC>();
      grid->entityId = artistId;
      grid->entityType = 11;
      grid->sourceType = 30;
      screen = grid;
    }
    nc->push(screen, false);
    screen->view();
    // An error state ends the wait too. The result of the wait is not checked here, so each test
    // has to assert the state it expects.
    waitFor([&] { return !fetching(*screen) || screen->errorState != nullptr; });
    return screen;
  }
  // The pointer cast gives null for a screen that is not the song list, which then falls through
  // to the grid. The reference cast throws std::bad_cast on any other screen.
  static PagedScreen& paged(MelvoVC_n& screen) {
    if (auto* list = dynamic_cast<ArtistProfileTableVC*>(&screen)) return *list;
    return dynamic_cast<ArtistProfileGridVC&>(screen);
  }
  static bool fetching(MelvoVC_n& screen) { return paged(screen).isFetching; }
  static std::vector<std::string> shown(MelvoVC_n& screen) {
    Value contents;
    if (auto* list = dynamic_cast<ArtistProfileTableVC*>(&screen)) {
      contents = list->getEntities();
    } else {
      auto& grid = dynamic_cast<ArtistProfileGridVC&>(screen);
      // The grid's items are read from the last entry of gridData. The empty check comes first
      // because back() on an empty container is undefined.
      contents = grid.gridData.empty() ? Value::array() : MediaUtil_n::getContentsFrom(grid.gridData.back());
    }
    std::vector<std::string> out;
    for (const auto& item : contents) out.push_back(item.value("id", ""));
    return out;
  }
  // Asks for the next page as the list's end would.
  void nextPage(MelvoVC_n& screen) {
    auto& p = paged(screen);
    // The page counter already names the next page to ask for: it stands at 1 once page 0 is in.
    p.fetchDataForPage(p.page);
    waitFor([&] { return !fetching(screen); });
  }
  std::vector<std::string> asked(const ListKind& kind, const char* key) {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor(kind.method)) out.push_back(r.param(key).value_or("<none>"));
    return out;
  }
  // The ASSERT macros need a void function, and a failed one leaves only this helper, not the
  // calling test. They run before the index is used on the tabs.
  void tapTab(MelvoVC_n& screen, std::size_t index) {
    ASSERT_TRUE(screen.sortTabs);
    ASSERT_LT(index, screen.sortTabs->tabs().size());
    screen.sortTabs->tabs()[index]->tap();
    world().runUntilIdle();
  }
};

TEST_F(ArtistListsTest, PagesCountFromZeroAndEndAtTheLastPage) {
  struct Case {
    const char* name;
    std::vector<Value> lastFlags;  // "last_page" of each reply
    std::vector<std::string> pages;
  };
  // In the second case null leads to page 1, false to page 2, and true ends the list there: three
  // requests and 60 items.
  const Case cases[] = {
      {"true ends even a full page", {true}, {"0"}},
      {"null counts as false", {Value(), false, true}, {"0", "1", "2"}},
  };
  for (const ListKind& kind : {kSongs, kAlbums}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      // All passes share one service, so replies and requests left from the previous pass would
      // spoil the counts of this one.
      service.clearScripts();
      service.clearRequests();
      for (std::size_t i = 0; i < c.lastFlags.size(); ++i) {
        service.script(kind.method, ScriptedReply::json(page(kind, items(kind, static_cast<int>(i) * 20, 20), c.lastFlags[i])));
      }
      auto screen = open(kind);
      // Starts at 1 because open() has already fetched the first page.
      for (std::size_t i = 1; i < c.lastFlags.size(); ++i) nextPage(*screen);
      EXPECT_TRUE(paged(*screen).endReached);
      EXPECT_EQ(asked(kind, "page"), c.pages);
      EXPECT_EQ(asked(kind, "type"), std::vector<std::string>(c.pages.size(), kind.name));
      EXPECT_EQ(asked(kind, "category"), std::vector<std::string>(c.pages.size(), "popularity"));
      EXPECT_EQ(asked(kind, "n"), std::vector<std::string>(c.pages.size(), "<none>"));
      EXPECT_EQ(shown(*screen).size(), c.lastFlags.size() * 20);
      nc->pop(false);
      world().runUntilIdle();
    }
  }
}

TEST_F(ArtistListsTest, TabsSortFromPageZeroAndRecordTheirEvents) {
  for (const ListKind& kind : {kSongs, kAlbums}) {
    SCOPED_TRACE(kind.name);
    service.clearScripts();
    service.clearRequests();
    service.script(kind.method, ScriptedReply::json(page(kind, items(kind, 0, 20), false)));
    service.script(kind.method, ScriptedReply::json(page(kind, items(kind, 20, 5), true)));
    auto screen = open(kind);
    // Moves past page 0 and reaches the end first, so that the sorts below have to start again
    // from a list that was already complete.
    nextPage(*screen);
    ASSERT_EQ(shown(*screen).size(), 25u);
    ASSERT_TRUE(screen->sortTabs);
    std::vector<std::string> labels;
    for (const auto& tab : screen->sortTabs->tabs()) labels.push_back(tab->titleForState(0).value_or(""));
    EXPECT_EQ(labels, (std::vector<std::string>{"Popular", "Date", "Name"}));

    // The tab already selected: nothing asked, nothing recorded.
    const auto before = events();
    tapTab(*screen, 0);
    // The two requests are those of open() and nextPage(), so the tap added none.
    EXPECT_EQ(service.requestsFor(kind.method).size(), 2u);

    struct Step {
      std::size_t tab;
      const char* category;
      const char* event;
    };
    // "Popular" comes last because it is selected at the start; each step has to tap a tab that is
    // not the current one.
    for (const Step& step : {Step{1, "latest", "date"}, Step{2, "alphabetical", "name"}, Step{0, "popularity", "popularity"}}) {
      SCOPED_TRACE(step.category);
      service.clearRequests();
      // Ids start at 100 plus the tab, so tab 2 gets 102 to 104. None of them occurs in the first
      // list, which ran from 0 to 24.
      service.script(kind.method, ScriptedReply::json(page(kind, items(kind, 100 + step.tab, 3), false)));
      tapTab(*screen, step.tab);
      waitFor([&] { return !fetching(*screen); });
      EXPECT_EQ(asked(kind, "category"), std::vector<std::string>{step.category});
      EXPECT_EQ(asked(kind, "page"), std::vector<std::string>{"0"});
      // The new order replaces the list.
      EXPECT_EQ(shown(*screen), (std::vector<std::string>{std::string(kind.name) + std::to_string(100 + step.tab),
                                                          std::string(kind.name) + std::to_string(101 + step.tab),
                                                          std::string(kind.name) + std::to_string(102 + step.tab)}));
      EXPECT_EQ(paged(*screen).page, 1u);
      const auto recorded = events();
      // For songs and tab 1 this is "iphone:artist_detail:songs:sort:date:view;|aid:4510001;". The
      // event's word can differ from the category sent, as "date" does from "latest".
      EXPECT_EQ(recorded.back(), std::string("iphone:artist_detail:") + kind.eventList + ":sort:" + step.event + ":" +
                                     kind.eventAction + ";|aid:" + kArtist + ";");
    }
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(ArtistListsTest, AReplyOfTheOldOrderIsDropped) {
  for (const ListKind& kind : {kSongs, kAlbums}) {
    SCOPED_TRACE(kind.name);
    service.clearScripts();
    service.clearRequests();
    service.script(kind.method, ScriptedReply::json(page(kind, items(kind, 0, 20), false)));
    // Replies are scripted in the order of the requests: the first page, the held second page,
    // then the new order.
    service.script(kind.method, ScriptedReply::json(page(kind, items(kind, 20, 20), false)).holdUntil("old"));
    service.script(kind.method, ScriptedReply::json(page(kind, items(kind, 200, 2), true)));
    auto screen = open(kind);
    auto& p = paged(*screen);
    p.fetchDataForPage(p.page);  // page 1 of the popular order, held
    // The request for page 1 must have reached the service before the tap, or the held reply could
    // go to the sort request instead.
    ASSERT_TRUE(waitFor([&] { return service.requestsFor(kind.method).size() == 2; }));
    tapTab(*screen, 2);
    // Waits on the item count because the new reply has 2 items where the old list had 20.
    ASSERT_TRUE(waitFor([&] { return shown(*screen).size() == 2; }));
    service.release("old");
    settle();
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{std::string(kind.name) + "200", std::string(kind.name) + "201"}));
    // The old reply said false for "last_page", so this would also catch a late reply that left
    // the items alone but reset the end.
    EXPECT_TRUE(p.endReached);
    EXPECT_FALSE(p.isFetching);
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(ArtistListsTest, EmptyStates) {
  struct Case {
    const char* name;
    std::string artistId;
    std::optional<ScriptedReply> reply;
  };
  // The last case nulls both blocks so that one reply serves songs and albums alike. The first
  // scripts no reply at all.
  const Case cases[] = {
      {"no artist id", "", std::nullopt},
      {"a failed first page", kArtist, ScriptedReply::malformedJson()},
      {"an empty first page", kArtist, ScriptedReply::json(Value{{"topSongs", nullptr}, {"topAlbums", nullptr}})},
  };
  for (const ListKind& kind : {kSongs, kAlbums}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      service.clearScripts();
      if (c.reply) service.script(kind.method, *c.reply);
      auto screen = open(kind, c.artistId);
      EXPECT_TRUE(screen->errorState != nullptr);
      EXPECT_TRUE(shown(*screen).empty());
      nc->pop(false);
      world().runUntilIdle();
    }
  }
}

TEST_F(ArtistListsTest, TheSongListOpensWithItsViewEventAndTheLocalServiceLists) {
  // Nothing is scripted here, so the ids below come from the local service's own data.
  auto screen = open(kSongs);
  EXPECT_EQ(screen->viewType(), 14001);
  EXPECT_TRUE(screen->alwaysShowNavShadow);
  const auto ids = shown(*screen);
  EXPECT_EQ(ids, (std::vector<std::string>{"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"}));
  EXPECT_TRUE(paged(*screen).endReached);
  const auto recorded = events();
  // Searches the whole record instead of its last entry, so other events may come before or after
  // this one.
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "iphone:artist_detail:songs:ui::view;|aid:4510001;"),
            recorded.end());
  // The service's "Name" order.
  tapTab(*screen, 2);
  waitFor([&] { return !fetching(*screen); });
  EXPECT_EQ(shown(*screen), (std::vector<std::string>{"Tz1Cv6Ga", "Qk7Lm2Zx", "Hb4Wn8Ry", "Pm9Ds3Ku"}));
}

}  // namespace
}  // namespace melvo::test
