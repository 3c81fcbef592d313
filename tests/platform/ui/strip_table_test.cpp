// A table of horizontal strip rows, built as the feed screens build them: which scroll view a
// finger moves, and the layout margins tables, cells and controllers' root views answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/collection_view.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"
#include "support/touch_input.h"

namespace melvo::platform {
namespace {

// Checks touch routing and layout margins on a table whose rows each hold a horizontal collection
// view. Feed hands out StripCells, each of which builds its strip on creation and then serves as
// that strip's data source. The fixture puts the table in a window but gives it no rows until
// load() connects the feed and lays the window out, so a test that needs rows calls load() before
// firstStrip(). Drags enter through the window, so what lies under the finger and the direction it
// takes decide which scroll view's offset changes.
constexpr CGFloat kRowHeight = 150;

class StripCell : public TableViewCell, public CollectionViewDataSource {
 public:
  StripCell(TableViewCellStyle style, const std::string& id) : TableViewCell(style, id) {}
  // Builds the strip once per cell, so a reused row keeps its strip and that strip's scroll
  // offset. The tile class is registered here, before connect() makes the strip ask for cells.
  void didCreate() override {
    auto layout = CollectionViewFlowLayout::create();
    layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
    layout->setItemSize({120, 120});
    strip = CollectionView::create({0, 0, 375, kRowHeight}, layout);
    // The strip starts 375 wide and then follows the content view's width.
    strip->setAutoresizingMask(kAutoresizingFlexibleWidth);
    strip->registerClass<CollectionViewCell>("tile");
    contentView()->addSubview(strip);
  }
  // The cell answers for its own strip. Feed calls this each time it provides a row, so a reused
  // cell simply sets the same source again.
  void connect() { strip->setDataSource(std::static_pointer_cast<StripCell>(shared())); }
  // Ten tiles of 120 points are at least 1200 wide against a strip of 375, which leaves room for
  // the 200 point pan in the tests.
  long numberOfItems(CollectionView&, long) override { return 10; }
  CollectionViewCellPtr cellForItem(CollectionView& cv, const IndexPath& p) override {
    return cv.dequeueReusableCell("tile", p);
  }
  std::shared_ptr<CollectionView> strip;
};

class Feed : public TableViewDataSource, public TableViewDelegate {
 public:
  long numberOfRows(TableView&, long) override { return 20; }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    auto cell = table.dequeueReusableCellAs<StripCell>("strip", p);
    cell->connect();
    cell->strip->setScrollEnabled(stripsScroll);
    return cell;
  }
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath&) override { return kRowHeight; }
  // Read only in cellForRow, so a change reaches a strip when its row is next provided, not at
  // once.
  bool stripsScroll = true;
};

class StripTableTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = Window::create({0, 0, 375, 812});
    table = TableView::create({0, 0, 375, 600});
    table->registerClass<StripCell>("strip");
    window->addSubview(table);
  }
  void load() {
    table->setDataSource(feed);
    table->setDelegate(feed);
    window->layoutIfNeeded();
  }
  // Null when row 0 has no cell on show or the cell is not a StripCell, so callers check before
  // using it.
  std::shared_ptr<CollectionView> firstStrip() {
    auto cell = std::dynamic_pointer_cast<StripCell>(table->cellForRow(IndexPath::forRow(0, 0)));
    return cell ? cell->strip : nullptr;
  }
  // A finger drags from one point to another, rests, then lifts (so nothing decelerates).
  void drag(Point from, Point to) {
    // The last argument keeps the finger down, and the touch that comes back is lifted below after
    // the rest. The tests compare exact offsets, which any leftover speed would overshoot.
    auto touch = test::pan(*window, from, to, 0.3, 6, false);
    world().advance(0.2);
    test::touchUp(touch);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Feed> feed = std::make_shared<Feed>();
};

TEST_F(StripTableTest, APanOverAStripRowMovesTheScrollViewOfItsAxis) {
  struct Case {
    const char* name;
    bool stripsScroll;
    Point from, to;
    CGFloat tableY, stripX;
  };
  // Each pan starts and ends inside row 0, which spans 0 to 150. Offsets grow against the finger:
  // from y 100 to 20 gives the table 80, and from x 300 to 100 gives the strip 200. In the
  // diagonal case 80 points up outweigh 30 across, and the strip must not take even those 30.
  const Case cases[] = {
      {"vertical pan scrolls the table", true, {300, 100}, {300, 20}, 80, 0},
      {"horizontal pan scrolls the strip", true, {300, 100}, {100, 100}, 0, 200},
      {"mostly vertical diagonal pan scrolls the table", true, {300, 100}, {270, 20}, 80, 0},
      {"vertical pan over a fixed strip scrolls the table", false, {300, 100}, {300, 20}, 80, 0},
      {"horizontal pan over a fixed strip scrolls nothing", false, {300, 100}, {100, 100}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed->stripsScroll = c.stripsScroll;
    load();
    // The same table serves all the cases, so an offset of 80 left by one would be added to the
    // next.
    table->setContentOffset({0, 0});
    auto strip = firstStrip();
    ASSERT_TRUE(strip);
    // A reused cell can bring a strip that an earlier case scrolled, so it is reset as well.
    strip->setContentOffset({0, 0});
    drag(c.from, c.to);
    EXPECT_EQ(table->contentOffset(), Point(0, c.tableY));
    EXPECT_EQ(strip->contentOffset(), Point(c.stripX, 0));
  }
}

TEST_F(StripTableTest, DirectionalLockKeepsADiagonalDragOnItsFirstAxis) {
  auto scroll = ScrollView::create({0, 0, 300, 300});
  scroll->setContentSize({900, 900});
  window->addSubview(scroll);
  // Starting at 100 of a possible 600 on both axes leaves room to move either way, so a still axis
  // is due to the lock and not to an edge.
  scroll->setContentOffset({100, 100});
  scroll->isDirectionalLockEnabled = true;
  drag({150, 150}, {100, 120});  // 50 across, 30 down: locked sideways
  EXPECT_EQ(scroll->contentOffset(), Point(150, 100));
  scroll->isDirectionalLockEnabled = false;
  drag({150, 150}, {100, 120});
  // This drag continues from (150, 100), where the locked one ended: 150 + 50 across and 100 + 30
  // along the other axis.
  EXPECT_EQ(scroll->contentOffset(), Point(200, 130));
}

TEST_F(StripTableTest, TablesCellsAndRootViewsAnswerThePlatformsSideMargins) {
  struct Case {
    CGFloat screenWidth;
    CGFloat side;
  };
  // The widths 413 and 414 sit on either side of the step from 16 to 20.
  for (const Case& c : {Case{375, 16}, Case{413, 16}, Case{414, 20}, Case{428, 20}}) {
    SCOPED_TRACE(c.screenWidth);
    // Set before the views are created, since the side margin expected below follows the screen's
    // width.
    Screen::main().setBounds(c.screenWidth, 900);
    auto table = TableView::create({0, 0, c.screenWidth, 600});
    EXPECT_EQ(table->layoutMargins(), EdgeInsets(8, c.side, 8, c.side));
    auto collection = CollectionView::create({0, 0, c.screenWidth, 100}, CollectionViewFlowLayout::create());
    EXPECT_EQ(collection->layoutMargins().left, c.side);
    auto controller = ViewController::create();
    EXPECT_EQ(controller->view()->layoutMargins(), EdgeInsets(0, c.side, 0, c.side));
    // A plain view keeps 8 on every side whatever the screen width.
    EXPECT_EQ(View::create()->layoutMargins(), EdgeInsets(8, 8, 8, 8));
    // A default cell's text starts at the table's left layout margin.
    auto cell = TableViewCell::create();
    cell->setFrame({0, 0, c.screenWidth, 44});
    table->addSubview(cell);
    cell->textLabel()->setText("Title");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textLabel()->frame().minX(), c.side);
  }
}

TEST_F(StripTableTest, MarginsAreMeasuredFromTheSafeAreaAndKeepTheSuperviewsWhereAsked) {
  // The insets run top, left, bottom, right. The table fills the window's width and touches its
  // top, so those three sides grow, while its bottom at 600 stays clear of the inset that begins
  // at 812 - 34 = 778.
  window->setWindowSafeAreaInsets({44, 30, 34, 30});
  EXPECT_EQ(table->layoutMargins(), EdgeInsets(8 + 44, 16 + 30, 8, 16 + 30));  // the table ends above the bottom inset
  auto child = View::create({10, 100, 200, 100});
  table->addSubview(child);
  // The child starts at x 10, inside the 30 point left inset, so its left margin stays at 8 only
  // because this is off.
  child->insetsLayoutMarginsFromSafeArea = false;
  EXPECT_EQ(child->layoutMargins(), EdgeInsets(8, 8, 8, 8));
  // Preserving the table's margins: the table's 46 on the left reach 36 into the child.
  child->preservesSuperviewLayoutMargins = true;
  EXPECT_EQ(child->layoutMargins().left, 36);
  EXPECT_EQ(child->layoutMargins().right, 8);  // the child ends 165 points before the table's edge
  // The larger value wins: the child's own 40 now exceeds the 36 that reach in from the table,
  // where its earlier 8 did not.
  child->setLayoutMargins({0, 40, 0, 0});
  EXPECT_EQ(child->layoutMargins().left, 40);
}

}  // namespace
}  // namespace melvo::platform
