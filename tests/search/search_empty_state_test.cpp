// The search screen's empty state and taps through the production composition: recent searches
// (kept, collapsed, cleared, removed, surviving a restart), trending searches from the launch
// data, and what a tap on a result row or tile does.
#include <gtest/gtest.h>

#include "dialogs/modal_util.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_pages.h"
#include "feeds/multi_item_cell.h"
#include "feeds/table_section_header.h"
#include "foundation/disk_cache.h"
#include "foundation/view_type.h"
#include "platform/crypto/base64.h"
#include "platform/runtime/json_reader.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/collection_view.h"
#include "playback/player_logic.h"
#include "search_fixture.h"
#include "service/data_manager.h"

namespace melvo::test {
namespace {

Value album(const std::string& id) {
  return Value{{"id", id}, {"type", "album"}, {"title", "Album " + id}, {"image", "http://127.0.0.1:1/art/" + id + ".jpg"}};
}

class SearchEmptyStateTest : public SearchTest {
 protected:
  // The recent-searches section on show ({} when none).
  Value recentSection() {
    for (const auto& s : search->sections()) {
      if (Util::checkAndReturnString(Util::get(s, "title")) == SearchVC::kRecentSearchesTitle) return s;
    }
    return Value::object();
  }
  std::vector<std::string> recentIds() {
    std::vector<std::string> out;
    for (const auto& item : search->recentSearchesData) out.push_back(Util::checkAndReturnString(Util::get(item, "id")));
    return out;
  }
  std::string headerLabel() { return Util::checkAndReturnString(Util::get(recentSection()["headerAction"], "label")); }
  // The header's button on the main table for the recent section (index 0).
  void tapHeaderButton() {
    auto header = std::dynamic_pointer_cast<TableSectionHeader_n>(search->viewForHeader(*search->mainTable, 0));
    ASSERT_TRUE(header);
    auto button = header->header()->actionButton();
    ASSERT_TRUE(button);
    button->tap();
    world().runUntilIdle();
  }
};

TEST_F(SearchEmptyStateTest, RecentSearchesCollapseExpandAndKeepTheNewestSeven) {
  for (const char* id : {"a1", "a2", "a3"}) search->addToRecentSearches(album(id));
  EXPECT_EQ(recentSection()["contents"].size(), 3u);
  EXPECT_EQ(headerLabel(), "Clear All");
  search->addToRecentSearches(album("a4"));
  EXPECT_EQ(recentSection()["contents"].size(), 3u);
  EXPECT_EQ(headerLabel(), "See All");
  tapHeaderButton();
  EXPECT_EQ(recentSection()["contents"].size(), 4u);
  EXPECT_EQ(headerLabel(), "Collapse");
  tapHeaderButton();
  EXPECT_EQ(recentSection()["contents"].size(), 3u);
  EXPECT_EQ(headerLabel(), "See All");

  for (const char* id : {"a5", "a6", "a7"}) search->addToRecentSearches(album(id));
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a7", "a6", "a5", "a4", "a3", "a2", "a1"}));
  search->addToRecentSearches(album("a8"));
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a8", "a7", "a6", "a5", "a4", "a3", "a2"})) << "the oldest went";
  search->addToRecentSearches(album("a4"));
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a4", "a8", "a7", "a6", "a5", "a3", "a2"})) << "moved, none dropped";

  // One item is one entry: a changed record of it (a song's stream address carries the
  // service's port, which differs between runs) takes the old entry's place at the front, the
  // newest record kept. A record of another type with the same id is another item.
  Value changed = album("a6");
  changed["title"] = "Renamed";
  search->addToRecentSearches(changed);
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a6", "a4", "a8", "a7", "a5", "a3", "a2"}));
  EXPECT_EQ(search->recentSearchesData[0], changed);
  Value song = songRecord("a5");
  search->addToRecentSearches(song);
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a5", "a6", "a4", "a8", "a7", "a5", "a3"}));
  Value moved = song;
  moved["perma_url"] = "http://127.0.0.1:2/song/a5";
  search->addToRecentSearches(moved);
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a5", "a6", "a4", "a8", "a7", "a5", "a3"}));
  EXPECT_EQ(search->recentSearchesData[0], moved);
  // The cross removes every entry of the id.
  search->deleteRecentSearches(changed);
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"a5", "a4", "a8", "a7", "a5", "a3"}));
}

TEST_F(SearchEmptyStateTest, RecentSearchesSurviveARestartButTheAnswerCacheDoesNot) {
  search->addToRecentSearches(album("a1"));
  search->addToRecentSearches(songRecord("s1"));
  Util::saveDataToDisk(SearchVC::kAnswerCacheFile, "abc", songsAnswer({"s1"}));
  DiskCache::current().waitUntilIdle();
  // The old key disappears at the next empty state.
  platform::UserDefaults::standard().set(ModalUtil::kRecentSearchesKey, Value::array({album("old")}));
  platform::UserDefaults::standard().synchronize();

  search.reset();
  nc.reset();
  window.reset();
  restart();
  platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
  world().setService<AppDelegatePort>(app);
  window = platform::Window::createForScreen();
  window->makeKeyAndVisible();
  ApiHosts::setSocketServerHostName(service.socketUrl());
  openSearch();
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"s1", "a1"}));
  EXPECT_FALSE(platform::UserDefaults::standard().exists(ModalUtil::kRecentSearchesKey));
  EXPECT_FALSE(Util::loadDataFromDisk(SearchVC::kAnswerCacheFile, "abc"));
}

// A list an earlier version saved with one item twice (a song's record again whenever its stream
// address changed) shows each item once when it is read, the newest record kept; a record
// without an id stays unless an equal one came before it.
TEST_F(SearchEmptyStateTest, ItemsSavedTwiceByAnEarlierVersionShowOnce) {
  Value song = songRecord("s1");
  Value moved = song;
  moved["perma_url"] = "http://127.0.0.1:2/song/s1";
  Value other = song;
  other["perma_url"] = "http://127.0.0.1:3/song/s1";
  const Value noId = {{"title", "no id"}};
  const Value saved = Value::array({moved, album("a1"), song, noId, other, album("a1"), noId, songRecord("s2")});
  std::string archive;
  ASSERT_TRUE(disk_cache_file::appendArchive(saved, archive, platform::kMaxJsonDepth));
  platform::UserDefaults::standard().set(ModalUtil::kRecentSearchesDataKey,
                                          platform::crypto::base64Encode(platform::crypto::asBytes(archive)));
  search->populateEmptyState();
  EXPECT_EQ(recentIds(), (std::vector<std::string>{"s1", "a1", "", "s2"}));
  EXPECT_EQ(search->recentSearchesData[0], moved) << "the newest record";
  EXPECT_EQ(recentSection()["contents"].size(), 3u) << "collapsed to three, each item once";
}

TEST_F(SearchEmptyStateTest, ClearAllAsksFirstThenEmptiesTheSection) {
  search->addToRecentSearches(album("a1"));
  tapHeaderButton();
  advance(1);
  EXPECT_EQ(shownDialog(), "Clear Search History|Are you sure you want to clear your recent searches?");
  ASSERT_TRUE(tapDialogButton("No"));
  EXPECT_EQ(recentIds().size(), 1u);
  EXPECT_EQ(countEvents("iphone:empty_search:clear:cancel:click;"), 1);

  tapHeaderButton();
  advance(1);
  ASSERT_TRUE(tapDialogButton("Yes, Clear"));
  EXPECT_TRUE(recentIds().empty());
  EXPECT_TRUE(recentSection().empty());
}

TEST_F(SearchEmptyStateTest, TrendingSearchesFromTheLaunchData) {
  struct Case {
    const char* name;
    Value top;
    std::size_t shown;
    bool errorEvent;
  };
  Value many = Value::array();
  for (int i = 0; i < 25; ++i) many.push_back(album("t" + std::to_string(i)));
  Value badFirst = Value::array({"text", album("t1"), album("t2")});
  const Case cases[] = {
      {"25 entries show 10", many, 10, false},
      {"a first entry that is no record drops them all", badFirst, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int errorsBefore = countEvents(SearchVC::kTrendingErrorEvent);
    DataManager::sharedManager().setTopSearchesData(c.top);
    search->populateEmptyState();
    const Value& sections = search->sections();
    const Value* trending = nullptr;
    for (const auto& s : sections) {
      if (Util::checkAndReturnString(Util::get(s, "title")) == SearchVC::kTrendingTitle) trending = &s;
    }
    EXPECT_EQ(trending ? (*trending)["contents"].size() : 0u, c.shown);
    EXPECT_EQ(countEvents(SearchVC::kTrendingErrorEvent) - errorsBefore, c.errorEvent ? 1 : 0);
  }
}

}  // namespace
}  // namespace melvo::test
