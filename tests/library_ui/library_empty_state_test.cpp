// The library list's empty states: suggestions from the home data (capped and shuffled, or all
// the shows), the artists request and its failures, the offline, downloads and filter messages,
// and a tap that opens the suggestion's page.
#include <gtest/gtest.h>

#include <map>

#include "detail/album_vc.h"
#include "library_list_fixture.h"
#include "melvo/localservice/method_table.h"
#include "foundation/colors.h"
#include "foundation/packed_list.h"
#include "platform/ui/label.h"
#include "service/settings.h"
#include "support/faint_inks.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"

namespace melvo::test {
namespace {

// Builds the library's empty-state view from home data, scripted replies or the offline state, and
// checks its rows, messages and taps. Small builders make the home items, which go into the shared
// data manager before the view is made. The view is reached either through an opened library list
// or through its factory for one variant; the artists variant also sends a request, so its rows
// are read after settling. Home data, theme and offline state are shared singletons, so their
// order relative to building the view matters.
Value homeAlbum(int i) {
  Value album{{"id", "al" + std::to_string(i)},
              {"title", "Record &amp; " + std::to_string(i)},
              {"type", "album"},
              {"image", "http://127.0.0.1:1/art/al" + std::to_string(i) + "-150x150.jpg"},
              {"more_info", {{"song_count", "12"}, {"artistMap", {{"primary_artists", {{{"name", "Lina Moor"}}}}}}}}};
  return album;
}

Value homePlaylist(int i) {
  return Value{{"id", "pl" + std::to_string(i)}, {"title", "List " + std::to_string(i)}, {"type", "playlist"},
               {"list_count", "5"}, {"image", ""}};
}

// The season number becomes the meta line, so "2" is shown as "Season 2".
Value homeShow(int i) {
  return Value{{"id", "sh" + std::to_string(i)}, {"title", "Show " + std::to_string(i)}, {"type", "show"},
               {"more_info", {{"season_number", "2"}}}};
}

class LibraryEmptyStateTest : public LibraryListTest {
 protected:
  void setHome(Value home) { DataManager::sharedManager().setHomepageData(std::move(home)); }

  // The text of the first label inside the view, "" for none.
  static std::string labelText(const platform::ViewPtr& view) {
    // Searches depth first and prefers a label's attributed text to its plain text. A label
    // without text yields "", so the search goes on with its siblings; a label's own subviews are
    // not searched.
    if (!view) return "";
    if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) {
      const std::string plain = label->attributedText().string();
      return plain.empty() ? label->text() : plain;
    }
    for (const auto& sub : view->subviews()) {
      const std::string text = labelText(sub);
      if (!text.empty()) return text;
    }
    return "";
  }
  // Keys each item's "meta|extra" by its id, so the checks hold whatever order the shuffle gives.
  // Items with the same id would collapse into one entry, so the map's size counts distinct ids.
  static std::map<std::string, std::string> byId(const Value& data) {
    std::map<std::string, std::string> out;
    for (const auto& item : data) out[item.value("id", "")] = item.value("meta", "") + "|" + item.value("extra", "");
    return out;
  }
};

// Home holds a long list packed: the suggestions read its first items all the same.
TEST_F(LibraryEmptyStateTest, AlbumsAreSuggestedFromAPackedList) {
  // Exactly kPackFrom albums, the threshold taken from the packing code itself rather than
  // repeated as a number.
  Value albums = Value::array();
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) albums.push_back(homeAlbum(i));
  setHome(Value{{"new_albums", packed_list::pack(albums)}, {"top_playlists", Value::array({homePlaylist(0)})}});
  openList(MyLibraryListVC::kAlbums);
  ASSERT_TRUE(list->emptyState);
  const auto lines = byId(list->emptyState->data);
  // Ten albums, al0 to al9, plus the one playlist; al10 is the first album past the cap.
  EXPECT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.at("al2"), "Lina Moor|Album  \u2022  12 Songs");
  EXPECT_EQ(lines.count("al10"), 0u);
}

// Twelve albums are capped at ten and all three playlists are kept, which gives 13 rows.
TEST_F(LibraryEmptyStateTest, TenAlbumsThenThePlaylistsShuffledWithTheirLines) {
  Value albums = Value::array();
  for (int i = 0; i < 12; ++i) albums.push_back(homeAlbum(i));
  // No artists and no language: an empty meta; a language alone, capitalised; no song count.
  albums[0] = Value{{"id", "al0"}, {"title", "Bare"}, {"type", "album"}};
  albums[1] = Value{{"id", "al1"}, {"title", "Spoken"}, {"type", "album"}, {"language", "old norse"}};
  Value playlists = Value::array({homePlaylist(0), homePlaylist(1), homePlaylist(2)});
  setHome(Value{{"new_albums", albums}, {"top_playlists", playlists}});
  openList(MyLibraryListVC::kAlbums);
  auto empty = list->emptyState;
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->data.size(), 13u);
  int albumsShown = 0;
  // Type 0 marks an album. The default of -1 keeps an item without a type from being counted as
  // one.
  for (const auto& item : empty->data) albumsShown += item.value("type", -1) == 0 ? 1 : 0;
  EXPECT_EQ(albumsShown, 10);
  const auto lines = byId(empty->data);
  EXPECT_EQ(lines.at("al0"), "|Album");
  EXPECT_EQ(lines.at("al1"), "Old Norse|Album");
  EXPECT_EQ(lines.at("al2"), "Lina Moor|Album  \u2022  12 Songs");
  EXPECT_EQ(lines.at("pl1"), "by VekMelvo|Playlist  \u2022  5 Songs");
  EXPECT_EQ(lines.count("al10"), 0u);
  EXPECT_EQ(empty->table->numberOfRows(0), 13);
  // The titles are decoded, and shown over the meta line.
  for (const auto& item : empty->data) {
    // homeAlbum writes the title as "Record &amp; 2", so the plain ampersand shows that the entity
    // was decoded.
    if (item.value("id", "") == "al2") EXPECT_EQ(item.value("title", ""), "Record & 2");
  }
  // Shuffled: over a few builds the order changes.
  std::vector<std::string> first;
  for (const auto& item : empty->data) first.push_back(item.value("id", ""));
  bool moved = false;
  // A shuffle may happen to repeat the first order, so up to eight rebuilds are tried and one
  // different order is enough. initData refills the data of the same view.
  for (int i = 0; i < 8 && !moved; ++i) {
    empty->initData();
    std::vector<std::string> again;
    for (const auto& item : empty->data) again.push_back(item.value("id", ""));
    moved = again != first;
  }
  EXPECT_TRUE(moved);
}

TEST_F(LibraryEmptyStateTest, ShowsListEveryShowAndATapOpensTheAlbumPage) {
  Value shows = Value::array();
  for (int i = 0; i < 12; ++i) shows.push_back(homeShow(i));
  setHome(Value{{"top_shows", {{"shows", shows}}}, {"new_albums", Value::array({homeAlbum(0)})}});
  auto showsView = LibraryEmptyState::initForShowsWithFrame({0, 0, 375, 600}, screen);
  // Twelve shows pass the cap of ten that albums have, and all of them are kept. Each has season
  // 2, so looking at the first item does not depend on their order.
  ASSERT_EQ(showsView->data.size(), 12u);
  EXPECT_EQ(showsView->data[0].value("meta", ""), "Season 2");
  EXPECT_EQ(showsView->data[0].value("extra", ""), "Melvo Original Show");

  openList(MyLibraryListVC::kSongs);
  auto empty = list->emptyState;
  ASSERT_TRUE(empty && empty->table);
  // The song list draws on the albums and not on the twelve shows in the same home data. With a
  // single suggestion, the shuffle cannot change which item row 0 holds.
  ASSERT_EQ(empty->data.size(), 1u);
  empty->didSelectRow(*empty->table, platform::IndexPath::forRow(0, 0));
  settle();
  auto album = std::dynamic_pointer_cast<AlbumVC>(listNc->topViewController());
  ASSERT_TRUE(album);
  EXPECT_EQ(album->albumId, "al0");
}

struct ArtistsReplyCase {
  const char* name;
  localservice::ScriptedReply reply;
};

// Runs the same artists request against each reply that brings no artists.
class ArtistsReplyTest : public LibraryEmptyStateTest, public ::testing::WithParamInterface<ArtistsReplyCase> {};

TEST_P(ArtistsReplyTest, AFailedRequestKeepsTheHeaderWithoutRows) {
  // GetParam returns a const reference; the copy gives a reply object that always() can be called
  // on.
  auto reply = GetParam().reply;
  service.script(LibraryEmptyState::kTopArtistsMethod, reply.always());
  auto view = LibraryEmptyState::initForArtistsWithFrame({0, 0, 375, 600}, screen);
  ASSERT_TRUE(view->table && view->spinner);
  // The request starts with the view, so the reply has to be scripted before it is built, and the
  // spinner is checked before settling lets the answer in.
  EXPECT_TRUE(view->spinner->isAnimating());
  settle();
  EXPECT_FALSE(view->spinner->isAnimating());
  EXPECT_EQ(view->table->numberOfRows(0), 0);
  EXPECT_TRUE(view->table->tableHeaderView());
}

// Covers a refusal, a valid reply with an empty list, a lost connection and a body that does not
// parse. The names become test name suffixes, so they must be unique and use only characters gtest
// accepts.
INSTANTIATE_TEST_SUITE_P(
    Replies, ArtistsReplyTest,
    ::testing::Values(ArtistsReplyCase{"failure", localservice::ScriptedReply::json(localservice::failureReply("Nope"))},
                      ArtistsReplyCase{"empty", localservice::ScriptedReply::json(Value{{"top_artists", Value::array()}})},
                      ArtistsReplyCase{"dropped", localservice::ScriptedReply::dropConnection()},
                      ArtistsReplyCase{"notJson", localservice::ScriptedReply::malformedJson()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryEmptyStateTest, TheTopArtistsFillTheRowsOnce) {
  setHome(Value{{"new_albums", Value::array({homeAlbum(0)})}});
  auto view = LibraryEmptyState::initForArtistsWithFrame({0, 0, 375, 600}, screen);
  settle();
  ASSERT_TRUE(view->data.is_array());
  ASSERT_FALSE(view->data.empty());
  // Type 5 marks an artist row, where albums have 0.
  EXPECT_EQ(view->data[0].value("type", -1), 5);
  EXPECT_EQ(view->data[0].value("extra", ""), "Artist");
  // Searching for "Follower" accepts both the singular and the plural.
  EXPECT_NE(view->data[0].value("meta", "").find("Follower"), std::string::npos);
  EXPECT_EQ(view->table->numberOfRows(0), static_cast<long>(view->data.size()));
  view->initData();
  settle();
  // The second initData must reuse the artists already fetched: one request in total, not two.
  EXPECT_EQ(service.requestsFor(LibraryEmptyState::kTopArtistsMethod).size(), 1u);
}

TEST_F(LibraryEmptyStateTest, TheArtistCardsReadInBothThemesWithNoWhiteSquareInDark) {
  setHome(Value{{"new_albums", Value::array({homeAlbum(0)})}});
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The theme is set before the view is built, so each pass checks a card made under that theme.
    Settings::singleton().setIsDarkMode(dark);
    auto view = LibraryEmptyState::initForArtistsWithFrame({0, 0, 375, 600}, screen);
    settle();
    view->layoutIfNeeded();
    auto card = std::dynamic_pointer_cast<BrowseCard>(view->table->cellForRow(platform::IndexPath::forRow(0, 0)));
    ASSERT_NE(card, nullptr);
    settle();
    // The backing colour is checked only when the artwork has an image, which the second settle
    // gives time to arrive.
    if (dark && card->artistImage->image()) {
      ASSERT_TRUE(card->albumArt->backgroundColor());
      EXPECT_LT(colors::luma(*card->albumArt->backgroundColor()), 0.5) << "a white square on the dark card";
    }
    // Comparing with an empty list, rather than testing for emptiness, prints the offending inks
    // on failure.
    EXPECT_EQ(faintInks(*card), std::vector<std::string>{});
  }
  // The setting is a singleton that outlives this test, so light mode is put back for the tests
  // after it.
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(LibraryEmptyStateTest, OfflineMessagesByVariantAndTheWayBack) {
  // Going offline comes first, because all three variants are built for that state.
  ASSERT_TRUE(goOffline());
  auto saved = LibraryEmptyState::initWithFrame({0, 0, 375, 600}, screen);
  auto downloads = LibraryEmptyState::initForDownloadsWithFrame({0, 0, 375, 600}, screen);
  auto search = LibraryEmptyState::initForSearchFilter({0, 0, 375, 600}, screen);
  search->updateSearchMessage("");
  EXPECT_EQ(labelText(saved->basicMessage),
            "Save your favorites.\nYou're currently offline. Go online to find and save your favorite music.");
  ASSERT_TRUE(saved->actionButton);
  EXPECT_EQ(saved->actionButton->currentTitle().value_or(""), "Go Online");
  EXPECT_NE(labelText(downloads->basicMessage).find("Download your favorites."), std::string::npos);
  // Only the saved-music variant has the button to go online; the downloads one shows its message
  // alone.
  EXPECT_FALSE(downloads->actionButton);
  EXPECT_EQ(search->searchMessage->text(), "No results found.");

  saved->actionButton->tap();
  settle();
  EXPECT_FALSE(AppDataState::getSingleton().isInOfflineMode());
  // The views are told to reload after the state change, and the checks below read what that
  // reload did.
  saved->reloadViewData();
  downloads->reloadViewData();
  EXPECT_TRUE(saved->basicMessage->isHidden());
  ASSERT_TRUE(saved->table);
  EXPECT_FALSE(saved->table->isHidden());
  // Back online the downloads variant has no table: its message stays on show.
  ASSERT_TRUE(downloads->basicMessage);
  EXPECT_FALSE(downloads->basicMessage->isHidden());
  EXPECT_NE(labelText(downloads->basicMessage).find("Download your favorites."), std::string::npos);
}

// Seventeen characters are shown whole; an eighteenth makes the text its first seventeen followed
// by "...". The emoji case has 6 emoji and 14 letters, 20 characters, and keeps 6 + 11. Counting
// bytes would cut inside the fifth emoji, as each takes four, and counting UTF-16 units would
// leave only 5 letters.
TEST_F(LibraryEmptyStateTest, TheFilterMessageCutsTheTextAtSeventeenCharacters) {
  auto search = LibraryEmptyState::initForSearchFilter({0, 0, 375, 600}, screen);
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"abcdefghijklmnopq", "No results found for\n\"abcdefghijklmnopq\""},
      {"abcdefghijklmnopqr", "No results found for\n\"abcdefghijklmnopq...\""},
      // Characters, not bytes or UTF-16 units.
      {"\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5"
       "abcdefghijklmn",
       "No results found for\n\"\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5"
       "\xF0\x9F\x8E\xB5"
       "abcdefghijk...\""},
      {"", "No results found."},
  };
  for (const auto& c : cases) {
    // The same view is reused, so each call has to replace the earlier message completely, down to
    // the last case, which returns to the bare text.
    search->updateSearchMessage(c.typed);
    EXPECT_EQ(search->searchMessage->text(), c.shown) << c.typed;
  }
}

}  // namespace
}  // namespace melvo::test
