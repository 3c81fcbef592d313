/*
 * Animates screens in and out: two presenting animators over a shared backdrop, a pan that drives
 * a dismissal, a screen that wires these together, and a push and pop animator. The direction has
 * to be set on an animator before animateTransition runs, because that field picks the branch.
 * Animation blocks capture the views they need, and the last block's completion reports to the
 * context. The backdrop's container is remembered weakly between calls, so that a mode change can
 * recolour it.
 */
#include "shell/transitions.h"

#include "foundation_ui/palette.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/view.h"
#include "service/settings.h"

namespace melvo {

namespace {
using platform::Color;
using platform::TransitionKey;


// Prefers the view the context supplies and falls back to the controller's own; the result is null
// when the context has neither for this key.
platform::ViewPtr viewFor(const platform::TransitionContextPtr& context, TransitionKey key) {
  if (auto view = context->view(key)) return view;
  auto controller = context->viewController(key);
  return controller ? controller->view() : nullptr;
}

// Takes the frame by value, so the caller's copy is unchanged. y grows downwards: a frame at y 0
// moved by 800 lands at 800, just below a screen 800 high.
platform::Rect movedDown(platform::Rect frame, double by) {
  frame.origin.y += by;
  return frame;
}
}  // namespace

// ---- BackdropTranslation

BackdropTranslation::BackdropTranslation(BackgroundStyle style)
    : blurView(platform::VisualEffectView::create()), bgStyle(style), bounds(platform::Screen::main().bounds()) {
  // The blur is only a backdrop, so it must not take touches meant for other views.
  blurView->setUserInteractionEnabled(false);
}

// Runs after construction because the subscription needs a shared pointer to the object, which a
// constructor doesn't have yet, and because a virtual call from the base constructor wouldn't
// reach the subclass's updateUIMode. The create functions therefore call it right after
// make_shared.
void BackdropTranslation::start(const std::shared_ptr<BackdropTranslation>& self) {
  registerForDarkMode(std::weak_ptr<const void>(self));
  updateUIMode();
}

platform::ViewPtr BackdropTranslation::takeContainer(const platform::TransitionContextPtr& context) {
  auto container = context->containerView();
  containerView = container;
  if (bgStyle == BackgroundStyle::blur) {
    blurView->setFrame(bounds);
    // Starts invisible so that the presentation can fade it in. Both callers add the presented
    // view after this method returns, which keeps the blur beneath it.
    blurView->setAlpha(0);
    if (container) container->addSubview(blurView);
  } else if (bgStyle == BackgroundStyle::solid) {
    // Fully transparent at first, so the presentation has something to fade from.
    // BackgroundStyle::none leaves the container as it is.
    if (container) container->setBackgroundColor(Color::whiteColor().withAlpha(0));
  }
  return container;
}

// ---- SlideTranslation

std::shared_ptr<SlideTranslation> SlideTranslation::create(BackgroundStyle style) {
  auto made = std::make_shared<SlideTranslation>(style);
  made->start(made);
  return made;
}

double SlideTranslation::transitionDuration(const platform::TransitionContext*) { return duration; }

void SlideTranslation::animateTransition(const platform::TransitionContextPtr& context) {
  switch (type) {
    case TransitionType::present: present(context); break;
    case TransitionType::dismiss: dismiss(context); break;
    case TransitionType::none: context->completeTransition(!context->transitionWasCancelled()); break;
  }
}

void SlideTranslation::updateUIMode() {
  if (bgStyle == BackgroundStyle::blur) {
    blurView->setEffect(Settings::singleton().isDarkMode() ? platform::BlurEffectStyle::Dark : platform::BlurEffectStyle::Regular);
  } else if (bgStyle == BackgroundStyle::solid) {
    // There is no container yet when start makes the first call, so nothing is coloured then;
    // present applies the colour itself.
    if (auto container = containerView.lock()) container->setBackgroundColor(Styles_n::transitionBGColor());
  }
}

void SlideTranslation::present(const platform::TransitionContextPtr& context) {
  auto to = context->viewController(TransitionKey::To);
  if (!to) return;
  platform::ViewPtr toView = viewFor(context, TransitionKey::To);
  // These children rise, not toView itself. The list is a copy shared with the later block, so the
  // views lowered here are the same ones that are raised.
  const std::vector<platform::ViewPtr> rising = toView->subviews();
  auto container = takeContainer(context);
  toView->setFrame(context->finalFrame(to.get()));
  if (container) container->addSubview(toView);
  // Layout has to settle first, because the loop below computes each offset from the child's final
  // origin.
  toView->layoutIfNeeded();
  for (const auto& sub : rising) {
    sub->setAlpha(0);
    // The offset brings the child's top to the bounds' height: with a height of 800 and a child at
    // y 300 it is 500, and 300 + 500 = 800.
    sub->setTransform(platform::AffineTransform::translation(0, bounds.height() - sub->frame().origin.y));
  }
  // Locals are copied for the blocks so that they don't capture `this` and don't depend on the
  // animator's lifetime.
  const BackgroundStyle style = bgStyle;
  auto blur = blurView;
  // Two stages in a row: the backdrop fades in first, 0.105 s, and its completion block starts the
  // children's spring, 0.21 s by default.
  platform::View::animate(
      kBackgroundDuration,
      [style, blur, container] {
        if (style == BackgroundStyle::blur) {
          blur->setAlpha(1);
        } else if (style == BackgroundStyle::solid && container) {
          container->setBackgroundColor(Styles_n::transitionBGColor());
        }
      },
      [rising, context, spring = duration](bool) {
        // The spring runs whether or not the background finished, and the presentation
        // completes as successful either way.
        platform::View::animate(
            spring, 0, kSpringDamping, 0, platform::kAnimationCurveLinear,
            [rising] {
              for (const auto& sub : rising) {
                sub->setAlpha(1);
                sub->setTransform(platform::AffineTransform::identity());
              }
            },
            [context](bool) { context->completeTransition(true); });
      });
}

void SlideTranslation::dismiss(const platform::TransitionContextPtr& context) {
  auto from = context->viewController(TransitionKey::From);
  if (!from) return;
  platform::ViewPtr fromView = viewFor(context, TransitionKey::From);
  const BackgroundStyle style = bgStyle;
  auto blur = blurView;
  // This is the container that present stored, not one read from the context. If it is gone, the
  // solid fade is skipped and the view still slides out.
  auto container = containerView.lock();
  const double height = bounds.height();
  // Completion passes on whether the context was cancelled, so a drag that is given up is reported
  // as an unfinished dismissal.
  platform::View::animate(
      duration, 0, platform::kAnimationCurveEaseInOut,
      [style, blur, container, fromView, height] {
        if (style == BackgroundStyle::blur) {
          blur->setAlpha(0);
        } else if (style == BackgroundStyle::solid && container) {
          container->setBackgroundColor(Color::whiteColor().withAlpha(0));
        }
        if (fromView) {
          // The whole view moves here, by the full height, whereas the presentation moves its
          // children one by one.
          fromView->setTransform(platform::AffineTransform::translation(0, height));
          fromView->setAlpha(0);
        }
      },
      [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

// ---- InteractiveTranslation

InteractiveTranslation::InteractiveTranslation() : height(platform::Screen::main().bounds().height()) {
  completionSpeed = kCompletionSpeed;
}

void InteractiveTranslation::handleWithPanGesture(platform::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
  // Only a pan carries the translation and velocity needed below, so other recognisers are
  // ignored.
  if (pan == nullptr) return;
  auto controller = viewController.lock();
  platform::ViewPtr view = controller ? controller->viewIfLoaded() : nullptr;
  handlePan(recognizer.state(), pan->translation(view.get()).y, pan->velocity(view.get()).y);
}

void InteractiveTranslation::handlePan(platform::GestureRecognizerState state, double translationY, double velocityY) {
  switch (state) {
    case platform::GestureRecognizerState::Began:
      // Must be set before the dismissal is asked for: PannableViewController offers this object
      // as the interaction controller only while the flag is true, and otherwise the dismissal
      // would run without following the finger.
      transitionInProgress = true;
      if (auto controller = viewController.lock()) controller->dismiss(true);
      break;
    case platform::GestureRecognizerState::Changed: {
      // Progress is a fraction of the screen height: 300 on a height of 800 gives 0.375, which is
      // below the default 0.5, so only a velocity above 1500 would then complete the dismissal. A
      // height of zero gives 0 instead of a division by zero.
      const double progress = height > 0 ? translationY / height : 0;
      // Worked out anew on each Changed reading; Ended looks only at this flag and not at its own
      // translation or velocity. With disableDismiss set the view still follows the finger, but
      // the flag stays false.
      shouldCompleteTransition =
          (progress > minimumScreenRatioToHide || velocityY > minimumVelocityToHide) && !disableDismiss;
      updateInteractiveTransition(progress);
      break;
    }
    case platform::GestureRecognizerState::Ended:
      transitionInProgress = false;
      if (shouldCompleteTransition) {
        finishInteractiveTransition();
      } else {
        cancelInteractiveTransition();
      }
      break;
    case platform::GestureRecognizerState::Cancelled:
      transitionInProgress = false;
      // A gesture that is cancelled rolls the dismissal back whatever shouldCompleteTransition
      // says.
      cancelInteractiveTransition();
      break;
    default:
      break;
  }
}

// ---- PresentDismissTranslation

std::shared_ptr<PresentDismissTranslation> PresentDismissTranslation::create(BackgroundStyle style) {
  auto made = std::make_shared<PresentDismissTranslation>(style);
  made->start(made);
  return made;
}

double PresentDismissTranslation::transitionDuration(const platform::TransitionContext*) {
  switch (transition) {
    case Transition::present: return kPresentDuration;
    case Transition::dismiss: return kDismissDuration;
    case Transition::none: return 0;
  }
  // Reached only if the field holds a value outside the enum, as the switch returns for each named
  // one.
  return 0;
}

void PresentDismissTranslation::animateTransition(const platform::TransitionContextPtr& context) {
  switch (transition) {
    case Transition::present: present(context); break;
    case Transition::dismiss: dismiss(context); break;
    case Transition::none: context->completeTransition(!context->transitionWasCancelled()); break;
  }
}

void PresentDismissTranslation::updateUIMode() {
  if (bgStyle == BackgroundStyle::blur) {
    // Outside dark mode this animator takes the Light effect, where SlideTranslation takes
    // Regular.
    blurView->setEffect(Settings::singleton().isDarkMode() ? platform::BlurEffectStyle::Dark : platform::BlurEffectStyle::Light);
  } else if (bgStyle == BackgroundStyle::solid) {
    if (auto container = containerView.lock()) container->setBackgroundColor(Styles_n::bgColor());
  }
}

void PresentDismissTranslation::present(const platform::TransitionContextPtr& context) {
  auto to = context->viewController(TransitionKey::To);
  if (!to) return;
  const platform::Rect final = context->finalFrame(to.get());
  auto container = takeContainer(context);
  platform::ViewPtr toView = viewFor(context, TransitionKey::To);
  // Begins one bounds height below its final frame, and the block below brings it back up to
  // `final`.
  toView->setFrame(movedDown(final, bounds.height()));
  if (container) container->addSubview(toView);
  const BackgroundStyle style = bgStyle;
  auto blur = blurView;
  platform::View::animate(
      kPresentDuration, 0, platform::kAnimationCurveEaseInOut,
      [style, blur, container, toView, final] {
        if (style == BackgroundStyle::blur) {
          blur->setAlpha(1);
        } else if (style == BackgroundStyle::solid && container) {
          container->setBackgroundColor(Styles_n::bgColor());
        }
        toView->setFrame(final);
      },
      [context](bool) { context->completeTransition(true); });
}

void PresentDismissTranslation::dismiss(const platform::TransitionContextPtr& context) {
  auto from = context->viewController(TransitionKey::From);
  if (!from) return;
  const platform::Rect final = context->finalFrame(from.get());
  auto container = context->containerView();
  // The dismissal's own container replaces the stored one, so a mode change from now on colours
  // the view in use.
  containerView = container;
  platform::ViewPtr fromView = viewFor(context, TransitionKey::From);
  fromView->setFrame(final);
  // Added last, so the outgoing view lies in front of the container's other views while it slides
  // away.
  if (container) container->addSubview(fromView);
  const BackgroundStyle style = bgStyle;
  auto blur = blurView;
  // Read from the screen now, while `bounds` dates from the animator's creation, so the distance
  // fits the current screen height.
  const double height = platform::Screen::main().bounds().height();
  platform::View::animate(
      kDismissDuration, 0, platform::kAnimationCurveEaseInOut,
      [style, blur, container, fromView, final, height] {
        if (style == BackgroundStyle::blur) {
          blur->setAlpha(0);
        } else if (style == BackgroundStyle::solid && container) {
          container->setBackgroundColor(Color::clearColor());
        }
        fromView->setFrame(movedDown(final, height));
      },
      [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

// ---- PannableViewController

PannableViewController::PannableViewController()
    : presentDismissTransition(PresentDismissTranslation::create(BackgroundStyle::solid)),
      interactiveTransition(std::make_shared<InteractiveTranslation>()) {
  modalPresentationStyle = platform::ModalPresentationStyle::Custom;
  modalTransitionStyle = platform::ModalTransitionStyle::CoverVertical;
}

std::shared_ptr<PannableViewController> PannableViewController::create() {
  auto screen = std::make_shared<PannableViewController>();
  // The constructor can't make this link, because no shared pointer to the screen exists yet at
  // that point.
  screen->transitioningDelegate = std::static_pointer_cast<platform::TransitioningDelegate>(screen);
  return screen;
}

void PannableViewController::viewDidLoad() {
  MelvoVC_n::viewDidLoad();
  auto self = std::dynamic_pointer_cast<PannableViewController>(shared());
  // The pan handler uses the controller twice: to dismiss it when the drag begins, and to read the
  // drag in its view's coordinates.
  interactiveTransition->viewController = self;
  panRecognizer = std::make_shared<platform::PanGestureRecognizer>();
  panRecognizer->addTarget(interactiveTransition, &InteractiveTranslation::handleWithPanGesture);
  platform::addGestureRecognizer(view(), panRecognizer);
  tapRecognizer = std::make_shared<platform::TapGestureRecognizer>();
  // The screen owns the recogniser and the recogniser owns this action, so a strong capture would
  // form a cycle that keeps the screen alive.
  std::weak_ptr<PannableViewController> weak = self;
  tapRecognizer->addTarget([weak](platform::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->dismissVC();
  });
  // Routes the tap's touches through shouldReceiveTouch, which turns down those that land on
  // content.
  tapRecognizer->setDelegate(std::static_pointer_cast<platform::GestureRecognizerDelegate>(self));
  platform::addGestureRecognizer(view(), tapRecognizer);
}

void PannableViewController::dismissVC() {
  // Guards dismissals that come through this method; the pan checks the separate flag of the same
  // name in interactiveTransition.
  if (disableDismiss) return;
  dismiss(true);
}

std::shared_ptr<platform::AnimatedTransitioning> PannableViewController::animationControllerForPresented(
    const platform::ViewControllerPtr&, const platform::ViewControllerPtr&, const platform::ViewControllerPtr&) {
  // One animator serves both directions, so the direction is set each time it is handed out; its
  // duration and its animation both depend on it.
  presentDismissTransition->transition = Transition::present;
  return presentDismissTransition;
}

std::shared_ptr<platform::AnimatedTransitioning> PannableViewController::animationControllerForDismissed(
    const platform::ViewControllerPtr&) {
  presentDismissTransition->transition = Transition::dismiss;
  return presentDismissTransition;
}

std::shared_ptr<platform::InteractiveTransitioning> PannableViewController::interactionControllerForDismissal(
    const std::shared_ptr<platform::AnimatedTransitioning>&) {
  // A tap leaves transitionInProgress false, so it gets no interaction controller and the
  // dismissal runs on its own timing.
  if (interactiveTransition->transitionInProgress) return interactiveTransition;
  return nullptr;
}

bool PannableViewController::shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) {
  // Only the tap is filtered; a pan may begin on the content too.
  if (&recognizer != tapRecognizer.get()) return true;
  const platform::ViewPtr touched = touch.view();
  const platform::ViewPtr own = recognizer.view();
  // Two absent views count as a match and a single absent one as a mismatch. Otherwise the touch
  // must have hit the recogniser's own view and not a child of it.
  if (!touched && !own) return true;
  if (!touched || !own) return false;
  return touched == own;
}

// ---- Translation

void Translation::animateTransition(const platform::TransitionContextPtr& context) {
  if (transition == kOperationPush) {
    auto to = context->viewController(TransitionKey::To);
    platform::ViewPtr toView = to ? viewFor(context, TransitionKey::To) : nullptr;
    if (!toView) return;
    const platform::Rect frame = toView->frame();
    // The start position also sets x to 0, so a view whose own x isn't 0 moves sideways as well.
    // With startY 600 and a final y of 64 it travels up by 536.
    toView->setFrame(platform::Rect(0, startY_, frame.width(), frame.height()));
    if (auto container = context->containerView()) container->addSubview(toView);
    platform::View::animate(
        duration_, 0, 0, [toView, frame] { toView->setFrame(frame); },
        [context](bool) { context->completeTransition(true); });
  } else if (transition == kOperationPop) {
    auto to = context->viewController(TransitionKey::To);
    auto from = context->viewController(TransitionKey::From);
    platform::ViewPtr fromView = from ? viewFor(context, TransitionKey::From) : nullptr;
    if (!to || !from || !fromView) return;
    if (auto container = context->containerView()) {
      // The incoming view goes in first so that the outgoing one lies on top and is seen leaving.
      container->addSubview(viewFor(context, TransitionKey::To));
      container->addSubview(fromView);
    }
    const double y = endY;
    platform::View::animate(
        duration_, 0, 0,
        [fromView, y] {
          // Reads the frame when the block runs and changes only y, so x and size are kept.
          platform::Rect frame = fromView->frame();
          frame.origin.y = y;
          fromView->setFrame(frame);
        },
        [context](bool) { context->completeTransition(true); });
  } else {
    context->completeTransition(!context->transitionWasCancelled());
  }
}

}  // namespace melvo
