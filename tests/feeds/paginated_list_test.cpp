// The paginated list screen: the next page asked for near the table's end only, never while
// fetching or after the end, and the scope switch (dimmed, scrolled to the top, no touches
// while a new scope loads, touches again once it arrived).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "feeds/feeds_fixture.h"
#include "feeds/paginated_list.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"

namespace melvo::test {
namespace {

// Overriding fetchDataForPage replaces the load with a note of the page number, so isFetching,
// endReached and page stay as a test sets them.
class RecordingList : public ListVC {
 public:
  void fetchDataForPage(std::uint64_t page) override { asked.push_back(page); }
  std::vector<std::uint64_t> asked;
};

// Ids and titles follow the row index: two rows give "r0"/"Row 0" and "r1"/"Row 1". Zero rows
// still give a section, with an empty contents array.
Value rowsSection(int rows) {
  Value contents = Value::array();
  for (int i = 0; i < rows; ++i) contents.push_back(songRecord("r" + std::to_string(i), "Row " + std::to_string(i)));
  return Value{{"title", "Songs"}, {"type", 100}, {"contents", contents}};
}

class ListTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    list = std::make_shared<RecordingList>();
    listNC = MelvoNC::create(list);
    listNC->view()->setFrame({0, 0, 375, 667});
    window->setRootViewController(listNC);
    list->loadViewIfNeeded();
    world().runUntilIdle();
  }
  void fill(int rows) {
    list->setGroupData(Value::array({rowsSection(rows)}));
    list->initData();
    // The layout pass brings contentSize up to date for the new rows, which scrollToEnd reads to
    // find the bottom.
    list->mainTable->layoutIfNeeded();
  }
  void scrollToEnd() {
    auto& table = *list->mainTable;
    // The bottom is content height less visible height: 2000 points of content in a 600 point
    // table give an offset of 1400. Content shorter than the table would give a negative offset,
    // so call fill with enough rows first.
    table.setContentOffset({0, table.contentSize().height - table.bounds().size.height});
  }
  void advance(double seconds) {
    world().advance(seconds);
    world().runUntilIdle();
  }

  std::shared_ptr<RecordingList> list;
  MelvoNCPtr listNC;
};

TEST_F(ListTest, PagingStartsAtOneAndIsItsOwnDelegate) {
  EXPECT_EQ(list->page, 1u);
  EXPECT_FALSE(list->isFetching);
  EXPECT_FALSE(list->endReached);
  // The list is reached through lock(), a weak reference; an owning pointer to itself would keep
  // the list alive for good.
  EXPECT_EQ(list->pagination.lock(), list);
  EXPECT_FALSE(list->usesWideLayoutMargin);
  EXPECT_GT(list->itemsPerFetch, 0u);
}

TEST_F(ListTest, OnlyTheTableNearItsEndAsksForThePage) {
  fill(40);
  struct Case {
    const char* name;
    bool fetching;
    bool endReached;
    bool asks;
  };
  const Case cases[] = {{"open", false, false, true}, {"fetching", true, false, false}, {"end reached", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing comes before the jump to the top, so a request made by that jump would stay in the
    // record and break the comparison below.
    list->asked.clear();
    list->mainTable->setContentOffset({0, 0});
    list->isFetching = c.fetching;
    list->endReached = c.endReached;
    // Page 4 differs from the starting page 1, so a match on {4} proves that the current page is
    // passed on, and exactly once.
    list->page = 4;
    scrollToEnd();
    EXPECT_EQ(list->asked, c.asks ? std::vector<std::uint64_t>{4} : std::vector<std::uint64_t>{});
  }
  // A sideways strip is always at its own end: it asks for nothing.
  list->asked.clear();
  // The last case left endReached true. Both flags are lowered here so that neither of them can be
  // what keeps the strip from asking.
  list->isFetching = false;
  list->endReached = false;
  auto strip = platform::CollectionView::create({0, 0, 375, 150}, std::make_shared<platform::CollectionViewFlowLayout>());
  strip->setDelegate(std::static_pointer_cast<platform::CollectionViewDelegate>(std::static_pointer_cast<GroupVC>(list)));
  list->mainTable->addSubview(strip);
  strip->setContentOffset({30, 0});
  EXPECT_TRUE(list->asked.empty());
}

TEST_F(ListTest, AScopeChangeDimsScrollsUpAndTakesNoTouchesUntilItArrives) {
  fill(40);
  auto& table = *list->mainTable;
  list->changingScope(false);
  EXPECT_FALSE(list->spinner()) << "no scope change in progress: nothing happens";
  // Starting 300 points down makes the return to the top visible in the later offset check.
  table.setContentOffset({0, 300});
  list->changingScope(true);
  advance(1);
  EXPECT_FLOAT_EQ(table.alpha(), 0.12f);
  EXPECT_FALSE(table.isUserInteractionEnabled()) << "no touches while the new scope loads";
  EXPECT_TRUE(list->spinner() && list->spinner()->isAnimating());
  // The limit is the first row's own origin, not a fixed 0, and an offset above it also counts as
  // the top.
  EXPECT_LE(table.contentOffset().y, table.rectForRow(platform::IndexPath::forRow(0, 0)).origin.y) << "back at the top";
  list->changingScope(false);
  advance(1);
  EXPECT_FLOAT_EQ(table.alpha(), 1.0f);
  EXPECT_TRUE(table.isUserInteractionEnabled()) << "the settled scope takes touches again";
}

// Without a call to fill there is no first row to scroll to, so the scope change must cope with an
// empty table. No changingScope(false) follows, hence scopeChanged is still set at the end.
TEST_F(ListTest, AScopeChangeOnAnEmptyListOnlyDims) {
  list->changingScope(true);
  advance(1);
  EXPECT_FLOAT_EQ(list->mainTable->alpha(), 0.12f);
  EXPECT_TRUE(list->scopeChanged);
}

}  // namespace
}  // namespace melvo::test
