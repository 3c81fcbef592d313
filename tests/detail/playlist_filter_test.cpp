// "Find in Playlist" on the service's "Sunday Slow Pour": what matches, the search refused while
// the list is loading, and a match played as its row of the whole list.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/module_sections.h"
#include "detail/detail_fixture.h"
#include "detail/playlist_vc.h"
#include "content/song_util.h"
#include "playback/player_logic.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// The helpers open the page through the production factory and read songs back as plain titles, so
// a test can compare lists, order included, with a vector of strings.
class PlaylistFilterTest : public DetailTest {
 protected:
  std::shared_ptr<PlaylistVC> open() {
    const Value tile = {{"id", "9100001"}, {"type", "playlist"}, {"title", "Sunday Slow Pour"}};
    // The cast gives null if the factory makes another class for this tile. The next lines use the
    // pointer unchecked, so the media type and tile must keep leading to a PlaylistVC.
    auto page = std::dynamic_pointer_cast<PlaylistVC>(DetailPageFactory::getViewType(20, tile, nullptr, root, nullptr));
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }
  static std::vector<std::string> titles(const Value& songs) {
    std::vector<std::string> out;
    for (const auto& song : songs) out.push_back(MediaUtil_n::titleFor(song));
    return out;
  }
};

TEST_F(PlaylistFilterTest, MatchesTitleArtistsAndAlbumWhateverTheCase) {
  auto page = open();
  ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
  // The unfiltered titles come from the page itself, so the two whole-list cases below also check
  // that the order is kept.
  const auto all = titles(page->songs());
  ASSERT_EQ(all.size(), 6u);
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // "NEON" against "Northbound Neon" shows that case is ignored. "tavi" and "selka rhee" occur in
  // none of the titles they find, so those songs must have matched on something other than the
  // title.
  const Case cases[] = {
      {"", all},
      {"s", all},  // under two characters: the whole list
      {"NEON", {"Northbound Neon"}},
      {"tavi", {"Small Lights", "Ferry at Eleven"}},
      {"selka rhee", {"Paper Satellites", "Northbound Neon"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles(page->songsMatching(c.text)), c.expected) << c.text;
  // A song's album counts too.
  const Value song = page->songs()[0];
  const std::string album = SongUtil::getAlbumForSong(song);
  // An empty text matches the whole list, so without this check a song with no album would pass
  // the test below without proving anything.
  ASSERT_FALSE(album.empty());
  const auto byAlbum = titles(page->songsMatching(album));
  // Membership is enough here, since other songs may share the album or contain its name.
  EXPECT_NE(std::find(byAlbum.begin(), byAlbum.end(), MediaUtil_n::titleFor(song)), byAlbum.end());
}

TEST_F(PlaylistFilterTest, TheSearchOpensOnlyOnACompleteListAndAMatchPlaysAsItsRow) {
  // The held reply keeps the first page loading for as long as the refusal is being checked.
  service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::json(Value::object()).holdUntil("list"));
  auto page = open();
  page->header->enableSearchField();
  auto field = page->header->getSearchField();
  ASSERT_NE(field, nullptr);
  page->textDidBeginEditing(*field);
  EXPECT_FALSE(page->isFiltering()) << "refused while loading";
  // The script goes before the second opening, so that page gets the service's own list of six
  // songs, not the empty object.
  service.clearScripts();
  service.release("list");
  nc->pop(false);
  world().runUntilIdle();

  page = open();
  ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
  page->header->enableSearchField();
  // The field belongs to the new page's header. The earlier pointer came from the page just
  // popped.
  field = page->header->getSearchField();
  page->textDidBeginEditing(*field);
  ASSERT_TRUE(page->isFiltering());
  ASSERT_NE(page->filteredTable(), nullptr);
  EXPECT_FALSE(page->filteredTable()->isHidden());
  page->textDidChange(*field, "neon");
  auto& filtered = *page->filteredTable();
  ASSERT_EQ(page->filterDelegate()->numberOfRows(filtered, 0), 1);
  // Row 0 of the filtered table is not row 0 of the list, so the delegate has to map the match
  // back to its place among the six songs.
  page->filterDelegate()->didSelectRow(filtered, platform::IndexPath::forRow(0, 0));
  // Read straight after the selection, before the world runs again and the queue can move on.
  EXPECT_EQ(MediaUtil_n::titleFor(PlayerLogic::singleton().getNowPlaying()), "Northbound Neon");
  // The whole list is the queue, from the match's own place.
  EXPECT_EQ(PlayerLogic::singleton().getFullQueue().size(), 6u);
  settle();

  page->cancelButtonClicked(*field);
  // The hidden table and the restored data are checked after a second of world time, not directly
  // after the cancel.
  world().advance(1.0);
  world().runUntilIdle();
  EXPECT_FALSE(page->isFiltering());
  EXPECT_TRUE(page->filteredTable()->isHidden());
  EXPECT_EQ(page->filterDelegate()->filteredData.size(), 6u) << "back to the whole list";
}

TEST_F(PlaylistFilterTest, ANowPlayingChangeRedrawsOnlyTheRowsConcerned) {
  auto page = open();
  ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
  auto& table = *page->mainTable;
  table.layoutIfNeeded();
  // Opening and laying out the table may already have recorded animations. Counting them first
  // makes the wait below end on a new one.
  const std::size_t before = table.rowAnimations().size();
  page->didSelectRow(table, platform::IndexPath::forRow(2, 0));
  ASSERT_TRUE(world().runUntil([&] { return table.rowAnimations().size() > before; }));
  const auto& last = table.rowAnimations().back();
  EXPECT_EQ(last.change, platform::TableRowAnimationRecord::Change::ReloadRows);
  // Six rows would mean that the whole list was redrawn.
  EXPECT_LT(last.rows.size(), 6u);
  // The row of the song now playing (the test World's streams end at once, so the queue may
  // have moved on) is among the few redrawn.
  const std::string playing = MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
  // Stays -1 if the playing song is not in the list, which the assertion below reports before the
  // row is used.
  long row = -1;
  for (std::size_t i = 0; i < page->songs().size(); ++i) {
    if (MediaUtil_n::idFor(page->songs()[i]) == playing) row = static_cast<long>(i);
  }
  ASSERT_GE(row, 0);
  EXPECT_NE(std::find(last.rows.begin(), last.rows.end(), platform::IndexPath::forRow(row, 0)), last.rows.end());
  settle();
}

}  // namespace
}  // namespace melvo::test
