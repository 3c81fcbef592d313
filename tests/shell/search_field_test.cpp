// The search field of the older screens: its placements (none without a screen; the navigation
// bar's title view), the wrapper's
// heights, the underline style switched on once, the loading spinner in the magnifier's slot,
// and the mode switch.
#include <gtest/gtest.h>

#include "base_screens_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_renderer.h"
#include "shell/search_field.h"
#include "foundation_ui/view_extensions.h"

namespace melvo::test {
namespace {

// Places search fields on a list screen and checks their geometry, colours and loading state. Each
// test gets a screen already shown in a navigation controller, because the placements draw on its
// navigation bar, main table or view. A field comes with a wrapper view: the placement decides
// where the wrapper goes and how large it is, and the underline and bevel are measured against it.
// A field from initForVC starts unplaced, so the tests add its wrapper to a holder and size it
// before they style it.
class SearchFieldTest : public BaseScreenTest {
 protected:
  void SetUp() override {
    BaseScreenTest::SetUp();
    screen = std::make_shared<ListScreen>();
    showInNav(screen);
  }
  std::shared_ptr<ListScreen> screen;
};

TEST_F(SearchFieldTest, PlacementsAndWrapperHeights) {
  // All four placements answer a missing screen with null.
  EXPECT_EQ(SearchField::initInMainTable(nullptr), nullptr);
  EXPECT_EQ(SearchField::initInVC(nullptr), nullptr);
  EXPECT_EQ(SearchField::initForVC(nullptr), nullptr);
  EXPECT_EQ(SearchField::initInNavBar(nullptr), nullptr);

  // These are ASSERTs because the lines that follow dereference the bar and the field.
  ASSERT_TRUE(screen->navBar);
  auto inNav = SearchField::initInNavBar(screen);
  ASSERT_TRUE(inNav);
  EXPECT_TRUE(inNav->isInNavBar());
  EXPECT_EQ(screen->navigationItem().titleView(), inNav->getWrapper());
  EXPECT_DOUBLE_EQ(inNav->getWrapperHeight(), 36);
  const float navWidth = screen->navBar->bounds().width();
  // The field keeps 7 points free on each side: a bar 390 wide gives a field 376 wide. It fills
  // the full height of its 36-point wrapper.
  EXPECT_EQ(inNav->frame(), platform::Rect(7, 0, navWidth - 14, 36));
  EXPECT_DOUBLE_EQ(inNav->cellMargin(), 0);
  EXPECT_FALSE(inNav->barTintColor) << "the bar's own tint stays in the navigation bar";

  ASSERT_TRUE(screen->mainTable);
  auto inTable = SearchField::initInMainTable(screen);
  ASSERT_TRUE(inTable);
  EXPECT_TRUE(inTable->isInTable());
  EXPECT_EQ(screen->mainTable->tableHeaderView(), inTable->getWrapper());
  // 46 is the field's 36 points plus 5 above and 5 below, which is why the field's frame starts at
  // y 5.
  EXPECT_DOUBLE_EQ(inTable->getWrapperHeight(), 46);
  EXPECT_EQ(inTable->frame(), platform::Rect(6, 5, screen->mainTable->bounds().width() - 12, 36));
  EXPECT_EQ(inTable->placeholder, "Search");
  // In the table the field has no bevel, while the placement straight on the view below has one.
  EXPECT_EQ(inTable->bevel(), nullptr);

  auto onView = SearchField::initInVC(screen);
  ASSERT_TRUE(onView->bevel());
  EXPECT_EQ(onView->getWrapper()->superview(), screen->view());
  // The bevel starts half a point above the wrapper's bottom edge, at 45.5.
  EXPECT_FLOAT_EQ(onView->bevel()->frame().origin.y, 46 - 0.5f);

  auto free = SearchField::initForVC(screen);
  ASSERT_TRUE(free->getWrapper()) << "the bar keeps its wrapper until the caller places it";
  EXPECT_EQ(free->getWrapper()->superview(), nullptr);
  // The view serves as the measure here: the wrapper gets 13 points on each side and a height of
  // 53. It is put into a different view further down.
  free->updateWrapperForView(screen->view().get());
  EXPECT_DOUBLE_EQ(free->getWrapperHeight(), 53);
  EXPECT_EQ(free->getWrapper()->frame().origin.x, 13);
  EXPECT_FLOAT_EQ(free->getWrapper()->frame().width(), screen->view()->bounds().width() - 26);
  // Placed, the wrapper belongs to its superview.
  auto holder = platform::View::create();
  holder->addSubview(free->getWrapper());
  EXPECT_EQ(free->getWrapper()->superview(), holder);
}

TEST_F(SearchFieldTest, UnderlineStyleOnceAndItsMargins) {
  auto field = SearchField::initForVC(screen);
  auto holder = platform::View::create({0, 0, 375, 60});
  holder->addSubview(field->getWrapper());
  // The wrapper is sized before the underline is switched on, since the underline's width is taken
  // from the wrapper's.
  field->updateWrapperForView(holder.get());
  field->useUnderlineStyleWithMargins(21);
  ASSERT_TRUE(field->underline());
  const auto first = field->underline();
  const float wrapWidth = field->getWrapper()->bounds().width();
  // The margin passed in gains 6 points: 21 + 6 = 27 on each side, hence the width less 54.
  EXPECT_FLOAT_EQ(first->frame().origin.x, 27);
  EXPECT_FLOAT_EQ(first->frame().width(), wrapWidth - 54);
  // 53 - 1 is 52, less 10 - 3 = 7, which puts the underline at y 45.
  EXPECT_FLOAT_EQ(first->frame().origin.y, (53 - 1) - (10 - 3));
  field->useUnderlineStyleWithMargins(5);
  EXPECT_EQ(field->underline(), first);
  EXPECT_FLOAT_EQ(first->frame().origin.x, 27) << "the first underline and margins stay";
  field->setUnderlineMargin(14);
  // setUnderlineMargin takes its value as it is, without the extra 6 points, so 14 on each side
  // takes 28 off the width.
  EXPECT_FLOAT_EQ(first->frame().origin.x, 14);
  EXPECT_FLOAT_EQ(first->frame().width(), wrapWidth - 28);
  EXPECT_FLOAT_EQ(first->frame().origin.y, (53 - 1) - (10 - 3)) << "only its sides move";
  EXPECT_EQ(field->positionAdjustment(platform::SearchBarIcon::Search), platform::Point(-6, 0));
}

// In the underline style the field shows no box of its own (its background picture is clear):
// down through the middle of the field only the underline is drawn, one line.
TEST_F(SearchFieldTest, TheUnderlineStyleDrawsOneLineAndNoBox) {
  auto field = SearchField::initForVC(screen);
  auto holder = platform::View::create({0, 0, 375, 60});
  // The holder is painted in the background colour so that any pixel that differs from it counts
  // as something drawn.
  holder->setBackgroundColor(Styles_n::bgColor());
  holder->addSubview(field->getWrapper());
  field->updateWrapperForView(holder.get());
  field->useUnderlineStyleWithMargins(21);
  holder->layoutIfNeeded();
  const auto picture = platform::renderView(*holder, {.scale = 3});
  ASSERT_TRUE(picture);
  // The picture has three pixels to a point, so the wrapper's middle is scaled by 3 to give a
  // pixel column.
  const int x = static_cast<int>(field->getWrapper()->frame().midX() * 3);
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < picture->pixelHeight(); ++y) {
    // The tolerance of 0.04 keeps slight colour differences from counting as ink.
    const bool ink = !picture->pixelColor(x, y).isClose(Styles_n::bgColor(), 0.04f);
    // A line is counted where ink begins, not for each inked pixel, so an underline several pixels
    // thick is still one. The edges of a field box would raise the count.
    if (ink && !inLine) ++lines;
    inLine = ink;
  }
  EXPECT_EQ(lines, 1) << "the underline alone, no edge of a field box";
}

TEST_F(SearchFieldTest, LoadingSpinnerSitsOverTheMagnifierOnce) {
  auto field = SearchField::initInMainTable(screen);
  // Kept from before loading starts, so that the later check can prove the very same view is still
  // in the slot.
  const auto magnifier = field->searchTextField()->leftView;
  ASSERT_TRUE(magnifier);
  EXPECT_FALSE(SearchBarExtension::isLoading(*field));
  SearchBarExtension::setIsLoading(*field, true);
  SearchBarExtension::setIsLoading(*field, true);
  EXPECT_TRUE(SearchBarExtension::isLoading(*field));
  EXPECT_EQ(field->searchTextField()->leftView, magnifier) << "the magnifier stays; the spinner covers it";
  ASSERT_EQ(magnifier->subviews().size(), 1u) << "a second switch-on adds nothing";
  auto container = SearchBarExtension::activityIndicatorContainer(*field);
  ASSERT_TRUE(container);
  // The container is centred on the magnifier and filled with the background colour, which is what
  // hides the icon beneath the spinner.
  EXPECT_EQ(container->center(), (platform::Point{magnifier->bounds().width() / 2, magnifier->bounds().height() / 2}));
  EXPECT_EQ(*container->backgroundColor(), Styles_n::bgColor());
  EXPECT_TRUE(container->indicator()->isAnimating());
  EXPECT_EQ(container->indicator()->style(), platform::ActivityIndicatorStyle::Gray) << "light mode";
  SearchBarExtension::setIsLoading(*field, false);
  EXPECT_FALSE(SearchBarExtension::isLoading(*field));
  // Switching off takes the container out of the magnifier again, leaving the icon uncovered.
  EXPECT_TRUE(magnifier->subviews().empty());
  SearchBarExtension::setIsLoading(*field, false);  // nothing to remove
  EXPECT_FALSE(SearchBarExtension::isLoading(*field));
}

TEST_F(SearchFieldTest, ModeSwitchRestyles) {
  auto field = SearchField::initInVC(screen);
  // The mode changes after the field is built. The expected colours are read after the switch, so
  // a field that kept its old ones would fail.
  Styles_n::toggleUIMode();
  EXPECT_EQ(*field->getWrapper()->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(*field->bevel()->backgroundColor(), Styles_n::bevelColor());
  EXPECT_EQ(field->searchTextField()->textColor(), Styles_n::inputFieldTextColor());
  EXPECT_EQ(field->layer().borderColor(), Styles_n::bgColor());
  EXPECT_TRUE(field->searchFieldBackgroundImage());
}

}  // namespace
}  // namespace melvo::test
