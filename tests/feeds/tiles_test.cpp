// The artwork tile and the multi-item tile: style codes and reuse ids, the views each style
// builds (frames a person sees), the texts, filling and reuse, the selection mark and the live
// callout, and the press handling (options sheet, deep-link tiles).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "content/video_data.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/value_releaser.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_styles.h"
#include "feed_layout/force_touch.h"
#include "feed_layout/play_button.h"
#include "platform/ui/image_view.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/text_view.h"
#include "scroller_fixture.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

namespace GT = GridCellTypes;

// Fixture for both grid tiles and tiles inside rows. A test either builds one tile by hand with
// builtTile() and reads its views directly, or hands sections to show() and takes tiles out of the
// laid-out rows with tile(row, item), where real touches, recorded events and selections can be
// checked.
class TileTest : public ScrollerTest {
 protected:
  // A tile of the reuse id at the size, built, inside the screen (so touches reach it).
  std::shared_ptr<GridCell_n> builtTile(const std::string& reuseId, platform::Size size) {
    // The order matters: the tile learns its style from the reuse id, so the id has to be there
    // before setUpCell() builds the views for that style. Layout runs last, once the tile is in
    // the screen's view, so that the frames read by the tests are final.
    auto tile = platform::View::make<GridCell_n>(platform::Rect{0, 0, size.width, size.height});
    tile->setReuseIdentifier(reuseId);
    tile->setUpCell();
    screen->view()->addSubview(tile);
    tile->layoutIfNeeded();
    return tile;
  }
  // Goes through the reuse id as a real row does, so a code without an id of its own builds a
  // basic tile: 8 becomes "GC_Basic", which reads back as type 0.
  std::shared_ptr<GridCell_n> builtTile(GridCellType code, platform::Size size) {
    return builtTile(GridCell_n::reuseIdFor(code), size);
  }
  // Whether the attachment of a tag sits right before the text `at` of the string.
  static bool tagBefore(const platform::AttributedString& text, const std::string& part) {
    // The tag is an attachment character followed by one more character and then the text, hence
    // the step back of two. In "Night Drive\n" plus tag plus "Lina Moor" the title and newline
    // take 0 to 11, the attachment 12, the separator 13, and the meta starts at 14, so index 12 is
    // looked at.
    const auto range = text.find(part);
    // A text found at 0 or 1 has no room for a tag in front of it; returning here also keeps the
    // subtraction below from leaving the string.
    if (!range.found() || range.location < 2) return false;
    return text.attributesAt(range.location - 2).attachment.has_value();
  }
};

// The code depends on three inputs, and the section can outweigh the media type: an artist is a
// profile (2) in section 400 but widescreen (6) in 420, and a radio station in 3110 is widescreen
// too instead of a station.
TEST_F(TileTest, StyleCodeOfSectionTypeItemAndMeta) {
  struct Case {
    SectionType section;
    int mediaType;
    bool meta;
    GridCellType code;
  };
  // Meta usually moves the code up by one, as with 0 and 1 or 14 and 15, but not everywhere.
  // Section 3200 without meta and 3210 with it both give the carousel's 18, and sections 100 and
  // 4000 stay at 0 although meta is asked for.
  const Case cases[] = {
      {1000, MediaTypes::Album, false, 0},        {1110, MediaTypes::Album, true, 1},
      {400, MediaTypes::Artist, false, 2},        {1100, MediaTypes::User, true, 3},
      {1010, MediaTypes::RadioStation, false, 4}, {1000, MediaTypes::RadioStation, true, 5},
      {420, MediaTypes::Artist, false, 6},        {3000, MediaTypes::Artist, true, 7},
      {3110, MediaTypes::RadioStation, false, 6}, {2000, MediaTypes::Song, false, 10},
      {410, MediaTypes::Song, true, 11},          {2000, MediaTypes::User, false, 12},
      {2100, MediaTypes::Artist, true, 13},       {2000, MediaTypes::RadioStation, false, 14},
      {2100, MediaTypes::RadioStation, true, 15}, {3200, MediaTypes::Song, false, 18},
      {3210, MediaTypes::Artist, true, 18},       {3300, MediaTypes::Album, false, 19},
      {5000, MediaTypes::Video, false, 20},       {5000, MediaTypes::Artist, true, 21},
      {100, MediaTypes::Song, true, 0},           {4000, MediaTypes::Song, true, 0},
  };
  for (const auto& c : cases) {
    // The inputs are streamed into the message because all rows share this one line; without them
    // a failure would not tell which row broke.
    EXPECT_EQ(GridCell_n::cellTypeFor(c.section, c.mediaType, c.meta), c.code)
        << "section " << c.section << " type " << c.mediaType << " meta " << c.meta;
  }
}

// Checks the mapping in both directions, since a tile is given its style only as a reuse id and
// has to recover the code from that string.
TEST_F(TileTest, ReuseIdTableAndTheStyleReadBackFromIt) {
  // Besides the named styles, the rows probe the gaps between them (8, 9, 25, 35, 43) and a
  // negative code; all of these must fall back to "GC_Basic" so that an unexpected code still
  // yields a tile that can be built.
  const std::pair<GridCellType, const char*> table[] = {
      {0, "GC_Basic"},
      {1, "GC_Basic_Meta"},
      {2, "GC_Profile"},
      {3, "GC_Profile_Meta"},
      {4, "GC_Station"},
      {5, "GC_Station_Meta"},
      {6, "GC_Widescreen"},
      {7, "GC_Widescreen_Meta"},
      {8, "GC_Basic"},
      {9, "GC_Basic"},
      {10, "GC_Condensed"},
      {11, "GC_Condensed_Meta"},
      {12, "GC_Condensed_Profile"},
      {13, "GC_Condensed_Profile_Meta"},
      {14, "GC_Condensed_Station"},
      {15, "GC_Condensed_Station_Meta"},
      {16, "GC_Condensed_Widescreen"},
      {17, "GC_Condensed_Widescreen_Meta"},
      {18, "GC_Carousel"},
      {19, "GC_Description"},
      {20, "GC_Video"},
      {21, "GC_Video_Meta"},
      {25, "GC_Basic"},
      {30, "GC_Double_Feature"},
      {31, "GC_Double_Feature_Meta"},
      {32, "GC_Video_Feature"},
      {33, "GC_Condensed_Widescreen_Feature"},
      {35, "GC_Basic"},
      {40, "GC_Double_More"},
      {41, "GC_Double_More_Meta"},
      {42, "GC_Condensed_Widescreen_More"},
      {43, "GC_Basic"},
      {-1, "GC_Basic"},
  };
  for (const auto& [code, id] : table) EXPECT_EQ(GridCell_n::reuseIdFor(code), id) << code;

  // The tile's style comes back from its reuse id; ids outside the matched list give 0.
  const std::pair<std::string, GridCellType> readBack[] = {
      {"GC_Condensed_Station_Meta", 15}, {"GC_Carousel", 18},  {"GC_Description", 19},
      {"GC_Video_Meta", 21},             {"GC_Basic_Meta", 1}, {"GC_Unknown", 0},
      {"GC_Condensed_Widescreen_Feature", 0}, {"GC_Condensed_Widescreen_More", 0}, {"", 0},
  };
  // The way back is not a full inverse. Code 33 gives "GC_Condensed_Widescreen_Feature", yet a
  // tile carrying that id reports 0, the same as for an unknown id, so type() can't be relied on
  // to return the code an id was made from.
  for (const auto& [id, code] : readBack) {
    auto tile = builtTile(id, {120, 180});
    EXPECT_EQ(tile->type(), code) << id;
  }
}

// The flags can't be worked out from whether the code is odd: 18 and 19 have meta without a
// separate meta code, and the video style counts as condensed as 20 but not as 21. Each flag is
// therefore spelled out for every row.
TEST_F(TileTest, FlagsOfEachStyle) {
  struct Case {
    GridCellType code;
    bool wide, condensed, meta, profile, radio, description, video;
  };
  // Columns follow the struct: wide, condensed, meta, profile, radio, description, video. Styles
  // combine, so 17 sets the first three at once and 12 is both condensed and a profile.
  const Case cases[] = {
      {0, false, false, false, false, false, false, false}, {3, false, false, true, true, false, false, false},
      {5, false, false, true, false, true, false, false},   {7, true, false, true, false, false, false, false},
      {12, false, true, false, true, false, false, false},  {14, false, true, false, false, true, false, false},
      {17, true, true, true, false, false, false, false},   {18, true, false, true, false, false, false, false},
      {19, false, false, true, false, false, true, false},   {20, false, true, false, false, false, false, true},
      {21, false, false, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    auto tile = builtTile(c.code, {120, 300});
    EXPECT_EQ(tile->isWidescreen(), c.wide) << c.code;
    EXPECT_EQ(tile->isCondensed(), c.condensed) << c.code;
    EXPECT_EQ(tile->hasMeta(), c.meta) << c.code;
    EXPECT_EQ(tile->isProfile(), c.profile) << c.code;
    EXPECT_EQ(tile->isRadio(), c.radio) << c.code;
    EXPECT_EQ(tile->isDescription(), c.description) << c.code;
    EXPECT_EQ(tile->isVideo(), c.video) << c.code;
  }
  // An ad tile always has meta.
  auto ad = platform::View::make<GridCell_n>(platform::Rect{0, 0, 120, 180});
  // Made by hand because isAdCell is set before setUpCell(), and builtTile() leaves no gap between
  // the two. The id is that of the plain basic style, so the meta flag can only come from the ad
  // flag.
  ad->setReuseIdentifier(GridCell_n::reuseIdFor(GT::Basic));
  ad->isAdCell = true;
  ad->setUpCell();
  EXPECT_TRUE(ad->hasMeta());
}

// A tile may be asked to set itself up again, and a second pass must not stack a second set of
// views over the first. builtTile() has already made the first call, so the call in the test is
// the repeat.
TEST_F(TileTest, SetUpCellBuildsOnce) {
  auto tile = builtTile(GT::ProfileMeta, {120, 180});
  const size_t content = tile->contentView()->subviews().size();
  const size_t wrap = tile->imageWrap()->subviews().size();
  // Held to compare identity and not just counts: a rebuild that swapped the label for a new one
  // would leave the number of subviews unchanged.
  const auto label = tile->label();
  // A second registration would make every mode change repaint the tile twice, so the count has to
  // stay at exactly one.
  const size_t observers = tile->darkModeRegistrations();
  tile->setUpCell();
  EXPECT_EQ(tile->contentView()->subviews().size(), content);
  EXPECT_EQ(tile->imageWrap()->subviews().size(), wrap);
  EXPECT_EQ(tile->label(), label);
  EXPECT_EQ(tile->darkModeRegistrations(), observers);
  EXPECT_EQ(observers, 1u);
}

TEST_F(TileTest, FramesOfCondensedDescriptionStationVideoAndCarouselTiles) {
  // Condensed: the label 3 points in on each side; the video icon 8 from the left and 5 above
  // the artwork's bottom.
  auto condensed = builtTile(GT::CondensedMeta, {100, 160});
  // The artwork is a square of the tile's width. The rest follows from it: the label is 100 - 2 x
  // 3 = 94 wide and starts 8 under the artwork at 108, and the 24-point icon sits at 100 - 5 - 24
  // = 71.
  EXPECT_EQ(condensed->imageWrap()->frame(), (platform::Rect{0, 0, 100, 100}));
  EXPECT_EQ(condensed->label()->frame().origin.x, 3);
  EXPECT_EQ(condensed->label()->frame().width(), 94);
  EXPECT_EQ(condensed->label()->frame().origin.y, 108);
  EXPECT_EQ(condensed->label()->frame().height(),
            static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::CondensedTileTitleWithMeta)));
  EXPECT_EQ(condensed->label()->numberOfLines(), 2);
  EXPECT_EQ(condensed->videoIcon()->frame(), (platform::Rect{8, 71, 24, 24}));
  // The contrast to the condensed tile of the same size: the label spans the full 100 points,
  // takes its height from the title without meta, and the icon moves in from 8 to 12.
  auto basic = builtTile(GT::Basic, {100, 160});
  EXPECT_EQ(basic->label()->frame(), (platform::Rect{0, 108, 100, static_cast<platform::CGFloat>(
                                                                         Layout::heightFor(LayoutSize::TileTitle))}));
  EXPECT_EQ(basic->videoIcon()->frame().origin.x, 12);

  // Description: square artwork as tall as the tile, text from x 130.
  auto description = builtTile(GT::Description, {300, 120});
  // Here the tile's height, not its width, sets the artwork's side. The text starts 10 points
  // after it (120 + 10 = 130) and ends 10 before the right edge (130 + 160 = 290); 106 is 120 less
  // 8 above and 6 below.
  EXPECT_EQ(description->imageWrap()->frame(), (platform::Rect{0, 0, 120, 120}));
  EXPECT_EQ(description->textViewlabel()->frame(), (platform::Rect{130, 8, 160, 106}));
  // The description style shows its text in a text view, so label() is null and callers that
  // handle several styles must not assume a label.
  EXPECT_EQ(description->label(), nullptr);

  // Station: the disc 3 points inside the square, a 2-point ring half a point outside it.
  auto station = builtTile(GT::Station, {100, 160});
  // The side is 100 - 2 x 3 = 94 and the radius half of that, 47, which makes a full circle. The
  // ring starts at 3 - 0.5 = 2.5 and is 94 + 2 x 0.5 = 95 wide, so its radius is 47.5.
  EXPECT_EQ(station->imageView()->frame(), (platform::Rect{3, 3, 94, 94}));
  EXPECT_EQ(station->imageView()->layer().cornerRadius(), 47);
  ASSERT_TRUE(station->radioBevel());
  EXPECT_EQ(station->radioBevel()->frame(), (platform::Rect{2.5f, 2.5f, 95, 95}));
  EXPECT_EQ(station->radioBevel()->layer().borderWidth(), 2);
  EXPECT_EQ(station->radioBevel()->layer().cornerRadius(), 47.5f);
  // The ring takes the place of the ordinary bevel, which stays in the tile but hidden; the wrap
  // behind the disc carries the fill image.
  EXPECT_TRUE(station->bevel()->isHidden());
  EXPECT_EQ(station->imageWrap()->image()->name(), GridCell_n::kRadioFillImage);

  // Video: a 9:16 card under a fade, the white ring at the bottom centre.
  auto video = builtTile(GT::Video, {100, 250});
  // 100 x 16 / 9 is 177.8, and the card's height is the whole number below it, 177. The tile is
  // taller than that, so the card does not reach its bottom.
  EXPECT_EQ(video->imageWrap()->frame(), (platform::Rect{0, 0, 100, 177}));
  ASSERT_TRUE(video->videoOutline());
  // The ring's side is ceil(0.6 x 100) in single precision: 61.
  EXPECT_EQ(video->videoOutline()->frame(), (platform::Rect{19.5f, 100.5f, 61, 61}));
  EXPECT_EQ(video->videoOutline()->layer().borderColor(), platform::Color::whiteColor());
  EXPECT_EQ(video->videoOutline()->layer().borderWidth(), 2);
  // The picture is inset by 6 on each side of the ring: 61 - 2 x 6 = 49.
  EXPECT_EQ(video->videoSource()->frame(), (platform::Rect{6, 6, 49, 49}));
  EXPECT_EQ(video->videoOverlay()->image()->name(), GridCell_n::kScrollFadeImage);

  // Carousel: the panel on the lower half of the artwork under the angle mask, the text in it,
  // the small play button 15 points from the corner.
  auto carousel = builtTile(GT::Carousel, {320, 200});
  // The artwork is 180 high in a tile of 200, and the panel covers its lower half, from 90 to 180.
  // The play button is placed from the tile's own corner instead, which is why 200 and not 180
  // appears in its frame.
  const auto art = carousel->imageView()->frame();
  EXPECT_EQ(art.height(), 180);
  ASSERT_TRUE(carousel->carouselDetails());
  EXPECT_EQ(carousel->carouselDetails()->frame(), (platform::Rect{0, 90, 320, 90}));
  EXPECT_TRUE(carousel->carouselDetails()->layer().mask());
  EXPECT_EQ(carousel->label()->superview(), carousel->carouselDetails());
  // The label starts a little above the end of the slanted edge, 5 points less than the slant's
  // height, and stops 10 points before the bottom of the 90-point panel. Its frame is in the
  // panel's coordinates because the panel is its superview.
  const auto s = static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::MaskSlant) - 5);
  EXPECT_EQ(carousel->label()->frame(), (platform::Rect{15, s, 241, 90 - s - 10}));
  EXPECT_EQ(carousel->label()->numberOfLines(), 4);
  ASSERT_TRUE(carousel->carouselPlay());
  EXPECT_EQ(carousel->carouselPlay()->frame(),
            (platform::Rect{320 - 15 - MelvoPlayButton::kSmallSide, 200 - 15 - MelvoPlayButton::kSmallSide,
                            MelvoPlayButton::kSmallSide, MelvoPlayButton::kSmallSide}));

  // Profile: circular artwork with a hidden callout and badge over it.
  auto profile = builtTile(GT::Profile, {100, 160});
  // Half of the 100-point width, so the square wrap becomes a circle. The badge ends at 100, level
  // with the artwork's lower edge, and already carries its text while hidden.
  EXPECT_EQ(profile->imageWrap()->layer().cornerRadius(), 50);
  ASSERT_TRUE(profile->callout());
  EXPECT_TRUE(profile->callout()->isHidden());
  EXPECT_EQ(profile->calloutBadge()->frame().maxY(), 100);
  EXPECT_EQ(profile->calloutBadge()->label()->text(), GridCell_n::kLiveCallout);
}

// Uses one tile with meta and one without, each filled twice. The untagged texts come second and
// are compared whole, so a tag left over from the tagged fill would show up as a difference.
TEST_F(TileTest, TitleMetaAndTagTexts) {
  auto metaTile = builtTile(GT::BasicMeta, {120, 180});
  auto plainTile = builtTile(GT::Basic, {120, 180});

  // Tag before the meta; without meta, before the title.
  metaTile->setTitle("Night Drive", "Lina Moor", InlineTagExplicit);
  auto text = metaTile->label()->attributedText();
  EXPECT_TRUE(tagBefore(text, "Lina Moor")) << text.string();
  // The title must still open the string, with the newline right after it: the tag belongs to the
  // meta line and must not push the title aside.
  EXPECT_EQ(text.string().find("Night Drive\n"), 0u);
  plainTile->setTitle("Night Drive", "", InlineTagExplicit);
  text = plainTile->label()->attributedText();
  EXPECT_TRUE(tagBefore(text, "Night Drive")) << text.string();
  EXPECT_EQ(text.string().find('\n'), std::string::npos);

  // No tag: title and meta, the meta in the meta style; no meta: the title alone.
  metaTile->setTitle("Night Drive", "Lina Moor", 0);
  text = metaTile->label()->attributedText();
  EXPECT_EQ(text.string(), "Night Drive\nLina Moor");
  // False picks the meta style of tiles that are not condensed, matching the basic tile under
  // test; the colour is read at the first character of the meta.
  const auto metaStyle = Styles_n::getLabelMetaStylesAsCondensed(false);
  EXPECT_EQ(text.attributesAt(text.find("Lina").location).foregroundColor, metaStyle.foregroundColor);
  plainTile->setTitle("Night Drive", "", 0);
  EXPECT_EQ(plainTile->label()->attributedText().string(), "Night Drive");
}

// Metrics like the demo's fonts: the semibold titles have no leading, the regular meta text a
// large one (a fifth of its size) on short ascents and descents.
class LeadingMetaMeasurer : public platform::FakeTextMeasurer {
 public:
  platform::LineMetrics lineMetrics(const platform::Font& font) override {
    const float size = font.pointSize();
    if (font.weight() == platform::FontWeight::Regular) return {0.805f * size, 0.195f * size, 0.2f * size};
    return {0.928f * size, 0.236f * size, 0};
  }
};

// The title and the meta line a tile's label shows in its own frame: a title that fits shows
// whole without an ellipsis over its meta line, tagged or not; a title too wide for the tile is
// cut on its own line and the meta line still shows, so neighbouring tiles look alike.
TEST_F(TileTest, TitleAndMetaEachKeepTheirLineInTheLabel) {
  // The measurer is exchanged first, then the layout sizes are set again, and only then are tiles
  // built. Otherwise the label heights would not go with the fonts that the labels are measured
  // by.
  platform::TextMeasurer::setCurrent(std::make_shared<LeadingMetaMeasurer>());
  Layout::singleton().setLayoutSizes();
  struct Case {
    GridCellType code;
    platform::Size size;
    const char* title;
    int tag;
    bool titleCut;
  };
  // The first two rows differ only in the tag, which must not cost the title its place. The last
  // two have titles too long for their tile, one plain and one whose meta is tagged, and both must
  // still leave the meta line whole.
  const Case cases[] = {
      {GT::WidescreenMeta, {158, 131}, "Glass Meridian", InlineTagExplicit, false},
      {GT::WidescreenMeta, {158, 131}, "Glass Meridian", 0, false},
      {GT::CondensedMeta, {110, 150}, "Rainy Evenings", 0, false},
      {GT::CondensedMeta, {110, 150}, "Harborlight Sessions at the Pier", 0, true},
      {GT::BasicMeta, {158, 182}, "Weekly Top Songs - English Edition", InlineTagExplicit, true},
  };
  for (const Case& c : cases) {
    auto tile = builtTile(c.code, c.size);
    tile->setTitle(c.title, "2,104 Followers", c.tag);
    const auto label = tile->label();
    platform::AttributedString shown;
    platform::Point origin;
    // The call fills in `shown` along with the layout. The line ranges below are cut out of that
    // string and not out of the label's attributed text, since a shortened line can read
    // differently from the text it came from.
    const platform::TextLayout layout = label->shownLayout(shown, origin);
    const std::string what = std::string(c.title) + (c.tag ? " tagged" : "");
    // Has to stop the test on failure, because both lines are indexed below.
    ASSERT_EQ(layout.lines.size(), 2u) << what;
    const std::string first = shown.substring(layout.lines[0].range).string();
    // A search from the end limited to position 0 is a test for the start of the string. Only five
    // letters are compared, "Harbo" for the long title, because a cut title doesn't show its full
    // text.
    EXPECT_EQ(first.rfind(std::string(c.title).substr(0, 5), 0), 0u) << what << ": " << first;
    EXPECT_EQ(layout.lines[0].truncated, c.titleCut) << what;
    // Looks for the meta anywhere in the second line, as a tag may stand in front of it.
    EXPECT_NE(shown.substring(layout.lines[1].range).string().find("2,104 Followers"), std::string::npos) << what;
    EXPECT_FALSE(layout.lines[1].truncated) << what;
  }
}

// A tile filled from an item of megabyte texts (read cut near what its label shows) shows what
// it shows when given the whole item's title and meta: plain, dense in HTML references (which
// shorten when decoded), a long meta under a short title.
TEST_F(TileTest, AnItemOfMegabyteTextsShowsWhatItsWholeTextsShow) {
  const std::string plain = megabyteOf("Harbour of small lights \xE2\x80\x94 ");
  // The hardest case for cutting early: the 11 bytes of one repeat decode to just 2 characters. A
  // cut that counted raw bytes as shown characters would leave less than a fifth of the expected
  // text and the label could come out too short.
  const std::string references = megabyteOf("&quot;&amp;");
  struct Case {
    const char* what;
    GridCellType code;
    platform::Size size;
    std::string title;
    std::string subtitle;
  };
  const Case cases[] = {
      {"plain title", GT::BasicMeta, {158, 182}, plain, "Lina Moor"},
      {"title of references", GT::BasicMeta, {158, 182}, references, "Lina Moor"},
      {"long meta", GT::BasicMeta, {158, 182}, "Night Drive", references + plain},
      {"carousel", GT::Carousel, {320, 200}, plain, "Lina Moor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Value item = tileItem("m1", "album", c.title, c.subtitle);
    auto filled = builtTile(c.code, c.size);
    // Two routes to the same label: setData() picks the texts out of the item itself, while the
    // second tile is handed the title, meta and tag already read from it. If the first route cut
    // too early, the strings would differ.
    filled->setData(item);
    auto whole = builtTile(c.code, c.size);
    whole->setTitle(MediaUtil_n::titleFor(item), MediaUtil_n::metaFor(item, MetaStyle::Tile), MediaUtil_n::tagType(item));
    const std::string shown = filled->label()->attributedText().string();
    // The bound is 65,536 bytes against a source of about a million. It shows that the label was
    // not given the full text, which equality alone would not show if both tiles composed
    // everything.
    EXPECT_LT(shown.size(), 64u * 1024);
    EXPECT_EQ(shown, whole->label()->attributedText().string());
  }
}

// A tile given an item where it lies in a list others hold (home's) holds that very item, its
// megabyte title whole, and shows what a tile given a copy shows; taken off its collection view
// (recycled) it lets go of it, so no recycled tile keeps a replaced list alive. A tile given a
// copy keeps it.
TEST_F(TileTest, ATileHoldsASharedItemWithoutACopyAndLetsItGoWhenRecycled) {
  const std::string megabyte = megabyteOf("Harbour of small lights ");
  const Value item = tileItem("m1", "album", megabyte, "Lina Moor");
  struct Case {
    const char* what;
    bool shared;
  };
  for (const Case c : {Case{"shared", true}, Case{"copied", false}}) {
    SCOPED_TRACE(c.what);
    auto list = std::make_shared<Value>(Value::array({item}));
    // A weak pointer watches the list without holding it, so expired() tells whether anyone else
    // still does.
    const std::weak_ptr<Value> listAlive = list;
    auto tile = builtTile(GT::BasicMeta, {158, 182});
    if (c.shared) {
      // The aliasing constructor: the pointer refers to the first item but shares ownership of the
      // whole list. As long as the tile keeps it, the list can't be destroyed and the item's
      // address stays valid.
      tile->setData(std::shared_ptr<const Value>(list, &(*list)[0]));
    } else {
      tile->setData((*list)[0]);
    }
    EXPECT_TRUE(tile->cellData() == item) << "the tile holds the whole item";
    // Compares addresses, where the line above compares contents. Both cases hold an equal item,
    // but only the shared one holds the element inside the list itself.
    EXPECT_EQ(&tile->cellData() == &(*list)[0], c.shared) << "a shared item is not copied";
    auto copy = builtTile(GT::BasicMeta, {158, 182});
    copy->setData(item);
    EXPECT_EQ(tile->label()->attributedText().string(), copy->label()->attributedText().string());

    // Gives up the test's own hold. From here on the list lives only through the tile: it is gone
    // at once in the copied case and still there in the shared one.
    list.reset();
    EXPECT_EQ(listAlive.expired(), !c.shared) << "while shown, the tile keeps a shared list alive";
    // The local pointer keeps the tile itself alive, so the list is let go because the tile left
    // its superview, not because it was destroyed.
    tile->removeFromSuperview();
    waitForReleasesApart();  // the last hold is let go of away from the main thread
    EXPECT_TRUE(listAlive.expired());
    // After leaving the view the sharing tile reports no item, so code that reads cellData() of a
    // recycled tile must allow for an empty one. The tile with its own copy still has the item.
    EXPECT_EQ(tile->cellData().empty(), c.shared);
  }
}

TEST_F(TileTest, CarouselAppendsTheDescriptionAndDescriptionTilesPutADividerUnderTitleAndMeta) {
  Value item = tileItem("c1", "album", "Harbour Lights", "Lina Moor");
  item["description"] = "Songs for the late ferry.";

  auto carousel = builtTile(GT::Carousel, {320, 200});
  carousel->setData(item);
  const std::string shown = carousel->label()->attributedText().string();
  // An ends-with check: the last match must start exactly the suffix's length before the end, so
  // nothing may follow the description.
  EXPECT_EQ(shown.rfind("\nSongs for the late ferry."), shown.size() - std::string("\nSongs for the late ferry.").size())
      << shown;
  EXPECT_EQ(shown.find("Harbour Lights\n"), 0u);

  auto description = builtTile(GT::Description, {300, 150});
  description->setData(item);
  const auto text = description->textViewlabel()->attributedText();
  EXPECT_NE(text.string().find("Lina Moor\n\nSongs for the late ferry."), std::string::npos) << text.string();
  // The divider sits under the title and meta: half the feature margin below their height.
  const auto head = text.substring(text.find("Harbour").location == 0
                                       ? platform::TextRange{0, text.find("\n\n").location}
                                       : platform::TextRange{0, 0});
  // Measured at the text view's own width, since wrapping decides the height. The sum is rounded
  // up as a whole: a margin of 8 and a height of 30.2 would put the divider at ceil(4 + 30.2) =
  // 35.
  const float height = Util_n::multilineAttributedStringHeight(
      head, static_cast<float>(description->textViewlabel()->frame().width()));
  EXPECT_EQ(description->divider()->frame().origin.y,
            std::ceil(static_cast<float>(Layout::heightFor(LayoutSize::FeatureLabelTopMargin)) * 0.5f + height));
  EXPECT_EQ(description->divider()->frame().width(), 21);
}

TEST_F(TileTest, FillingKeepsThePreviousItemForBadInputAndShowsVideoIconAndInitials) {
  auto tile = builtTile(GT::BasicMeta, {120, 180});
  tile->setData(tileItem("a1", "album", "Harbour Lights"));
  const std::string before = tile->label()->attributedText().string();
  // Null, an array, an empty object and a bare string all count as no item. cellData() becomes
  // empty while the label keeps its earlier text, so the two can disagree after bad input, and the
  // visible text is no proof that the tile holds an item.
  for (const Value& bad : {Value(), Value::array({1, 2}), Value::object(), Value("text")}) {
    tile->setData(bad);
    EXPECT_TRUE(tile->cellData().empty());
    EXPECT_EQ(tile->label()->attributedText().string(), before);
  }

  // A song with a video: the icon on a basic tile, not on a profile tile.
  Value song = tileItem("s1", "song", "Quiet Harbour");
  song["more_info"]["video_available"] = true;
  // Makes sure the item really counts as having a video; otherwise the hidden icon on the profile
  // tile would prove nothing about the style.
  ASSERT_TRUE(MediaUtil_n::isVideoAvailable(song));
  tile->setData(song);
  EXPECT_FALSE(tile->videoIcon()->isHidden());
  auto profile = builtTile(GT::Profile, {100, 160});
  profile->setData(song);
  EXPECT_TRUE(profile->videoIcon()->isHidden());

  // An artist without an image: the initials.
  Value artist = tileItem("ar1", "artist", "Lina Moor");
  // Without an image there is nothing to load, and the initials stand in. The same tile showed a
  // song just before, so this also covers a second fill without prepareForReuse() in between.
  artist.erase("image");
  profile->setData(artist);
  EXPECT_EQ(profile->initialsLabel()->text(), Characters::getInitials(artist));
  // Needed beside the comparison above, which would also hold if both sides were empty.
  EXPECT_FALSE(profile->initialsLabel()->text().empty());
}

TEST_F(TileTest, LiveCalloutShowsAndIsResetOnReuse) {
  auto profile = builtTile(GT::Profile, {100, 160});
  profile->showCallout("On Air");
  // Showing the callout is followed by a layout pass before anything is read, here and after each
  // change below, so the checks see the state a person would.
  profile->layoutIfNeeded();
  EXPECT_FALSE(profile->callout()->isHidden());
  EXPECT_FALSE(profile->calloutBadge()->isHidden());
  EXPECT_EQ(profile->calloutBadge()->label()->text(), "On Air");

  // Reuse has to reset the wording as well as hide the views. showLiveCallout() takes no text, so
  // a leftover "On Air" could otherwise turn up on the next item.
  profile->prepareForReuse();
  profile->layoutIfNeeded();
  EXPECT_FALSE(profile->showsCallout());
  EXPECT_TRUE(profile->callout()->isHidden());
  EXPECT_TRUE(profile->calloutBadge()->isHidden());
  EXPECT_EQ(profile->calloutBadge()->label()->text(), "Live");

  profile->showLiveCallout();
  profile->layoutIfNeeded();
  EXPECT_FALSE(profile->callout()->isHidden());
  EXPECT_EQ(profile->calloutBadge()->label()->text(), "Live");

  // Other tiles have no callout; the call shows nothing.
  auto basic = builtTile(GT::Basic, {100, 160});
  // Only the profile style built here has the callout view; on a basic tile the call must cope
  // with its absence and must not create one.
  basic->showLiveCallout();
  basic->layoutIfNeeded();
  EXPECT_EQ(basic->callout(), nullptr);
}

TEST_F(TileTest, SelectionMarkOnlyOnSelectableTiles) {
  auto tile = builtTile(GT::Basic, {100, 160});
  // Asked for before setAsSelectable(), so no mark may be built. The mark is created on the first
  // request after the tile has become selectable.
  tile->showAsSelected(true, std::nullopt);
  EXPECT_EQ(tile->selectedView(), nullptr);

  tile->setData(tileItem("a1", "album", "Harbour Lights"));
  // Confirms that the fill installed the gesture, so that its absence after setAsSelectable() is
  // the result of that call.
  ASSERT_TRUE(tile->press().longPress());
  tile->setAsSelectable(true);
  EXPECT_EQ(tile->press().longPress(), nullptr) << "a selectable tile drops its press handling";
  tile->showAsSelected(true, std::nullopt);
  ASSERT_TRUE(tile->selectedView());
  EXPECT_EQ(tile->selectedView()->superview(), tile);
  EXPECT_EQ(tile->selectedView()->alpha(), 1);
  EXPECT_EQ(tile->selectedDotCheck()->backgroundColor(), Styles_n::highlightColor());
  // The dot is 30 points wide and ends 8 points inside the 100-point artwork on both axes: 100 - 8
  // - 30 = 62.
  EXPECT_EQ(tile->selectedDotCheck()->superview()->frame(), (platform::Rect{62, 62, 30, 30}));
  const auto tint = platform::Color::redColor();
  // Deselecting makes the mark transparent and keeps the view, and a tint given with the call is
  // applied all the same: at 0.21 opacity to the mark and in full to the dot. Without a tint the
  // dot takes the highlight colour, as above.
  tile->showAsSelected(false, tint);
  EXPECT_EQ(tile->selectedView()->alpha(), 0);
  EXPECT_EQ(tile->selectedView()->backgroundColor(), tint.withAlpha(0.21f));
  EXPECT_EQ(tile->selectedDotCheck()->backgroundColor(), tint);
}

// Sets everything a previous item can leave behind (ad flag, video icon, artwork, disabled
// gestures) before the reset, since a state that was at its default already could not show that it
// was cleared.
TEST_F(TileTest, ReuseEmptiesTextsArtworkAndFlags) {
  auto tile = builtTile(GT::BasicMeta, {120, 180});
  Value song = tileItem("s1", "song", "Quiet Harbour");
  song["more_info"]["video_available"] = true;
  tile->isAdCell = true;
  tile->setData(song);
  // Put in by hand so that the artwork is certain to be there before the reset, whatever the fill
  // has loaded.
  tile->imageView()->setImage(platform::Image::blank(4, 4));
  tile->disableTouchGestures(true);
  tile->prepareForReuse();
  EXPECT_EQ(tile->label()->attributedText().string(), "");
  EXPECT_EQ(tile->imageView()->image(), nullptr);
  EXPECT_TRUE(tile->videoIcon()->isHidden());
  EXPECT_FALSE(tile->isAdCell);
  EXPECT_FALSE(tile->touchGesturesDisabled());
  tile->setData(tileItem("a2", "album", "Second"));
  EXPECT_TRUE(tile->press().longPress()) << "gestures come back with the next fill";
}

// Covers views whose colours come from the current mode and one that must keep the item's own
// colour. The expected values are read after the switch, so they are those of the new mode.
TEST_F(TileTest, AModeChangeRepaintsTilesAndFeatures) {
  Value station = tileItem("st1", "radio_station", "Harbour FM");
  station["more_info"]["color"] = "#336699";
  auto stationTile = builtTile(GT::Station, {100, 160});
  stationTile->setData(station);
  auto carousel = builtTile(GT::Carousel, {320, 200});
  carousel->setData(tileItem("c1", "album", "Harbour Lights"));
  EXPECT_EQ(carousel->carouselDetails()->backgroundColor(), Styles_n::fillColor().withAlpha(0.69f));
  auto feature = platform::View::make<SideScrollerDoubleFeature>(platform::Rect{0, 0, 200, 300});
  ASSERT_TRUE(feature->divider()) << "a feature made with a size is built at once";
  // Kept from before the switch. The check after it stops the test if the background did not
  // change, because then a tile that ignored the notice would pass too.
  const auto lightBackground = Styles_n::bgColor();

  Styles_n::toggleUIMode();  // posts "UI.modeUpdate"
  // The switch reaches the views through a posted notice, so pending work is run before any colour
  // is read.
  world().runUntilIdle();
  ASSERT_NE(Styles_n::bgColor(), lightBackground);
  EXPECT_EQ(stationTile->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(stationTile->radioBevel()->layer().borderColor(), Styles_n::bgColor());
  // The tint comes from the station's own colour and not from the mode, so repainting must look it
  // up in the held item again.
  EXPECT_EQ(stationTile->imageWrap()->ownTintColor(), MediaUtil_n::getColor(station));
  // The panel's opacity depends on the mode as well, 0.69 before the switch and 0.62 after it. The
  // label on it uses the background colour as its text colour, so the two have to change together.
  EXPECT_EQ(carousel->carouselDetails()->backgroundColor(), Styles_n::fillColor().withAlpha(0.62f));
  EXPECT_EQ(carousel->label()->textColor(), Styles_n::bgColor());
  EXPECT_EQ(carousel->bevel()->layer().borderColor(), Styles_n::artBevelColor());
  EXPECT_EQ(feature->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(feature->label()->textColor(), Styles_n::itemTitleColor());
  EXPECT_EQ(feature->divider()->backgroundColor(), Styles_n::subtleColor());
}

// ---------------------------------------------------------------- presses inside a row

TEST_F(TileTest, LongPressOpensTheSheetForTheItemShownEveryTimeAndThroughReuse) {
  Value section = scrollerSection(SectionCode::SSBasic, 3, "fresh_hits");
  show(Value::array({section}));
  auto first = tile(0, 0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->press().longPress());
  EXPECT_DOUBLE_EQ(first->press().longPress()->minimumPressDuration.inSeconds(), 0.5);

  // Pressed twice because closing the sheet must leave the tile ready for the next press. Events
  // pile up through the test, so the expected count equals the number of presses so far. 600 ms is
  // past the 0.5 s the recogniser asks for.
  for (int press = 1; press <= 2; ++press) {
    test::longPress(*window, centreOf(*first->imageWrap()), std::chrono::milliseconds(600));
    world().runUntilIdle();
    const auto pressed = eventsNamed(tile_options::kLongPressEvent);
    ASSERT_EQ(pressed.size(), static_cast<size_t>(press));
    EXPECT_NE(pressed.back().find("fresh_hits_0"), std::string::npos) << pressed.back();
    EXPECT_EQ(closeOptionsSheet(), "fresh_hits_0") << "press " << press;
  }
  EXPECT_TRUE(feed->selected.empty()) << "a long press is not a tap";

  // The same tile object refilled for another item keeps its handler and opens the new item.
  std::vector<std::shared_ptr<ForceTouch>> handlers;
  // All three handlers are collected because a reload may put any of the old tiles at position 0.
  // The later check therefore asks for one of them and not for the first.
  for (long item = 0; item < 3; ++item) handlers.push_back(tile(0, item)->press().forceTouch());
  const auto strip = row(0)->collectionView();
  // An unchanged count after the reload proves that no new tile was made, so the handler found
  // afterwards belongs to a refilled one.
  const size_t made = strip->createdCellCount();
  feed->sections[0]["contents"][0] = tileItem("other", "album", "Other");
  strip->reloadData();
  auto again = tile(0, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(strip->createdCellCount(), made) << "the tiles are reused";
  EXPECT_NE(std::find(handlers.begin(), handlers.end(), again->press().forceTouch()), handlers.end())
      << "a reused tile keeps its handler";
  test::longPress(*window, centreOf(*again->imageWrap()), std::chrono::milliseconds(600));
  world().runUntilIdle();
  const auto pressed = eventsNamed(tile_options::kLongPressEvent);
  // Two presses from the loop and this one. The event and the sheet must both name the new item,
  // which fails if a handler holds on to the item it was first set up with.
  ASSERT_EQ(pressed.size(), 3u);
  EXPECT_NE(pressed.back().find("\"entity_id\":\"other\""), std::string::npos) << pressed.back();
  EXPECT_EQ(closeOptionsSheet(), "other");
}

TEST_F(TileTest, DeepLinkTileHasNoPressGesturesButStillSelects) {
  Value section = scrollerSection(SectionCode::SSBasic, 2, "links");
  section["contents"][1] = tileItem("dl", "deeplink", "Open Radio");
  // Guards the premise: if the item were not read as a deep link, the missing gestures below would
  // have another cause.
  ASSERT_EQ(MediaUtil_n::mediaType(section["contents"][1]), MediaTypes::DeepLink);
  show(Value::array({section}));
  auto link = tile(0, 1);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->press().longPress(), nullptr);
  EXPECT_EQ(link->press().forceTouch(), nullptr);
  // With no long-press recogniser on the tile, the long touch is not claimed by anything and ends
  // as an ordinary selection. That is why two selections are counted after the tap that follows.
  test::longPress(*window, centreOf(*link->imageWrap()), std::chrono::milliseconds(600));
  world().runUntilIdle();
  EXPECT_TRUE(eventsNamed(tile_options::kLongPressEvent).empty());
  EXPECT_EQ(closeOptionsSheet(), "");

  test::tap(*window, centreOf(*link->imageWrap()));
  world().runUntilIdle();
  ASSERT_EQ(feed->selected.size(), 2u) << "the press and the tap each select";
  EXPECT_EQ(feed->selected.back(), (std::pair<long, long>{0, 1}));

  // An ordinary tile's tap selects too.
  test::tap(*window, centreOf(*tile(0, 0)->imageWrap()));
  world().runUntilIdle();
  EXPECT_EQ(feed->selected.back(), (std::pair<long, long>{0, 0}));
}

// ---------------------------------------------------------------- multi-item tile

class MultiItemTest : public TileTest {
 protected:
  // The default size leaves a content area of 210 x 50 once the 6-point margin on the right and
  // bottom is taken off. As with grid tiles, the id is set before the views are built.
  std::shared_ptr<MultiItemCell> builtMulti(platform::Size size = {216, 56}) {
    auto tile = platform::View::make<MultiItemCell>(platform::Rect{0, 0, size.width, size.height});
    tile->setReuseIdentifier(MultiItemCell::reuseId());
    tile->setUpCell();
    screen->view()->addSubview(tile);
    return tile;
  }
};

// A title of a megabyte in a tile: the label is given only what its lines can show (the text
// composed is bounded whatever the title's length), and it shows what it shows for a title that
// merely fills its lines: the same lines cut at the same place, the meta line under the title.
TEST_F(MultiItemTest, AMegabyteTitleIsComposedOnlyAsFarAsItsTileShows) {
  std::string title;
  while (title.size() < (1u << 20)) title += "Harbour of small lights \xE2\x80\x94 ";
  // Fills every tile's lines several times over: the short twin.
  const std::string twin = title.substr(0, 2000);
  struct Case {
    const char* what;
    GridCellType code;  // -1: the multi-item tile
    platform::Size size;
    const char* meta;
    int tag;
  };
  // The rows cover each way a title can share its label: alone on one line, above a meta line,
  // with a tag on either of them, and over the carousel's four lines.
  const Case cases[] = {
      {"one-line tile", GT::Basic, {158, 182}, "", 0},
      {"two-line tile, meta", GT::BasicMeta, {158, 182}, "Lina Moor", 0},
      {"two-line tile, tagged meta", GT::CondensedMeta, {110, 150}, "Lina Moor", InlineTagExplicit},
      {"tagged one-line tile", GT::Basic, {158, 182}, "", InlineTagExplicit},
      {"carousel, four lines", GT::Carousel, {320, 200}, "Lina Moor", 0},
      {"multi-item tile", -1, {216, 56}, "Lina Moor", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds a fresh tile for each title, so nothing carries over from the other one. It returns
    // each visible line with its cut mark, and hands back the length of the composed text through
    // the pointer.
    auto shownFor = [&](const std::string& t, size_t* length) {
      std::shared_ptr<platform::Label> label;
      if (c.code < 0) {
        auto tile = builtMulti(c.size);
        tile->setTitle(t, c.meta, c.tag);
        label = tile->label();
      } else {
        auto tile = builtTile(c.code, c.size);
        tile->setTitle(t, c.meta, c.tag);
        label = tile->label();
      }
      *length = label->attributedText().length();
      platform::AttributedString shown;
      platform::Point origin;
      const platform::TextLayout layout = label->shownLayout(shown, origin);
      std::vector<std::pair<std::string, bool>> lines;
      for (const auto& line : layout.lines) lines.emplace_back(shown.substring(line.range).string(), line.truncated);
      return lines;
    };
    size_t longLength = 0, twinLength = 0;
    const auto longLines = shownFor(title, &longLength);
    const auto twinLines = shownFor(twin, &twinLength);
    EXPECT_LT(longLength, 64u * 1024) << "composed from what shows only";
    // The title is cut on its line (a meta line still shows under it).
    EXPECT_TRUE(std::any_of(twinLines.begin(), twinLines.end(), [](const auto& line) { return line.second; }))
        << "the twin fills its lines";
    // Compares text and cut mark line by line, so a title shortened too early shows up even when
    // the number of lines is the same.
    EXPECT_EQ(longLines, twinLines);
  }
}

TEST_F(MultiItemTest, BuildsOnceWithTheMarginOnTheRightAndBottom) {
  auto tile = builtMulti();
  // 216 - 6 = 210 and 56 - 6 = 50. The artwork is a square of that height, the label starts 10
  // after it at 60, and its width of 140 leaves another 10 before the margin: 210 - 60 - 10.
  EXPECT_EQ(tile->marginContainer()->frame(), (platform::Rect{0, 0, 210, 50}));
  EXPECT_EQ(tile->imageView()->frame(), (platform::Rect{0, 0, 50, 50}));
  EXPECT_EQ(tile->label()->frame(), (platform::Rect{60, 0, 140, 50}));
  EXPECT_EQ(tile->label()->numberOfLines(), 2);
  const size_t children = tile->contentView()->subviews().size();
  tile->setUpCell();
  EXPECT_EQ(tile->contentView()->subviews().size(), children);
  EXPECT_EQ(tile->darkModeRegistrations(), 1u);
  EXPECT_EQ(MultiItemCell::reuseId(), "MultiItemCell");
}

TEST_F(MultiItemTest, TextsForEveryTagAndMetaCase) {
  auto tile = builtMulti();
  // True asks for the condensed meta style, unlike the basic grid tile, whose test uses false.
  const auto metaStyle = Styles_n::getLabelMetaStylesAsCondensed(true);

  tile->setTitle("Night Drive", "Lina Moor", 0);
  auto text = tile->label()->attributedText();
  EXPECT_EQ(text.string(), "Night Drive\nLina Moor");
  EXPECT_EQ(text.attributesAt(text.find("Lina").location).foregroundColor, metaStyle.foregroundColor);

  tile->setTitle("Night Drive", "", InlineTagExplicit);
  text = tile->label()->attributedText();
  EXPECT_TRUE(tagBefore(text, "Night Drive"));
  EXPECT_EQ(text.string().find('\n'), std::string::npos);

  tile->setTitle("Night Drive", "Lina Moor", InlineTagExplicit);
  EXPECT_TRUE(tagBefore(tile->label()->attributedText(), "Lina Moor"));

  // No tag and no meta: the title and an empty second line, all in the title style.
  tile->setTitle("Night Drive", "", 0);
  text = tile->label()->attributedText();
  // Differs from the grid tile, which shows the title alone here: this one keeps the newline, so
  // the text still has two lines. A single run means that the newline has the title's attributes
  // too.
  EXPECT_EQ(text.string(), "Night Drive\n");
  EXPECT_EQ(text.runs().size(), 1u);
}

TEST_F(MultiItemTest, FillingReuseAndTheOptionsPress) {
  auto tile = builtMulti();
  tile->setData(tileItem("m1", "song", "Quiet Harbour"));
  const std::string shown = tile->label()->attributedText().string();
  EXPECT_EQ(shown.find("Quiet Harbour\n"), 0u) << shown;
  // An empty item clears cellData() but leaves the label as it was, the same rule as for grid
  // tiles.
  tile->setData(Value());
  EXPECT_TRUE(tile->cellData().empty());
  EXPECT_EQ(tile->label()->attributedText().string(), shown);

  ASSERT_TRUE(tile->press().longPress());
  // Kept across the reset to show that refilling doesn't make another handler. The recogniser
  // count of one below checks the same for gestures: a second one would answer each press twice.
  const auto handler = tile->press().forceTouch();
  tile->prepareForReuse();
  EXPECT_EQ(tile->label()->attributedText().string(), "");
  tile->setData(tileItem("m2", "song", "Second"));
  EXPECT_EQ(tile->press().forceTouch(), handler) << "one handler for the tile's life";
  EXPECT_EQ(platform::gestureRecognizers(tile.get()).size(), 1u);

  // The press opens the sheet without recording an event.
  tile->setFrame({0, 0, 216, 56});
  // The handler dates from the first item, "m1", but the sheet must open for "m2", so the item has
  // to be looked up when the press happens.
  test::longPress(*window, centreOf(*tile->imageView()), std::chrono::milliseconds(600));
  world().runUntilIdle();
  EXPECT_TRUE(tile->press().forceTouch()->forceTouched);
  EXPECT_TRUE(eventsNamed(tile_options::kLongPressEvent).empty());
  EXPECT_EQ(closeOptionsSheet(), "m2");
  // Takes effect at once on a filled tile; the long press is gone without waiting for the next
  // fill.
  tile->disableTouchGestures(true);
  EXPECT_EQ(tile->press().longPress(), nullptr);
}

}  // namespace
}  // namespace melvo::test
