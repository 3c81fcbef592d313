// The scroll view's glide: after a release with speed the content goes on and slows down step
// by step on the World's clock, stops where a finger lands, springs back at the edges, settles
// on a page; a finger past an edge meets a growing resistance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll_view.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

class GlideLog : public ScrollViewDelegate {
 public:
  std::vector<CGFloat> offsets;  // y at each didScroll
  int ended = 0;
  // Moves the top inset at the release (a refresh opening), when set.
  std::shared_ptr<ScrollView> insetAtRelease;
  void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset().y); }
  void scrollViewDidEndDecelerating(ScrollView&) override { ++ended; }
  void scrollViewDidEndDragging(ScrollView&, bool) override {
    if (insetAtRelease) insetAtRelease->setContentInset({75, 0, 0, 0});
  }
};

class ScrollGlideTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scroll = ScrollView::create({0, 0, 320, 480});
    scroll->setContentSize({320, 5000});
    scroll->setDelegate(log);
  }
  // A drag by `by` points released at `velocity` (points per ms, in the offset's direction).
  Point release(CGFloat by, CGFloat velocity) {
    scroll->beginDragging();
    scroll->dragBy({0, by});
    return scroll->endDragging({0, velocity});
  }
  CGFloat y() const { return scroll->contentOffset().y; }

  std::shared_ptr<GlideLog> log = std::make_shared<GlideLog>();
  std::shared_ptr<ScrollView> scroll;
};

TEST_F(ScrollGlideTest, AFlickGoesOnAfterTheReleaseAndSlowsDownToItsTarget) {
  const Point target = release(-100, 1);  // 1 point a ms: 499 more points at the normal rate
  EXPECT_FLOAT_EQ(target.y, 599);
  // Nothing moves at the release itself: the content glides on the clock.
  EXPECT_FLOAT_EQ(y(), 100);
  EXPECT_TRUE(scroll->isDecelerating());
  std::vector<CGFloat> seen;
  for (int i = 0; i < 4; ++i) {
    world().advance(0.1);
    seen.push_back(y());
  }
  // It moved in many steps, not at once, and each tenth of a second keeps 0.998^100 of the
  // distance left (0.2 % of the speed lost a millisecond).
  EXPECT_GT(log->offsets.size(), 20u);
  for (size_t i = 1; i < seen.size(); ++i) {
    const double before = 599 - seen[i - 1], after = 599 - seen[i];
    EXPECT_NEAR(after / before, std::pow(0.998, 100), 0.02) << i;
  }
  EXPECT_GT(seen.front(), 100 + 499 * 0.15);
  EXPECT_LT(seen.back(), 599);
  world().advance(5);
  EXPECT_FLOAT_EQ(y(), 599);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(log->ended, 1);
}

TEST_F(ScrollGlideTest, AFingerOrCodeStopsTheGlideWhereItIs) {
  struct Case {
    const char* what;
    std::function<void(ScrollView&)> stop;
  };
  const std::vector<Case> cases = {
      {"a finger lands", [](ScrollView& s) { s.beginDragging(); }},
      {"code sets the offset", [](ScrollView& s) { s.setContentOffset(s.contentOffset()); }},
  };
  for (const Case& c : cases) {
    scroll->setContentOffset({0, 0});
    log->ended = 0;
    release(-100, 2);
    world().advance(0.2);
    const CGFloat at = y();
    c.stop(*scroll);
    world().advance(2);
    EXPECT_FLOAT_EQ(y(), at) << c.what;
    EXPECT_FALSE(scroll->isDecelerating()) << c.what;
    EXPECT_EQ(log->ended, 0) << c.what;
    if (scroll->isDragging()) scroll->endDragging();
  }
}

TEST_F(ScrollGlideTest, AFlickPastAnEdgeGoesBeyondItAndSpringsBack) {
  const CGFloat end = scroll->maximumContentOffset().y;  // 4520
  scroll->setContentOffset({0, end - 200});
  log->offsets.clear();
  const Point target = release(-20, 3);
  EXPECT_FLOAT_EQ(target.y, end);  // the delegate hears the edge as the target
  world().advance(3);
  CGFloat furthest = 0;
  for (CGFloat at : log->offsets) furthest = std::max(furthest, at);
  EXPECT_GT(furthest, end + 5) << "it went past the end";
  EXPECT_LE(furthest, end + ScrollView::kMaximumBounce + 1);
  EXPECT_FLOAT_EQ(y(), end);
  EXPECT_EQ(log->ended, 1);

  // Without bouncing it stops at the edge.
  scroll->bounces = false;
  scroll->setContentOffset({0, end - 200});
  log->offsets.clear();
  release(-20, 3);
  world().advance(3);
  for (CGFloat at : log->offsets) EXPECT_LE(at, end);
  EXPECT_FLOAT_EQ(y(), end);
}

TEST_F(ScrollGlideTest, ContentPulledPastTheTopGoesBackByAnAnimation) {
  release(120, 0);  // pulled 120 points down past the top, let go still
  EXPECT_FLOAT_EQ(y(), -120);
  world().advance(0.1);
  EXPECT_LT(y(), -10) << "on its way, not back at once";
  EXPECT_GT(y(), -120);
  world().advance(2);
  EXPECT_FLOAT_EQ(y(), 0);

  // An inset that opens at the release (a refresh that begins) is where it goes back to.
  log->insetAtRelease = scroll;
  release(150, 0);
  world().advance(2);
  EXPECT_FLOAT_EQ(y(), -75);
}

TEST_F(ScrollGlideTest, APagingViewSettlesOnItsPageStepByStep) {
  scroll->setPagingEnabled(true);
  release(-300, 0.5f);
  const size_t before = log->offsets.size();
  world().advance(0.05);
  EXPECT_GT(y(), 300);
  EXPECT_LT(y(), 480);
  world().advance(2);
  EXPECT_FLOAT_EQ(y(), 480);
  EXPECT_GT(log->offsets.size(), before + 5);
}

TEST_F(ScrollGlideTest, FinishDeceleratingEndsTheGlideAtOnce) {
  release(-100, 1);
  world().advance(0.1);
  scroll->finishDecelerating();
  EXPECT_FLOAT_EQ(y(), 599);
  EXPECT_EQ(log->ended, 1);
  const size_t steps = log->offsets.size();
  world().advance(2);
  EXPECT_EQ(log->offsets.size(), steps) << "no step after the end";
}

// Through the window's touches: the finger's resistance past the top, and the finger that
// catches gliding content.
class ScrollGlideTouchTest : public test_ui::HostedScreenTest {};

TEST_F(ScrollGlideTouchTest, AFingerPastTheTopMeetsAGrowingResistance) {
  auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 390, 844});
  scroll->setContentSize({390, 5000});
  screen->view()->addSubview(scroll);
  world().runUntilIdle();
  const CGFloat top = scroll->contentOffset().y;
  host->pointerDown({200, 100});
  std::vector<CGFloat> pulled;
  for (int step = 1; step <= 8; ++step) {
    world().advance(0.05);
    host->pointerMove({200, 100 + 50.0f * step});
    pulled.push_back(top - scroll->contentOffset().y);
  }
  // The first 10 points begin the pan; after that each 50 points of finger pull less.
  for (size_t i = 2; i < pulled.size(); ++i) {
    EXPECT_LT(pulled[i] - pulled[i - 1], pulled[i - 1] - pulled[i - 2]) << i;
  }
  EXPECT_LT(pulled.back(), 300);
  EXPECT_GT(pulled.back(), 100);
  world().advance(0.5);  // held still: no speed at the lift
  host->pointerUp({200, 500});
  world().advance(0.1);
  EXPECT_LT(scroll->contentOffset().y, top - 5) << "goes back by an animation";
  world().advance(2);
  EXPECT_FLOAT_EQ(scroll->contentOffset().y, top);
}

TEST_F(ScrollGlideTouchTest, AFingerThatLandsOnGlidingContentStopsItAndTapsNothing) {
  auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 390, 844});
  scroll->setContentSize({390, 20000});
  auto button = std::make_shared<Control>(Rect{0, 0, 390, 20000});
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, kControlEventTouchUpInside);
  scroll->addSubview(button);
  screen->view()->addSubview(scroll);
  world().runUntilIdle();
  const CGFloat top = scroll->contentOffset().y;
  host->pointerDown({200, 700});
  for (int step = 1; step <= 5; ++step) {
    world().advance(0.016);
    host->pointerMove({200, 700 - 40.0f * step});
  }
  host->pointerUp({200, 500});
  EXPECT_TRUE(scroll->isDecelerating());
  const CGFloat released = scroll->contentOffset().y;
  world().advance(0.3);
  EXPECT_GT(scroll->contentOffset().y, released + 50) << "glides on after the lift";
  host->pointerDown({200, 400});
  const CGFloat caught = scroll->contentOffset().y;
  EXPECT_FALSE(scroll->isDecelerating());
  world().advance(0.06);
  host->pointerUp({200, 400});
  world().advance(2);
  EXPECT_FLOAT_EQ(scroll->contentOffset().y, caught);
  EXPECT_EQ(taps, 0) << "the touch that stops the content selects nothing";
  EXPECT_GT(caught, top);
}

}  // namespace
}  // namespace melvo::platform
