// Constraints evaluated in the layout pass: the forms nib views use, the changes code makes to
// them (constants, active flags, a swapped multiplier), and the forms that are reported.
#include "platform/ui/constraint.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/log.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/table_view.h"
#include "ui_fixture.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

using A = LayoutAttribute;
using R = LayoutRelation;

// Reads as a.aa = b.ba * multiplier + constant. The constant comes before the multiplier here, the
// reverse of Constraint::make, because most constraints in these tests need just a constant.
std::shared_ptr<Constraint> pin(const ViewPtr& a, A aa, const ViewPtr& b, A ba, float constant = 0,
                                float multiplier = 1, R relation = R::Equal) {
  return Constraint::make(a, aa, relation, b, ba, multiplier, constant);
}

// A nib cell: square artwork pinned to the left, top and bottom, a title after it that ends
// 16 points before the right edge, centred vertically.
class ArtworkCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  // Creates the views and constraints when the cell is loaded. The subviews are added first, so
  // the constraints between them and the content view join views of one tree.
  void awakeFromNib() override {
    artwork = ImageView::create();
    title = Label::create();
    title->setText("Title");
    auto content = contentView();
    content->addSubview(artwork);
    content->addSubview(title);
    // A constraint between two attributes of the same view: width = height * 1 keeps the artwork
    // square, with the height coming from the top and bottom pins.
    aspect = pin(artwork, A::Width, artwork, A::Height);
    artwork->addConstraint(aspect);
    // The title has no size constraint: its width follows from its leading and trailing edges and
    // its height is the label's own.
    content->addConstraints({pin(artwork, A::Leading, content, A::Leading, 16), pin(artwork, A::Top, content, A::Top, 8),
                             pin(artwork, A::Bottom, content, A::Bottom, -8),
                             pin(title, A::Leading, artwork, A::Trailing, 10),
                             pin(content, A::Trailing, title, A::Trailing, 16),  // written the other way round
                             pin(title, A::CenterY, content, A::CenterY)});
  }
  std::shared_ptr<ImageView> artwork;
  std::shared_ptr<Label> title;
  // Kept so that the test can swap this one constraint after the cell is built.
  std::shared_ptr<Constraint> aspect;
};

class OneRow : public TableViewDataSource {
 public:
  long numberOfRows(TableView&, long) override { return 1; }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    return table.dequeueReusableCell("artwork", p);
  }
};

using ConstraintTest = UiTest;

TEST_F(ConstraintTest, ANibCellWhoseAspectMultiplierIsSwappedLaysOutAgain) {
  // The factory is registered under the same name that the table passes to registerNib, which is
  // how dequeuing ends up with an ArtworkCell.
  NibRegistry::shared().registerView("ArtworkCell", [] { return View::make<ArtworkCell>(); });
  auto rows = std::make_shared<OneRow>();
  auto table = TableView::create({0, 0, 375, 400});
  table->setRowHeight(80);
  table->registerNib("ArtworkCell", "artwork");
  table->setDataSource(rows);
  table->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<ArtworkCell>(table->cellForRow(IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  cell->layoutIfNeeded();
  // The row is 80 high and the pins take 8 at the top and bottom, leaving 64 for the height and so
  // for the width.
  EXPECT_EQ(cell->artwork->frame(), Rect(16, 8, 64, 64));
  // The title: 10 after the artwork, to 16 before the edge, its own 21-point height centred.
  EXPECT_EQ(cell->title->frame(), Rect(90, 29.5f, 269, 21));

  // The multiplier is changed by putting a new constraint in place of the old one, so the result
  // must be stored back. The artwork still holds exactly one constraint afterwards, which shows
  // the old one was removed.
  cell->aspect = cell->aspect->withMultiplier(2);
  EXPECT_EQ(cell->artwork->constraints().size(), 1u);
  EXPECT_EQ(cell->artwork->constraints()[0]->multiplier(), 2);
  cell->layoutIfNeeded();
  // The width is now 64 * 2 = 128. The title moves to 16 + 128 + 10 = 154 and shrinks to 359 - 154
  // = 205.
  EXPECT_EQ(cell->artwork->frame(), Rect(16, 8, 128, 64));
  EXPECT_EQ(cell->title->frame().minX(), 154);
  EXPECT_EQ(cell->title->frame().width(), 205);
}

TEST_F(ConstraintTest, FormsConstantsAndActiveFlags) {
  auto root = View::create({0, 0, 300, 200});
  // The starting frame differs from every expected one, so the results must come from the
  // constraints.
  auto box = View::create({5, 5, 10, 10});
  auto other = View::create({0, 0, 10, 10});
  root->addSubview(box);
  root->addSubview(other);
  auto width = Constraint::make(box, A::Width, 50);
  auto height = Constraint::make(box, A::Height, 20);
  box->addConstraints({width, height});
  auto centerX = pin(box, A::CenterX, root, A::CenterX, 10);
  auto centerY = pin(box, A::CenterY, root, A::CenterY, -20);
  root->addConstraints({centerX, centerY});
  root->layoutIfNeeded();
  // The centre is 150 + 10 = 160 across and 100 - 20 = 80 down. Half the size is taken off each:
  // 160 - 25 = 135 and 80 - 10 = 70.
  EXPECT_EQ(box->frame(), Rect(135, 70, 50, 20));

  width->setConstant(100);  // the owner is laid out again
  root->layoutIfNeeded();
  EXPECT_EQ(box->frame(), Rect(110, 70, 100, 20));

  // A width relative to the superview's, and a sibling placed under the box.
  auto half = pin(box, A::Width, root, A::Width, 0, 0.5f);
  root->addConstraint(half);
  // Both constraints would fix the box's width, so the constant one is switched off. The width
  // becomes 300 * 0.5 = 150 and x becomes 160 - 75 = 85.
  width->setActive(false);
  auto below = pin(other, A::Top, box, A::Bottom, 4);
  root->addConstraint(below);
  root->layoutIfNeeded();
  EXPECT_EQ(box->frame(), Rect(85, 70, 150, 20));
  // The sibling's top depends on the box's bottom: 70 + 20 + 4 = 94.
  EXPECT_EQ(other->frame().minY(), 94);

  // Inequalities clamp the size; an inactive constraint is skipped.
  auto atMost = Constraint::make(box, A::Width, R::LessThanOrEqual, nullptr, A::NotAnAttribute, 1, 60);
  box->addConstraint(atMost);
  root->layoutIfNeeded();
  // The relative constraint still asks for 150, and the upper limit cuts that to 60.
  EXPECT_EQ(box->frame().width(), 60);
  Constraint::deactivate({atMost, half});
  // The constraint comes back with the constant it was last given, 100, not the original 50.
  width->setActive(true);
  root->layoutIfNeeded();
  EXPECT_EQ(box->frame().width(), 100);
}

TEST_F(ConstraintTest, ActivatingAConstraintInstallsItOnTheCommonAncestor) {
  auto root = View::create({0, 0, 300, 200});
  auto container = View::create({0, 0, 300, 100});
  auto label = View::create({0, 0, 40, 20});
  root->addSubview(container);
  container->addSubview(label);
  auto trailing = pin(label, A::Trailing, container, A::Trailing, -12);
  // Activated without being added to a view, so it has to find its own place. The container is the
  // label's superview and the other side of the constraint, which makes it the nearest common
  // ancestor, not the root.
  trailing->setActive(true);
  EXPECT_EQ(trailing->owner(), container);
  root->layoutIfNeeded();
  // The container is 300 wide, less 12 gives 288.
  EXPECT_EQ(label->frame().maxX(), 288);
}

TEST_F(ConstraintTest, FormsThatAreNotEvaluatedAreReported) {
  // Must exist before the layout pass, since the report is made while the constraints are
  // evaluated.
  LogCapture capture;
  auto root = View::create({0, 0, 300, 200});
  auto a = View::create({0, 0, 40, 20});
  auto b = View::create({0, 0, 40, 20});
  root->addSubview(a);
  root->addSubview(b);
  auto baseline = pin(a, A::FirstBaseline, b, A::FirstBaseline);
  // The identifier appears in the report, which lets a reader tell which constraint was skipped.
  baseline->identifier = "title-baseline";
  root->addConstraint(baseline);
  root->layoutIfNeeded();
  EXPECT_TRUE(capture.contains("ui.constraints", "title-baseline"));
  // A skipped constraint leaves the view's frame as it was.
  EXPECT_EQ(a->frame(), Rect(0, 0, 40, 20));
}

}  // namespace
}  // namespace melvo::platform
