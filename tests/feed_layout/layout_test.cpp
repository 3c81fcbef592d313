// `Layout`: the size table (measured and lazy entries), the row constants, tile and row
// geometry, the height caches of a mixed feed, and the header rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "feed_layout/layout.h"
#include "layout_fixture.h"
#include "platform/ui/table_view.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::test {
namespace {

// Checks `Layout` by comparing its results with sums written out in each test, so a changed
// constant shows up as a wrong number. `section` builds a section from a scroll type name and
// `coded` from a bare type code. Both fill in a title only when none was given, so a test can pass
// an empty one and keep it. The heights measured first feed the tile and row formulas, which in
// turn give the expected rows of the mixed feed. The main screen and the home screen slot are
// shared, so a test that fills the home slot must empty it again.
Value section(const char* scrollType, Value extra = Value::object()) {
  Value s = extra;
  s["type"] = DataUtil::sectionTypeForName(scrollType);
  if (!s.contains("title")) s["title"] = "Title";
  return s;
}

Value coded(SectionType code, Value extra = Value::object()) {
  Value s = extra;
  // Set after the copy, so a "type" inside `extra` would be replaced by `code`.
  s["type"] = code;
  if (!s.contains("title")) s["title"] = "Title";
  return s;
}

TEST_F(LayoutTest, SizeTableOutsideItsIndexesIsZero) {
  // Indexes outside the table, negative ones included, answer 0 and not the tiny height that the
  // NoHeader entry has.
  for (int index : {-1, 17, 18, 1000, -100}) EXPECT_EQ(Layout::heightFor(index), 0) << index;
}

TEST_F(LayoutTest, MeasuredEntriesWithTheFixedMetrics) {
  // Lines are 1.2 x the font size, rounded up: bold 18, heavy 10, bold 14.
  EXPECT_EQ(Layout::heightFor(LayoutSize::HeaderTitle), 22);
  // 10 x 1.2 is exactly 12, while the title above is 18 x 1.2 = 21.6, rounded up to 22, and the
  // simple title below is 14 x 1.2 = 16.8, rounded up to 17.
  EXPECT_EQ(Layout::heightFor(LayoutSize::HeaderSubtitle), 12);
  EXPECT_EQ(Layout::heightFor(LayoutSize::SimpleHeaderTitle), 17);
  EXPECT_EQ(Layout::heightFor(LayoutSize::MenuRow), 46);
  EXPECT_EQ(Layout::heightFor(LayoutSize::FixedBlock), 172);
  EXPECT_EQ(Layout::heightFor(LayoutSize::SettingsHeader), 95.5);
  // Two lines of regular 12 (28.8, rounded up) and 15 above and below.
  EXPECT_EQ(Layout::heightFor(LayoutSize::DetailFooter), 29 + 30);
  // A title with a meta line is a line taller (and 2 more) than one without.
  const double title = Layout::heightFor(LayoutSize::TileTitle);
  const double withMeta = Layout::heightFor(LayoutSize::TileTitleWithMeta);
  EXPECT_GT(title, 0);
  EXPECT_GT(withMeta, title + 2);
  // Equal to its own ceiling, so the height is a whole number of points.
  EXPECT_EQ(withMeta, std::ceil(withMeta));
  // The height a meta line adds to a condensed tile title, plus 2, on top of the 57 points of a
  // standard row.
  EXPECT_EQ(Layout::heightFor(LayoutSize::LargeRow),
            Layout::heightFor(LayoutSize::CondensedTileTitleWithMeta) -
                Layout::heightFor(LayoutSize::CondensedTileTitle) + 2 + 57);
  // Small but not zero; the height caches use the same value for a section that shows no header.
  EXPECT_EQ(Layout::heightFor(LayoutSize::NoHeader), 0.001);
}

TEST_F(LayoutTest, WidthEntriesFollowTheScreenThenTheHomeScreensWidth) {
  auto& screen = platform::Screen::main();
  struct Case {
    platform::CGFloat width;
    double featureTop, slant, quarter, artwork;
  };
  // Without the home root screen: the main screen's width, read again every time; the artwork
  // size answers 175.
  for (const Case& c : {Case{320, 28, 21, (320 - 63) * 0.25, 175}, Case{375, 31, 23, (375 - 63) * 0.25, 175},
                        Case{414, 34, 26, (414 - 63) * 0.25, 175}}) {
    SCOPED_TRACE(c.width);
    // Each pass changes the shared main screen, so a value remembered from the pass before would
    // fail here.
    screen.setBounds(c.width, 800);
    EXPECT_EQ(Layout::heightFor(LayoutSize::FeatureLabelTopMargin), c.featureTop);
    EXPECT_EQ(Layout::heightFor(LayoutSize::MaskSlant), c.slant);
    EXPECT_EQ(Layout::heightFor(LayoutSize::QuarterWidth), c.quarter);
    EXPECT_EQ(Layout::heightFor(LayoutSize::DetailArtwork), c.artwork);
  }
  // Once the home root screen exists its width decides them, whatever the main screen says, and
  // they are measured again when its width changes (a window resized).
  auto home = std::make_shared<MelvoVC_n>();
  home->view()->setFrame(platform::Rect(0, 0, 390, 800));
  MelvoSDKDelegate::doorway().homeVC = home;
  // The widths go down and then up again, so a value kept from an earlier width is caught in both
  // directions. A quarter is a fourth of what 63 points leave: (390 - 63) x 0.25 = 81.75.
  for (const Case& c : {Case{390, 34, 26, (390 - 63) * 0.25, 218}, Case{320, 28, 21, (320 - 63) * 0.25, 150},
                        Case{480, 34, 26, (480 - 63) * 0.25, 220}}) {
    SCOPED_TRACE(c.width);
    home->view()->setFrame(platform::Rect(0, 0, c.width, 800));
    // The main screen stays at 375, which would answer 31, 23, 78 and 175. None of these is
    // expected in this loop, so a match can only come from the home view's width.
    screen.setBounds(375, 800);
    EXPECT_EQ(Layout::heightFor(LayoutSize::FeatureLabelTopMargin), c.featureTop);
    EXPECT_EQ(Layout::heightFor(LayoutSize::MaskSlant), c.slant);
    EXPECT_EQ(Layout::heightFor(LayoutSize::QuarterWidth), c.quarter);
    EXPECT_EQ(Layout::heightFor(LayoutSize::DetailArtwork), c.artwork);
  }
  // The slot outlives this test, and a home screen left in it would decide the widths of later
  // ones. The checks above are EXPECTs, which do not return early, so this line is reached even
  // when one fails.
  MelvoSDKDelegate::doorway().homeVC = nullptr;
}

TEST_F(LayoutTest, WideHomeScreenCapsTheArtwork) {
  auto home = std::make_shared<MelvoVC_n>();
  home->view()->setFrame(platform::Rect(0, 0, 430, 900));
  MelvoSDKDelegate::doorway().homeVC = home;
  // The same 220 as at a width of 480, while 390 gives 218: the artwork stops growing with the
  // screen.
  EXPECT_EQ(Layout::heightFor(LayoutSize::DetailArtwork), 220);
  MelvoSDKDelegate::doorway().homeVC = nullptr;
}

TEST_F(LayoutTest, RowConstants) {
  EXPECT_EQ(Layout::rowHeight(), 57);
  EXPECT_EQ(Layout::rowHeightShort(), 48);
  EXPECT_EQ(Layout::rowImageSize(), 49);
  EXPECT_EQ(Layout::rowImageSizeShort(), 42);
  // 8 less than the height passed in, as 49 is for the standard row of 57. The short row does not
  // follow this: its image is 6 less than its 48.
  EXPECT_EQ(Layout::customRowImageSize(60), 52);
  EXPECT_EQ(Layout::rowIconWidth(), 22);
  EXPECT_EQ(Layout::bottomClearance(), 75);
  EXPECT_EQ(Layout::headerHeightWithSubtitle(false), 22 + 17 + 17);
  // A subtitle adds its own 12-point line and 5 more, so the header grows from 56 to 73.
  EXPECT_EQ(Layout::headerHeightWithSubtitle(true), 22 + 17 + 12 + 5 + 17);
  EXPECT_EQ(Layout::simpleHeaderHeight(), 17 + 15 + 6);
}

TEST_F(LayoutTest, TypeOfASection) {
  EXPECT_EQ(Layout::typeFor(Value{{"type", 3100}}), 3100);
  // Fractions are cut towards zero: 111.9 gives 111, and -3.7 below gives -3, where rounding down
  // would give -4.
  EXPECT_EQ(Layout::typeFor(Value{{"type", 111.9}}), 111);
  EXPECT_EQ(Layout::typeFor(Value{{"type", "1000"}}), 1000);
  EXPECT_EQ(Layout::typeFor(Value{{"type", -3.7}}), -3);
  // Too large for the type, so it is held at the maximum; a plain cast of such a double is
  // undefined in C++.
  EXPECT_EQ(Layout::typeFor(Value{{"type", 1e300}}), std::numeric_limits<SectionType>::max());
  // A type that is no number or numeric text, a missing type and a section that is no object all
  // read as 0.
  EXPECT_EQ(Layout::typeFor(Value{{"type", Value::array()}}), 0);
  EXPECT_EQ(Layout::typeFor(Value{{"title", "x"}}), 0);
  EXPECT_EQ(Layout::typeFor(Value::object()), 0);
  EXPECT_EQ(Layout::typeFor(Value(100)), 0);
}

TEST_F(LayoutTest, TileWidthsAndRowHeights) {
  auto view = scrollView(390);
  // Read from the view, so the expected widths below follow its margins instead of assuming a
  // number.
  const double m = view->layoutMargins().left;
  EXPECT_EQ(Layout::scrollerItemWidth(view.get()), 158);  // (390 - 74) / 2
  EXPECT_EQ(Layout::scrollerItemWidth(view.get(), false, true), 158);
  EXPECT_EQ(Layout::scrollerCondensedItemWidth(view.get(), true), 110);  // (390 - 60) / 3
  // The wide tile keeps the condensed tile's 110 points as its height: 110 / 0.5625 = 195.6, cut
  // to 195.
  EXPECT_EQ(Layout::scrollerItemWidth(view.get(), true, true), std::floor(110 / 0.5625));
  // Two tiles share what is left after both margins and a gap of half a margin, itself cut to a
  // whole point.
  EXPECT_EQ(Layout::scrollerFlushItemWidth(view.get(), false), std::floor((390 - 2 * m - std::floor(m / 2)) / 2));
  EXPECT_EQ(Layout::scrollerCarouselItemWidth(view.get(), false), 336);
  EXPECT_EQ(Layout::scrollerCarouselItemWidth(view.get(), true), 390 - 2 * m);
  EXPECT_EQ(Layout::scrollerDescriptionItemWidth(view.get()), 336);
  EXPECT_EQ(Layout::scrollerCarouselHeightFor(view.get(), false), 336 * 0.5625 + 15);
  EXPECT_EQ(Layout::scrollerDescriptionHeightFor(view.get()), 110 + 15);
  const double tc = Layout::heightFor(LayoutSize::CondensedTileTitle);
  const double tcMeta = Layout::heightFor(LayoutSize::CondensedTileTitleWithMeta);
  EXPECT_EQ(Layout::scrollerVideoRowHeight(view.get(), false), 195 + 8 + tc + 15);  // floor(110 x 16/9)
  EXPECT_EQ(Layout::scrollerVideoRowHeight(view.get(), true), 195 + 8 + tcMeta + 15);
  const double t = Layout::heightFor(LayoutSize::TileTitle);
  EXPECT_EQ(Layout::gridRowHeightFor(view.get(), false, true, false), std::ceil(158 + 8 + t + 17));
  // 333 x 0.5 x 0.5625 + 3 = 96.66, rounded up to 97, the row that channel_grid has in the mixed
  // feed.
  EXPECT_EQ(Layout::gridRowHeightFor(view.get(), true, false, false), std::ceil(333 * 0.5 * 0.5625 + 3));
  EXPECT_EQ(Layout::gridRowHeightFor(view.get(), true, false, false, false),
            std::ceil((390 - 3 * m) * 0.5 + 3));

  const platform::EdgeInsets insets(2, 0, 3, 0);
  EXPECT_EQ(Layout::gridItemSizeForView(view.get(), insets, 400, false),
            platform::Size(158, static_cast<float>(158 + 8 + t + 15 - 5.5)));
  EXPECT_EQ(Layout::gridItemSizeForView(view.get(), insets, 3300, false).width, 336);
  // Code 1000 is a scroller type and not a grid, so it has no grid item size.
  EXPECT_EQ(Layout::gridItemSizeForView(view.get(), insets, 1000, false), platform::Size::zero());
  EXPECT_EQ(Layout::gridItemSpacingForSectionType(410), 3);
  EXPECT_EQ(Layout::gridItemSpacingForSectionType(3200), 20);
  EXPECT_EQ(Layout::gridItemSpacingForSectionType(1000), 0);

  // No scroll view: nothing to measure.
  EXPECT_EQ(Layout::scrollerItemWidth(nullptr), 0);
  EXPECT_EQ(Layout::scrollerRowHeight(nullptr, false, false, true, false, false), 0);
  EXPECT_EQ(Layout::gridRowHeightFor(nullptr, true, false, false), 0);
  // The fixed deduction is still made from a height of 0, so the result is negative; a caller
  // without a view must not use it as a size.
  EXPECT_EQ(Layout::gridItemSizeForView(nullptr, insets, 400, true), platform::Size(0, -5.5f));
}

// The heights of a mixed feed at the kit's 390-point screen.
TEST_F(LayoutTest, HeightCachesOfAMixedFeed) {
  auto view = scrollView(390);
  const double m = view->layoutMargins().left;
  const double t = Layout::heightFor(LayoutSize::TileTitle);
  const double tMeta = Layout::heightFor(LayoutSize::TileTitleWithMeta);
  const double tc = Layout::heightFor(LayoutSize::CondensedTileTitle);
  const double tcMeta = Layout::heightFor(LayoutSize::CondensedTileTitleWithMeta);
  const double basic = std::ceil(158 + 8 + tMeta + 15);
  const double flushWidth = std::floor((390 - 2 * m - std::floor(m / 2)) / 2);
  const double header = 22 + 17 + 17;
  const double headerWithSubtitle = header + 12 + 5;
  const double simple = 17 + 15 + 6;

  struct Row {
    Value section;
    double header;
    double row;
  };
  // Each entry holds a section, its header height and its row height. A simple header is 4 points
  // taller above the condensed tiles than above cells_more (42 against 38), and a header with no
  // text to show is 21. A subtitle alone still gives the full 73. Types without a row rule of
  // their own, such as the unknown name, get the basic tile row.
  const Row feed[] = {
      {section("cells_standard"), header, 57},
      {section("ss_basic", {{"noHeader", "YES"}}), 0.001, basic},
      {section("ss_short_videos", {{"subtitle", "Sub"}}), headerWithSubtitle, platform::kTableViewAutomaticDimension},
      {section("ss_condensed", {{"simpleHeader", 1}, {"hideMeta", "true"}}), simple + 4, std::ceil(110 + 8 + tc + 15)},
      {section("cells_more", {{"simpleHeader", true}}), simple, 57},
      {section("ss_multipleitems", {{"title", ""}}), 21, 186},
      {coded(1), header, 0},
      {section("cells_editorsnote"), header, 0},
      {section("cells_text"), header, 0},
      {section("grid_basic"), header, 0},
      {section("grid_condensed"), header, 0},
      {section("ss_carousel"), header, std::ceil(336 * 0.5625 + 15)},
      {section("ss_carousel_flush"), header, std::ceil((390 - 2 * m) * 0.5625 + 15)},
      {section("channel_grid"), header, 97},
      {section("ss_widescreen_double"), header, std::ceil(2 * (158 * 0.5625 + 8 + tMeta) + 17 + 15)},
      {section("ss_basic_flush", {{"hideMeta", 1}}), header, std::ceil(flushWidth + 8 + t + 15)},
      {section("ss_description"), header, 125},
      {section("ss_video"), header, std::ceil(195 + 8 + tcMeta + 15)},
      {section("ss_video_landscape"), header, platform::kTableViewAutomaticDimension},
      {section("cells_large"), header, Layout::heightFor(LayoutSize::LargeRow)},
      {section("menu_basic"), header, 46},
      {section("cells_settings"), header, 46},
      {coded(3), header, 172},
      {coded(110), header, 57},
      {section("cells_inbox"), header, basic},
      {section("grid_widescreen"), header, basic},
      {section("video_station"), header, basic},
      {section("unknown_name"), header, basic},
      {coded(3110, {{"title", ""}, {"subtitle", "Only a subtitle"}}), headerWithSubtitle,
       std::ceil(2 * (flushWidth * 0.5625 + 8 + tMeta) + 17 + 15)},
      // Header texts count as the header shows them: decoded, and only when they are text.
      {coded(1, {{"title", "&amp;"}}), header, 0},
      {coded(1, {{"title", ""}, {"subtitle", "&#38;"}}), headerWithSubtitle, 0},
      {coded(1, {{"title", "#1"}, {"subtitle", ""}}), header, 0},
      {coded(1, {{"title", 7}, {"subtitle", false}}), 21, 0},
  };
  Value sections = Value::array();
  for (const auto& row : feed) sections.push_back(row.section);
  std::vector<double> headers, rows;
  Layout::cacheHeights(sections, nullptr, view.get(), headers, rows);
  // The loop below indexes both lists by position in the feed, so a wrong size has to end the test
  // here.
  ASSERT_EQ(headers.size(), std::size(feed));
  ASSERT_EQ(rows.size(), std::size(feed));
  for (std::size_t i = 0; i < std::size(feed); ++i) {
    SCOPED_TRACE(feed[i].section.dump());
    EXPECT_DOUBLE_EQ(headers[i], feed[i].header);
    EXPECT_DOUBLE_EQ(rows[i], feed[i].row);
  }

  // Without a scroll view every measured row is 0; list rows keep their constants.
  std::vector<double> noViewHeaders, noViewRows;
  Layout::cacheHeights(sections, nullptr, nullptr, noViewHeaders, noViewRows);
  ASSERT_EQ(noViewRows.size(), std::size(feed));
  for (std::size_t i = 0; i < std::size(feed); ++i) {
    SCOPED_TRACE(feed[i].section.dump());
    const SectionType code = Layout::typeFor(feed[i].section);
    // 5001 and 5010 are scroller codes whose rows are expected unchanged without a view. The codes
    // added after them lie below the scroller range, yet their rows also depend on the view's
    // width.
    const bool measured = (SectionClass::isScroller(code) && code != 5001 && code != 5010) || code == 300 ||
                          code == 420 || code == 210 || code == 0;
    EXPECT_DOUBLE_EQ(noViewRows[i], measured ? 0 : feed[i].row);
    // Headers are built from text lines and constants, so a missing view changes none of them.
    EXPECT_DOUBLE_EQ(noViewHeaders[i], feed[i].header);
  }
}

TEST_F(LayoutTest, MultipleItemsRowIsAlways186WithAScrollView) {
  for (platform::CGFloat width : {320.0f, 390.0f, 1024.0f}) {
    std::vector<double> headers, rows;
    auto view = scrollView(width);
    Layout::cacheHeights(Value::array({section("ss_multipleitems")}), nullptr, view.get(), headers, rows);
    // Comparing whole lists also checks that one section gives exactly one row.
    EXPECT_EQ(rows, std::vector<double>{186}) << width;
  }
}

class HidingScreen : public MelvoVC_n, public SectionVisibility {
 public:
  // The argument is the position in the section list, not a type code, so this hides ss_basic in
  // the list below.
  bool shouldHideSection(long section) const override { return section == 1; }
};

TEST_F(LayoutTest, ScreensCachesReplaceEntriesAndHiddenSectionsGetNoHeight) {
  const Value sections = Value::array({section("cells_standard"), section("ss_basic"), section("menu_basic")});
  // The hiding screen handed over as what it is (asked directly) and as a plain screen (found
  // among its classes): both hide the same section.
  const std::function<void(HidingScreen*)> handings[] = {
      [&](HidingScreen* screen) { Layout::cacheHeights(sections, screen); },
      [&](HidingScreen* screen) { Layout::cacheHeights(sections, static_cast<MelvoVC_n*>(screen)); },
  };
  for (std::size_t way = 0; way < std::size(handings); ++way) {
    SCOPED_TRACE(way);
    // A new screen for each way, so heights written by the first cannot make the second pass.
    auto screen = std::make_shared<HidingScreen>();
    screen->childScrollView = scrollView(390);
    // One entry more than there are sections. The fourth 5 must survive, which shows that entries
    // are replaced in place and the list is not cleared or cut.
    screen->sectionHeaderHeights = {5, 5, 5, 5};
    screen->rowHeights = {5, 5, 5, 5};
    handings[way](screen.get());
    // The hidden section gets the 0.001 of a section without a header, and its row below is 0.
    EXPECT_EQ(screen->sectionHeaderHeights, (std::vector<double>{56, 0.001, 56, 5}));
    EXPECT_EQ(screen->rowHeights, (std::vector<double>{57, 0, 46, 5}));
  }

  // A plain screen without a scroll view: scroller rows 0; nothing at all for no sections.
  auto plain = std::make_shared<MelvoVC_n>();
  Layout::cacheHeights(sections, plain.get());
  // The 0 has another cause here: this screen hides nothing, but the ss_basic row cannot be
  // measured without a scroll view.
  EXPECT_EQ(plain->rowHeights, (std::vector<double>{57, 0, 46}));
  Layout::cacheHeights(Value::array(), plain.get());
  Layout::cacheHeights(Value::object(), plain.get());
  // Neither an empty array nor a value that is no array touches the heights already stored.
  EXPECT_EQ(plain->rowHeights.size(), 3u);
  // Nothing to compare: the call only has to return when there is no screen to store heights in.
  Layout::cacheHeights(sections, nullptr);
}

TEST_F(LayoutTest, SectionReaders) {
  // The flags come as text and as a number on purpose: "1" and "YES" count as set, and 0 as not
  // set.
  const Value s = {{"hideMeta", "1"}, {"simpleHeader", "YES"}, {"noHeader", 0}, {"footer", "f"}};
  EXPECT_FALSE(Layout::sectionShowsMeta(&s));
  // With no section to ask, the meta line is shown.
  EXPECT_TRUE(Layout::sectionShowsMeta(nullptr));
  EXPECT_TRUE(Layout::isSimpleHeader(&s));
  EXPECT_FALSE(Layout::hideHeader(&s));
  EXPECT_TRUE(Layout::hasBasicFooter(&s));
  const Value noFooter = {{"footer", 3}};
  // Only text makes a footer; the number 3 does not count.
  EXPECT_FALSE(Layout::hasBasicFooter(&noFooter));
  // The scroller range starts exactly at 1000.
  EXPECT_TRUE(Layout::isScroller(1000));
  EXPECT_FALSE(Layout::isScroller(999));
}

}  // namespace
}  // namespace melvo::test
