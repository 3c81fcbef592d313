// Navigation: stack operations with the appearance order, the delegate, bar items, releasing
// popped controllers, custom animators and the interactive pop gesture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "support/touch_input.h"

namespace melvo::platform {
namespace {

using test_ui::Log;
using test_ui::RecordingNavDelegate;
using test_ui::RecordingVC;
using Lines = std::vector<std::string>;

// Puts a navigation controller with the root A into a window. The controllers and the delegate
// write to one shared log, so a test can compare the order of calls across all of them.
class NavigationTest : public test_ui::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    a = std::make_shared<RecordingVC>("A", log);
    nav = NavigationController::create(a);
    delegate = std::make_shared<RecordingNavDelegate>(log);
    nav->delegate = delegate;
    window = show(nav);
    // The first appearance of A has already been logged by show(), so the log is emptied and a
    // test's expected lines start with its own first call.
    log->clear();
  }
  std::shared_ptr<RecordingVC> make(const std::string& name) { return std::make_shared<RecordingVC>(name, log); }

  std::shared_ptr<RecordingVC> a;
  NavigationControllerPtr nav;
  std::shared_ptr<RecordingNavDelegate> delegate;
  std::shared_ptr<Window> window;
};

TEST_F(NavigationTest, FirstAppearanceShowsTheRoot) {
  // A log of its own is needed here, because the fixture's controller has been shown already and
  // its first appearance is gone from the log.
  auto log2 = std::make_shared<Log>();
  auto root = std::make_shared<RecordingVC>("R", log2);
  auto other = NavigationController::create(root);
  auto d = std::make_shared<RecordingNavDelegate>(log2);
  other->delegate = d;
  show(other);
  EXPECT_EQ(log2->lines, (Lines{"R.didLoad", "willShow R", "R.willAppear", "didShow R", "R.didAppear"}));
  EXPECT_EQ(root->navigationController(), other);
  EXPECT_EQ(root->view()->superview(), other->view());
}

TEST_F(NavigationTest, AnimatedPushRunsThePlatformOrder) {
  auto b = make("B");
  nav->push(b, true);
  // Only the first half of the calls comes at once. The "did" calls wait for the end of the
  // animation, although the stack already names B as its top.
  EXPECT_EQ(log->lines, (Lines{"B.didLoad", "willShow B", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(nav->isTransitioning());
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_TRUE(b->isMovingToParent());
  world().advance(kDefaultTransitionDuration);
  // The log was not cleared in between, so the first four lines are the ones checked above.
  EXPECT_EQ(log->lines, (Lines{"B.didLoad", "willShow B", "A.willDisappear", "B.willAppear", "A.didDisappear",
                               "B.didAppear", "didShow B"}));
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_FALSE(b->isMovingToParent());
  EXPECT_EQ(b->view()->superview(), nav->view());
  EXPECT_EQ(b->view()->frame(), nav->view()->bounds());
  // The covered view leaves the hierarchy once the push is over; its controller stays in the
  // stack.
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->navigationController(), nav);
}

TEST_F(NavigationTest, PopRunsTheOrderBackwardsAndReleasesThePoppedController) {
  // The inner scope drops the test's own pointer to B, so from there on the navigation side alone
  // keeps it alive and the weak pointer can show when it is let go.
  std::weak_ptr<ViewController> weakB;
  {
    auto b = make("B");
    weakB = b;
    nav->push(b, false);
  }
  log->clear();
  auto popped = nav->pop(true);
  EXPECT_EQ(popped, weakB.lock());
  EXPECT_TRUE(popped->isMovingFromParent());
  // The stack shrinks as soon as the pop is asked for, before the animation has run.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  world().advance(kDefaultTransitionDuration);
  EXPECT_EQ(log->lines, (Lines{"willShow A", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear",
                               "B.didMoveToParent(null)", "didShow A"}));
  EXPECT_EQ(popped->parent(), nullptr);
  // This was the test's last strong pointer to B. The loop is then run until idle, so that work
  // still queued cannot be what keeps the controller alive when the weak pointer is read.
  popped.reset();
  world().runUntilIdle();
  EXPECT_TRUE(weakB.expired());
  EXPECT_EQ(nav->pop(true), nullptr);  // the root stays
}

TEST_F(NavigationTest, NonAnimatedChangesCompleteAtOnce) {
  auto b = make("B");
  nav->push(b, false);
  EXPECT_EQ(log->lines, (Lines{"B.didLoad", "willShow B", "A.willDisappear", "B.willAppear", "A.didDisappear",
                               "B.didAppear", "didShow B"}));
  EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(NavigationTest, PopToAndPopToRootSkipTheHiddenControllers) {
  auto b = make("B"), c = make("C"), d = make("D");
  // Only D is shown by this call. B's view has not been loaded yet, which is why "B.didLoad" turns
  // up in the log later, when the pop uncovers it.
  nav->setViewControllers({a, b, c, d}, false);
  EXPECT_EQ(nav->topViewController(), d);
  log->clear();
  auto removed = nav->popTo(b, false);
  EXPECT_EQ(removed, (std::vector<ViewControllerPtr>{c, d}));
  // C was hidden under D, so it gets no disappearance calls and is only told that it has lost its
  // parent. The removed controllers are told in stack order, after the appearance calls and before
  // didShow.
  EXPECT_EQ(log->lines, (Lines{"B.didLoad", "willShow B", "D.willDisappear", "B.willAppear", "D.didDisappear", "B.didAppear",
                               "C.didMoveToParent(null)", "D.didMoveToParent(null)", "didShow B"}));
  EXPECT_TRUE(nav->popTo(b, false).empty());   // already on top
  EXPECT_TRUE(nav->popTo(d, false).empty());   // not in the stack
  // The stack is A, B at this point, so B is the one controller to come off.
  EXPECT_EQ(nav->popToRoot(false), (std::vector<ViewControllerPtr>{b}));
  EXPECT_EQ(nav->viewControllers(), (std::vector<ViewControllerPtr>{a}));
}

TEST_F(NavigationTest, SetViewControllersDropsNullsAndDuplicatesAndPicksTheOperation) {
  auto b = make("B"), c = make("C");
  // The null and the second B are dropped and the order of the rest is kept: five entries become
  // A, B, C.
  nav->setViewControllers({a, nullptr, b, b, c}, false);
  EXPECT_EQ(nav->viewControllers(), (std::vector<ViewControllerPtr>{a, b, c}));
  EXPECT_EQ(c->parent(), nav);
  log->clear();
  nav->setViewControllers({c}, false);  // the top stays: no appearance calls
  EXPECT_EQ(log->lines, (Lines{"A.didMoveToParent(null)", "B.didMoveToParent(null)"}));
  EXPECT_EQ(a->parent(), nullptr);
}

// Three pushes are refused: a controller that is already in the stack, a null one and another
// navigation controller. The stack stays at A and B, with one warning for each refusal.
TEST_F(NavigationTest, MisusedPushesAreRefusedAndReported) {
  auto b = make("B");
  nav->push(b, false);
  nav->push(b, false);
  nav->push(nullptr, false);
  auto other = NavigationController::create(make("X"));
  nav->push(other, false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(ViewController::warnings().size(), 3u);
}

TEST_F(NavigationTest, PushDuringAnAnimatedPushCompletesTheFirstOne) {
  auto b = make("B"), c = make("C");
  nav->push(b, true);
  nav->push(c, true);
  // The clock has not moved since the first push, so these calls can only come from the second
  // push finishing the first one before it starts its own.
  EXPECT_EQ(log->count("B.didAppear"), 1);
  EXPECT_EQ(log->count("didShow B"), 1);
  world().advance(1);
  EXPECT_EQ(log->count("didShow C"), 1);
  // B gets a full appearance and a full disappearance, one of each, although its own animation was
  // cut short.
  EXPECT_EQ(log->count("B.didDisappear"), 1);
  EXPECT_EQ(nav->viewControllers(), (std::vector<ViewControllerPtr>{a, b, c}));
}

TEST_F(NavigationTest, BarShowsTheTopItemAndTheBackTitle) {
  auto& bar = nav->navigationBar();
  // Compares addresses: the bar must show the controller's own item, not a copy of it.
  EXPECT_EQ(bar.topItem(), &a->navigationItem());
  EXPECT_FALSE(bar.backButtonTitle().has_value());
  auto b = make("B");
  nav->push(b, false);
  EXPECT_EQ(bar.backButtonTitle(), std::optional<std::string>("A"));
  // The back title comes from the item below the top one. A back item set on A therefore renames
  // the button that B shows, even though B is already on screen.
  a->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("Home"));
  EXPECT_EQ(bar.backButtonTitle(), std::optional<std::string>("Home"));
  // The back button, clicked through the window's dispatch.
  world().runUntilIdle();
  // Taps at x 30, halfway down the bar. The point is in the bar's coordinates and is converted to
  // the window's, because the tap goes through the window.
  const auto clickBack = [&] { test::tap(*window, bar.convertPointTo({30, bar.bounds().height() / 2}, nullptr)); };
  // Whether the button shows is decided by the top item, B's, while its title is taken from A's.
  b->navigationItem().setHidesBackButton(true);
  clickBack();
  world().advance(kDefaultTransitionDuration);
  EXPECT_EQ(nav->topViewController(), b) << "no back button";
  b->navigationItem().setHidesBackButton(false);
  clickBack();
  world().advance(kDefaultTransitionDuration);
  EXPECT_EQ(nav->topViewController(), a);
  // The bar sits under the status bar, above the content.
  EXPECT_FLOAT_EQ(bar.frame().minY(), window->windowSafeAreaInsets().top);
  EXPECT_FLOAT_EQ(bar.frame().height(), NavigationBar::kDefaultHeight);
  // The last subview is drawn last, so this is what keeps the bar above the content.
  EXPECT_EQ(nav->view()->subviews().back().get(), &bar);

  nav->setNavigationBarHidden(true, false);
  EXPECT_TRUE(bar.isHidden());
  nav->setNavigationBarHidden(false, true);
  EXPECT_FALSE(bar.isHidden());
}

TEST_F(NavigationTest, BarReturnsUnderTheStatusBarWhenItsControllerComesBackToTheWindow) {
  // While another tab shows, the bar is laid out with no window (so no status bar): coming back
  // must lay it out again.
  struct Case {
    const char* how;
    // Takes the navigation controller's view out of the window; comeBack puts it back. The lambdas
    // capture the test's locals by reference, so they must run before the test returns.
    std::function<void()> leave;
    std::function<void()> comeBack;
  };
  auto other = make("Other");
  auto tabs = std::make_shared<TabBarController>();
  const std::vector<Case> cases = {
      {"the window's root is swapped", [&] { window->setRootViewController(other); },
       [&] { window->setRootViewController(nav); }},
      {"a tab bar selects another tab",
       [&] {
         // The navigation controller becomes a tab first and the tab controller the window's root
         // next. Selecting index 1 then shows the other tab and takes the navigation view out of
         // the window.
         tabs->setViewControllers({nav, other}, false);
         window->setRootViewController(tabs);
         tabs->setSelectedIndex(1);
       },
       [&] { tabs->setSelectedIndex(0); }},
  };
  const CGFloat statusBar = window->windowSafeAreaInsets().top;
  // With an inset of zero, the position without a window and the one with it would be equal, and
  // the checks below would prove nothing.
  ASSERT_GT(statusBar, 0);
  for (const auto& c : cases) {
    c.leave();
    world().runUntilIdle();
    ASSERT_EQ(nav->view()->windowPtr(), nullptr) << c.how;
    // Hiding and showing the bar forces a layout while there is no window. That puts the bar at y
    // 0, the stale place from which coming back has to move it.
    nav->setNavigationBarHidden(true, false);
    nav->setNavigationBarHidden(false, false);
    EXPECT_FLOAT_EQ(nav->navigationBar().frame().minY(), 0) << c.how << ": laid out with no window";
    c.comeBack();
    world().runUntilIdle();
    window->layoutIfNeeded();
    EXPECT_FLOAT_EQ(nav->navigationBar().frame().minY(), statusBar) << c.how;
  }
}

TEST_F(NavigationTest, BarAppearanceFollowsTheScrollEdge) {
  auto& bar = nav->navigationBar();
  NavigationBarAppearance edge;
  edge.configureWithTransparentBackground();
  NavigationBarAppearance dark;
  dark.configureWithOpaqueBackground();
  dark.backgroundColor = Color::fromInt(0x101010);
  bar.setStandardAppearance(dark);
  bar.setScrollEdgeAppearance(edge);
  // Until the bar is told that it is at the scroll edge, the standard look applies, even with an
  // edge look set.
  EXPECT_EQ(bar.currentAppearance().backgroundColor, Color::fromInt(0x101010));
  bar.setAtScrollEdge(true);
  // The transparent look has neither shadow nor background, so both being empty shows that the
  // edge look has replaced the dark one.
  EXPECT_FALSE(bar.currentAppearance().shadowColor.has_value());
  EXPECT_FALSE(bar.currentAppearance().backgroundColor.has_value());
}

// A page whose header runs under the bar gives its own item a see-through look: the bar wears
// it while that page is on top (the older bar tint colouring nothing) and its own look again
// once the page is popped.
TEST_F(NavigationTest, TheTopItemsLookWinsWhileItIsOnTop) {
  auto& bar = nav->navigationBar();
  // The tint stays set through the whole test. It shows only at the end, once a default look
  // leaves the background open to it.
  bar.setBarTintColor(Color::whiteColor());
  NavigationBarAppearance dark;
  dark.configureWithOpaqueBackground();
  dark.backgroundColor = Color::fromInt(0x101010);
  bar.setStandardAppearance(dark);
  auto page = make("P");
  NavigationBarAppearance seeThrough;
  seeThrough.configureWithTransparentBackground();
  page->navigationItem().setStandardAppearance(seeThrough);
  nav->push(page, false);
  world().runUntilIdle();
  // Empty means that neither the dark look nor the white tint of the bar comes through the item's
  // own look.
  EXPECT_FALSE(bar.currentBackgroundColor().has_value());
  bar.setAtScrollEdge(true);  // no scroll-edge look anywhere: the item's standard one still
  EXPECT_FALSE(bar.currentBackgroundColor().has_value());
  nav->pop(false);
  world().runUntilIdle();
  EXPECT_EQ(bar.currentBackgroundColor(), Color::fromInt(0x101010));
  bar.setStandardAppearance(NavigationBarAppearance{});  // the default, blurred look takes the older tint
  EXPECT_EQ(bar.currentBackgroundColor(), Color::whiteColor());
}

TEST_F(NavigationTest, BarClassComesFromTheFactory) {
  class BrandBar : public NavigationBar {
   public:
    const char* className() const override { return "BrandBar"; }
  };
  // The factory is called in place of the default construction of the bar, and the class name
  // shows which type was really made.
  auto custom = NavigationController::create(make("R"), [] { return std::make_shared<BrandBar>(); });
  EXPECT_STREQ(custom->navigationBar().className(), "BrandBar");
}

// A delegate that hands out its own animator for pushes.
class FadeNavDelegate : public RecordingNavDelegate, public AnimatedTransitioning {
 public:
  using RecordingNavDelegate::RecordingNavDelegate;
  // Notes the operation and hands out the same animator whichever operation it is, so pops run
  // through it as well. With no living animator the result is null.
  std::shared_ptr<AnimatedTransitioning> animationControllerFor(NavigationController&, NavigationOperation op,
                                                                const ViewControllerPtr&,
                                                                const ViewControllerPtr&) override {
    operations.push_back(op);
    return animator.lock();
  }
  double transitionDuration(const TransitionContext*) override { return 0.5; }
  // The animator has to put the incoming view into the container itself. The completion block
  // holds the context, which keeps it alive until completeTransition reports the end.
  void animateTransition(const TransitionContextPtr& ctx) override {
    auto to = ctx->view(TransitionKey::To);
    ctx->containerView()->addSubview(to);
    to->setAlpha(0);
    View::animate(0.5, [to] { to->setAlpha(1); }, [ctx](bool) { ctx->completeTransition(true); });
  }
  std::vector<NavigationOperation> operations;
  // Weak, because a test may point it at this very object. A strong pointer would then own its
  // owner, and the delegate would never be freed.
  std::weak_ptr<AnimatedTransitioning> animator;
};

TEST_F(NavigationTest, DelegateAnimatorRunsTheTransition) {
  auto fade = std::make_shared<FadeNavDelegate>(log);
  fade->animator = fade;
  nav->delegate = fade;
  nav->push(make("B"), true);
  // 0.4 seconds is short of the animator's 0.5, so B must not have appeared yet; another 0.1
  // completes it.
  world().advance(0.4);
  EXPECT_EQ(log->count("B.didAppear"), 0);
  world().advance(0.1);
  EXPECT_EQ(log->count("B.didAppear"), 1);
  nav->pop(true);
  world().advance(0.5);
  EXPECT_EQ(fade->operations, (std::vector<NavigationOperation>{NavigationOperation::Push, NavigationOperation::Pop}));
}

TEST_F(NavigationTest, InteractivePopFinishesOrCancelsByDistanceAndSpeed) {
  struct Case {
    const char* name;
    // Where the finger ends, not how far it moves. The drag starts at x 5, so 100 means 95 points
    // in one second, 250 means 245 points, past half, and 120 means 115 points in a tenth of a
    // second, about 1150 points per second.
    float toX;
    double duration;
    bool popped;
  };
  // 375 points wide: half is 187.5; a slow short drag springs back, a far or fast one pops.
  for (auto c : {Case{"short and slow", 100, 1.0, false}, Case{"past half", 250, 1.0, true},
                 Case{"short fling", 120, 0.1, true}}) {
    SCOPED_TRACE(c.name);
    auto b = make("B");
    nav->push(b, false);
    log->clear();
    test::pan(*window, {5, 400}, {c.toX, 400}, c.duration, 10);
    world().advance(kDefaultTransitionDuration);
    if (c.popped) {
      // A finished drag leaves the same lines, in the same order, as an animated pop.
      EXPECT_EQ(log->lines, (Lines{"willShow A", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear",
                                   "B.didMoveToParent(null)", "didShow A"}));
      EXPECT_EQ(nav->topViewController(), a);
    } else {
      // Cancelling turns both controllers round: A gets willDisappear without having had
      // didAppear, and B appears again. No didShow and no didMoveToParent come, because the stack
      // has not changed.
      EXPECT_EQ(log->lines, (Lines{"willShow A", "B.willDisappear", "A.willAppear", "A.willDisappear", "B.willAppear",
                                   "A.didDisappear", "B.didAppear"}));
      EXPECT_EQ(nav->topViewController(), b);
      EXPECT_EQ(b->parent(), nav);
      EXPECT_EQ(b->view()->frame(), nav->view()->bounds());
      // After a cancelled drag B is still on the stack, so it is popped here to let the next case
      // start from A alone.
      nav->pop(false);
    }
  }
}

TEST_F(NavigationTest, InteractivePopNeedsTheEdgeTheFlagAndSomethingToPop) {
  auto& gesture = nav->interactivePopGestureRecognizer();
  test::pan(*window, {5, 400}, {300, 400}, 0.5);  // only the root: nothing to pop
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  nav->push(make("B"), false);
  // Starts at x 100, away from the left edge, so B stays although the drag is long enough to pop.
  test::pan(*window, {100, 400}, {300, 400}, 0.5);  // not from the edge
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  gesture.setEnabled(false);
  test::pan(*window, {5, 400}, {300, 400}, 0.5);
  world().advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  gesture.setEnabled(true);
  // The same drag as the one just refused, with only the flag changed, so it was the flag that
  // stopped the earlier one.
  test::pan(*window, {5, 400}, {300, 400}, 0.5);
  world().advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace melvo::platform
