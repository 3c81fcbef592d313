// The listening recap: what a recap reply decodes to, which faults fail it (with the kind and
// path of the first one), the one tolerance, that an encoded recap reads back the same, and the
// page views' shaping of their artwork.
#include <gtest/gtest.h>

#include "cells_fixture.h"
#include "foundation/styles_preferences_port.h"
#include "foundation_ui/palette.h"
#include "modules/listening_recap.h"
#include "modules/recap_cells.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo::test {
namespace {

using namespace melvo::recap;
using Kind = DecodingError::Kind;

// Carries the two texts an entity must have and leaves out the optional imageUrl, so the tests
// also see it absent.
Value entity(const std::string& title) { return Value{{"title", title}, {"subtitle", title + " sub"}}; }

// A last page is told apart by its pageId, which decides what details its data is read as; blob
// and interactive pages go by type alone.
Value lastPage(const std::string& pageId, Value data) {
  return Value{{"type", "last_page"}, {"animationType", "blobtolastpage"}, {"pageId", pageId}, {"data", std::move(data)}};
}

// A recap with one page of every kind.
Value fullRecap() {
  // The order matters: the tests below address pages by position, for instance 1 for the quiz, 4
  // for the songs and 8 for the moods, both in their edits and in the expected error paths. A new
  // page belongs at the end, with its kind added to the list in the decoding test. The second
  // option has no imageUrl and the quiz no interactiveWrong, which gives the tests absent
  // optionals to look at.
  Value pages = Value::array({
      Value{{"type", "blob"}, {"animationType", "start"}, {"data", {{"title", "Hello"}, {"header", "2026"}}}},
      Value{{"type", "interactive"},
            {"animationType", "blobtointeractive"},
            {"data",
             {{"question", "Top genre?"},
              {"options", Value::array({Value{{"title", "Jazz"}, {"isCorrect", true}, {"imageUrl", "https://i/j.jpg"}},
                                        Value{{"title", "Rock"}, {"isCorrect", false}}})},
              {"interactiveRight", "Yes"},
              {"footer", "f"}}}},
      lastPage("home_page", {{"title", "t"}, {"header", "h"}, {"firstTimeLaunch", true}}),
      lastPage("streaming_details", {{"title", "t"},
                                     {"totStrmHrs", "120"},
                                     {"totStrmHrsSubtitle", "hours"},
                                     {"mostActMon", "May"},
                                     {"mostActMonSubtitle", "month"},
                                     {"firstClickPlayDate", "1 Jan"},
                                     {"firstClickPlayDateSubtitle", "first"}}),
      lastPage("top_songs", {{"title", "Songs"}, {"songs", Value::array({entity("s1"), entity("s2")})}}),
      lastPage("top_artists", {{"title", "Artists"}, {"artists", Value::array({entity("a1")})}}),
      lastPage("top_playlists", {{"title", "Playlists"}, {"playlists", Value::array({entity("p1")})}}),
      lastPage("podcast_details", {{"title", "t"}, {"podcast", "P"}, {"streamTime", "3h"}, {"imageUrl", "https://i/p"}}),
      lastPage("mood_details", {{"title", "Moods"}, {"moods", Value::array({entity("calm")})}}),
      lastPage("top_vekTunes", {{"title", "t"}, {"vekTune", "V"}, {"vekTuneSubtitle", "vs"}, {"imageUrl", "https://i/v"}}),
      lastPage("summary_details", {{"title", "Sum"}, {"summary", Value::array({entity("x")})}}),
      lastPage("curated_playlist", {{"header", "h"},
                                    {"image", "https://i/c"},
                                    {"subtitle", "s"},
                                    {"subsubtitle", "ss"},
                                    {"curatedPlaylist", "c"}}),
  });
  // The key data appears twice: the outer one is an object with the personalised flag, the inner
  // one the list of sections. Paths such as data.data[0] come from this.
  return Value{{"status", "success"},
               {"data",
                {{"personalisedData", true},
                 {"data", Value::array({Value{{"pageId", "home_page"},
                                              {"bgAudiofileUrl", "https://a/bg.mp3"},
                                              {"pages", std::move(pages)}}})}}}};
}

// Follows the recap from the feed through its section to the pages. The size assertions stop the
// test before an index could run past the end, and the kinds are compared one by one so that a
// failure names the page.
TEST(ListeningRecapTest, AFullRecapDecodesEveryPageKindInOrder) {
  const auto feed = ReplayDataFeed::decode(fullRecap());
  ASSERT_TRUE(feed.ok()) << feed.error().description();
  EXPECT_EQ((*feed)->status, "success");
  // The boolean personalisedData is held as an enum: true reads as personalised, false as generic.
  EXPECT_EQ((*feed)->data->dataType, ReplayDataType::personalised);
  ASSERT_EQ((*feed)->data->sections.size(), 1u);
  const auto& section = *(*feed)->data->sections[0];
  EXPECT_EQ(section.pageId, ReplayPageId::homePage);
  EXPECT_EQ(section.bgAudiofileUrl, "https://a/bg.mp3");
  using K = PageData::Kind;
  const std::vector<K> kinds{K::blob,         K::interactive,    K::homePage,    K::streamingDetails,
                             K::topSongs,     K::topArtists,     K::topPlaylists, K::podcastDetails,
                             K::moodDetails,  K::topVekTunes,    K::summaryDetails, K::curatedPlaylist};
  ASSERT_EQ(section.pages.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(section.pages[i].kind(), kinds[i]) << i;

  EXPECT_EQ(section.pages[0].animationType(), ReplayAnimationType::start);
  EXPECT_EQ(section.pages[0].as<BlobDetails>()->header, "2026");
  const auto quiz = section.pages[1].as<InteractiveDetails>();
  ASSERT_EQ(quiz->options.size(), 2u);
  EXPECT_TRUE(quiz->options[0]->isCorrect);
  EXPECT_EQ(quiz->options[0]->imageUrl, "https://i/j.jpg");
  // An absent optional key reads as nullopt and not as an empty string, so callers can tell the
  // two apart.
  EXPECT_EQ(quiz->options[1]->imageUrl, std::nullopt);
  EXPECT_EQ(quiz->interactiveRight, "Yes");
  EXPECT_EQ(quiz->interactiveWrong, std::nullopt);
  const auto songs = section.pages[4].as<TopSongs>();
  ASSERT_TRUE(songs);
  ASSERT_EQ(songs->songs.size(), 2u);
  EXPECT_EQ(songs->songs[1]->title, "s2");
  EXPECT_EQ(songs->songs[1]->imageUrl, std::nullopt);
  // Asking a page for details of another kind gives a null pointer, so as can serve as a test of
  // the kind.
  EXPECT_EQ(section.pages[4].as<BlobDetails>(), nullptr) << "a page is of one kind only";
  EXPECT_EQ(section.pages[4].animationType(), ReplayAnimationType::blobtolastpage);
}

// Shapes that look faulty yet must decode. The odd one is the blob header: a number there reads as
// no header, whereas a number in the quiz footer fails the whole feed in the next test. An
// imageUrl of null counts as absent, but null in a required text is a type mismatch.
TEST(ListeningRecapTest, AccidentsOfTheShapeThatStillDecode) {
  struct Case {
    const char* name;
    Value page;
    PageData::Kind kind;
  };
  const Case cases[] = {
      {"blob page without pageId", Value{{"type", "blob"}, {"animationType", "blobtoblob"}, {"data", {{"title", "t"}}}},
       PageData::Kind::blob},
      {"blob header of another kind reads as none",
       Value{{"type", "blob"}, {"animationType", "start"}, {"data", {{"title", "t"}, {"header", 7}}}},
       PageData::Kind::blob},
      {"entity imageUrl null",
       lastPage("top_artists",
                {{"title", "t"}, {"artists", Value::array({Value{{"title", "a"}, {"subtitle", "b"}, {"imageUrl", nullptr}}})}}),
       PageData::Kind::topArtists},
      {"keys no field reads are ignored",
       Value{{"type", "blob"}, {"animationType", "start"}, {"extra", 1}, {"data", {{"title", "t"}, {"more", true}}}},
       PageData::Kind::blob},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = PageData::decode(c.page);
    ASSERT_TRUE(page.ok()) << page.error().description();
    EXPECT_EQ(page->kind(), c.kind);
  }
  // Takes the numeric header case by its position, so the order of the table above matters. The
  // header 7 must come out as none and not as the text 7.
  const auto blob = PageData::decode(cases[1].page);
  EXPECT_EQ(blob->as<BlobDetails>()->header, std::nullopt);

  // Empty lists are valid at both levels: a recap without sections, and a section without pages.
  const auto empty = ReplayDataFeed::decode(
      Value{{"status", "ok"}, {"data", {{"personalisedData", false}, {"data", Value::array()}}}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ((*empty)->data->dataType, ReplayDataType::generic);
  EXPECT_TRUE((*empty)->data->sections.empty());
  Value noPages = fullRecap();
  noPages["data"]["data"][0]["pages"] = Value::array();
  const auto section = ReplayDataFeed::decode(noPages);
  ASSERT_TRUE(section.ok());
  EXPECT_TRUE((*section)->data->sections[0]->pages.empty());
}

// One fault anywhere fails the whole feed with the first field's kind and path.
TEST(ListeningRecapTest, OneFaultFailsTheFeedWithItsKindAndPath) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas capture nothing.
    void (*edit)(Value&);
    Kind kind;
    const char* path;
  };
  // The case with another page id shows that pageId alone picks the decoder. The songs data is
  // read as podcast details: its title is there, so the first key found missing is podcast.
  const Case cases[] = {
      {"flag as a string", [](Value& v) { v["data"]["personalisedData"] = "true"; }, Kind::typeMismatch,
       "data.personalisedData"},
      {"status missing", [](Value& v) { v.erase("status"); }, Kind::keyNotFound, "status"},
      {"page type in capitals", [](Value& v) { v["data"]["data"][0]["pages"][2]["type"] = "LAST_PAGE"; },
       Kind::dataCorrupted, "data.data[0].pages[2].type"},
      {"unknown animation", [](Value& v) { v["data"]["data"][0]["pages"][0]["animationType"] = "fade"; },
       Kind::dataCorrupted, "data.data[0].pages[0].animationType"},
      {"last page without pageId", [](Value& v) { v["data"]["data"][0]["pages"][4].erase("pageId"); },
       Kind::keyNotFound, "data.data[0].pages[4].pageId"},
      {"section pageId outside the table", [](Value& v) { v["data"]["data"][0]["pageId"] = "top_vektunes"; },
       Kind::dataCorrupted, "data.data[0].pageId"},
      {"blob without title", [](Value& v) { v["data"]["data"][0]["pages"][0]["data"].erase("title"); },
       Kind::keyNotFound, "data.data[0].pages[0].data.title"},
      {"entity without subtitle", [](Value& v) { v["data"]["data"][0]["pages"][4]["data"]["songs"][1].erase("subtitle"); },
       Kind::keyNotFound, "data.data[0].pages[4].data.songs[1].subtitle"},
      {"option flag as a number", [](Value& v) { v["data"]["data"][0]["pages"][1]["data"]["options"][0]["isCorrect"] = 1; },
       Kind::typeMismatch, "data.data[0].pages[1].data.options[0].isCorrect"},
      {"optional text of another kind", [](Value& v) { v["data"]["data"][0]["pages"][1]["data"]["footer"] = 3; },
       Kind::typeMismatch, "data.data[0].pages[1].data.footer"},
      {"list that is no array", [](Value& v) { v["data"]["data"][0]["pages"][8]["data"]["moods"] = "calm"; },
       Kind::typeMismatch, "data.data[0].pages[8].data.moods"},
      {"required text null", [](Value& v) { v["data"]["data"][0]["bgAudiofileUrl"] = nullptr; }, Kind::typeMismatch,
       "data.data[0].bgAudiofileUrl"},
      {"details of another page id", [](Value& v) { v["data"]["data"][0]["pages"][4]["pageId"] = "podcast_details"; },
       Kind::keyNotFound, "data.data[0].pages[4].data.podcast"},
      {"section that is no object", [](Value& v) { v["data"]["data"][0] = "x"; }, Kind::typeMismatch, "data.data[0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one edit cannot leak into the next.
    Value recap = fullRecap();
    c.edit(recap);
    const auto feed = ReplayDataFeed::decode(recap);
    ASSERT_FALSE(feed.ok());
    EXPECT_EQ(feed.error().kind, c.kind);
    EXPECT_EQ(feed.error().path, c.path);
  }
}

// Matching is exact in case: top_vekTunes is known, top_vektunes is not, and an unknown string
// gives nullopt. This differs from the layout names, which match in any case. The raw value of
// ReplayDataType is a boolean, as in the reply, where the other enums have strings.
TEST(ListeningRecapTest, RawValuesMatchExactly) {
  EXPECT_EQ(replayPageId("top_vekTunes"), ReplayPageId::topVekTunes);
  EXPECT_EQ(replayPageId("top_vektunes"), std::nullopt);
  EXPECT_EQ(rawValue(ReplayPageId::curatedPlaylist), "curated_playlist");
  EXPECT_EQ(replayPageType("last_page"), ReplayPageType::lastPage);
  EXPECT_EQ(replayPageType("Last_page"), std::nullopt);
  EXPECT_EQ(rawValue(ReplayAnimationType::blobtointeractive), "blobtointeractive");
  EXPECT_TRUE(rawValue(ReplayDataType::personalised));
  EXPECT_FALSE(rawValue(ReplayDataType::generic));
}

// Encoding writes what decoding reads: pages keep their type, animation, page id and details.
TEST(ListeningRecapTest, AnEncodedRecapReadsBackTheSame) {
  const auto feed = ReplayDataFeed::decode(fullRecap());
  ASSERT_TRUE(feed.ok());
  const Value encoded = (*feed)->encode();
  // The enum has to go back to a JSON boolean; written as text it would fail to decode with a type
  // mismatch.
  EXPECT_TRUE(encoded["data"]["personalisedData"].is_boolean());
  const Value& firstPage = encoded["data"]["data"][0]["pages"][0];
  EXPECT_EQ(firstPage, (Value{{"type", "blob"}, {"animationType", "start"}, {"data", {{"title", "Hello"}, {"header", "2026"}}}}));
  EXPECT_EQ(encoded["data"]["data"][0]["pages"][4]["pageId"], "top_songs");
  EXPECT_FALSE(encoded["data"]["data"][0]["pages"][1].contains("pageId")) << "only last pages carry one";
  EXPECT_FALSE(encoded["data"]["data"][0]["pages"][1]["data"]["options"][1].contains("imageUrl"))
      << "absent optionals stay absent";
  // Holds only because fullRecap carries no unknown keys and no null optionals: decoding drops the
  // former and encoding leaves out absent values.
  EXPECT_EQ(encoded, fullRecap()) << "every key the recap carries is one decoding reads";

  const auto again = ReplayDataFeed::decode(encoded);
  ASSERT_TRUE(again.ok()) << again.error().description();
  EXPECT_EQ((*again)->encode(), encoded);
}

// ------------------------------------------------------------------------------ page views

using RecapCellsTest = CellsTest;

// Two ways of rounding artwork. The song cell sets its radius of 8 once, when it wakes from the
// nib; the artist cell works it out in each layout pass as half the width of the image, which
// keeps it a circle at any size.
TEST_F(RecapCellsTest, ViewsFromTheirNibsShapeTheirArtwork) {
  auto song = load<TopSongsCell>(TopSongsCell::kNibName);
  ASSERT_TRUE(song && song->songImageView && song->nameLabel && song->detailLabel);
  EXPECT_EQ(song->song, nullptr);
  EXPECT_FLOAT_EQ(song->songImageView->layer().cornerRadius(), 8);
  // A value that differs from 8, so that a layout pass that set the radius again would show.
  song->songImageView->layer().setCornerRadius(2);
  // layoutIfNeeded does nothing unless a layout is pending, so it is requested first; without this
  // the check would pass without a layout having run.
  song->setNeedsLayout();
  song->layoutIfNeeded();
  EXPECT_FLOAT_EQ(song->songImageView->layer().cornerRadius(), 2) << "layout passes leave it";

  auto artist = load<TopArtistCell>(TopArtistCell::kNibName);
  ASSERT_TRUE(artist && artist->artistImageView);
  artist->artistImageView->setFrame({0, 0, 64, 64});
  artist->setNeedsLayout();
  artist->layoutIfNeeded();
  EXPECT_FLOAT_EQ(artist->artistImageView->layer().cornerRadius(), 32);
  // A second size shows that the radius follows the image: 64 / 2 = 32 before, 80 / 2 = 40 now.
  artist->artistImageView->setFrame({0, 0, 80, 80});
  artist->setNeedsLayout();
  artist->layoutIfNeeded();
  EXPECT_FLOAT_EQ(artist->artistImageView->layer().cornerRadius(), 40);

  EXPECT_TRUE(load<SummaryDetailsCell>(SummaryDetailsCell::kNibName)->titleLabel);
  auto mood = load<MoodDetailsCell>(MoodDetailsCell::kNibName);
  ASSERT_TRUE(mood && mood->backGroundImageView && mood->moodNameLabel);
  EXPECT_EQ(mood->image, nullptr);
}

// The background is chosen once, at wake, from the mode of that moment. A cell that is already
// loaded keeps its colour when the mode switches, and a cell loaded afterwards gets the new one.
TEST_F(RecapCellsTest, PlaylistArtworkTakesTheModeAtWakeAndKeepsItsCorners) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The mode must be set before the cell is loaded, because the colour is taken during loading.
    if (styles_preferences::isDarkMode() != dark) switchMode();
    auto cell = load<TopPlaylistCell>(TopPlaylistCell::kNibName);
    ASSERT_TRUE(cell && cell->playlistImageView);
    const Color expected = dark ? Color::fromInt(0x353841) : Color::fromInt(0xE6E6E6);
    EXPECT_EQ(*cell->playlistImageView->backgroundColor(), expected);
    cell->setFrame({0, 0, 200, 90});
    cell->layoutIfNeeded();
    EXPECT_FLOAT_EQ(cell->playlistImageView->layer().cornerRadius(), 7);
    switchMode();
    EXPECT_EQ(*cell->playlistImageView->backgroundColor(), expected) << "no repaint on a switch";
    // Switches back, so the pass ends in the mode it began with.
    switchMode();
  }
}

// A cell made from a frame has no nib behind it: its outlets are null and the set-up done at wake
// does not run. What a cell does in its layout pass still works, once an image view is there.
TEST_F(RecapCellsTest, ViewsMadeFromAFrameNeverWake) {
  auto song = platform::View::make<TopSongsCell>(platform::Rect{0, 0, 100, 50});
  EXPECT_EQ(song->songImageView, nullptr);
  song->songImageView = platform::ImageView::create({0, 0, 40, 40});
  song->layoutIfNeeded();
  // Stays 0 although an image view was attached and laid out, since the song cell's radius of 8
  // comes from waking.
  EXPECT_FLOAT_EQ(song->songImageView->layer().cornerRadius(), 0);

  auto artist = platform::View::make<TopArtistCell>(platform::Rect{0, 0, 100, 50});
  artist->layoutIfNeeded();  // no image view yet: nothing to shape
  artist->artistImageView = platform::ImageView::create({0, 0, 50, 50});
  // The first pass has already run without an image view, so a new one is requested; it then gives
  // 50 / 2 = 25.
  artist->setNeedsLayout();
  artist->layoutIfNeeded();
  EXPECT_FLOAT_EQ(artist->artistImageView->layer().cornerRadius(), 25);
}

}  // namespace
}  // namespace melvo::test
