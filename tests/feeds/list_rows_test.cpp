// The simple rows of the module lists: menu rows in their group (ids, separators, shadow, icon,
// action and badge), the text row's height, the more row and the editor's-note row (reading a
// note record, its layout and its height).
#include <gtest/gtest.h>

#include <cmath>

#include "feed_layout/layout.h"
#include "feeds/menu_cell.h"
#include "feeds/more_cell.h"
#include "feeds_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "service/settings.h"
#include "support/faint_inks.h"

namespace melvo::test {
namespace {

using ListRowsTest = FeedsTest;

// The reuse id alone decides where a row stands in its group: the loop passes only the id to
// create, and the first and last flags, the separators and the shadow follow from it.
TEST_F(ListRowsTest, MenuRowsDrawTheirGroup) {
  // Positions 1, 2 and 3 have ids of their own, while 0 and 7 both fall back to the plain
  // "MenuCell". A single row counts as first and last at once, so it must show the edges of both.
  const std::tuple<int, const char*, bool, bool> ids[] = {{1, "MenuCell_First", true, false},
                                                          {2, "MenuCell_Last", false, true},
                                                          {3, "MenuCell_Single", true, true},
                                                          {0, "MenuCell", false, false},
                                                          {7, "MenuCell", false, false}};
  for (const auto& [position, id, first, last] : ids) {
    EXPECT_EQ(MenuCell::reuseIdFor(position), id);
    auto cell = MenuCell::create(id);
    cell->setFrame({0, 0, 375, 46});
    cell->showSeparator();
    cell->setData(Value{{"title", "Downloads"}});
    placed(cell, 46);
    EXPECT_EQ(cell->isFirst(), first) << id;
    EXPECT_EQ(cell->isLast(), last) << id;
    EXPECT_FALSE(cell->bottomSeparator()->isHidden()) << id;
    EXPECT_EQ(cell->topSeparator()->isHidden(), !first) << id;
    EXPECT_EQ(cell->shadow() != nullptr, last) << id;
    const auto l = cell->separatorInset().left;
    // The line under a last row runs from the row's left edge; in other rows it starts at the
    // separator inset, level with the inset the row reports.
    EXPECT_FLOAT_EQ(cell->bottomSeparator()->frame().origin.x, last ? 0 : l) << id;
    // The separator ends at 46, inside the row, whereas the shadow starts at 46 and so lies
    // outside the row's bounds.
    EXPECT_FLOAT_EQ(cell->bottomSeparator()->frame().maxY(), 46) << id;
    if (last) EXPECT_FLOAT_EQ(cell->shadow()->frame().origin.y, 46) << "just below the row";
    EXPECT_EQ(cell->textLabel()->text(), "Downloads");
    EXPECT_EQ(cell->imageView()->image(), nullptr) << "no icon";
  }

  // A library badge row: a red circle of 20 points on its first display.
  auto badge = MenuCell::create("MenuCell", platform::TableViewCellStyle::Value1);
  // The row is created with the Value1 style because the count is shown in the detail label, which
  // the checks below need to exist.
  badge->setData(Value{{"title", "Downloads"}, {"subtitle", "3"}, {"isBadge", true}, {"isMyLibraryCell", true}});
  placed(badge, 46);
  ASSERT_TRUE(badge->detailTextLabel());
  EXPECT_TRUE(badge->isBadge());
  EXPECT_EQ(badge->detailTextLabel()->backgroundColor(), platform::Color::redColor());
  // A radius of 10 is half of the 20-point side, which turns the square label into a circle.
  EXPECT_FLOAT_EQ(badge->detailTextLabel()->layer().cornerRadius(), 10);
  EXPECT_FLOAT_EQ(badge->detailTextLabel()->frame().width(), 20);
  EXPECT_FLOAT_EQ(badge->detailTextLabel()->frame().height(), 20);

  // A library row's count: on the row's centre line, and readable at its 11 points.
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The mode is set before the row is made, and each pass makes a new row, so no colours carry
    // over from the other mode.
    Settings::singleton().setIsDarkMode(dark);
    auto counted = MenuCell::create("MenuCell_Single", platform::TableViewCellStyle::Value1);
    counted->setData(Value{{"title", "Songs"}, {"subtitle", "0"}, {"isMyLibraryCell", true}});
    placed(counted, 46);
    const auto detail = counted->detailTextLabel();
    ASSERT_TRUE(detail);
    // Half a point of tolerance leaves room for rounding to whole points: in content 46 high the
    // centre is 23, and a label 13 high placed at 17 instead of 16.5 has its middle at 23.5.
    EXPECT_NEAR(detail->frame().midY(), counted->contentView()->bounds().height() / 2, 0.5);
    EXPECT_EQ(faintInks(*counted), std::vector<std::string>{});
  }
  // The setting lives in a singleton, so without this the dark pass would carry over into the
  // action row below.
  Settings::singleton().setIsDarkMode(false);

  // An action row with an icon: the action colour, no chevron; the icon 22 wide, the title after it.
  auto action = MenuCell::create("MenuCell_Single");
  action->setData(Value{{"title", "Create Playlist"}, {"icon", "Icon Add"}, {"isButton", true}});
  placed(action, 46);
  EXPECT_EQ(action->textLabel()->textColor(), Styles_n::menuActionColor());
  EXPECT_TRUE(action->accessoryView()->isHidden());
  EXPECT_FLOAT_EQ(action->imageView()->frame().width(), 22);
  EXPECT_FLOAT_EQ(action->imageView()->frame().height(), 22) << "a square place, whatever the image's size";
  EXPECT_NEAR(action->imageView()->frame().midY(), action->contentView()->bounds().height() / 2, 0.5);
  EXPECT_GE(action->textLabel()->frame().origin.x, action->imageView()->frame().maxX());
  // Reuse has to undo both effects of isButton, or the next plain item in this row would keep the
  // action colour and lack its chevron.
  action->prepareForReuse();
  EXPECT_FALSE(action->accessoryView()->isHidden());
  EXPECT_EQ(action->textLabel()->textColor(), Styles_n::menuTitleColor());
}

TEST_F(ListRowsTest, TextRowMeasuresUpToFiveLines) {
  auto cell = TextCell::create();
  placed(cell);
  // With no text the height is 0, not the bare padding, so an empty row takes no space.
  EXPECT_EQ(cell->getCellHeight(), 0) << "an empty text";
  const auto font = Font_n::itemMeta();
  const float width = cell->contentView()->bounds().width() - 20;
  cell->textLabel()->setText("A quiet song.");
  // The text height is rounded up before the padding is added: a measured 13.2 becomes 14, and the
  // row 35.
  EXPECT_DOUBLE_EQ(cell->getCellHeight(), 21 + std::ceil(Util_n::multilineStringHeight("A quiet song.", font, width)));
  std::string twenty;
  // Each piece ends in a line break, so the text passes five lines whatever the row's width.
  for (int i = 0; i < 20; ++i) twenty += "Line of the biography\n";
  cell->textLabel()->setText(twenty);
  // At the limit the padding is 20 rather than 21 and nothing is rounded: with lines of 13.5 the
  // height is 67.5 + 20 = 87.5.
  EXPECT_DOUBLE_EQ(cell->getCellHeight(), 5 * Util_n::stringHeight("Gg", font) + 20);
  EXPECT_FLOAT_EQ(cell->contentView()->bounds().width() - cell->textLabel()->frame().maxX(),
                  platform::TableViewCell::kHorizontalMargin + 20)
      << "the label gives up its side margins";
  cell->prepareForReuse();
  EXPECT_EQ(cell->textLabel()->text(), "");
}

TEST_F(ListRowsTest, MoreRowKeepsItsChevronAndNoBevel) {
  auto more = MoreCell::create();
  more->textLabel()->setText("More");
  more->detailTextLabel()->setText("12");
  placed(more);
  EXPECT_STREQ(more->className(), "MoreCell");
  EXPECT_TRUE(more->customLayout);
  EXPECT_TRUE(more->standardAccessory);
  EXPECT_TRUE(more->imgBevel()->isHidden());
  ASSERT_TRUE(more->accessoryView());
  EXPECT_EQ(more->accessoryView()->ownTintColor(), Styles_n::itemMetaColor());
  more->prepareForReuse();
  // Checked again after reuse because a MediaCell's prepareForReuse brings a hidden outline back;
  // this row must keep it hidden.
  EXPECT_TRUE(more->imgBevel()->isHidden());
}

TEST_F(ListRowsTest, EditorsNoteReadsAnyRecordWithoutThrowing) {
  EXPECT_EQ(EditorsNoteCell::reuseIdFor(10), "MC_Song-Editors");
  EXPECT_EQ(EditorsNoteCell::reuseIdFor(25), "MC_Unknown-Editors");

  setPreference(0);
  auto note = EditorsNoteCell::create(EditorsNoteCell::reuseIdFor(10));
  placed(note, 140);
  // With the item: artwork, the item's title, the note under it; selectable.
  note->setData(Value{{"message", "A slow song for the evening."}, {"content", songRecord()}});
  // The row was already laid out by placed, before it had data, so a new layout is forced before
  // any frame is read.
  note->setNeedsLayout();
  note->layoutIfNeeded();
  EXPECT_TRUE(note->hasContent());
  EXPECT_EQ(note->textLabel()->text(), "Quiet Harbour");
  EXPECT_EQ(note->message()->text(), "A slow song for the evening.");
  EXPECT_EQ(note->selectionStyle, platform::TableViewCellSelectionStyle::Gray);
  EXPECT_FLOAT_EQ(note->imageView()->frame().width(), 49);
  EXPECT_FLOAT_EQ(note->imageView()->frame().origin.y, 4);
  // The label's lower edge is rounded up before the gap of 6: an edge at 40.3 puts the note at 47.
  EXPECT_FLOAT_EQ(note->message()->frame().origin.y, std::ceil(note->detailTextLabel()->frame().maxY()) + 6);
  EXPECT_GT(note->getCellHeight(), 0);

  // Unusable content: the note alone, no chevron, not selectable.
  for (const Value& content : {Value(), Value::object(), Value("song"), Value::array()}) {
    note->setData(Value{{"message", "Just a note."}, {"content", content}});
    EXPECT_FALSE(note->hasContent());
    EXPECT_EQ(note->message()->text(), "Just a note.");
    EXPECT_EQ(note->accessoryView(), nullptr);
    EXPECT_EQ(note->selectionStyle, platform::TableViewCellSelectionStyle::None);
    EXPECT_TRUE(note->hideImage);
  }
  const auto font = note->message()->font();
  const auto margins = note->message()->layoutMargins();
  // With content 300 wide, margins of 5 on each side and artwork 49 wide, the measuring width is
  // 300 - 10 + 49 = 339.
  const double width = note->contentView()->bounds().width() - margins.left - margins.right +
                       note->imageView()->frame().width();
  // For a text of 13.2 and a title label 17 high this gives 4 + 14 + 1 + 17 + 6 + 4 = 46.
  EXPECT_DOUBLE_EQ(note->getCellHeight(),
                   4 + std::ceil(Util_n::multilineStringHeight("Just a note.", font, static_cast<float>(width))) + 1 +
                       note->textLabel()->frame().height() + 6 + 4)
      << "measured on a width that includes the hidden artwork";

  // A missing or non-text message: an empty note measured 0; records of any kind never throw.
  for (const Value& record : {Value{{"content", songRecord()}}, Value{{"message", 42}}, Value{{"message", nullptr}},
                              Value(), Value::array(), Value("note"), Value::object()}) {
    note->setData(record);
    EXPECT_EQ(note->message()->text(), "") << record.dump();
    EXPECT_EQ(note->getCellHeight(), 0) << record.dump();
  }

  // A long note stops at five lines.
  std::string longNote;
  // This makes 1520 characters without a line break, so here the limit is reached by wrapping
  // alone.
  for (int i = 0; i < 40; ++i) longNote += "The evening settles over the harbour. ";
  note->setData(Value{{"message", longNote}});
  // At the limit the extra point and the rounding drop out: with lines of 13.5 and a title label
  // of 17 the height is 4 + 67.5 + 17 + 6 + 4 = 98.5.
  EXPECT_DOUBLE_EQ(note->getCellHeight(),
                   4 + 5 * Util_n::stringHeight("Gg", font) + note->textLabel()->frame().height() + 6 + 4);
  // The text view needs the same limit of five lines as the measured height, or the drawn note and
  // the row's height would disagree.
  EXPECT_EQ(note->message()->textContainer.maximumNumberOfLines, 5);
  EXPECT_EQ(note->message()->textContainer.lineBreakMode, platform::LineBreakMode::ByTruncatingTail);
}

}  // namespace
}  // namespace melvo::test
