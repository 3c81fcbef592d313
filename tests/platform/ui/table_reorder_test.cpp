// Reordering rows by their grip, through the window's one dispatch: the drag lifts the row, the
// rows it passes open the gap, the table scrolls at its edges, and letting go runs the delegate's
// sequence and the data source's move (or the cancel, let go where it started or taken away).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "support/touch_input.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

using ReorderCalls = std::vector<std::string>;

constexpr CGFloat kRow = 44;
constexpr CGFloat kGripX = 320 - TableViewCell::kReorderControlWidth / 2;

// Rows named by where they started ("a0", "a1", ... and "b0", ... in the second section); rows
// listed in `fixed` may not move; the delegate keeps rows out of the second section when asked.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<std::string>> items;
  std::set<std::string> fixed;
  bool keepInSection = false;
  bool reloadWhenAsked = false;  // the delegate reloads the table while it is asked for a target
  ReorderCalls log;

  explicit Rows(std::vector<long> counts) {
    for (size_t s = 0; s < counts.size(); ++s) {
      items.emplace_back();
      for (long r = 0; r < counts[s]; ++r) items.back().push_back(std::string(1, static_cast<char>('a' + s)) + std::to_string(r));
    }
  }
  const std::string& at(const IndexPath& p) const { return items[static_cast<size_t>(p.section())][static_cast<size_t>(p.row())]; }
  long numberOfSections(TableView&) override { return static_cast<long>(items.size()); }
  long numberOfRows(TableView&, long section) override { return static_cast<long>(items[static_cast<size_t>(section)].size()); }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    auto cell = table.dequeueReusableCell("row", p);
    cell->textLabel()->setText(at(p));
    cell->showsReorderControl = true;
    return cell;
  }
  bool canMoveRow(TableView&, const IndexPath& p) override { return !fixed.count(at(p)); }
  void moveRow(TableView&, const IndexPath& from, const IndexPath& to) override {
    log.push_back("move " + from.description() + " " + to.description());
    std::string item = at(from);
    auto& source = items[static_cast<size_t>(from.section())];
    source.erase(source.begin() + from.row());
    auto& into = items[static_cast<size_t>(to.section())];
    into.insert(into.begin() + to.row(), item);
  }
  IndexPath targetIndexPathForMove(TableView& table, const IndexPath& from, const IndexPath& proposed) override {
    if (reloadWhenAsked) {
      reloadWhenAsked = false;
      table.reloadData();
      log.push_back("asked " + from.description());
    }
    return keepInSection ? TableView::keptInSection(table, from, proposed) : proposed;
  }
  void willBeginReorderingRow(TableView&, const IndexPath& p) override { log.push_back("begin " + p.description()); }
  void didEndReorderingRow(TableView&, const IndexPath& p) override { log.push_back("end " + p.description()); }
  void didCancelReorderingRow(TableView&, const IndexPath& p) override { log.push_back("cancel " + p.description()); }
  void didSelectRow(TableView&, const IndexPath& p) override { log.push_back("select " + p.description()); }
};

class TableReorderTest : public UiTest {
 protected:
  void make(std::vector<long> counts) {
    rows = std::make_shared<Rows>(std::move(counts));
    table = TableView::create({0, 0, 320, 440});
    table->registerClass<TableViewCell>("row");
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->allowsSelectionDuringEditing = true;
    table->setEditing(true);
    window = Window::create({0, 0, 320, 440});
    window->addSubview(table);
    table->layoutIfNeeded();
  }
  // The finger on the grip of the row on show at `y` (window), moved by `steps` points each, a
  // twentieth of a second apart.
  TouchPtr grab(CGFloat y, const std::vector<CGFloat>& steps) {
    auto touch = test::touchDown(*window, {kGripX, y});
    for (CGFloat dy : steps) {
      y += dy;
      test::touchMove(touch, {kGripX, y});
      world().advance(0.05);
    }
    return touch;
  }
  std::vector<std::string> order(long section = 0) const { return rows->items[static_cast<size_t>(section)]; }
  std::shared_ptr<Rows> rows;
  TableViewPtr table;
  std::shared_ptr<Window> window;
};

TEST_F(TableReorderTest, DraggingTheGripMovesTheRowWhereItIsLetGo) {
  struct Case {
    const char* what;
    std::vector<long> counts;
    std::set<std::string> fixed;
    bool keepInSection;
    long row;                    // the row lifted (section 0)
    std::vector<CGFloat> steps;  // the finger's moves
    bool cancelTouch;            // the window system takes the finger away
    ReorderCalls log;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"down two rows", {6}, {}, false, 1, {10, 30, 30, 18}, false,
       {"begin [0, 1]", "move [0, 1] [0, 3]", "end [0, 3]"}, {"a0", "a2", "a3", "a1", "a4", "a5"}},
      {"up three rows", {6}, {}, false, 4, {-20, -40, -40, -32}, false,
       {"begin [0, 4]", "move [0, 4] [0, 1]", "end [0, 1]"}, {"a0", "a4", "a1", "a2", "a3", "a5"}},
      {"back where it started", {6}, {}, false, 2, {30, 30, -30, -30}, false,
       {"begin [0, 2]", "cancel [0, 2]"}, {"a0", "a1", "a2", "a3", "a4", "a5"}},
      {"onto a row that may not move", {6}, {"a4"}, false, 1, {40, 40, 40, 40}, false,
       {"begin [0, 1]", "move [0, 1] [0, 3]", "end [0, 3]"}, {"a0", "a2", "a3", "a1", "a4", "a5"}},
      {"into another section, redirected", {3, 3}, {}, true, 0, {40, 40, 40, 40, 40}, false,
       {"begin [0, 0]", "move [0, 0] [0, 2]", "end [0, 2]"}, {"a1", "a2", "a0"}},
      {"the touch taken away", {6}, {}, false, 1, {30, 30, 30}, true,
       {"begin [0, 1]", "cancel [0, 1]"}, {"a0", "a1", "a2", "a3", "a4", "a5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.counts);
    rows->fixed = c.fixed;
    rows->keepInSection = c.keepInSection;
    table->reloadData();
    table->layoutIfNeeded();
    const CGFloat y = static_cast<CGFloat>(c.row) * kRow + kRow / 2;
    auto lifted = table->cellForRow(IndexPath::forRow(c.row, 0));
    ASSERT_TRUE(lifted && lifted->reorderControl());
    auto touch = grab(y, c.steps);
    // Held: the row follows the finger, drawn over the other rows.
    ASSERT_EQ(table->liftedRow(), IndexPath::forRow(c.row, 0));
    CGFloat moved = 0;
    for (CGFloat dy : c.steps) moved += dy;
    EXPECT_FLOAT_EQ(lifted->frame().minY(), static_cast<CGFloat>(c.row) * kRow + moved);
    EXPECT_EQ(table->subviews().back(), lifted);
    if (c.cancelTouch) {
      test::touchCancel(touch);
    } else {
      test::touchUp(touch);
    }
    world().advance(1);
    EXPECT_FALSE(table->liftedRow());
    EXPECT_EQ(rows->log, c.log);
    EXPECT_EQ(order(), c.order);
    // Every row on show sits in its place again, showing its item.
    for (const auto& p : table->indexPathsForVisibleRows()) {
      auto cell = table->cellForRow(p);
      EXPECT_EQ(cell->frame(), table->rectForRow(p)) << p.description();
      EXPECT_EQ(cell->textLabel()->text(), rows->at(p)) << p.description();
      EXPECT_FALSE(cell->layer().shadowOpacity() > 0) << p.description();
    }
    EXPECT_EQ(table->updateErrorCount(), 0) << table->lastError();
  }
}

TEST_F(TableReorderTest, TheRowsPassedOpenTheGapAndFixedRowsStay) {
  make({6});
  rows->fixed = {"a4"};
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_FALSE(table->cellForRow(IndexPath::forRow(4, 0))->reorderControl()) << "a row that may not move has no grip";
  auto touch = grab(kRow + kRow / 2, {40, 40});
  world().advance(1);
  EXPECT_EQ(table->liftedRowTarget(), IndexPath::forRow(3, 0));
  EXPECT_FLOAT_EQ(table->cellForRow(IndexPath::forRow(2, 0))->frame().minY(), kRow);
  EXPECT_FLOAT_EQ(table->cellForRow(IndexPath::forRow(3, 0))->frame().minY(), 2 * kRow);
  // Further down the fixed row keeps its place, and the gap with it.
  test::touchMove(touch, {kGripX, kRow + kRow / 2 + 200});
  world().advance(1);
  EXPECT_EQ(table->liftedRowTarget(), IndexPath::forRow(3, 0));
  EXPECT_FLOAT_EQ(table->cellForRow(IndexPath::forRow(4, 0))->frame().minY(), 4 * kRow);
  test::touchUp(touch);
  world().advance(1);
}

// A clear table over something else (the player's queue over its video): opaque rows cover it,
// and the gap the held row leaves open shows the colour the rows are seen on, not what is behind.
TEST_F(TableReorderTest, TheGapShowsTheRowsBackdropNotWhatLiesBehindAClearTable) {
  make({6});
  window->setBackgroundColor(Color::whiteColor());
  auto behind = View::create(window->bounds());
  behind->setBackgroundColor(Color::redColor());
  window->insertSubview(behind, 0);
  table->setBackgroundColor(Color::clearColor());
  for (long r = 0; r < 6; ++r) table->cellForRow(IndexPath::forRow(r, 0))->setBackgroundColor(Color::whiteColor());
  const auto redAt = [&](CGFloat y) {
    const ImagePtr picture = window->snapshot(1);
    const auto& rgba = picture->pixels().rgba;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(picture->pixelWidth()) + 100) * 4;
    return rgba[i] > 200 && rgba[i + 1] < 100 && rgba[i + 2] < 100;
  };
  ASSERT_FALSE(redAt(kRow * 2 + 3)) << "the rows cover what is behind";
  // The first row held two rows down and 6 points more: the strip above it is the gap's.
  auto touch = grab(kRow / 2, {10, 30, 30, 24});
  world().advance(1);
  ASSERT_EQ(table->liftedRowTarget(), IndexPath::forRow(2, 0));
  for (CGFloat y : {kRow * 2 + 1, kRow * 2 + 5}) EXPECT_FALSE(redAt(y)) << "at " << y;
  test::touchUp(touch);
  world().advance(1);
  EXPECT_FALSE(redAt(kRow * 2 + 3)) << "landed";
}

TEST_F(TableReorderTest, HeldAtTheBottomEdgeTheTableScrollsAndTheRowLandsFarDown) {
  make({40});
  auto touch = grab(kRow + kRow / 2, {100, 100, 100, 140});
  const CGFloat offset = table->contentOffset().y;
  world().advance(1);
  EXPECT_GT(table->contentOffset().y, offset + 100) << "scrolled while held near the edge";
  // The lifted row stays under the finger as the content moves.
  auto lifted = table->cellForRow(IndexPath::forRow(1, 0));
  ASSERT_TRUE(lifted);
  EXPECT_FLOAT_EQ(lifted->frame().minY() - table->contentOffset().y, 440 - kRow);
  world().advance(10);
  EXPECT_FLOAT_EQ(table->contentOffset().y, table->maximumContentOffset().y) << "until the end, then it stops";
  test::touchUp(touch);
  world().advance(1);
  EXPECT_EQ(rows->log, (ReorderCalls{"begin [0, 1]", "move [0, 1] [0, 39]", "end [0, 39]"}));
  EXPECT_EQ(order().back(), "a1");
}

TEST_F(TableReorderTest, AGripPressTapsNothingAndDragsElsewhereStillScroll) {
  make({30});
  test::tap(*window, {kGripX, 2 * kRow + kRow / 2});
  world().advance(1);
  EXPECT_TRUE(rows->log.empty()) << rows->log.front();
  // The row itself still taps, and a drag on it scrolls the table (no row lifted).
  test::tap(*window, {100, 2 * kRow + kRow / 2});
  EXPECT_EQ(rows->log, (ReorderCalls{"select [0, 2]"}));
  test::pan(*window, {100, 400}, {100, 200}, 0.5, 10);
  world().advance(5);
  EXPECT_GT(table->contentOffset().y, 150);
  EXPECT_EQ(rows->log.size(), 1u);
  // A reload while a row is held lets it go where it started.
  auto touch = grab(400, {-30});
  ASSERT_TRUE(table->liftedRow());
  const IndexPath held = *table->liftedRow();
  table->reloadData();
  EXPECT_FALSE(table->liftedRow());
  EXPECT_EQ(rows->log.back(), "cancel " + held.description());
  test::touchMove(touch, {kGripX, 300});
  test::touchUp(touch);
  world().advance(1);
  EXPECT_EQ(rows->log.back(), "cancel " + held.description());
}

// A delegate that reloads the table while it is asked where the row goes ends the drag there:
// the held row is let go where it started, and what it was asked about stays readable.
TEST_F(TableReorderTest, ADelegateThatReloadsWhileAskedEndsTheDragSafely) {
  make({6});
  rows->reloadWhenAsked = true;
  auto touch = grab(kRow + kRow / 2, {30, 30});
  test::touchUp(touch);
  world().advance(1);
  EXPECT_FALSE(table->liftedRow());
  EXPECT_EQ(rows->log, (ReorderCalls{"begin [0, 1]", "cancel [0, 1]", "asked [0, 1]"}));
  EXPECT_EQ(order(), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a5"}));
}

}  // namespace
}  // namespace melvo::platform
