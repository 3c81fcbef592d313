// The home page through the production composition against the local service: sections and
// greeting, pages while scrolling, late and failed pages, the host's scroll events, taps, the
// language banner and the language chooser's selection check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feeds/feeds_fixture.h"
#include "foundation/colors.h"
#include "foundation/disk_cache.h"
#include "foundation/packed_list.h"
#include "feeds/grid_cell.h"
#include "feeds/home_vc.h"
#include "feeds/side_scroller.h"
#include "feeds/language_selector_port.h"
#include "feeds/media_cell.h"
#include "dialogs/modal_vc.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/section_types.h"
#include "foundation/user_names.h"
#include "foundation/value_releaser.h"
#include "foundation_ui/current_vc.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/label.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/launch_config.h"
#include "service/user_data.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "support/held_cache_queue.h"
#include "support/under_bars.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

constexpr const char* kLaunch = "app.getLaunchData";

std::vector<std::string> titlesOf(const Value& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(Util::checkAndReturnString(Util::get(s, "title")));
  return out;
}

class RecordingScrollDelegate : public VekMelvoScrollDelegate {
 public:
  void homeScrollViewDidScroll(platform::ScrollView& v) override { scrolled.push_back(&v); }
  void homeScrollViewDidEndDecelerating(platform::ScrollView& v) override { decelerated.push_back(&v); }
  void homeScrollViewDidEndDragging(platform::ScrollView& v, bool) override { dragged.push_back(&v); }
  std::vector<platform::ScrollView*> scrolled, decelerated, dragged;
};

class HomeTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    goOnline();
    home = std::dynamic_pointer_cast<HomeVC>(RootScreens::current().makeScreen(RootTabHome));
    ASSERT_TRUE(home);
    homeNC = MelvoNC::create(home);
    homeNC->view()->setFrame({0, 0, 375, 667});
    app->nc = homeNC;
    window->setRootViewController(homeNC);
    world().runUntilIdle();
    home->beginAppearanceTransition(true, false);
    home->endAppearanceTransition();
    settle();
  }

  // A module of list rows whose items lie under `source`, titled `source`.
  static Value listModule(const char* source, int position, bool featured) {
    return Value{{"source", source}, {"position", position}, {"title", source}, {"scroll_type", "cells_standard"},
                 {"featured", featured}};
  }

  // A fresh launch reply (as a pull to refresh or a language change brings).
  void freshHome() {
    posted.clear();
    MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
    ASSERT_TRUE(waitFor([&] {
      for (const auto& p : posted) {
        if (p.find("fetchHomePageStatus") == 0 && p.find("\"NO\"") != std::string::npos) return true;
      }
      return false;
    })) << ::testing::PrintToString(posted);
    settle();
  }

  // Scrolls the table to its end (the page request goes out when pagination is open).
  void scrollToEnd() {
    auto& table = *home->mainTable;
    table.layoutIfNeeded();
    const double end = table.contentSize().height - table.bounds().size.height;
    table.setContentOffset({0, static_cast<platform::CGFloat>(end > 0 ? end : 0)});
  }

  std::size_t pageRequests() {
    std::size_t n = 0;
    for (const auto& r : service.requestsFor(kLaunch)) n += r.param("p").value_or("1") != "1" ? 1 : 0;
    return n;
  }

  void advance(double seconds) {
    world().advance(seconds);
    world().runUntilIdle();
  }
  // The title and message of the dialog on top ("title|message"), "" when none.
  std::string shownDialog() {
    auto top = Util_n::currentVC();
    auto modal = top ? std::dynamic_pointer_cast<ModalVC>(top->presentedViewController()) : nullptr;
    return modal ? modal->dialogTitle() + "|" + modal->dialogMessage() : std::string();
  }
  Value sectionTitled(const std::string& title) {
    for (const auto& s : home->sections()) {
      if (Util::checkAndReturnString(Util::get(s, "title")) == title) return s;
    }
    return Value();
  }
  long sectionIndexTitled(const std::string& title) {
    const Value& all = home->sections();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (Util::checkAndReturnString(Util::get(all[i], "title")) == title) return static_cast<long>(i);
    }
    return -1;
  }

  long sectionIndexOfModule(const std::string& key) {
    const Value& all = home->sections();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (Util::checkAndReturnString(Util::get(all[i], "sec_id")) == key) return static_cast<long>(i);
    }
    return -1;
  }
  // Home from a launch reply whose featured module "long" lists `songs` songs, the last one of the
  // catalogue's (it plays, through its album), and more pages to come unless `lastPage`.
  Value homeWithList(int songs, bool lastPage) {
    Value reply = service.catalogue().document("launch");
    reply["modules"]["long"] = listModule("long", 1, true);
    Value& list = reply["long"];
    for (int i = 0; i < songs - 1; ++i) list.push_back(songRecord("ls" + std::to_string(i), "Song " + std::to_string(i)));
    const auto catalogueSongs = service.catalogue().ofType("song");
    if (catalogueSongs.size() > 1) list.push_back(*catalogueSongs[1]);
    reply["last_page"] = lastPage;
    service.script(kLaunch, ScriptedReply::json(reply).always());
    freshHome();
    service.clearScripts(kLaunch);
    return reply;
  }

  HomeVCPtr home;
  MelvoNCPtr homeNC;
};

class FakeChooser : public LanguageSelectorPort {
 public:
  void presentLanguageChooser(const std::shared_ptr<platform::ViewController>& presenter,
                              LanguageChooserRequest request, std::function<void()> presented) override {
    presenters.push_back(presenter);
    requests.push_back(std::move(request));
    if (presented) presented();
  }
  void pushLanguageChooser(const std::shared_ptr<platform::ViewController>& opener,
                           LanguageChooserRequest request) override {
    presenters.push_back(opener);
    requests.push_back(std::move(request));
  }
  std::vector<std::shared_ptr<platform::ViewController>> presenters;
  std::vector<LanguageChooserRequest> requests;
};

class FakeSelection : public LanguageSelection {
 public:
  explicit FakeSelection(std::vector<std::string> t) : titles(std::move(t)) {}
  std::vector<std::string> selectedTitles() const override { return titles; }
  void restoreLastSelections() override { ++restored; }
  std::vector<std::string> titles;
  int restored = 0;
};

TEST_F(HomeTest, SectionsFollowPositionsUnderTheGreeting) {
  freshHome();
  const Value& s = home->sections();
  ASSERT_EQ(s.size(), 10u);
  std::vector<std::string> titles = titlesOf(s);
  EXPECT_EQ(titles[0], Util_n::getTimeOfDayString()) << "signed out: the bare phrase, no full stop";
  EXPECT_EQ(Util::checkAndReturnString(Util::get(s[0], "subtitle")), "Trending Now");
  EXPECT_EQ((std::vector<std::string>(titles.begin() + 1, titles.end())),
            (std::vector<std::string>{"Top Charts", "New Releases", "Editorial Picks", "Radio Stations",
                                      "Artists You Might Like", "Podcasts", "Moods & Genres", "Music Videos",
                                      "Made For You"}));
  EXPECT_FALSE(home->last_page) << "the fresh reply says more pages follow";
  EXPECT_EQ(home->mainTable->numberOfSections(), 10);
}

// The home screen made once the launch reply is in shows it at once; only when that reply is
// not in force yet (a fetch on its way) does it apply the saved copy, which tells every screen
// again that home data arrived (cached). Either way it shows the same sections.
TEST_F(FeedsTest, TheHomeScreenShowsTheLaunchDataInForceWithoutApplyingItAgain) {
  struct Case {
    const char* name;
    bool replyInForce;
    std::size_t cachedNotices;
  };
  const Case cases[] = {{"reply in force", true, 0}, {"a fetch on its way", false, 1}};
  goOnline();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppData::getSingleton().setDataReady(c.replyInForce);
    posted.clear();
    auto home = std::dynamic_pointer_cast<HomeVC>(RootScreens::current().makeScreen(RootTabHome));
    ASSERT_TRUE(home);
    auto nc = MelvoNC::create(home);
    nc->view()->setFrame({0, 0, 375, 667});
    window->setRootViewController(nc);
    settle();
    std::size_t cached = 0;
    for (const auto& p : posted) {
      if (p.find("fetchHomePageStatus") == 0 && p.find("\"YES\"") != std::string::npos) ++cached;
    }
    EXPECT_EQ(cached, c.cachedNotices) << ::testing::PrintToString(posted);
    const std::vector<std::string> titles = titlesOf(home->sections());
    ASSERT_EQ(titles.size(), 10u);
    EXPECT_EQ(titles[0], Util_n::getTimeOfDayString());
    EXPECT_EQ(titles[1], "Top Charts");
    EXPECT_EQ(home->mainTable->numberOfSections(), 10);
  }
}

// A start reads the saved copies off the main thread: home made meanwhile shows its loading
// state (no section) instead of waiting, then the saved home once read (told as cached); a launch
// reply that comes during the read is newer and stays, the saved copy not applied over it.
TEST_F(FeedsTest, HomeMadeWhileTheSavedCopiesAreReadShowsThemOnceRead) {
  goOnline();
  DataManager::writeSavedCopiesNow();
  DiskCache::current().waitUntilIdle();
  Value reply = DataManager::getSavedLaunchData().value_or(Value());  // as the service sent it
  reply["greeting"] = "Fresh from the service";
  for (const bool replyFirst : {false, true}) {
    SCOPED_TRACE(replyFirst ? "the launch reply came first" : "the read ends first");
    restart();
    world().setService<AppDelegatePort>(app);
    window = platform::Window::createForScreen();
    window->makeKeyAndVisible();
    ASSERT_FALSE(world().hasService<DataManager>()) << "made before its read could be held";
    HeldCacheQueue held;
    posted.clear();
    auto home = std::dynamic_pointer_cast<HomeVC>(RootScreens::current().makeScreen(RootTabHome));
    ASSERT_TRUE(home);
    home->loadViewIfNeeded();
    EXPECT_FALSE(DataManager::sharedManager().savedCopiesReady());
    EXPECT_TRUE(home->sections().empty()) << "home showed something before the saved copies were read";
    if (replyFirst) {
      MelvoDefaultConfig::sharedDefaultConfig().successAsyncDefaultConfigAtAppLaunch(DataManager::share(reply), false);
    }
    held.release();
    world().runUntilIdle();
    EXPECT_FALSE(held.gaveUp());
    std::size_t cached = 0;
    for (const auto& p : posted) {
      if (p.find("fetchHomePageStatus") == 0 && p.find("\"YES\"") != std::string::npos) ++cached;
    }
    EXPECT_EQ(cached, replyFirst ? 0u : 1u) << ::testing::PrintToString(posted);
    const std::vector<std::string> titles = titlesOf(home->sections());
    ASSERT_EQ(titles.size(), 10u);
    EXPECT_EQ(titles[0], replyFirst ? "Fresh from the service" : Util_n::getTimeOfDayString());
    EXPECT_EQ(titles[1], "Top Charts");
  }
}

// Home made before the launch reply is in force reads the saved home data, then starts empty
// until the reply comes: it keeps none of the lists it read (they would hold that home data).
TEST_F(FeedsTest, AHomeScreenStartingEmptyHoldsNoEarlierHomeData) {
  Value saved = service.catalogue().document("launch");
  saved["modules"]["plain"] = Value{{"source", "plain"}, {"position", 1}, {"title", "plain"}, {"scroll_type", "cells_standard"}};
  saved["plain"] = Value::array({songRecord("p0"), songRecord("p1")});
  DataManager& manager = DataManager::sharedManager();
  manager.setHomepageData(std::move(saved));
  AppData::getSingleton().setDataReady(false);
  auto home = std::dynamic_pointer_cast<HomeVC>(RootScreens::current().makeScreen(RootTabHome));
  ASSERT_TRUE(home);
  home->loadViewIfNeeded();
  EXPECT_TRUE(home->sections().empty());
  const std::weak_ptr<const Value> earlier = manager.sharedHomepageData();
  manager.setHomepageData(Value::object());
  waitForReleasesApart();
  EXPECT_TRUE(earlier.expired()) << "the screen still holds the home data it read before";
}

TEST_F(HomeTest, PagesLoadWhileTheTableScrollsAndStopAtTheLastPage) {
  home->initPagination();  // as the page starts: closed until a fresh reply opens it
  scrollToEnd();
  settle();
  EXPECT_EQ(pageRequests(), 0u) << "pagination stays off until a fresh reply opens it";
  freshHome();
  service.clearRequests();
  ASSERT_FALSE(home->last_page);
  home->mainTable->setContentOffset({0, 0});
  scrollToEnd();
  EXPECT_TRUE(home->isFetching);
  scrollToEnd();
  settle();
  const auto pages = service.requestsFor(kLaunch);
  ASSERT_EQ(pageRequests(), 1u) << "no second request while one is in flight";
  EXPECT_EQ(pages.back().param("p"), "2");
  EXPECT_EQ(pages.back().param("n"), "10");
  EXPECT_FALSE(home->isFetching);
  EXPECT_TRUE(home->last_page) << "page 2 of 12 modules is the last";
  // The page's cells module joins the list; the API module is not shown from a page.
  const Value unwind = sectionTitled("Songs to Unwind");
  ASSERT_TRUE(unwind.is_object());
  EXPECT_EQ(home->sections().size(), 11u);
  EXPECT_EQ(DataUtil::getPositionOfModule(unwind), 11 + 10 + 20) << "position + sections shown + 20";
  EXPECT_EQ(home->mainTable->numberOfSections(), 11);
  scrollToEnd();
  settle();
  EXPECT_EQ(pageRequests(), 1u);
}

TEST_F(HomeTest, AnApiModuleMergedFromAPageShowsOnceFetched) {
  freshHome();
  scrollToEnd();
  settle();
  EXPECT_FALSE(sectionTitled("All Charts").is_object());
  home->initData();  // any rebuild reads the merged page and asks for the module's source
  settle();
  EXPECT_EQ(service.requestsFor("content.getCharts").size(), 1u);
  EXPECT_TRUE(sectionTitled("All Charts").is_object()) << "the fetched items rebuilt the page";
}

// A rebuild from the same home data (a module source's reply, a user change) reads the items
// where they lie instead of copying them again (a list of thousands of records copied on the
// main thread); new home data is read afresh.
TEST_F(HomeTest, ARebuildFromTheSameHomeDataKeepsTheItemsItMade) {
  freshHome();
  const auto firstItem = [&](const char* title) -> const Value* {
    const long at = sectionIndexTitled(title);
    if (at < 0) return nullptr;
    return home->itemCount(at) == 0 ? nullptr : &home->itemAt(at, 0);
  };
  const Value* before = firstItem("Top Charts");
  ASSERT_NE(before, nullptr);
  const Value sectionsBefore = home->sections();
  home->initData();
  EXPECT_EQ(home->sections(), sectionsBefore);
  EXPECT_EQ(firstItem("Top Charts"), before) << "the items were copied again";
  freshHome();
  EXPECT_EQ(home->sections(), sectionsBefore) << "the same reply, read afresh";
  EXPECT_NE(firstItem("Top Charts"), before) << "new home data was not read";
}

// The sections of modules whose items lie in the home data share those lists, rows read where
// they lie (a featured module's first item is its feature, its rows start after it): a list of
// thousands is not copied as home is made. A page lets them go while it joins the home data, so
// the merge changes home's own copy in place, and they are read again from it.
TEST_F(HomeTest, SectionsShareTheHomeDataListsAndLetGoOfThemForAPage) {
  const auto module = &HomeTest::listModule;
  Value reply = service.catalogue().document("launch");
  reply["modules"]["plain"] = module("plain", 1, false);
  reply["modules"]["picks"] = module("picks", 2, true);
  for (const char* key : {"plain", "picks"}) {
    for (int i = 0; i < 30; ++i) reply[key].push_back(songRecord(std::string(key) + std::to_string(i), "Song"));
  }
  reply["last_page"] = false;
  service.script(kLaunch, ScriptedReply::json(reply).always());
  freshHome();
  service.clearScripts(kLaunch);
  DataManager& manager = DataManager::sharedManager();
  auto indexOf = [&](const std::string& id) {
    for (std::size_t i = 0; i < home->sections().size(); ++i) {
      if (Util::checkAndReturnString(Util::get(home->sections()[i], "sec_id")) == id) return static_cast<long>(i);
    }
    return -1L;
  };
  struct Case {
    const char* key;
    long rows;
    std::size_t firstRowItem;  // the index in the home data's list of the first row's item
  };
  const Case cases[] = {{"plain", 30, 0}, {"picks", 29, 1}};
  auto expectShared = [&](const char* when) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.key) + ", " + when);
      const long index = indexOf(c.key);
      ASSERT_GE(index, 0);
      const Value* list = Util::get(manager.homepageData(), c.key);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(home->sharedListOf(index), list) << "the section holds a copy of its items";
      EXPECT_FALSE(home->sections()[static_cast<std::size_t>(index)].contains("contents"));
      ASSERT_EQ(home->itemCount(index), c.rows);
      EXPECT_EQ(&home->itemAt(index, 0), &(*list)[c.firstRowItem]);
      EXPECT_EQ(home->mainTable->numberOfRows(index), c.rows);
    }
  };
  expectShared("as home is made");
  EXPECT_EQ(home->sections()[static_cast<std::size_t>(indexOf("picks"))]["feature"], reply["picks"][0]);

  const Value page = {{"modules", {{"later", module("later", 1, false)}}}, {"later", Value::array({songRecord("l1")})}};
  service.script(kLaunch, ScriptedReply::json(page).always());
  const DataManager::SharedValue pageOne = manager.sharedHomepageData();
  const Value pageOneAsItCame = *pageOne;
  scrollToEnd();
  settle();
  ASSERT_EQ(home->page, 3u);
  EXPECT_NE(&manager.homepageData(), pageOne.get()) << "the page joined page 1 itself";
  EXPECT_EQ(*pageOne, pageOneAsItCame) << "page 1, shared with the saved copies, stays as it came";
  expectShared("after page 2");
  const Value* ownCopy = &manager.homepageData();
  home->mainTable->setContentOffset({0, 0});
  scrollToEnd();
  settle();
  service.clearScripts(kLaunch);
  ASSERT_EQ(home->page, 4u);
  EXPECT_EQ(&manager.homepageData(), ownCopy) << "page 3 copied the home data again";
  expectShared("after page 3");
}

// A section name (sec_id) is not unique once pages come: a page may send a module key page 1
// sent, or replace a list page 1's sections share. Each section keeps the items it was made from.
TEST_F(HomeTest, APageLeavesTheItemsOfPageOneSectionsAsTheyWere) {
  const auto module = &HomeTest::listModule;
  Value reply = service.catalogue().document("launch");
  reply["modules"]["plain"] = module("plain", 1, false);
  reply["modules"]["picks"] = module("picks", 2, true);
  reply["modules"]["radio"] = module("tunes", 3, false);
  for (const char* key : {"plain", "picks", "tunes"}) {
    for (int i = 0; i < 30; ++i) reply[key].push_back(songRecord(std::string(key) + std::to_string(i), "Song"));
  }
  reply["last_page"] = false;
  const Value station = {{"id", "st1"}, {"type", "radio_station"}, {"title", "Harbour FM"}};
  const Value clientModule = {{"source", "client"}, {"position", 1}, {"title", "Live Radio"}, {"scroll_type", "ss_basic"}};
  struct Expect {
    const char* secId;
    bool fromPage;  // the page's section of that name, else page 1's
    long rows;
    const char* firstRowId;
  };
  struct Case {
    const char* name;
    Value page;
    std::vector<Expect> expects;
  };
  const Case cases[] = {
      {"a module key page 1 sent",
       {{"modules", {{"plain", module("again", 1, false)}}}, {"again", Value::array({songRecord("a1")})}},
       {{"plain", false, 30, "plain0"}, {"plain", true, 1, "a1"}}},
      {"a client module with a key page 1 sent",
       {{"modules", {{"radio", clientModule}}}, {"radio", {{"featured_stations", Value::array({station})}}}},
       {{"radio", false, 30, "tunes0"}, {"radio", true, 1, "st1"}}},
      {"a list page 1 shares, replaced",
       {{"modules", {{"later", module("later", 1, false)}}},
        {"later", Value::array({songRecord("l1")})},
        {"picks", Value::array({songRecord("new0"), songRecord("new1")})}},
       {{"picks", false, 29, "picks1"}, {"later", true, 1, "l1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script(kLaunch, ScriptedReply::json(reply).always());
    freshHome();
    service.clearScripts(kLaunch);
    service.script(kLaunch, ScriptedReply::json(c.page).always());
    home->mainTable->setContentOffset({0, 0});
    scrollToEnd();
    settle();
    service.clearScripts(kLaunch);
    ASSERT_EQ(home->page, 3u);
    for (const auto& e : c.expects) {
      SCOPED_TRACE(std::string(e.secId) + (e.fromPage ? " of the page" : " of page 1"));
      long index = -1;
      for (std::size_t i = 0; i < home->sections().size(); ++i) {
        if (Util::checkAndReturnString(Util::get(home->sections()[i], "sec_id")) != e.secId) continue;
        index = static_cast<long>(i);
        if (!e.fromPage) break;
      }
      ASSERT_GE(index, 0);
      EXPECT_EQ(home->itemCount(index), e.rows);
      if (home->itemCount(index) == 0) continue;
      EXPECT_EQ(Util::checkAndReturnString(Util::get(home->itemAt(index, 0), "id")), e.firstRowId);
    }
    EXPECT_EQ(sectionTitled("picks")["feature"], reply["picks"][0]) << "the feature and its rows part ways";
  }
}

TEST_F(HomeTest, ScriptedPageRepliesStopOrContinuePaging) {
  const Value pageWithoutLast = {{"modules", {{"late_songs",
                                               {{"source", "late_songs"}, {"position", 1}, {"title", "Late Songs"},
                                                {"scroll_type", "cells_standard"}}}}},
                                 {"late_songs", Value::array({songRecord("ls1", "Night Ferry")})}};
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool lastPage;
    std::uint64_t nextPage;
    std::size_t sections;
  };
  const Case cases[] = {
      {"dropped", ScriptedReply::dropConnection(), true, 2, 10},
      {"not a dictionary", ScriptedReply::json(Value::array({1, 2})), true, 2, 10},
      {"empty dictionary", ScriptedReply::json(Value::object()), true, 2, 10},
      {"no last_page", ScriptedReply::json(pageWithoutLast), false, 3, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshHome();
    home->mainTable->setContentOffset({0, 0});
    service.clearRequests();
    service.script(kLaunch, ScriptedReply(c.reply).always());
    scrollToEnd();
    settle();
    service.clearScripts(kLaunch);
    EXPECT_GE(pageRequests(), 1u);
    for (const auto& r : service.requestsFor(kLaunch)) EXPECT_EQ(r.param("p"), "2");
    EXPECT_FALSE(home->isFetching);
    EXPECT_EQ(home->last_page, c.lastPage);
    EXPECT_EQ(home->page, c.nextPage);
    EXPECT_EQ(home->sections().size(), c.sections);
    EXPECT_FALSE(home->paginationSpinner() && c.lastPage && home->paginationSpinner()->isAnimating());
  }
  // Page 3 goes out only after page 2 said more follow.
  home->mainTable->setContentOffset({0, 0});
  scrollToEnd();
  settle();
  EXPECT_EQ(service.requestsFor(kLaunch).back().param("p"), "3");
}

// Launch replies a person can meet, as the service sends them (text): a list of 20,000 songs, a
// title of a megabyte, and invalid UTF-8 in a title, in a key and at the end of a string. Home
// shows each: the module's section with its items (a bad sequence read as U+FFFD, the rest of the
// reply kept), the rows that show and no more.
TEST_F(HomeTest, HomeShowsLongListsHugeTitlesAndInvalidText) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string megabyte(1 << 20, 'm');
  struct Case {
    const char* name;
    int songs;
    std::string firstTitle;      // the first song's title in the reply; "@BAD@" becomes the bad bytes
    std::string badBytes;
    std::string firstTitleRead;  // as home reads it
    bool badKey;                 // "@BAD@" in the first song's "subtitle" key instead
  };
  const Case cases[] = {
      {"a long list", 20000, "Night Ferry", "", "Night Ferry", false},
      {"a megabyte title", 3, megabyte, "", megabyte, false},
      {"invalid UTF-8 in a title", 3, "Night@BAD@Ferry", "\xFF", "Night" + fffd + "Ferry", false},
      {"invalid UTF-8 in a key", 3, "Night Ferry", "\xC0\xAF", "Night Ferry", true},
      {"a sequence cut at the end of a string", 3, "Night Ferry@BAD@", "\xE2\x82", "Night Ferry" + fffd, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value songs = Value::array();
    for (int i = 0; i < c.songs; ++i) songs.push_back(songRecord("ls" + std::to_string(i), "Song " + std::to_string(i)));
    songs[0]["title"] = c.firstTitle;
    if (c.badKey) {
      songs[0].erase("subtitle");
      songs[0]["sub@BAD@title"] = "Lina Moor";
    }
    Value reply = service.catalogue().document("launch");
    reply["modules"] = Value{{"late_songs", {{"source", "late_songs"}, {"position", 1}, {"title", "Late Songs"},
                                             {"scroll_type", "cells_standard"}}}};
    reply["late_songs"] = std::move(songs);
    reply["last_page"] = true;
    std::string text = reply.dump();
    for (std::size_t at = text.find("@BAD@"); at != std::string::npos; at = text.find("@BAD@", at)) {
      text.replace(at, 5, c.badBytes);
    }
    ScriptedReply scripted = ScriptedReply::plainText(text);
    scripted.contentType = "application/json";
    scripted.always();
    service.script(kLaunch, std::move(scripted));
    freshHome();
    service.clearScripts(kLaunch);
    // The first section's title gives way to the greeting: the section is found by its module.
    long index = -1;
    for (std::size_t i = 0; i < home->sections().size(); ++i) {
      if (Util::checkAndReturnString(Util::get(home->sections()[i], "sec_id")) == "late_songs") index = static_cast<long>(i);
    }
    ASSERT_GE(index, 0) << "the reply was refused: no section";
    ASSERT_EQ(home->itemCount(index), c.songs);
    const Value& first = home->itemAt(index, 0);
    EXPECT_EQ(Util::checkAndReturnString(Util::get(first, "title")), c.firstTitleRead);
    if (c.badKey) EXPECT_TRUE(first.contains("sub" + fffd + fffd + "title")) << "two bytes, two ill-formed subsequences";
    auto& table = *home->mainTable;
    table.layoutIfNeeded();
    EXPECT_EQ(table.numberOfRows(index), c.songs);
    table.scrollToRow(platform::IndexPath::forRow(c.songs - 1, index), platform::TableViewScrollPosition::Bottom, false);
    table.layoutIfNeeded();
    const auto shown = table.indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), platform::IndexPath::forRow(c.songs - 1, index)) << "the list's end shows";
    EXPECT_LT(table.visibleCells().size(), 40u) << "rows are made for what shows";
    table.setContentOffset({0, 0});
  }
}

// A strip's tiles show items of the list the home data holds: each tile holds its item where it
// lies (a megabyte title is not copied per tile), whole, as the reply sent it.
TEST_F(HomeTest, AStripsTilesHoldTheItemsOfTheHomeDataWithoutCopies) {
  const std::string megabyte = megabyteOf("Harbour of small lights ");
  Value reply = service.catalogue().document("launch");
  reply["modules"] = Value{{"picks", {{"source", "picks"}, {"position", 1}, {"title", "Picks"}, {"scroll_type", "ss_basic"}}}};
  Value albums = Value::array();
  for (const char* id : {"al0", "al1", "al2"}) {
    albums.push_back(Value{{"id", id}, {"type", "album"}, {"title", std::string("Album ") + id}, {"image", ""},
                           {"more_info", Value::object()}});
  }
  albums[1]["title"] = megabyte;
  reply["picks"] = albums;
  reply["last_page"] = true;
  service.script(kLaunch, ScriptedReply::json(reply).always());
  freshHome();
  service.clearScripts(kLaunch);
  const long index = sectionIndexOfModule("picks");
  ASSERT_GE(index, 0);
  ASSERT_NE(home->sharedListOf(index), nullptr) << "the section shares the home data's list";
  auto& table = *home->mainTable;
  table.layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<SideScroller_n>(table.cellForRow(platform::IndexPath::forRow(0, index)));
  ASSERT_TRUE(row);
  auto strip = row->scrollerCollectionView();
  strip->layoutIfNeeded();
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto tile = std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(i, 0)));
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->cellData() == albums[static_cast<std::size_t>(i)]);
    EXPECT_EQ(&tile->cellData(), &home->itemAt(index, i)) << "the tile holds the home data's item, not a copy";
  }
  // The home data replaced by its held form and the screen told (as after a long list is packed):
  // each tile takes its own copy of its item and lets go of the replaced value, which a share would
  // keep whole (hundreds of MB with a long list). What the tiles show is unchanged.
  std::vector<const Value*> sharedItems;
  for (long i = 0; i < 3; ++i) sharedItems.push_back(&home->itemAt(index, i));
  auto& data = DataManager::sharedManager();
  data.setHomepageData(Value(*data.sharedHomepageData()));
  world().notifications().post(kHomeDataHeldNotification, nullptr, Value());
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto tile = std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(i, 0)));
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->holdsSharedItem());
    EXPECT_NE(&tile->cellData(), sharedItems[static_cast<std::size_t>(i)]) << "the tile still shares the replaced home";
    EXPECT_TRUE(tile->cellData() == albums[static_cast<std::size_t>(i)]);
  }
}

// A list of thousands is held packed (the home data, the launch data and the saved copies hold
// the same packed form), a row's item built when it is read: what a person sees does not change.
// Rows read through the screen's accessors equal the reply's, short lists or long, also after a
// page joined the home data (its own copy, the list still packed); the saved copy and the home
// data handed out read back whole.
TEST_F(HomeTest, ALongListIsHeldPackedAndReadsAsTheReplySentIt) {
  struct Case {
    const char* name;
    int songs;
    bool packed;
  };
  const Case cases[] = {{"a short list", 40, false}, {"a list of 20,000", 20000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value reply = homeWithList(c.songs, false);
    DataManager& manager = DataManager::sharedManager();
    const Value* held = Util::get(manager.homepageData(), "long");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(packed_list::isPacked(*held), c.packed);
    EXPECT_EQ(packed_list::isPacked(manager.appLaunchData()["long"]), c.packed) << "the launch data holds the same";
    const long index = sectionIndexOfModule("long");
    ASSERT_GE(index, 0);
    EXPECT_EQ(home->sharedListOf(index), held) << "the section reads the list the home data holds";
    const Value& sent = reply["long"];
    EXPECT_EQ(home->sections()[static_cast<std::size_t>(index)]["feature"], sent[0]);
    const auto expectRowsAsSent = [&](const char* when) {
      SCOPED_TRACE(when);
      ASSERT_EQ(home->itemCount(index), c.songs - 1) << "the feature is not a row";
      for (long row = 0; row < c.songs - 1; ++row) {
        ASSERT_EQ(home->itemAt(index, row), sent[static_cast<std::size_t>(row + 1)]) << "row " << row;
      }
    };
    expectRowsAsSent("as home is made");
    const Value whole = home->groupData()[static_cast<std::size_t>(index)];
    ASSERT_EQ(whole["contents"].size(), static_cast<std::size_t>(c.songs - 1));
    EXPECT_EQ(whole["contents"].back(), sent.back());
    EXPECT_EQ(manager.getHomeData()["long"], sent) << "the home data handed out is whole";
    EXPECT_EQ(DataManager::getSavedHomeData().value_or(Value())["long"], sent) << "the saved copy reads back whole";
    EXPECT_EQ(DataManager::getSavedLaunchData().value_or(Value())["long"], sent);
    DataManager::writeSavedCopiesNow();
    EXPECT_EQ(Util::loadDataFromDisk(Util::kDefaultConfigFile, Util::kHomeKey).value_or(Value())["long"], sent)
        << "the file holds the list as it came";
    DataManager::savedCurrentHomeData(manager.homepageData());  // saved again as held
    DataManager::writeSavedCopiesNow();
    EXPECT_EQ(Util::loadDataFromDisk(Util::kDefaultConfigFile, Util::kHomeKey).value_or(Value())["long"], sent)
        << "a save of the home data as held writes the list whole";

    // At home's end the next page comes and joins the home data.
    const Value page = {{"modules", {{"later", listModule("later", 1, false)}}}, {"later", Value::array({songRecord("l1")})},
                        {"last_page", true}};
    service.script(kLaunch, ScriptedReply::json(page).always());
    scrollToEnd();
    settle();
    service.clearScripts(kLaunch);
    ASSERT_GE(sectionIndexTitled("later"), 0) << "the page did not join";
    EXPECT_EQ(packed_list::isPacked(manager.homepageData()["long"]), c.packed) << "the page's merge keeps it packed";
    expectRowsAsSent("after a page");
    home->mainTable->setContentOffset({0, 0});
  }
}

// A tap on the last row of a list of 20,000 (held packed) plays that song.
TEST_F(HomeTest, ATapOnTheLastRowOfALongListPlaysThatSong) {
  const Value reply = homeWithList(20000, true);
  const long index = sectionIndexOfModule("long");
  ASSERT_GE(index, 0);
  ASSERT_TRUE(packed_list::isPacked(DataManager::sharedManager().homepageData()["long"]));
  auto& table = *home->mainTable;
  const auto last = platform::IndexPath::forRow(home->itemCount(index) - 1, index);
  table.scrollToRow(last, platform::TableViewScrollPosition::Bottom, false);
  table.layoutIfNeeded();
  home->didSelectRow(table, last);
  settle();
  EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), MediaUtil_n::idFor(reply["long"].back()));
}

TEST_F(HomeTest, EveryPageCompletionEndsTheRequest) {
  // A page that arrives while nothing is shown used to leave the request "in flight" for good.
  home->setGroupData(Value::array());
  home->isFetching = true;
  home->parseResults(Value{{"modules", Value::object()}, {"last_page", false}});
  EXPECT_FALSE(home->isFetching);
}

TEST_F(HomeTest, APageAskedBeforeAPullToRefreshIsDropped) {
  freshHome();
  service.script(kLaunch, ScriptedReply::json(Value{{"modules", {{"stale", {{"source", "stale"}, {"position", 1},
                                                                                {"title", "Stale"},
                                                                                {"scroll_type", "cells_standard"}}}}},
                                                    {"stale", Value::array({songRecord("st1")})},
                                                    {"last_page", false}})
                                  .holdUntil("page"));
  scrollToEnd();
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(5)));
  ASSERT_TRUE(waitFor([&] { return pageRequests() == 1; }));
  const std::uint64_t before = home->pageGeneration();
  DataManager::sharedManager().fetchHomepageData();  // the pull to refresh's fetch
  ASSERT_TRUE(waitFor([&] { return home->pageGeneration() > before; }));
  service.release("page");
  settle();
  EXPECT_FALSE(sectionTitled("Stale").is_object());
  EXPECT_EQ(home->sections().size(), 10u);
  EXPECT_EQ(home->page, 2u) << "the refreshed list pages again from 2";
  EXPECT_FALSE(home->isFetching);
}

TEST_F(HomeTest, OnlyTheTableAsksForPagesAndTheHostSeesEveryScroll) {
  auto host = std::make_shared<RecordingScrollDelegate>();
  HostDelegates::current().setScrolldelegate(host);
  freshHome();
  auto strip = platform::CollectionView::create({0, 0, 375, 150}, std::make_shared<platform::CollectionViewFlowLayout>());
  strip->setTag(1);
  strip->setDelegate(std::static_pointer_cast<platform::CollectionViewDelegate>(
      std::static_pointer_cast<GroupVC>(home)));
  home->mainTable->addSubview(strip);
  strip->setContentOffset({40, 0});
  settle();
  EXPECT_EQ(pageRequests(), 0u) << "a sideways strip is always at its own end";
  EXPECT_EQ(home->scrollerOffsets.value("1", 0.0), 40.0);
  home->scrollViewDidEndDecelerating(*strip);
  home->scrollViewDidEndDragging(*home->mainTable, false);
  scrollToEnd();
  settle();
  EXPECT_EQ(pageRequests(), 1u);
  EXPECT_NE(std::find(host->scrolled.begin(), host->scrolled.end(), strip.get()), host->scrolled.end());
  EXPECT_NE(std::find(host->scrolled.begin(), host->scrolled.end(), home->mainTable.get()), host->scrolled.end());
  EXPECT_EQ(host->decelerated, (std::vector<platform::ScrollView*>{strip.get()}));
  EXPECT_EQ(host->dragged, (std::vector<platform::ScrollView*>{home->mainTable.get()}));
}

TEST_F(HomeTest, GreetingBySignInAndServerText) {
  freshHome();
  const std::string phrase = Util_n::getTimeOfDayString();
  ASSERT_FALSE(phrase.empty());
  struct Case {
    const char* name;
    bool loggedIn;
    Value user;
    Value serverGreeting;
    std::string expected;
  };
  const Case cases[] = {
      {"signed out", false, Value::object(), Value(), phrase},
      {"signed in", true, Value{{"firstname", "Mira"}}, Value(), phrase + ", Mira."},
      {"server greeting", true, Value{{"firstname", "Mira"}}, "Hello there", "Hello there"},
      {"server greeting signed out", false, Value::object(), "Welcome back", "Welcome back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserData::singleton().setLoggedIn(c.loggedIn);
    UserData::singleton().setUserData(c.user);
    // The merge keeps the other keys, so the cases without a server greeting come first.
    if (!c.serverGreeting.is_null()) {
      DataManager::sharedManager().parsePaginatedHomepageData(Value{{"greeting", c.serverGreeting}}, Value::object());
    }
    home->initData();
    EXPECT_EQ(Util::checkAndReturnString(Util::get(home->sections()[0], "title")), c.expected);
    EXPECT_EQ(Util::checkAndReturnString(Util::get(home->sections()[0], "subtitle")), "Trending Now");
  }
  UserData::singleton().setLoggedIn(false);
}

TEST_F(HomeTest, ClientModulesNeedTheirDictionary) {
  const Value entry = {{"source", "client"}, {"position", 1}, {"title", "Live Radio"}, {"scroll_type", "ss_basic"}};
  const Value station = {{"id", "st1"}, {"type", "radio_station"}, {"title", "Harbour FM"}};
  struct Case {
    const char* name;
    Value extra;
    bool shown;
  };
  const Case cases[] = {
      {"no radio dictionary", Value::object(), false},
      {"radio without stations", Value{{"radio", {{"featured_stations", Value::array()}}}}, false},
      {"radio with stations", Value{{"radio", {{"featured_stations", Value::array({station})}}}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value reply = {{"modules", {{"radio", entry}}}};
    for (const auto& [k, v] : c.extra.items()) reply[k] = v;
    // The parse tells the page at once; nothing else may answer in between.
    DataManager::sharedManager().parseHomepageData(reply, true);
    const Value radio = sectionTitled(Util_n::getTimeOfDayString());
    EXPECT_EQ(home->sections().size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(Util::checkAndReturnString(Util::get(radio, "sec_id")), "radio");
    }
  }
}

TEST_F(HomeTest, BannerSitsInTheHeaderUntilTheChooserWasSeen) {
  freshHome();
  ASSERT_TRUE(home->languageBanner());
  EXPECT_EQ(home->mainTable->tableHeaderView(), home->languageBanner());
  EXPECT_NE(home->mainTable->tableFooterView(), home->languageBanner());
  auto chooser = std::make_shared<FakeChooser>();
  world().setService<LanguageSelectorPort>(chooser);
  home->showLanguageSelect();
  ASSERT_EQ(chooser->requests.size(), 1u);
  EXPECT_EQ(chooser->presenters[0], home);
  const auto& request = chooser->requests[0];
  EXPECT_TRUE(request.allowsMultipleSelection);
  EXPECT_TRUE(request.isLanguageSelector);
  const Value& options = request.settingOptions[0]["contents"];
  ASSERT_FALSE(options.empty());
  EXPECT_EQ(options[0]["title"], "English");
  EXPECT_EQ(request.settingOptions[0]["type"], 120);
  EXPECT_TRUE(home->isLanguagePromptOpened());
  EXPECT_FALSE(HomeVC::needsLanguageSelector());
  freshHome();
  EXPECT_EQ(home->mainTable->tableFooterView(), home->languageBanner()) << "seen: the banner moves to the footer";
  EXPECT_NE(home->mainTable->tableHeaderView(), home->languageBanner());
}

// The home screen hides its navigation bar; its table still starts below the status bar's
// band, so the banner picture at its head (inside the margins: no backdrop) is not crossed by the
// clock, and neither is the first section.
TEST_F(HomeTest, TheBannerAndTheFirstSectionStartBelowTheStatusBar) {
  freshHome();
  auto banner = home->languageBanner();
  ASSERT_TRUE(banner);
  ASSERT_EQ(home->mainTable->tableHeaderView(), banner);
  window->layoutIfNeeded();
  const platform::CGFloat top = contentTop(*window, homeNC.get());
  ASSERT_GT(top, 0);
  EXPECT_GE(topInWindow(*banner) + 0.5f, top);
  auto& table = *home->mainTable;
  const auto first = table.convertRectTo(table.rectForRow(platform::IndexPath::forRow(0, 0)), nullptr);
  EXPECT_GE(first.minY() + 0.5f, top);
  EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
}

// At rest nothing lies under the status bar; once the list scrolls under it, the clock stands on
// the page's colour, not on the art passing there (a black clock on navy art read at 1.4:1).
TEST_F(HomeTest, TheStatusBarGetsThePagesColourOnceTheListScrollsUnderIt) {
  freshHome();
  window->layoutIfNeeded();
  auto& table = *home->mainTable;
  const auto backing = home->statusBarBacking();
  ASSERT_TRUE(backing);
  const platform::CGFloat rest = -table.adjustedContentInset().top;
  table.setContentOffset({0, rest});
  EXPECT_EQ(backing->alpha(), 0) << "at the top";
  table.setContentOffset({0, rest + 300});
  EXPECT_EQ(backing->alpha(), 1);
  const platform::Rect band = backing->convertRectTo(backing->bounds(), nullptr);
  EXPECT_EQ(band.minY(), 0);
  EXPECT_GE(band.height(), contentTop(*window, homeNC.get()) - 0.5f) << "the whole status bar";
  EXPECT_EQ(backing->superview(), home->view());
  EXPECT_EQ(home->view()->subviews().back(), backing) << "over the list";
  EXPECT_EQ(backing->backgroundColor(), Styles_n::bgColor());
  table.setContentOffset({0, rest});
  EXPECT_EQ(backing->alpha(), 0) << "back at the top";
}

TEST_F(HomeTest, TheSelectionCheckRefusesNoLanguageAndAppliesAChange) {
  freshHome();
  auto chooser = std::make_shared<FakeChooser>();
  world().setService<LanguageSelectorPort>(chooser);
  home->showLanguageSelect();
  ASSERT_EQ(chooser->requests.size(), 1u);
  const auto check = chooser->requests[0].selectionCheck;
  const std::vector<std::string> before = AppData::getLanguagesArray();

  FakeSelection none({});
  check(none);
  advance(1);
  EXPECT_EQ(none.restored, 1);
  EXPECT_EQ(shownDialog(), std::string("Oops!|") + HomeVC::kNoLanguageMessage);
  EXPECT_EQ(AppData::getLanguagesArray(), before);

  service.clearRequests();
  MelvoSDKDelegate::doorway().forceWatchUpdate = false;
  FakeSelection same(before);
  check(same);
  settle();
  EXPECT_TRUE(service.requestsFor(kLaunch).empty()) << "the same languages change nothing";

  FakeSelection changed({"Tamil", "English"});
  check(changed);
  settle();
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"tamil", "english"}));
  EXPECT_TRUE(MelvoSDKDelegate::doorway().forceWatchUpdate);
  EXPECT_EQ(service.requestsFor(kLaunch).size(), 1u) << "a change fetches the launch data again";
}

TEST_F(HomeTest, ABannerThatFailsToLoadIsRemoved) {
  // A host that has no banner (a new address, so no cached picture answers).
  platform::Configuration::current().set(platform::settings::staticFileHost, service.baseUrl() + "/nothing");
  auto other = std::dynamic_pointer_cast<HomeVC>(RootScreens::current().makeScreen(RootTabHome));
  auto nc = MelvoNC::create(other);
  other->loadViewIfNeeded();
  other->mainTable->setTableHeaderView(other->languageBanner());
  settle();
  EXPECT_EQ(other->mainTable->tableHeaderView(), nullptr);
  EXPECT_EQ(other->mainTable->tableFooterView(), nullptr);
}

TEST_F(HomeTest, ARowTapPlaysTheSongAndThenRecordsTheClick) {
  freshHome();
  scrollToEnd();
  settle();
  const long s = sectionIndexTitled("Songs to Unwind");
  ASSERT_GE(s, 0);
  const Value first = home->itemAt(s, 0);
  home->didSelectRow(*home->mainTable, platform::IndexPath::forRow(0, s));
  settle();
  // A song of the home page plays through its album, fetched without its modules.
  const auto albums = service.requestsFor("content.getAlbumDetails");
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].param("modules"), "false");
  EXPECT_FALSE(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()).empty());
  const auto clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NE(clicks[0].find("Songs to Unwind"), std::string::npos) << clicks[0];
  EXPECT_FALSE(home->itemAt(s, 0).contains("entity_pos")) << "taps work on copies";
}

TEST_F(HomeTest, AnUnavailableSongShowsTheDialogWithoutAClick) {
  freshHome();
  Value song = songRecord("u1", "Closed Door");
  song["more_info"]["rights"]["code"] = "1";
  Value section = {{"title", "Locked"}, {"type", 100}, {"contents", Value::array({song})}};
  home->setGroupData(Value::array({section}));
  home->cacheAndReload();
  home->didSelectRow(*home->mainTable, platform::IndexPath::forRow(0, 0));
  advance(1);
  EXPECT_EQ(shownDialog().rfind("Song Unavailable|", 0), 0u) << shownDialog();
  EXPECT_TRUE(eventsNamed("iphone:click;").empty());
}

TEST_F(HomeTest, AScrollerKeepsItsOffsetThroughRowReuse) {
  freshHome();
  auto& table = *home->mainTable;
  table.layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<SideScroller_n>(table.cellForRow(platform::IndexPath::forRow(0, 1)));
  ASSERT_TRUE(row) << "section 1 is a scroller row";
  auto strip = row->scrollerCollectionView();
  ASSERT_EQ(strip->tag(), 1);
  EXPECT_GT(strip->numberOfItems(0), 0);
  strip->setContentOffset({60, 0});
  EXPECT_EQ(home->scrollerOffsets.value("1", 0.0), 60.0);
  // Far down and back: the rows are reused for other sections, and section 1 comes back where it was.
  table.setContentOffset({0, table.contentSize().height - table.bounds().size.height});
  table.layoutIfNeeded();
  table.setContentOffset({0, 0});
  table.layoutIfNeeded();
  auto again = std::dynamic_pointer_cast<SideScroller_n>(table.cellForRow(platform::IndexPath::forRow(0, 1)));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->scrollerCollectionView()->tag(), 1);
  EXPECT_FLOAT_EQ(again->scrollerCollectionView()->contentOffset().x, 60.0f);
}

TEST_F(HomeTest, ADeepLinkTileTakesNoPressWhateverTileItReuses) {
  freshHome();
  auto tileRecord = [](const std::string& id, const std::string& type) {
    return Value{{"id", id}, {"type", type}, {"title", id}, {"image", ""}, {"more_info", Value::object()}};
  };
  const Value album = tileRecord("al1", "album");
  const Value link = tileRecord("dl1", "deeplink");
  ASSERT_EQ(MediaUtil_n::mediaType(link), MediaTypes::DeepLink);
  struct Case {
    const char* what;
    Value contents;
    std::vector<bool> pressable;
  };
  // The second fill swaps the items, so each tile object shows the other kind.
  const std::vector<Case> cases = {
      {"album then link", Value::array({album, link}), {true, false}},
      {"link then album", Value::array({link, album}), {false, true}},
  };
  for (const auto& c : cases) {
    home->setGroupData(Value::array({Value{{"type", SectionCode::SSBasic}, {"title", "Links"}, {"sec_id", "links"},
                                           {"contents", c.contents}}}));
    home->cacheAndReload();
    auto& table = *home->mainTable;
    table.layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<SideScroller_n>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row) << c.what;
    auto strip = row->scrollerCollectionView();
    strip->reloadData();
    strip->layoutIfNeeded();
    for (std::size_t i = 0; i < c.pressable.size(); ++i) {
      auto tile = std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(static_cast<long>(i), 0)));
      ASSERT_TRUE(tile) << c.what << " tile " << i;
      EXPECT_EQ(tile->press().longPress() != nullptr, c.pressable[i]) << c.what << " tile " << i;
      EXPECT_EQ(tile->touchGesturesDisabled(), !c.pressable[i]) << c.what << " tile " << i;
    }
  }
}

// Tiles and rows build their tracking when a press reads it: from the item they show then, at
// its position, in the section they were filled from.
TEST_F(HomeTest, APressedTileOrRowCarriesTheTrackingOfTheItemItShowsNow) {
  freshHome();
  auto albumRecord = [](const std::string& id) {
    return Value{{"id", id}, {"type", "album"}, {"title", "Album " + id}, {"image", ""}, {"more_info", Value::object()}};
  };
  auto sections = [&](const std::vector<std::string>& albums, const std::vector<std::string>& songs) {
    Value strip = Value{{"type", SectionCode::SSBasic}, {"title", "Picks"}, {"sec_id", "picks"}, {"contents", Value::array()}};
    for (const auto& id : albums) strip["contents"].push_back(albumRecord(id));
    Value list = Value{{"type", 100}, {"title", "Songs"}, {"sec_id", "songs"}, {"contents", Value::array()}};
    for (const auto& id : songs) list["contents"].push_back(songRecord(id, "Song " + id));
    return Value::array({strip, list});
  };
  auto& table = *home->mainTable;
  auto stripTile = [&](long item) -> std::shared_ptr<GridCell_n> {
    auto row = std::dynamic_pointer_cast<SideScroller_n>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
    if (!row) return nullptr;
    auto strip = row->scrollerCollectionView();
    strip->layoutIfNeeded();
    return std::dynamic_pointer_cast<GridCell_n>(strip->cellForItem(platform::IndexPath::forItem(item, 0)));
  };
  struct Fill {
    std::vector<std::string> albums, songs;
  };
  const Fill fills[] = {{{"al0", "al1", "al2"}, {"sg0", "sg1"}}, {{"al9", "al8", "al7"}, {"sg5", "sg4"}}};
  std::shared_ptr<GridCell_n> firstTile;
  for (const auto& fill : fills) {
    SCOPED_TRACE(fill.albums[1]);
    home->setGroupData(sections(fill.albums, fill.songs));
    home->cacheAndReload();
    table.layoutIfNeeded();

    auto tile = stripTile(1);  // in the window
    ASSERT_TRUE(tile);
    if (!firstTile) firstTile = tile;
    EXPECT_EQ(tile, firstTile) << "the refilled strip reuses its tiles";
    const Value tracking = tile->tileTracking();
    const Value& bottom = tracking["bot_src"];
    EXPECT_EQ(bottom.value("entity_id", ""), fill.albums[1]) << tracking.dump();
    EXPECT_EQ(bottom.value("entity_pos", ""), "2") << tracking.dump();
    EXPECT_EQ(bottom.value("sec_id", ""), "picks") << tracking.dump();
    EXPECT_EQ(bottom.value("sec_pos", ""), "1") << tracking.dump();
    EXPECT_EQ(tracking["top_src"].value("entity_id", ""), fill.albums[1]) << tracking.dump();

    const std::size_t pressesBefore = eventsNamed("iphone:long_press;").size();
    const auto b = tile->imageWrap()->bounds();
    test::longPress(*window, tile->imageWrap()->convertPointTo({b.width() / 2, b.height() / 2}, nullptr),
                    std::chrono::milliseconds(600));
    world().runUntilIdle();
    const auto presses = eventsNamed("iphone:long_press;");
    ASSERT_EQ(presses.size(), pressesBefore + 1);
    EXPECT_NE(presses.back().find("\"entity_id\":\"" + fill.albums[1] + "\""), std::string::npos) << presses.back();
    EXPECT_NE(presses.back().find("\"entity_pos\":\"2\""), std::string::npos) << presses.back();
    advance(1);
    if (auto sheet = std::dynamic_pointer_cast<ModalVC>(Util_n::currentVC()->presentedViewController())) {
      EXPECT_EQ(sheet->getTargetMedia().value("id", ""), fill.albums[1]);
      sheet->dismissCancelTapped();
      advance(1);
    }

    auto row = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(platform::IndexPath::forRow(1, 1)));
    ASSERT_TRUE(row);
    const Value rowTracking = row->rowTracking();
    EXPECT_EQ(rowTracking["bot_src"].value("entity_id", ""), fill.songs[1]) << rowTracking.dump();
    EXPECT_EQ(rowTracking["bot_src"].value("entity_pos", ""), "2") << rowTracking.dump();
    EXPECT_EQ(rowTracking["bot_src"].value("sec_id", ""), "songs") << rowTracking.dump();
    EXPECT_EQ(rowTracking["bot_src"].value("sec_pos", ""), "2") << rowTracking.dump();
    EXPECT_EQ(rowTracking["top_src"].value("entity_id", ""), fill.songs[1]) << rowTracking.dump();
  }
}

TEST_F(HomeTest, ATileTapRecordsTheClickFirstAndOpensThePage) {
  freshHome();
  const long s = sectionIndexTitled("New Releases");
  ASSERT_GE(s, 0);
  auto strip = platform::CollectionView::create({0, 0, 375, 150}, std::make_shared<platform::CollectionViewFlowLayout>());
  strip->setTag(s);
  home->didSelectItem(*strip, platform::IndexPath::forItem(1, 0));
  const auto clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NE(clicks[0].find("\"sec_title\":\"New Releases\""), std::string::npos) << clicks[0];
  EXPECT_EQ(clicks[0].find("unknown_screen"), std::string::npos) << "the home page names itself" << clicks[0];
  EXPECT_TRUE(Util::isNonEmptyDictionary(Util::get(home->topSrcData, "top_src"))) << "the tap keeps its top source";
}

TEST_F(HomeTest, RowTapsActByKindAndRecordTheClickAfter) {
  freshHome();
  Value song = songRecord("Hb4Wn8Ry", "Small Lights");
  const Value station = home->itemAt(sectionIndexTitled("Radio Stations"), 0);  // as the catalogue sends it
  ASSERT_EQ(MediaUtil_n::mediaType(station), MediaTypes::RadioStation);
  struct Case {
    const char* name;
    Value section;
    const char* request;  // the method the tap sends, nullptr: none of those below
    const char* sheet;    // the screen the tap presents over home, nullptr: not looked at
  };
  const Case cases[] = {
      {"caller-tune module song: the prompt, no play",
       Value{{"title", "Tunes"}, {"type", 100}, {"is_VT_module", true}, {"contents", Value::array({song})}}, nullptr,
       "VekTuneUnavailableVC"},
      {"station: its radio", Value{{"title", "Stations"}, {"type", 100}, {"contents", Value::array({station})}},
       "webradio", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    const std::size_t clicksBefore = eventsNamed("iphone:click;").size();
    home->setGroupData(Value::array({c.section}));
    home->cacheAndReload();
    home->didSelectRow(*home->mainTable, platform::IndexPath::forRow(0, 0));
    settle();
    bool albumFetched = false;
    bool sent = c.request == nullptr;
    for (const auto& r : service.requests()) {
      albumFetched = albumFetched || r.apiMethod == "content.getAlbumDetails";
      if (c.request != nullptr && r.apiMethod.rfind(c.request, 0) == 0) sent = true;
    }
    EXPECT_FALSE(albumFetched);
    EXPECT_TRUE(sent);
    EXPECT_EQ(eventsNamed("iphone:click;").size(), clicksBefore + 1) << "the click still goes out";
    if (c.sheet == nullptr) continue;
    advance(1);
    auto presented = homeNC->presentedViewController();
    if (!presented) presented = home->presentedViewController();
    ASSERT_TRUE(presented) << "the prompt shows";
    EXPECT_STREQ(presented->className(), c.sheet);
    presented->presentingViewController()->dismiss(false);
    advance(1);
  }
}

}  // namespace
}  // namespace melvo::test
