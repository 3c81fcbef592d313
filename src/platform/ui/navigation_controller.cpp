/*
 * Runs a stack of view controllers under one navigation bar, with animated and finger-driven moves
 * between them. push, popWith, popTo and setViewControllers first flush any running transition,
 * then change stack_ and the bar's items at once and hand a Transition record to runTransition.
 * That either settles everything immediately or gives a TransitionContext to an animator or
 * interaction, whose completion reaches finishTransition. There the parent and appearance calls
 * are closed, or the previous stack is put back if the move was cancelled. The edge pan drives the
 * same pop path through a percent-driven interaction.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/presentation.h"
#include "platform/ui/screen.h"

namespace melvo::platform {

// The bookkeeping of one stack change, filled in before the views move and used up by
// finishTransition. For an on-screen move the context's completion closure owns it, while
// navTransition_ only watches it.
struct NavigationController::Transition {
  NavigationOperation op = NavigationOperation::None;
  ViewControllerPtr from;
  ViewControllerPtr to;
  std::vector<ViewControllerPtr> added;     // joined the stack: didMoveToParent at the end
  std::vector<ViewControllerPtr> removed;   // left the stack: removeFromParent at the end
  std::vector<ViewControllerPtr> previous;  // the stack before (restored when cancelled)
  bool animated = false;
  std::shared_ptr<AnimatedTransitioning> animator;
  // Weak because the context's closure already owns this record; a strong pointer here would make
  // a cycle that frees neither.
  std::weak_ptr<TransitionContext> ctx;
};

namespace {

// A view that slid away was laid out where it stood, a third of the width off the left edge: its
// rows took that overhang as unsafe area and moved their content right by it. Moved back out of
// the window, nothing tells its tree, so each view is marked to be laid out again when it returns.
void relayOutSlidNavigationView(View& view) {
  view.setNeedsLayout();
  for (const auto& sub : view.subviews()) relayOutSlidNavigationView(*sub);
}

// The platform's slide: a pushed view comes in from the right edge while the old one moves a
// third of the width to the left; a pop plays it backwards.
class DefaultNavigationAnimator : public AnimatedTransitioning {
 public:
  explicit DefaultNavigationAnimator(NavigationOperation op) : op_(op) {}
  double transitionDuration(const TransitionContext*) override { return kDefaultTransitionDuration; }
  void animateTransition(const TransitionContextPtr& ctx) override {
    auto container = ctx->containerView();
    auto toVC = ctx->viewController(TransitionKey::To);
    auto toView = ctx->view(TransitionKey::To);
    auto fromView = ctx->view(TransitionKey::From);
    Rect final = ctx->finalFrame(toVC.get());
    if (container && toView && toView->superviewPtr() != container.get()) {
      // On a pop the incoming view goes beneath the outgoing one, which slides off and uncovers
      // it; otherwise it goes on top.
      if (op_ == NavigationOperation::Pop && fromView && fromView->superviewPtr() == container.get()) {
        container->insertSubviewBelow(toView, fromView);
      } else if (fromView && fromView->superviewPtr() == container.get()) {
        container->insertSubviewAbove(toView, fromView);
      } else {
        container->insertSubview(toView, 0);
      }
    }
    // With nothing to animate, completion runs inside this call, so finishTransition may be done
    // before runTransition returns.
    if (!ctx->isAnimated() || !toView) {
      if (toView) toView->setFrame(final);
      ctx->completeTransition(!ctx->transitionWasCancelled());
      return;
    }
    CGFloat width = final.width();
    bool push = op_ != NavigationOperation::Pop;
    // With a final frame at x = 0 and a width of 390, a push starts the new view at x = 390 and
    // sends the old one to -130; a pop starts the uncovered view at -130 and sends the old one to
    // 390.
    toView->setFrame(final.offsetBy(push ? width : -width / 3, 0));
    Rect fromStart = fromView ? fromView->frame() : Rect::zero();
    // The closures copy the view pointers and the context, keeping them alive for the slide. The
    // cancelled flag is read only when the slide ends, since an interaction may cancel it midway.
    View::animate(transitionDuration(ctx.get()), 0, kAnimationCurveEaseInOut, [=] {
      toView->setFrame(final);
      if (fromView) fromView->setFrame(fromStart.offsetBy(push ? -width / 3 : width, 0));
    }, [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
  }

 private:
  NavigationOperation op_;
};

// The edge pan that pops: it begins only with something to pop and nothing else running.
class NavigationPopGesture : public ScreenEdgePanGestureRecognizer {
 public:
  // Weak because the controller owns this gesture through popGesture_.
  std::weak_ptr<NavigationController> nav;
  const char* className() const override { return "ScreenEdgePanGestureRecognizer"; }
  bool shouldBegin() override {
    auto n = nav.lock();
    return n && n->viewControllers().size() > 1 && !n->isTransitioning();
  }
};

}  // namespace

NavigationController::NavigationController(NavigationBarFactory barFactory) : barFactory_(std::move(barFactory)) {}

std::shared_ptr<NavigationController> NavigationController::create(const ViewControllerPtr& root,
                                                                   NavigationBarFactory barFactory) {
  auto nav = std::make_shared<NavigationController>(std::move(barFactory));
  // The root is set only once the shared_ptr exists, because runTransition calls shared().
  if (root) nav->setViewControllers({root}, false);
  return nav;
}

ViewControllerPtr NavigationController::visibleViewController() const {
  auto top = topViewController();
  // A controller presented by the navigation controller itself takes precedence over one presented
  // by its top controller.
  if (auto presented = presentedViewController()) return topPresentedViewController(presented);
  if (top && top->presentedViewController()) return topPresentedViewController(top->presentedViewController());
  return top;
}

NavigationOperation NavigationController::currentOperation() const {
  auto t = navTransition_.lock();
  return t ? t->op : NavigationOperation::None;
}

NavigationBar& NavigationController::navigationBar() { return *navigationBarPtr(); }

const NavigationBarPtr& NavigationController::navigationBarPtr() {
  // The bar is built on first use, from the factory if it yields one. bar_ has to be assigned
  // before syncBarItems, which returns early without a bar; a hidden state chosen earlier is
  // applied here.
  if (!bar_) {
    if (barFactory_) bar_ = barFactory_();
    if (!bar_) bar_ = std::make_shared<NavigationBar>();
    bar_->setHidden(barHidden_);
    syncBarItems();
  }
  return bar_;
}

PanGestureRecognizer& NavigationController::interactivePopGestureRecognizer() {
  if (!popGesture_) {
    auto gesture = std::make_shared<NavigationPopGesture>();
    auto self = std::static_pointer_cast<NavigationController>(shared());
    gesture->nav = self;
    std::weak_ptr<NavigationController> weak = self;
    // The target captures the controller weakly, as the controller owns the gesture that owns this
    // closure.
    gesture->addTarget([weak](GestureRecognizer& gr) {
      if (auto nav = weak.lock()) nav->handlePopPan(gr);
    });
    popGesture_ = gesture;
    if (auto v = viewIfLoaded()) addGestureRecognizer(v, popGesture_);
  }
  return *popGesture_;
}

void NavigationController::loadView() {
  auto root = makeRootView(World::exists() ? Screen::main().bounds()
                                           : Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight});
  // The root is set before the rest, because placeTopView and layoutContent do nothing while
  // viewIfLoaded returns null.
  setView(root);
  auto& bar = navigationBar();
  root->addSubview(bar_);
  (void)bar;
  interactivePopGestureRecognizer();
  // Needed for a gesture that was asked for before the view was loaded and so was attached to
  // nothing then.
  if (popGesture_) addGestureRecognizer(root, popGesture_);
  placeTopView();
  layoutContent();
}

Rect NavigationController::contentFrame() {
  auto v = viewIfLoaded();
  // Content takes the whole bounds and runs under the bar; the room the bar takes is passed on as
  // insets by updateChildBarInsets.
  return v ? v->bounds() : Rect::zero();
}

void NavigationController::placeTopView() {
  auto v = viewIfLoaded();
  auto top = topViewController();
  if (!v || !top) return;
  // Calling view() rather than viewIfLoaded() makes the top controller load its view here if it
  // has none.
  auto topView = top->view();
  // A view already in place keeps its frame. A new one goes in at index 0, beneath the bar.
  if (topView->superviewPtr() != v.get()) {
    topView->setFrame(contentFrame());
    topView->setAutoresizingMask(kAutoresizingFlexibleSize);
    v->insertSubview(topView, 0);
  }
  updateChildBarInsets();
}

void NavigationController::updateChildBarInsets() {
  auto v = viewIfLoaded();
  if (!v) return;
  EdgeInsets cover;
  if (bar_ && !barHidden_) {
    // The bar sits at the top of the safe area: what it covers below that is its height.
    cover.top = std::max<CGFloat>(0, bar_->frame().maxY() - v->bounds().minY() - v->safeAreaInsets().top);
  }
  // The loop runs over a copy, which also holds the controllers, so a change of stack_ during
  // setBarInsets cannot invalidate it. For the value above: a bar from y = 47 to 91 under a top
  // safe area of 47 covers 91 - 0 - 47 = 44.
  auto stack = stack_;
  for (auto& vc : stack) setBarInsets(*vc, cover);
}

void NavigationController::layoutContent() {
  auto v = viewIfLoaded();
  if (!v) return;
  if (bar_) {
    CGFloat top = v->safeAreaInsets().top;
    bar_->setFrame({0, top, v->bounds().width(), NavigationBar::kDefaultHeight});
    bar_->setHidden(barHidden_);
    if (bar_->superviewPtr() == v.get()) v->bringSubviewToFront(bar_);
  }
  // Comes after the bar's frame is set, since the insets are worked out from that frame.
  updateChildBarInsets();
  // During a transition the animator owns the frames; setting the top view's here would make it
  // jump to its end position.
  if (!isTransitioning()) {
    if (auto topVC = topViewController()) {
      if (auto topView = topVC->viewIfLoaded(); topView && topView->superviewPtr() == v.get()) {
        topView->setFrame(contentFrame());
      }
    }
  }
}

void NavigationController::rootViewDidMoveToWindow() {
  if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
  return bar_ && bar_->barStyle == BarStyle::Black ? StatusBarStyle::LightContent : StatusBarStyle::Default;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (hidden == barHidden_) return;
  // Stored even when there is no bar yet: navigationBarPtr applies it when it builds one.
  barHidden_ = hidden;
  // Who decides the status bar's style changes with the bar.
  if (World::exists()) Application::shared().updateStatusBarFromControllers();
  if (!bar_) return;
  if (animated) {
    auto bar = bar_;
    CGFloat alpha = hidden ? 0 : 1;
    bar->setHidden(false);
    View::animate(kHideShowBarDuration, [bar, alpha] { bar->setAlpha(alpha); }, [weak = std::weak_ptr(bar), hidden](bool) {
      if (auto b = weak.lock()) {
        b->setHidden(hidden);
        b->setAlpha(1);
      }
    });
    if (!hidden) bar->setAlpha(1);
  } else {
    bar_->setHidden(hidden);
  }
  layoutContent();
}

bool NavigationController::performEscape() {
  // With a single controller there is nothing to pop, so the base class decides.
  if (stack_.size() < 2) return ViewController::performEscape();
  // Holds this controller through the call, since an item's action or a pop can release it.
  auto keep = shared();
  // The bar goes first so that a screen's own left item can take Escape; a plain pop is the
  // fallback when the bar reports false.
  if (navigationBar().pressBack()) return true;
  return pop(true) != nullptr;
}

void NavigationController::syncBarItems() {
  if (!bar_) return;
  std::vector<NavigationItem*> items;
  // The bar gets raw pointers to items reached through the controllers, so this has to follow
  // every change of stack_, or the bar would go on using items of controllers that left.
  for (auto& vc : stack_) items.push_back(&vc->navigationItem());
  bar_->setItems(std::move(items));
}

std::vector<ViewControllerPtr> NavigationController::childrenForAppearanceForwarding() const {
  if (auto top = topViewController()) return {top};
  return {};
}

void NavigationController::viewWillAppear(bool animated) {
  // The top view is put in place before the delegate hears of it, as the stack may have changed
  // while the view was not loaded.
  placeTopView();
  if (auto d = delegate.lock(); d && topViewController()) d->willShow(*this, topViewController(), animated);
}

void NavigationController::viewDidAppear(bool animated) {
  if (auto d = delegate.lock(); d && topViewController()) d->didShow(*this, topViewController(), animated);
}

unsigned NavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

// Clears the way for a new stack change: true means nothing is running any more. A transition
// still held by the finger cannot be forced and gives false; another one is completed at once, in
// the direction its cancelled flag says. That can put the previous stack back, so callers must
// look at stack_ again afterwards.
bool NavigationController::flushTransition() {
  auto t = navTransition_.lock();
  if (!t) return true;
  auto ctx = t->ctx.lock();
  // Without its context the transition has nothing left to complete it, so it is simply forgotten.
  if (!ctx) {
    navTransition_.reset();
    return true;
  }
  if (ctx->isInteractive() && !ctx->isInteractionEnded()) return false;
  ctx->completeTransition(!ctx->transitionWasCancelled());
  return true;
}

void NavigationController::push(const ViewControllerPtr& vc, bool animated) {
  if (!vc) {
    warn("Attempt to push nothing onto " + std::string(className()));
    return;
  }
  // The parent check also refuses a controller that belongs to another container, not just one
  // already in this stack.
  if (std::find(stack_.begin(), stack_.end(), vc) != stack_.end() || vc->parent() || vc.get() == this) {
    warn("Pushing the same view controller instance more than once is not supported");
    return;
  }
  if (dynamic_cast<NavigationController*>(vc.get())) {
    warn("Pushing a navigation controller is not supported");
    return;
  }
  if (!flushTransition()) {
    warn("Push refused while an interactive transition is in progress");
    return;
  }
  auto t = std::make_shared<Transition>();
  t->op = NavigationOperation::Push;
  t->from = topViewController();
  t->to = vc;
  t->previous = stack_;
  t->added = {vc};
  // The first controller of an empty stack has nothing to slide over, so it appears without
  // animation.
  t->animated = animated && t->from != nullptr;
  addChild(vc);
  vc->setMovingToParent(true);
  // The stack and bar already show the new state when the transition starts; previous, copied
  // above, is what a cancelled push returns to.
  stack_.push_back(vc);
  syncBarItems();
  runTransition(t, nullptr);
}

ViewControllerPtr NavigationController::pop(bool animated) { return popWith(animated, nullptr); }

ViewControllerPtr NavigationController::popWith(bool animated,
                                                const std::shared_ptr<InteractiveTransitioning>& interaction) {
  if (stack_.size() < 2) return nullptr;
  if (!flushTransition()) {
    warn("Pop refused while an interactive transition is in progress");
    return nullptr;
  }
  // Checked again because the flush may have shortened the stack: if a push of B onto A had been
  // cancelled, [A, B] is now [A] and there is nothing to pop.
  if (stack_.size() < 2) return nullptr;
  auto t = std::make_shared<Transition>();
  t->op = NavigationOperation::Pop;
  t->previous = stack_;
  t->from = stack_.back();
  stack_.pop_back();
  t->to = stack_.back();
  // The popped controller stays a child until finishTransition or the immediate path removes it,
  // so a cancelled pop only has to restore the stack.
  t->removed = {t->from};
  t->animated = animated;
  t->from->willMoveToParent(nullptr);
  t->from->setMovingFromParent(true);
  syncBarItems();
  // Copied first because finishTransition clears t->from, possibly before runTransition returns.
  auto popped = t->from;
  runTransition(t, interaction);
  return popped;
}

std::vector<ViewControllerPtr> NavigationController::popTo(const ViewControllerPtr& vc, bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), vc);
  if (!vc || it == stack_.end() || it + 1 == stack_.end()) return {};
  if (!flushTransition()) {
    warn("Pop refused while an interactive transition is in progress");
    return {};
  }
  // The flush may have replaced the contents of stack_, so the earlier iterator is no longer valid
  // and the target may be gone or already on top.
  it = std::find(stack_.begin(), stack_.end(), vc);
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  auto t = std::make_shared<Transition>();
  t->op = NavigationOperation::Pop;
  t->previous = stack_;
  t->from = stack_.back();
  t->to = vc;
  // From [A, B, C, D] to B, this takes C and D; D is the one that slides away and B the one
  // uncovered.
  t->removed.assign(it + 1, stack_.end());
  t->animated = animated;
  stack_.erase(it + 1, stack_.end());
  for (auto& r : t->removed) r->willMoveToParent(nullptr);
  t->from->setMovingFromParent(true);
  syncBarItems();
  auto removed = t->removed;
  runTransition(t, nullptr);
  return removed;
}

std::vector<ViewControllerPtr> NavigationController::popToRoot(bool animated) {
  if (stack_.empty()) return {};
  return popTo(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated) {
  std::vector<ViewControllerPtr> list;
  for (auto& vc : controllers) {
    // Null entries, this controller itself and repeats are dropped without a warning; the first
    // occurrence of a repeat keeps its place.
    if (!vc || vc.get() == this || std::find(list.begin(), list.end(), vc) != list.end()) continue;
    if (vc->parent() && vc->parent().get() != this) {
      warn("A view controller of another container cannot join the navigation stack");
      continue;
    }
    if (dynamic_cast<NavigationController*>(vc.get())) {
      warn("Pushing a navigation controller is not supported");
      continue;
    }
    list.push_back(vc);
  }
  if (!flushTransition()) {
    warn("The stack cannot be replaced while an interactive transition is in progress");
    return;
  }
  auto t = std::make_shared<Transition>();
  t->previous = stack_;
  t->from = topViewController();
  t->to = list.empty() ? nullptr : list.back();
  // Both differences are taken against the old stack_, so they must be worked out before it is
  // replaced below. Controllers in both lists get no parent calls.
  for (auto& vc : stack_) {
    if (std::find(list.begin(), list.end(), vc) == list.end()) t->removed.push_back(vc);
  }
  for (auto& vc : list) {
    if (std::find(stack_.begin(), stack_.end(), vc) == stack_.end()) t->added.push_back(vc);
  }
  bool toWasInStack = t->to && std::find(stack_.begin(), stack_.end(), t->to) != stack_.end();
  // The direction follows the new top: [A, B] to [A] is a pop, while [A] to [A, B] and [A, B] to
  // [C] are pushes. An empty list has no new top and is settled without animation.
  t->op = toWasInStack ? NavigationOperation::Pop : NavigationOperation::Push;
  t->animated = animated && t->from && t->to && t->from != t->to;
  for (auto& vc : t->added) {
    addChild(vc);
    vc->setMovingToParent(true);
  }
  for (auto& vc : t->removed) vc->willMoveToParent(nullptr);
  // An old top that stays lower in the new stack is not leaving its parent, so it is not marked as
  // moving.
  if (t->from && std::find(t->removed.begin(), t->removed.end(), t->from) != t->removed.end()) {
    t->from->setMovingFromParent(true);
  }
  stack_ = std::move(list);
  syncBarItems();
  runTransition(t, nullptr);
}

void NavigationController::runTransition(const std::shared_ptr<Transition>& t,
                                         const std::shared_ptr<InteractiveTransitioning>& interactionOverride) {
  auto keep = shared();
  AppearState state = appearState();
  // Taken when the controller is not fully on screen, when the new stack is empty, or when the top
  // stays the same.
  if (state != AppearState::Appeared || !t->to || t->from == t->to) {
    // Nothing on screen moves: swap the views and settle the bookkeeping now.
    if (state == AppearState::Appearing && t->from != t->to) {
      if (t->from) {
        // Here the controller itself is still appearing: the old top's disappearance is opened and
        // closed at once, while the new top's appearance is only opened.
        t->from->beginAppearanceTransition(false, false);
        t->from->endAppearanceTransition();
      }
      if (t->to) t->to->beginAppearanceTransition(true, false);
    }
    if (auto v = viewIfLoaded()) {
      if (t->from && t->from != t->to) {
        // The view is removed only if it still sits in this controller's root; another parent may
        // have taken it.
        if (auto fv = t->from->viewIfLoaded(); fv && fv->superviewPtr() == v.get()) fv->removeFromSuperview();
      }
      placeTopView();
      layoutContent();
    }
    for (auto& r : t->removed) {
      r->setMovingFromParent(false);
      r->removeFromParent();
    }
    for (auto& a : t->added) {
      a->didMoveToParent(this);
      a->setMovingToParent(false);
    }
    syncBarItems();
    return;
  }

  t->to->loadViewIfNeeded();  // the incoming view loads first, as on the platform
  auto coordinator = TransitionCoordinator::begin(
      {shared(), t->from, t->to}, t->animated);
  auto d = delegate.lock();
  if (d) d->willShow(*this, t->to, t->animated);
  // The outgoing controller is told before the incoming one; finishTransition closes the pair in
  // the same order when the move completes.
  if (t->from) t->from->beginAppearanceTransition(false, t->animated);
  t->to->beginAppearanceTransition(true, t->animated);

  std::shared_ptr<AnimatedTransitioning> animator;
  std::shared_ptr<InteractiveTransitioning> interaction;
  if (t->animated && d) {
    animator = d->animationControllerFor(*this, t->op, t->from, t->to);
    // The delegate is asked for an interaction only after it has supplied an animator, and for
    // neither when the move is not animated.
    if (animator) interaction = d->interactionControllerFor(*this, animator);
  }
  // The edge pan's own interaction takes precedence over the delegate's, so the pop follows the
  // finger.
  if (interactionOverride) interaction = interactionOverride;
  if (!animator) animator = std::make_shared<DefaultNavigationAnimator>(t->op);
  t->animator = animator;

  auto container = view();
  // The completion closure holds the record strongly and the controller weakly: the context keeps
  // the bookkeeping alive, and if the controller is gone completion changes nothing.
  std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared());
  auto ctx = std::make_shared<TransitionContext>(container, t->from, t->to, t->animated,
                                                 [weak, t](TransitionContext&, bool completed) {
                                                   if (auto nav = weak.lock()) nav->finishTransition(*t, completed);
                                                 });
  ctx->setFinalFrame(TransitionKey::To, contentFrame());
  t->ctx = ctx;
  // Recorded before the animator starts, because an unanimated move completes inside
  // animateTransition and finishTransition must find its own record here to clear it.
  navTransition_ = t;
  coordinator->attach(ctx, animator->transitionDuration(ctx.get()));
  if (interaction) {
    interaction->startInteractiveTransition(ctx, animator);
  } else {
    animator->animateTransition(ctx);
  }
}

void NavigationController::finishTransition(Transition& t, bool completed) {
  auto keep = shared();
  // Cleared before any callback so that a delegate or controller can start another push or pop
  // from within one, and so that layoutContent may set the top view's frame again. The comparison
  // spares a newer transition.
  if (auto running = navTransition_.lock(); running.get() == &t) navTransition_.reset();
  auto container = viewIfLoaded();
  if (completed) {
    if (t.from && t.from != t.to) {
      if (auto fv = t.from->viewIfLoaded(); fv && container && fv->superviewPtr() == container.get()) {
        fv->removeFromSuperview();
        // A push leaves the old view a third of the width to the left, so its frame is reset for
        // its return.
        fv->setFrame(contentFrame());
        relayOutSlidNavigationView(*fv);
      }
    }
    placeTopView();
    // The appearance calls are closed only once the views are in their final places.
    if (t.from) t.from->endAppearanceTransition();
    if (t.to) t.to->endAppearanceTransition();
    // Only now do the removed controllers stop being children, and after them the added ones hear
    // that they have joined.
    for (auto& r : t.removed) {
      r->setMovingFromParent(false);
      r->removeFromParent();
    }
    for (auto& a : t.added) {
      a->didMoveToParent(this);
      a->setMovingToParent(false);
    }
    syncBarItems();
    layoutContent();
    // Told late, so that the delegate sees the stack, children, bar and layout already settled.
    if (auto d = delegate.lock(); d && t.to) d->didShow(*this, t.to, t.animated);
    if (t.animator) t.animator->animationEnded(true);
  } else {
    // Cancelled: the stack from before the change comes back, and the rest of this branch undoes
    // what runTransition and its caller announced.
    stack_ = t.previous;
    if (t.to && t.to != t.from) {
      if (auto tv = t.to->viewIfLoaded(); tv && container && tv->superviewPtr() == container.get()) {
        tv->removeFromSuperview();
      }
    }
    // Both controllers were told of a change that did not happen, so each gets the opposite begin
    // before its end: the incoming one disappears again and the outgoing one reappears.
    if (t.to) t.to->beginAppearanceTransition(false, true);
    if (t.from) t.from->beginAppearanceTransition(true, true);
    if (t.to) t.to->endAppearanceTransition();
    if (t.from) t.from->endAppearanceTransition();
    // These were never taken from their parent, so clearing the flag is enough; the added ones
    // below have to leave again.
    for (auto& r : t.removed) r->setMovingFromParent(false);
    for (auto& a : t.added) {
      a->setMovingToParent(false);
      a->removeFromParent();
    }
    syncBarItems();
    // The old top is the stack's top again, so this also brings its partly slid view back to the
    // full frame.
    layoutContent();
    if (t.animator) t.animator->animationEnded(false);
  }
  // The context's closure may outlive this call and still owns the record, so its references are
  // dropped here to let popped controllers go.
  t.from.reset();
  t.to.reset();
  t.added.clear();
  t.removed.clear();
  t.previous.clear();
  t.animator.reset();
  if (World::exists()) Application::shared().updateStatusBarFromControllers();
}

void NavigationController::handlePopPan(GestureRecognizer& recognizer) {
  // The cast holds because this handler is attached only to the controller's own pop gesture,
  // which is a pan recognizer.
  auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
  auto v = viewIfLoaded();
  CGFloat width = v ? v->bounds().width() : 0;
  switch (pan.state()) {
    case GestureRecognizerState::Began:
      if (stack_.size() < 2) return;
      popInteraction_ = std::make_shared<PercentDrivenInteractiveTransition>();
      // If the pop is refused, the interaction is dropped, and the later Changed and Ended calls
      // of this pan find nothing to drive.
      if (!popWith(true, popInteraction_)) popInteraction_.reset();
      break;
    case GestureRecognizerState::Changed:
      // Progress is the share of the width covered: 117 points across 390 gives 0.3. The width
      // check avoids dividing by zero without a laid-out view.
      if (popInteraction_ && width > 0) popInteraction_->updateInteractiveTransition(pan.translation(v.get()).x / width);
      break;
    case GestureRecognizerState::Ended: {
      if (!popInteraction_) return;
      double progress = width > 0 ? pan.translation(v.get()).x / width : 0;
      double speed = pan.velocity(v.get()).x;
      // Moved to a local first: finishing or cancelling can run the completion, and the member
      // must already be free for another pan.
      auto interaction = std::move(popInteraction_);
      popInteraction_.reset();
      // A fast enough move to the right finishes the pop however short it was. Otherwise the pan
      // must have passed the progress limit and not be flicking back to the left at that speed.
      bool finish = speed > kPopFinishVelocity || (progress > kPopFinishProgress && speed > -kPopFinishVelocity);
      if (finish) {
        interaction->finishInteractiveTransition();
      } else {
        interaction->cancelInteractiveTransition();
      }
      break;
    }
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      // An interrupted pan always undoes its pop, however far it had come.
      if (popInteraction_) {
        auto interaction = std::move(popInteraction_);
        popInteraction_.reset();
        interaction->cancelInteractiveTransition();
      }
      break;
    default:
      break;
  }
}

}  // namespace melvo::platform
