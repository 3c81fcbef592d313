// The segment tabs: buttons of the valid items sharing the width, a tap that selects and runs
// the callback, selection from code that runs none, the sliding indicator, the screen's inset
// raised by one strip however often the strip is built, and the mode switch.
#include <gtest/gtest.h>

#include "base_screens_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "platform/ui/animation.h"
#include "shell/segment_tabs.h"

namespace melvo::test {
namespace {

using platform::Rect;

// Gives each test a shown list screen and a log of the callbacks that ran. The strip's buttons are
// built from the valid items alone, so a button's index can differ from its item's position in the
// list.
class SegmentTabsTest : public BaseScreenTest {
 protected:
  void SetUp() override {
    BaseScreenTest::SetUp();
    screen = std::make_shared<ListScreen>();
    showInNav(screen);
  }
  // Two of the four items are invalid, one for its empty title and one for its missing callback.
  // "unnamed" would appear in the log if the item without a title ever ran.
  std::vector<SegmentTabItem> sortItems() {
    return {{"Oldest", [this] { taps.push_back("Oldest"); }},
            {"", [this] { taps.push_back("unnamed"); }},
            {"Newest", [this] { taps.push_back("Newest"); }},
            {"No callback", nullptr}};
  }
  // Reads the titles from the buttons and not from the items, so it shows which items were given a
  // button.
  std::vector<std::string> titles(const SegmentTabs& strip) {
    std::vector<std::string> out;
    for (const auto& tab : strip.tabs()) out.push_back(tab->currentTitle().value_or(""));
    return out;
  }
  std::shared_ptr<ListScreen> screen;
  // The callbacks append here in the order they run; an empty list proves that a selection ran
  // none.
  std::vector<std::string> taps;
};

TEST_F(SegmentTabsTest, ValidItemsShareTheWidthAndTapsSelectAndRun) {
  auto strip = SegmentTabs::initInView(screen, sortItems(), {10, 5, 0, 5});
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->superview(), screen->view());
  // The insets are top 10, left 5, bottom 0 and right 5: on a view 390 wide the strip is 390 - 5 -
  // 5 = 380 wide and starts at (5, 10).
  EXPECT_EQ(strip->frame(), Rect(5, 10, 380, 46));
  EXPECT_EQ(titles(*strip), (std::vector<std::string>{"Oldest", "Newest"}));
  EXPECT_EQ(strip->items().size(), 4u);  // the invalid ones stay in the list
  // Two buttons share 380 points, 190 each.
  EXPECT_EQ(strip->tabs()[1]->frame(), Rect(190, 0, 190, 46));
  // The tag is the index among the buttons: "Newest" is at 2 in the item list but has tag 1.
  EXPECT_EQ(strip->tabs()[1]->tag(), 1);
  EXPECT_TRUE(strip->tabs()[0]->isSelected());
  // The indicator is as wide as one button and half a point high, so it sits at 46 - 0.5 = 45.5.
  EXPECT_EQ(strip->slider()->frame(), Rect(0, 45.5f, 190, 0.5f));

  strip->tabs()[1]->tap();
  EXPECT_EQ(taps, std::vector<std::string>{"Newest"});
  EXPECT_EQ(strip->getSelectedTab(), 1u);
  EXPECT_FALSE(strip->tabs()[0]->isSelected());
  EXPECT_TRUE(strip->tabs()[1]->isSelected());
  EXPECT_EQ(strip->slider()->center().x, strip->tabs()[1]->center().x);
  const auto* slide = platform::AnimationRecorder::current().last();
  ASSERT_TRUE(slide);
  EXPECT_DOUBLE_EQ(slide->duration, 0.39);
  EXPECT_DOUBLE_EQ(slide->damping, 0.75);

  strip->tabs()[1]->tap();  // the current tab runs its callback again
  EXPECT_EQ(taps.size(), 2u);

  strip->tabs()[0]->setEnabled(false);
  // The action is sent straight to the control here instead of through tap(), and the disabled
  // state must hold on this path too.
  strip->tabs()[0]->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(taps.size(), 2u);  // a disabled tab neither selects nor runs
  EXPECT_EQ(strip->getSelectedTab(), 1u);
}

TEST_F(SegmentTabsTest, SelectingFromCodeRunsNoCallbackAndPutsTheIndicatorBack) {
  auto strip = SegmentTabs::initInView(screen, sortItems(), {});
  // This marks the tab and moves the indicator as a tap does, but leaves the callback log empty.
  strip->setCurrentTab(1);
  EXPECT_TRUE(taps.empty());
  EXPECT_EQ(strip->getSelectedTab(), 1u);

  // Out of range: the selection stays; a misplaced indicator slides back all the same.
  strip->slider()->setCenter({5, strip->slider()->center().y});
  // There are two buttons, so 7 is past the end.
  strip->setCurrentTab(7);
  EXPECT_EQ(strip->getSelectedTab(), 1u);
  EXPECT_EQ(strip->slider()->center().x, strip->tabs()[1]->center().x);

  // The same index: buttons not re-marked, the indicator still moved.
  strip->tabs()[0]->setSelected(true);
  strip->slider()->setCenter({5, strip->slider()->center().y});
  strip->setCurrentTab(1);
  // The first button was marked by hand above. That it is still marked shows that selecting the
  // current index again leaves the buttons alone.
  EXPECT_TRUE(strip->tabs()[0]->isSelected());
  EXPECT_EQ(strip->slider()->center().x, strip->tabs()[1]->center().x);

  // Growing keeps the selection.
  strip->addTab("Popular", [this] { taps.push_back("Popular"); });
  // An item without a title gets no button even when it has a callback.
  strip->addTab("", [] {});
  EXPECT_EQ(titles(*strip), (std::vector<std::string>{"Oldest", "Newest", "Popular"}));
  EXPECT_EQ(strip->getSelectedTab(), 1u);
  EXPECT_TRUE(strip->tabs()[1]->isSelected());
}

TEST_F(SegmentTabsTest, TheScreensInsetIsRaisedByOneStripHowOftenItIsBuilt) {
  auto& table = *screen->mainTable;
  // The starting value may differ from zero, so the check below measures the raise and not the
  // total.
  const auto indicatorBefore = table.scrollIndicatorInsets.top;
  SegmentTabs::initInView(screen, sortItems(), {});
  // A second strip for the same screen: the insets must end at 46, not 92.
  screen->sortTabs = SegmentTabs::initInView(screen, sortItems(), {});
  EXPECT_EQ(table.contentInset().top, 46);
  EXPECT_EQ(table.scrollIndicatorInsets.top, indicatorBefore + 46);
  // The screen records the amount by which its insets were raised.
  EXPECT_EQ(screen->tabInsetAdjustment, 46);

  auto hidden = std::make_shared<ListScreen>();
  // This screen is not shown in a navigation controller, so its view is loaded by hand before the
  // table is used.
  hidden->loadViewIfNeeded();
  hidden->mainTable->showsVerticalScrollIndicator = false;
  SegmentTabs::initInView(hidden, sortItems(), {});
  EXPECT_EQ(hidden->mainTable->contentInset().top, 46);
  // With the vertical indicator switched off, the content inset is raised but the indicator's
  // inset is left at 0.
  EXPECT_EQ(hidden->mainTable->scrollIndicatorInsets.top, 0);

  EXPECT_EQ(SegmentTabs::initInView(nullptr, sortItems(), {}), nullptr);
}

TEST_F(SegmentTabsTest, NoValidItemShowsAnEmptyStrip) {
  auto strip = SegmentTabs::initInView(screen, {{"", nullptr}}, {});
  EXPECT_TRUE(strip->tabs().empty());
  // With no buttons to share the width, the indicator gets width 0.
  EXPECT_EQ(strip->slider()->frame().width(), 0);
  // Index 0 is already out of range in an empty strip; the call must return and leave the
  // selection at 0.
  strip->setCurrentTab(0);
  EXPECT_EQ(strip->getSelectedTab(), 0u);
}

TEST_F(SegmentTabsTest, ModeSwitchRecolours) {
  auto strip = SegmentTabs::initInView(screen, sortItems(), {});
  Styles_n::toggleUIMode();
  EXPECT_EQ(*strip->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(*strip->bevel()->backgroundColor(), Styles_n::bevelColor());
  // The colours of both states are read from one button, so the new ones must be in place without
  // a tab being selected again.
  EXPECT_EQ(strip->tabs()[0]->titleColorForState(platform::kControlStateNormal), Styles_n::itemMetaColor());
  EXPECT_EQ(strip->tabs()[0]->titleColorForState(platform::kControlStateSelected), Styles_n::itemTitleColor());
}

}  // namespace
}  // namespace melvo::test
