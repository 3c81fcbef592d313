/*
 * Checks the stack view's arithmetic: how it divides its length among the arranged views, places
 * them across the axis, and reports its own natural size. Most of the tests build views of known
 * natural size, set the stack's properties, run layoutIfNeeded() and compare frames with numbers
 * worked out by hand. Frames are read after that call, since a property change by itself just
 * leaves the layout pending. Other tests follow the list of arranged views as views are added,
 * hidden or removed, and pin the raw values of the enumerations.
 */
#include "platform/ui/stack_view.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/label.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// A view with a fixed natural size.
class Sized : public View {
 public:
  // Starts with an empty frame, so a size seen after the layout can only come from the natural
  // size and the stack's rules.
  explicit Sized(Size s) : View(Rect::zero()), natural(s) {}
  Size natural;
  Size intrinsicContentSize() const override { return natural; }
};

std::shared_ptr<Sized> sized(float w, float h) { return std::make_shared<Sized>(Size{w, h}); }

// Collects the frames in arranged order, which need not be the order in which the views were
// added.
std::vector<Rect> frames(const StackView& stack) {
  std::vector<Rect> out;
  for (auto& v : stack.arrangedSubviews()) out.push_back(v->frame());
  return out;
}

using StackViewTest = UiTest;

struct StackCase {
  const char* what;
  LayoutAxis axis;
  StackViewDistribution distribution;
  StackViewAlignment alignment;
  float spacing;
  std::vector<Rect> expected;
};

TEST_F(StackViewTest, DistributionsAndAlignments) {
  // Three views of natural sizes 20x10, 30x20, 10x30 in a 100 x 40 stack.
  using A = LayoutAxis;
  using D = StackViewDistribution;
  using L = StackViewAlignment;
  // The natural widths add up to 60. Fill with two gaps of 5 has 30 to spare, and the first view
  // grows from 20 to 50. Fill equally gives (100 - 10) / 3 = 30. Equal spacing widens the gaps to
  // (100 - 60) / 2 = 20, so the 5 acts as a minimum at most. Centring puts the view of height 10
  // at (40 - 10) / 2 = 15.
  std::vector<StackCase> cases = {
      {"fill: the least hugging view takes the room (first of equals)", A::Horizontal, D::Fill, L::Fill, 5,
       {{0, 0, 50, 40}, {55, 0, 30, 40}, {90, 0, 10, 40}}},
      {"fill equally", A::Horizontal, D::FillEqually, L::Fill, 5,
       {{0, 0, 30, 40}, {35, 0, 30, 40}, {70, 0, 30, 40}}},
      {"equal spacing", A::Horizontal, D::EqualSpacing, L::Fill, 5,
       {{0, 0, 20, 40}, {40, 0, 30, 40}, {90, 0, 10, 40}}},
      {"leading alignment keeps natural heights", A::Horizontal, D::EqualSpacing, L::Leading, 0,
       {{0, 0, 20, 10}, {40, 0, 30, 20}, {90, 0, 10, 30}}},
      {"centre alignment", A::Horizontal, D::EqualSpacing, L::Center, 0,
       {{0, 15, 20, 10}, {40, 10, 30, 20}, {90, 5, 10, 30}}},
      {"trailing alignment", A::Horizontal, D::EqualSpacing, L::Trailing, 0,
       {{0, 30, 20, 10}, {40, 20, 30, 20}, {90, 10, 10, 30}}},
      // Vertical: lengths 10, 20, 30 (sum 60 + 2 x 5) in 40: 30 missing, taken from the last first.
      {"vertical fill shrinks the last view first", A::Vertical, D::Fill, L::Leading, 5,
       {{0, 0, 20, 10}, {0, 15, 30, 20}, {0, 40, 10, 0}}},
      {"vertical fill equally", A::Vertical, D::FillEqually, L::Fill, 2,
       {{0, 0, 100, 12}, {0, 14, 100, 12}, {0, 28, 100, 12}}},
  };
  for (auto& c : cases) {
    // New views for each case keep frames from an earlier layout out of the result.
    auto stack = std::make_shared<StackView>(
        std::vector<ViewPtr>{sized(20, 10), sized(30, 20), sized(10, 30)});
    stack->setFrame({0, 0, 100, 40});
    stack->setAxis(c.axis);
    stack->setDistribution(c.distribution);
    stack->setAlignment(c.alignment);
    stack->setSpacing(c.spacing);
    stack->layoutIfNeeded();
    auto got = frames(*stack);
    // Stops the test on a wrong count, because the loop indexes the expected list by the position
    // in the result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], c.expected[i]) << c.what << " #" << i << ": " << toString(got[i]);
    }
  }
}

TEST_F(StackViewTest, HuggingPriorityPicksTheViewThatGrows) {
  auto a = sized(20, 10), b = sized(20, 10);
  // Both views are alike, so without this a, the first of equals, would take the spare 60. The
  // higher priority holds it at 20 and b grows to 80.
  a->setContentHuggingPriority(kLayoutPriorityDefaultHigh, LayoutAxis::Horizontal);
  auto stack = std::make_shared<StackView>(std::vector<ViewPtr>{a, b});
  stack->setFrame({0, 0, 100, 10});
  stack->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (Rect{0, 0, 20, 10}));
  EXPECT_EQ(b->frame(), (Rect{20, 0, 80, 10}));
}

TEST_F(StackViewTest, HiddenViewsAreSkippedAndRelaidOut) {
  auto a = sized(20, 10), b = sized(20, 10), c = sized(20, 10);
  auto stack = std::make_shared<StackView>(std::vector<ViewPtr>{a, b, c});
  stack->setFrame({0, 0, 100, 10});
  stack->setDistribution(StackViewDistribution::FillEqually);
  stack->setSpacing(10);
  stack->layoutIfNeeded();
  // A third of (100 - 20) is 26.667, and c starts after two such widths and two gaps of 10. The
  // tolerance is there because thirds are not exact in floating point.
  EXPECT_NEAR(c->frame().origin.x, 73.333f, 0.001f);
  // Hiding a view has to mark the stack for layout without a call from the test. The view's gap
  // goes too: two views share 100 - 10, so 45 each.
  b->setHidden(true);
  EXPECT_TRUE(stack->needsLayout());
  stack->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (Rect{0, 0, 45, 10}));
  EXPECT_EQ(c->frame(), (Rect{55, 0, 45, 10}));
  EXPECT_EQ(stack->intrinsicContentSize(), (Size{50, 10}));
}

TEST_F(StackViewTest, ArrangedListFollowsTheSubviews) {
  auto a = sized(10, 10), b = sized(10, 10);
  auto stack = StackView::create({0, 0, 100, 10});
  stack->addArrangedSubview(a);
  stack->insertArrangedSubview(b, 0);
  EXPECT_EQ(stack->arrangedSubviews(), (std::vector<ViewPtr>{b, a}));
  // Being arranged and being a subview are separate. Taking a view off the list leaves it in the
  // hierarchy, while removing it from the hierarchy, as with b below, also takes it off the list.
  stack->removeArrangedSubview(a);
  EXPECT_EQ(stack->arrangedSubviews(), std::vector<ViewPtr>{b});
  EXPECT_EQ(a->superview(), stack) << "no longer arranged but still a subview";
  b->removeFromSuperview();
  EXPECT_TRUE(stack->arrangedSubviews().empty());
}

TEST_F(StackViewTest, LabelsAndMarginsAndNesting) {
  auto title = Label::create();
  title->setFont(Font::systemFont(10));
  title->setText("abcd");  // 20 x 12
  auto subtitle = Label::create();
  subtitle->setFont(Font::systemFont(10));
  subtitle->setText("ab");  // 10 x 12
  auto column = std::make_shared<StackView>(std::vector<ViewPtr>{title, subtitle});
  column->setAxis(LayoutAxis::Vertical);
  column->setAlignment(StackViewAlignment::Leading);
  column->setSpacing(2);
  // A column is as wide as its widest view, 20, and as tall as 12 + 2 + 12 = 26.
  EXPECT_EQ(column->intrinsicContentSize(), (Size{20, 26}));

  auto icon = sized(30, 30);
  // Without it the icon, as the first of equals, would take the spare width instead of the column.
  icon->setContentHuggingPriority(kLayoutPriorityDefaultHigh, LayoutAxis::Horizontal);
  auto row = std::make_shared<StackView>(std::vector<ViewPtr>{icon, column});
  row->setLayoutMargins({5, 5, 5, 5});
  row->setLayoutMarginsRelativeArrangement(true);
  row->setAlignment(StackViewAlignment::Center);
  row->setSpacing(4);
  row->setFrame({0, 0, 200, 40});
  // One call also lays out the nested column. The margins leave 190 x 30: the column gets 190 - 30
  // - 4 = 156, starts at 5 + 30 + 4 = 39, and is centred at 5 + (30 - 26) / 2 = 7. The subtitle's
  // frame is relative to the column, so its y is 12 + 2 = 14.
  row->layoutIfNeeded();
  EXPECT_EQ(icon->frame(), (Rect{5, 5, 30, 30}));
  EXPECT_EQ(column->frame(), (Rect{39, 7, 156, 26}));
  EXPECT_EQ(subtitle->frame(), (Rect{0, 14, 10, 12}));
}

TEST_F(StackViewTest, EnumerationsCarryThePlatformsRawValues) {
  struct Case {
    StackViewAlignment alignment;
    int raw;
  };
  // Top and Leading share a number, as do Bottom and Trailing: they are the same value under a
  // name for the other axis. Casting in both directions keeps stored raw numbers readable.
  for (const Case& c : {Case{StackViewAlignment::Fill, 0}, Case{StackViewAlignment::Leading, 1},
                        Case{StackViewAlignment::Top, 1}, Case{StackViewAlignment::FirstBaseline, 2},
                        Case{StackViewAlignment::Center, 3}, Case{StackViewAlignment::Trailing, 4},
                        Case{StackViewAlignment::Bottom, 4}, Case{StackViewAlignment::LastBaseline, 5}}) {
    EXPECT_EQ(static_cast<int>(c.alignment), c.raw);
    EXPECT_EQ(static_cast<StackViewAlignment>(c.raw), c.alignment);
  }
  EXPECT_EQ(static_cast<int>(StackViewDistribution::EqualSpacing), 3);
}

TEST_F(StackViewTest, CustomSpacingAfterAViewWidensOnlyThatGap) {
  auto stack = StackView::create({0, 0, 105, 20});  // just wide enough: Fill adds nothing
  auto a = sized(20, 10), b = sized(30, 10), c = sized(10, 10);
  for (auto& v : {a, b, c}) stack->addArrangedSubview(v);
  stack->setAlignment(StackViewAlignment::Leading);
  stack->setSpacing(5);
  // Replaces the general spacing after a alone; the gap after b stays at 5.
  stack->setCustomSpacing(40, a);
  stack->layoutIfNeeded();
  EXPECT_EQ(a->frame().minX(), 0);
  EXPECT_EQ(b->frame().minX(), 60);  // 20 + 40
  EXPECT_EQ(c->frame().minX(), 95);  // 90 + 5
  EXPECT_EQ(stack->customSpacingAfterView(a), 40);
  EXPECT_EQ(stack->customSpacingAfterView(b), kStackViewSpacingUseDefault);
  EXPECT_EQ(stack->intrinsicContentSize().width, 20 + 40 + 30 + 5 + 10);
  // A hidden view takes its custom gap with it.
  a->setHidden(true);
  // The visible part needs 30 + 5 + 10 = 45. If the stack stayed 105 wide, Fill would stretch b
  // over the rest and push c away from 35.
  stack->sizeToFit();
  stack->layoutIfNeeded();
  EXPECT_EQ(b->frame().minX(), 0);
  EXPECT_EQ(c->frame().minX(), 35);
  // Writing the default marker removes the custom gap, and reading it back gives the marker and
  // not the general spacing of 5.
  stack->setCustomSpacing(kStackViewSpacingUseDefault, a);
  EXPECT_EQ(stack->customSpacingAfterView(a), kStackViewSpacingUseDefault);
}

// The natural length sums the visible views and the gaps between them: a hidden view takes its
// own gap away, and the last visible view has none after it, whatever its custom spacing.
TEST_F(StackViewTest, NaturalLengthCountsOnlyTheGapsBetweenVisibleViews) {
  struct Case {
    const char* hidden;  // of "abc"
    float length;
  };
  // The gap belongs to the view before it. With b hidden, a keeps its 40 in front of the last
  // view; with c hidden, b is last and its 7 disappears. The general spacing of 5 appears in no
  // sum, since both views that can have a gap set their own.
  const Case cases[] = {
      {"", 20 + 40 + 30 + 7 + 10}, {"a", 30 + 7 + 10}, {"b", 20 + 40 + 10}, {"c", 20 + 40 + 30},
      {"bc", 20},                  {"abc", 0},
  };
  for (const LayoutAxis axis : {LayoutAxis::Horizontal, LayoutAxis::Vertical}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(axis == LayoutAxis::Horizontal ? "row, hidden: " : "column, hidden: ") + c.hidden);
      auto stack = StackView::create();
      stack->setAxis(axis);
      // The views are square, so one expected length serves the row and the column.
      auto a = sized(20, 20), b = sized(30, 30), v = sized(10, 10);
      for (auto& view : {a, b, v}) stack->addArrangedSubview(view);
      stack->setSpacing(5);
      stack->setCustomSpacing(40, a);
      stack->setCustomSpacing(7, b);
      const std::string hidden = c.hidden;
      a->setHidden(hidden.find('a') != std::string::npos);
      b->setHidden(hidden.find('b') != std::string::npos);
      v->setHidden(hidden.find('c') != std::string::npos);
      const Size size = stack->intrinsicContentSize();
      EXPECT_EQ(axis == LayoutAxis::Horizontal ? size.width : size.height, c.length);
    }
  }
}

TEST_F(StackViewTest, ARowOfLabelsSitsOnItsFirstOrLastBaseline) {
  // Fixed metrics: a line is 1.2 x the size tall with its baseline 0.9 x the size down.
  auto title = Label::create();
  title->setFont(Font::systemFont(24));
  title->setText("Title");
  auto meta = Label::create();
  meta->setFont(Font::systemFont(12));
  meta->setNumberOfLines(0);
  meta->setText("one\ntwo");
  auto badge = sized(30, 30);  // no text: its bottom edge is its baseline
  auto stack = StackView::create({0, 0, 300, 60});
  for (const ViewPtr& v : std::vector<ViewPtr>{title, meta, badge}) stack->addArrangedSubview(v);
  stack->setSpacing(8);
  stack->setCustomSpacing(4, title);

  // The view with the deepest baseline, the badge at 30, sets the common line, and the others move
  // down to meet it. The title therefore starts at 8.4 and meta at 19.2.
  stack->setAlignment(StackViewAlignment::FirstBaseline);
  stack->layoutIfNeeded();
  // Baselines from each view's top: title 21.6, meta 10.8, badge 30; the line is at 30.
  EXPECT_FLOAT_EQ(title->frame().minY(), 30 - 21.6f);
  EXPECT_FLOAT_EQ(meta->frame().minY(), 30 - 10.8f);
  EXPECT_FLOAT_EQ(badge->frame().minY(), 0);
  EXPECT_FLOAT_EQ(title->frame().minY() + title->firstBaselineFromTop(title->frame().size),
                  meta->frame().minY() + meta->firstBaselineFromTop(meta->frame().size));
  EXPECT_EQ(meta->frame().minX(), 64);   // 60 wide + the custom 4
  EXPECT_EQ(badge->frame().minX(), 90);  // meta is 18 wide, then the spacing 8
  // meta's two lines are 28.8 tall, rounded up to 29, and end at 48.2, lower than the badge's 30.
  EXPECT_FLOAT_EQ(stack->intrinsicContentSize().height, 30 - 10.8f + 29);  // meta's two lines end lowest

  stack->setAlignment(StackViewAlignment::LastBaseline);
  stack->layoutIfNeeded();
  // meta's last baseline is 14.4 + 10.8 down.
  EXPECT_FLOAT_EQ(meta->frame().minY() + meta->lastBaselineFromTop(meta->frame().size), 30);
  EXPECT_FLOAT_EQ(title->frame().minY() + title->lastBaselineFromTop(title->frame().size), 30);

  // A column has no common baseline: the views fill its width.
  stack->setAxis(LayoutAxis::Vertical);
  stack->layoutIfNeeded();
  EXPECT_EQ(title->frame().width(), 300);
}

}  // namespace
}  // namespace melvo::platform
