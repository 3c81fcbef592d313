// The page factory's MediaType table, its opening on the opener's stack, and the footer lines
// and centred rows of the detail pages.
#include <gtest/gtest.h>

#include "detail/detail_fixture.h"
#include "detail/view_footer.h"
#include "playback/radio_ports.h"
#include "shell/page_factory.h"

namespace melvo::test {
namespace {

// Reports a tune for every song, so whether the prompt appears depends on the section passed to
// the factory, not on the song. The prompt is recorded by song id and nothing is shown.
class RecordingCallerTunes final : public CallerTunePromptPort {
 public:
  std::vector<std::string> prompted;
  bool isVekTuneAvailable(const Value&) override { return true; }
  void showVekTunesPrompt(const Value& song, const Value&, platform::ImagePtr) override {
    prompted.push_back(MediaUtil_n::idFor(song));
  }
};

// Hands back a bare MelvoVC_n, which is why the "view more" case expects that class name, and
// keeps the data it was asked with.
class RecordingGrids final : public GeneralGridPort {
 public:
  std::vector<Value> asked;
  platform::ViewControllerPtr makeGeneralGrid(const Value& data) override {
    asked.push_back(data);
    return std::make_shared<MelvoVC_n>();
  }
};

using PageFactoryTest = DetailTest;

TEST_F(PageFactoryTest, EachMediaTypeOpensItsPageOrItsRoad) {
  auto tunes = std::make_shared<RecordingCallerTunes>();
  // The ports are registered before the first factory call, so the calls in the loop below reach
  // the recorders.
  world().setService<CallerTunePromptPort>(tunes);
  auto grids = std::make_shared<RecordingGrids>();
  world().setService<GeneralGridPort>(grids);
  const Value song = detailSong("s1", "First Light");
  // The two song cases pass the same song and type and differ only in their section: this one
  // leads to the prompt and no page, the plain one to SongVC2.
  const Value tuneSection = {{"title", "Caller Tunes"}, {"is_VT_module", "true"}};
  const Value plainSection = {{"title", "Songs"}};
  const Value link = {{"type", "deeplink"}, {"deeplink", "melvo://view/album/aLhSl7Qp3e"}};
  const Value viewMore = {{"type", "view_more"}, {"title", "All"}};

  struct Case {
    const char* name;
    int type;
    Value data;
    const Value* section;
    const char* page;  // class of the page made, "" for none
  };
  // The data can matter as much as the type. Type 11 opens an album page for an album and for a
  // song alike, and type 2300 makes a grid for a "view_more" tile but no page for a link. Types 20
  // and 22 share PlaylistVC.
  const Case cases[] = {
      {"album", 11, Value{{"id", "2260001"}, {"type", "album"}, {"title", "Harbour"}}, nullptr, "AlbumVC"},
      {"album of a song", 11, song, nullptr, "AlbumVC"},
      {"caller-tune song tile", 10, song, &tuneSection, ""},
      {"song", 10, song, &plainSection, "SongVC2"},
      {"episode", 40, Value{{"id", "Ep3cSy9X"}, {"type", "episode"}}, nullptr, "EpisodeVC"},
      {"show", 41, Value{{"id", "7710001"}, {"type", "show"}}, nullptr, "ShowVC"},
      {"playlist", 20, Value{{"id", "9910001"}, {"type", "playlist"}, {"title", "Tide"}}, nullptr, "PlaylistVC"},
      {"mix", 22, Value{{"id", "9910002"}, {"type", "mix"}, {"title", "Drift"}}, nullptr, "PlaylistVC"},
      {"artist", 30, Value{{"id", "4510001"}, {"type", "artist"}, {"title", "Tavi Ormond"}}, nullptr, "ArtistVC"},
      {"user", 31, Value{{"id", "u1"}, {"type", "user"}, {"title", "Ines"}}, nullptr, "UserProfileVC"},
      {"channel", 50, Value{{"id", "c1"}, {"type", "channel"}, {"title", "Calm"}}, nullptr, "ChannelVC"},
      {"link tile", 80, link, nullptr, ""},
      {"view more", 2300, viewMore, nullptr, "MelvoVC_n"},
      {"view more that is a link", 2300, link, nullptr, ""},
      {"radio station", 60, Value{{"type", "radio_station"}}, nullptr, ""},
      {"nothing", 0, Value::object(), nullptr, ""},
      {"between album and playlist", 15, Value::object(), nullptr, ""},
  };
  // Every page made takes the opener's tracking sources along.
  root->topSrcData = {{"top_src", {{"screen_name", "home_screen"}}}};
  root->midSrcData = {{"mid_src", {{"sec_title", "Trending"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = DetailPageFactory::getViewType(c.type, c.data, c.section, root, nullptr);
    // A case without a page yields an empty string here, so null and a wrong class are both
    // reported as a plain text difference.
    EXPECT_EQ(page ? std::string(page->className()) : std::string(), c.page);
    // The cast gives null when no page was made, so the tracking checks are passed over for those
    // cases.
    if (auto* made = dynamic_cast<MelvoVC_n*>(page.get())) {
      EXPECT_EQ(made->getTopSourceDict()["top_src"]["screen_name"], "home_screen");
      EXPECT_EQ(made->getMidSourceDict()["mid_src"]["sec_title"], "Trending");
    }
  }
  // Exactly one prompt for three uses of this song: the album case and the plain section must not
  // prompt.
  EXPECT_EQ(tunes->prompted, std::vector<std::string>{"s1"});
  // The grid port is asked once although two cases use type 2300; the one holding a link must not
  // reach it.
  ASSERT_EQ(grids->asked.size(), 1u);
  EXPECT_EQ(grids->asked[0]["title"], "All");
  // Both links went to the deep-link router, which asked the service for the token.
  settle();
  // A lower bound, because the count is not narrowed to one method and other requests may be in
  // it.
  EXPECT_GE(service.requestCount(), 2u);
}

// The data handed over is a song with the id "s1", yet the page must carry the album's id and name
// taken from that song.
TEST_F(PageFactoryTest, AnAlbumAskedForASongIsTheSongsAlbum) {
  root->topSrcData = {{"top_src", {{"screen_name", "home_screen"}}}};
  root->midSrcData = {{"mid_src", {{"sec_title", "Trending"}}}};
  auto page = std::dynamic_pointer_cast<AlbumVC>(
      DetailPageFactory::getViewType(11, detailSong("s1", "First Light"), nullptr, root, nullptr));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->albumId, "2260001");
  EXPECT_EQ(page->albumName, "Harbour of Small Lights");
  // The page's details must describe the album; passing the song's own dictionary on would leave
  // "song" as the type.
  EXPECT_EQ(page->mediaDetails()["type"], "album");
  // The opener's tracking sources go along.
  EXPECT_EQ(page->topSrcData()["top_src"]["screen_name"], "home_screen");
  EXPECT_EQ(page->getMidSourceDict()["mid_src"]["sec_title"], "Trending");
}

TEST_F(PageFactoryTest, LoadViewTypePushesOnTheOpenersStackOnly) {
  localservice::ScriptedReply held = localservice::ScriptedReply::json(detailAlbumReply());
  // The album reply is held so that the page stays in its loading state while the stack is
  // checked, and always() covers any repeated request.
  service.script("content.getAlbumDetails", held.holdUntil("x").always());
  const Value album = {{"id", "2260001"}, {"type", "album"}, {"title", "Harbour"}};
  MediaUtil_n::loadViewType(11, album, nullptr, root, nullptr);  // through shell's port
  world().runUntilIdle();
  // The root and the album page on top of it.
  ASSERT_EQ(nc->viewControllers().size(), 2u);
  EXPECT_STREQ(nc->viewControllers().back()->className(), "AlbumVC");
  // A screen outside any stack opens nothing; a type without a page neither.
  auto loose = std::make_shared<MelvoVC_n>();
  // This opener was never put on a navigation controller, so there is no stack to push on. The
  // next call has a stack but a type with no page.
  DetailPageFactory::loadViewType(11, album, nullptr, loose, nullptr);
  DetailPageFactory::loadViewType(12, album, nullptr, root, nullptr);
  world().runUntilIdle();
  // One check covers both calls: had either pushed a page, the count would be 3.
  EXPECT_EQ(nc->viewControllers().size(), 2u);
  // Lets the held album request finish before the test ends.
  service.release("x");
}

TEST_F(PageFactoryTest, FooterLinesByType) {
  // A duration of 200 seconds is expected as "3m 20s", since 3 * 60 + 20 = 200.
  const Value song = {{"id", "s"},        {"type", "song"}, {"title", "S"},      {"year", "2020"},
                      {"language", "english"}, {"more_info", {{"duration", "200"}, {"label", "Lowtide"}}}};
  Value songNoLabel = song;
  songNoLabel["more_info"].erase("label");
  // The playlist line expects "6m 40s", which is 400 seconds for these two songs together.
  const Value songs = Value::array({detailSong("a", "A"), detailSong("b", "B")});
  const Value playlist = {{"type", "playlist"}, {"title", "P"}, {"list", songs}, {"list_count", "2"},
                          {"more_info", {{"song_count", "2"}}}};
  // The chart and the mix are copies of the playlist with one value changed: the chart by
  // playlist_type inside more_info, the mix by its own type. The first changes the second line to
  // "Chart", the other removes that line.
  Value chart = playlist;
  chart["more_info"]["playlist_type"] = "chart";
  Value mix = playlist;
  mix["type"] = "mix";
  const Value show = {{"type", "show"}, {"title", "Sh"}};
  const Value episode = {{"type", "episode"}, {"title", "E"}, {"more_info", {{"duration", "60"}}}};
  struct Case {
    const char* name;
    Value data;
    std::string text;
  };
  const Case cases[] = {
      {"song with label", song, "3m 20s \xC2\xB7 English\n\xC2\xA9 2020 Lowtide"},
      {"song without label", songNoLabel, "3m 20s \xC2\xB7 English\n 2020"},
      {"playlist", playlist, "2 Songs \xC2\xB7 6m 40s\nPlaylist"},
      {"chart", chart, "2 Songs \xC2\xB7 6m 40s\nChart"},
      {"mix", mix, "2 Songs \xC2\xB7 6m 40s"},
      {"show without a season count", show, "1 Season"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ViewFooter::footerText(c.data), c.text);
  }
  // An episode without copyright text has one line.
  EXPECT_EQ(ViewFooter::footerText(episode).find('\n'), std::string::npos);
  // Empty data leaves the text as it was.
  auto footer = ViewFooter::create({0, 0, 375, 80});
  footer->setData(song);
  footer->setData(Value::object());
  EXPECT_EQ(footer->label()->text(), ViewFooter::footerText(song));
  // hasData() follows the last setData() call, not the label: it is false here while the song's
  // text is still showing.
  EXPECT_FALSE(footer->hasData());
}

TEST_F(PageFactoryTest, ACentredRowKeepsItsHighlightUntilTheModeChanges) {
  auto cell = CenteredCell::create(CenteredCell::reuseId());
  cell->setFrame({0, 0, 375, 77});
  cell->showAsButton(true);
  // Asserted, not merely expected, because the lines below use the button through this pointer.
  ASSERT_NE(cell->fauxBtn(), nullptr);
  EXPECT_TRUE(cell->isShownAsHighlightedButton());
  const auto highlight = cell->fauxBtn()->backgroundColor();
  cell->prepareForReuse();
  EXPECT_TRUE(cell->fauxBtn()->isHidden());
  // Called without an argument the row is shown as a plain button. The highlighted state is
  // cleared, but the colour set earlier is left on the button.
  cell->showAsButton();
  EXPECT_FALSE(cell->fauxBtn()->isHidden());
  EXPECT_FALSE(cell->isShownAsHighlightedButton());
  EXPECT_EQ(cell->fauxBtn()->backgroundColor(), highlight);
  cell->updateUIMode();
  // The highlighted state is already off at this point, so the mode change paints the plain colour
  // over the old highlight.
  EXPECT_NE(cell->fauxBtn()->backgroundColor(), highlight);
}

}  // namespace
}  // namespace melvo::test
