#pragma once
// Controller transitions: the context a transition runs in, the animation and interaction
// controllers a transitioning delegate (or a navigation controller's delegate) hands out, and
// the percent-driven interactive transition.
//
// A transition runs like this: the container (a navigation controller's view, or the window
// for a presentation) is the context's containerView; the animation controller's
// animateTransition(context) moves the views (usually with View::animate) and calls
// context->completeTransition(!context->transitionWasCancelled()) when its animations end.
// completeTransition is what finishes the appearance callbacks and the owner's bookkeeping.
//
// Interactive transitions: headless animations have no frames in between, so while a finger
// drives the transition nothing moves; the percent-driven transition keeps the progress and,
// when it is finished or cancelled, runs the animation controller's animateTransition with
// the outcome already known (transitionWasCancelled answers true after cancel()), so the
// animator's completion takes the right branch. After a cancelled transition the from view
// gets its initial frame back, as the platform reverses the animation.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class ViewController;
using ViewControllerPtr = std::shared_ptr<ViewController>;

enum class TransitionKey { From, To };

enum class NavigationOperation { None, Push, Pop };

class TransitionContext : public std::enable_shared_from_this<TransitionContext> {
 public:
  using Completion = std::function<void(TransitionContext& context, bool completed)>;

  TransitionContext(ViewPtr container, ViewControllerPtr from, ViewControllerPtr to, bool animated,
                    Completion onComplete);

  ViewPtr containerView() const { return container_; }
  ViewControllerPtr viewController(TransitionKey key) const;
  // The controller's root view (nothing once the transition has completed).
  ViewPtr view(TransitionKey key) const;
  Rect initialFrame(const ViewController* controller) const;
  Rect finalFrame(const ViewController* controller) const;
  void setInitialFrame(TransitionKey key, const Rect& frame);
  void setFinalFrame(TransitionKey key, const Rect& frame);

  bool isAnimated() const { return animated_; }
  bool isInteractive() const { return interactive_; }
  bool transitionWasCancelled() const { return cancelled_; }
  // True once a finger-driven transition was finished or cancelled.
  bool isInteractionEnded() const { return interactionEnded_; }
  double percentComplete() const { return percent_; }
  bool isCompleted() const { return completed_.has_value(); }
  std::optional<bool> completedWith() const { return completed_; }
  // The coordinator's name for transitionWasCancelled.
  bool isCancelled() const { return cancelled_ || (completed_ && !*completed_); }
  // Runs after the owner's bookkeeping when the transition completes (either way).
  void addCompletionObserver(std::function<void(TransitionContext& context)> observer);

  // The animation controller calls this when its animations end. Only the first call counts;
  // a transition whose interaction was cancelled never completes (didComplete is taken as
  // false). After a cancelled transition the from view gets its initial frame back.
  void completeTransition(bool didComplete);

  // Used by interaction controllers.
  void setInteractive(bool interactive) { interactive_ = interactive; }
  void updateInteractiveTransition(double percent);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();

 private:
  ViewPtr container_;
  ViewControllerPtr from_;
  ViewControllerPtr to_;
  ViewPtr fromView_;
  ViewPtr toView_;
  Rect initial_[2];
  Rect final_[2];
  bool animated_ = false;
  bool interactive_ = false;
  bool cancelled_ = false;
  bool interactionEnded_ = false;
  double percent_ = 0;
  std::optional<bool> completed_;
  Completion onComplete_;
  std::vector<std::function<void(TransitionContext&)>> observers_;
};

using TransitionContextPtr = std::shared_ptr<TransitionContext>;

// Animation controller.
class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  virtual double transitionDuration(const TransitionContext* context) = 0;
  virtual void animateTransition(const TransitionContextPtr& context) = 0;
  virtual void animationEnded(bool transitionCompleted) { (void)transitionCompleted; }
};

// Interaction controller.
class InteractiveTransitioning {
 public:
  virtual ~InteractiveTransitioning() = default;
  // Called with the context and the animation controller when the transition starts.
  virtual void startInteractiveTransition(const TransitionContextPtr& context,
                                          const std::shared_ptr<AnimatedTransitioning>& animator) = 0;
  virtual bool wantsInteractiveStart() const { return true; }
};

// Progress driven by the caller (a pan's translation): update, then finish or cancel.
class PercentDrivenInteractiveTransition : public InteractiveTransitioning {
 public:
  void startInteractiveTransition(const TransitionContextPtr& context,
                                  const std::shared_ptr<AnimatedTransitioning>& animator) override;
  // Progress 0..1 (clamped). Before a transition started, nothing happens.
  virtual void updateInteractiveTransition(double percentComplete);
  virtual void finishInteractiveTransition();
  virtual void cancelInteractiveTransition();
  double percentComplete() const { return percent_; }
  // The animation controller's duration for the running transition (0 when none runs).
  double duration() const;
  bool isRunning() const { return context_ != nullptr; }
  double completionSpeed = 1;
  unsigned completionCurve = 0;

 private:
  void end(bool cancelled);
  TransitionContextPtr context_;
  std::shared_ptr<AnimatedTransitioning> animator_;
  double percent_ = 0;
};

// Hands out the controllers of a presentation (held weakly by the presented controller).
class TransitioningDelegate {
 public:
  virtual ~TransitioningDelegate() = default;
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
      const ViewControllerPtr& presented, const ViewControllerPtr& presenting, const ViewControllerPtr& source) {
    (void)presented, (void)presenting, (void)source;
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const ViewControllerPtr& dismissed) {
    (void)dismissed;
    return nullptr;
  }
  virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<AnimatedTransitioning>& animator) {
    (void)animator;
    return nullptr;
  }
  virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<AnimatedTransitioning>& animator) {
    (void)animator;
    return nullptr;
  }
};

// The coordinator of a running present, dismiss, push or pop, as a controller's
// transitionCoordinator() answers it while the transition runs (from the appearance
// callbacks that start it to its end). Work alongside runs as one animation of the
// transition's duration when the transition's animations start (at once when they already
// have); completions run when it ends and read isCancelled() from the context (true when an
// interactive transition was released early).
class TransitionCoordinator : public std::enable_shared_from_this<TransitionCoordinator> {
 public:
  using Block = std::function<void(TransitionContext& context)>;
  // Registers a coordinator for the controllers a transition involves (a controller whose
  // ancestor is involved finds it too).
  static std::shared_ptr<TransitionCoordinator> begin(std::vector<ViewControllerPtr> involved, bool animated);
  // The running coordinator involving the controller or one of its ancestors, if any.
  static std::shared_ptr<TransitionCoordinator> find(const ViewController* controller);

  // False (nothing kept) once the transition has completed.
  bool animateAlongsideTransition(Block animation, Block completion);
  bool isAnimated() const { return animated_; }
  bool isInteractive() const;
  bool isCancelled() const;
  double transitionDuration() const { return duration_; }
  bool involves(const ViewController* controller) const;

  // The owner hands over the context once it exists (the alongside work runs then), or ends
  // a transition that never made one.
  void attach(const std::shared_ptr<TransitionContext>& context, double duration);
  void abandon();

 private:
  void runAlongside(const Block& animation);
  void finished(TransitionContext& context);
  std::vector<std::weak_ptr<ViewController>> involved_;
  bool animated_ = false;
  double duration_ = 0;
  std::weak_ptr<TransitionContext> context_;
  std::vector<Block> pendingAnimations_;
  std::vector<Block> completions_;
  bool done_ = false;
};

// The platform's own transition duration (pushes, pops, presentations without an animation
// controller).
inline constexpr double kDefaultTransitionDuration = 0.35;

}  // namespace melvo::platform
