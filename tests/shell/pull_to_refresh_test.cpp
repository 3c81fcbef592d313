// Pull to refresh on a base screen: the band and icon following the pull, the trigger passed
// only beyond 90 points with one haptic tap per pull, a release past it that raises the inset
// and runs the action once, the end that restores the insets of attach time, the spinner, and
// the control frozen while offline.
#include <gtest/gtest.h>

#include "base_screens_fixture.h"
#include "foundation_ui/view_factory.h"
#include "platform/ui/animation.h"
#include "shell/pull_to_refresh.h"

namespace melvo::test {
namespace {

class PullToRefreshTest : public BaseScreenTest {
 protected:
  void SetUp() override {
    BaseScreenTest::SetUp();
    std::vector<Row> rows;
    for (int i = 0; i < 30; ++i) rows.push_back({Row::Media, std::to_string(i)});
    screen = std::make_shared<ListScreen>(rows);
    showInNav(screen);
    screen->enableRefreshAction([this] { ++actions; });
    refresh = screen->refresh;
    table = screen->mainTable;
    rest = -table->adjustedContentInset().top;
  }
  // The user's finger: the offset moves, from where the content rests below the bars, and the
  // screen forwards the scroll.
  void pullTo(float y) {
    table->setContentOffset({0, rest + y});
    screen->handleScroll(table.get());
  }
  void press() { screen->scrollViewWillBeginDragging(*table); }
  void release() { screen->scrollViewDidEndDragging(*table, false); }
  size_t heavyTaps() { return HapticFeedbackLog::current().impacts().size(); }

  std::shared_ptr<ListScreen> screen;
  std::shared_ptr<MelvoRefresh> refresh;
  std::shared_ptr<platform::TableView> table;
  float rest = 0;
  int actions = 0;
};

TEST_F(PullToRefreshTest, BandAndIconFollowThePull) {
  EXPECT_TRUE(refresh->isHidden());
  pullTo(-45);
  EXPECT_FALSE(refresh->isHidden());
  EXPECT_EQ(refresh->frame().height(), 45);  // spans the pulled band above the content
  EXPECT_EQ(refresh->frame().minY(), -45);
  EXPECT_EQ(refresh->icon()->transform(), platform::AffineTransform::translation(0, 22.5f));
  EXPECT_FLOAT_EQ(refresh->iconPull()->alpha(), 0.5f);
  pullTo(-90);  // exactly the trigger: not armed
  EXPECT_FLOAT_EQ(refresh->iconPull()->alpha(), 1);
  EXPECT_FALSE(refresh->shouldRefresh());
  EXPECT_EQ(heavyTaps(), 0u);
  pullTo(10);
  EXPECT_TRUE(refresh->isHidden());
}

TEST_F(PullToRefreshTest, ReleasePastTheTriggerRefreshesOnceAndEndRestoresTheInsets) {
  const auto original = table->contentInset();
  press();
  pullTo(-91);
  pullTo(-120);
  EXPECT_TRUE(refresh->shouldRefresh());
  EXPECT_EQ(heavyTaps(), 1u);  // once per pull however long it is held
  EXPECT_EQ(refresh->iconBorder()->alpha(), 1);
  release();
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(refresh->isRefreshing);
  EXPECT_EQ(table->contentInset().top, original.top + 75);
  EXPECT_TRUE(refresh->isSpinning());

  // Scrolling back above the top keeps the band; a second release runs nothing.
  press();
  pullTo(-150);
  EXPECT_FALSE(refresh->shouldRefresh());
  EXPECT_FALSE(refresh->isHidden());
  release();
  EXPECT_EQ(actions, 1);
  pullTo(20);
  EXPECT_FALSE(refresh->isHidden());

  // The screen changed its insets meanwhile: the end restores those of attach time.
  auto changed = table->contentInset();
  changed.bottom = 33;
  table->setContentInset(changed);
  refresh->endRefreshing();
  refresh->endRefreshing();  // already ending: nothing
  EXPECT_EQ(screen->refreshCompletes, 1);
  EXPECT_EQ(table->contentInset(), original);
  world().advance(std::chrono::seconds(2));
  EXPECT_FALSE(refresh->isRefreshing);
  EXPECT_TRUE(refresh->isHidden());
  EXPECT_FALSE(refresh->isSpinning());
  EXPECT_EQ(refresh->iconReady()->alpha(), 0);
  refresh->endRefreshing();  // none runs
  EXPECT_EQ(screen->refreshCompletes, 1);

  // The next pull taps again.
  press();
  pullTo(-100);
  EXPECT_EQ(heavyTaps(), 2u);
}

TEST_F(PullToRefreshTest, AReleaseShortOfTheTriggerCancels) {
  press();
  pullTo(-100);
  pullTo(-40);
  release();
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(refresh->preppedForRefresh());
  EXPECT_EQ(refresh->iconBorder()->alpha(), 0);
  world().advance(std::chrono::seconds(1));
  EXPECT_EQ(refresh->iconBorder()->transform(), platform::AffineTransform::scale(0.21f, 0.21f));
}

// A released pull whose content comes straight back to rest (no bounce between, as a wheel or a
// host's drag gives it): once that refresh ended, drags along the page start no other refresh,
// whose end would scroll the page back to the top.
TEST_F(PullToRefreshTest, DragsAfterARefreshStartNoOther) {
  press();
  pullTo(-120);
  release();
  pullTo(0);
  ASSERT_EQ(actions, 1);
  refresh->endRefreshing();
  world().advance(std::chrono::seconds(2));
  ASSERT_FALSE(refresh->isRefreshing);
  for (float y : {48.0f, 96.0f, 144.0f}) {
    press();
    pullTo(y);
    release();
  }
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(refresh->isRefreshing);
  EXPECT_FALSE(refresh->shouldRefresh());
}

TEST_F(PullToRefreshTest, ARaisedInsetIsNotRaisedAgain) {
  auto insets = table->contentInset();
  insets.top += 10;
  table->setContentInset(insets);
  press();
  pullTo(-200);
  release();
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(table->contentInset().top, insets.top);
}

TEST_F(PullToRefreshTest, SpinnerTurnsUntilStoppedThenEasesOut) {
  press();
  pullTo(-200);
  release();
  auto turns = [&] {
    size_t n = 0;
    for (const auto& r : platform::AnimationRecorder::current().records()) {
      if (r.duration == MelvoRefresh::kSpinTurnDuration) ++n;
    }
    return n;
  };
  world().advance(std::chrono::milliseconds(700));
  const size_t running = turns();
  EXPECT_GE(running, 4u);
  refresh->stopSpinner();
  world().advance(std::chrono::seconds(2));
  EXPECT_LE(turns(), running + 2);  // the turn under way, then one ease-out turn
  const auto* last = platform::AnimationRecorder::current().last();
  EXPECT_EQ(last->options & platform::kAnimationCurveMask, platform::kAnimationCurveEaseOut);
}

TEST_F(PullToRefreshTest, OfflineFreezesTheControlHidden) {
  refresh->enableRefresh(false);
  press();
  pullTo(-200);
  release();
  EXPECT_TRUE(refresh->isHidden());
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(heavyTaps(), 0u);
}

}  // namespace
}  // namespace melvo::test
