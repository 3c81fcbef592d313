#pragma once
// `PlayerAnimator`, the move between the mini player and the player screen: the player slides
// up out of the mini player's top edge when presented and back down into it when dismissed, in
// 0.26 s with an ease-out curve, and a finger can drive either move. One object plays every
// role of the custom presentation: transitioning delegate, animation controller, percent-driven
// interaction controller and delegate of its own pans. The player screen owns it; the mini
// player presents the screen with it as the screen's transitioning delegate. Main thread only.
#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/transition.h"
#include "platform/ui/view_controller.h"

namespace melvo {

class PlayerAnimator final : public platform::PercentDrivenInteractiveTransition,
                             public platform::AnimatedTransitioning,
                             public platform::TransitioningDelegate,
                             public platform::GestureRecognizerDelegate,
                             public std::enable_shared_from_this<PlayerAnimator> {
 public:
  static constexpr double kDuration = 0.26;
  static constexpr double kFinishThreshold = 0.21;
  static constexpr double kFlingSpeed = 930;
  static constexpr double kMinimumPanAngle = 39;
  static constexpr long kPresentHitTag = 999;

  static std::shared_ptr<PlayerAnimator> create() { return std::make_shared<PlayerAnimator>(); }

  // Transitioning delegate.
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForPresented(
      const platform::ViewControllerPtr& presented, const platform::ViewControllerPtr& presenting,
      const platform::ViewControllerPtr& source) override;
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForDismissed(
      const platform::ViewControllerPtr& dismissed) override;
  std::shared_ptr<platform::InteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<platform::AnimatedTransitioning>& animator) override;
  std::shared_ptr<platform::InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<platform::AnimatedTransitioning>& animator) override;

  // Animated transitioning.
  double transitionDuration(const platform::TransitionContext* context) override;
  void animateTransition(const platform::TransitionContextPtr& context) override;

  // The presentation pan on `panTarget` (the view hit at its start must carry tag 999); `hitView`
  // rides up and down with the player. Nothing with a null controller.
  void setPanToPresentVC(const platform::ViewControllerPtr& vc, const platform::ViewPtr& panTarget,
                         const platform::ViewPtr& hitView);
  // The dismissal pan on the controller's view. Nothing with a null controller.
  void setPanToDismissVC(const platform::ViewControllerPtr& vc);

  void handlePanToPresent(platform::GestureRecognizer& recognizer);
  void handlePanToDismiss(platform::GestureRecognizer& recognizer);

  // Gesture delegate.
  bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
  bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;

  bool isInteractive = false;
  // 0 presentation, 1 dismissal.
  int transitionType = 0;
  bool hasStarted = false;
  bool shouldFinish = false;
  // Held weakly: the player owns its animator.
  std::weak_ptr<platform::ViewController> panToPresentVC, panToDismissVC;
  platform::ViewPtr panToPresentPanTarget, panToPresentHitView;
  std::shared_ptr<platform::PanGestureRecognizer> panToPresent, panToDismiss;

 private:
  // The end of a pan: releases moving against the move cancel, flings past the speed finish,
  // anything else finishes past the threshold.
  void endPan(double velocityAlongMove);
  // The changes and the end of a pan along `direction` (1 down, -1 up) of `view`.
  void followPan(platform::PanGestureRecognizer& pan, const platform::View* view, double direction,
                 const platform::View* velocityView);
};

}  // namespace melvo
