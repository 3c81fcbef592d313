// The module model: modules, headers, footers, items and their typed more_info.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/module.h"
#include "modules/module_cell.h"
#include "modules/vek_tune_module.h"
#include "playback/bookmark_manager.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Keeps the cases below as literal JSON text, so a table row can be parsed and also printed as the
// failure message.
Value json(const char* text) { return Value::parse(text); }

// Adds nothing to WorldTest and exists to group these tests under one name. The tests that touch
// shared state, such as the settings, the login and the bookmarks, reach it through the singletons
// and run queued work through world().
class ModuleModelTest : public test::WorldTest {};

// ---------------------------------------------------------------------------------------------
// Header, footer, view more

TEST_F(ModuleModelTest, HeaderFlagIsReadFromTheFirstKeyPresent) {
  struct Case {
    const char* module;
    bool hasHeader;
  };
  // A header is the default and goes away when the deciding key reads as true, which the boolean
  // and the number 1 do. The number 2 and the text "true" do not count as true, so the header
  // stays. A null still counts as present: with "noHeader" null, the later "noheader":true is not
  // consulted and the header exists.
  const Case cases[] = {
      {R"({})", true},
      {R"({"noHeader":true})", false},
      {R"({"noHeader":1})", false},
      {R"({"noheader":true})", false},
      {R"({"noHeader":false,"noheader":true})", true},  // only the first key present counts
      {R"({"noHeader":"true"})", true},
      {R"({"noHeader":2})", true},
      {R"({"noHeader":null,"noheader":true})", true},
      {R"({"noHeader":0})", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModuleHeader::from(json(c.module)) != nullptr, c.hasHeader) << c.module;
  }
}

TEST_F(ModuleModelTest, FooterExistsOnlyForAnExplicitFalse) {
  struct Case {
    const char* module;
    bool hasFooter;
  };
  // The default is the reverse of the header's: without a key there is no footer, and false or 0
  // is needed to get one. Values that are neither, such as 2 or the text "false", leave the footer
  // out. In the last row "noFooter" is found first and is true, so the false under "nofooter" has
  // no effect.
  const Case cases[] = {
      {R"({})", false},
      {R"({"noFooter":false})", true},
      {R"({"noFooter":0})", true},
      {R"({"nofooter":false})", true},
      {R"({"noFooter":true})", false},
      {R"({"noFooter":1})", false},
      {R"({"noFooter":2})", false},
      {R"({"noFooter":"false"})", false},
      {R"({"noFooter":true,"nofooter":false})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModuleFooter::from(json(c.module)) != nullptr, c.hasFooter) << c.module;
  }
}

TEST_F(ModuleModelTest, HeaderFields) {
  // One record that mixes clean fields with awkward ones: an escaped ampersand and a bold tag in
  // the texts, two image keys of which the first is null, and a layout name in lower case.
  const auto header = ModuleHeader::from(json(R"({"title":"Rock &amp; Roll","subtitle":"<b>New</b>",
      "image_url":null,"image":"https://x/i.jpg","image_type":"round","scroll_type":"ss_condensed",
      "right_button_text":"All","extra_data":{"logo_text":"L","image":"https://x/e.jpg","bg_color":"#102030",
      "logo_image_type":"Square","app_link":"melvo://x"}})"));
  // Stops the test here if there is no header, since the lines below dereference it.
  ASSERT_TRUE(header);
  // Entities are decoded in the title, and in the subtitle the tags are dropped while their
  // content stays: "<b>New</b>" becomes "New".
  EXPECT_EQ(header->title, "Rock & Roll");
  EXPECT_EQ(header->subTitle, "New");
  EXPECT_EQ(header->imageurl, "");  // a present "image_url" wins, even as null
  EXPECT_EQ(header->imageType, HeaderImageType::round);
  // The header reads its layout without meta.
  EXPECT_EQ(header->scrollType, (HorizontalScrollTypes{HorizontalScrollTypes::Kind::condensed,
                                                        HorizontalScrollTypes::Rows::single, CellType::Content::title}));
  EXPECT_EQ(header->rightButtonText, "All");
  ASSERT_TRUE(header->extraData);
  EXPECT_EQ(header->extraData->logoText, "L");
  EXPECT_EQ(header->extraData->imageUrl, "https://x/e.jpg");
  EXPECT_EQ(header->extraData->bgColor, "#102030");
  EXPECT_EQ(header->extraData->appLink, "melvo://x");
  EXPECT_EQ(header->extraData->logoImageType, HeaderImageType::none);  // raw strings match exactly
  EXPECT_FALSE(header->isEmpty());

  // Empty without title and subtitle, image or not; no extra data unless a dictionary.
  const auto bare = ModuleHeader::from(json(R"({"image":"https://x/i.jpg","extra_data":"x"})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->imageurl, "https://x/i.jpg");
  EXPECT_TRUE(bare->isEmpty());
  EXPECT_FALSE(bare->extraData);
}

// The view-more record is the module's own dictionary with its title replaced by the header's
// title. This test follows that merge, first on a full module and then on the cases where a part
// of it is absent.
TEST_F(ModuleModelTest, ModuleFieldsAndViewMore) {
  const VekTuneModule module("trending", json(R"({"source":"trending_songs","position":3,
      "title":"Hits &amp; More","scroll_type":"SS_BASIC_DOUBLE",
      "view_more":{"title":"Own","source":"content.getTrending"},"showMore":{"source":"other"}})"));
  EXPECT_EQ(module.name, "trending");
  EXPECT_EQ(module.source, "trending_songs");
  EXPECT_EQ(module.position, 3);
  ASSERT_TRUE(module.header);
  // The record has no "noFooter" key, and a footer needs an explicit false.
  EXPECT_FALSE(module.footer);
  ASSERT_TRUE(module.viewMore);
  // The module's title "Hits &amp; More" is decoded by the header and then replaces "Own", while
  // "source" is kept as sent. "showMore" is ignored because "view_more" is present.
  EXPECT_EQ(*module.viewMore, json(R"({"title":"Hits & More","source":"content.getTrending"})"));
  EXPECT_TRUE(module.cellsData.empty());

  struct Case {
    const char* name;
    const char* module;
    // Empty means that the module must have no view-more record, which differs from having an
    // empty one.
    std::optional<const char*> viewMore;  // as JSON text
  };
  // In the first row there is no header to supply a title, so "Own" is removed and {"a":1}
  // remains. In the second row the dictionary had no title, and the header's "T" is added.
  const Case cases[] = {
      {"no header: no title", R"({"noHeader":true,"view_more":{"title":"Own","a":1}})", R"({"a":1})"},
      {"showMore when view_more is absent", R"({"title":"T","showMore":{"a":1}})", R"({"a":1,"title":"T"})"},
      {"a present view_more of another kind hides showMore", R"({"view_more":"x","showMore":{"a":1}})", std::nullopt},
      {"neither", R"({"title":"T"})", std::nullopt},
  };
  for (const auto& c : cases) {
    const VekTuneModule m("m", json(c.module));
    if (c.viewMore) {
      ASSERT_TRUE(m.viewMore) << c.name;
      EXPECT_EQ(*m.viewMore, json(*c.viewMore)) << c.name;
    } else {
      EXPECT_FALSE(m.viewMore) << c.name;
    }
  }
}

// Position and layout are both read strictly by the kind of the value. A wrong kind falls back to
// 0 or to the basic layout with all content, and the module is still built.
TEST_F(ModuleModelTest, ModuleReadsPositionAndLayoutByKind) {
  using HS = HorizontalScrollTypes;
  using C = CellType::Content;
  struct Case {
    const char* module;
    std::int64_t position;
    HS layout;
  };
  // A number with no fraction is accepted as an integer, so 4.0 gives 4 while 4.5 gives 0.
  // "hideMeta" narrows the content from all to title, but just when a known layout name is given:
  // next to a missing or unknown name it changes nothing. Here too true and 1 count as true and
  // the text "true" does not.
  const Case cases[] = {
      {R"({"position":"3"})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},  // text is no integer
      {R"({"position":4.0})", 4, HS{HS::Kind::basic, HS::Rows::single, C::all}},
      {R"({"position":4.5})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},
      {R"({"scroll_type":"ss_basic"})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},
      {R"({"scroll_type":"ss_basic","hideMeta":true})", 0, HS{HS::Kind::basic, HS::Rows::single, C::title}},
      {R"({"scroll_type":"ss_basic","hideMeta":1})", 0, HS{HS::Kind::basic, HS::Rows::single, C::title}},
      {R"({"scroll_type":"ss_basic","hideMeta":"true"})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},
      {R"({"hideMeta":true})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},  // no name: basic(all)
      {R"({"scroll_type":"SS_NOT_A_LAYOUT","hideMeta":true})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},
      {R"({"scroll_type":7})", 0, HS{HS::Kind::basic, HS::Rows::single, C::all}},
  };
  for (const auto& c : cases) {
    const VekTuneModule m("m", json(c.module));
    EXPECT_EQ(m.position, c.position) << c.module;
    EXPECT_EQ(m.scrollType, c.layout) << c.module;
  }
}

// Cells are added to those already there, so a caller can pass further pages one after another.
// The layout read in the constructor decides the cell type that the new items get.
TEST_F(ModuleModelTest, SetCellsDataAppendsItemsDrawnByTheLayout) {
  VekTuneModule module("m", json(R"({"scroll_type":"CELLS_STANDARD"})"));
  module.setCellsData(json(R"([{"id":"1","vcode":"V1","vlink":"https://x/1.mp3","subtype":"songtune"},{"id":"2"}])"));
  // An empty page adds nothing and, just as important, clears nothing: the count goes 2, 2, 4 over
  // the three calls.
  module.setCellsData(json(R"([])"));
  module.setCellsData(json(R"([{"id":"3"},{"id":"4","vcode":5}])"));
  ASSERT_EQ(module.cellsData.size(), 4u);
  // Comparing the collected ids checks the order as well as the count, with the second page behind
  // the first.
  std::vector<std::string> ids;
  for (const auto& cell : module.cellsData) {
    ids.push_back(cell->id);
    EXPECT_EQ(cell->cellType, CellType::of(CellType::Kind::cellStandard));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(module.cellsData[0]->vcode, "V1");
  EXPECT_EQ(module.cellsData[0]->vlink, "https://x/1.mp3");
  // The subtype is matched from its text. An item without one gets unknown, as checked for the
  // second item below.
  EXPECT_EQ(module.cellsData[0]->subtype, VekTuneType::songTune);
  // A missing or mistyped code stays absent (not "").
  EXPECT_FALSE(module.cellsData[1]->vcode);
  EXPECT_FALSE(module.cellsData[3]->vcode);
  EXPECT_EQ(module.cellsData[1]->subtype, VekTuneType::unknown);
}

// The comparison operators look at the position and ignore names and other fields. Modules with
// equal positions therefore count as equivalent, and a stable sort keeps them in the order they
// came.
TEST_F(ModuleModelTest, ModuleRecordsSortByPositionAlone) {
  std::vector<std::shared_ptr<Module>> modules;
  // The positions arrive as 3, 1, 2. The module with position 1 also carries extra data, which
  // shows after the sort that the whole record moved to the front with its position.
  for (const char* text : {R"({"position":3})", R"({"position":1,"extra_data":{"bg_color":"#FFFFFF"}})",
                           R"({"position":2})"}) {
    modules.push_back(std::make_shared<Module>("m", json(text)));
  }
  // The list holds shared pointers, so the comparison has to dereference them. Comparing the
  // pointers themselves would order by address.
  std::stable_sort(modules.begin(), modules.end(), [](const auto& a, const auto& b) { return *a < *b; });
  EXPECT_EQ(modules[0]->position, 1);
  EXPECT_EQ(modules[1]->position, 2);
  EXPECT_EQ(modules[2]->position, 3);
  ASSERT_TRUE(modules[0]->extraData);
  EXPECT_EQ(modules[0]->extraData->bgColor, "#FFFFFF");

  // Two different names with the same position: neither is less than the other, and both "or
  // equal" forms hold.
  const Module a("a", json(R"({"position":5})"));
  const Module b("b", json(R"({"position":5})"));
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(a > b);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(a >= b);
}

// ---------------------------------------------------------------------------------------------
// Items

TEST_F(ModuleModelTest, ItemFields) {
  // A single item that fills nearly every field, some with the wrong kind of value, so that one
  // parse shows which fields tolerate it. A mistyped field falls back on its own and does not
  // spoil its neighbours.
  const ModuleCell cell(json(R"({"id":"s1","title":"Tom &amp; Jerry","subtitle":"A &lt;B&gt;","image":"",
      "image_url":"https://x/u.jpg","square_image_url":"https://x/s.jpg","type":"radio_station","hideMeta":1,
      "explicit_content":"1","more_info":{"square_image":5,"square_image_url":"https://x/q.jpg","description":"D",
      "show_id":"sh","rights":{"code":"1","reason":"R","cacheable":"true"},"video_available":0,
      "sub_types":["a","b"],"song_mappings":["x",1],"third_party_videos":[{"user_name":"J &amp; K",
      "user_url":"https://x/u","media_url":"lower"}],"artistMap":{"primary_artists":[{"id":"a1","name":"N"}],
      "artists":"x"}}})"),
                        CellType::basic(CellType::Content::title));
  EXPECT_EQ(cell.id, "s1");
  EXPECT_EQ(cell.title, "Tom & Jerry");
  EXPECT_EQ(cell.subTitle, "A <B>");
  EXPECT_EQ(cell.imageLink, "");  // a present empty "image" wins over "image_url"
  EXPECT_EQ(cell.squareImageLink, "https://x/s.jpg");
  EXPECT_EQ(cell.type, ContentType::radio_station);
  // Sent as the number 1, which reads as true here just as it does for a module's layout.
  EXPECT_TRUE(cell.hideMeta);
  EXPECT_TRUE(cell.isExplicit);
  // The cell type is the one passed to the constructor. The item's own "hideMeta" does not alter
  // it.
  EXPECT_EQ(cell.cellType, CellType::basic(CellType::Content::title));
  ASSERT_TRUE(cell.moreInfo);
  const MoreInfo& info = *cell.moreInfo;
  EXPECT_FALSE(info.squareImageLink);  // "square_image" present but not text
  EXPECT_EQ(info.description, "D");
  EXPECT_EQ(info.showId, "sh");
  ASSERT_TRUE(info.rights);
  EXPECT_EQ(info.rights->code, 0);  // a code sent as text reads 0
  EXPECT_EQ(info.rights->reason, "R");
  EXPECT_TRUE(info.rights->cacheable);
  // The number 0 is read as a false, not as a missing value.
  EXPECT_EQ(info.videoAvailable, false);
  EXPECT_EQ(info.subTypes, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(info.songMappings);  // not every element a string
  ASSERT_TRUE(info.shortVideos);
  EXPECT_EQ(info.shortVideos->name, "J & K");
  EXPECT_EQ(info.shortVideos->profileLink, "https://x/u");
  EXPECT_EQ(info.shortVideos->mediaUrl, "");  // only "Media_url" counts
  ASSERT_TRUE(info.artistMap);
  // The artist lists are read independently: "primary_artists" gives one entry, "artists" is text
  // instead of an array and gives none, and the featured list is absent and also empty.
  ASSERT_EQ(info.artistMap->primaryArtists.size(), 1u);
  EXPECT_EQ(info.artistMap->primaryArtists[0].name, "N");
  EXPECT_TRUE(info.artistMap->artists.empty());
  EXPECT_TRUE(info.artistMap->featuredArtists.empty());
  // This more_info has no "color", so the list holds a single white. Code that draws a gradient
  // from it finds at least one colour.
  ASSERT_EQ(info.gradientColorsArray.size(), 1u);
  EXPECT_EQ(info.gradientColorsArray[0], platform::Color::whiteColor());

  // Numbers in text fields are not converted, so id and title become empty texts. The missing
  // image stays absent instead of turning into "", and an array in place of the more_info
  // dictionary gives no more info.
  const ModuleCell numeric(json(R"({"id":12,"title":5,"type":"Song","more_info":[]})"), CellType::of(CellType::Kind::standard));
  EXPECT_EQ(numeric.id, "");
  EXPECT_EQ(numeric.title, "");
  EXPECT_EQ(numeric.type, ContentType::other);  // case-sensitive
  EXPECT_FALSE(numeric.imageLink);
  EXPECT_FALSE(numeric.moreInfo);
  EXPECT_EQ(ModuleCell(json(R"({})"), CellType::of(CellType::Kind::standard)).type, ContentType::other);
}

TEST_F(ModuleModelTest, ImageKeysAndFlagsFromText) {
  struct Case {
    const char* item;
    // Absent and empty links differ: no value means that no usable link was found, while an empty
    // text would be a link sent as "".
    std::optional<std::string> image;
    bool isExplicit;
  };
  // The image keys are tried in the order "image", "image_url", "image_file_url", and the search
  // ends at the first one present, even when it is null. The explicit flag is read from text
  // alone: "1", "true" and "yes" set it, while the number 1 and a boolean true do not.
  const Case cases[] = {
      {R"({"image_url":"u","image_file_url":"f"})", "u", false},
      {R"({"image_file_url":"f"})", "f", false},
      {R"({"image":null,"image_url":"u"})", std::nullopt, false},
      {R"({"explicit_content":"true"})", std::nullopt, true},
      {R"({"explicit_content":"yes"})", std::nullopt, true},
      {R"({"explicit_content":"0"})", std::nullopt, false},
      {R"({"explicit_content":"no"})", std::nullopt, false},
      {R"({"explicit_content":1})", std::nullopt, false},  // a number is no text
      {R"({"explicit_content":true})", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const ModuleCell cell(json(c.item), CellType::of(CellType::Kind::standard));
    EXPECT_EQ(cell.imageLink, c.image) << c.item;
    EXPECT_EQ(cell.isExplicit, c.isExplicit) << c.item;
  }
}

TEST_F(ModuleModelTest, GradientColoursSplitAtBars) {
  struct Case {
    const char* moreInfo;
    std::vector<platform::Color> colors;
  };
  const auto white = platform::Color::whiteColor();
  const auto red = platform::Color::rgb(1, 0, 0);
  const auto blue = platform::Color::rgb(0, 0, 1);
  // The text is cut at the bars and each piece is read as a colour, with white in place of a piece
  // that cannot be read. "#FF0000|zz" thus gives red and white, and "|" gives two empty pieces and
  // so two whites. The number of colours follows the number of pieces.
  const Case cases[] = {
      {R"({})", {white}},
      {R"({"color":5})", {white}},
      {R"({"color":"#FF0000"})", {red}},
      {R"({"color":"#FF0000|zz"})", {red, white}},
      {R"({"color":"#FF0000|#0000FF"})", {red, blue}},
      {R"({"color":"|"})", {white, white}},
  };
  for (const auto& c : cases) {
    // Held in a variable because MoreInfo::from takes a pointer to the value, with null meaning
    // that the item has no more_info.
    const Value moreInfo = json(c.moreInfo);
    const auto info = MoreInfo::from(&moreInfo);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->gradientColorsArray, c.colors) << c.moreInfo;
  }
  EXPECT_FALSE(MoreInfo::from(nullptr));
  // Short-video data comes from an entry of the list, so an empty list yields none.
  const Value empty = json(R"({"third_party_videos":[]})");
  EXPECT_FALSE(MoreInfo::from(&empty)->shortVideos);
}

// Two checks decide the result. An explicit song or episode is blocked first when the setting
// hides explicit content; after that the rights decide, and code 0 is needed. An album passes
// without rights and is not affected by the setting.
TEST_F(ModuleModelTest, AvailabilityByKindRightsAndExplicitSetting) {
  using A = ModuleCell::Availability;
  struct Case {
    const char* item;
    A explicitShown;
    A explicitHidden;
  };
  // The code "1" is text and reads as 0, so that song is available, while the number 2 makes the
  // episode unavailable. The last row shows the order of the checks: with no rights at all the
  // episode is unavailable, yet once explicit content is hidden it reports explicitBlocked.
  const Case cases[] = {
      {R"({"type":"album"})", A::available, A::available},
      {R"({"type":"album","explicit_content":"1"})", A::available, A::available},
      {R"({"type":"song"})", A::unavailable, A::unavailable},
      {R"({"type":"song","more_info":{}})", A::unavailable, A::unavailable},
      {R"({"type":"song","more_info":{"rights":{"code":0}}})", A::available, A::available},
      {R"({"type":"song","more_info":{"rights":{"code":"1"}}})", A::available, A::available},
      {R"({"type":"episode","more_info":{"rights":{"code":2}}})", A::unavailable, A::unavailable},
      {R"({"type":"song","explicit_content":"1","more_info":{"rights":{"code":0}}})", A::available,
       A::explicitBlocked},
      {R"({"type":"episode","explicit_content":"1"})", A::unavailable, A::explicitBlocked},
  };
  // The setting is shared by the whole process, so it is switched once per pass and the same items
  // are then built and asked again.
  for (bool hidden : {false, true}) {
    Settings::singleton().setDisableExplicit(hidden);
    for (const auto& c : cases) {
      const ModuleCell cell(json(c.item), CellType::of(CellType::Kind::standard));
      EXPECT_EQ(cell.availability(), hidden ? c.explicitHidden : c.explicitShown) << c.item << " hidden " << hidden;
    }
  }
}

// Two conditions must hold together: a logged-in user and a "cacheable" sent as the text "true".
// The boolean item stays uncachable even after the login.
TEST_F(ModuleModelTest, CachableNeedsALoginAndTextRights) {
  const ModuleCell text(json(R"({"more_info":{"rights":{"cacheable":"true"}}})"), CellType::of(CellType::Kind::standard));
  const ModuleCell boolean(json(R"({"more_info":{"rights":{"cacheable":true}}})"), CellType::of(CellType::Kind::standard));
  // Asked before the login, so the same item can be seen to change its answer without being
  // rebuilt.
  EXPECT_FALSE(text.cachable());
  UserData::singleton().setLoggedIn(true);
  EXPECT_TRUE(text.cachable());
  EXPECT_FALSE(boolean.cachable());
}

TEST_F(ModuleModelTest, PlayStateAndNowPlaying) {
  // Only an episode without a bookmark reads as not yet played: a song (or anything else) that
  // was never bookmarked carries no mark at all.
  auto& bookmarks = BookmarkManager::sharedManager();
  // These two calls leave e2 in progress and s3 played. The items s1 and e1 get no bookmark, which
  // is what separates none from unplayed below.
  bookmarks.updateBookmarkEntryForMedia("e2", "show1");
  bookmarks.createOrUpdateBookmarkEntryForMedia("s3", "album1", 200, 1, true);
  // Lets work queued by the bookmark calls finish before the states are read.
  world().runUntilIdle();
  using P = BadgeView::PlayState;
  struct Case {
    const char* item;
    P state;
  };
  // The two s1 rows and the e1 row all lack a bookmark. The type alone makes the difference: an
  // episode reads unplayed, while a song or an item without a type reads none.
  const Case cases[] = {
      {R"({"id":"s1","type":"song"})", P::none},
      {R"({"id":"s1"})", P::none},
      {R"({"id":"e1","type":"episode"})", P::unplayed},
      {R"({"id":"e2","type":"episode"})", P::inProgress},
      {R"({"id":"s3","type":"song"})", P::played},
  };
  for (const Case& c : cases) {
    const ModuleCell cell(json(c.item), CellType::of(CellType::Kind::standard));
    EXPECT_EQ(cell.playingState(), c.state) << c.item;
  }
  // Nothing has been started in the player here, so the item is not the one playing.
  const ModuleCell cell(json(R"({"id":"s1"})"), CellType::of(CellType::Kind::standard));
  EXPECT_FALSE(cell.isPlaying());
}

}  // namespace
}  // namespace melvo
