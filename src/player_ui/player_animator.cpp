/*
 * Plays the player's slide up and down, either on its own timing or scrubbed by a finger. The
 * delegate callbacks store the direction in `transitionType` and return this same object as
 * animator, and also as interaction controller while `isInteractive` is set. `animateTransition`
 * then describes the whole move once, and the pan handlers pass through `followPan` to set how
 * much of it shows, until `endPan` finishes or cancels it. The gesture delegate methods at the end
 * decide beforehand which touches and pans get that far.
 */
#include "player_ui/player_animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/screen.h"
#include "player_ui/mini_player.h"
#include "player_ui/video_player_vc.h"

namespace melvo {

namespace {

namespace pf = platform;

// How far the player travels: from the top of the screen to the mini player's top edge.
double playerTravel(const pf::Rect& screen) { return screen.height() - MiniPlayer::height(); }

// The lyrics panel of the player a pan moves, when it has one.
pf::ViewPtr lyricsPanelOf(const pf::ViewControllerPtr& vc) {
  if (auto* player = dynamic_cast<VideoPlayerVC*>(vc.get())) return player->lyricsView;
  return nullptr;
}

}  // namespace

std::shared_ptr<pf::AnimatedTransitioning> PlayerAnimator::animationControllerForPresented(
    const pf::ViewControllerPtr&, const pf::ViewControllerPtr&, const pf::ViewControllerPtr&) {
  // Must be set before `animateTransition` runs, which picks its branch from it; the same object
  // serves both directions.
  transitionType = 0;
  return shared_from_this();
}

std::shared_ptr<pf::AnimatedTransitioning> PlayerAnimator::animationControllerForDismissed(
    const pf::ViewControllerPtr&) {
  transitionType = 1;
  return shared_from_this();
}

std::shared_ptr<pf::InteractiveTransitioning> PlayerAnimator::interactionControllerForPresentation(
    const std::shared_ptr<pf::AnimatedTransitioning>&) {
  // Null lets the transition play through by itself; returning the object makes it wait for
  // progress updates from a pan.
  return isInteractive ? shared_from_this() : nullptr;
}

std::shared_ptr<pf::InteractiveTransitioning> PlayerAnimator::interactionControllerForDismissal(
    const std::shared_ptr<pf::AnimatedTransitioning>&) {
  return isInteractive ? shared_from_this() : nullptr;
}

double PlayerAnimator::transitionDuration(const pf::TransitionContext*) {
  // Passing through float yields about 0.25999999, so the result does not compare equal to
  // `kDuration`.
  return static_cast<double>(static_cast<float>(kDuration));
}

void PlayerAnimator::animateTransition(const pf::TransitionContextPtr& context) {
  const pf::Rect screen = pf::Screen::main().bounds();
  const auto w = screen.width();
  const auto h = screen.height();
  // On a screen 812 high with a mini player of 60, the travel is 752.
  const auto d = static_cast<pf::CGFloat>(playerTravel(screen));
  auto container = context->containerView();
  auto hitView = panToPresentHitView;
  if (transitionType == 0) {
    auto presented = context->view(pf::TransitionKey::To);
    auto presenting = context->view(pf::TransitionKey::From);
    if (presented) {
      // The start position puts the player's top edge where the mini player's lies, with only that
      // strip of it on screen.
      presented->setFrame({screen.origin.x, static_cast<pf::CGFloat>(presented->bounds().height() - MiniPlayer::height()),
                           w, h});
    }
    if (container) {
      // The presented view goes in last so that it slides over the presenting one.
      if (presenting) container->addSubview(presenting);
      if (presented) container->addSubview(presented);
    }
    pf::View::animate(
        transitionDuration(context.get()), 0, pf::kAnimationCurveEaseOut,
        [presented, hitView, w, h, d] {
          if (presented) presented->setFrame({0, 0, w, h});
          if (hitView) hitView->setTransform(pf::AffineTransform::translation(0, -d));
        },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
  } else if (transitionType == 1) {
    auto player = context->view(pf::TransitionKey::From);
    auto below = context->view(pf::TransitionKey::To);
    // The screen underneath must be in place before the player starts to slide off it.
    if (container && below && player) container->insertSubviewBelow(below, player);
    // Puts the hit view where the presentation left it, so that the animation to identity brings
    // it down together with the player.
    if (hitView) hitView->setTransform(pf::AffineTransform::translation(0, -d));
    pf::View::animate(
        transitionDuration(context.get()), 0, pf::kAnimationCurveEaseOut,
        [player, hitView, w, h, d] {
          if (player) player->setFrame({0, d, w, h});
          if (hitView) hitView->setTransform(pf::AffineTransform::identity());
        },
        [context, hitView, d](bool) {
          const bool cancelled = context->transitionWasCancelled();
          // After a cancelled dismissal the player is still up, so the hit view goes back up too
          // instead of resting at the identity the animation had set.
          if (cancelled && hitView) hitView->setTransform(pf::AffineTransform::translation(0, -d));
          context->completeTransition(!cancelled);
        });
  }
}

void PlayerAnimator::setPanToPresentVC(const pf::ViewControllerPtr& vc, const pf::ViewPtr& panTarget,
                                       const pf::ViewPtr& hitView) {
  if (!vc) return;
  panToPresentVC = vc;
  panToPresentPanTarget = panTarget;
  panToPresentHitView = hitView;
  panToPresent = std::make_shared<pf::PanGestureRecognizer>();
  // The animator owns the pan and the pan owns this closure, so a strong pointer would be a cycle.
  // `shared_from_this` needs the animator to be held by a shared pointer already, as `create`
  // ensures.
  std::weak_ptr<PlayerAnimator> weak = shared_from_this();
  panToPresent->addTarget([weak](pf::GestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handlePanToPresent(recognizer);
  });
  // Without a target the pan is made but attached to nothing, and `gestureRecognizerShouldBegin`
  // would turn it down for want of a reference view.
  if (panTarget) pf::addGestureRecognizer(panTarget, panToPresent);
  panToPresent->setDelegate(shared_from_this());
}

void PlayerAnimator::setPanToDismissVC(const pf::ViewControllerPtr& vc) {
  if (!vc) return;
  panToDismissVC = vc;
  panToDismiss = std::make_shared<pf::PanGestureRecognizer>();
  std::weak_ptr<PlayerAnimator> weak = shared_from_this();
  panToDismiss->addTarget([weak](pf::GestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handlePanToDismiss(recognizer);
  });
  pf::addGestureRecognizer(vc->view(), panToDismiss);
  panToDismiss->setDelegate(shared_from_this());
}

void PlayerAnimator::endPan(double velocityAlongMove) {
  hasStarted = false;
  // Speed outranks distance. Moving back at 50 cancels even at progress 0.8, moving on at 1200
  // finishes even at 0.05, and at 400 or at rest the last `shouldFinish` decides.
  if (velocityAlongMove < 0) {
    shouldFinish = false;
    cancelInteractiveTransition();
  } else if (velocityAlongMove > kFlingSpeed) {
    shouldFinish = true;
    finishInteractiveTransition();
  } else if (shouldFinish) {
    finishInteractiveTransition();
  } else {
    cancelInteractiveTransition();
  }
}

void PlayerAnimator::followPan(pf::PanGestureRecognizer& pan, const pf::View* view, double direction,
                               const pf::View* velocityView) {
  switch (pan.state()) {
    case pf::GestureRecognizerState::Changed: {
      const double height = view ? view->bounds().height() : 0;
      // An upward drag of 203 in a view 812 high gives -1 * -203 / 812 = 0.25, past the threshold
      // of 0.21. Dragging the wrong way clamps to 0, and a missing or zero-height view also gives
      // 0 instead of dividing by zero.
      const double progress =
          height > 0 ? std::clamp(direction * pan.translation(view).y / height, 0.0, 1.0) : 0.0;
      // Worked out afresh at every change, so dragging back below the threshold withdraws the
      // finish.
      shouldFinish = progress > kFinishThreshold;
      updateInteractiveTransition(progress);
      break;
    }
    case pf::GestureRecognizerState::Ended:
      // The sign of `direction` makes a positive speed mean progress for both pans: an upward
      // flick of -1000 reaches `endPan` as 1000 when presenting.
      endPan(direction * pan.velocity(velocityView).y);
      // The finger has let go: a later move (Escape, the mini player's tap) is not driven by
      // it. A move still marked interactive would wait for a finger for ever.
      isInteractive = false;
      break;
    // An interrupted pan cancels however far it got; neither speed nor threshold is consulted.
    case pf::GestureRecognizerState::Cancelled:
    case pf::GestureRecognizerState::Failed:
      hasStarted = false;
      cancelInteractiveTransition();
      isInteractive = false;
      break;
    default:
      break;
  }
}

void PlayerAnimator::handlePanToPresent(pf::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
  if (!pan) return;
  if (recognizer.state() == pf::GestureRecognizerState::Began) {
    hasStarted = true;
    return;
  }
  // An upward drag presents: progress and speed count upwards, in the presented view.
  auto presented = panToPresentVC.lock();
  // Null when the controller is gone or its view is not loaded; `followPan` then keeps the
  // progress at 0.
  const pf::View* view = presented ? presented->viewIfLoaded().get() : nullptr;
  followPan(*pan, view, -1, view);
}

void PlayerAnimator::handlePanToDismiss(pf::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
  auto player = panToDismissVC.lock();
  if (!pan || !player) return;
  if (recognizer.state() == pf::GestureRecognizerState::Began) {
    hasStarted = true;
    // Has to precede `dismiss`: `interactionControllerForDismissal` reads the flag, and finding it
    // false would let the dismissal run without the finger.
    isInteractive = true;
    std::weak_ptr<PlayerAnimator> weak = shared_from_this();
    // The completion may run after the animator has gone, hence the weak pointer.
    player->dismiss(true, [weak] {
      if (auto self = weak.lock()) self->isInteractive = false;
    });
    return;
  }
  // A downward drag dismisses; its speed is read in screen coordinates.
  followPan(*pan, player->viewIfLoaded().get(), 1, nullptr);
}

bool PlayerAnimator::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
  if (!pan) return true;
  pf::ViewPtr reference;
  if (pan == panToPresent.get()) {
    reference = panToPresentPanTarget;
  } else if (pan == panToDismiss.get()) {
    auto player = panToDismissVC.lock();
    reference = player ? player->viewIfLoaded() : nullptr;
  } else {
    // A pan replaced by a later setup call matches neither member and is refused, so an old one
    // left on a view cannot drive the move.
    return false;
  }
  if (!reference) return false;
  if (pan == panToPresent.get()) {
    // The tag is read from the very view hit, not from its ancestors, so a touch on an untagged
    // child of a tagged view does not start the pan.
    auto hit = reference->hitTest(pan->locationIn(reference.get()));
    if (!hit || hit->tag() != kPresentHitTag) return false;
  }
  const pf::Point velocity = pan->velocity(reference.get());
  // Mostly vertical pans drive the transition; horizontal ones stay with the content.
  const double angle = std::abs(std::atan(velocity.y / velocity.x)) * 180 / std::numbers::pi;
  return angle >= kMinimumPanAngle;
}

bool PlayerAnimator::shouldReceiveTouch(pf::GestureRecognizer&, const pf::Touch& touch) {
  // The player's own lyrics panel scrolls under the finger: neither pan takes its touches, also
  // when only the dismissal pan is set up.
  pf::ViewControllerPtr player = panToPresentVC.lock();
  if (!player) player = panToDismissVC.lock();
  if (!player) return true;
  const pf::ViewPtr lyrics = lyricsPanelOf(player);
  const pf::View* root = player->viewIfLoaded().get();
  // Climbs from the touched view, so a touch on anything inside the lyrics panel counts as one on
  // the panel; the walk stops at the player's own view.
  for (pf::ViewPtr view = touch.view(); view; view = view->superview()) {
    if (lyrics && view == lyrics) return false;
    if (view.get() == root) return true;
  }
  return true;
}

}  // namespace melvo
