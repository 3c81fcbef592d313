// The action sheet's contents: sections and dividers, the cancel bar, the card fitted to its
// rows, row styles and the choice handed back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/action_sheet_contents.h"
#include "dialogs/modal_sheet_cell.h"
#include "sdk/install_sdk.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Lays out an action sheet's contents in a fixed column and checks how rows split into sections,
// how tall the card becomes, and what taps report. rows() gives each row an index equal to its
// position, and that index is what the choice callback later hands back. build() runs the steps in
// a fixed order: table, data source and delegate, cancel bar, then the size fit. Choices and
// cancels are collected in fixture members, so a test reads them after sending taps.
std::vector<SheetRow> rows(std::initializer_list<bool> dividers) {
  std::vector<SheetRow> out;
  for (bool divider : dividers) {
    SheetRow row;
    row.label = "Row " + std::to_string(out.size());
    row.divider = divider;
    row.index = out.size();
    out.push_back(row);
  }
  return out;
}

class ActionSheetContentsTest : public test::WorldTest {
 protected:
  void SetUp() override { installSdk(world()); }

  // A 390 x 844 column with the card as the controller places it (status bar 47).
  void build(std::vector<SheetRow> sheetRows, platform::CGFloat safeArea) {
    // A second build() in one test replaces the column, card and contents, but chosen and cancels
    // keep what they already hold.
    column = platform::View::make<platform::View>(platform::Rect(0, 0, 390, 844));
    // The card starts 142 points down and 702 high, reaching the column's bottom; the size fit at
    // the end gives it its real frame.
    card = platform::View::make<platform::View>(platform::Rect(20, 47 + 95, 350, 844 - (47 + 95)));
    column->addSubview(card);
    contents = std::make_shared<ActionSheetContents>(10, std::move(sheetRows),
                                                     [this](std::size_t i) { chosen.push_back(i); });
    contents->buildTable(*card, nullptr, nullptr);
    contents->contentTable()->setDataSource(contents);
    contents->contentTable()->setDelegate(contents);
    contents->addCancelBar(*column, *card, safeArea, [this] { ++cancels; });
    // The fit comes last because the card's bottom rests on the cancel offset, and that depends on
    // the safe area given to addCancelBar.
    contents->adjustActionSheetSize(*card);
  }

  std::shared_ptr<platform::View> column, card;
  std::shared_ptr<ActionSheetContents> contents;
  std::vector<std::size_t> chosen;
  int cancels = 0;
};

TEST(SheetSections, ADividerOpensASectionExceptOnTheFirstRow) {
  // The flags split as {true, false} and {true, false, false}; the leading true must not leave an
  // empty section in front.
  const auto sections = sheetSections(rows({true, false, true, false, false}));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].size(), 2u);
  EXPECT_EQ(sections[1].size(), 3u);
  EXPECT_TRUE(sheetSections({}).empty());
}

TEST_F(ActionSheetContentsTest, TheCardSitsOnTheCancelBarAtTheHeightOfItsRows) {
  build(rows({false, false, true}), 34);
  EXPECT_EQ(contents->cancelOffset(), 102);
  EXPECT_EQ(contents->cancelWrap()->frame().minY(), 844 - 102);
  // The rows need 164 points, so with its bottom at 742 the card's top comes down to 578.
  EXPECT_EQ(card->frame().maxY(), 844 - 102);
  // 5 above the first section, 3 rows of 48, a 10-point divider, 5 below the last.
  EXPECT_NEAR(card->frame().height(), 5 + 3 * 48 + 10 + 5, 0.01);  // and a 0.001 footer between
  auto header = contents->viewForHeader(*contents->contentTable(), 1);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->frame().height(), 10);

  // Without a safe area the offset is 88 rather than 102, so 34 points of safe area add only 14.
  build(rows({false}), 0);
  EXPECT_EQ(contents->cancelOffset(), 88);
}

TEST_F(ActionSheetContentsTest, ALongSheetKeepsItsFullHeightAndScrolls) {
  std::vector<bool> many(30, false);
  std::vector<SheetRow> list;
  for (std::size_t i = 0; i < many.size(); ++i) list.push_back(rows({false})[0]);
  build(list, 0);
  // Thirty rows need 1440 points but only 614 lie between the top limit and the cancel bar, so the
  // card keeps its starting top and the table scrolls.
  EXPECT_EQ(card->frame().minY(), 47 + 95);
  EXPECT_EQ(card->frame().maxY(), 844 - 88);
}

TEST_F(ActionSheetContentsTest, RowsAndChoices) {
  auto sheetRows = rows({false, false});
  sheetRows[1].style = 4;
  sheetRows[1].accessory = 1;
  sheetRows[0].isPlay = true;
  build(sheetRows, 0);
  auto& table = *contents->contentTable();
  auto first = std::dynamic_pointer_cast<ModalSheetCell>(contents->cellForRow(table, platform::IndexPath::forRow(0, 0)));
  auto greyed = std::dynamic_pointer_cast<ModalSheetCell>(contents->cellForRow(table, platform::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(first && greyed);
  EXPECT_TRUE(first->isPlayCell());
  // Style 4 is the greyed look: it removes the selection highlight, not the action.
  EXPECT_EQ(greyed->selectionStyle, platform::TableViewCellSelectionStyle::None);
  EXPECT_NE(greyed->accessoryView(), nullptr);
  // A greyed row still acts when tapped; an index out of range is ignored.
  contents->didSelectRow(table, platform::IndexPath::forRow(1, 0));
  contents->didSelectRow(table, platform::IndexPath::forRow(5, 0));
  EXPECT_EQ(chosen, std::vector<std::size_t>{1});
  contents->modalCancel()->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(cancels, 1);
}

TEST_F(ActionSheetContentsTest, ARowReusedForALongerLabelShowsItWhole) {
  std::vector<SheetRow> list;
  // Short and long labels alternate so that a cell laid out for "Go" can come back holding the
  // long text, where a stale label width would cut it off.
  for (const char* label : {"Go", "Add to Queue and Keep Listening", "Go", "Add to Queue and Keep Listening"}) {
    SheetRow row;
    row.label = label;
    row.icon = "Icon Add Queue";
    row.index = list.size();
    list.push_back(row);
  }
  build(list, 0);
  auto& table = *contents->contentTable();
  table.layoutIfNeeded();
  // The sheet reloads its rows once it has appeared: the rows come back in other cells.
  table.reloadData();
  table.layoutIfNeeded();
  const auto cells = table.visibleCells();
  ASSERT_EQ(cells.size(), 4u);
  for (const auto& cell : cells) {
    auto text = cell->textLabel();
    // The label must be at least as wide as its text wants; the half point absorbs rounding.
    EXPECT_GE(text->frame().width() + 0.5f, text->sizeThatFits({0, 0}).width) << text->text();
  }
}

}  // namespace
}  // namespace melvo
