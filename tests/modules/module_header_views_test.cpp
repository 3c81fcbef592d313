// The module header view (texts, capitals and spacing, margins, mode switch), the table loader
// footer, and the tag strip (geometry, drawing, focus moves and what the delegate hears).
#include <gtest/gtest.h>

#include "cells_fixture.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "modules/grid_cells.h"
#include "modules/module_header_views.h"
#include "modules/paginated_feed.h"
#include "platform/device/device_info.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/stack_view.h"

namespace melvo::test {
namespace {

namespace pf = platform;

// Loads or builds the header, the loader footer and the tag strip as views, feeds them data or
// taps, and compares what they then show. The header tests share one loading helper, while the tag
// tests share a strip of three tags laid out in a host 375 points wide, with a delegate that
// records what it hears. Selection is kept in the Tag objects and rewritten from the strip's focus
// when the pills are drawn, so layout has to run before tags or pills are read. Expected colours
// are read from Styles_n at the moment of the check, which lets the same comparisons serve after a
// mode switch.
class HeaderViewsTest : public CellsTest {
 protected:
  // An unconnected outlet is reported here but does not stop the test, since a fatal googletest
  // assertion cannot be used in a function that returns a value.
  std::shared_ptr<ModuleHeaderView> header() {
    auto view = load<ModuleHeaderView>(ModuleHeaderView::kNibName);
    EXPECT_TRUE(view && view->titleLabel && view->subTitleLabel && view->stackView && view->topMargin);
    return view;
  }
};

TEST_F(HeaderViewsTest, HeaderShowsTitleAndSpacedCapitalSubtitle) {
  auto view = header();
  EXPECT_EQ(*view->titleLabel->font(), *Font_n::headerTitle());
  EXPECT_EQ(view->stackView->customSpacingAfterView(view->titleLabel), 2);
  // The title's HTML entity is decoded, so "&amp;" comes out as "&", and the subtitle is put in
  // capitals: "fresh picks" becomes "FRESH PICKS".
  view->setData(Value{{"title", "New &amp; Hot"}, {"subtitle", "fresh picks"}});
  ASSERT_TRUE(view->header);
  EXPECT_EQ(view->titleLabel->text(), "New & Hot");
  EXPECT_FALSE(view->titleLabel->isHidden());
  EXPECT_FALSE(view->subTitleLabel->isHidden());
  const auto subtitle = view->subTitleLabel->attributedText();
  EXPECT_EQ(subtitle.string(), "FRESH PICKS");
  const auto attributes = subtitle.attributesAt(0);
  EXPECT_EQ(attributes.kern, ModuleHeaderView::kSubtitleKern);
  ASSERT_TRUE(attributes.font);
  EXPECT_EQ(*attributes.font, *Font_n::headerSubtitle());
  EXPECT_EQ(attributes.foregroundColor, Styles_n::headerSubtitleColor());
  EXPECT_EQ(attributes.backgroundColor, Styles_n::bgColor());
  // A single run means that the attributes read at index 0 hold for the whole subtitle, not just
  // its first letter.
  EXPECT_EQ(subtitle.runs().size(), 1u);

  view->setData(Value{{"title", "Only a title"}, {"subtitle", ""}});
  EXPECT_TRUE(view->subTitleLabel->isHidden());
  // The subtitle label was hidden by the data before, so this call also proves that a label comes
  // back once it has text again.
  view->setData(Value{{"title", ""}, {"subtitle", "only a subtitle"}});
  EXPECT_TRUE(view->titleLabel->isHidden());
  EXPECT_FALSE(view->subTitleLabel->isHidden());
}

TEST_F(HeaderViewsTest, HeaderKeepsItsTextsForNoHeaderOrNoDictionary) {
  auto view = header();
  view->setData(Value{{"title", "Kept"}, {"subtitle", "kept"}});
  // Kept so that the header after the array can be compared with this one: the wrong kind of data
  // must neither clear nor replace it.
  const auto kept = view->header;
  view->setData(Value::array({1, 2}));
  EXPECT_EQ(view->header, kept) << "not a dictionary: nothing happens";
  view->setData(Value{{"noHeader", true}, {"title", "Other"}});
  EXPECT_EQ(view->header, nullptr);
  EXPECT_EQ(view->titleLabel->text(), "Kept");
  EXPECT_EQ(view->subTitleLabel->text(), "KEPT") << "refresh changes nothing without a header";
  // The two paths differ here: setData without a header leaves the old texts standing, while a
  // mode switch rebuilds the subtitle from the header and, finding none, empties it.
  switchMode();
  EXPECT_EQ(view->subTitleLabel->text(), "") << "without a header the subtitle's text goes";
}

TEST_F(HeaderViewsTest, HeaderMarginsAndInsets) {
  auto view = header();
  view->setFrame({0, 0, 375, 80});
  view->layoutIfNeeded();
  // Read once and used for both halves of the test, so the second half also relies on new insets
  // leaving the content's own size alone.
  const pf::Rect content = view->xibContentView->bounds();
  pf::Rect stack = view->stackView->frame();
  EXPECT_FLOAT_EQ(stack.origin.x, 27);
  EXPECT_FLOAT_EQ(stack.origin.y, 17);
  EXPECT_FLOAT_EQ(content.width() - stack.maxX(), 27);
  EXPECT_FLOAT_EQ(content.height() - stack.maxY(), 17);

  // The insets run top, left, bottom, right. Four different values make a swapped side show up: y
  // must be 4, x 10, the gap below 6 and the gap on the right 12.
  view->updateInsets({4, 10, 6, 12});
  view->layoutIfNeeded();
  stack = view->stackView->frame();
  EXPECT_FLOAT_EQ(stack.origin.x, 10);
  EXPECT_FLOAT_EQ(stack.origin.y, 4);
  EXPECT_FLOAT_EQ(content.width() - stack.maxX(), 12);
  EXPECT_FLOAT_EQ(content.height() - stack.maxY(), 6);
}

TEST_F(HeaderViewsTest, ModeSwitchRepaintsHeaderAndRebuildsSubtitle) {
  auto view = header();
  view->setData(Value{{"title", "T"}, {"subtitle", "s"}});
  switchMode();
  EXPECT_EQ(*view->xibContentView->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(*view->titleLabel->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(view->titleLabel->textColor(), Styles_n::headerTitleColor());
  // The subtitle's colours sit inside its attributed text, so setting the label's own colours
  // would not be enough; the text has to be built again, still in capitals.
  const auto attributes = view->subTitleLabel->attributedText().attributesAt(0);
  EXPECT_EQ(attributes.foregroundColor, Styles_n::headerSubtitleColor());
  EXPECT_EQ(attributes.backgroundColor, Styles_n::bgColor());
  EXPECT_EQ(view->subTitleLabel->text(), "S");
}

TEST_F(HeaderViewsTest, LoaderFooterSpinsInTheFillColourOnClear) {
  auto footer = pf::View::make<TableViewLoaderFooter>(pf::Rect{0, 0, 320, 40});
  ASSERT_TRUE(footer->loader);
  EXPECT_EQ(footer->contentView()->frame(), (pf::Rect{0, 0, 320, 40}));
  EXPECT_EQ(footer->loader->color(), Styles_n::fillColor());
  EXPECT_EQ(*footer->backgroundColor(), Color::clearColor());
  EXPECT_FALSE(footer->loader->isAnimating()) << "made in code it waits for its owner";
  // Called by hand because a footer made in code does not pass through nib loading, and this is
  // the step that starts the spinner.
  footer->awakeFromNib();
  EXPECT_TRUE(footer->loader->isAnimating());
  switchMode();
  EXPECT_EQ(footer->loader->color(), Styles_n::fillColor());
  EXPECT_EQ(*footer->backgroundColor(), Color::clearColor());
}

// ------------------------------------------------------------------------------------ tag strip

class RecordingTagsDelegate : public TagsViewProtocol {
 public:
  void focusedTagUpdated(std::size_t index, const std::shared_ptr<Tag>& tag) override {
    // Keeps the tag pointer itself, so a test can check that the delegate was handed the strip's
    // own Tag and not an equal copy.
    heard.emplace_back(index, tag);
  }
  std::vector<std::pair<std::size_t, std::shared_ptr<Tag>>> heard;
};

class TagsViewTest : public CellsTest {
 protected:
  void SetUp() override {
    CellsTest::SetUp();
    for (const char* name : {"All", "Songs", "Podcasts"}) tags.push_back(std::make_shared<Tag>(Value{{"name", name}}));
    strip = TagsView::create(tags, delegate);
    host = pf::View::create({0, 0, 375, 100});
    host->addSubview(strip);
    // Whatever height is given here, the strip is expected to end up at scrollerHeight, which the
    // geometry test checks.
    strip->setFrame({0, 0, 375, 10});
    host->layoutIfNeeded();
    strip->layoutIfNeeded();
  }
  // Gives null when the strip has no cell for the item or the cell is of another type.
  std::shared_ptr<TagsCell> pill(long item) {
    return std::dynamic_pointer_cast<TagsCell>(strip->cellForItem(pf::IndexPath::forItem(item, 0)));
  }

  std::vector<std::shared_ptr<Tag>> tags;
  std::shared_ptr<RecordingTagsDelegate> delegate = std::make_shared<RecordingTagsDelegate>();
  pf::ViewPtr host;
  std::shared_ptr<TagsView> strip;
};

TEST_F(TagsViewTest, StripAndPillGeometry) {
  EXPECT_FLOAT_EQ(strip->frame().height(), TagsView::scrollerHeight);
  EXPECT_EQ(strip->contentInset(), (pf::EdgeInsets{5, 27, 5, 27}));
  EXPECT_FALSE(strip->showsHorizontalScrollIndicator);
  auto flow = std::dynamic_pointer_cast<pf::CollectionViewFlowLayout>(strip->collectionViewLayout());
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->scrollDirection(), pf::CollectionViewScrollDirection::Horizontal);
  ASSERT_EQ(strip->numberOfItems(0), 3);
  pf::CGFloat previousEnd = 0;
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(tags[i]->name);
    const auto attributes = strip->layoutAttributesForItem(pf::IndexPath::forItem(i, 0));
    ASSERT_TRUE(attributes);
    // The pill is its name's width plus 42 of padding, so a name 60 wide would give a pill of 102.
    EXPECT_FLOAT_EQ(attributes->frame.width(), Util::stringWidth(tags[i]->name, Font_n::itemTitle()) + 42);
    EXPECT_FLOAT_EQ(attributes->frame.height(), 35);
    // The gap is measured from the end of the pill before, so the first pill has none to check.
    if (i > 0) EXPECT_GE(attributes->frame.minX() - previousEnd, 8);
    previousEnd = attributes->frame.maxX();
  }
  // At rest the first pill stands the side margin in from the strip's left edge and the top
  // margin down from its top.
  const auto first = strip->layoutAttributesForItem(pf::IndexPath::forItem(0, 0));
  ASSERT_TRUE(first);
  // The bounds origin is the scroll offset. With a left inset of 27 the strip rests at -27, so a
  // pill at content x 0 stands 0 - (-27) = 27 in from the edge.
  EXPECT_FLOAT_EQ(first->frame.minX() - strip->bounds().minX(), 27);
  EXPECT_FLOAT_EQ(first->frame.minY() - strip->bounds().minY(), 5);
}

TEST_F(TagsViewTest, FirstPillFocusedAndDrawnSelected) {
  auto first = pill(0);
  ASSERT_TRUE(first && pill(1));
  EXPECT_EQ(first->titleLabel->text(), "All");
  EXPECT_EQ(pill(2)->titleLabel->text(), "Podcasts");
  EXPECT_TRUE(tags[0]->isSelected);
  EXPECT_FALSE(tags[1]->isSelected);
  EXPECT_EQ(*first->backgroundColor(), Styles_n::highlightColor());
  EXPECT_EQ(*pill(1)->backgroundColor(), Styles_n::menuBGColor());
}

TEST_F(TagsViewTest, TapsMoveTheFocusAndTellTheDelegate) {
  ASSERT_TRUE(pill(2));
  strip->tapItem(pf::IndexPath::forItem(0, 0));
  EXPECT_TRUE(delegate->heard.empty()) << "the focused pill sends nothing";

  strip->tapItem(pf::IndexPath::forItem(2, 0));
  ASSERT_EQ(delegate->heard.size(), 1u);
  EXPECT_EQ(delegate->heard[0].first, 2u);
  EXPECT_EQ(delegate->heard[0].second, tags[2]);
  EXPECT_EQ(strip->focusedIndexPath, pf::IndexPath::forItem(2, 0));
  EXPECT_EQ(*pill(2)->backgroundColor(), Styles_n::highlightColor());
  EXPECT_EQ(*pill(0)->backgroundColor(), Styles_n::menuBGColor());

  strip->tapItem(pf::IndexPath::forItem(2, 0));
  EXPECT_EQ(delegate->heard.size(), 1u) << "the pill now focused sends nothing either";

  strip->reloadData();
  // Layout is forced so that the pills are drawn again before the tags' selection is read.
  strip->layoutIfNeeded();
  EXPECT_TRUE(tags[2]->isSelected) << "drawing rewrites the selection from the focus";
  EXPECT_FALSE(tags[0]->isSelected);

  auto gone = std::make_shared<RecordingTagsDelegate>();
  strip->tagsDelegate = gone;
  gone.reset();
  strip->tapItem(pf::IndexPath::forItem(1, 0));  // a delegate that is gone hears nothing, no crash
  // The focus has to move even when there is nobody left to tell.
  EXPECT_EQ(strip->focusedIndexPath, pf::IndexPath::forItem(1, 0));
}

// Counts the invalidations and still passes them on, so the layout keeps working as usual under
// the strip.
class CountingFlowLayout : public pf::CollectionViewFlowLayout {
 public:
  void invalidateLayout() override {
    ++invalidations;
    CollectionViewFlowLayout::invalidateLayout();
  }
  int invalidations = 0;
};

TEST_F(TagsViewTest, LayoutRedoneOnlyOnTheOneStaleSystem) {
  // The invalidations a strip made on the system gets from the queued step.
  auto queuedInvalidations = [this](const char* version) {
    world().service<pf::DeviceInfo>().setSystemVersion(version);
    auto made = TagsView::create(tags, delegate);
    auto counting = std::make_shared<CountingFlowLayout>();
    // Swapped in before the queue has run, so the queued step must reach the layout the strip has
    // by then, not the one it was created with.
    made->setCollectionViewLayout(counting);
    // Installing the layout may itself invalidate it; starting from zero leaves just what the
    // queued step adds.
    counting->invalidations = 0;
    world().runUntilIdle();
    return counting->invalidations;
  };
  // The match is exact. 12.3 shows that later releases of the same major version are left out, and
  // 14.2 that the minor number alone does not count.
  EXPECT_EQ(queuedInvalidations("12.2"), 1);
  EXPECT_EQ(queuedInvalidations("12.3"), 0);
  EXPECT_EQ(queuedInvalidations("14.2"), 0);
}

TEST_F(TagsViewTest, ModeSwitchRepaintsTheStrip) {
  switchMode();
  EXPECT_EQ(*strip->backgroundColor(), Styles_n::bgColor());
}

}  // namespace
}  // namespace melvo::test
