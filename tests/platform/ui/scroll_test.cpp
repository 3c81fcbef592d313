// The scroll view (offset, insets, drag helpers in the platform's delegate order, paging,
// animated scrolls, scroll to top), the refresh control and the search bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

using ScrollCallLog = std::vector<std::string>;

// Turns the delegate's callbacks into lines of text, so a test compares order and arguments with
// one list. Two of the lines also probe the view's own state while the callback runs: a suffix
// appears when isDragging() or isDecelerating() is still true at that moment.
class Recorder : public ScrollViewDelegate {
 public:
  ScrollCallLog log;
  // When set, it overwrites the target that willEndDragging was handed. The log line is written
  // first, so it shows the target the view proposed and not the replacement.
  std::optional<Point> retarget;
  bool allowTop = true;
  void scrollViewDidScroll(ScrollView& s) override { log.push_back("scroll " + toString(s.contentOffset())); }
  void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point velocity, Point* target) override {
    log.push_back("willEndDragging " + toString(velocity) + " -> " + toString(*target));
    if (retarget) *target = *retarget;
  }
  void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
    log.push_back(std::string("didEndDragging ") + (decelerate ? "decelerate" : "stop") +
                  (s.isDragging() ? " dragging" : ""));
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView& s) override {
    // The " still" suffix would show that the flag was up during the callback. The expected lists
    // have no such suffix, so the view must clear isDecelerating() before it tells the delegate.
    log.push_back(std::string("didEndDecelerating") + (s.isDecelerating() ? " still" : ""));
  }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("didEndScrollingAnimation"); }
  bool scrollViewShouldScrollToTop(ScrollView&) override { return allowTop; }
  void scrollViewDidScrollToTop(ScrollView&) override { log.push_back("didScrollToTop"); }
};

class ScrollTest : public UiTest {
 protected:
  // With 2000 points of content in a 480 point view the largest resting offset is 1520, the number
  // behind the clamped results below. The delegate is attached last, so the log starts without
  // anything from the setup.
  void SetUp() override {
    UiTest::SetUp();
    scroll = ScrollView::create({0, 0, 320, 480});
    scroll->setContentSize({320, 2000});
    scroll->setDelegate(recorder);
  }
  // Hands over the log and empties it, so the next expectation covers just what happened since.
  // Tests also call it and drop the result to discard the callbacks of their preparation.
  ScrollCallLog take() {
    auto out = recorder->log;
    recorder->log.clear();
    return out;
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<ScrollView> scroll;
};

TEST_F(ScrollTest, SettingTheOffsetCallsDidScrollOnlyWhenItChanges) {
  scroll->setContentOffset({0, 100});
  scroll->setContentOffset({0, 100});
  EXPECT_EQ(take(), (ScrollCallLog{"scroll {0, 100}"}));
  // The offset is the origin of the bounds, so scrolling changes the bounds while the view's size
  // stays as it was.
  EXPECT_EQ(scroll->bounds(), Rect(0, 100, 320, 480));
  // Code may overscroll; the clamp is available for callers that want it.
  scroll->setContentOffset({0, -50});
  EXPECT_EQ(scroll->contentOffset(), Point(0, -50));
  EXPECT_EQ(scroll->clampedContentOffset({0, 5000}), Point(0, 1520));
}

TEST_F(ScrollTest, DragWithVelocityDeceleratesInThePlatformsOrder) {
  scroll->beginDragging();
  EXPECT_TRUE(scroll->isDragging());
  EXPECT_TRUE(scroll->isTracking());
  // The argument is the finger's movement, opposite in sign to the offset: moving up by 100 takes
  // the offset from 0 to 100. The velocity given to endDragging is in the offset's direction
  // instead.
  scroll->dragBy({0, -100});
  Point target = scroll->endDragging({0, 1});  // 1 point per ms: 499 more points at the normal rate
  EXPECT_FLOAT_EQ(target.y, 599);
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_FALSE(scroll->isDragging());
  // Jumps to the target without the clock, which is why the log holds a single scroll step from
  // 100 to 599.
  scroll->finishDecelerating();
  // The order is the contract here. isDragging() is still true inside didEndDragging, hence the
  // suffix, and false by the time endDragging returns.
  EXPECT_EQ(take(), (ScrollCallLog{"willBeginDragging", "scroll {0, 100}", "willEndDragging {0, 1} -> {0, 599}",
                         "didEndDragging decelerate dragging", "willBeginDecelerating", "scroll {0, 599}",
                         "didEndDecelerating"}));
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollTest, TargetIsClampedAndTheDelegateHasTheLastWord) {
  scroll->setContentOffset({0, 1400});
  take();
  // The drag reaches 1450 and a speed of 5 would add 2495 more, so the target is cut to 1520.
  // drag() runs the whole gesture including the glide, so the next drag starts from the place
  // where this one came to rest.
  EXPECT_EQ(scroll->drag({0, -50}, {0, 5}), Point(0, 1520));
  recorder->retarget = Point(0, 10);
  // On its own this flick would aim near 1250 (1500 less 249.5). The delegate's 10 replaces that,
  // and the later "scroll {0, 40}" proves the content really rested at 10.
  EXPECT_EQ(scroll->drag({0, 20}, {0, -0.5f}), Point(0, 10));
  // Without velocity the content stays where the finger left it.
  recorder->retarget.reset();
  take();
  scroll->drag({0, -30});
  EXPECT_EQ(take(), (ScrollCallLog{"willBeginDragging", "scroll {0, 40}", "willEndDragging {0, 0} -> {0, 40}",
                         "didEndDragging stop dragging"}));
}

TEST_F(ScrollTest, OverscrollBouncesBackOnlyWhenBouncing) {
  // The pull takes the offset to -100, and the end of the same drag() brings it back to 0 without
  // advancing the clock.
  scroll->drag({0, 100});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));  // pulled past the top, comes back
  scroll->bounces = false;
  scroll->beginDragging();
  scroll->dragBy({0, 100});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));  // never left the edge
  scroll->endDragging();
  // Scrolling off: no drag at all.
  scroll->setScrollEnabled(false);
  take();
  // A refused beginDragging starts no gesture, so the dragBy after it must do nothing. Otherwise
  // the offset would go to 100 and the log would not be empty.
  EXPECT_FALSE(scroll->beginDragging());
  scroll->dragBy({0, -100});
  EXPECT_TRUE(take().empty());
}

TEST_F(ScrollTest, PagingSettlesOnPageBoundaries) {
  scroll->setPagingEnabled(true);
  struct Case {
    float start, drag, velocity, expected;
  };
  // A page is the view's height, 480, so half a page is 240. The 0.2 flick would glide to just
  // 199.8, below half, yet it turns the page: with speed the direction decides. In the same way
  // 380 with -0.2 goes back to 0, although 280.2 is nearer to 480. The last case lets go at 1200
  // but is held to one page from its start.
  const Case cases[] = {
      {0, -100, 0, 0},       // less than half a page: back
      {0, -300, 0, 480},     // more than half: on
      {0, -100, 0.2f, 480},  // a flick
      {480, 100, -0.2f, 0},
      {0, -1200, 5, 480},    // one page at most from where the drag began
  };
  for (const Case& c : cases) {
    // Puts the content back on a known page, because the limit of one page counts from where the
    // drag began.
    scroll->setContentOffset({0, c.start});
    EXPECT_FLOAT_EQ(scroll->drag({0, c.drag}, {0, c.velocity}).y, c.expected) << c.start << " " << c.drag;
  }
}

TEST_F(ScrollTest, AnimatedOffsetIsRecordedAndEndsWithTheAnimation) {
  // The recorder is shared, so older entries are cleared before last() is read as the animation of
  // this call.
  AnimationRecorder::current().clear();
  // The offset takes its final value at once and didScroll fires at once. The clock governs just
  // the end callback, which must not arrive before the time has passed.
  scroll->setContentOffset({0, 300}, true);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 300));
  ASSERT_TRUE(AnimationRecorder::current().last());
  EXPECT_DOUBLE_EQ(AnimationRecorder::current().last()->duration, ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(take(), (ScrollCallLog{"scroll {0, 300}"}));
  world().advance(0.31);
  EXPECT_EQ(take(), (ScrollCallLog{"didEndScrollingAnimation"}));
  // No change, no animation.
  scroll->setContentOffset({0, 300}, true);
  world().advance(1);
  EXPECT_TRUE(take().empty());
}

TEST_F(ScrollTest, ScrollRectToVisibleMovesTheLeast) {
  // The rect ends at 700, so an offset of 700 - 480 = 220 just shows its bottom edge. A rect above
  // the visible part is aligned by its top edge instead, as with the 100 below.
  scroll->scrollRectToVisible({0, 600, 320, 100}, false);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 220));
  scroll->scrollRectToVisible({0, 300, 320, 100}, false);  // already visible
  EXPECT_EQ(scroll->contentOffset(), Point(0, 220));
  scroll->scrollRectToVisible({0, 100, 320, 50}, false);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 100));
  // Showing the bottom edge at 2090 would need an offset of 1610, which is past the end.
  scroll->scrollRectToVisible({0, 1990, 320, 100}, false);  // clamped at the end
  EXPECT_EQ(scroll->contentOffset(), Point(0, 1520));
}

TEST_F(ScrollTest, ScrollToTopAsksTheDelegate) {
  scroll->setContentOffset({0, 500});
  recorder->allowTop = false;
  EXPECT_FALSE(scroll->scrollToTop());
  recorder->allowTop = true;
  // Drops the scroll to 500. Had the refused call moved the content to 0, the allowed one would
  // change nothing and log no scroll, so the list below also covers the refusal.
  take();
  EXPECT_TRUE(scroll->scrollToTop());
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
  EXPECT_EQ(take(), (ScrollCallLog{"scroll {0, 0}", "didScrollToTop"}));
}

TEST_F(ScrollTest, AdjustedInsetAddsTheSafeArea) {
  auto window = Window::create({0, 0, 375, 812});
  window->setWindowSafeAreaInsets({44, 0, 34, 0});
  auto s = ScrollView::create({0, 0, 375, 812});
  s->setContentSize({375, 3000});
  s->setContentInset({10, 0, 0, 0});
  // The safe area comes from the window, so the view has to be inside it before the adjusted inset
  // is read. The top is then 44 + 10 = 54, and the content rests at -54, below both insets.
  window->addSubview(s);
  EXPECT_EQ(s->adjustedContentInset(), EdgeInsets(54, 0, 34, 0));
  EXPECT_EQ(s->minimumContentOffset(), Point(0, -54));
  EXPECT_EQ(s->maximumContentOffset(), Point(0, 3000 + 34 - 812));
  s->setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::Never);
  EXPECT_EQ(s->adjustedContentInset(), EdgeInsets(10, 0, 0, 0));
}

TEST_F(ScrollTest, PullToRefreshSendsValueChangedOnce) {
  auto control = RefreshControl::create();
  int changes = 0;
  control->addAction([&](Control&) { ++changes; }, kControlEventValueChanged);
  scroll->setRefreshControl(control);
  EXPECT_EQ(control->superview(), scroll);
  // The event goes out on the change to refreshing, and that state lasts until endRefreshing(). A
  // second pull in between therefore leaves the count at 1.
  scroll->pullToRefresh();
  EXPECT_TRUE(control->isRefreshing());
  EXPECT_EQ(changes, 1);
  scroll->pullToRefresh();  // already refreshing
  EXPECT_EQ(changes, 1);
  control->endRefreshing();
  EXPECT_FALSE(control->isRefreshing());
  // A short pull is not enough; beginRefreshing in code sends nothing.
  scroll->drag({0, 40});
  control->beginRefreshing();
  EXPECT_EQ(changes, 1);
}

// Logs the questions and the notices of the search bar in one list, so a test can see that a
// question comes before its change. Typed text equal to refuse is turned down; starting to edit is
// always allowed.
class SearchRecorder : public SearchBarDelegate {
 public:
  ScrollCallLog log;
  std::string refuse;
  bool shouldBeginEditing(SearchBar&) override {
    log.push_back("shouldBegin");
    return true;
  }
  void textDidBeginEditing(SearchBar&) override { log.push_back("didBegin"); }
  void textDidEndEditing(SearchBar&) override { log.push_back("didEnd"); }
  bool shouldChangeText(SearchBar&, TextRange range, const std::string& text) override {
    log.push_back("should " + std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + text + "'");
    return text != refuse;
  }
  void textDidChange(SearchBar&, const std::string& text) override { log.push_back("changed '" + text + "'"); }
  void searchButtonClicked(SearchBar&) override { log.push_back("search"); }
  void cancelButtonClicked(SearchBar&) override { log.push_back("cancel"); }
};

TEST_F(ScrollTest, SearchBarTypingAsksThenChangesWhileCodeChangesSilently) {
  auto bar = SearchBar::create({0, 0, 375, 56});
  auto d = std::make_shared<SearchRecorder>();
  bar->setDelegate(d);
  bar->setText("preset");
  EXPECT_TRUE(d->log.empty());
  bar->setText("");
  bar->setShowsCancelButton(true);
  d->refuse = "x";
  // Typing begins the editing by itself and asks for one character at a time; the result counts
  // the accepted ones. The refused "x" adds nothing, so "b" is asked for at position 1 again.
  EXPECT_EQ(bar->typeText("axb"), 2u);
  EXPECT_EQ(bar->text(), "ab");
  EXPECT_TRUE(bar->deleteBackward());
  bar->tapSearchButton();
  bar->tapCancelButton();
  EXPECT_TRUE(bar->resignFirstResponder());
  // Deleting asks with a range over the last character and no text. Neither the search tap nor the
  // cancel tap ends the editing: didEnd follows the resignation.
  EXPECT_EQ(d->log, (ScrollCallLog{"shouldBegin", "didBegin", "should 0+0 'a'", "changed 'a'", "should 1+0 'x'", "should 1+0 'b'",
                         "changed 'ab'", "should 1+1 ''", "changed 'a'", "search", "cancel", "didEnd"}));
  EXPECT_FALSE(bar->isEditing());
  EXPECT_FALSE(bar->replace({5, 1}, "z"));  // outside the text
}

}  // namespace
}  // namespace melvo::platform
