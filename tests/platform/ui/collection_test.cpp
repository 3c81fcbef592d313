// The collection view and the flow layout: frames of vertical grids and horizontal double
// rows, supplementary views, cells framed before configuration, visible items and reuse,
// indexPathForItem(at:), selection, checked batch updates, paging and custom layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// Counts how often a cell is recycled, which is how the scrolling test proves that cells on screen
// came from the reuse pool instead of being newly built.
class Tile : public CollectionViewCell {
 public:
  explicit Tile(const Rect& frame) : CollectionViewCell(frame) {}
  void prepareForReuse() override {
    CollectionViewCell::prepareForReuse();
    ++reuses;
  }
  int reuses = 0;
};

// Serves as both data source and delegate, so one log holds the calls of both roles in the order
// they arrived. Tests change items and sizes directly and then tell the view about it, as an app
// would change its model first.
class Grid : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // The braces make a list with one element: a single section of seven items, not seven empty
  // sections.
  std::vector<long> items{7};
  // Sizes for particular items. An item without an entry gets no answer from the delegate, and the
  // layout falls back to its itemSize.
  std::map<IndexPath, Size> sizes;
  std::vector<std::string> log;
  // Filled in the order cells are asked for, so an index here matches an item number only while
  // the view asks in item order from item 0.
  std::vector<Rect> framesAtConfiguration;
  // While false the data source returns no view, yet the layout still reserves room for headers
  // and footers, so their frames can be tested without views.
  bool supplementary = false;
  // Empty by default. An empty optional is unequal to every index path, so shouldSelectItem then
  // agrees to each item.
  std::optional<IndexPath> refuse;

  long numberOfSections(CollectionView&) override { return static_cast<long>(items.size()); }
  long numberOfItems(CollectionView&, long s) override { return items[static_cast<size_t>(s)]; }
  CollectionViewCellPtr cellForItem(CollectionView& cv, const IndexPath& p) override {
    auto cell = cv.dequeueReusableCell("tile", p);
    // The frame is read straight after dequeuing, before the cell goes back to the view, so the
    // record shows what a data source sees while it configures the cell.
    framesAtConfiguration.push_back(cell->frame());
    // Descriptions print the section first, while IndexPath::forItem takes the item first:
    // forItem(9, 0) is logged as "[0, 9]".
    log.push_back("cell " + p.description());
    return cell;
  }
  CollectionReusableViewPtr viewForSupplementaryElement(CollectionView& cv, const std::string& kind,
                                                        const IndexPath& p) override {
    if (!supplementary) return nullptr;
    return cv.dequeueReusableSupplementaryView(kind, "header", p);
  }
  // Every size question in the order asked, repeats included. Tests clear it before a change to
  // see which items that change made the layout ask about again.
  std::vector<IndexPath> askedSizes;
  std::optional<Size> sizeForItem(CollectionView&, CollectionViewLayout&, const IndexPath& p) override {
    askedSizes.push_back(p);
    auto it = sizes.find(p);
    return it == sizes.end() ? std::nullopt : std::optional<Size>(it->second);
  }
  void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath& p) override {
    log.push_back("show " + p.description());
  }
  void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath& p) override {
    log.push_back("hide " + p.description());
  }
  void willDisplaySupplementaryView(CollectionView&, CollectionReusableView&, const std::string& kind,
                                    const IndexPath& p) override {
    // Whatever is not the header kind is logged as a footer, which holds as long as the layout has
    // just these two kinds.
    log.push_back(std::string(kind == kCollectionElementKindSectionHeader ? "header " : "footer ") + p.description());
  }
  bool shouldSelectItem(CollectionView&, const IndexPath& p) override {
    // Logged before the answer is given, so a refused item still leaves a "should" entry with no
    // "didSelect" after it.
    log.push_back("should " + p.description());
    return refuse != p;
  }
  void didSelectItem(CollectionView&, const IndexPath& p) override { log.push_back("didSelect " + p.description()); }
  void didDeselectItem(CollectionView&, const IndexPath& p) override {
    log.push_back("didDeselect " + p.description());
  }
};

using CallLog = std::vector<std::string>;

class CollectionTest : public UiTest {
 protected:
  // Uses layout and grid as they are at the time of the call, so a test that needs another layout
  // or a new grid must assign it first. Item counts, sizes and spacings may also be set
  // beforehand, and then the first layout pass already sees them.
  std::shared_ptr<CollectionView> make(const Rect& frame) {
    auto cv = CollectionView::create(frame, layout);
    cv->registerClass<Tile>("tile");
    cv->registerClass<CollectionReusableView>(kCollectionElementKindSectionHeader, "header");
    // Both kinds are registered under the identifier "header" because viewForSupplementaryElement
    // dequeues with that one identifier whatever the kind.
    cv->registerClass<CollectionReusableView>(kCollectionElementKindSectionFooter, "header");
    cv->setDataSource(grid);
    cv->setDelegate(grid);
    return cv;
  }
  // Returns the log and empties it, so the next expectation sees just the calls made since. Tests
  // also call it for the clearing alone, to drop the entries of the first layout.
  CallLog take() {
    auto out = grid->log;
    grid->log.clear();
    return out;
  }
  std::shared_ptr<Grid> grid = std::make_shared<Grid>();
  std::shared_ptr<CollectionViewFlowLayout> layout = CollectionViewFlowLayout::create();
};

// Collects the frames of one section in item order. An item without attributes becomes a null
// rectangle, so it shows up as a mismatch in the comparison and keeps the later items in their
// places.
std::vector<Rect> itemFrames(CollectionView& cv, long section = 0) {
  std::vector<Rect> out;
  for (long i = 0; i < cv.numberOfItems(section); ++i) {
    auto a = cv.layoutAttributesForItem(IndexPath::forItem(i, section));
    out.push_back(a ? a->frame : Rect::null());
  }
  return out;
}

// With insets of 10 the line is 320 - 20 = 300 wide. Three items and two gaps need 290, a fourth
// would need 390. The 30 points left beside the items make two gaps of 15, hence x = 10, 115 and
// 220. The first line starts at 40 for the header plus 10 for the inset.
TEST_F(CollectionTest, VerticalGridFramesWithHeaderFooterAndInsets) {
  layout->setItemSize({90, 90});
  layout->setMinimumInteritemSpacing(10);
  layout->setMinimumLineSpacing(10);
  layout->setSectionInset({10, 10, 10, 10});
  layout->setHeaderReferenceSize({0, 40});
  layout->setFooterReferenceSize({0, 20});
  auto cv = make({0, 0, 320, 480});
  cv->layoutIfNeeded();
  // Lines of 300 points hold three 90-point items; full lines share the 10 spare points.
  EXPECT_EQ(itemFrames(*cv), (std::vector<Rect>{{10, 50, 90, 90},
                                                 {115, 50, 90, 90},
                                                 {220, 50, 90, 90},
                                                 {10, 150, 90, 90},
                                                 {115, 150, 90, 90},
                                                 {220, 150, 90, 90},
                                                 {10, 250, 90, 90}}));  // the last line starts at the inset
  // The 290 is three lines of 90 and two line gaps of 10. The rest is header, top inset, bottom
  // inset and footer.
  EXPECT_EQ(cv->contentSize(), Size(320, 40 + 10 + 290 + 10 + 20));
  auto header = cv->layoutAttributesForSupplementaryElement(kCollectionElementKindSectionHeader, IndexPath::forItem(0, 0));
  ASSERT_TRUE(header);
  // Headers and footers take the full width of the view: the section inset does not narrow them,
  // and the reference width of 0 has no effect in a vertical layout.
  EXPECT_EQ(header->frame, Rect(0, 0, 320, 40));
  auto footer = cv->layoutAttributesForSupplementaryElement(kCollectionElementKindSectionFooter, IndexPath::forItem(0, 0));
  ASSERT_TRUE(footer);
  // The footer follows the bottom inset: 40 + 10 + 290 + 10 = 350.
  EXPECT_EQ(footer->frame, Rect(0, 350, 320, 20));
}

// When scrolling sideways the two spacings change axis: interitem spacing separates the rows
// within a column, line spacing separates the columns. The height of 200 less insets of 5 gives
// 190, exactly 90 + 10 + 90, so a perfect fit must still count as two rows.
TEST_F(CollectionTest, HorizontalDoubleRows) {
  layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
  layout->setItemSize({140, 90});
  layout->setMinimumInteritemSpacing(10);
  layout->setMinimumLineSpacing(12);
  layout->setSectionInset({5, 16, 5, 16});
  grid->items = {5};
  auto cv = make({0, 0, 320, 200});
  cv->layoutIfNeeded();
  // 190 points of height hold two 90-point rows: items go down a column, then to the next.
  EXPECT_EQ(itemFrames(*cv), (std::vector<Rect>{{16, 5, 140, 90},
                                                 {16, 105, 140, 90},
                                                 {168, 5, 140, 90},
                                                 {168, 105, 140, 90},
                                                 {320, 5, 140, 90}}));
  // Five items need three columns, the last half empty: 16 + 420 + 24 + 16 = 476.
  EXPECT_EQ(cv->contentSize(), Size(16 + 3 * 140 + 2 * 12 + 16, 200));
  // Only the items in view have cells.
  EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 4u);
  // The fifth item starts at x = 320, right where the view ended before the scroll, so touching
  // the edge did not make it visible. Now the first column, ending at 156, is out and the other
  // three items are in.
  cv->setContentOffset({200, 0});
  EXPECT_EQ(cv->indexPathsForVisibleItems(),
            (std::vector<IndexPath>{IndexPath::forItem(2, 0), IndexPath::forItem(3, 0), IndexPath::forItem(4, 0)}));
}

TEST_F(CollectionTest, DelegateSizesAndMixedHeightsCentreItemsInTheirLine) {
  layout->setItemSize({100, 50});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  grid->items = {3};
  // Items 0 and 1 take 200 of the 300 points and item 2 needs 200 more, so it wraps. The first
  // line is as tall as its tallest item, 80, and item 0 is centred in it at (80 - 50) / 2 = 15.
  // The 100 points left over become the single gap, putting item 1 at x = 200.
  grid->sizes[IndexPath::forItem(1, 0)] = {100, 80};
  grid->sizes[IndexPath::forItem(2, 0)] = {200, 30};
  auto cv = make({0, 0, 300, 400});
  cv->layoutIfNeeded();
  // The first line is not the last: its two items are spread to the line's ends.
  EXPECT_EQ(itemFrames(*cv), (std::vector<Rect>{{0, 15, 100, 50}, {200, 0, 100, 80}, {0, 80, 200, 30}}));
}

// The layout finds a rectangle's items by searching its lines, not by walking every item: it must
// still answer exactly the items whose frames meet the rectangle, items centred in a taller line
// and both scroll directions included.
TEST_F(CollectionTest, ARectanglesItemsAreExactlyThoseThatMeetIt) {
  // The same layout object serves both directions. Each pass sets every property again and builds
  // a new view, so nothing depends on the pass before.
  for (auto direction : {CollectionViewScrollDirection::Vertical, CollectionViewScrollDirection::Horizontal}) {
    SCOPED_TRACE(direction == CollectionViewScrollDirection::Vertical ? "vertical" : "horizontal");
    layout->setScrollDirection(direction);
    layout->setItemSize({40, 40});
    layout->setMinimumInteritemSpacing(5);
    layout->setMinimumLineSpacing(7);
    // The empty section in the middle has no lines at all, so the search has to step over it to
    // reach the third section.
    grid->items = {50, 0, 30};
    grid->sizes.clear();
    // Every third item gets an uneven size so that lines differ in height and items sit off the
    // line's edges. Item 3 is 40 + 27 = 67 wide and 40 + 33 = 73 high, item 6 is 58 by 51.
    for (long i = 0; i < 50; i += 3) grid->sizes[IndexPath::forItem(i, 0)] = {40 + i % 4 * 9, 40 + i % 5 * 11};
    // One tall, narrow item in the last section stretches its line well beyond the 40-point items
    // around it.
    grid->sizes[IndexPath::forItem(7, 2)] = {20, 90};
    auto cv = make({0, 0, 200, 200});
    cv->layoutIfNeeded();
    const Size content = cv->contentSize();
    const CGFloat length = direction == CollectionViewScrollDirection::Vertical ? content.height : content.width;
    // The starts lie before the content, at its edge, inside it and past its end. The last one,
    // length + 5, must find nothing.
    for (const CGFloat from : {-10.0f, 0.0f, 3.0f, 44.5f, 47.0f, 120.0f, length / 2, length - 20, length + 5}) {
      // The shortest span can fall wholly inside a line gap or beside a centred item, where a
      // search that stops at whole lines would report too much. The longest covers many lines at
      // once.
      for (const CGFloat span : {0.5f, 12.0f, 60.0f, 400.0f}) {
        // The rectangle covers only 30 to 130 across the scroll direction, so items of a matching
        // line that lie outside this strip must be left out too.
        const Rect rect = direction == CollectionViewScrollDirection::Vertical ? Rect(30, from, 100, span)
                                                                               : Rect(from, 30, span, 100);
        std::vector<IndexPath> expected;
        for (long s = 0; s < cv->numberOfSections(); ++s) {
          for (long i = 0; i < cv->numberOfItems(s); ++i) {
            const Rect f = cv->layoutAttributesForItem(IndexPath::forItem(i, s))->frame;
            // Strict comparisons: a frame that merely touches the rectangle's edge does not meet
            // it. This plain walk over every item is the reference for the layout's faster search.
            const bool meets = f.minX() < rect.maxX() && f.maxX() > rect.minX() && f.minY() < rect.maxY() &&
                               f.maxY() > rect.minY();
            if (meets) expected.push_back(IndexPath::forItem(i, s));
          }
        }
        std::vector<IndexPath> found;
        for (const auto& a : layout->layoutAttributesForElements(rect)) {
          // Headers and footers may be among the elements, so they are filtered out before
          // comparing.
          if (a.isCell()) found.push_back(a.indexPath);
        }
        // The lists are compared in order, so the layout must also return its cells sorted by
        // section and item.
        EXPECT_EQ(found, expected) << "from " << from << " span " << span;
      }
    }
  }
}

TEST_F(CollectionTest, CellsHaveTheirLayoutFrameBeforeTheDataSourceConfiguresThem) {
  layout->setItemSize({90, 90});
  layout->setSectionInset({10, 10, 10, 10});
  auto cv = make({0, 0, 320, 480});
  cv->layoutIfNeeded();
  // All seven items fit in the view and each is configured exactly once. The assertion also guards
  // the index used next.
  ASSERT_EQ(grid->framesAtConfiguration.size(), 7u);
  // Item 4 is the middle one of the second line. No spacing is set here, so y = 110 is the inset
  // of 10, one line of 90 and the default line spacing of 10.
  EXPECT_EQ(grid->framesAtConfiguration[4], Rect(115, 110, 90, 90));
  EXPECT_EQ(cv->cellForItem(IndexPath::forItem(4, 0))->frame(), Rect(115, 110, 90, 90));
}

// The view shows three lines of three. Scrolling by one line must first end the display of the
// line that left, which frees three cells, and then configure and show each new item in turn.
TEST_F(CollectionTest, ScrollingRecyclesCellsAndReportsDisplayInOrder) {
  layout->setItemSize({100, 100});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  grid->items = {300};
  auto cv = make({0, 0, 300, 300});
  cv->layoutIfNeeded();
  EXPECT_EQ(cv->visibleCells().size(), 9u);
  // Drops the entries of the first nine cells, so that the next log holds the scroll alone.
  take();
  cv->setContentOffset({0, 100});
  EXPECT_EQ(take(), (CallLog{"hide [0, 0]", "hide [0, 1]", "hide [0, 2]", "cell [0, 9]", "show [0, 9]", "cell [0, 10]",
                         "show [0, 10]", "cell [0, 11]", "show [0, 11]"}));
  // Steps of 70 do not line up with the 100-point lines, so the view often cuts across four of
  // them. The loop stops short of the furthest offset, 100 lines of 100 less the view's height.
  for (float y = 100; y < 10000 - 300; y += 70) cv->setContentOffset({0, y});
  // Four lines of three are the most that can be on screen together, so a pool that recycles
  // properly needs no more than twelve cells for 300 items.
  EXPECT_LE(cv->createdCellCount(), 12u);
  int reuses = 0;
  for (auto& cell : cv->visibleCells()) reuses += std::dynamic_pointer_cast<Tile>(cell)->reuses;
  EXPECT_GT(reuses, 0);
  // An item that has scrolled away has no cell, although its layout attributes still exist.
  EXPECT_EQ(cv->cellForItem(IndexPath::forItem(0, 0)), nullptr);
}

TEST_F(CollectionTest, IndexPathForItemAtPoint) {
  layout->setItemSize({90, 90});
  layout->setSectionInset({10, 10, 10, 10});
  auto cv = make({0, 0, 320, 480});
  cv->layoutIfNeeded();
  struct Case {
    Point point;
    std::optional<IndexPath> expected;
  };
  // Items belong to the half-open range from their left and top edges up to, but not including,
  // the right and bottom ones. The first item covers 10 up to 100 and the second starts at 115.
  // Item 5 covers x from 220 to 310 and y from 110 to 200. The last line holds item 6 alone,
  // ending at x = 100.
  const Case cases[] = {
      {{10, 10}, IndexPath::forItem(0, 0)},   // the item's corner belongs to it
      {{99.9f, 99.9f}, IndexPath::forItem(0, 0)},
      {{100, 50}, std::nullopt},               // its right edge does not
      {{105, 50}, std::nullopt},               // the gap between items
      {{5, 5}, std::nullopt},                  // the section inset
      {{250, 120}, IndexPath::forItem(5, 0)},
      {{150, 250}, std::nullopt},              // beside the last, short line
      {{-1, -1}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cv->indexPathForItem(c.point), c.expected) << toString(c.point);
  }
}

TEST_F(CollectionTest, SupplementaryViewsAreDequeuedAndShown) {
  layout->setItemSize({100, 100});
  layout->setHeaderReferenceSize({0, 30});
  layout->setFooterReferenceSize({0, 10});
  grid->items = {2, 2};
  // The reference sizes only reserve the space. Without this switch the data source would hand
  // back no views to show.
  grid->supplementary = true;
  auto cv = make({0, 0, 320, 1000});
  cv->layoutIfNeeded();
  CallLog log = take();
  EXPECT_NE(std::find(log.begin(), log.end(), "header [0, 0]"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "footer [1, 0]"), log.end());
  auto header = cv->supplementaryView(kCollectionElementKindSectionHeader, IndexPath::forItem(0, 1));
  ASSERT_TRUE(header);
  // The second section starts after the first one's header, line of items and footer: 30 + 100 +
  // 10 = 140.
  EXPECT_EQ(header->frame(), Rect(0, 140, 320, 30));
  // The two sections are 280 points high in a view of 1000, so both footers are visible.
  EXPECT_EQ(cv->visibleSupplementaryViews(kCollectionElementKindSectionFooter).size(), 2u);
}

TEST_F(CollectionTest, SingleSelectionDeselectsThePreviousItemBeforeDidSelect) {
  auto cv = make({0, 0, 320, 480});
  cv->layoutIfNeeded();
  take();
  EXPECT_TRUE(cv->tapItem(IndexPath::forItem(1, 0)));
  EXPECT_TRUE(cv->tapItem(IndexPath::forItem(3, 0)));
  // The delegate is asked before anything changes. Only after it agrees is the old item
  // deselected, and the new selection is reported last.
  EXPECT_EQ(take(), (CallLog{"should [0, 1]", "didSelect [0, 1]", "should [0, 3]", "didDeselect [0, 1]", "didSelect [0, 3]"}));
  EXPECT_TRUE(cv->cellForItem(IndexPath::forItem(3, 0))->isSelected());
  EXPECT_FALSE(cv->cellForItem(IndexPath::forItem(1, 0))->isSelected());
  grid->refuse = IndexPath::forItem(2, 0);
  EXPECT_FALSE(cv->tapItem(IndexPath::forItem(2, 0)));
  // A refused tap leaves the earlier selection as it was, since the old item is not deselected
  // until the new one is accepted.
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(3, 0)}));

  // A tap delivered to the cell reaches the same path.
  auto cell = cv->cellForItem(IndexPath::forItem(0, 0));
  // Selection from real touches goes through the cell, so the touch is built on the cell itself.
  // Item 0 then replaces item 3 as the selected one.
  auto touch = std::make_shared<Touch>(cell, cell->frame().center());
  cell->touchesBegan({touch}, nullptr);
  cell->touchesEnded({touch}, nullptr);
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(0, 0)}));
}

TEST_F(CollectionTest, BatchUpdatesAreCheckedAndRecoverable) {
  grid->items = {4};
  auto cv = make({0, 0, 320, 480});
  cv->layoutIfNeeded();
  // Kept to check by pointer that the insertion moves this very cell along with its item instead
  // of configuring another.
  auto third = cv->cellForItem(IndexPath::forItem(2, 0));
  cv->selectItem(IndexPath::forItem(2, 0), false, kCollectionViewScrollPositionNone);

  // The data source must already give the new count when the view is told: 4 + 1 inserted = 5
  // passes the check.
  grid->items = {5};
  cv->insertItems({IndexPath::forItem(0, 0)});
  EXPECT_EQ(cv->updateErrorCount(), 0) << cv->lastError();
  // Inserting at the front shifts item 2 to item 3, and both its cell and its selection have to
  // follow.
  EXPECT_EQ(cv->cellForItem(IndexPath::forItem(3, 0)), third);
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(3, 0)}));

  // The update announces one deletion, so 5 - 1 = 4 items are expected, but the data source says
  // 9.
  grid->items = {9};
  // Starts as true so that a false afterwards proves the completion handler ran and reported the
  // failure.
  bool finished = true;
  cv->performBatchUpdates([&] { cv->deleteItems({IndexPath::forItem(1, 0)}); }, [&](bool f) { finished = f; });
  EXPECT_FALSE(finished);
  EXPECT_EQ(cv->updateErrorCount(), 1);
  EXPECT_NE(cv->lastError().find("invalid number of items in section 0"), std::string::npos) << cv->lastError();
  // After the rejected update the view takes the data source's count and shows all nine items,
  // instead of keeping the old state.
  EXPECT_EQ(cv->numberOfItems(0), 9);
  EXPECT_EQ(cv->visibleCells().size(), 9u);
}

// A flow layout asks its delegate for the sizes of the new items alone after an update that
// only appends items at the ends of their sections; any other update, or one that follows
// another invalidation (the layout's, a new delegate, a new width, a reload), asks for every
// size again. Either way the frames are those of the same items laid out afresh.
TEST_F(CollectionTest, OnlyAppendedItemsAreAskedTheirSizes) {
  using Change = std::function<void(CollectionView&, Grid&)>;
  // Items of different sizes, so that a size kept for the wrong item shows in the frames.
  const auto sized = [](Grid& g) {
    // Cleared first so that no size stays behind for an item that the change removed.
    g.sizes.clear();
    for (size_t s = 0; s < g.items.size(); ++s) {
      for (long i = 0; i < g.items[s]; ++i) {
        // Widths cycle through 40, 50 and 60, shifted by the section, and heights through 30 to
        // 45. Item 5 of section 0 is 60 by 35, and item 5 of section 1 is 40 by 35, so mixing up
        // sections shows as well.
        g.sizes[IndexPath::forItem(i, static_cast<long>(s))] = {40.0f + 10.0f * static_cast<float>((i + static_cast<long>(s)) % 3),
                                                                 30.0f + 5.0f * static_cast<float>(i % 4)};
      }
    }
  };
  const auto p = [](long item, long section) { return IndexPath::forItem(item, section); };
  // Lives outside the cases because the change creates it and the checks below read its questions
  // and sizes.
  std::shared_ptr<Grid> newDelegate;  // a delegate a change gives the collection view
  // The items appended to their sections, or (empty) every item after the change.
  struct UpdateCase {
    const char* what;
    std::vector<long> before;
    Change change;
    // Must be written in index path order, because the loop sorts the recorded questions before
    // comparing.
    std::vector<IndexPath> asked;
  };
  const std::vector<UpdateCase> cases = {
      {"items appended to a section", {5},
       [&](CollectionView& cv, Grid& g) {
         g.items = {7};
         sized(g);
         cv.insertItems({p(5, 0), p(6, 0)});
       },
       {p(5, 0), p(6, 0)}},
      {"items appended to two sections in one update", {3, 4},
       [&](CollectionView& cv, Grid& g) {
         g.items = {4, 6};
         sized(g);
         // The paths are passed out of order on purpose: what matters is that together they fill
         // the ends of their sections.
         cv.performBatchUpdates([&] { cv.insertItems({p(5, 1), p(3, 0), p(4, 1)}); });
       },
       {p(3, 0), p(4, 1), p(5, 1)}},
      {"an item inserted before others", {5},
       [&](CollectionView& cv, Grid& g) {
         g.items = {6};
         sized(g);
         cv.insertItems({p(2, 0)});
       },
       {}},
      {"items appended to one section, inserted at the front of another", {3, 3},
       [&](CollectionView& cv, Grid& g) {
         g.items = {4, 4};
         sized(g);
         // Section 0 is only appended to, but the insertion at the front of section 1 makes the
         // whole update ask again, section 0 included.
         cv.insertItems({p(3, 0), p(0, 1)});
       },
       {}},
      {"an item deleted", {5},
       [&](CollectionView& cv, Grid& g) {
         g.items = {4};
         sized(g);
         // Even removing the very last item, which moves no other, counts as a change that asks
         // for everything.
         cv.deleteItems({p(4, 0)});
       },
       {}},
      {"an item reloaded with another size", {5},
       [&](CollectionView& cv, Grid& g) {
         // The count stays the same and only a size changes, so sizes are not regenerated here.
         g.sizes[p(1, 0)] = {120, 70};
         cv.reloadItems({p(1, 0)});
       },
       {}},
      {"items appended and one moved", {5},
       [&](CollectionView& cv, Grid& g) {
         g.items = {6};
         sized(g);
         cv.performBatchUpdates([&] {
           cv.insertItems({p(5, 0)});
           // The append alone would have been cheap. The move in the same batch renumbers items 0
           // to 4, so sizes kept by position would no longer fit.
           cv.moveItem(p(0, 0), p(4, 0));
         });
       },
       {}},
      {"items appended after the layout was invalidated", {5},
       [&](CollectionView& cv, Grid& g) {
         // Item 0 grows from 40 by 30 before the invalidation. If the append that follows asked
         // for item 5 alone, the old size would remain and the frames would differ from a fresh
         // layout.
         g.sizes[p(0, 0)] = {110, 60};
         cv.collectionViewLayout()->invalidateLayout();
         g.items = {6};
         g.sizes[p(5, 0)] = {60, 40};
         cv.insertItems({p(5, 0)});
       },
       {}},
      {"items appended after a new width", {5},
       [&](CollectionView& cv, Grid& g) {
         // A width of 150 instead of 200 breaks the lines at other places.
         cv.setFrame({0, 0, 150, 400});
         g.items = {6};
         sized(g);
         cv.insertItems({p(5, 0)});
       },
       {}},
      {"items appended after the data were reloaded", {5},
       [&](CollectionView& cv, Grid& g) {
         g.sizes[p(0, 0)] = {110, 60};
         cv.reloadData();
         g.items = {6};
         g.sizes[p(5, 0)] = {60, 40};
         cv.insertItems({p(5, 0)});
       },
       {}},
      {"items appended after a new delegate", {5},
       [&](CollectionView& cv, Grid& g) {
         // The copy is the delegate from here on, while g stays the data source. Sizes are
         // therefore changed on the copy, but the item counts of both must be kept equal.
         newDelegate = std::make_shared<Grid>(g);
         newDelegate->sizes[p(0, 0)] = {110, 60};
         cv.setDelegate(newDelegate);
         g.items = newDelegate->items = {6};
         newDelegate->sizes[p(5, 0)] = {60, 40};
         cv.insertItems({p(5, 0)});
       },
       {}},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new grid, layout and view for each case, so no kept sizes or questions carry over from the
    // one before.
    grid = std::make_shared<Grid>();
    newDelegate.reset();
    grid->items = c.before;
    sized(*grid);
    layout = CollectionViewFlowLayout::create();
    layout->setMinimumInteritemSpacing(10);
    layout->setMinimumLineSpacing(5);
    auto cv = make({0, 0, 200, 400});
    cv->layoutIfNeeded();
    // Forgets the questions of the first layout, which asked for every item, so that just those
    // caused by the change remain.
    grid->askedSizes.clear();
    c.change(*cv, *grid);
    // Runs the layout that the change may have left pending, so that its size questions are
    // recorded before they are checked.
    cv->layoutIfNeeded();
    EXPECT_EQ(cv->updateErrorCount(), 0) << cv->lastError();
    std::vector<IndexPath> every;
    for (size_t s = 0; s < grid->items.size(); ++s) {
      for (long i = 0; i < grid->items[s]; ++i) every.push_back(p(i, static_cast<long>(s)));
    }
    // The questions go to whichever object is the delegate now.
    const Grid& sizing = newDelegate ? *newDelegate : *grid;
    std::vector<IndexPath> asked = sizing.askedSizes;
    std::sort(asked.begin(), asked.end());
    // The layout may ask about an item more than once and in its own order. Only the set of items
    // asked about is compared.
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, c.asked.empty() ? every : c.asked);

    // The same items laid out afresh.
    auto fresh = std::make_shared<Grid>(sizing);
    layout = CollectionViewFlowLayout::create();
    layout->setMinimumInteritemSpacing(10);
    layout->setMinimumLineSpacing(5);
    // Takes the frame the changed view has now, so the case with a new width is compared at 150
    // points, not 200.
    auto again = CollectionView::create(cv->frame(), layout);
    again->setDataSource(fresh);
    again->setDelegate(fresh);
    again->layoutIfNeeded();
    for (long s = 0; s < static_cast<long>(grid->items.size()); ++s) EXPECT_EQ(itemFrames(*cv, s), itemFrames(*again, s));
    EXPECT_EQ(cv->contentSize(), again->contentSize());
  }
}

// The paging rule of the side scrollers: whole pages of item width + line spacing, a flick
// moves one page, a slow drag settles on the nearest.
class PagedLayout : public CollectionViewFlowLayout {
 public:
  bool isPaged = true;
  // The distance between the left edges of neighbouring items, so each page begins at an item.
  double pageWidth() const { return itemSize().width + minimumLineSpacing(); }
  Point targetContentOffset(Point proposed, Point velocity) const override {
    if (!isPaged) return proposed;
    // The page position comes from where the content is at release, not from the proposed offset.
    // With 320-point pages an offset of 400 is page 1.25.
    float p = static_cast<float>(collectionView()->contentOffset().x / pageWidth());
    float f = std::floor(p), c = std::ceil(p);
    // For a forward flick this is the distance to the next page: 0.75 from page 1.25. For the
    // other direction it is at least 1, so there the speed alone decides.
    float d = std::fabs((velocity.x > 0 ? f : c) + 1 - p);
    // From 1.25, a velocity of 0.5 goes up to page 2, offset 640; 0.2 is too slow and rounds to
    // page 1, offset 320; -0.5 goes down to page 1. From 1.75 the next page is just 0.25 away, so
    // plain rounding gives page 2.
    float page = d > 0.5f && std::fabs(velocity.x) > 0.39f ? (velocity.x > 0 ? c : f) : std::round(p);
    return {static_cast<float>(pageWidth() * page), proposed.y};
  }
};

TEST_F(CollectionTest, PagingTargetOffsetFromTheLayout) {
  auto paged = std::make_shared<PagedLayout>();
  paged->setScrollDirection(CollectionViewScrollDirection::Horizontal);
  paged->setItemSize({300, 100});
  paged->setMinimumLineSpacing(20);
  // Replaces the fixture's layout before make reads it.
  layout = paged;
  grid->items = {10};
  // The view is 375 wide while a page is 320, so the targets can only come from the layout's rule
  // and not from the view's bounds.
  auto cv = make({0, 0, 375, 100});
  cv->layoutIfNeeded();
  struct Case {
    float end, vx, expected;
  };
  const Case cases[] = {{400, 0.5f, 640}, {400, 0.2f, 320}, {400, -0.5f, 320}, {560, 0.5f, 640}};
  for (const Case& c : cases) {
    cv->setContentOffset({0, 0});
    cv->beginDragging();
    // The drag is the finger's movement, so a negative x moves the content offset forward.
    cv->dragBy({-c.end, 0});
    Point target = cv->endDragging({c.vx, 0});
    EXPECT_FLOAT_EQ(target.x, c.expected) << c.end << " " << c.vx;
    // endDragging only names the target. The offset arrives there once deceleration is finished.
    cv->finishDecelerating();
    EXPECT_FLOAT_EQ(cv->contentOffset().x, c.expected);
  }
  // Without paging the proposed offset is returned unchanged, and a release at rest stays at 400.
  paged->isPaged = false;
  cv->setContentOffset({0, 0});
  cv->beginDragging();
  cv->dragBy({-400, 0});
  EXPECT_FLOAT_EQ(cv->endDragging({0, 0}).x, 400);
}

TEST_F(CollectionTest, PagingEnabledMovesByWholeBounds) {
  layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
  layout->setItemSize({320, 100});
  layout->setMinimumLineSpacing(0);
  grid->items = {5};
  auto cv = make({0, 0, 320, 100});
  cv->setPagingEnabled(true);
  cv->layoutIfNeeded();
  // Each drag starts where the one before it settled: 0, 320, then 640, and the last goes back one
  // page to 320.
  EXPECT_FLOAT_EQ(cv->drag({-100, 0}).x, 0);       // a short slow drag falls back
  EXPECT_FLOAT_EQ(cv->drag({-100, 0}, {0.3f, 0}).x, 320);  // a flick goes on
  EXPECT_FLOAT_EQ(cv->drag({-500, 0}, {3, 0}).x, 640);     // never more than one page
  EXPECT_FLOAT_EQ(cv->drag({200, 0}, {-1, 0}).x, 320);
  EXPECT_TRUE(cv->cellForItem(IndexPath::forItem(1, 0)));
}

TEST_F(CollectionTest, ScrollToItemPositions) {
  layout->setItemSize({100, 100});
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  grid->items = {60};
  auto cv = make({0, 0, 300, 300});
  cv->layoutIfNeeded();
  cv->scrollToItem(IndexPath::forItem(30, 0), kCollectionViewScrollPositionTop, false);
  EXPECT_FLOAT_EQ(cv->contentOffset().y, 1000);
  cv->scrollToItem(IndexPath::forItem(30, 0), kCollectionViewScrollPositionCenteredVertically, false);
  EXPECT_FLOAT_EQ(cv->contentOffset().y, 900);
  cv->scrollToItem(IndexPath::forItem(30, 0), kCollectionViewScrollPositionBottom, false);
  EXPECT_FLOAT_EQ(cv->contentOffset().y, 800);
  cv->scrollToItem(IndexPath::forItem(59, 0), kCollectionViewScrollPositionTop, false);
  // Item 59 is on the last line, at y = 1900, but the content is 2000 high, so the offset stops at
  // 1700 and the item is visible without reaching the top.
  EXPECT_FLOAT_EQ(cv->contentOffset().y, 2000 - 300);
  EXPECT_TRUE(cv->cellForItem(IndexPath::forItem(59, 0)));
  // A path beyond the data is reported through lastError.
  cv->scrollToItem(IndexPath::forItem(99, 0), kCollectionViewScrollPositionTop, false);
  EXPECT_NE(cv->lastError().find("does not exist"), std::string::npos);
}

// A custom layout: one column of 50-point rows, every other one indented.
class ListLayout : public CollectionViewLayout {
 public:
  int prepares = 0;
  std::vector<Rect> frames;
  // Rebuilds the frames from the current item count. The other methods read them, so they are
  // valid only after prepare has run, and clearing first keeps a second pass from adding rows
  // twice.
  void prepare() override {
    ++prepares;
    frames.clear();
    for (long i = 0; i < collectionView()->numberOfItems(0); ++i) {
      frames.push_back({i % 2 ? 20.0f : 0.0f, 50.0f * static_cast<float>(i), 100, 50});
    }
  }
  Size collectionViewContentSize() const override { return {320, 50.0f * static_cast<float>(frames.size())}; }
  // Supplies both the visible cells and, through the base class, the lookup of single items, which
  // this layout does not override.
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElements(const Rect& rect) const override {
    std::vector<CollectionViewLayoutAttributes> out;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].intersects(rect)) {
        out.push_back(CollectionViewLayoutAttributes::forCell(IndexPath::forItem(static_cast<long>(i), 0), frames[i]));
      }
    }
    return out;
  }
};

TEST_F(CollectionTest, CustomLayoutsArePreparedOncePerInvalidation) {
  auto list = std::make_shared<ListLayout>();
  grid->items = {40};
  // Created directly because make would attach the fixture's flow layout. No delegate is set, so
  // the custom layout has to work without one.
  auto cv = CollectionView::create({0, 0, 320, 200}, list);
  cv->registerClass<Tile>("tile");
  cv->setDataSource(grid);
  cv->layoutIfNeeded();
  EXPECT_EQ(list->prepares, 1);
  EXPECT_EQ(cv->contentSize(), Size(320, 2000));
  EXPECT_EQ(cv->cellForItem(IndexPath::forItem(1, 0))->frame(), Rect(20, 50, 100, 50));
  // Rows of 50 in a view of 200 give four. The fifth starts exactly at the bottom edge and does
  // not count.
  EXPECT_EQ(cv->visibleCells().size(), 4u);
  cv->setContentOffset({0, 500});
  EXPECT_EQ(list->prepares, 1);  // scrolling keeps the layout
  EXPECT_TRUE(cv->cellForItem(IndexPath::forItem(10, 0)));
  // The default item lookup goes through the elements of the whole content.
  EXPECT_EQ(list->layoutAttributesForItem(IndexPath::forItem(39, 0))->frame, Rect(20, 1950, 100, 50));
  list->invalidateLayout();
  cv->layoutIfNeeded();
  EXPECT_EQ(list->prepares, 2);
  cv->setFrame({0, 0, 320, 300});  // a new size prepares again
  cv->layoutIfNeeded();
  EXPECT_EQ(list->prepares, 3);
  // The test holds the last reference to the view, so this destroys it. The layout lives on in
  // list and must then report no view instead of a dangling pointer.
  cv.reset();
  EXPECT_EQ(list->collectionView(), nullptr);
}

TEST_F(CollectionTest, DescribeTreeListsTheVisibleItems) {
  grid->items = {3};
  auto cv = make({0, 0, 320, 480});
  cv->layoutIfNeeded();
  std::string tree = describeTree(cv);
  EXPECT_NE(tree.find("CollectionView"), std::string::npos);
  // The visible range is printed from first to last item, section first, beside the total count.
  EXPECT_NE(tree.find("items=3 visible=[0, 0]..[0, 2]"), std::string::npos) << tree;
}

}  // namespace
}  // namespace melvo::platform
