// The table view: layout and contentSize, visible rows and reuse, display callbacks, batch
// updates with their consistency check, selection, editing, moving rows, the cells' layout.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/interface_style.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"
#include "support/touch_input.h"

namespace melvo::platform {
namespace {

// A cell that counts its reuse.
class CountingCell : public TableViewCell {
 public:
  CountingCell(TableViewCellStyle style, const std::string& id) : TableViewCell(style, id) {}
  void prepareForReuse() override {
    // The base call does the real resetting: a reused cell must come back neither selected nor
    // highlighted, which the test of reuse at the end of this file checks on this class.
    TableViewCell::prepareForReuse();
    ++reuses;
  }
  // Stays 0 for a cell that is freshly made, so a count above 0 shows that the cell came out of
  // the reuse pool.
  int reuses = 0;
};

// Data source and delegate in one, recording what the table asks and tells.
class Source : public TableViewDataSource, public TableViewDelegate {
 public:
  // One entry per section, holding that section's row count: {100} is one section of 100 rows, {3,
  // 0, 2} three sections with the middle one empty. A test that changes it must also tell the
  // table, by an update or a reload, or the two disagree.
  std::vector<long> rows{100};
  std::map<IndexPath, CGFloat> heights;  // rows not listed: the table's rowHeight
  // One height for the header of every section. Empty leaves the choice to the table, which is not
  // the same as 0.
  std::optional<CGFloat> headerHeight;
  std::optional<CGFloat> footerHeight;
  std::vector<std::string> log;
  // Filled in the order of the calls, so its first and last entries bound the rows that were
  // built. The fixture's take() does not empty it; tests that compare it clear it themselves.
  std::vector<IndexPath> asked;  // cellForRow
  bool logScroll = false;
  std::optional<IndexPath> refuseSelect;
  std::optional<IndexPath> redirectSelect;
  std::vector<std::pair<IndexPath, IndexPath>> moves;
  std::vector<IndexPath> commits;
  // Builds the cell in place of the standard code below when set. The row is recorded in asked
  // first either way.
  std::function<TableViewCellPtr(TableView&, const IndexPath&)> make;

  long numberOfSections(TableView&) override { return static_cast<long>(rows.size()); }
  // The section is not checked, so it must be one that numberOfSections counted from the same
  // vector.
  long numberOfRows(TableView&, long section) override { return rows[static_cast<size_t>(section)]; }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    asked.push_back(p);
    if (make) return make(table, p);
    // Needs CountingCell registered under "cell" on the asking table, as the fixture does and as
    // the tests with a table of their own repeat. With another class the cast gives null and the
    // next line fails.
    auto cell = std::dynamic_pointer_cast<CountingCell>(table.dequeueReusableCell("cell", p));
    cell->textLabel()->setText("Row " + std::to_string(p.section()) + "." + std::to_string(p.row()));
    return cell;
  }
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath& p) override {
    auto it = heights.find(p);
    return it == heights.end() ? std::nullopt : std::optional<CGFloat>(it->second);
  }
  std::optional<CGFloat> heightForHeader(TableView&, long) override { return headerHeight; }
  std::optional<CGFloat> heightForFooter(TableView&, long) override { return footerHeight; }
  // Descriptions put the section first while IndexPath::forRow takes the row first: forRow(3, 0)
  // is logged as "[0, 3]". Keep this in mind when matching log lines with the paths in the tests.
  void willDisplayCell(TableView&, TableViewCell&, const IndexPath& p) override { log.push_back("show " + p.description()); }
  void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath& p) override {
    log.push_back("hide " + p.description());
  }
  std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& p) override {
    log.push_back("willSelect " + p.description());
    // An empty optional equals no path, so nothing is refused until a test names a row. The
    // refusal is looked at before the redirection, so a refused row stays refused while a
    // redirection is set.
    if (refuseSelect == p) return std::nullopt;
    // Applies to whichever row was tapped, not to one in particular, until the test clears it.
    if (redirectSelect) return redirectSelect;
    return p;
  }
  std::optional<IndexPath> willDeselectRow(TableView&, const IndexPath& p) override {
    log.push_back("willDeselect " + p.description());
    return p;
  }
  void didSelectRow(TableView&, const IndexPath& p) override { log.push_back("didSelect " + p.description()); }
  void didDeselectRow(TableView&, const IndexPath& p) override { log.push_back("didDeselect " + p.description()); }
  void scrollViewDidScroll(ScrollView&) override {
    if (logScroll) log.push_back("scroll");
  }
  bool canMoveRow(TableView&, const IndexPath&) override { return true; }
  // Keeps the row counts in step with the move, as the table compares them with what it knows.
  // Within one section the two changes cancel, {4, 3} staying {4, 3}; from section 0 to section 1
  // they would give {3, 4}.
  void moveRow(TableView&, const IndexPath& from, const IndexPath& to) override {
    moves.emplace_back(from, to);
    rows[static_cast<size_t>(from.section())]--;
    rows[static_cast<size_t>(to.section())]++;
  }
  // Only records the commit. The row is not taken out of rows, so the table's counts stay valid
  // afterwards.
  void commitEditing(TableView&, TableViewCellEditingStyle, const IndexPath& p) override { commits.push_back(p); }
};

// A table 440 points high with rows of 44 points shows exactly ten rows at offset 0, and most
// numbers below follow from that. No layout happens here: a test first shapes its source, then
// calls layoutIfNeeded() to have the table read it.
class TableTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    source = std::make_shared<Source>();
    table = TableView::create({0, 0, 320, 440});
    table->registerClass<CountingCell>("cell");
    table->setDataSource(source);
    table->setDelegate(source);
  }
  // Hands over the log since the last call and empties it, so a comparison covers just the steps
  // in between. Calling it and dropping the result discards the display callbacks of the first
  // layout.
  std::vector<std::string> take() {
    auto out = source->log;
    source->log.clear();
    return out;
  }
  // Held here because the table does not keep its data source alive: the last test lets go of its
  // sources and finds a table without sections. Tests with a source of their own hold it in a
  // local variable for the same reason.
  std::shared_ptr<Source> source;
  std::shared_ptr<TableView> table;
};

using CallLog = std::vector<std::string>;

// Everything is stacked from the top: table header 0 to 100, section 0 header to 130, its rows to
// 174, 254 and 298, its footer to 310. Section 1 has no rows but still takes 30 + 12 = 42 points,
// so section 2 starts at 352. The whole comes to 100 + 126 + 212.5 + 7 = 445.5.
TEST_F(TableTest, HeightsOfHeadersRowsAndFootersSumToTheContentSize) {
  source->rows = {3, 0, 2};
  source->heights[IndexPath::forRow(1, 0)] = 80;
  // Half a point, to show that row heights are summed as given and not rounded to whole points.
  source->heights[IndexPath::forRow(0, 2)] = 0.5f;
  source->headerHeight = 30;
  source->footerHeight = 12;
  auto header = View::create({0, 0, 320, 100});
  table->setTableHeaderView(header);
  table->setTableFooterView(View::create({0, 0, 320, 7}));
  table->layoutIfNeeded();

  float rows = 44 + 80 + 44 + 0.5f + 44;
  EXPECT_FLOAT_EQ(table->contentSize().height, 100 + 3 * (30 + 12) + rows + 7);
  EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)), Rect(0, 130, 320, 44));
  EXPECT_EQ(table->rectForRow(IndexPath::forRow(2, 0)), Rect(0, 254, 320, 44));
  EXPECT_EQ(table->rectForFooterInSection(0), Rect(0, 298, 320, 12));
  EXPECT_EQ(table->rectForSection(1), Rect(0, 310, 320, 42));
  EXPECT_EQ(table->rectForHeaderInSection(2), Rect(0, 352, 320, 30));
  // A row or section that does not exist answers the zero rectangle instead of failing. Section 0
  // has rows 0 to 2, and the sections are 0 to 2.
  EXPECT_EQ(table->rectForRow(IndexPath::forRow(9, 0)), Rect::zero());
  EXPECT_EQ(table->rectForSection(3), Rect::zero());
  EXPECT_EQ(header->frame(), Rect(0, 0, 320, 100));
}

TEST_F(TableTest, StyleDefaultsForHeadersWithAndWithoutTitles) {
  struct Titled : Source {
    std::optional<std::string> titleForHeader(TableView&, long s) override {
      return s == 0 ? std::optional<std::string>("Songs") : std::nullopt;
    }
  };
  // asked is the header height the delegate answers for both sections; titled and untitled are the
  // heights expected for section 0, which has a title, and section 1, which has none.
  struct Case {
    TableViewStyle style;
    std::optional<CGFloat> asked;
    CGFloat titled, untitled;
  };
  const Case cases[] = {
      {TableViewStyle::Plain, std::nullopt, TableView::kPlainHeaderHeight, 0},
      {TableViewStyle::Grouped, std::nullopt, TableView::kGroupedTitledHeaderHeight, TableView::kGroupedHeaderHeight},
      // Grouped tables read 0 as "the default"; screens give 0.001 for none.
      {TableViewStyle::Grouped, 0.0f, TableView::kGroupedTitledHeaderHeight, TableView::kGroupedHeaderHeight},
      {TableViewStyle::Grouped, 0.001f, 0.001f, 0.001f},
      {TableViewStyle::Plain, 0.0f, 0, 0},
  };
  // The style is fixed when a table is created, so each case builds its own table and registers
  // the cell class on it again.
  for (const Case& c : cases) {
    auto titled = std::make_shared<Titled>();
    titled->rows = {1, 1};
    titled->headerHeight = c.asked;
    auto t = TableView::create({0, 0, 320, 400}, c.style);
    t->registerClass<CountingCell>("cell");
    t->setDataSource(titled);
    t->setDelegate(titled);
    t->layoutIfNeeded();
    EXPECT_FLOAT_EQ(t->rectForHeaderInSection(0).height(), c.titled);
    EXPECT_FLOAT_EQ(t->rectForHeaderInSection(1).height(), c.untitled);
    // Leaves out the cases where the titled header is 0 or 0.001 points high; only a header with
    // room to show its title is searched for it.
    if (c.titled > 1) {
      auto view = std::dynamic_pointer_cast<TableViewHeaderFooterView>(t->headerView(0));
      ASSERT_TRUE(view);
      EXPECT_EQ(view->textLabel()->text(), "Songs");
    }
  }
}

TEST_F(TableTest, OnlyVisibleRowsGetCells) {
  table->layoutIfNeeded();
  ASSERT_EQ(source->asked.size(), 10u);  // 440 / 44
  EXPECT_EQ(source->asked.front(), IndexPath::forRow(0, 0));
  EXPECT_EQ(source->asked.back(), IndexPath::forRow(9, 0));
  EXPECT_EQ(table->visibleCells().size(), 10u);
  EXPECT_TRUE(table->cellForRow(IndexPath::forRow(9, 0)));
  // Row 10 starts at 440, exactly the lower edge of the view, and touching the edge does not count
  // as visible. Rows 10 and 50 both exist in the data; null only says that no cell shows them now.
  EXPECT_EQ(table->cellForRow(IndexPath::forRow(10, 0)), nullptr);
  EXPECT_EQ(table->cellForRow(IndexPath::forRow(50, 0)), nullptr);
  EXPECT_EQ(table->contentSize().height, 4400);

  // A row only partly in view gets a cell too.
  table->setContentOffset({0, 22});
  // The view now covers 22 to 462: row 0 still has 22 points in it and row 10, from 440 to 484,
  // has come in, which makes eleven rows. Setting the offset is enough; no layoutIfNeeded() is
  // needed to get the cells.
  auto visible = table->indexPathsForVisibleRows();
  ASSERT_EQ(visible.size(), 11u);
  EXPECT_EQ(visible.front(), IndexPath::forRow(0, 0));
  EXPECT_EQ(visible.back(), IndexPath::forRow(10, 0));
  auto cell = table->cellForRow(IndexPath::forRow(10, 0));
  ASSERT_TRUE(cell);
  // Cells are placed in content coordinates, so row 10 lies at 10 x 44 = 440 whatever the offset.
  EXPECT_EQ(cell->frame(), Rect(0, 440, 320, 44));
  EXPECT_EQ(table->indexPathForCell(*cell), IndexPath::forRow(10, 0));
}

TEST_F(TableTest, ScrollingRecyclesCellsThroughPrepareForReuseInDisplayOrder) {
  table->layoutIfNeeded();
  auto first = table->cellForRow(IndexPath::forRow(0, 0));
  take();
  size_t made = table->createdCellCount();
  EXPECT_EQ(made, 10u);

  // Two rows of 44 points: the view moves from rows 0 to 9 to rows 2 to 11. Two cells leave and
  // two are needed, so no new cell has to be made.
  table->setContentOffset({0, 88});
  // The rows that leave go first, so that the rows that come can take their cells.
  EXPECT_EQ(take(), (CallLog{"hide [0, 0]", "hide [0, 1]", "show [0, 10]", "show [0, 11]"}));
  EXPECT_EQ(table->createdCellCount(), made);
  auto reused = std::dynamic_pointer_cast<CountingCell>(table->cellForRow(IndexPath::forRow(10, 0)));
  auto reused2 = std::dynamic_pointer_cast<CountingCell>(table->cellForRow(IndexPath::forRow(11, 0)));
  ASSERT_TRUE(reused && reused2);
  // Two cells were free, and which of them serves row 10 is left open; the cell of row 0 must just
  // be one of the two.
  EXPECT_TRUE(reused == first || reused2 == first);
  EXPECT_EQ(reused->reuses + reused2->reuses, 2);
  EXPECT_EQ(reused->textLabel()->text(), "Row 0.10");
  // Cells that come into view are laid out at once.
  EXPECT_EQ(reused->textLabel()->frame(), Rect(16, 11, 288, 21));

  // A full scroll to the end never makes more than one screen of cells.
  for (float y = 88; y <= 4400 - 440; y += 37) table->setContentOffset({0, y});
  // The loop's steps of 37 end at 3936, short of the end at 3960, so the last offset is set apart.
  // As 37 does not divide the row height, the steps stop mid-row, where eleven rows show at once;
  // hence the limit of 11 cells.
  table->setContentOffset({0, 4400 - 440});
  EXPECT_LE(table->createdCellCount(), 11u);
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), IndexPath::forRow(99, 0));
  // The books must balance: a cell is either on screen or in the pool, none lost and none counted
  // in both.
  EXPECT_EQ(table->reusePoolCount("cell") + table->visibleCells().size(), table->createdCellCount());
}

// The pass a data source is asked in: one number for every row a scroll brings, another for
// the next scroll; none outside a pass, nor once the rows were read again within one.
TEST_F(TableTest, EachScrollAsksForItsRowsInAPassOfItsOwn) {
  // The row asked for, with the table's pass number at the moment of asking.
  struct Ask {
    long row;
    uint64_t pass;
  };
  std::vector<Ask> asks;
  std::optional<uint64_t> afterReload;
  bool reloadOnce = false;
  source->make = [&](TableView& t, const IndexPath& p) -> TableViewCellPtr {
    asks.push_back({p.row(), t.tilePass()});
    if (reloadOnce && p.row() == 25) {
      // Cleared before the reload, because the same row is asked for again afterwards and would
      // otherwise reload without end.
      reloadOnce = false;
      t.reloadData();
      // Read while still inside the callback, right after the reload, to see that the pass that
      // was running is already over.
      afterReload = t.tilePass();
    }
    return t.dequeueReusableCell("cell", p);
  };
  // The passes of the asks since `from`, in order, each once.
  auto passesSince = [&](size_t from) {
    // Only neighbouring repeats are merged. A pass that came back after another one would be
    // listed twice, so a single entry means one unbroken pass for the whole range.
    std::vector<uint64_t> passes;
    for (size_t i = from; i < asks.size(); ++i) {
      if (passes.empty() || passes.back() != asks[i].pass) passes.push_back(asks[i].pass);
    }
    return passes;
  };
  // 0 stands for no pass running; the number is read outside any layout here and after each scroll
  // below.
  EXPECT_EQ(table->tilePass(), 0u);
  table->layoutIfNeeded();
  ASSERT_EQ(asks.size(), 10u);
  const auto first = passesSince(0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0], 0u);
  EXPECT_EQ(table->tilePass(), 0u);

  // A whole screen further, so that none of the old rows stays and exactly ten new ones, 10 to 19,
  // are asked for.
  table->setContentOffset({0, 440});
  ASSERT_EQ(asks.size(), 20u);
  const auto second = passesSince(10);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], 0u);
  EXPECT_NE(second[0], first[0]);
  EXPECT_EQ(table->tilePass(), 0u);

  // Rows read again from a callback end the pass: the rows come again in the next one.
  reloadOnce = true;
  // The screen becomes rows 20 to 29, and row 25 reloads the table in the middle of it. The rows
  // up to there belong to the interrupted pass; the next one starts over and runs to row 29, so
  // two passes appear.
  table->setContentOffset({0, 880});
  ASSERT_TRUE(afterReload.has_value());
  EXPECT_EQ(*afterReload, 0u);
  const auto third = passesSince(20);
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(asks[20].row, 20);
  EXPECT_EQ(asks.back().row, 29);
  for (uint64_t pass : third) EXPECT_NE(pass, 0u);
  EXPECT_NE(third[0], second[0]);
  EXPECT_EQ(table->tilePass(), 0u);
}

// The heights of one section's rows are asked in a pass of their own, so a delegate may read
// once per pass what a section's rows share.
TEST_F(TableTest, EachSectionsHeightsAreAskedInAPassOfTheirOwn) {
  // Takes the place of the map of heights: every row is 44 points, and each question is noted with
  // its section and the pass it came in.
  struct Heights : Source {
    std::vector<std::pair<long, uint64_t>> asks;  // section, pass
    std::optional<CGFloat> heightForRow(TableView& t, const IndexPath& p) override {
      asks.emplace_back(p.section(), t.tilePass());
      return 44;
    }
  };
  auto heights = std::make_shared<Heights>();
  heights->rows = {3, 4};
  table->setDataSource(heights);
  table->setDelegate(heights);
  // A set, unlike the list in the test above: it gathers the different pass numbers a section saw,
  // wherever they stood. One element means that the section's heights were asked in a single pass.
  auto passesOf = [&](long section) {
    std::set<uint64_t> passes;
    for (const auto& [s, pass] : heights->asks) {
      if (s == section) passes.insert(pass);
    }
    return passes;
  };
  // Done twice, as the rule must hold for a later reload as well as for the first reading.
  // Clearing the notes keeps the passes of the two rounds apart.
  for (int reload = 0; reload < 2; ++reload) {
    heights->asks.clear();
    table->reloadData();
    table->layoutIfNeeded();
    const auto first = passesOf(0);
    const auto second = passesOf(1);
    // Must stop the test when it fails: the lines below read the first element, and an empty set
    // has none.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(*first.begin(), 0u);
    EXPECT_NE(*second.begin(), 0u);
    EXPECT_NE(*first.begin(), *second.begin());
    EXPECT_EQ(table->tilePass(), 0u);
  }
}

TEST_F(TableTest, OldDequeueAnswersNothingWithoutPoolOrRegistration) {
  // This form, without an index path, answers null for an identifier that is not registered, so
  // its callers have to check.
  EXPECT_EQ(table->dequeueReusableCell("unknown"), nullptr);
  // No layout has run, so the pool is empty and the cell is made from the class the fixture
  // registered.
  auto made = table->dequeueReusableCell("cell");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->reuseIdentifier(), "cell");

  // A nib registration makes cells from the nib.
  NibRegistry::shared().registerView("RowNib", [] { return TableViewCell::create(TableViewCellStyle::Subtitle); });
  // The first name finds the nib, the second is the reuse identifier. The factory above makes its
  // cell without an identifier, so the "nib" found on it below was given by the table.
  table->registerNib("RowNib", "nib");
  auto fromNib = table->dequeueReusableCell("nib");
  ASSERT_TRUE(fromNib);
  EXPECT_EQ(fromNib->style(), TableViewCellStyle::Subtitle);
  EXPECT_EQ(fromNib->reuseIdentifier(), "nib");

  // The index-path form reports an unknown id and still answers a cell.
  auto fallback = table->dequeueReusableCell("unknown", IndexPath::forRow(0, 0));
  ASSERT_TRUE(fallback);
  // The message names the identifier that was asked for, which is what helps to find a missing
  // registration.
  EXPECT_NE(table->lastError().find("unknown"), std::string::npos);
}

TEST_F(TableTest, ContentInsetIsHonouredByTheVisibleRange) {
  table->setContentInset({64, 0, 50, 0});
  // With a top inset of 64 this is the resting place at the top: the first row starts 64 points
  // below the view's upper edge.
  table->setContentOffset({0, -64});
  table->layoutIfNeeded();
  // 440 points from -64: rows 0..8 (row 8 ends at 396 > 376).
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 9u);
  table->scrollToRow(IndexPath::forRow(99, 0), TableViewScrollPosition::Bottom, false);
  // The bottom inset extends the range: row 99 ends at 4400, and it comes to rest 50 points above
  // the lower edge, at offset 4010.
  EXPECT_FLOAT_EQ(table->contentOffset().y, 4400 + 50 - 440);
  table->scrollToRow(IndexPath::forRow(0, 0), TableViewScrollPosition::Top, false);
  // Top means below the top inset, so row 0 goes to -64 and not to 0.
  EXPECT_FLOAT_EQ(table->contentOffset().y, -64);
}

// Row 20 spans 880 to 924 in a view 440 high. Top puts its start at the upper edge, Middle its
// centre, 902, at 220 points down, giving 682, and Bottom its end at the lower edge, giving 484.
// Row 99 starts at 4356, but the last offset that still fills the view is 3960.
TEST_F(TableTest, ScrollToRowPositions) {
  table->layoutIfNeeded();
  struct Case {
    TableViewScrollPosition position;
    long row;
    float start, expected;
  };
  const Case cases[] = {
      {TableViewScrollPosition::Top, 20, 0, 880},
      {TableViewScrollPosition::Middle, 20, 0, 880 + 22 - 220},
      {TableViewScrollPosition::Bottom, 20, 0, 924 - 440},
      {TableViewScrollPosition::None, 5, 0, 0},          // already visible: stays
      {TableViewScrollPosition::None, 20, 0, 924 - 440},  // below: the least scroll
      {TableViewScrollPosition::None, 2, 500, 88},        // above: to the top
      {TableViewScrollPosition::Top, 99, 0, 4400 - 440},  // clamped at the end
  };
  for (const Case& c : cases) {
    // Each case sets its own starting offset, so the outcome does not depend on the case before
    // it. For None the start decides whether anything moves.
    table->setContentOffset({0, c.start});
    table->scrollToRow(IndexPath::forRow(c.row, 0), c.position, false);
    EXPECT_FLOAT_EQ(table->contentOffset().y, c.expected) << static_cast<int>(c.position) << " row " << c.row;
  }
  // A row beyond the data is reported through lastError() rather than ending the program.
  table->scrollToRow(IndexPath::forRow(500, 0), TableViewScrollPosition::Top, false);
  EXPECT_NE(table->lastError().find("does not exist"), std::string::npos);
}

TEST_F(TableTest, AnimatedScrollEndsWithTheScrollingAnimation) {
  struct Ended : Source {
    int ended = 0;
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++ended; }
  };
  auto ended = std::make_shared<Ended>();
  table->setDataSource(ended);
  table->setDelegate(ended);
  table->layoutIfNeeded();
  // An animated scroll to row 50, at 50 x 44 = 2200. The offset and the cells are in place as soon
  // as the call returns; only the delegate's end callback waits for the clock.
  table->scrollToRow(IndexPath::forRow(50, 0), TableViewScrollPosition::Top, true);
  EXPECT_FLOAT_EQ(table->contentOffset().y, 2200);  // the final value at once
  EXPECT_TRUE(table->cellForRow(IndexPath::forRow(50, 0)));
  EXPECT_EQ(ended->ended, 0);
  // Moves the test's clock on, which is what lets the animation finish; before it, the callback
  // count must still be 0.
  world().advance(0.5);
  EXPECT_EQ(ended->ended, 1);
}

// The layout in numbers: header 0 to 20, rows to 64 and 108, no footer, second header 108 to 128,
// its rows to 172 and 216. A row owns its upper edge but not its lower one: 63.9 still hits row 0,
// and 64 already hits row 1. Headers and the space past the end hit no row.
TEST_F(TableTest, IndexPathForRowAtPoint) {
  source->rows = {2, 2};
  source->headerHeight = 20;
  source->footerHeight = 0;
  table->layoutIfNeeded();
  EXPECT_EQ(table->indexPathForRow({10, 5}), std::nullopt);  // header
  EXPECT_EQ(table->indexPathForRow({10, 20}), IndexPath::forRow(0, 0));
  EXPECT_EQ(table->indexPathForRow({10, 63.9f}), IndexPath::forRow(0, 0));
  EXPECT_EQ(table->indexPathForRow({10, 64}), IndexPath::forRow(1, 0));
  EXPECT_EQ(table->indexPathForRow({10, 110}), std::nullopt);  // second header
  EXPECT_EQ(table->indexPathForRow({10, 130}), IndexPath::forRow(0, 1));
  EXPECT_EQ(table->indexPathForRow({10, 1000}), std::nullopt);
  // The rectangle covers y from 50 to 150. It cuts both rows of section 0 and, across the second
  // header, the first row of section 1; the next row starts at 172 and stays out.
  EXPECT_EQ(table->indexPathsForRows({0, 50, 320, 100}),
            (std::vector<IndexPath>{IndexPath::forRow(0, 0), IndexPath::forRow(1, 0), IndexPath::forRow(0, 1)}));
}

// --- batch updates ---

TEST_F(TableTest, InconsistentBatchUpdateIsReportedAndTheTableRecovers) {
  source->rows = {5};
  table->layoutIfNeeded();
  // Selected beforehand so that the test can see the selection go when the table falls back to
  // reading everything again.
  table->selectRow(IndexPath::forRow(1, 0), false, TableViewScrollPosition::None);
  take();

  source->rows = {7};  // two rows added, one announced
  // Starts as true, so finding false later proves that the completion ran and reported the
  // failure.
  bool finished = true;
  // The rule of the check: old count plus inserted rows minus deleted rows must equal what the
  // data source now says. Here 5 + 1 is 6, but the source answers 7.
  table->performBatchUpdates([&] { table->insertRows({IndexPath::forRow(0, 0)}); },
                             [&](bool f) { finished = f; });
  EXPECT_FALSE(finished);
  EXPECT_EQ(table->updateErrorCount(), 1);
  EXPECT_NE(table->lastError().find("invalid number of rows in section 0"), std::string::npos) << table->lastError();
  // Reloaded from the data source: everything is there and consistent again.
  EXPECT_EQ(table->numberOfRows(0), 7);
  EXPECT_EQ(table->visibleCells().size(), 7u);
  EXPECT_EQ(table->contentSize().height, 7 * 44);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

  // The next, consistent update goes through.
  source->rows = {6};
  // A single call outside beginUpdates and endUpdates counts as an update of its own and is
  // checked alike: 7 - 1 = 6. The error count stays at 1 from before, as it adds up until it is
  // cleared.
  table->deleteRows({IndexPath::forRow(6, 0)});
  EXPECT_EQ(table->updateErrorCount(), 1);
  EXPECT_EQ(table->numberOfRows(0), 6);
}

TEST_F(TableTest, UpdateErrorsOfEveryKind) {
  // after is what the data source answers once the update has run, starting from {4, 2}; message
  // is a part of the error text that tells the kinds apart.
  struct Case {
    const char* name;
    std::vector<long> after;
    std::function<void(TableView&)> update;
    const char* message;
  };
  // Except in "sections", the counts add up, so that only the bad index can be at fault: 4 - 1 = 3
  // rows for the deletion, 4 + 1 = 5 for the insertion, 4 - 2 = 2 for the row named twice. Deleted
  // and reloaded rows are numbered as before the update, so row 4 of four is out of range;
  // inserted ones as after it, so row 9 of five is.
  const Case cases[] = {
      {"delete out of range", {3, 2}, [](TableView& t) { t.deleteRows({IndexPath::forRow(4, 0)}); }, "attempt to delete row 4"},
      {"insert out of range", {5, 2}, [](TableView& t) { t.insertRows({IndexPath::forRow(9, 0)}); }, "attempt to insert row 9"},
      {"sections", {4, 2, 1}, [](TableView&) {}, "invalid number of sections"},
      {"insert section wrong", {4, 2, 1}, [](TableView& t) { t.insertSections({5}); }, "attempt to insert section 5"},
      {"deleted twice", {2, 2}, [](TableView& t) { t.deleteRows({IndexPath::forRow(1, 0), IndexPath::forRow(1, 0)}); }, "named twice"},
      {"reload missing", {4, 2}, [](TableView& t) { t.reloadRows({IndexPath::forRow(4, 0)}); }, "attempt to reload row"},
  };
  for (const Case& c : cases) {
    // Back to the same start for each case. The source is set right before the reload, and the
    // errors are cleared after it, so the count of 1 below belongs to this case alone.
    source->rows = {4, 2};
    table->reloadData();
    table->layoutIfNeeded();
    table->clearErrors();
    // The data changes first and the table is told afterwards; the table then compares the
    // announced changes with the new counts.
    source->rows = c.after;
    table->beginUpdates();
    c.update(*table);
    table->endUpdates();
    EXPECT_EQ(table->updateErrorCount(), 1) << c.name;
    EXPECT_NE(table->lastError().find(c.message), std::string::npos) << c.name << ": " << table->lastError();
    // After an error the table holds the source's numbers and not its old ones, even when the
    // number of sections changed.
    EXPECT_EQ(table->numberOfSections(), static_cast<long>(c.after.size())) << c.name;
  }
}

TEST_F(TableTest, ConsistentUpdatesKeepCellsAndSelectionOnTheirRows) {
  source->rows = {20};
  table->layoutIfNeeded();
  auto cell5 = table->cellForRow(IndexPath::forRow(5, 0));
  table->selectRow(IndexPath::forRow(5, 0), false, TableViewScrollPosition::None);
  take();
  source->asked.clear();

  // One row in and one out leave 20. The row to delete is named by its old number and the inserted
  // one by its new number, so the order of the two calls below does not change which rows are
  // meant.
  source->rows = {20};
  table->beginUpdates();
  table->insertRows({IndexPath::forRow(0, 0)});
  table->deleteRows({IndexPath::forRow(2, 0)});
  table->endUpdates();
  EXPECT_EQ(table->updateErrorCount(), 0) << table->lastError();
  // Row 5 stays row 5 (one in above, one out above); the same cell shows it.
  EXPECT_EQ(table->cellForRow(IndexPath::forRow(5, 0)), cell5);
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(5, 0));
  EXPECT_TRUE(cell5->isSelected());
  // Only the inserted row was asked for.
  EXPECT_EQ(source->asked, (std::vector<IndexPath>{IndexPath::forRow(0, 0)}));

  source->rows = {21};
  // Inserted above the selected row, which moves from 5 to 6 and takes both its cell and its
  // selection along.
  table->insertRows({IndexPath::forRow(3, 0)});
  EXPECT_EQ(table->cellForRow(IndexPath::forRow(6, 0)), cell5);
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(6, 0));

  // A reloaded row is asked for again; a deleted section takes its rows with it.
  source->asked.clear();
  table->reloadRows({IndexPath::forRow(6, 0)});
  EXPECT_EQ(source->asked, (std::vector<IndexPath>{IndexPath::forRow(6, 0)}));
  // Reloading a row drops its selection, unlike moving it; a caller that wants to keep it must
  // select the row again.
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

  source->rows = {21, 3};
  table->insertSections({1});
  EXPECT_EQ(table->numberOfSections(), 2);
  source->rows = {3};
  // The old section 1 becomes section 0, so its three rows are what remains: 3 x 44 points of
  // content.
  table->deleteSections({0});
  EXPECT_EQ(table->updateErrorCount(), 0) << table->lastError();
  EXPECT_EQ(table->numberOfRows(0), 3);
  EXPECT_EQ(table->contentSize().height, 3 * 44);
}

// --- selection ---

TEST_F(TableTest, SingleSelectionDeselectsThePreviousRowBeforeDidSelect) {
  table->layoutIfNeeded();
  take();
  EXPECT_TRUE(table->tapRow(IndexPath::forRow(0, 0)));
  EXPECT_TRUE(table->tapRow(IndexPath::forRow(1, 0)));
  // The second tap shows the order: the new row is asked first, then the old row is asked and
  // told, and only then is the new one told. A delegate reading the selection in didSelect thus
  // finds the old row already let go.
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 0]", "didSelect [0, 0]", "willSelect [0, 1]", "willDeselect [0, 0]",
                         "didDeselect [0, 0]", "didSelect [0, 1]"}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath::forRow(1, 0)}));
  EXPECT_FALSE(table->cellForRow(IndexPath::forRow(0, 0))->isSelected());
  EXPECT_TRUE(table->cellForRow(IndexPath::forRow(1, 0))->isSelected());

  // Tapping the selected row selects it again (no deselection in single mode).
  table->tapRow(IndexPath::forRow(1, 0));
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 1]", "didSelect [0, 1]"}));
}

TEST_F(TableTest, WillSelectCanRefuseOrRedirect) {
  table->layoutIfNeeded();
  take();
  source->refuseSelect = IndexPath::forRow(3, 0);
  // tapRow answers whether a row was selected. A refusal ends the tap there, with no didSelect.
  EXPECT_FALSE(table->tapRow(IndexPath::forRow(3, 0)));
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 3]"}));
  source->redirectSelect = IndexPath::forRow(4, 0);
  EXPECT_TRUE(table->tapRow(IndexPath::forRow(2, 0)));
  // The question names the tapped row and the answer the row chosen instead. Row 4 is not asked
  // about in its turn, so a redirection cannot set off another.
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 2]", "didSelect [0, 4]"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(4, 0));
}

TEST_F(TableTest, MultipleSelectionTogglesRows) {
  table->allowsMultipleSelection = true;
  table->layoutIfNeeded();
  take();
  table->tapRow(IndexPath::forRow(2, 0));
  table->tapRow(IndexPath::forRow(0, 0));
  // The second tap on a selected row takes the way of deselection: willDeselect is asked and
  // willSelect is not. Row 0, selected in between, stays selected.
  table->tapRow(IndexPath::forRow(2, 0));
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 2]", "didSelect [0, 2]", "willSelect [0, 0]", "didSelect [0, 0]",
                         "willDeselect [0, 2]", "didDeselect [0, 2]"}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath::forRow(0, 0)}));
}

TEST_F(TableTest, SelectionInCodeCallsNoDelegateAndFollowsTheCells) {
  table->layoutIfNeeded();
  take();
  // Row 60 starts at 2640, far below the screen, so the position makes the table scroll to it, to
  // 2640 + 22 - 220 = 2442. Selection belongs to the index path; the cell takes it on when it is
  // shown.
  table->selectRow(IndexPath::forRow(60, 0), false, TableViewScrollPosition::Middle);
  EXPECT_TRUE(take().size() > 0);  // only display callbacks: the table scrolled
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(60, 0));
  auto cell = table->cellForRow(IndexPath::forRow(60, 0));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->isSelected());
  for (const auto& entry : source->log) EXPECT_EQ(entry.find("Select"), std::string::npos);
  // A recycled cell shown for another row is not selected.
  table->setContentOffset({0, 0});
  for (auto& c : table->visibleCells()) EXPECT_FALSE(c->isSelected());
  // No path means clearing the selection.
  table->selectRow(std::nullopt, false, TableViewScrollPosition::None);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  // Selection off: taps do nothing.
  table->allowsSelection = false;
  EXPECT_FALSE(table->tapRow(IndexPath::forRow(1, 0)));
}

// Calls the cell's touch methods directly, without the window's delivery, to show that the cell
// itself reports the tap to its table. The point, 142 down, lies in row 3, which spans 132 to 176.
TEST_F(TableTest, ACellsTouchEndedSelectsItsRow) {
  auto window = Window::create({0, 0, 320, 440});
  window->addSubview(table);
  table->layoutIfNeeded();
  take();
  auto cell = table->cellForRow(IndexPath::forRow(3, 0));
  ASSERT_TRUE(cell);
  auto touch = std::make_shared<Touch>(cell, Point(100, 3 * 44 + 10));
  cell->touchesBegan({touch}, nullptr);
  EXPECT_TRUE(cell->isHighlighted());
  // Set by hand, because no delivery runs here that would move the touch to its next phase.
  touch->phase = TouchPhase::Ended;
  cell->touchesEnded({touch}, nullptr);
  EXPECT_FALSE(cell->isHighlighted());
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 3]", "didSelect [0, 3]"}));
  EXPECT_TRUE(cell->isSelected());

  // A touch that ends outside the cell is no tap.
  auto outside = std::make_shared<Touch>(cell, Point(100, 3 * 44 + 10));
  cell->touchesBegan({outside}, nullptr);
  // y = 400 is well below row 3, so the same begin and end as above now select nothing.
  outside->moveTo({100, 400}, MonotonicTime::at(0.1));
  cell->touchesEnded({outside}, nullptr);
  EXPECT_TRUE(take().empty());
}

TEST_F(TableTest, TouchDeliveryTapsSelectRowsAndPansScroll) {
  auto window = Window::create({0, 0, 320, 440});
  window->addSubview(table);
  table->layoutIfNeeded();
  take();
  // This time the touch goes through the window, which has to find the cell by itself: y = 108 is
  // in row 2, from 88 to 132.
  test::tap(*window, {100, 2 * 44 + 20});
  EXPECT_EQ(take(), (CallLog{"willSelect [0, 2]", "didSelect [0, 2]"}));

  // A finger dragged up 200 points in 0.5 s scrolls the content through the table's own pan
  // recogniser: 200 points with the finger, then 400 pt/s = 0.4 pt/ms decelerating for
  // 0.4 x 499.5 = 200 more, gliding there on the clock. New rows come into view.
  test::pan(*window, {100, 400}, {100, 200}, 0.5, 10);
  // Long enough for the glide after the finger lifts to come to rest; the offset is only compared
  // once it has.
  world().advance(5);
  EXPECT_FLOAT_EQ(table->contentOffset().y, 400);
  EXPECT_FALSE(table->isDragging());
  // At offset 400 the view reaches down to 840, and row 18 spans 792 to 836, so it must have got a
  // cell on the way.
  EXPECT_TRUE(table->cellForRow(IndexPath::forRow(18, 0)));
  // The pan cancels the touches of the row under the finger: no selection.
  for (const auto& entry : take()) EXPECT_EQ(entry.find("Select"), std::string::npos) << entry;
  table->setScrollEnabled(false);
  test::pan(*window, {100, 400}, {100, 200}, 0.5, 10);
  EXPECT_FLOAT_EQ(table->contentOffset().y, 400);
}

// --- editing and moving ---

TEST_F(TableTest, TrailingActionsFromEachSource) {
  struct Actions : Source {
    // Chooses which delegate method answers. The one not chosen declines, with an empty optional
    // or a null pointer, and the table looks further; in mode 0 both decline and the standard
    // delete action is left.
    int mode = 0;  // 0 none, 1 row actions, 2 swipe configuration
    std::vector<std::string> ran;
    std::optional<std::vector<TableViewRowAction>> editActionsForRow(TableView&, const IndexPath&) override {
      if (mode != 1) return std::nullopt;
      return std::vector<TableViewRowAction>{TableViewRowAction::make(
          TableViewRowAction::Style::Default, "Remove",
          [this](TableViewRowAction&, const IndexPath& p) { ran.push_back("remove " + p.description()); })};
    }
    std::shared_ptr<SwipeActionsConfiguration> trailingSwipeActionsConfigurationForRow(TableView&,
                                                                                      const IndexPath&) override {
      if (mode != 2) return nullptr;
      auto config = std::make_shared<SwipeActionsConfiguration>();
      ContextualAction a;
      a.title = "Hide";
      a.handler = [this](ContextualAction&, const ViewPtr& view, const std::function<void(bool)>& done) {
        // The entry differs with and without a view, so the log also shows that the handler was
        // given one.
        ran.push_back(view ? "hide with view" : "hide");
        done(true);
      };
      config->actions.push_back(a);
      return config;
    }
    void willBeginEditingRow(TableView&, const IndexPath&) override { ran.push_back("begin"); }
    void didEndEditingRow(TableView&, const std::optional<IndexPath>&) override { ran.push_back("end"); }
  };
  auto actions = std::make_shared<Actions>();
  actions->rows = {3};
  table->setDataSource(actions);
  table->setDelegate(actions);
  table->layoutIfNeeded();
  IndexPath row = IndexPath::forRow(1, 0);

  auto standard = table->trailingActionsForRow(row);
  ASSERT_EQ(standard.size(), 1u);
  EXPECT_EQ(standard[0].title, TableView::kDeleteTitle);
  // Performing the standard action ends in the data source's commitEditing, which is where a real
  // source would delete the row.
  EXPECT_TRUE(table->performTrailingAction(row, 0));
  EXPECT_EQ(actions->commits, (std::vector<IndexPath>{row}));

  actions->mode = 1;
  EXPECT_EQ(table->trailingActionsForRow(row)[0].title, "Remove");
  EXPECT_TRUE(table->performTrailingAction(row, 0));
  // There is only one action, so index 1 is refused, and before the editing starts: the log below
  // has no begin or end for it.
  EXPECT_FALSE(table->performTrailingAction(row, 1));
  actions->mode = 2;
  EXPECT_EQ(table->trailingActionsForRow(row)[0].title, "Hide");
  EXPECT_TRUE(table->performTrailingAction(row, 0));
  // Each action performed is framed by a begin and an end. The first pair looks empty because the
  // standard delete is recorded in commits and not here.
  EXPECT_EQ(actions->ran, (std::vector<std::string>{"begin", "end", "begin", "remove [0, 1]", "end", "begin",
                                                    "hide with view", "end"}));
  EXPECT_TRUE(table->trailingActionsForRow(IndexPath::forRow(7, 0)).empty());
}

TEST_F(TableTest, ReorderingAsksForTheTargetAndMovesTheRow) {
  struct Reorder : Source {
    // The delegate may replace the place proposed. A row led into another section goes to the end
    // of its own instead: section 0 has 4 rows, the moving one included, so its last place is 3.
    IndexPath targetIndexPathForMove(TableView& t, const IndexPath& from, const IndexPath& proposed) override {
      log.push_back("target " + proposed.description());
      // Keep rows in their own section.
      if (proposed.section() != from.section()) return IndexPath::forRow(t.numberOfRows(from.section()) - 1, from.section());
      return proposed;
    }
    void willBeginReorderingRow(TableView&, const IndexPath& p) override { log.push_back("begin " + p.description()); }
    void didEndReorderingRow(TableView&, const IndexPath& p) override { log.push_back("end " + p.description()); }
    void didCancelReorderingRow(TableView&, const IndexPath& p) override { log.push_back("cancel " + p.description()); }
  };
  auto reorder = std::make_shared<Reorder>();
  reorder->rows = {4, 3};
  table->setDataSource(reorder);
  table->setDelegate(reorder);
  table->setEditing(true);
  table->layoutIfNeeded();
  auto moving = table->cellForRow(IndexPath::forRow(0, 0));
  reorder->log.clear();

  // Proposes row 1 of section 1. The log shows that proposal, while the end callback and the data
  // source's moveRow get the corrected place, row 3 of section 0.
  EXPECT_TRUE(table->reorderRow(IndexPath::forRow(0, 0), IndexPath::forRow(1, 1)));
  EXPECT_EQ(reorder->log, (CallLog{"begin [0, 0]", "target [1, 1]", "end [0, 3]"}));
  EXPECT_EQ(reorder->moves, (std::vector<std::pair<IndexPath, IndexPath>>{{IndexPath::forRow(0, 0), IndexPath::forRow(3, 0)}}));
  // The same cell travels with its row. No error is counted either, since Source::moveRow keeps
  // the row counts matching.
  EXPECT_EQ(table->cellForRow(IndexPath::forRow(3, 0)), moving);
  EXPECT_EQ(table->updateErrorCount(), 0) << table->lastError();

  reorder->log.clear();
  EXPECT_TRUE(table->cancelReorderingRow(IndexPath::forRow(1, 0)));
  // A cancelled move neither asks for a target nor reports an end, only the cancellation with the
  // row's own place.
  EXPECT_EQ(reorder->log, (CallLog{"begin [0, 1]", "cancel [0, 1]"}));
}

TEST_F(TableTest, EditingShowsTheStandardControls) {
  source->rows = {2};
  table->layoutIfNeeded();
  auto cell = table->cellForRow(IndexPath::forRow(0, 0));
  cell->showsReorderControl = true;
  table->setEditing(true);
  EXPECT_TRUE(cell->isEditing());
  EXPECT_EQ(cell->editingStyle(), TableViewCellEditingStyle::Delete);
  std::vector<std::string> names;
  // The controls are subviews of the cell itself, beside the content view, and are told by their
  // class names. Pushing into strings makes the searches below compare the text and not the
  // pointers.
  for (auto& sub : cell->subviews()) names.push_back(sub->className());
  EXPECT_NE(std::find(names.begin(), names.end(), TableViewCell::kEditControlClassName), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), TableViewCell::kReorderControlClassName), names.end());
  cell->layoutIfNeeded();
  // The content view is squeezed between the two controls: it starts after the edit control and
  // ends before the reorder control.
  EXPECT_EQ(cell->contentView()->frame(),
            Rect(TableViewCell::kEditControlWidth, 0, 320 - TableViewCell::kEditControlWidth - TableViewCell::kReorderControlWidth, 44));
  EXPECT_TRUE(table->commitEditingRow(IndexPath::forRow(1, 0)));
  EXPECT_EQ(source->commits.size(), 1u);
  table->setEditing(false);
  EXPECT_FALSE(cell->isEditing());
  // EXPECT_STRNE compares the characters; a plain EXPECT_NE on C strings would compare addresses.
  for (auto& sub : cell->subviews()) EXPECT_STRNE(sub->className(), TableViewCell::kEditControlClassName);
}

// --- heights from the cells ---

class AutoSource : public Source {
 public:
  // Empty means no estimates, so every row has to be measured before the content height is known.
  // With a value, unseen rows count as that high until they come into view.
  std::optional<CGFloat> estimate;
  // Asks the table to measure each row from its cell. An empty optional would not do that but give
  // the table's fixed rowHeight.
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath&) override { return kTableViewAutomaticDimension; }
  std::optional<CGFloat> estimatedHeightForRow(TableView&, const IndexPath&) override { return estimate; }
};

TEST_F(TableTest, AutomaticDimensionSizesRowsFromTheirCells) {
  auto autoSource = std::make_shared<AutoSource>();
  autoSource->rows = {30};
  autoSource->make = [](TableView& t, const IndexPath& p) {
    auto cell = t.dequeueReusableCell("cell", p);
    // 0 lifts the limit on lines. With a single line the long text would be cut short instead of
    // making its row taller.
    cell->textLabel()->setNumberOfLines(0);
    // Every third row wraps onto several lines.
    cell->textLabel()->setText(p.row() % 3 == 0 ? std::string(60, 'x') : "short");
    return cell;
  };
  table->setDataSource(autoSource);
  table->setDelegate(autoSource);
  table->layoutIfNeeded();
  // Without estimates every row is measured up front. The long text: 60 x 8.5 = 510 points at
  // 288 points a line -> 2 lines of 20.4 -> 41 + 22 padding = 63.
  EXPECT_FLOAT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).height(), 63);
  EXPECT_FLOAT_EQ(table->rectForRow(IndexPath::forRow(1, 0)).height(), 44);
  // Rows 0, 3, up to 27 are the long ones, ten of thirty: 630 + 880 = 1510 points.
  EXPECT_FLOAT_EQ(table->contentSize().height, 10 * 63 + 20 * 44);

  // With estimates, rows are measured when they come into view and the content grows.
  autoSource->estimate = 44;
  table->reloadData();
  table->layoutIfNeeded();
  float before = table->contentSize().height;
  // Long rows not yet seen are still counted as 44 instead of 63, 19 points too few each, so the
  // total falls short of 1510.
  EXPECT_LT(before, 10 * 63 + 20 * 44);
  EXPECT_FLOAT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).height(), 63);
  EXPECT_FLOAT_EQ(table->rectForRow(IndexPath::forRow(27, 0)).height(), 44);  // not yet seen
  table->scrollToRow(IndexPath::forRow(29, 0), TableViewScrollPosition::Bottom, false);
  // Scrolling to the end brings new rows into view, whose measuring makes the content taller and
  // so moves the end itself. Repeating the scroll lets the position settle on the real heights.
  for (int i = 0; i < 3; ++i) table->scrollToRow(IndexPath::forRow(29, 0), TableViewScrollPosition::Bottom, false);
  EXPECT_FLOAT_EQ(table->rectForRow(IndexPath::forRow(27, 0)).height(), 63);
  EXPECT_GT(table->contentSize().height, before);
}

// --- plain headers pin at the top ---

TEST_F(TableTest, PlainHeadersPinWhileTheirSectionScrolls) {
  source->rows = {10, 10};
  source->headerHeight = 30;
  struct HeaderSource : Source {
    ViewPtr viewForHeader(TableView&, long s) override {
      auto v = View::create({0, 0, 320, 30});
      v->setTag(s + 1);
      return v;
    }
  };
  auto headers = std::make_shared<HeaderSource>();
  headers->rows = {10, 10};
  headers->headerHeight = 30;
  table->setDataSource(headers);
  table->setDelegate(headers);
  table->layoutIfNeeded();
  table->setContentOffset({0, 100});
  auto h0 = table->headerView(0);
  ASSERT_TRUE(h0);
  EXPECT_EQ(h0->frame().minY(), 100);  // pinned to the top of the view
  // Near the end of section 0 (ends at 470) the next section's header pushes it up.
  table->setContentOffset({0, 450});
  EXPECT_EQ(table->headerView(0)->frame().minY(), 440);
  EXPECT_EQ(table->headerView(1)->frame().minY(), 470);
  table->setContentOffset({0, 600});
  // Section 0 is out of view, so its header is gone and not merely hidden. The offset 600 is past
  // the last one that fills the view, 940 - 440 = 500, but is taken as set, and the header pins to
  // it.
  EXPECT_EQ(table->headerView(0), nullptr);
  EXPECT_EQ(table->headerView(1)->frame().minY(), 600);
}

// --- the cells' own layout ---

TEST_F(TableTest, CellStylesLayOutTheirLabels) {
  auto image = Image::blank(30, 30);
  struct Case {
    const char* name;
    TableViewCellStyle style;
    TableViewCellAccessoryType accessory;
    bool withImage;
    Rect content, text, detail;
  };
  // Cell 375 x 60, fake text metrics: 17-point "Title" = 43 x 21, 12-point "Detail" = 36 x 15,
  // 17-point "Detail" = 51 x 21, 15-point "Title" 38 x 18 (semibold value2 text).
  const Case cases[] = {
      {"default", TableViewCellStyle::Default, TableViewCellAccessoryType::None, false, {0, 0, 375, 60},
       {16, 19, 343, 21}, {}},
      {"default with disclosure", TableViewCellStyle::Default, TableViewCellAccessoryType::DisclosureIndicator, false,
       {0, 0, 341, 60}, {16, 19, 325, 21}, {}},
      {"default with image", TableViewCellStyle::Default, TableViewCellAccessoryType::None, true, {0, 0, 375, 60},
       {62, 19, 297, 21}, {}},
      {"subtitle", TableViewCellStyle::Subtitle, TableViewCellAccessoryType::None, false, {0, 0, 375, 60},
       {16, 12, 343, 21}, {16, 33, 343, 15}},
      {"value1", TableViewCellStyle::Value1, TableViewCellAccessoryType::None, false, {0, 0, 375, 60},
       {16, 19, 43, 21}, {308, 19, 51, 21}},
      {"value2", TableViewCellStyle::Value2, TableViewCellAccessoryType::None, false, {0, 0, 375, 60},
       {16, 21, 91, 18}, {113, 21, 246, 18}},
  };
  for (const Case& c : cases) {
    auto cell = TableViewCell::create(c.style, "x");
    cell->setFrame({0, 0, 375, 60});
    cell->textLabel()->setText("Title");
    // Asked with an if, as not every style has a detail label. Below, existingDetailTextLabel() is
    // used for the check, so that reading does not make one.
    if (auto detail = cell->detailTextLabel()) detail->setText("Detail");
    if (c.withImage) cell->imageView()->setImage(image);
    cell->setAccessoryType(c.accessory);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), c.content) << c.name;
    EXPECT_EQ(cell->textLabel()->frame(), c.text) << c.name << " " << toString(cell->textLabel()->frame());
    if (auto detail = cell->existingDetailTextLabel()) {
      EXPECT_EQ(detail->frame(), c.detail) << c.name << " " << toString(detail->frame());
    }
    if (c.accessory != TableViewCellAccessoryType::None) {
      // 8 points wide and ending at the right margin: 375 - 16 - 8 = 351.
      EXPECT_EQ(cell->currentAccessoryView()->frame(), Rect(351, 23, 8, 13)) << c.name;
    }
    if (c.withImage) {
      EXPECT_EQ(cell->imageView()->frame(), Rect(16, 15, 30, 30)) << c.name;
    }
  }
}

// The margins a layout pass reads place the accessory, the contentView and the labels alike, and
// a pass after the margins change places all three by the new ones.
TEST_F(TableTest, ACellsNewMarginsMoveItsAccessoryContentAndLabelsTogether) {
  auto cell = TableViewCell::create(TableViewCellStyle::Default, "x");
  cell->setFrame({0, 0, 375, 60});
  cell->textLabel()->setText("Title");
  cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
  cell->layoutIfNeeded();
  ASSERT_EQ(cell->currentAccessoryView()->frame(), Rect(351, 23, 8, 13));
  // The values are top, left, bottom and right. The accessory goes to 375 - 40 - 8 = 327, the
  // content ends 10 points before it at 317, and the label fills the rest from the left margin:
  // 317 - 30 = 287.
  cell->setLayoutMargins({0, 30, 0, 40});
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->currentAccessoryView()->frame(), Rect(327, 23, 8, 13));
  EXPECT_EQ(cell->contentView()->frame(), Rect(0, 0, 317, 60));
  EXPECT_EQ(cell->textLabel()->frame(), Rect(30, 19, 287, 21)) << toString(cell->textLabel()->frame());
}

// A cell may have its labels made in fonts of its own: each label is dressed as the style
// dresses it, but for the font given (the style's where none is); a label already made keeps
// its font.
TEST_F(TableTest, LabelsMadeInTheCellsFontsAreOtherwiseDressedByTheStyle) {
  const FontPtr ownText = Font::synthetic("Own", 13);
  const FontPtr ownDetail = Font::synthetic("OwnDetail", 11);
  struct Case {
    const char* name;
    TableViewCellStyle style;
    FontPtr text, detail;
  };
  const Case cases[] = {
      {"default", TableViewCellStyle::Default, ownText, ownDetail},
      {"subtitle", TableViewCellStyle::Subtitle, ownText, ownDetail},
      {"subtitle, the title's font only", TableViewCellStyle::Subtitle, ownText, nullptr},
      {"subtitle, no font", TableViewCellStyle::Subtitle, nullptr, nullptr},
      {"value1", TableViewCellStyle::Value1, ownText, ownDetail},
      {"value1, the detail's font only", TableViewCellStyle::Value1, nullptr, ownDetail},
      {"value2", TableViewCellStyle::Value2, ownText, ownDetail},
  };
  // What the style sets apart from the font. Two labels whose tuples are equal are dressed alike,
  // so the font can be compared separately.
  auto dressOf = [](const std::shared_ptr<Label>& label) {
    return std::make_tuple(label->textColor(), label->textAlignment(), label->numberOfLines(), label->isHidden());
  };
  // The same face at the same size (the style's fonts are looked up anew for each label).
  auto sameFont = [](const FontPtr& a, const FontPtr& b) {
    return a && b && a->faceName() == b->faceName() && a->pointSize() == b->pointSize() && a->weight() == b->weight();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The yardstick: the same style, with its labels made in the usual way on first use. The other
    // cell gets its labels through makeTextLabels, and a null font there means the style's own.
    auto styled = TableViewCell::create(c.style, "x");
    auto own = TableViewCell::create(c.style, "x");
    own->makeTextLabels(c.text, c.detail);
    ASSERT_TRUE(own->existingTextLabel());
    EXPECT_TRUE(sameFont(own->existingTextLabel()->font(), c.text ? c.text : styled->textLabel()->font()));
    EXPECT_EQ(dressOf(own->existingTextLabel()), dressOf(styled->textLabel()));
    EXPECT_EQ(own->existingTextLabel()->superview(), own->contentView());
    if (c.style == TableViewCellStyle::Default) {
      // Default has no detail label, even when a font for one is handed in.
      EXPECT_FALSE(own->existingDetailTextLabel());
    } else {
      ASSERT_TRUE(own->existingDetailTextLabel());
      EXPECT_TRUE(sameFont(own->existingDetailTextLabel()->font(), c.detail ? c.detail : styled->detailTextLabel()->font()));
      EXPECT_EQ(dressOf(own->existingDetailTextLabel()), dressOf(styled->detailTextLabel()));
      // The order is checked too: the title first, then the detail, with nothing else in the
      // content view.
      EXPECT_EQ(own->contentView()->subviews(),
                (std::vector<ViewPtr>{own->existingTextLabel(), own->existingDetailTextLabel()}));
    }
    // Made already: kept as they are.
    const auto text = own->existingTextLabel();
    const auto font = text->font();
    // A second call with other fonts must change nothing, neither replacing the label nor touching
    // its font.
    own->makeTextLabels(Font::synthetic("Later", 20), Font::synthetic("Later", 20));
    EXPECT_EQ(own->existingTextLabel(), text);
    EXPECT_EQ(text->font(), font);
  }
}

// A cell subclass dresses its image view once, when imageView() first makes it (at the back of
// the content); a cell without a selected background of its own shows the platform's grey while
// pressed or selected, behind its content, and only then.
TEST_F(TableTest, ACellDressesItsImageViewWhenMadeAndShowsTheGreyOnlyWhileSelected) {
  class DressedCell : public TableViewCell {
   public:
    using TableViewCell::TableViewCell;
    int dressed = 0;

   protected:
    // Called by the cell when it makes the view; the counter would show a second call, which would
    // dress the view over again.
    void didMakeImageView(const std::shared_ptr<ImageView>& view) override {
      ++dressed;
      view->layer().setCornerRadius(3);
    }
  };
  auto cell = View::make<DressedCell>(TableViewCellStyle::Subtitle, "x");
  cell->textLabel()->setText("Title");
  // Making the cell and setting its title must not create the image view; only asking for it does.
  EXPECT_EQ(cell->dressed, 0);
  auto image = cell->imageView();
  EXPECT_EQ(cell->imageView(), image);
  EXPECT_EQ(cell->dressed, 1);
  EXPECT_FLOAT_EQ(image->layer().cornerRadius(), 3);
  EXPECT_EQ(cell->contentView()->subviews().front(), image);

  // Counted after the image view exists, as the base the steps compare with: one more subview
  // while the grey shows, the same number when it does not.
  const auto views = cell->subviews().size();
  auto grey = [&]() -> ViewPtr {
    // Finds the background by its colour among the cell's own subviews, leaving out the content
    // view. Null means that no such view is there at all, not that it is hidden.
    for (const ViewPtr& v : cell->subviews()) {
      if (v != cell->contentView() && v->backgroundColor() == kitColors().selectedCell) return v;
    }
    return nullptr;
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    bool shows;
  };
  // The steps run on one cell in this order, each starting from the state the last one left. The
  // closing reuse comes while the cell is selected, so it has something to undo.
  const Step steps[] = {
      {"reused", [&] { cell->prepareForReuse(); }, false},
      {"pressed", [&] { cell->setHighlighted(true); }, true},
      {"let go", [&] { cell->setHighlighted(false); }, false},
      {"selected", [&] { cell->setSelected(true); }, true},
      {"reused again", [&] { cell->prepareForReuse(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(cell->subviews().size(), views + (step.shows ? 1 : 0));
    if (step.shows) {
      ASSERT_TRUE(grey());
      EXPECT_EQ(grey()->frame(), cell->bounds());
      // Later subviews are drawn in front. The content view is the last, so the grey must be the
      // one before it.
      EXPECT_EQ(cell->subviews()[cell->subviews().size() - 2], grey()) << "right behind the content";
    } else {
      EXPECT_EQ(grey(), nullptr);
    }
  }
}

// A reused cell gets new content after its last layout: the new text, font or image must be
// measured again, not shown in the frames of the old content.
TEST_F(TableTest, NewContentOfTheStyleViewsLaysTheCellOutAgain) {
  const auto bold = Font::systemFont(20, FontWeight::Bold);
  struct Case {
    const char* name;
    CGFloat width;
    // Runs after a first layout. It does not ask for a new one itself, so the changed label or
    // image must do so on its own.
    std::function<void(TableViewCell&)> change;
    Rect text;
  };
  // Fake metrics: 17-point "Songs" 43 x 21, 20-point "Songs" 50 x 24, 17-point "Downloads"
  // 77 x 21, 20-point "Downloads" 90 x 24; the 17-point detail "12345" is 43 wide.
  const Case cases[] = {
      {"longer text", 375, [](TableViewCell& c) { c.textLabel()->setText("Downloads"); }, {16, 19, 77, 21}},
      {"bold larger font", 375, [&](TableViewCell& c) { c.textLabel()->setFont(bold); }, {16, 18, 50, 24}},
      {"text, then font", 375,
       [&](TableViewCell& c) {
         c.textLabel()->setText("Downloads");
         c.textLabel()->setFont(bold);
       },
       {16, 18, 90, 24}},
      {"font, then text", 375,
       [&](TableViewCell& c) {
         c.textLabel()->setFont(bold);
         c.textLabel()->setText("Downloads");
       },
       {16, 18, 90, 24}},
      {"an image", 375, [](TableViewCell& c) { c.imageView()->setImage(Image::blank(30, 30)); }, {62, 19, 43, 21}},
      // 120 - 2 x 16 = 88 for both labels: the title keeps 88 - 43 - 8 = 37 and truncates.
      {"no room", 120,
       [&](TableViewCell& c) {
         c.textLabel()->setText("Downloads");
         c.textLabel()->setFont(bold);
       },
       {16, 18, 37, 24}},
  };
  for (const Case& c : cases) {
    // Value1 is the telling style here: the title is only as wide as its text, so an old
    // measurement would show at once in its frame, where Default would give the full width either
    // way.
    auto cell = TableViewCell::create(TableViewCellStyle::Value1, "x");
    cell->setFrame({0, 0, c.width, 60});
    cell->textLabel()->setText("Songs");
    cell->detailTextLabel()->setText("12345");
    cell->layoutIfNeeded();
    c.change(*cell);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textLabel()->frame(), c.text) << c.name << " " << toString(cell->textLabel()->frame());
    // The detail keeps its right end at the margin whatever happens to the title: 359 in the wide
    // cell, 104 in the narrow one.
    EXPECT_EQ(cell->detailTextLabel()->frame().maxX(), c.width - 16) << c.name;
  }
}

TEST_F(TableTest, ReuseResetsStatesButNotContent) {
  auto cell = std::dynamic_pointer_cast<CountingCell>(table->dequeueReusableCell("cell"));
  cell->textLabel()->setText("kept");
  cell->setSelected(true);
  cell->setHighlighted(true);
  cell->prepareForReuse();
  EXPECT_FALSE(cell->isSelected());
  EXPECT_FALSE(cell->isHighlighted());
  // Text survives reuse, so a data source must set each label again for the new row, or the old
  // row's text shows.
  EXPECT_EQ(cell->textLabel()->text(), "kept");
}

TEST_F(TableTest, DescribeTreeListsTheVisibleRowsInOrder) {
  source->rows = {3};
  table->layoutIfNeeded();
  std::string tree = describeTree(table);
  EXPECT_NE(tree.find("sections=1 rows=3"), std::string::npos) << tree;
  size_t a = tree.find("Row 0.0"), b = tree.find("Row 0.1"), c = tree.find("Row 0.2");
  ASSERT_NE(a, std::string::npos) << tree;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST_F(TableTest, RowsAddedFromWillDisplayOfTheLastRowAreShown) {
  // The paging pattern of the feeds: showing the last row loads the next page.
  struct Paging : Source {
    TableView* table = nullptr;
    int reloads = 0;
    void willDisplayCell(TableView& t, TableViewCell& c, const IndexPath& p) override {
      // Keeps the log of the base class going, which this override would otherwise silence.
      Source::willDisplayCell(t, c, p);
      // Acts only on the last row, and stops once there are 30 rows or more, so the loading cannot
      // go on without end.
      if (p.row() == rows[0] - 1 && rows[0] < 30) {
        rows[0] += 10;
        ++reloads;
        // Takes turns: odd loads reload the whole table, even ones insert rows. Both ways of
        // changing the table from inside its own display callback are covered.
        if (reloads % 2) {
          t.reloadData();
        } else {
          std::vector<IndexPath> added;
          // The count has already grown, so the new rows are its last ten: with 25 rows, 15 to 24.
          for (long r = rows[0] - 10; r < rows[0]; ++r) added.push_back(IndexPath::forRow(r, 0));
          t.insertRows(added);
        }
      }
    }
  };
  auto paging = std::make_shared<Paging>();
  paging->rows = {5};
  table->setDataSource(paging);
  table->setDelegate(paging);
  table->layoutIfNeeded();
  EXPECT_EQ(table->updateErrorCount(), 0) << table->lastError();
  // All 5 rows fit on the screen, so showing row 4 loads the next ten at once. Of the 15 only ten
  // are visible, so row 14 is not shown and the loading pauses there.
  EXPECT_EQ(table->numberOfRows(0), 15);
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 10u);
  table->scrollToRow(IndexPath::forRow(14, 0), TableViewScrollPosition::Bottom, false);
  table->layoutIfNeeded();
  // Row 14 came into view and loaded ten more, this time through insertRows, giving 25.
  EXPECT_EQ(table->numberOfRows(0), 25);
  EXPECT_EQ(table->updateErrorCount(), 0) << table->lastError();
  for (auto& p : table->indexPathsForVisibleRows()) {
    // Rows changed while cells were being placed, so each visible cell is checked to sit in its
    // row's place and in the table itself.
    EXPECT_EQ(table->cellForRow(p)->frame(), table->rectForRow(p));
    EXPECT_EQ(table->cellForRow(p)->superview(), table);
  }
}

TEST_F(TableTest, DataSourceGoneOrMissingCellsDoNotCrash) {
  struct NoCells : Source {
    TableViewCellPtr cellForRow(TableView&, const IndexPath&) override { return nullptr; }
  };
  auto none = std::make_shared<NoCells>();
  none->rows = {2};
  table->setDataSource(none);
  table->layoutIfNeeded();
  // The table puts cells of its own in the place of the missing ones, so both rows are still
  // covered, and the error text says what happened.
  EXPECT_EQ(table->visibleCells().size(), 2u);
  EXPECT_NE(table->lastError().find("no cell"), std::string::npos);
  // The first is the data source and the second still the delegate. Letting go of both destroys
  // them, and the reload must then read as an empty table.
  none.reset();
  source.reset();
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfSections(), 0);
  EXPECT_TRUE(table->visibleCells().empty());
}

}  // namespace
}  // namespace melvo::platform
