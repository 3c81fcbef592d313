// The description row: five lines fit, a longer text collapses with "more" under it and grows
// when tapped, links open through the URL opener, the dark-mode switch fills the text view.
#include <gtest/gtest.h>

#include "detail/description_cell.h"
#include "detail/detail_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/text_measure.h"
#include "platform/ui/label.h"
#include "platform/ui/url_opener.h"

namespace melvo::test {
namespace {

std::string linesOf(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

class DescriptionCellTest : public DetailTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it installs the fake text measurer that the heights in
    // these tests depend on.
    DetailTest::SetUp();
    table = platform::TableView::create({0, 0, 375, 600});
  }
  // Gives the cell its width and text before asking moreButtonPresent, then fills or hides the
  // link from the answer. The tests read haveToExpand and the heights straight after this.
  std::shared_ptr<DescriptionCell> cellWith(const std::string& text) {
    auto cell = DescriptionCell::create();
    cell->setFrame({0, 0, 375, 100});
    cell->textViewlabel->setText(text);
    const bool more = cell->moreButtonPresent(*table);
    cell->detailTextLabel()->setText(more ? "more" : "");
    cell->detailTextLabel()->setHidden(!more);
    return cell;
  }
  double lineHeight(const DescriptionCell& cell) { return Util_n::stringHeight("Gg", cell.textViewlabel->font()); }
  std::shared_ptr<platform::TableView> table;
};

TEST_F(DescriptionCellTest, FiveLinesFitAndLongerTextsCollapseWithMore) {
  struct Case {
    int lines;
    bool more;
  };
  // Five and six sit on either side of the limit. The lines are short enough not to wrap at 375
  // points, so breaks alone set the count.
  for (const Case c : {Case{1, false}, Case{5, false}, Case{6, true}, Case{9, true}}) {
    SCOPED_TRACE(c.lines);
    auto cell = cellWith(linesOf(c.lines));
    EXPECT_EQ(cell->haveToExpand, c.more);
    const double collapsed = cell->getCellHeight(*table);
    const double whole = cell->getNewCellHeight();
    if (!c.more) {
      EXPECT_DOUBLE_EQ(collapsed, whole);  // as tall as the text
      EXPECT_EQ(cell->detailTextLabelHeight(), 0);
      continue;
    }
    EXPECT_GT(cell->detailTextLabelHeight(), 0);
    // The collapsed height includes the link, so that is taken off first: five lines plus the link
    // need not be shorter than six lines.
    EXPECT_LT(collapsed - cell->detailTextLabelHeight(), whole);
    cell->setFrame({0, 0, 375, static_cast<platform::CGFloat>(collapsed)});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textViewlabel->visibleLines().size(), 5u);
    EXPECT_TRUE(cell->textViewlabel->wasTruncated());
    const auto text = cell->textViewlabel->frame();
    EXPECT_FLOAT_EQ(cell->detailTextLabel()->frame().origin.y, text.origin.y + text.height() + 2.5f);
    // A tap grows the row to the whole text and hides the link.
    cell->resetValues();
    EXPECT_TRUE(cell->detailTextLabel()->isHidden());
    // No table resizes the row here, so the test sets the grown height itself and lays out again
    // before counting 6 or 9 visible lines.
    cell->setFrame({0, 0, 375, static_cast<platform::CGFloat>(cell->getNewCellHeight())});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textViewlabel->visibleLines().size(), static_cast<std::size_t>(c.lines));
  }
}

TEST_F(DescriptionCellTest, AnEmptyTextHasNoHeightAndNoLink) {
  auto cell = cellWith("");
  EXPECT_FALSE(cell->haveToExpand);
  // Zero, not the height of one blank line, so the row takes no room.
  EXPECT_EQ(cell->getCellHeight(*table), 0);
  EXPECT_EQ(cell->getNewCellHeight(), 0);
  EXPECT_TRUE(cell->detailTextLabel()->isHidden());
}

TEST_F(DescriptionCellTest, LinksOpenThroughTheUrlOpenerAndTheModeSwitchFillsTheText) {
  const std::string text = "More at https://notes.example/ep1 today";
  auto cell = cellWith(text);
  ASSERT_EQ(cell->textViewlabel->links().size(), 1u);
  // The link starts at index 8, so this taps index 11, the "p" of "https", inside the link and not
  // on its edge.
  EXPECT_TRUE(cell->textViewlabel->tapCharacter(text.find("https") + 3));
  EXPECT_EQ(platform::UrlOpener::current().openedURLs(), (std::vector<std::string>{"https://notes.example/ep1"}));
  EXPECT_EQ(cell->textViewlabel->backgroundColor(), platform::Color::clearColor());
  // The loop is not run before the next check, so the cell has to repaint while the notification
  // is being posted.
  world().notifications().post("UI.modeUpdate");
  EXPECT_EQ(cell->textViewlabel->backgroundColor(), Styles_n::subtleColor());
}

}  // namespace
}  // namespace melvo::test
