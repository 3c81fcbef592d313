// Table row animations, animated editing, the editing controls' images, indentation while
// editing and scrolling to a whole section.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/table_view.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// Drives a table of three sections through batch updates, editing and scrolling to a section, then
// reads back what the table and the animation recorder noted. Rows is both data source and
// delegate, and its counts are the model: a test changes them first and then tells the table,
// which checks that the two agree. Its editing answers depend on the row number alone, so they
// repeat in each section. The fixture lays the table out once, so a test starts from five known
// rows per section, and world().advance() moves the clock that completions wait for.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  long numberOfSections(TableView&) override { return static_cast<long>(counts.size()); }
  long numberOfRows(TableView&, long section) override { return counts[static_cast<size_t>(section)]; }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    auto cell = table.dequeueReusableCell("row", p);
    cell->textLabel()->setText("Row");
    cell->showsReorderControl = true;
    return cell;
  }
  TableViewCellEditingStyle editingStyleForRow(TableView&, const IndexPath& p) override {
    return p.row() == 1 ? TableViewCellEditingStyle::Insert : TableViewCellEditingStyle::Delete;
  }
  bool shouldIndentWhileEditingRow(TableView&, const IndexPath& p) override { return p.row() != 2; }
  // The grip shows only on rows that can move.
  bool canMoveRow(TableView&, const IndexPath&) override { return true; }
  // One entry per section, so the vector's size is also the section count.
  std::vector<long> counts{5, 5, 5};
};

class TableAnimationTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    table = TableView::create({0, 0, 375, 300});
    table->registerClass<TableViewCell>("row");
    table->setDataSource(rows);
    table->setDelegate(rows);
    // Loads the starting counts and puts the first rows on show. Later batches are checked against
    // these counts, and cellForRow needs rows on show to return cells.
    table->layoutIfNeeded();
  }
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::shared_ptr<TableView> table;
};

TEST_F(TableAnimationTest, ABatchRecordsItsRowAnimationsAndCompletesWhenTheirAnimationEnds) {
  std::vector<bool> completions;
  // The model takes its final shape before the batch: 5 + 1 inserted = 6 in section 0, and 5 - 1
  // deleted = 4 in section 1. Section 2 is only reloaded and stays at 5.
  rows->counts[0] = 6;
  rows->counts[1] = 4;
  table->performBatchUpdates(
      [&] {
        table->insertRows({IndexPath::forRow(0, 0)}, TableViewRowAnimation::Fade);
        table->deleteRows({IndexPath::forRow(4, 1)}, TableViewRowAnimation::Left);
        table->reloadSections({2}, TableViewRowAnimation::None);
      },
      [&](bool finished) { completions.push_back(finished); });
  // Records keep the order of the calls, and the reload without animation is recorded too. The
  // size must hold before the entries are indexed.
  ASSERT_EQ(table->rowAnimations().size(), 3u);
  EXPECT_EQ(table->rowAnimations()[0].change, TableRowAnimationRecord::Change::InsertRows);
  EXPECT_EQ(table->rowAnimations()[0].animation, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->rowAnimations()[1].animation, TableViewRowAnimation::Left);
  EXPECT_EQ(table->rowAnimations()[2].sections, std::vector<long>{2});
  const AnimationRecord* record = AnimationRecorder::current().last();
  ASSERT_TRUE(record);
  EXPECT_DOUBLE_EQ(record->duration, TableView::kRowAnimationDuration);
  // The completion does not run inside performBatchUpdates when something in the batch is
  // animated.
  EXPECT_TRUE(completions.empty());
  // The two steps bracket the end of the animation: nothing has completed at 0.29 seconds, and
  // exactly one completion has run by 0.31.
  world().advance(0.29);
  EXPECT_TRUE(completions.empty());
  world().advance(0.02);
  EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(TableAnimationTest, BatchesWithoutAnimationOrThatFailTheCheckCompleteAtOnce) {
  struct Case {
    const char* name;
    long newCount;
    TableViewRowAnimation animation;
    bool finished;
  };
  // One row is inserted into five, so only a new count of 6 agrees. With 9 the check fails, and
  // the completion reports false even though Fade was asked for.
  const Case cases[] = {
      {"no animation", 6, TableViewRowAnimation::None, true},
      {"inconsistent counts", 9, TableViewRowAnimation::Fade, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rows->counts[0] = c.newCount;
    std::vector<bool> completions;
    table->performBatchUpdates([&] { table->insertRows({IndexPath::forRow(0, 0)}, c.animation); },
                               [&](bool finished) { completions.push_back(finished); });
    // No time is advanced first, so the completion must have run before performBatchUpdates
    // returned.
    EXPECT_EQ(completions, std::vector<bool>{c.finished});
    // Puts both the model and the table back to five rows. Without the reload the next case would
    // be counted from what this one left behind.
    rows->counts[0] = 5;
    table->reloadData();
  }
}

TEST_F(TableAnimationTest, AnimatedEditingIsRecordedAndShowsTintableControls) {
  // Counted relative to what is already recorded, so earlier animations do not disturb the check.
  size_t before = AnimationRecorder::current().records().size();
  table->setEditing(true, true);
  ASSERT_EQ(AnimationRecorder::current().records().size(), before + 1);
  EXPECT_DOUBLE_EQ(AnimationRecorder::current().last()->duration, TableView::kRowAnimationDuration);

  // Rows 0, 1 and 2 stand for the delegate's three answers: delete, insert, and delete without
  // indentation.
  auto deleting = table->cellForRow(IndexPath::forRow(0, 0));
  auto inserting = table->cellForRow(IndexPath::forRow(1, 0));
  auto unindented = table->cellForRow(IndexPath::forRow(2, 0));
  ASSERT_TRUE(deleting && inserting && unindented);
  // Both controls exist only while editing, and they are dereferenced below, so a missing one ends
  // the test here.
  ASSERT_TRUE(deleting->editControl() && deleting->reorderControl());
  EXPECT_EQ(deleting->editControl()->imageView()->image()->name(), TableViewCell::kDeleteControlImageName);
  EXPECT_EQ(inserting->editControl()->imageView()->image()->name(), TableViewCell::kInsertControlImageName);
  EXPECT_EQ(deleting->reorderControl()->imageView()->image()->name(), TableViewCell::kReorderControlImageName);
  deleting->reorderControl()->imageView()->setTintColor(Color::redColor());
  EXPECT_EQ(deleting->reorderControl()->imageView()->tintColor(), Color::redColor());

  // The delegate's shouldIndentWhileEditingRow: row 2's content stays at the left edge.
  EXPECT_EQ(deleting->contentView()->frame().minX(), TableViewCell::kEditControlWidth);
  EXPECT_EQ(unindented->contentView()->frame().minX(), 0);

  // Leaving without animation takes the control off the same cell at once and adds no record, so
  // the total stays at the one from entering.
  table->setEditing(false, false);
  EXPECT_FALSE(deleting->editControl());
  EXPECT_EQ(AnimationRecorder::current().records().size(), before + 1);
}

TEST_F(TableAnimationTest, ScrollingToRowNotFoundScrollsToTheSection) {
  // A row of kNotFound means the section as a whole. Without animation the offset is final on
  // return and can be read straight away.
  table->scrollToRow(IndexPath::forRow(IndexPath::kNotFound, 1), TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, table->rectForSection(1).minY());
  EXPECT_EQ(table->errorCount(), 0);
  // Only sections 0 to 2 exist, so this request is counted as an error, while the valid one above
  // left the count at 0.
  table->scrollToRow(IndexPath::forRow(IndexPath::kNotFound, 7), TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->errorCount(), 1);  // no such section
}

}  // namespace
}  // namespace melvo::platform
