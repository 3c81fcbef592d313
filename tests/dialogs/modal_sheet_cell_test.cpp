// The sheet row: icon and text geometry by row kind, accessories and reuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/modal_sheet_cell.h"
#include "platform/graphics/image.h"
#include "platform/ui/picture_faults.h"
#include "sdk/install_sdk.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Builds laid-out sheet rows and compares the frames, accessories and colours their subviews end
// up with. The fixture's helper gives each row the same text, image and 335 by 48 frame, so two
// rows differ only by the reuse id they were made with. The tests then set plain rows against play
// rows, reset a row for reuse, and switch its check mark and highlight.
class ModalSheetCellTest : public test::WorldTest {
 protected:
  void SetUp() override { installSdk(world()); }

  std::shared_ptr<ModalSheetCell> row(const char* reuseId) {
    auto cell = ModalSheetCell::make(reuseId);
    cell->setFrame({0, 0, 335, 48});
    cell->textLabel()->setText("Play Now");
    cell->imageView()->setImage(platform::Image::blank(22, 22));
    // The frames that the tests compare come out of this layout pass, so the text and the image
    // have to be set before it.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    return cell;
  }
};

TEST_F(ModalSheetCellTest, APlayRowsIconIsNarrowerAndItsTextFurtherRight) {
  auto plain = row(ModalSheetCell::reuseId());
  auto play = row(ModalSheetCell::playCellId());
  EXPECT_FALSE(plain->isPlayCell());
  EXPECT_TRUE(play->isPlayCell());
  EXPECT_EQ(plain->imageView()->frame().width(), 22);
  EXPECT_EQ(play->imageView()->frame().width(), 20);
  // A larger minY is lower down, so the narrower play icon starts one point below the plain one.
  EXPECT_EQ(play->imageView()->frame().minY(), plain->imageView()->frame().minY() + 1);
  // The text begins beside the icon, never on it, and is not cut short; a play row's where the
  // others' does (2 points right of the inset its narrower icon gives it), so the rows' texts
  // line up.
  for (const auto& cell : {plain, play}) {
    SCOPED_TRACE(cell->reuseIdentifier());
    EXPECT_GT(cell->textLabel()->frame().minX(), cell->imageView()->frame().maxX());
    EXPECT_GE(cell->textLabel()->frame().width(), cell->textLabel()->intrinsicContentSize().width);
    EXPECT_TRUE(platform::findPictureFaults(*cell).overlaps.empty());
  }
  EXPECT_EQ(play->textLabel()->frame().minX(), plain->textLabel()->frame().minX());
  EXPECT_EQ(plain->textLabel()->font()->pointSize(), 14);
}

TEST_F(ModalSheetCellTest, AccessoriesAndReuse) {
  auto cell = row(ModalSheetCell::reuseId());
  cell->showDisclosure();
  ASSERT_NE(cell->accessoryView(), nullptr);
  EXPECT_FALSE(cell->accessoryView()->isHidden());
  cell->detailTextLabel()->setText("Newest");
  cell->prepareForReuse();
  // Reuse hides the accessory view but keeps it, which is why it can still be dereferenced here.
  EXPECT_TRUE(cell->accessoryView()->isHidden());
  EXPECT_EQ(cell->textLabel()->text(), "");
  EXPECT_EQ(cell->detailTextLabel()->text(), "");
  EXPECT_EQ(cell->imageView()->image(), nullptr);

  auto check = row(ModalSheetCell::reuseId());
  check->setCheckmark(false);
  EXPECT_EQ(check->accessoryType(), platform::TableViewCellAccessoryType::None);
  check->setCheckmark(true);
  EXPECT_EQ(check->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
}

TEST_F(ModalSheetCellTest, HighlightingKeepsTheIconBackground) {
  auto cell = row(ModalSheetCell::reuseId());
  const auto red = platform::Color::rgb(1, 0, 0);
  cell->imageView()->setBackgroundColor(red);
  // Both states change without animation, so the colour can be read straight after.
  cell->setHighlighted(true, false);
  cell->setSelected(true, false);
  EXPECT_EQ(cell->imageView()->backgroundColor(), red);
}

}  // namespace
}  // namespace melvo
