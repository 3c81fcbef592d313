// View controllers: the lazy view, appearance callbacks, children, modal presentation with
// and without custom transitions, interactive dismissal, refused presentations, status bar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/presentation.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "controller_fixture.h"

namespace melvo::platform {
namespace {

using test_ui::Log;
using test_ui::RecordingVC;

// Takes the log and show() from the shared fixture. A new fixture object is built for each test,
// so each starts with an empty log.
class ControllerTest : public test_ui::ControllerTest {};

TEST_F(ControllerTest, ViewLoadsLazilyAndOnce) {
  auto vc = std::make_shared<RecordingVC>("A", log);
  EXPECT_FALSE(vc->isViewLoaded());
  // The first request builds the view and reports didLoad; the second returns the same object. No
  // window is involved yet, so the view takes its size from the screen.
  auto v1 = vc->view();
  auto v2 = vc->view();
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(log->count("A.didLoad"), 1);
  EXPECT_EQ(v1->frame(), Screen::main().bounds());
  // The root view leads the responder chain to its controller.
  EXPECT_EQ(v1->nextResponder(), vc);
  EXPECT_EQ(viewControllerOf(v1.get()), vc);
}

TEST_F(ControllerTest, LayoutHooksRunAroundTheRootViewsLayoutPass) {
  auto vc = std::make_shared<RecordingVC>("A", log);
  // Layout logging is off by default because most tests compare the whole log, and layout lines
  // would get mixed into the sequences. It has to be on before the controller is shown.
  vc->logLayout = true;
  show(vc);
  // Only a lower bound: how many passes showing a window takes is not part of the rule. After the
  // log is cleared, one frame change must give exactly one pair of hooks.
  EXPECT_GE(log->count("A.willLayout"), 1);
  log->clear();
  vc->view()->setFrame({0, 0, 200, 300});
  world().runUntilIdle();
  EXPECT_EQ(log->lines, (std::vector<std::string>{"A.willLayout", "A.didLayout"}));
}

TEST_F(ControllerTest, WindowRootAppearsOnceWhenMadeVisible) {
  auto vc = std::make_shared<RecordingVC>("A", log);
  auto window = Window::createForScreen();
  // Setting the root of a window that is not visible sends no appearance callback; those wait for
  // makeKeyAndVisible, and calling it a second time adds none.
  window->setRootViewController(vc);
  EXPECT_EQ(log->count("A.willAppear"), 0);
  window->makeKeyAndVisible();
  window->makeKeyAndVisible();
  EXPECT_EQ(log->lines, (std::vector<std::string>{"A.didLoad", "A.willAppear", "A.didAppear"}));
  EXPECT_EQ(Application::shared().keyWindow(), window);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(vc->view()->superview(), window);

  auto b = std::make_shared<RecordingVC>("B", log);
  log->clear();
  // Swapping the root of a visible window happens within the call. The old controller is told
  // first that it will go, the new one loads its view only then, and both did-callbacks come after
  // both will-callbacks.
  window->setRootViewController(b);
  EXPECT_EQ(log->lines, (std::vector<std::string>{"A.willDisappear", "B.didLoad", "B.willAppear",
                                                  "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(vc->view()->superview(), nullptr);
}

TEST_F(ControllerTest, AppearanceStateMachineIgnoresRepeatsAndBalancesReversals) {
  auto vc = std::make_shared<RecordingVC>("A", log);
  // Loads the view up front and clears the log, so that didLoad does not show up among the
  // appearance lines.
  vc->loadViewIfNeeded();
  log->clear();
  vc->beginAppearanceTransition(true, false);
  vc->beginAppearanceTransition(true, false);  // already appearing: nothing
  vc->endAppearanceTransition();
  vc->endAppearanceTransition();  // nothing to end
  vc->beginAppearanceTransition(false, true);
  vc->beginAppearanceTransition(true, true);  // reversed before it ended
  // The reversal turned the disappearance into an appearance before it finished, so this single
  // end yields didAppear, and no didDisappear is ever sent for the abandoned direction.
  vc->endAppearanceTransition();
  EXPECT_EQ(log->lines, (std::vector<std::string>{"A.willAppear", "A.didAppear", "A.willDisappear", "A.willAppear",
                                                  "A.didAppear"}));
  EXPECT_EQ(vc->appearState(), AppearState::Appeared);
}

TEST_F(ControllerTest, ChildrenGetParentCallbacksAndForwardedAppearance) {
  auto parent = std::make_shared<RecordingVC>("P", log);
  auto child = std::make_shared<RecordingVC>("C", log);
  // The container protocol in its usual order: add the child, put its view into the parent's, then
  // tell the child it has moved. The last step is left to the caller when adding.
  parent->addChild(child);
  parent->view()->addSubview(child->view());
  child->didMoveToParent(parent.get());
  EXPECT_EQ(child->parent(), parent);
  show(parent);
  EXPECT_EQ(log->count("C.willAppear"), 1);
  EXPECT_EQ(log->count("C.didAppear"), 1);
  // The parent hears of its appearance before passing it on, so a child may rely on its parent
  // having prepared itself.
  EXPECT_LT(log->index("P.willAppear"), log->index("C.willAppear"));

  // Refused: the parent as its own child's child, and the controller as its own child.
  child->addChild(parent);
  parent->addChild(parent);
  // Each refused addChild leaves one warning and changes nothing, which keeps cycles out of the
  // parent chain.
  EXPECT_EQ(ViewController::warnings().size(), 2u);
  EXPECT_EQ(child->children().size(), 0u);

  // Removal mirrors adding: the caller announces it, and removeFromParent itself sends the closing
  // didMoveToParent(null).
  child->willMoveToParent(nullptr);
  child->removeFromParent();
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_TRUE(parent->children().empty());
  EXPECT_EQ(log->lines.back(), "C.didMoveToParent(null)");
}

TEST_F(ControllerTest, PresentAndDismissFullScreenInThePlatformOrder) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<RecordingVC>("B", log);
  // Set explicitly because the automatic style gives a sheet, which leaves the presenter in place
  // and sends it no callbacks.
  b->modalPresentationStyle = ModalPresentationStyle::FullScreen;
  auto window = show(a);
  log->clear();
  int completions = 0;
  a->present(b, true, [&] { ++completions; });
  // present loads the view and sends the will-callbacks before it returns. The did-callbacks and
  // the completion wait for the transition to end, here after the default duration.
  EXPECT_EQ(log->lines, (std::vector<std::string>{"B.didLoad", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(b->isBeingPresented());
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(b->presentingViewController(), a);
  world().advance(kDefaultTransitionDuration);
  EXPECT_EQ(log->lines, (std::vector<std::string>{"B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                                  "B.didAppear"}));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(b->isBeingPresented());
  EXPECT_EQ(b->view()->superview(), window);
  EXPECT_EQ(b->view()->frame(), window->bounds());
  // A full-screen presentation takes the presenter's view out of the window.
  EXPECT_EQ(a->view()->superview(), nullptr);

  log->clear();
  b->dismiss(true, [&] { ++completions; });  // the presented one asks: its presenter dismisses it
  EXPECT_TRUE(b->isBeingDismissed());
  world().advance(kDefaultTransitionDuration);
  // The mirror image of presenting: the view that goes is named first in each pair, and the
  // presenter gets a full appearance because its view had left the window.
  EXPECT_EQ(log->lines, (std::vector<std::string>{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentingViewController(), nullptr);
  EXPECT_EQ(a->view()->superview(), window);
  EXPECT_EQ(b->view()->superview(), nullptr);
}

TEST_F(ControllerTest, SheetsAndOverFullScreenLeaveThePresenterAlone) {
  struct Case {
    ModalPresentationStyle style;
    bool sheet;
  };
  // The flag says which frame to expect. Automatic behaves like a page sheet, while
  // over-full-screen and custom cover the whole window.
  for (auto c : {Case{ModalPresentationStyle::Automatic, true}, Case{ModalPresentationStyle::PageSheet, true},
                 Case{ModalPresentationStyle::OverFullScreen, false}, Case{ModalPresentationStyle::Custom, false}}) {
    SCOPED_TRACE(static_cast<int>(c.style));
    log->clear();
    auto a = std::make_shared<RecordingVC>("A", log);
    auto b = std::make_shared<RecordingVC>("B", log);
    b->modalPresentationStyle = c.style;
    auto window = show(a);
    log->clear();
    a->present(b, false);
    // No line for A: its view stays in the window behind the presented one, so it never
    // disappears. Without animation B's didAppear arrives before present returns.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"B.didLoad", "B.willAppear", "B.didAppear"}));
    Rect frame = b->view()->frame();
    if (c.sheet) {
      // A sheet starts a fixed gap below the top safe area, so the expected edge is computed from
      // the window's insets and not written as a number.
      EXPECT_FLOAT_EQ(frame.minY(), window->windowSafeAreaInsets().top + kSheetTopGap);
    } else {
      EXPECT_EQ(frame, window->bounds());
    }
    EXPECT_EQ(a->view()->superview(), window);
    // A never disappeared, so it must not be told that it will appear again; only B gets a pair of
    // callbacks.
    a->dismiss(false);
    EXPECT_EQ(log->count("A.willAppear"), 0);
    EXPECT_EQ(log->count("B.didDisappear"), 1);
  }
}

TEST_F(ControllerTest, SecondPresentIsRefusedAndReported) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<RecordingVC>("B", log);
  auto c = std::make_shared<RecordingVC>("C", log);
  show(a);
  a->present(b, false);
  bool called = false;
  // A refusal has no side effects: the completion is not run, the view of c is not loaded, and b
  // stays presented. The only trace is the warning.
  a->present(c, false, [&] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_FALSE(c->isViewLoaded());
  ASSERT_EQ(ViewController::warnings().size(), 1u);
  EXPECT_NE(ViewController::warnings()[0].find("which is already presenting"), std::string::npos);

  // Also refused: presenting during a running presentation, and presenting a controller
  // that is already presented.
  a->dismiss(false);
  // This one is accepted, since b has just been dismissed, and is still animating when the next
  // two calls come. They add two warnings to the first, which makes three, and leave the running
  // presentation undisturbed.
  a->present(c, true);
  a->present(b, false);
  b->present(c, false);
  EXPECT_EQ(ViewController::warnings().size(), 3u);
  world().advance(kDefaultTransitionDuration);
  EXPECT_EQ(a->presentedViewController(), c);
}

TEST_F(ControllerTest, PresentingFromAChildGoesThroughTheRootOfItsContainer) {
  auto root = std::make_shared<RecordingVC>("R", log);
  auto nav = NavigationController::create(root);
  show(nav);
  auto modal = std::make_shared<RecordingVC>("M", log);
  // The child hands the request up to the navigation controller, which becomes the presenter. That
  // is why the modal names nav as its presenter.
  root->present(modal, false);
  EXPECT_EQ(nav->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), nav);
  // Being inside a presenter is not being presented, so the child has no presenting controller of
  // its own.
  EXPECT_EQ(root->presentingViewController(), nullptr);
  // A child answers what its container presents.
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(nav->visibleViewController(), modal);
  // So its dismiss takes that away.
  root->dismiss(false);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ControllerTest, DismissingTheBaseTakesTheControllersAboveItAway) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<RecordingVC>("B", log);
  auto c = std::make_shared<RecordingVC>("C", log);
  b->modalPresentationStyle = c->modalPresentationStyle = ModalPresentationStyle::FullScreen;
  show(a);
  a->present(b, false);
  b->present(c, false);
  EXPECT_EQ(topPresentedViewController(a), c);
  log->clear();
  bool done = false;
  // Asking the bottom controller removes the whole stack in one step, so C on top and A underneath
  // each get their final callback exactly once.
  a->dismiss(false, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentedViewController(), nullptr);
  EXPECT_EQ(log->count("C.didDisappear"), 1);
  EXPECT_EQ(log->count("A.didAppear"), 1);
  // With nothing presented, the completion still runs.
  bool again = false;
  a->dismiss(false, [&] { again = true; });
  EXPECT_TRUE(again);
}

TEST_F(ControllerTest, PresentedControllersAreReleasedAfterDismissal) {
  auto a = std::make_shared<RecordingVC>("A", log);
  show(a);
  std::weak_ptr<ViewController> weak;
  {
    // The only strong reference the test holds ends with this scope; from then on the presentation
    // alone keeps the controller alive.
    auto b = std::make_shared<RecordingVC>("B", log);
    weak = b;
    a->present(b, true);
  }
  world().advance(kDefaultTransitionDuration);
  a->dismiss(true);
  world().advance(kDefaultTransitionDuration);
  // Gives work still queued on the main loop the chance to run and let go of its captures before
  // the weak pointer is checked.
  world().runUntilIdle();
  EXPECT_TRUE(weak.expired());
}

// A custom transition: the animator slides the presented view and records what it saw.
class SlideAnimator : public AnimatedTransitioning,
                      public TransitioningDelegate,
                      public PercentDrivenInteractiveTransition {
 public:
  // Has to match the duration passed to View::animate below, because the platform also uses it for
  // work run alongside the transition.
  double transitionDuration(const TransitionContext*) override { return 0.26; }
  void animateTransition(const TransitionContextPtr& ctx) override {
    ++animations;
    sawInteractive = ctx->isInteractive();
    sawCancelled = ctx->transitionWasCancelled();
    auto container = ctx->containerView();
    auto to = ctx->view(TransitionKey::To);
    auto from = ctx->view(TransitionKey::From);
    // When presenting, the animator must add the incoming view itself, and starts it one container
    // height below the visible area. A dismissal only moves the outgoing view.
    if (presenting) {
      container->addSubview(to);
      to->setFrame(container->bounds().offsetBy(0, container->bounds().height()));
    }
    Rect bounds = container->bounds();
    // Copied into a local so that the animation block captures the direction by value and does not
    // read the member, which the delegate methods overwrite for the next transition.
    bool present = presenting;
    View::animate(0.26, 0, kAnimationCurveEaseOut, [=] {
      if (present) {
        to->setFrame(bounds);
      } else {
        from->setFrame(bounds.offsetBy(0, bounds.height()));
      }
    }, [ctx, this](bool) {
      // Cancellation is read when the animation ends. The transition stays open until
      // completeTransition is called; passing false is what sends the controllers back to where
      // they were.
      completedWith = !ctx->transitionWasCancelled();
      ctx->completeTransition(!ctx->transitionWasCancelled());
    });
  }
  void animationEnded(bool completed) override { ended.push_back(completed); }
  std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const ViewControllerPtr&,
                                                                         const ViewControllerPtr&,
                                                                         const ViewControllerPtr&) override {
    // The delegate is asked just before the transition starts, so the direction is settled here,
    // ahead of animateTransition reading it.
    presenting = true;
    return self.lock();
  }
  std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const ViewControllerPtr&) override {
    presenting = false;
    return self.lock();
  }
  std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<AnimatedTransitioning>&) override {
    // Null means an ordinary timed dismissal; only with the flag set does the test drive the
    // progress by hand.
    if (!interactive) return nullptr;
    // The aliasing constructor shares ownership with the animator but points at its percent-driven
    // part, so the controller stays alive as long as the transition holds this pointer.
    return std::shared_ptr<InteractiveTransitioning>(self.lock(), static_cast<PercentDrivenInteractiveTransition*>(this));
  }

  // Weak, because an owning pointer to itself would keep the animator alive forever. It must be
  // set by makeAnimator; otherwise the delegate methods return null.
  std::weak_ptr<SlideAnimator> self;
  bool presenting = true;
  bool interactive = false;
  int animations = 0;
  bool sawInteractive = false;
  bool sawCancelled = false;
  // Empty until an animation completes, which separates "not finished yet" from "finished as
  // cancelled".
  std::optional<bool> completedWith;
  std::vector<bool> ended;
};

std::shared_ptr<SlideAnimator> makeAnimator() {
  auto a = std::make_shared<SlideAnimator>();
  // Can only be set once a shared_ptr owns the object, hence a factory and not a constructor.
  a->self = a;
  return a;
}

TEST_F(ControllerTest, CustomAnimatorRunsThePresentationOverItsDuration) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<RecordingVC>("B", log);
  auto animator = makeAnimator();
  b->modalPresentationStyle = ModalPresentationStyle::Custom;
  b->transitioningDelegate = animator;
  auto window = show(a);
  bool done = false;
  a->present(b, true, [&] { done = true; });
  EXPECT_EQ(animator->animations, 1);
  EXPECT_FALSE(animator->sawInteractive);
  // The most recent record is the slide started by animateTransition, so its duration and curve
  // must be those the animator asked for.
  const AnimationRecord* rec = AnimationRecorder::current().last();
  ASSERT_NE(rec, nullptr);
  EXPECT_DOUBLE_EQ(rec->duration, 0.26);
  EXPECT_EQ(rec->curve, TimingFunction::EaseOut);
  // Stops a hundredth short of the 0.26 duration to show that the completion is not early; the
  // next step reaches the end exactly.
  world().advance(0.25);
  EXPECT_FALSE(done);
  world().advance(0.01);
  EXPECT_TRUE(done);
  EXPECT_EQ(animator->ended, std::vector<bool>{true});
  EXPECT_EQ(b->view()->frame(), window->bounds());
}

TEST_F(ControllerTest, CancelledInteractiveDismissalBalancesTheAppearanceCallbacks) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<RecordingVC>("B", log);
  auto animator = makeAnimator();
  b->modalPresentationStyle = ModalPresentationStyle::FullScreen;
  b->transitioningDelegate = animator;
  auto window = show(a);
  a->present(b, true);
  world().advance(0.26);
  ASSERT_EQ(a->presentedViewController(), b);

  // Switched on only after the presentation has finished; the flag is read when a dismissal asks
  // for its interaction controller.
  animator->interactive = true;
  log->clear();
  bool dismissed = false;
  b->dismiss(true, [&] { dismissed = true; });
  // An interactive dismissal sends the will-callbacks at once, as a timed one does, before it is
  // known whether it will go through.
  EXPECT_EQ(log->lines, (std::vector<std::string>{"B.willDisappear", "A.willAppear"}));
  animator->updateInteractiveTransition(0.15);
  world().advance(1.0);  // the finger rests: nothing completes while it drives the transition
  // Still only the presentation's animation. In this setup animateTransition runs for the
  // dismissal once the interaction is released, which is why it can see the cancelled state below.
  EXPECT_EQ(animator->animations, 1);
  EXPECT_TRUE(b->isBeingDismissed());
  animator->cancelInteractiveTransition();
  EXPECT_TRUE(animator->sawInteractive);
  EXPECT_TRUE(animator->sawCancelled);
  world().advance(0.26);
  EXPECT_EQ(animator->completedWith, std::optional<bool>(false));
  // After the cancellation each controller gets the opposite will-callback and then its matching
  // did-callback. A ends disappeared and B ends appeared, so work paired across the callbacks
  // stays in balance.
  EXPECT_EQ(log->lines, (std::vector<std::string>{"B.willDisappear", "A.willAppear", "A.willDisappear",
                                                  "B.willAppear", "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(log->count("B.didDisappear"), 0);
  // The completion passed to dismiss belongs to a finished dismissal and is not run for a
  // cancelled one.
  EXPECT_FALSE(dismissed);
  EXPECT_FALSE(b->isBeingDismissed());
  EXPECT_EQ(a->presentedViewController(), b);
  // The presented view is back where it was, and the presenter's view left the window again.
  EXPECT_EQ(b->view()->frame(), window->bounds());
  // The animator moves the outgoing view one height down whether or not the transition is
  // cancelled, so putting B's frame back and taking A's view out again is the work of the
  // presentation code.
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(animator->ended.back(), false);

  // The next, finished, interaction dismisses for real.
  log->clear();
  b->dismiss(true, [&] { dismissed = true; });
  animator->updateInteractiveTransition(0.6);
  animator->finishInteractiveTransition();
  world().advance(0.26);
  // The flag was still false after the cancelled attempt, so it can only have been set by this
  // second dismissal.
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(log->lines, (std::vector<std::string>{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
}

// A controller that puts work alongside its appearance transition, as screens fade their bars.
class AlongsideVC : public RecordingVC {
 public:
  using RecordingVC::RecordingVC;
  void viewWillAppear(bool animated) override {
    // The base version is called first so that the log lines stay the same as for a plain
    // recording controller.
    RecordingVC::viewWillAppear(animated);
    coordinatorSeen = transitionCoordinator() != nullptr;
    if (auto c = transitionCoordinator()) {
      // The first block changes the alpha as part of the transition's own animation; the second
      // runs when the transition ends and notes whether it was cancelled.
      c->animateAlongsideTransition([this](TransitionContext&) { view()->setAlpha(0.5f); },
                                    [this](TransitionContext& ctx) { outcomes.push_back(ctx.isCancelled()); });
    }
  }
  void viewWillDisappear(bool animated) override {
    RecordingVC::viewWillDisappear(animated);
    if (auto c = transitionCoordinator()) {
      // There may be nothing to animate: a null first block registers only the completion.
      c->animateAlongsideTransition(nullptr, [this](TransitionContext& ctx) { outcomes.push_back(ctx.isCancelled()); });
    }
  }
  bool coordinatorSeen = false;
  std::vector<bool> outcomes;  // isCancelled per completion
};

TEST_F(ControllerTest, TheTransitionCoordinatorRunsWorkAlongsideAndKnowsACancelledDismissal) {
  auto a = std::make_shared<RecordingVC>("A", log);
  auto b = std::make_shared<AlongsideVC>("B", log);
  auto animator = makeAnimator();
  b->modalPresentationStyle = ModalPresentationStyle::FullScreen;
  b->transitioningDelegate = animator;
  show(a);
  // Outside a transition there is no coordinator, which is why the callbacks above test the
  // pointer before using it.
  EXPECT_EQ(a->transitionCoordinator(), nullptr);
  a->present(b, true);
  EXPECT_TRUE(b->coordinatorSeen);
  EXPECT_FLOAT_EQ(b->view()->alpha(), 0.5f);
  const AnimationRecord* alongside = nullptr;
  // Searches all recorded animations because the slide of the same view is recorded too. The
  // opacity one must come from the alongside block; the key paths are checked for being empty
  // before the first is read.
  for (auto& r : AnimationRecorder::current().records()) {
    if (r.involves(*b->view()) && !r.keyPathsFor(*b->view()).empty() && r.keyPathsFor(*b->view())[0] == "opacity") {
      alongside = &r;
    }
  }
  ASSERT_NE(alongside, nullptr);
  EXPECT_DOUBLE_EQ(alongside->duration, 0.26);  // the animator's duration
  // The presenter answers with a coordinator as well while the transition runs, not just the
  // controller being shown.
  EXPECT_NE(a->transitionCoordinator(), nullptr);
  EXPECT_TRUE(b->outcomes.empty());
  world().advance(0.26);
  // One entry, from the completion registered in viewWillAppear; false means that the presentation
  // was not cancelled.
  EXPECT_EQ(b->outcomes, std::vector<bool>{false});
  EXPECT_EQ(b->transitionCoordinator(), nullptr);

  // An interactive dismissal released early: the completion learns it was cancelled.
  animator->interactive = true;
  b->dismiss(true);
  ASSERT_NE(b->transitionCoordinator(), nullptr);
  EXPECT_TRUE(b->transitionCoordinator()->isInteractive());
  animator->updateInteractiveTransition(0.2);
  animator->cancelInteractiveTransition();
  world().advance(0.26);
  // willDisappear's completion, then the cancelled transition gives B willAppear again (a
  // coordinator that has ended runs nothing more).
  ASSERT_GE(b->outcomes.size(), 2u);
  // Index 0 is the finished presentation and index 1 the completion registered by
  // viewWillDisappear. The size is only bounded from below because the repeated willAppear may
  // register another.
  EXPECT_TRUE(b->outcomes[1]);
}

TEST_F(ControllerTest, PushAndPopHaveACoordinatorForTheStackAndItsChildren) {
  auto root = std::make_shared<RecordingVC>("R", log);
  auto next = std::make_shared<AlongsideVC>("N", log);
  auto nav = NavigationController::create(root);
  show(nav);
  nav->push(next, true);
  EXPECT_TRUE(next->coordinatorSeen);
  // The controller being covered and the container itself share in the push transition, so either
  // can animate along with it.
  EXPECT_NE(root->transitionCoordinator(), nullptr);
  EXPECT_NE(nav->transitionCoordinator(), nullptr);
  world().advance(kDefaultTransitionDuration);
  EXPECT_EQ(next->outcomes, std::vector<bool>{false});
  EXPECT_EQ(nav->transitionCoordinator(), nullptr);
  nav->pop(true);
  world().advance(kDefaultTransitionDuration);
  // The first false comes from willAppear during the push, the second from willDisappear during
  // the pop; neither was cancelled.
  EXPECT_EQ(next->outcomes, (std::vector<bool>{false, false}));
}

TEST_F(ControllerTest, ASheetDecidesTheStatusBarOnlyWhenItCapturesIt) {
  struct StyledSheet : RecordingVC {
    using RecordingVC::RecordingVC;
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
  };
  for (bool captures : {false, true}) {
    SCOPED_TRACE(captures);
    auto a = std::make_shared<RecordingVC>("A", log);
    auto sheet = std::make_shared<StyledSheet>("S", log);
    sheet->modalPresentationStyle = ModalPresentationStyle::PageSheet;
    // The sheet asks for light content in both rounds, so this flag is the only difference between
    // them and decides whether its wish counts.
    sheet->modalPresentationCapturesStatusBarAppearance = captures;
    show(a);
    a->present(sheet, false);
    Application::shared().updateStatusBarFromControllers();
    EXPECT_EQ(Application::shared().statusBarStyle(),
              captures ? StatusBarStyle::LightContent : StatusBarStyle::Default);
    a->dismiss(false);
  }
}

TEST_F(ControllerTest, AnAnimationTransactionCompletesWhenItsLastAnimationEnds) {
  auto view = View::create({0, 0, 10, 10});
  int completions = 0;
  // Animations started between begin and commit belong to the transaction. The two here last 0.3
  // and 0.5, so the completion must wait for the longer: nothing at 0.3, then one call at 0.5.
  AnimationTransaction::begin();
  AnimationTransaction::setCompletionBlock([&] { ++completions; });
  View::animate(0.3, [&] { view->setAlpha(0.5f); });
  LayerAnimation fade("opacity-pulse");
  fade.duration = 0.5;
  view->layer().addAnimation(fade, "pulse");
  AnimationTransaction::commit();
  world().advance(0.3);
  EXPECT_EQ(completions, 0);
  world().advance(0.2);
  EXPECT_EQ(completions, 1);

  // Removing the animations ends them too; an empty transaction completes right after commit.
  AnimationTransaction::begin();
  AnimationTransaction::setCompletionBlock([&] { ++completions; });
  view->layer().addAnimation(fade, "pulse");
  AnimationTransaction::commit();
  view->layer().removeAllAnimations();  // the removal is heard on the main loop
  world().runUntilIdle();
  EXPECT_EQ(completions, 2);
  AnimationTransaction::begin();
  AnimationTransaction::setCompletionBlock([&] { ++completions; });
  AnimationTransaction::commit();
  // Even with nothing to wait for, the block does not run inside commit but on the next turn of
  // the main loop, so callers never see it run before commit returns.
  EXPECT_EQ(completions, 2);
  world().runUntilIdle();
  EXPECT_EQ(completions, 3);
}

// The answers are public fields, so a test can change them while the controller is on screen.
// Changing one does nothing by itself; the controller has to ask for an update.
class StyledVC : public RecordingVC {
 public:
  using RecordingVC::RecordingVC;
  StatusBarStyle style = StatusBarStyle::Default;
  bool hidden = false;
  StatusBarStyle preferredStatusBarStyle() const override { return style; }
  bool prefersStatusBarHidden() const override { return hidden; }
};

// The controller arrangements a status bar meets, and the style each gives: the chain goes down
// the topmost full-screen presentation (or a sheet that captures it), then each container's
// child; a navigation controller passes the question on only while its bar is hidden.
TEST_F(ControllerTest, TheStatusBarStyleComesFromTheDecidingControllerOfEachArrangement) {
  const auto styled = [this](const char* name, StatusBarStyle style) {
    auto vc = std::make_shared<StyledVC>(name, log);
    vc->style = style;
    return vc;
  };
  const auto nav = [](const ViewControllerPtr& top, bool barHidden, BarStyle bar = BarStyle::Default) {
    auto nc = NavigationController::create(top);
    nc->navigationBar().barStyle = bar;
    nc->setNavigationBarHidden(barHidden);
    return nc;
  };
  // With a single tab, that tab is the selected one, and the question goes straight down to it.
  const auto tabs = [](const ViewControllerPtr& selected) {
    auto tc = std::make_shared<TabBarController>();
    tc->setViewControllers({selected});
    return tc;
  };
  struct Case {
    const char* arrangement;
    // A factory and not a ready controller, so that each arrangement is built only when its turn
    // comes and nothing carries over between cases.
    std::function<ViewControllerPtr()> root;
    std::function<ViewControllerPtr()> presented;  // shown over the root, or nothing
    StatusBarStyle expected;
  };
  const auto L = StatusBarStyle::LightContent, D = StatusBarStyle::DarkContent;
  // Where something is presented, the controller below asks for dark content and the one above for
  // light, so the result tells which of them decided. A null factory means that nothing is
  // presented.
  const std::vector<Case> cases = {
      {"a lone controller", [&] { return styled("A", L); }, nullptr, L},
      {"navigation, bar shown: the bar's style", [&] { return nav(styled("A", L), false); }, nullptr,
       StatusBarStyle::Default},
      {"navigation, black bar shown", [&] { return nav(styled("A", D), false, BarStyle::Black); }, nullptr, L},
      {"navigation, bar hidden: its top controller", [&] { return nav(styled("A", L), true); }, nullptr, L},
      {"tab of a navigation with its bar hidden", [&] { return tabs(nav(styled("A", L), true)); }, nullptr, L},
      {"tab of a navigation with its bar shown", [&] { return tabs(nav(styled("A", L), false)); }, nullptr,
       StatusBarStyle::Default},
      {"full screen over the tabs", [&] { return tabs(nav(styled("A", D), true)); },
       [&] {
         auto full = styled("F", L);
         full->modalPresentationStyle = ModalPresentationStyle::FullScreen;
         return full;
       },
       L},
      {"full-screen navigation with its bar hidden over the tabs", [&] { return tabs(nav(styled("A", D), true)); },
       [&] {
         auto player = nav(styled("P", L), true);
         player->modalPresentationStyle = ModalPresentationStyle::FullScreen;
         return player;
       },
       L},
      {"sheet over the tabs", [&] { return tabs(nav(styled("A", D), true)); },
       [&] {
         auto sheet = styled("S", L);
         sheet->modalPresentationStyle = ModalPresentationStyle::PageSheet;
         return sheet;
       },
       D},
      {"sheet that captures the status bar", [&] { return tabs(nav(styled("A", D), true)); },
       [&] {
         auto sheet = styled("S", L);
         sheet->modalPresentationStyle = ModalPresentationStyle::PageSheet;
         sheet->modalPresentationCapturesStatusBarAppearance = true;
         return sheet;
       },
       L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrangement);
    // Reset before each case so that a style left by the previous arrangement cannot pass for the
    // right answer.
    Application::shared().setStatusBarStyle(StatusBarStyle::Default);
    auto root = c.root();
    show(root);
    if (c.presented) root->present(c.presented(), false);
    // No update is requested here, unlike in the sheet test above: showing a root and presenting
    // over it must refresh the status bar on their own.
    EXPECT_EQ(Application::shared().statusBarStyle(), c.expected);
    if (c.presented) root->dismiss(false);
  }
}

TEST_F(ControllerTest, TheStatusBarFollowsChangesOfTheDecidingControllerAndOfTheBar) {
  auto top = std::make_shared<StyledVC>("T", log);
  top->style = StatusBarStyle::LightContent;
  auto nav = NavigationController::create(top);
  nav->setNavigationBarHidden(true);
  show(nav);
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::LightContent);

  top->style = StatusBarStyle::DarkContent;
  top->hidden = true;
  // The new style and visibility are read only on this request, and both are taken over in the
  // same update, which is counted once.
  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(top->statusBarAppearanceUpdateCount(), 1);
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::DarkContent);
  EXPECT_TRUE(Application::shared().isStatusBarHidden());

  // Showing the bar hands the style to the navigation controller; visibility stays the top's.
  nav->setNavigationBarHidden(false);
  // The style now comes from the bar, which has the default look, while the hidden flag is still
  // asked of the top controller and stays true. The two questions can have different deciders.
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::Default);
  EXPECT_TRUE(Application::shared().isStatusBarHidden());
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::DarkContent);

  // A full-screen presentation decides while it is shown.
  auto full = std::make_shared<StyledVC>("F", log);
  full->modalPresentationStyle = ModalPresentationStyle::FullScreen;
  full->style = StatusBarStyle::LightContent;
  nav->present(full, false);
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::LightContent);
  // F wants the bar visible, so the presentation takes over visibility as well as style, although
  // T underneath still asks for it to be hidden.
  EXPECT_FALSE(Application::shared().isStatusBarHidden());
  nav->dismiss(false);
  // Nobody asks for an update after the dismissal; ending the presentation alone returns the
  // decision to T, whose dark style comes back.
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::DarkContent);
}

}  // namespace
}  // namespace melvo::platform
