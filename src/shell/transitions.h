#pragma once
// Custom screen transitions.
//
// - SlideTranslation: a sheet slides up over a blurred, solid or untouched background, its
//   content rising in a short spring; on dismissal it slides down and fades.
// - InteractiveTranslation: drags such a sheet down to dismiss it, with fixed distance and
//   speed thresholds.
// - PresentDismissTranslation: a whole screen slides up from the bottom edge over a blurred,
//   solid or untouched background, and back down.
// - PannableViewController: a screen that presents itself with PresentDismissTranslation,
//   dismisses on a tap outside its content or a pan down.
// - Translation: a push and pop animator moving the incoming view up from a start height and
//   the outgoing view to an end height.
//
// A screen that presents itself with SlideTranslation and InteractiveTranslation sets `type`
// when asked for the presentation or dismissal animator and hands out the one
// SlideTranslation; it offers the InteractiveTranslation for the dismissal only while its
// `transitionInProgress` is set, and adds a pan recogniser to its view that calls
// handleWithPanGesture (PannableViewController shows the pattern).
//
// Asked to animate with nothing to do (type none), the animators complete the transition at
// once, so a presentation never hangs.
#include <memory>

#include "foundation_ui/mode_aware.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/transition.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "shell/base_view_controller.h"

namespace melvo {

enum class TransitionType { present, dismiss, none };
using Transition = TransitionType;
enum class BackgroundStyle { blur, solid, none };

// What the two presenting animators share: the backdrop behind the presented screen.
class BackdropTranslation : public platform::AnimatedTransitioning, public DarkModeProtocol {
 public:
  explicit BackdropTranslation(BackgroundStyle style);

  std::shared_ptr<platform::VisualEffectView> blurView;
  // The container of the last transition (held weakly: it holds the presenter, which holds
  // the presented screen and through it this animator).
  std::weak_ptr<platform::View> containerView;
  BackgroundStyle bgStyle;
  // The main screen's bounds at creation.
  platform::Rect bounds;

 protected:
  // Subscribes to the mode changes and applies the background once (after creation).
  void start(const std::shared_ptr<BackdropTranslation>& self);
  // Keeps the context's container and prepares the backdrop in it before a presentation.
  platform::ViewPtr takeContainer(const platform::TransitionContextPtr& context);
};

class SlideTranslation : public BackdropTranslation {
 public:
  static constexpr double kDuration = 0.21;
  static constexpr double kBackgroundDuration = 0.105;
  static constexpr double kSpringDamping = 0.62;

  static std::shared_ptr<SlideTranslation> create(BackgroundStyle style);
  explicit SlideTranslation(BackgroundStyle style) : BackdropTranslation(style) {}

  double transitionDuration(const platform::TransitionContext* context) override;
  void animateTransition(const platform::TransitionContextPtr& context) override;
  void updateUIMode() override;

  TransitionType type = TransitionType::none;
  double duration = kDuration;

 private:
  void present(const platform::TransitionContextPtr& context);
  void dismiss(const platform::TransitionContextPtr& context);
};

class InteractiveTranslation : public platform::PercentDrivenInteractiveTransition {
 public:
  static constexpr double kMinimumVelocityToHide = 1500;
  static constexpr double kMinimumScreenRatioToHide = 0.5;
  static constexpr double kCompletionSpeed = 0.3;

  InteractiveTranslation();

  // The target action of a pan recogniser on the presented screen's view: reads the pan's
  // vertical translation and velocity in the screen's view and calls handlePan.
  void handleWithPanGesture(platform::GestureRecognizer& recognizer);
  // The pan rule for one reading.
  void handlePan(platform::GestureRecognizerState state, double translationY, double velocityY);

  double minimumVelocityToHide = kMinimumVelocityToHide;
  double minimumScreenRatioToHide = kMinimumScreenRatioToHide;
  double height;
  std::weak_ptr<platform::ViewController> viewController;
  bool shouldCompleteTransition = false;
  bool transitionInProgress = false;
  bool disableDismiss = false;
};

class PresentDismissTranslation : public BackdropTranslation {
 public:
  static constexpr double kPresentDuration = 0.39;
  static constexpr double kDismissDuration = 0.3;

  static std::shared_ptr<PresentDismissTranslation> create(BackgroundStyle style);
  explicit PresentDismissTranslation(BackgroundStyle style) : BackdropTranslation(style) {}

  double transitionDuration(const platform::TransitionContext* context) override;
  void animateTransition(const platform::TransitionContextPtr& context) override;
  void updateUIMode() override;

  Transition transition = Transition::none;

 private:
  void present(const platform::TransitionContextPtr& context);
  void dismiss(const platform::TransitionContextPtr& context);
};

class PannableViewController : public MelvoVC_n,
                               public platform::TransitioningDelegate,
                               public platform::GestureRecognizerDelegate {
 public:
  // Use create(): the screen is its own transitioning delegate.
  static std::shared_ptr<PannableViewController> create();
  PannableViewController();
  const char* className() const override { return "PannableViewController"; }

  void viewDidLoad() override;
  // Dismisses the screen, animated, unless disableDismiss is set.
  void dismissVC();

  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForPresented(
      const platform::ViewControllerPtr& presented, const platform::ViewControllerPtr& presenting,
      const platform::ViewControllerPtr& source) override;
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForDismissed(
      const platform::ViewControllerPtr& dismissed) override;
  std::shared_ptr<platform::InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<platform::AnimatedTransitioning>& animator) override;
  // The tap is taken only on the screen's own background, never inside its content.
  bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;

  std::shared_ptr<PresentDismissTranslation> presentDismissTransition;
  std::shared_ptr<InteractiveTranslation> interactiveTransition;
  bool disableDismiss = false;
  std::shared_ptr<platform::GestureRecognizer> tapRecognizer;
  std::shared_ptr<platform::GestureRecognizer> panRecognizer;
};

class Translation : public platform::AnimatedTransitioning {
 public:
  static constexpr int kOperationNone = 0;
  static constexpr int kOperationPush = 1;
  static constexpr int kOperationPop = 2;
  static constexpr double kDefaultDuration = 0.3;

  explicit Translation(double startY = 0, double duration = kDefaultDuration) : startY_(startY), duration_(duration) {}

  double transitionDuration(const platform::TransitionContext*) override { return duration_; }
  void animateTransition(const platform::TransitionContextPtr& context) override;

  int transition = kOperationNone;
  double endY = 0;
  double startY() const { return startY_; }
  double duration() const { return duration_; }

 private:
  double startY_;
  double duration_;
};

}  // namespace melvo
