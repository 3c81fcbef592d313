/*
 * Puts a view controller on screen over another and takes it away again. Both operations run in
 * two halves: the first checks the request, links or finds the two controllers, starts their
 * appearance transitions and picks an animator; the second is a closure in the TransitionContext,
 * run when the transition completes, which finishes or undoes the work. Between the halves the
 * state lives in the controllers themselves (presented_, presenting_, the being-presented or
 * being-dismissed flag, and transition_ on the presenter). A custom animator therefore has to end
 * with completeTransition, or the pair stays marked as in progress.
 */
#include "platform/ui/presentation.h"

#include <string>

#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace melvo::platform {

// With A presenting B and B presenting C, this gives C from A, B or C. A controller that presents
// nothing comes back itself, and null gives null.
ViewControllerPtr topPresentedViewController(const ViewControllerPtr& vc) {
  auto top = vc;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

// Decides whether a visible presenter goes through a disappearance; under the other styles it gets
// no appearance calls.
bool presentationHidesPresenter(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
}

namespace {

std::string describe(const ViewController* vc) {
  if (!vc) return "<nothing>";
  std::string text = "<";
  text += vc->className();
  if (!vc->title().empty()) text += " \"" + vc->title() + "\"";
  text += ">";
  return text;
}

// Climbs parent links, not presenting ones, so it stops at the outermost container of the same
// presented tree.
ViewControllerPtr rootAncestor(const ViewControllerPtr& vc) {
  auto top = vc;
  while (top && top->parent()) top = top->parent();
  return top;
}

// The built-in animation: the presented view slides up from the bottom (or fades for the
// cross-dissolve style); the dismissed one slides down (or fades).
class DefaultModalAnimator : public AnimatedTransitioning {
 public:
  DefaultModalAnimator(bool presenting, ModalTransitionStyle style) : presenting_(presenting), style_(style) {}
  double transitionDuration(const TransitionContext*) override { return kDefaultTransitionDuration; }
  void animateTransition(const TransitionContextPtr& ctx) override {
    auto container = ctx->containerView();
    bool fade = style_ == ModalTransitionStyle::CrossDissolve;
    CGFloat height = container ? container->bounds().height() : 0;
    if (presenting_) {
      auto vc = ctx->viewController(TransitionKey::To);
      auto view = ctx->view(TransitionKey::To);
      Rect final = ctx->finalFrame(vc.get());
      if (view && container && view->superviewPtr() != container.get()) container->addSubview(view);
      // Even with nothing to move the context must be completed, since the closure behind it
      // clears the in-progress state.
      if (!view) {
        ctx->completeTransition(true);
        return;
      }
      if (!ctx->isAnimated()) {
        view->setFrame(final);
        ctx->completeTransition(!ctx->transitionWasCancelled());
        return;
      }
      if (fade) {
        view->setFrame(final);
        view->setAlpha(0);
      } else {
        // Starts one container height below its final place: in an 844-point container a final y
        // of 0 starts at 844, and a final y of 60 at 904.
        view->setFrame(final.offsetBy(0, height));
      }
      std::weak_ptr<TransitionContext> weakCtx = ctx;
      View::animate(transitionDuration(ctx.get()), 0, kAnimationCurveEaseInOut, [view, final, fade] {
        if (fade) view->setAlpha(1);
        view->setFrame(final);
      }, [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
    } else {
      auto view = ctx->view(TransitionKey::From);
      // A missing view or an unanimated dismissal completes at once; taking the view out of the
      // tree is left to the context's closure.
      if (!view || !ctx->isAnimated()) {
        ctx->completeTransition(!ctx->transitionWasCancelled());
        return;
      }
      Rect start = view->frame();
      View::animate(transitionDuration(ctx.get()), 0, kAnimationCurveEaseInOut, [view, start, fade, height] {
        if (fade) {
          view->setAlpha(0);
        } else {
          view->setFrame(start.offsetBy(0, height));
        }
      }, [ctx, view, fade](bool) {
        bool done = !ctx->transitionWasCancelled();
        // An undone dismissal leaves the view on screen, so the alpha of 0 set by the fade has to
        // be put back.
        if (fade && !done) view->setAlpha(1);
        ctx->completeTransition(done);
      });
    }
  }

 private:
  bool presenting_;
  ModalTransitionStyle style_;
};

}  // namespace

// Keeps one invariant across its functions: presenter->presented_ and vc->presenting_ are set
// together and cleared together. The presenting_ side is weak, so it has to be locked before use.
struct PresentationRunner {
  static Rect presentedFrame(const ViewControllerPtr& vc, const ViewControllerPtr& presenter, const ViewPtr& container) {
    Rect bounds = container ? container->bounds() : Screen::main().bounds();
    switch (vc->effectivePresentationStyle()) {
      case ModalPresentationStyle::PageSheet:
      case ModalPresentationStyle::FormSheet: {
        // A sheet leaves the safe area and a gap free at the top and fills the rest. If the two
        // add up to 60 in a 390 by 844 container, the frame is {0, 60, 390, 784}; a container
        // shorter than that gives height 0, not a negative one.
        CGFloat top = (container ? container->safeAreaInsets().top : 0) + kSheetTopGap;
        return {bounds.minX(), bounds.minY() + top, bounds.width(), std::max<CGFloat>(0, bounds.height() - top)};
      }
      case ModalPresentationStyle::CurrentContext:
      case ModalPresentationStyle::OverCurrentContext: {
        // The context styles cover just the presenter's own view, converted into the container's
        // space; without a loaded view the whole bounds are used.
        auto view = presenter->viewIfLoaded();
        if (view && container) return view->convertRectTo(view->bounds(), container.get());
        return bounds;
      }
      default:
        return bounds;
    }
  }

  // Finds the controller that really presents, which may be an ancestor of the one asked. The
  // context styles take the nearest one, source included, that defines a presentation context;
  // otherwise it is the root.
  static ViewControllerPtr contextFor(const ViewControllerPtr& source, ModalPresentationStyle style) {
    if (style == ModalPresentationStyle::CurrentContext || style == ModalPresentationStyle::OverCurrentContext) {
      for (auto vc = source; vc; vc = vc->parent()) {
        if (vc->definesPresentationContext) return vc;
      }
    }
    return rootAncestor(source);
  }

  // The refusals below come before anything is changed: they warn and return without calling
  // completion.
  static void present(ViewController& source, const ViewControllerPtr& vc, bool animated,
                      std::function<void()> completion) {
    auto self = source.shared();
    if (!self) {
      ViewController::warn("Attempt to present " + describe(vc.get()) + " from a view controller that is not shared");
      return;
    }
    if (!vc) {
      ViewController::warn("Attempt to present nothing on " + describe(self.get()));
      return;
    }
    if (vc == self || vc->presenting_.lock() || vc->parent() || vc->isBeingPresented()) {
      ViewController::warn("Application tried to present modally a view controller " + describe(vc.get()) +
                           " that is already presented or active");
      return;
    }
    auto style = vc->effectivePresentationStyle();
    // The remaining checks look at this presenter, not at the source. Two children of one
    // container that both resolve to its root therefore can't present at the same time.
    auto presenter = contextFor(self, style);
    if (auto existing = presenter->presented_) {
      ViewController::warn("Attempt to present " + describe(vc.get()) + " on " + describe(presenter.get()) +
                           " which is already presenting " + describe(existing.get()));
      return;
    }
    if (presenter->isInTransition() || presenter->isBeingPresented() || presenter->isBeingDismissed()) {
      ViewController::warn("Attempt to present " + describe(vc.get()) + " on " + describe(presenter.get()) +
                           " while a presentation is in progress");
      return;
    }

    ViewPtr container;
    if (auto window = presenter->viewWindow()) {
      container = window;
    } else {
      // A presenter outside any window: the presented view goes into a container of its own.
      container = View::create(World::exists() ? Screen::main().bounds()
                                               : Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight});
      // No window holds this container, so vc keeps it until it is dismissed or the presentation
      // is undone.
      vc->detachedContainer_ = container;
    }

    // Linked before the view loads, so code run by the loading already finds its presenter, and
    // another present on the same presenter is refused.
    presenter->presented_ = vc;
    vc->presenting_ = presenter;
    vc->beingPresented_ = true;
    vc->loadViewIfNeeded();
    bool presenterVisible = presenter->appearState() == AppearState::Appeared;
    bool hidesPresenter = presentationHidesPresenter(style) && presenterVisible;
    // Kept for dismiss, which must give the return calls just to a presenter that was sent away
    // here.
    vc->presenterHidden_ = hidesPresenter;

    auto coordinator = TransitionCoordinator::begin({presenter, vc}, animated);
    if (hidesPresenter) presenter->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);

    auto delegate = vc->transitioningDelegate.lock();
    std::shared_ptr<AnimatedTransitioning> animator;
    // The delegate is asked only for animated transitions, and for an interaction only if it
    // supplied the animator; the built-in animator is never driven interactively.
    if (animated && delegate) animator = delegate->animationControllerForPresented(vc, presenter, self);
    std::shared_ptr<InteractiveTransitioning> interaction;
    if (animator && delegate) interaction = delegate->interactionControllerForPresentation(animator);
    if (!animator) animator = std::make_shared<DefaultModalAnimator>(true, vc->modalTransitionStyle);

    auto ctx = std::make_shared<TransitionContext>(
        container, presenter, vc, animated,
        [presenter, vc, hidesPresenter, animator, completion = std::move(completion)](TransitionContext&,
                                                                                       bool completed) {
          // Cleared before the end-of-appearance calls and completion, so code run from them sees
          // this presentation as over.
          vc->beingPresented_ = false;
          presenter->transition_.reset();
          if (completed) {
            // Full screen also takes the presenter's view out of the tree, but only if it is a
            // sibling of the presented view; one nested deeper stays. CurrentContext leaves it in
            // place.
            if (hidesPresenter && style_is_full_screen(vc)) {
              if (auto pv = presenter->viewIfLoaded()) {
                if (pv->superviewPtr() && pv->superviewPtr() == (vc->viewIfLoaded() ? vc->viewIfLoaded()->superviewPtr() : nullptr)) {
                  pv->removeFromSuperview();
                }
              }
            }
            if (hidesPresenter) presenter->endAppearanceTransition();
            vc->endAppearanceTransition();
            animator->animationEnded(true);
            if (completion) completion();
          } else {
            if (auto v = vc->viewIfLoaded()) v->removeFromSuperview();
            presenter->presented_.reset();
            vc->presenting_.reset();
            vc->detachedContainer_.reset();
            // Undoing turns both appearance transitions round and then ends them, so the begin
            // calls made at the start don't stay open. The caller's completion is not called.
            vc->beginAppearanceTransition(false, true);
            if (hidesPresenter) presenter->beginAppearanceTransition(true, true);
            vc->endAppearanceTransition();
            if (hidesPresenter) presenter->endAppearanceTransition();
            animator->animationEnded(false);
          }
          if (World::exists()) Application::shared().updateStatusBarFromControllers();
        });
    ctx->setFinalFrame(TransitionKey::To, presentedFrame(vc, presenter, container));
    // Must be set before the animation starts: an unanimated transition can complete inside
    // animateTransition, and setting this afterwards would leave a finished context behind.
    presenter->transition_ = ctx;
    coordinator->attach(ctx, animator->transitionDuration(ctx.get()));
    if (interaction) {
      interaction->startInteractiveTransition(ctx, animator);
    } else {
      animator->animateTransition(ctx);
    }
  }

  static bool style_is_full_screen(const ViewControllerPtr& vc) {
    return vc->effectivePresentationStyle() == ModalPresentationStyle::FullScreen;
  }

  // Takes the controllers presented above vc away at once (the topmost disappears).
  static void collapseAbove(const ViewControllerPtr& vc) {
    // With B presenting C and C presenting D, collapsing above B sends the disappearance calls to
    // D alone, then unlinks D and C in turn. C was covered, so it is removed silently.
    auto top = topPresentedViewController(vc);
    if (top == vc) return;
    top->beginAppearanceTransition(false, false);
    top->endAppearanceTransition();
    for (auto p = top; p && p != vc;) {
      // Locked before the links are cleared, because it is also the next step of the walk.
      auto presenter = p->presenting_.lock();
      if (auto v = p->viewIfLoaded()) v->removeFromSuperview();
      p->presenting_.reset();
      p->detachedContainer_.reset();
      if (presenter) presenter->presented_.reset();
      p = presenter;
    }
  }

  // Works from either end. With A presenting B and B presenting C, a dismiss on B or C takes C
  // away; on A it removes C at once and then dismisses B with the requested animation.
  static void dismiss(ViewController& source, bool animated, std::function<void()> completion) {
    auto self = source.shared();
    ViewControllerPtr presenter;
    if (auto presented = source.presentedViewController()) {
      presenter = presented->presenting_.lock();  // the one that presents for this controller
    } else {
      presenter = source.presentingViewController();
    }
    // Nothing to dismiss counts as done, so completion is called, unlike in the refusal below.
    if (!presenter || !presenter->presented_) {
      if (completion) completion();
      return;
    }
    auto vc = presenter->presented_;
    if (presenter->isInTransition() || vc->isInTransition() || vc->isBeingPresented() || vc->isBeingDismissed()) {
      ViewController::warn("Attempt to dismiss from " + describe(presenter.get()) +
                           " while a presentation or dismiss is in progress");
      return;
    }
    collapseAbove(vc);

    auto vcView = vc->view();
    // Prefers the place where the view really is, then the container made for a windowless
    // presenter, then the window.
    ViewPtr container = vcView->superview();
    if (!container) container = vc->detachedContainer_;
    if (!container) container = presenter->viewWindow();
    bool presenterReturns = vc->presenterHidden_;
    vc->beingDismissed_ = true;
    auto coordinator = TransitionCoordinator::begin({presenter, vc}, animated);
    vc->beginAppearanceTransition(false, animated);
    bool insertedPresenterView = false;
    if (presenterReturns) {
      auto pv = presenter->view();
      // A full screen presentation may have removed this view. It goes back below the leaving one,
      // to be uncovered as that moves away, and the flag lets an undone dismissal take out just
      // what was inserted here.
      if (!pv->superviewPtr() && container) {
        container->insertSubviewBelow(pv, vcView);
        insertedPresenterView = true;
      }
      presenter->beginAppearanceTransition(true, animated);
    }

    auto delegate = vc->transitioningDelegate.lock();
    std::shared_ptr<AnimatedTransitioning> animator;
    if (animated && delegate) animator = delegate->animationControllerForDismissed(vc);
    std::shared_ptr<InteractiveTransitioning> interaction;
    if (animator && delegate) interaction = delegate->interactionControllerForDismissal(animator);
    if (!animator) animator = std::make_shared<DefaultModalAnimator>(false, vc->modalTransitionStyle);

    // The roles are swapped against present: vc is the one leaving (From) and the presenter the
    // one arriving (To).
    auto ctx = std::make_shared<TransitionContext>(
        container, vc, presenter, animated,
        [presenter, vc, presenterReturns, insertedPresenterView, animator,
         completion = std::move(completion)](TransitionContext&, bool completed) {
          vc->beingDismissed_ = false;
          presenter->transition_.reset();
          if (completed) {
            if (auto v = vc->viewIfLoaded()) v->removeFromSuperview();
            presenter->presented_.reset();
            vc->presenting_.reset();
            vc->detachedContainer_.reset();
            vc->presenterHidden_ = false;
            vc->endAppearanceTransition();
            if (presenterReturns) presenter->endAppearanceTransition();
            animator->animationEnded(true);
            if (completion) completion();
          } else {
            // Undone in the same order as any transition: the one leaving first.
            if (presenterReturns) presenter->beginAppearanceTransition(false, true);
            // The links and presenterHidden_ are left untouched on this path, so vc is still
            // presented and a later dismiss starts from the same state.
            vc->beginAppearanceTransition(true, true);
            if (presenterReturns) {
              presenter->endAppearanceTransition();
              if (insertedPresenterView) {
                if (auto pv = presenter->viewIfLoaded()) pv->removeFromSuperview();
              }
            }
            vc->endAppearanceTransition();
            animator->animationEnded(false);
          }
          if (World::exists()) Application::shared().updateStatusBarFromControllers();
        });
    if (auto pv = presenter->viewIfLoaded()) ctx->setFinalFrame(TransitionKey::To, pv->frame());
    // One container height lower, for animators that ask the context; the built-in one works out
    // the same offset from the view's current frame.
    ctx->setFinalFrame(TransitionKey::From, vcView->frame().offsetBy(0, container ? container->bounds().height() : 0));
    presenter->transition_ = ctx;
    coordinator->attach(ctx, animator->transitionDuration(ctx.get()));
    if (interaction) {
      interaction->startInteractiveTransition(ctx, animator);
    } else {
      animator->animateTransition(ctx);
    }
  }
};

void ViewController::present(const ViewControllerPtr& vc, bool animated, std::function<void()> completion) {
  PresentationRunner::present(*this, vc, animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  PresentationRunner::dismiss(*this, animated, std::move(completion));
}

}  // namespace melvo::platform
