// The scroller row: reuse ids, tile geometry per section type with the table's margins, the
// paging layout, the feature headers and the more footer (choice, sizes, what they show, what
// a tap opens), and the row inside a screen's table (scroll to top rewinds the strips,
// sideways and vertical drags).
#include <gtest/gtest.h>

#include <cmath>

#include "feeds/side_scroller_more.h"
#include "foundation/colors.h"
#include "foundation/html_entities.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/inline_tags.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "foundation_ui/palette.h"
#include "platform/ui/text_view.h"
#include "scroller_fixture.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

namespace SC = SectionCode;

class SideScrollerTest : public ScrollerTest {
 protected:
  // A row of the type in the fixture's table at the width.
  std::shared_ptr<SideScroller_n> rowOf(SectionType type, platform::CGFloat width, bool meta = true) {
    // Screen and table get their width before the row is created, because the row works out its
    // insets and tile size from them. The row is not put in the table.
    useScreenWidth(width);
    table->setFrame({0, 120, width, 680});
    table->layoutIfNeeded();
    return SideScroller_n::create(table, type, meta, SideScroller_n::reuseIdFor(type, meta));
  }
  // Works out R, the row height that the tile sizes are checked against, from the type's own
  // flags. The meta default matches rowOf's, so both describe the same row.
  static double rowHeight(const platform::ScrollView* view, SectionType type, bool meta = true) {
    return Layout::scrollerRowHeight(view, SectionClass::isCondensed(type), SectionClass::isWidescreen(type), meta,
                                     SectionClass::isDouble(type), SectionClass::isFlushToMargins(type));
  }
};

TEST_F(SideScrollerTest, ReuseIds) {
  // The ids follow the type's flags, except 5011, whose id has no SS_ prefix. 4242 and 0 are no
  // known types and fall back to SS_Basic.
  const std::pair<SectionType, const char*> table[] = {
      {1000, "SS_Basic"},           {1010, "SS_Basic_Flush"},       {1100, "SS_Basic_Double"},
      {1110, "SS_Basic_Double_Flush"}, {2000, "SS_Condensed"},     {2100, "SS_Condensed_Double"},
      {3000, "SS_Widescreen"},      {3010, "SS_Widescreen_Flush"},  {3100, "SS_Widescreen_Double"},
      {3110, "SS_Widescreen_Double_Flush"}, {3200, "SS_Carousel"}, {3210, "SS_Carousel_Flush"},
      {3300, "SS_Description"},     {4000, "SS_MultipleItems"},     {5000, "SS_Video"},
      {5001, "SS_Short_Videos"},    {5010, "SS_Video_Landscape"},   {5011, "Video_Station"},
      {4242, "SS_Basic"},           {0, "SS_Basic"},
  };
  for (const auto& [type, id] : table) {
    EXPECT_EQ(SideScroller_n::reuseIdFor(type), id) << type;
    // The meta form is the plain id with a suffix, so rows with and without meta lines don't share
    // a reuse queue.
    EXPECT_EQ(SideScroller_n::reuseIdFor(type, true), std::string(id) + "_Meta") << type;
  }
  EXPECT_EQ(SideScroller_n::reuseIdFor(3100, true), "SS_Widescreen_Double_Meta");
}

TEST_F(SideScrollerTest, TileGeometryPerTypeWithTheTablesMargins) {
  // Flush types use the table's margin as inset and half of it as spacing: 1010 at 375 gives 16
  // and 8, 1110 at 414 gives 20 and 10. The others keep an inset of 27 at either width. The
  // carousels, 3200 and 3210, are the paged ones.
  struct Case {
    SectionType type;
    platform::CGFloat width;
    platform::CGFloat lineSpacing;
    platform::CGFloat left;  // section inset; the right one mirrors it
    bool paged;
  };
  // The kit's table margins: 16 points below a 414-point width, 20 from 414 on.
  const Case cases[] = {
      {1000, 375, 20, 27, false}, {1100, 414, 20, 27, false}, {1010, 375, 8, 16, false},
      {1110, 414, 10, 20, false}, {2000, 375, 3, 27, false},  {2100, 414, 3, 27, false},
      {3000, 375, 20, 27, false}, {3110, 414, 10, 20, false}, {3200, 375, 20, 27, true},
      {3210, 414, 10, 20, true},  {3300, 375, 20, 27, false}, {4000, 375, 0, 27, false},
      {5000, 414, 3, 27, false},  {4242, 375, 0, 27, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.width);
    auto strip = rowOf(c.type, c.width);
    const auto& layout = *strip->CVLayout();
    EXPECT_EQ(layout.minimumLineSpacing(), c.lineSpacing);
    // The 15 points at the bottom are the same for each type; the tile heights in the next test
    // subtract them.
    EXPECT_EQ(layout.sectionInset(), (platform::EdgeInsets{0, c.left, 15, c.left}));
    EXPECT_EQ(layout.isPaged, c.paged);
    EXPECT_EQ(layout.scrollDirection(), platform::CollectionViewScrollDirection::Horizontal);
    // The size is held by the layout, the strip and the collection view. They must agree, or the
    // tiles are laid out at one size and reported at another.
    EXPECT_EQ(layout.itemSize(), strip->getItemSize());
    EXPECT_EQ(strip->collectionView()->itemSize(), strip->getItemSize());
    EXPECT_EQ(strip->collectionView()->sectionInset(), layout.sectionInset());
    // The multiple-items row sets its tiles directly against each other; the others, even the
    // unknown type, keep 16.
    EXPECT_EQ(layout.minimumInteritemSpacing(), c.type == SC::SSMultipleItems ? 0 : 16);
  }
}

TEST_F(SideScrollerTest, TileSizesFromTheRowHeight) {
  // Single rows: R less the insets and half a point; double rows: two tiles and a 17-point gap.
  for (const SectionType type : {SC::SSBasic, SC::SSBasicDouble, SC::SSCondensedDouble, SC::SSWidescreenDoubleFlush}) {
    auto strip = rowOf(type, 375);
    const double r = rowHeight(table.get(), type);
    // The 32 is the 15-point bottom inset plus the 17-point gap, and 15.5 is the inset plus half a
    // point. An R of 210 gives 89 for each tile of a double row and 194.5 for a single one.
    const double expected = SectionClass::isDouble(type) ? (r - 32) / 2 : r - 15.5;
    EXPECT_FLOAT_EQ(strip->getItemSize().height, static_cast<float>(expected)) << type;
  }
  // A condensed double row whose R is 210 has tiles 89 high: R from the row height at 375.
  auto condensedDouble = rowOf(SC::SSCondensedDouble, 375);
  const double r = rowHeight(table.get(), SC::SSCondensedDouble);
  EXPECT_FLOAT_EQ(condensedDouble->getItemSize().height, static_cast<float>((r - 32) / 2));
  EXPECT_EQ(condensedDouble->getItemSize().width, Layout::scrollerCondensedItemWidth(table.get(), false));

  // The multiple-items row: two condensed widths and 6, one list tile and its margin high.
  auto multi = rowOf(SC::SSMultipleItems, 375);
  // With condensed tiles 150 wide the item would be 2 * 150 + 6 = 306 wide. The height is fixed
  // and does not follow R.
  EXPECT_EQ(multi->getItemSize(),
            (platform::Size{static_cast<platform::CGFloat>(2 * Layout::scrollerCondensedItemWidth(table.get(), false) + 6),
                            56}));
  auto carousel = rowOf(SC::SSCarouselFlush, 414);
  // Carousel tiles take their height from the carousel's own geometry, less the same 15.5 as other
  // single rows.
  EXPECT_EQ(carousel->getItemSize(),
            (platform::Size{static_cast<platform::CGFloat>(Layout::scrollerCarouselItemWidth(table.get(), true)),
                            static_cast<platform::CGFloat>(Layout::scrollerCarouselHeightFor(table.get(), true) - 15.5)}));
  auto unknown = rowOf(4242, 375);
  // An unknown type borrows the basic row's reuse id but not its tile size.
  EXPECT_EQ(unknown->getItemSize(), platform::Size::zero());
}

TEST_F(SideScrollerTest, TheStripsCollectionView) {
  auto strip = rowOf(SC::SSCarousel, 375);
  const auto& cv = *strip->collectionView();
  // The fast rate makes a strip come to rest soon after the finger lifts.
  EXPECT_EQ(cv.decelerationRate, platform::kScrollViewDecelerationRateFast);
  EXPECT_FALSE(cv.showsHorizontalScrollIndicator);
  // A strip moves sideways, so it leaves the scroll-to-top gesture to the table around it.
  EXPECT_FALSE(cv.scrollsToTop);
  // Without clipping, tiles can draw beyond the strip's bounds.
  EXPECT_FALSE(cv.clipsToBounds());
  EXPECT_EQ(cv.superview(), strip->contentView());
  EXPECT_EQ(strip->scrollerCollectionView(), strip->collectionView());
  EXPECT_NE(dynamic_cast<const SideScrollerCollection*>(&cv), nullptr);
  strip->setFrame({0, 0, 375, 220});
  strip->layoutIfNeeded();
  // The strip fills the content view, so it follows the row's size in each layout pass.
  EXPECT_EQ(cv.frame(), strip->contentView()->bounds());

  // Detail pages line the insets up with the table's margins.
  useScreenWidth(414);
  table->setFrame({0, 120, 414, 600});
  // The carousel was built with an inset of 27 at a width of 375. Now it takes the table's 20,
  // while the bottom inset stays at 15.
  strip->alignInsetsToTable(*table);
  EXPECT_EQ(strip->CVLayout()->sectionInset(), (platform::EdgeInsets{0, 20, 15, 20}));
  // The inset is held twice, and both copies have to change together.
  EXPECT_EQ(strip->collectionView()->sectionInset(), strip->CVLayout()->sectionInset());
}

TEST_F(SideScrollerTest, PagingLayoutSnapsPageByPage) {
  auto layout = SideScrollerCVFLayout::create();
  layout->setScrollDirection(platform::CollectionViewScrollDirection::Horizontal);
  layout->setItemSize({300, 150});
  layout->setMinimumLineSpacing(20);
  auto cv = SideScrollerCV::create({0, 0, 375, 170}, layout);
  // A page is one tile and the gap after it: 300 + 20.
  EXPECT_DOUBLE_EQ(layout->pageWidth(), 320);
  // A flick faster than this moves on to the next page in its direction; a slower one settles on
  // the nearest page.
  EXPECT_DOUBLE_EQ(layout->flickVelocity(), 0.39);

  struct Case {
    platform::CGFloat offset;
    platform::CGFloat vx;
    platform::CGFloat target;
  };
  // Offset 400 is page 1.25: a flick of 0.5 goes up to page 2 (640), one of -0.5 down to page 1
  // (320), and 0.2 is too slow and rounds to 320. Offset 560 is page 1.75, where the flick back
  // still wins over the nearer page. Exactly halfway, at 480, rounds up.
  const Case cases[] = {
      {400, 0.5f, 640}, {400, 0.2f, 320}, {400, -0.5f, 320}, {560, 0.5f, 640},
      {560, -0.5f, 320}, {480, 0, 640}, {0, 0.1f, 0},
  };
  layout->isPaged = true;
  for (const auto& c : cases) {
    cv->setContentOffset({c.offset, 0});
    // The proposed x is 123 points off on purpose: the page is worked out from the current offset.
    // The proposed y passes through unchanged.
    const auto target = layout->targetContentOffset({c.offset + 123, 7}, {c.vx, 0});
    EXPECT_EQ(target, (platform::Point{c.target, 7})) << c.offset << " at " << c.vx;
  }
  layout->isPaged = false;
  cv->setContentOffset({400, 0});
  // With paging off the proposed point comes back as it is, even at a speed above the flick
  // threshold.
  EXPECT_EQ(layout->targetContentOffset({777, 0}, {0.9f, 0}), (platform::Point{777, 0}));
}

TEST_F(SideScrollerTest, ACarouselRowPagesWhenDragged) {
  Value carousel = scrollerSection(SC::SSCarousel, 6, "spotlight");
  show(Value::array({carousel}));
  auto strip = row(0)->collectionView();
  const double page = row(0)->CVLayout()->pageWidth();
  // Starts exactly on page 1, so the drag's end can be counted in pages.
  strip->setContentOffset({static_cast<platform::CGFloat>(page), 0});
  // The drag ends at 1.3 pages, which by itself would round back to page 1. The speed of 0.5 is
  // above the 0.39 threshold and carries the strip on to page 2.
  const auto rest = strip->drag({-static_cast<platform::CGFloat>(page) * 0.3f, 0}, {0.5f, 0});
  EXPECT_FLOAT_EQ(rest.x, static_cast<float>(2 * page));
  EXPECT_FLOAT_EQ(strip->contentOffset().x, static_cast<float>(2 * page));
}

// ---------------------------------------------------------------- feature headers

Value withFeature(Value section, const std::string& type = "album") {
  // The section came in by value, so the caller's own copy stays without a feature. The type given
  // is the featured item's, not the section's.
  section["feature"] = tileItem("feat", type, "Featured Pick", "Lina Moor");
  return section;
}

TEST_F(SideScrollerTest, FeatureHeaderChoiceAndSizes) {
  struct Case {
    SectionType type;
    const char* viewClass;  // "" for none
  };
  // Each section here has a feature, so the row's type alone decides: basic and plain widescreen
  // rows show none, and both double widescreen rows share one class.
  const Case cases[] = {
      {SC::SSVideo, "SideScrollerVideoFeature"},
      {SC::SSCondensed, "SideScrollerWidescreenFeature"},
      {SC::SSWidescreenDouble, "SideScrollerDoubleFeature"},
      {SC::SSWidescreenDoubleFlush, "SideScrollerDoubleFeature"},
      {SC::SSBasic, ""},
      {SC::SSWidescreen, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    show(Value::array({withFeature(scrollerSection(c.type, 3, "f" + std::to_string(c.type)))}));
    auto strip = row(0);
    ASSERT_TRUE(strip);
    auto header = strip->collectionView()->supplementaryView(platform::kCollectionElementKindSectionHeader,
                                                             platform::IndexPath::forItem(0, 0));
    // The size and the view are asked for separately and must agree: no header goes with a zero
    // size.
    const platform::Size size = SideScroller_n::getHeightForFeatureIn(table.get(), feed->section(0));
    if (std::string(c.viewClass).empty()) {
      EXPECT_EQ(header, nullptr);
      EXPECT_EQ(size, platform::Size::zero());
      continue;
    }
    ASSERT_TRUE(header);
    EXPECT_STREQ(header->className(), c.viewClass);
    // A sideways flow gives the header its width; its height is the strip's.
    EXPECT_EQ(header->frame().width(), size.width);
    EXPECT_EQ(header->frame().height(), strip->collectionView()->bounds().height());
    EXPECT_GT(size.height, 0);
  }
  // The same row type without and with a feature: the first gets no header even though its type
  // could show one.
  show(Value::array({scrollerSection(SC::SSCondensed, 3, "nofeature"),
                     withFeature(scrollerSection(SC::SSCondensed, 3, "wide"))}));
  EXPECT_EQ(row(0)->collectionView()->supplementaryView(platform::kCollectionElementKindSectionHeader,
                                                        platform::IndexPath::forItem(0, 0)),
            nullptr);
  // A null section is accepted and counts as having no feature.
  EXPECT_EQ(SideScroller_n::getHeightForFeatureIn(table.get(), Value()), platform::Size::zero());

  // The condensed row's 16:9 header: its artwork as tall as the condensed tiles are wide.
  auto wide = std::dynamic_pointer_cast<SideScrollerWidescreenFeature>(row(1)->collectionView()->supplementaryView(
      platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(wide);
  wide->layoutIfNeeded();
  // The height goes through the aspect ratio, so the comparison allows a small rounding error.
  EXPECT_NEAR(wide->image()->frame().height(), row(1)->getItemSize().width, 0.01);
  EXPECT_EQ(wide->contentView()->frame().origin.x, 27);
}

TEST_F(SideScrollerTest, VideoFeatureAvatarsAndCount) {
  struct Case {
    int items;
    size_t avatars;
    const char* plus;
  };
  // Four avatars at most, with the rest as a count: 7 items show 4 and "+3". Exactly 4 leave
  // nothing over, so the label stays empty instead of reading "+0".
  for (const Case c : {Case{7, 4, "+3"}, Case{4, 4, ""}, Case{1, 1, ""}}) {
    SCOPED_TRACE(c.items);
    Value section = withFeature(scrollerSection(SC::SSVideo, c.items, "vids"), "video");
    section["featured_text"] = "Fresh clips this week";
    show(Value::array({section}));
    auto video = std::dynamic_pointer_cast<SideScrollerVideoFeature>(row(0)->collectionView()->supplementaryView(
        platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(video);
    ASSERT_TRUE(video->imageGroup());
    EXPECT_EQ(video->imageGroup()->subviews().size(), c.avatars);
    EXPECT_EQ(video->plusLabel()->text(), c.plus);
    EXPECT_EQ(video->label()->text(), "Fresh clips this week");
    // The avatars are centred on the artwork.
    const auto group = video->imageGroup()->frame();
    EXPECT_FLOAT_EQ(group.origin.x + group.width() / 2, video->image()->frame().width() / 2);
    // An avatar's side is a fifth of the artwork's width, rounded down: artwork 203 wide gives 40.
    const platform::CGFloat d = std::floor(static_cast<float>(video->image()->frame().width()) / 5);
    EXPECT_EQ(video->imageGroup()->subviews().front()->frame().size, (platform::Size{d, d}));
  }
}

TEST_F(SideScrollerTest, WidescreenFeatureOfAChannelAndOfAnAlbum) {
  Value channelItem = tileItem("ch1", "channel", "Night Shift");
  // The badge's text comes from the featured item, not from the section.
  channelItem["badge"] = "New";
  Value channel = scrollerSection(SC::SSCondensed, 3, "chan");
  channel["feature"] = channelItem;
  Value album = withFeature(scrollerSection(SC::SSCondensed, 3, "alb"), "album");
  show(Value::array({channel, album}));

  auto channelView = std::dynamic_pointer_cast<SideScrollerWidescreenFeature>(row(0)->collectionView()->supplementaryView(
      platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(channelView);
  ASSERT_TRUE(channelView->badge());
  ASSERT_TRUE(channelView->topLabel());
  EXPECT_FALSE(channelView->topLabel()->isHidden());
  // For a channel the item's title is shown in the top label.
  EXPECT_EQ(channelView->topLabel()->text(), "Night Shift");
  EXPECT_FALSE(channelView->badge()->isHidden());
  EXPECT_EQ(channelView->badge()->label()->text(), "New");
  const auto art = channelView->image()->bounds();
  const auto badge = channelView->badge()->frame();
  // The badge ends 10 points above the artwork's lower edge and is centred across it.
  EXPECT_FLOAT_EQ(badge.maxY(), art.height() - 10);
  EXPECT_FLOAT_EQ(badge.origin.x + badge.width() / 2, art.width() / 2);

  auto albumView = std::dynamic_pointer_cast<SideScrollerWidescreenFeature>(row(1)->collectionView()->supplementaryView(
      platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(albumView);
  // Neither section has a featured_text, so the label is built from the item's type.
  EXPECT_EQ(albumView->label()->attributedText().string(), "More from Album");
  // The top label may not have been created yet; for an album it is enough that none is visible.
  EXPECT_TRUE(!albumView->topLabel() || albumView->topLabel()->isHidden());
  const auto inset = albumView->label()->textContainerInset;
  // Equal space above and below centres the text in the label.
  EXPECT_EQ(inset.top, inset.bottom);
  EXPECT_GT(inset.top, 0) << "centred vertically";

  // Reuse hides what a channel showed.
  channelView->prepareForReuse();
  EXPECT_TRUE(channelView->topLabel()->isHidden());
  EXPECT_TRUE(channelView->badge()->isHidden());
  EXPECT_EQ(channelView->badge()->label()->text(), Characters::tripleMiddot());
}

TEST_F(SideScrollerTest, DoubleFeatureShowsTitleAndDescriptionWithTheDividerBetween) {
  Value section = withFeature(scrollerSection(SC::SSWidescreenDouble, 4, "dbl"));
  section["featured_text"] = "Picked for the weekend";
  show(Value::array({section}));
  auto feature = std::dynamic_pointer_cast<SideScrollerDoubleFeature>(row(0)->collectionView()->supplementaryView(
      platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(feature);
  // Title and description are one text with a line break between them, so the divider has to be
  // placed by measuring the title.
  EXPECT_EQ(feature->label()->attributedText().string(), "Featured Pick\nPicked for the weekend");
  EXPECT_EQ(feature->currentTitle(), "Featured Pick");
  // Measured at the label's own width, since a long title can wrap and push the divider down.
  const float title = Util_n::multilineAttributedStringHeight(
      platform::AttributedString("Featured Pick", feature->getTitleAttributes()),
      static_cast<float>(feature->label()->frame().width()));
  // Half the label's top margin plus the title's height, rounded up: a margin of 10 and a title of
  // 18.2 give 23.2, so the divider sits at 24.
  EXPECT_EQ(feature->divider()->frame().origin.y,
            std::ceil(static_cast<float>(Layout::heightFor(LayoutSize::FeatureLabelTopMargin)) * 0.5f + title));
  // The divider's middle lies on the label's: in a label 200 wide it starts at 89.5.
  EXPECT_FLOAT_EQ(feature->divider()->frame().origin.x + 10.5f, feature->label()->frame().width() / 2);
  // This test sets no trackingDict, so both parts were filled in while the header was being set
  // up.
  EXPECT_EQ(feature->trackingDict.contains("bot_src"), true);
  EXPECT_EQ(feature->trackingDict.contains("top_src"), true);
}

TEST_F(SideScrollerTest, FeatureTapRecordsTheClickSetsTheTopSourceAndOpensTheItem) {
  Value section = withFeature(scrollerSection(SC::SSCondensed, 3, "tapme"));
  // With this link the tap opens a view-more page instead of the album itself.
  section["feature"]["view_more"] = Value{{"source", "content.getMore"}};
  show(Value::array({section}));
  auto feature = std::dynamic_pointer_cast<SideScrollerFeature>(row(0)->collectionView()->supplementaryView(
      platform::kCollectionElementKindSectionHeader, platform::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(feature);
  // Replaces the header's own tracking with known values, so the checks on the event and on the
  // screen's source can be exact.
  feature->trackingDict = Value{{"top_src", {{"sec_id", "tapme"}}},
                                {"bot_src", {{"sec_id", "tapme"}, {"stream_id", "feat"}, {"stream_type", "album"}}}};
  // Starts empty, so what it holds after the tap was put there by the tap.
  screen->topSrcData = Value::object();
  test::tap(*window, centreOf(*feature->image()));
  world().runUntilIdle();

  ASSERT_EQ(pages->opened.size(), 1u);
  EXPECT_EQ(pages->opened[0].mediaType, MediaTypes::ViewMore);
  // The page gets the featured item as its data, title included.
  EXPECT_EQ(pages->opened[0].data["title"], "Featured Pick");
  // Just the top_src part moves to the screen; bot_src belongs to the click.
  EXPECT_EQ(screen->topSrcData, (Value{{"top_src", {{"sec_id", "tapme"}}}}));
  const auto clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NE(clicks[0].find("tapme"), std::string::npos) << clicks[0];
  EXPECT_EQ(clicks[0].find("stream_id"), std::string::npos) << "streaming keys stripped: " << clicks[0];

  // A long press opens the options sheet instead of the item.
  test::longPress(*window, centreOf(*feature->image()), std::chrono::milliseconds(600));
  world().runUntilIdle();
  // Still one page: the long press must not count as a tap when the finger lifts.
  EXPECT_EQ(pages->opened.size(), 1u);
  EXPECT_EQ(eventsNamed(tile_options::kLongPressEvent).size(), 1u);
  // The sheet also has to be closed before the next tap, because it lies over the header.
  EXPECT_EQ(closeOptionsSheet(), "feat");

  // An item without a view-more link opens by its own type.
  feature->setData(tileItem("plain", "playlist", "Plain"));
  test::tap(*window, centreOf(*feature->image()));
  world().runUntilIdle();
  ASSERT_EQ(pages->opened.size(), 2u);
  EXPECT_EQ(pages->opened[1].mediaType, MediaTypes::Playlist);
}

// ---------------------------------------------------------------- more footer

TEST_F(SideScrollerTest, MoreFooterChoiceSizesAndTap) {
  struct Case {
    SectionType type;
    const char* reuseId;  // "" for none
  };
  // Two footer styles serve the scroller types: basic rows share the double row's, while condensed
  // and plain widescreen rows, flush or not, use the other. A type that is no scroller gets none,
  // even with a link in its section.
  const Case cases[] = {
      {SC::SSWidescreenDouble, "GC_Double_More"},
      {SC::SSBasic, "GC_Double_More"},
      {SC::SSCondensed, "GC_Condensed_Widescreen_More"},
      {SC::SSWidescreen, "GC_Condensed_Widescreen_More"},
      {SC::SSWidescreenFlush, "GC_Condensed_Widescreen_More"},
      {SC::CellsStandard, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Value section = scrollerSection(c.type, 3, "m" + std::to_string(c.type));
    section["view_more"] = Value{{"source", "content.getMore"}, {"type", "album"}};
    show(Value::array({section}));
    const platform::Size size = SideScroller_n::getHeightForMoreIn(table.get(), section);
    if (std::string(c.reuseId).empty()) {
      EXPECT_EQ(size, platform::Size::zero());
      // The class method is asked directly with a bare strip, which shows that it returns null by
      // itself and not because the table skipped the footer.
      auto cv = SideScrollerCV::create({0, 0, 375, 200}, SideScrollerCVFLayout::create());
      EXPECT_EQ(SideScroller_n::getMoreCellFor(*cv, platform::IndexPath::forItem(0, 0), section), nullptr);
      continue;
    }
    auto strip = row(0)->collectionView();
    // The footer lies after the last tile, so the strip goes to its far end first: content 900
    // wide in a strip of 375 gives an offset of 525.
    strip->setContentOffset({strip->contentSize().width - strip->bounds().width(), 0});
    // The scroll needs a layout pass before the footer view exists.
    strip->layoutIfNeeded();
    auto footer = std::dynamic_pointer_cast<SideScrollerMore>(
        strip->supplementaryView(platform::kCollectionElementKindSectionFooter, platform::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->reuseIdentifier(), c.reuseId);
    EXPECT_EQ(footer->frame().width(), size.width);
    EXPECT_GT(size.height, 0);
    // In the footer's data view_more is a plain true, while the section holds a dictionary there.
    EXPECT_EQ(footer->data["view_more"], true);
    EXPECT_EQ(footer->imageView->tintColor(), Styles_n::highlightColor());

    // The footer's tap opens the view-more page.
    test::tap(*window, centreOf(*footer));
    world().runUntilIdle();
    ASSERT_FALSE(pages->opened.empty());
    // The list keeps the pages of earlier rounds, so the last entry is this round's.
    EXPECT_EQ(pages->opened.back().mediaType, MediaTypes::ViewMore);
    // The link's own dictionary becomes the page's data.
    EXPECT_EQ(pages->opened.back().data["source"], "content.getMore");
    EXPECT_FALSE(pages->opened.back().withImage);
  }
  // A section without a link has no footer.
  EXPECT_EQ(SideScroller_n::getHeightForMoreIn(table.get(), scrollerSection(SC::SSBasic, 2)), platform::Size::zero());
}

TEST_F(SideScrollerTest, MoreFooterWithoutDataOpensNothing) {
  // Loaded straight from the nib, so no section has given it any data.
  auto footer = platform::NibRegistry::shared().load<SideScrollerMore>(SideScrollerMore::kNibName);
  ASSERT_TRUE(footer);
  footer->setFrame({0, 0, 100, 150});
  screen->view()->addSubview(footer);
  // Moved down after being added, so that the tap lands on the footer in the screen's body.
  footer->setFrame({0, 200, 100, 150});
  test::tap(*window, centreOf(*footer));
  world().runUntilIdle();
  EXPECT_TRUE(pages->opened.empty());
  EXPECT_EQ(footer->backgroundColor(), Styles_n::bgColor());
}

TEST_F(SideScrollerTest, MoreFooterOpensOnlyADictionaryOnACurrentScreen) {
  auto footer = platform::NibRegistry::shared().load<SideScrollerMore>(SideScrollerMore::kNibName);
  ASSERT_TRUE(footer);
  // A bare recognizer is enough to call the handler without sending touches.
  platform::TapGestureRecognizer tap;
  // Data that is no dictionary opens nothing.
  for (const Value& data : {Value::array({Value{{"source", "content.getMore"}}}), Value("content.getMore")}) {
    footer->data = data;
    footer->handleClick(tap);
  }
  EXPECT_TRUE(pages->opened.empty());
  // No current screen (none recorded, none on show in the window): nothing either.
  footer->data = Value{{"source", "content.getMore"}, {"type", "album"}};
  // Kept so that the same screen can be put back below.
  const auto nc = app->nc;
  app->nc = nullptr;
  // Both ways to a current screen have to go: the recorded navigation controller and the one the
  // window shows.
  window->setRootViewController(platform::ViewController::create());
  world().runUntilIdle();
  footer->handleClick(tap);
  world().runUntilIdle();
  // The data is now a valid link, so the screen is what stops the click.
  EXPECT_TRUE(pages->opened.empty());
  app->nc = nc;
  window->setRootViewController(nc);
  world().runUntilIdle();
  // The same footer with unchanged data opens its page once a screen is back.
  footer->handleClick(tap);
  world().runUntilIdle();
  // Exactly one page: the refused clicks were dropped, not kept for later.
  ASSERT_EQ(pages->opened.size(), 1u);
  EXPECT_EQ(pages->opened.back().mediaType, 2300);
  EXPECT_EQ(pages->opened.back().data["type"], "album");
}

TEST_F(SideScrollerTest, MoreFooterRepaintsOnTheModeSwitch) {
  auto footer = platform::NibRegistry::shared().load<SideScrollerMore>(SideScrollerMore::kNibName);
  ASSERT_TRUE(footer);
  // Taken before the switch, to prove below that the colour really changed.
  const Color light = Styles_n::bgColor();
  Styles_n::toggleUIMode();
  // The footer hears of the switch while the world runs, so its colours are checked after that.
  world().runUntilIdle();
  // Without a real change of colour, the checks that follow would pass even if nothing were
  // repainted.
  ASSERT_NE(Styles_n::bgColor(), light);
  EXPECT_EQ(footer->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(footer->contentView()->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(footer->view->backgroundColor(), Styles_n::bgColor());
  // Reads the tint set on the image view itself, not one inherited from a parent.
  EXPECT_EQ(footer->imageView->ownTintColor(), Styles_n::highlightColor());
}

// ---------------------------------------------------------------- inside the screen's table

TEST_F(SideScrollerTest, ScrollToTopRewindsTheStrips) {
  show(Value::array({scrollerSection(SC::SSBasic, 8, "one"), scrollerSection(SC::SSCondensed, 8, "two")}));
  // Tells the screen which scroll view its scroll to top acts on.
  screen->childScrollView = table;
  // The strips start at different offsets, neither of them 0, so each has to be rewound by the
  // call.
  row(0)->collectionView()->setContentOffset({200, 0});
  row(1)->collectionView()->setContentOffset({90, 0});
  screen->scrollToTop();
  // A second is enough for the animated scroll to run to its end.
  world().advance(std::chrono::seconds(1));
  world().runUntilIdle();
  EXPECT_EQ(row(0)->collectionView()->contentOffset().x, 0);
  EXPECT_EQ(row(1)->collectionView()->contentOffset().x, 0);
}

TEST_F(SideScrollerTest, SidewaysDragsMoveTheStripAndVerticalDragsTheTable) {
  Value sections = Value::array();
  // Five rows make the content taller than the 680-point table, so that a vertical drag has
  // somewhere to go.
  for (int i = 0; i < 5; ++i) sections.push_back(scrollerSection(SC::SSBasic, 8, "r" + std::to_string(i)));
  show(sections);
  auto strip = row(0)->collectionView();
  const auto start = centreOf(*tile(0, 1));
  // The finger moves 120 points to the left, so the strip's offset grows while the table stays at
  // 0.
  test::pan(*window, start, {start.x - 120, start.y}, 0.3);
  world().runUntilIdle();
  EXPECT_GT(strip->contentOffset().x, 0);
  EXPECT_EQ(table->contentOffset().y, 0);
  // The strip settles on its tile (a finger landing on it while it glides would catch it).
  world().advance(1);

  // Read after the strip has settled, so a later change could come only from the vertical drag.
  const auto stripOffset = strip->contentOffset().x;
  // The strip has moved, so the tile's place in the window is looked up again.
  const auto again = centreOf(*tile(0, 1));
  // Starts on a tile as before but moves up by 150: the direction, not the starting point, decides
  // which view scrolls.
  test::pan(*window, again, {again.x, again.y - 150}, 0.3);
  world().runUntilIdle();
  EXPECT_GT(table->contentOffset().y, 0);
  EXPECT_EQ(strip->contentOffset().x, stripOffset);
}

}  // namespace
}  // namespace melvo::test
