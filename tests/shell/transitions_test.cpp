// Sheets sliding up and down over a blurred or solid background, dragged down to dismiss on the
// virtual clock, the pannable screen's taps, and the push/pop animator.
#include <gtest/gtest.h>

#include "foundation_ui/palette.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "service/settings.h"
#include "shell/transitions.h"
#include "support/test_world.h"
#include "support/touch_input.h"

namespace melvo {
namespace {

using platform::GestureRecognizerState;

// A sheet presented the way the caller-tune sheets present themselves: one SlideTranslation
// for both directions and the InteractiveTranslation while a drag runs.
class Sheet : public platform::ViewController, public platform::TransitioningDelegate {
 public:
  // The transitioning delegate is not set here: it needs a shared pointer to the sheet, and none
  // exists until make_shared returns. Whoever presents the sheet sets it first.
  explicit Sheet(BackgroundStyle style)
      : slide(SlideTranslation::create(style)), interactive(std::make_shared<InteractiveTranslation>()) {
    modalPresentationStyle = platform::ModalPresentationStyle::Custom;
  }
  void viewDidLoad() override {
    // The content spans y 500 to 844, which leaves the upper part of the screen to the background.
    // The slide test relies on the top edge at 500.
    content = platform::View::create(platform::Rect(0, 500, 390, 344));
    view()->addSubview(content);
    // The drag needs to know which screen it dismisses, so this must be set before the first
    // handlePan. By the time the view loads, a shared pointer to the sheet can be had.
    interactive->viewController = std::static_pointer_cast<Sheet>(shared());
  }
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForPresented(
      const platform::ViewControllerPtr&, const platform::ViewControllerPtr&, const platform::ViewControllerPtr&) override {
    // One animator serves both directions, so the direction is set each time it is handed out.
    // Without this a sheet presented again would run the dismissal.
    slide->type = TransitionType::present;
    return slide;
  }
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForDismissed(const platform::ViewControllerPtr&) override {
    slide->type = TransitionType::dismiss;
    return slide;
  }
  std::shared_ptr<platform::InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<platform::AnimatedTransitioning>&) override {
    // Null means that the dismissal plays by itself, as with a plain dismiss(). The interactive
    // object is handed over just while a drag is in progress, so that the finger sets the pace.
    return interactive->transitionInProgress ? interactive : nullptr;
  }

  // Kept for the whole life of the sheet, because the dismissal works on the container and the
  // blur view that the presentation set up.
  std::shared_ptr<SlideTranslation> slide;
  std::shared_ptr<InteractiveTranslation> interactive;
  // Null until the view has loaded.
  platform::ViewPtr content;
};

// Runs each transition on the virtual clock from a key window with a plain presenter as its root.
// Nothing moves until a test advances the time, so the state right after a call and the state once
// the animation has run can be checked apart.
class TransitionsTest : public test::WorldTest {
 protected:
  void SetUp() override {
    installSdk(world());
    window = platform::Window::createForScreen();
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    world().runUntilIdle();
  }
  // Returns a sheet at rest: one virtual second is enough for the background and the spring to
  // finish, so what follows starts from a completed presentation.
  std::shared_ptr<Sheet> presentSheet(BackgroundStyle style) {
    auto sheet = std::make_shared<Sheet>(style);
    sheet->transitioningDelegate = std::static_pointer_cast<platform::TransitioningDelegate>(sheet);
    presenter->present(sheet, true);
    world().advance(1.0);
    return sheet;
  }
  // Drag distances are written as fractions of this height, so the cases do not depend on the
  // screen's size.
  double height() const { return window->bounds().height(); }

  platform::ViewControllerPtr presenter = platform::ViewController::create();
  std::shared_ptr<platform::Window> window;
};

TEST_F(TransitionsTest, SheetSlidesUpOverABlurThenSpringsIntoPlace) {
  auto sheet = std::make_shared<Sheet>(BackgroundStyle::blur);
  sheet->transitioningDelegate = std::static_pointer_cast<platform::TransitioningDelegate>(sheet);
  bool done = false;
  presenter->present(sheet, true, [&done] { done = true; });
  // No time has passed since present(), so the container and the blur view must be set up within
  // that call.
  ASSERT_NE(sheet->slide->containerView.lock(), nullptr);
  EXPECT_EQ(sheet->slide->blurView->superview(), sheet->slide->containerView.lock());
  EXPECT_EQ(sheet->slide->blurView->frame(), window->bounds());
  // The content starts at the bottom edge, invisible.
  EXPECT_EQ(sheet->content->alpha(), 0);
  // The shift moves the content's top edge from 500 to the bottom of the window: for a height of
  // 844 it is 344 points down.
  EXPECT_EQ(sheet->content->transform(), platform::AffineTransform::translation(0, height() - 500));

  // The presentation has two steps: the background fades in first, then the content springs up.
  // This advance ends the first step and starts the second.
  world().advance(SlideTranslation::kBackgroundDuration);
  EXPECT_EQ(sheet->slide->blurView->alpha(), 1);
  EXPECT_EQ(sheet->content->alpha(), 1);
  // The properties hold their end values as soon as the spring starts, although the movement is
  // still running, which is why done is still false.
  EXPECT_TRUE(sheet->content->transform().isIdentity());
  EXPECT_FALSE(done);
  // The recorder's last entry is the animation begun most recently, here the spring of the
  // content.
  const auto* spring = platform::AnimationRecorder::current().last();
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->kind, platform::AnimationRecord::Kind::Spring);
  EXPECT_DOUBLE_EQ(spring->duration, SlideTranslation::kDuration);
  EXPECT_DOUBLE_EQ(spring->damping, SlideTranslation::kSpringDamping);

  // Only when the spring has run its time too may the presentation report completion.
  world().advance(SlideTranslation::kDuration);
  EXPECT_TRUE(done);
  EXPECT_EQ(presenter->presentedViewController(), sheet);
}

TEST_F(TransitionsTest, PresentationCompletesEvenWhenTheBackgroundAnimationIsCutShort) {
  auto sheet = std::make_shared<Sheet>(BackgroundStyle::blur);
  sheet->transitioningDelegate = std::static_pointer_cast<platform::TransitioningDelegate>(sheet);
  bool done = false;
  presenter->present(sheet, true, [&done] { done = true; });
  // Removing the animations ends the background step before its time. The content step must follow
  // all the same, or the completion would not run and the sheet would stay invisible.
  sheet->slide->blurView->layer().removeAllAnimations();
  world().advance(1.0);
  EXPECT_TRUE(done);
  EXPECT_EQ(sheet->content->alpha(), 1);
}

TEST_F(TransitionsTest, SheetSlidesDownAndFadesOnDismissal) {
  auto sheet = presentSheet(BackgroundStyle::solid);
  auto container = sheet->slide->containerView.lock();
  ASSERT_NE(container, nullptr);
  // In the solid style the container itself carries the colour; there is no blur view to look at.
  EXPECT_EQ(container->backgroundColor(), Styles_n::transitionBGColor());
  bool gone = false;
  sheet->dismiss(true, [&gone] { gone = true; });
  // These are checked before the clock moves: the view already holds its end values, transparent
  // and one window height lower, while the animation is still to run.
  EXPECT_EQ(sheet->view()->alpha(), 0);
  EXPECT_EQ(sheet->view()->transform(), platform::AffineTransform::translation(0, height()));
  // The background fades towards white with alpha 0, not towards the transition colour it had.
  EXPECT_EQ(container->backgroundColor(), platform::Color::whiteColor().withAlpha(0));
  world().advance(SlideTranslation::kDuration);
  EXPECT_TRUE(gone);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(TransitionsTest, DragDownDismissesPastHalfTheScreenOrAFastLastReading) {
  // One report of the pan: how far down the finger is, as a fraction of the window's height, and
  // its speed at that moment.
  struct Reading {
    double fraction, velocity;
  };
  // The readings are fed in order, and dismissed is the outcome expected after the finger lifts.
  struct Case {
    const char* name;
    std::vector<Reading> readings;
    bool disableDismiss;
    bool dismissed;
  };
  // Either condition alone is enough: 60% passes on distance at a speed of 300, and 10% passes on
  // speed at 1600. Both limits are strict, so exactly half at exactly 1500 stays. In the slowed
  // flick the last reading, 20% at 300, replaces the fast one before it.
  const Case cases[] = {
      {"40% slow", {{0.4, 300}}, false, false},
      {"60% slow", {{0.6, 300}}, false, true},
      {"10% flick", {{0.1, 1600}}, false, true},
      {"exactly half at exactly 1500", {{0.5, 1500}}, false, false},
      {"flick that slowed before the lift", {{0.1, 1600}, {0.2, 300}}, false, false},
      {"dismissal disabled", {{0.9, 3000}}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new sheet, so no drag state carries over from the case before.
    auto sheet = presentSheet(BackgroundStyle::blur);
    auto& drag = *sheet->interactive;
    drag.disableDismiss = c.disableDismiss;
    drag.handlePan(GestureRecognizerState::Began, 0, 0);
    // The drag starts even where dismissal is disabled; the switch affects the outcome at the end,
    // not the start.
    EXPECT_TRUE(drag.transitionInProgress);
    EXPECT_TRUE(drag.isRunning());
    for (const auto& r : c.readings) drag.handlePan(GestureRecognizerState::Changed, r.fraction * height(), r.velocity);
    // The lift passes zeros, so the outcome must come from the last Changed reading and not from
    // these arguments.
    drag.handlePan(GestureRecognizerState::Ended, 0, 0);
    EXPECT_FALSE(drag.transitionInProgress);
    world().advance(1.0);
    EXPECT_EQ(presenter->presentedViewController() == nullptr, c.dismissed);
    if (!c.dismissed) {
      // A cancelled drag leaves the sheet where it was.
      EXPECT_EQ(sheet->view()->frame(), window->bounds());
      // The sheet that stayed is closed without animation so that the next case can present its
      // own.
      presenter->dismiss(false);
    }
  }
}

TEST_F(TransitionsTest, ACancelledPanCancelsTheDismissal) {
  auto sheet = presentSheet(BackgroundStyle::none);
  sheet->interactive->handlePan(GestureRecognizerState::Began, 0, 0);
  // This reading is past both limits and would dismiss the sheet if the pan ended normally.
  sheet->interactive->handlePan(GestureRecognizerState::Changed, 0.9 * height(), 3000);
  // Cancelled must override the reading: the sheet stays and the drag is no longer in progress.
  sheet->interactive->handlePan(GestureRecognizerState::Cancelled, 0, 0);
  world().advance(1.0);
  EXPECT_FALSE(sheet->interactive->transitionInProgress);
  EXPECT_EQ(presenter->presentedViewController(), sheet);
}

TEST_F(TransitionsTest, SwitchingTheModeRepaintsTheBackgroundAtOnce) {
  // Starting from light mode fixes what each toggle gives: dark after the first, light after the
  // second and dark again after the third.
  Settings::singleton().setIsDarkMode(false);
  auto blurred = SlideTranslation::create(BackgroundStyle::blur);
  EXPECT_EQ(blurred->blurView->effect(), platform::BlurEffectStyle::Regular);
  auto solid = SlideTranslation::create(BackgroundStyle::solid);
  Styles_n::toggleUIMode();
  EXPECT_EQ(blurred->blurView->effect(), platform::BlurEffectStyle::Dark);
  // No container known yet: nothing to colour.
  EXPECT_EQ(solid->containerView.lock(), nullptr);
  auto container = platform::View::create();
  // The translation is given its container by hand, as no presentation runs here. The local
  // variable keeps the view alive, because the translation's own reference is weak.
  solid->containerView = container;
  Styles_n::toggleUIMode();
  // The expected colour is read after the toggle, so it belongs to the new mode.
  EXPECT_EQ(container->backgroundColor(), Styles_n::transitionBGColor());

  auto whole = PresentDismissTranslation::create(BackgroundStyle::blur);
  // In light mode this translation uses the Light effect, where SlideTranslation uses Regular; in
  // dark mode both use Dark.
  EXPECT_EQ(whole->blurView->effect(), platform::BlurEffectStyle::Light);
  Styles_n::toggleUIMode();
  EXPECT_EQ(whole->blurView->effect(), platform::BlurEffectStyle::Dark);
}

TEST_F(TransitionsTest, PannableScreenSlidesUpAndGoesOnATapOutsideItsContentOrADrag) {
  auto screen = PannableViewController::create();
  EXPECT_EQ(screen->modalPresentationStyle, platform::ModalPresentationStyle::Custom);
  auto content = platform::View::create(platform::Rect(20, 400, 350, 300));
  screen->view()->addSubview(content);
  presenter->present(screen, true);
  // The duration depends on the current direction, so reading it shows which way the transition is
  // set. After present() it is that of the presentation.
  EXPECT_DOUBLE_EQ(screen->presentDismissTransition->transitionDuration(nullptr), PresentDismissTranslation::kPresentDuration);
  // The screen starts one screen height lower and rises over the solid background.
  const auto* rise = platform::AnimationRecorder::current().last();
  ASSERT_NE(rise, nullptr);
  EXPECT_DOUBLE_EQ(rise->duration, PresentDismissTranslation::kPresentDuration);
  EXPECT_EQ(screen->presentDismissTransition->containerView.lock()->backgroundColor(), Styles_n::bgColor());
  world().advance(1.0);
  ASSERT_EQ(presenter->presentedViewController(), screen);

  // Inside the content: refused. With dismissal disabled, the background tap does nothing.
  ASSERT_TRUE(test::tap(*content));
  world().advance(1.0);
  EXPECT_EQ(presenter->presentedViewController(), screen);
  screen->disableDismiss = true;
  // The point (10, 100) is outside the content, which begins at x 20 and y 400, so the tap lands
  // on the background.
  test::tap(*window, platform::Point(10, 100));
  world().advance(1.0);
  EXPECT_EQ(presenter->presentedViewController(), screen);
  screen->disableDismiss = false;
  test::tap(*window, platform::Point(10, 100));
  // Checked before the clock moves: the tap has already turned the transition round to the
  // dismissal's duration.
  EXPECT_DOUBLE_EQ(screen->presentDismissTransition->transitionDuration(nullptr), PresentDismissTranslation::kDismissDuration);
  world().advance(1.0);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);

  // A real drag down of 60% of the screen dismisses it; the tap's switch does not hold a drag.
  auto dragged = PannableViewController::create();
  dragged->disableDismiss = true;
  presenter->present(dragged, true);
  world().advance(1.0);
  // The drag goes through real touches on the window and ends 60% of the height lower, past the
  // halfway limit. For a height of 844 that is about 506 points.
  test::pan(*window, platform::Point(100, 100), platform::Point(100, 100 + 0.6 * height()), 1.0);
  world().advance(1.0);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(TransitionsTest, PushRisesFromTheStartHeightAndPopMovesToTheEndHeight) {
  auto nav = platform::NavigationController::create(platform::ViewController::create());
  // Stands in for a navigation delegate: it hands out one Translation for both directions and sets
  // the direction from the operation before each use.
  struct Animator : platform::NavigationControllerDelegate {
    std::shared_ptr<Translation> translation = std::make_shared<Translation>(300.0);
    std::shared_ptr<platform::AnimatedTransitioning> animationControllerFor(platform::NavigationController&,
                                                                            platform::NavigationOperation op,
                                                                            const platform::ViewControllerPtr&,
                                                                            const platform::ViewControllerPtr&) override {
      translation->transition = op == platform::NavigationOperation::Push ? Translation::kOperationPush
                                                                           : Translation::kOperationPop;
      return translation;
    }
  };
  auto animator = std::make_shared<Animator>();
  // Where a popped page ends up. It is set apart from the start height of 300, which is given to
  // the constructor and used by the push.
  animator->translation->endY = 844;
  nav->delegate = animator;
  // The navigation controller replaces the presenter as root, so the pages are in a live window
  // when they animate.
  window->setRootViewController(nav);
  world().runUntilIdle();

  auto page = platform::ViewController::create();
  nav->push(page, true);
  const auto* push = platform::AnimationRecorder::current().last();
  ASSERT_NE(push, nullptr);
  EXPECT_DOUBLE_EQ(push->duration, Translation::kDefaultDuration);
  // Makes sure that the recorded animation moves the pushed page's view and is not some other
  // animation of the window.
  EXPECT_TRUE(push->involves(*page->view()));
  world().advance(1.0);
  EXPECT_EQ(nav->topViewController(), page);

  nav->pop(true);
  // Right after the pop the page's frame is already at its end height, while the movement runs on
  // the clock.
  EXPECT_EQ(page->view()->frame().origin.y, 844);
  world().advance(1.0);
  // Once the time has passed, the root is the sole screen left.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace melvo
