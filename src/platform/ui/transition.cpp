/*
 * Carries a change from one view controller to another through to its end, along with blocks that
 * animate beside it and progress driven by a gesture. The context holds both sides' views and
 * frames and reports the outcome to its handler, then to its observers. A coordinator can exist
 * before the context: it stores blocks until attach(), and from then on learns of the end as an
 * observer. The percent-driven interaction only records progress and runs the animator once the
 * gesture is finished or cancelled.
 */
#include "platform/ui/transition.h"

#include <algorithm>

#include "platform/runtime/world.h"
#include "platform/ui/view_controller.h"

namespace melvo::platform {

namespace {
int slot(TransitionKey key) { return key == TransitionKey::From ? 0 : 1; }
}  // namespace

TransitionContext::TransitionContext(ViewPtr container, ViewControllerPtr from, ViewControllerPtr to, bool animated,
                                     Completion onComplete)
    : container_(std::move(container)), from_(std::move(from)), to_(std::move(to)), animated_(animated),
      onComplete_(std::move(onComplete)) {
  if (from_) {
    // The leaving side is not made to load a view just to go away, while the arriving side's view
    // is needed and asked for outright. By default the first stays at its current frame and the
    // second ends filling the container.
    fromView_ = from_->viewIfLoaded();
    if (fromView_) initial_[0] = final_[0] = fromView_->frame();
  }
  if (to_) {
    toView_ = to_->view();
    if (container_) final_[1] = container_->bounds();
  }
}

ViewControllerPtr TransitionContext::viewController(TransitionKey key) const {
  return key == TransitionKey::From ? from_ : to_;
}

ViewPtr TransitionContext::view(TransitionKey key) const {
  if (completed_) return nullptr;
  return key == TransitionKey::From ? fromView_ : toView_;
}

Rect TransitionContext::initialFrame(const ViewController* controller) const {
  // The null test keeps a null controller from matching a side that is itself missing. Null and
  // unrelated controllers get a zero rect.
  if (controller && controller == from_.get()) return initial_[0];
  if (controller && controller == to_.get()) return initial_[1];
  return Rect::zero();
}

Rect TransitionContext::finalFrame(const ViewController* controller) const {
  if (controller && controller == from_.get()) return final_[0];
  if (controller && controller == to_.get()) return final_[1];
  return Rect::zero();
}

void TransitionContext::setInitialFrame(TransitionKey key, const Rect& frame) { initial_[slot(key)] = frame; }
void TransitionContext::setFinalFrame(TransitionKey key, const Rect& frame) { final_[slot(key)] = frame; }

void TransitionContext::completeTransition(bool didComplete) {
  if (completed_) return;
  // A cancelled interaction wins over the animator's report: completeTransition(true) after a
  // cancel still ends as not done.
  bool done = didComplete && !cancelled_;
  completed_ = done;
  auto keep = weak_from_this().lock();
  // The leaving view goes back to its starting frame before the handler runs, so the handler finds
  // it in place.
  if (!done && fromView_) fromView_->setFrame(initial_[0]);
  // Moved out first, so a handler that calls back into the context is not entered again. Observers
  // run after it and see what it has done.
  auto handler = std::move(onComplete_);
  onComplete_ = nullptr;
  if (handler) handler(*this, done);
  auto observers = std::move(observers_);
  observers_.clear();
  for (auto& o : observers) {
    if (o) o(*this);
  }
}

void TransitionContext::addCompletionObserver(std::function<void(TransitionContext&)> observer) {
  // Too late to wait for the end, so the observer is told straight away.
  if (completed_) {
    if (observer) observer(*this);
    return;
  }
  observers_.push_back(std::move(observer));
}

// --- TransitionCoordinator ---

namespace {

// Weak entries, so being listed does not keep a coordinator alive; begin() clears out the expired
// ones.
struct RunningCoordinators {
  std::vector<std::weak_ptr<TransitionCoordinator>> list;
};

RunningCoordinators* running() {
  if (!World::exists()) return nullptr;
  return &World::current().service<RunningCoordinators>();
}

}  // namespace

std::shared_ptr<TransitionCoordinator> TransitionCoordinator::begin(std::vector<ViewControllerPtr> involved,
                                                                    bool animated) {
  auto c = std::make_shared<TransitionCoordinator>();
  for (auto& vc : involved) {
    if (vc) c->involved_.push_back(vc);
  }
  c->animated_ = animated;
  if (auto* r = running()) {
    std::erase_if(r->list, [](const auto& w) { return w.expired(); });
    r->list.push_back(c);
  }
  return c;
}

// A controller that is gone locks to null and would equal a null argument, so pass a real
// controller, as find does.
bool TransitionCoordinator::involves(const ViewController* controller) const {
  for (auto& w : involved_) {
    if (w.lock().get() == controller) return true;
  }
  return false;
}

std::shared_ptr<TransitionCoordinator> TransitionCoordinator::find(const ViewController* controller) {
  auto* r = running();
  if (!r || !controller) return nullptr;
  // Newest first, so when transitions overlap the latest one still running is found. Each is tried
  // against the controller and then its parents, which lets a child find the transition its
  // container takes part in.
  for (auto it = r->list.rbegin(); it != r->list.rend(); ++it) {
    auto c = it->lock();
    if (!c || c->done_) continue;
    for (auto vc = controller; vc;) {
      if (c->involves(vc)) return c;
      auto parent = vc->parent();
      vc = parent.get();
    }
  }
  return nullptr;
}

bool TransitionCoordinator::isInteractive() const {
  auto ctx = context_.lock();
  return ctx && ctx->isInteractive() && !ctx->isInteractionEnded();
}

bool TransitionCoordinator::isCancelled() const {
  auto ctx = context_.lock();
  return ctx && ctx->isCancelled();
}

// Once the transition is over it answers false and keeps neither block. Before that the completion
// is stored even when there is no animation, and the animation runs now or waits for attach()
// depending on whether there is a context.
bool TransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
  if (done_) return false;
  if (completion) completions_.push_back(std::move(completion));
  if (!animation) return true;
  if (context_.lock()) {
    runAlongside(animation);
  } else {
    pendingAnimations_.push_back(std::move(animation));
  }
  return true;
}

void TransitionCoordinator::runAlongside(const Block& animation) {
  auto ctx = context_.lock();
  if (!ctx) return;
  if (animated_ && duration_ > 0) {
    View::animate(duration_, 0, kAnimationCurveEaseInOut, [&] { animation(*ctx); });
  } else {
    animation(*ctx);
  }
}

void TransitionCoordinator::attach(const std::shared_ptr<TransitionContext>& context, double duration) {
  if (done_ || !context) return;
  context_ = context;
  // Without animation the duration is 0, which makes runAlongside call blocks directly instead of
  // through View::animate.
  duration_ = animated_ ? duration : 0;
  auto self = shared_from_this();
  // The observer holds the coordinator strongly, so it lives until the context reports its end.
  // The coordinator's own hold on the context is weak, which avoids a cycle.
  context->addCompletionObserver([self](TransitionContext& ctx) { self->finished(ctx); });
  // Emptied before running, so a block that asks for another animation has it run at once and does
  // not alter the list being walked.
  auto pending = std::move(pendingAnimations_);
  pendingAnimations_.clear();
  for (auto& a : pending) runAlongside(a);
}

void TransitionCoordinator::finished(TransitionContext& context) {
  if (done_) return;
  // Set before the completions run, so one that asks for more alongside work is refused rather
  // than stored and forgotten.
  done_ = true;
  auto completions = std::move(completions_);
  completions_.clear();
  for (auto& c : completions) c(context);
}

// Drops the blocks without calling them. With done_ set, find() passes this coordinator over and a
// later end of the context does nothing here.
void TransitionCoordinator::abandon() {
  done_ = true;
  pendingAnimations_.clear();
  completions_.clear();
}

void TransitionContext::updateInteractiveTransition(double percent) {
  if (interactionEnded_ || completed_) return;
  percent_ = std::clamp(percent, 0.0, 1.0);
}

// Records the outcome only; the transition itself still ends through completeTransition.
void TransitionContext::finishInteractiveTransition() {
  if (interactionEnded_ || completed_) return;
  interactionEnded_ = true;
  percent_ = 1;
}

void TransitionContext::cancelInteractiveTransition() {
  if (interactionEnded_ || completed_) return;
  interactionEnded_ = true;
  // percent_ keeps its last value: an interaction cancelled at 0.4 still reads 0.4, where
  // finishing sets it to 1.
  cancelled_ = true;
}

// --- PercentDrivenInteractiveTransition ---

void PercentDrivenInteractiveTransition::startInteractiveTransition(
    const TransitionContextPtr& context, const std::shared_ptr<AnimatedTransitioning>& animator) {
  context_ = context;
  animator_ = animator;
  percent_ = 0;
  if (context_) context_->setInteractive(true);
}

void PercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
  if (!context_) return;
  // Clamped here as well, so this object and the context hold the same figure: 1.3 is stored as 1
  // in both.
  percent_ = std::clamp(percentComplete, 0.0, 1.0);
  context_->updateInteractiveTransition(percent_);
}

void PercentDrivenInteractiveTransition::finishInteractiveTransition() { end(false); }
void PercentDrivenInteractiveTransition::cancelInteractiveTransition() { end(true); }

double PercentDrivenInteractiveTransition::duration() const {
  // There is no duration before the start, without an animator, or once end() has let go of both.
  if (!context_ || !animator_) return 0;
  return animator_->transitionDuration(context_.get());
}

void PercentDrivenInteractiveTransition::end(bool cancelled) {
  if (!context_) return;
  // Taken into locals and cleared before anything is called, so a second finish or cancel, even
  // from inside the animator, returns at the check above.
  auto context = std::move(context_);
  auto animator = std::move(animator_);
  context_ = nullptr;
  animator_ = nullptr;
  if (cancelled) {
    // The outcome is recorded before the animator runs, so it can ask the context which way to
    // move, and completeTransition can override a report of success.
    context->cancelInteractiveTransition();
  } else {
    percent_ = 1;
    context->finishInteractiveTransition();
  }
  // The moves run now that the outcome is known (headless animations have no frames in
  // between); an interaction without an animation controller completes at once.
  if (animator) {
    animator->animateTransition(context);
  } else {
    context->completeTransition(!cancelled);
  }
}

}  // namespace melvo::platform
