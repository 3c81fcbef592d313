/*
 * Runs a controller's life around its root view: loading on first use, layout, safe area,
 * appearance, and the links to parent, children and presenter. The first call to view() leads
 * through loadView and setView to viewDidLoad. Layout then comes back from the root view, which
 * holds its controller weakly and calls runViewLayout in its own pass. Appearance moves through
 * begin and end calls that pass from a controller down to its children, while lookups such as the
 * navigation controller or next responder climb the parent and presenter links.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

struct ControllerWarnings {
  std::vector<std::string> list;
};

// With a World the list belongs to it, so another World starts with its own; without one, a single
// static list serves the whole process.
std::vector<std::string>& warningList() {
  if (World::exists()) return World::current().service<ControllerWarnings>().list;
  static std::vector<std::string> noWorld;
  return noWorld;
}

}  // namespace

// The root view the default loadView makes: its layout pass runs the controller's layout
// hooks around the container's own placement of child views.
class ControllerRootView : public View {
 public:
  ControllerRootView(const Rect& frame, std::weak_ptr<ViewController> controller)
      : View(frame), controller_(std::move(controller)) {}
  void layoutSubviews() override {
    if (auto controller = controller_.lock()) controller->runViewLayout();
  }
  void didMoveToWindow() override {
    // Also reached when the view leaves its window; the controller hears only of entering one.
    if (!windowPtr()) return;
    if (auto controller = controller_.lock()) controller->rootViewDidMoveToWindow();
  }

 private:
  std::weak_ptr<ViewController> controller_;
};

ViewController::ViewController() = default;
ViewController::~ViewController() {
  // The view may be held elsewhere and outlive the controller, so its delegate is cleared here.
  if (view_) view_->setViewDelegate({});
  for (auto& child : children_) {
    if (child) child->parent_.reset();
  }
}

ViewPtr ViewController::makeRootView(const Rect& frame) {
  auto view = std::make_shared<ControllerRootView>(frame, std::static_pointer_cast<ViewController>(shared()));
  view->setAutoresizingMask(kAutoresizingFlexibleSize);
  return view;
}

void ViewController::loadView() {
  Rect frame = World::exists() ? Screen::main().bounds()
                               : Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight};
  setView(makeRootView(frame));
}

// Only the first call loads. The controller is kept alive across loadView and viewDidLoad, since
// either may be overridden and drop the last outside reference.
ViewPtr ViewController::view() {
  if (view_) return view_;
  if (loadingView_) return nullptr;  // loadView asked for the view it is making
  auto keep = shared();
  loadingView_ = true;
  loadView();
  loadingView_ = false;
  // An overriding loadView may return without setting a view; the default root view then stands
  // in, so viewDidLoad has one to work with.
  if (!view_) {
    Rect frame = World::exists() ? Screen::main().bounds()
                                 : Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight};
    setView(makeRootView(frame));
  }
  // Runs after loadingView_ is cleared and view_ is set, so an override that calls view() gets the
  // view and does not load again.
  viewDidLoad();
  return view_;
}

void ViewController::setView(ViewPtr view) {
  if (view_ == view) return;
  if (view_) {
    // The replaced view may live on elsewhere, so it gives up both its link to this controller and
    // the insets added for it.
    view_->setViewDelegate({});
    view_->setAddedSafeAreaInsets({});
  }
  view_ = std::move(view);
  if (view_) view_->setViewDelegate(weak_from_this());
  applySafeAreaInsets();
}

void ViewController::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
  if (insets == additionalSafeArea_) return;
  additionalSafeArea_ = insets;
  applySafeAreaInsets();
}

void ViewController::setBarInsets(ViewController& child, const EdgeInsets& insets) {
  if (insets == child.barInsets_) return;
  child.barInsets_ = insets;
  child.applySafeAreaInsets();
}

void ViewController::applySafeAreaInsets() {
  // Insets set before the view loads are only stored; setView calls this again once there is a
  // view to take them.
  if (!view_) return;
  const EdgeInsets& a = additionalSafeArea_;
  const EdgeInsets& b = barInsets_;
  // The two sources add up edge by edge: a bar covering 44 at the top and an additional 10 give
  // 54.
  view_->setAddedSafeAreaInsets({a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right});
}

void ViewController::runViewLayout() {
  auto keep = shared();
  viewWillLayoutSubviews();
  layoutChildViews();
  viewDidLayoutSubviews();
}

void ViewController::layoutViewIfNeeded() {
  auto view = viewIfLoaded();
  if (!view) return;
  // This kind of root view calls the hooks itself through runViewLayout; calling them here too
  // would run them twice. Any other root view knows nothing of them, so they are run by hand
  // below.
  if (dynamic_cast<ControllerRootView*>(view.get())) {
    view->layoutIfNeeded();  // its layout pass runs the hooks
    return;
  }
  auto keep = shared();
  viewWillLayoutSubviews();
  layoutChildViews();
  view->layoutIfNeeded();
  viewDidLayoutSubviews();
}

void ViewController::setTitle(std::string title) {
  title_ = title;
  navigationItem_.setTitle(std::move(title));
}

// --- appearance ---

std::vector<ViewControllerPtr> ViewController::childrenForAppearanceForwarding() const {
  // Reads viewIfLoaded so that forwarding never loads a child's view. A child whose view is
  // unloaded or outside this view's tree is left out.
  std::vector<ViewControllerPtr> out;
  if (!view_) return out;
  for (auto& child : children_) {
    auto v = child ? child->viewIfLoaded() : nullptr;
    if (v && v->isDescendantOf(view_.get())) out.push_back(child);
  }
  return out;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  auto keep = shared();
  if (isAppearing) {
    // Repeated begins in the same direction stop here, but a reversal passes: Appeared,
    // begin(false) gives Disappearing, begin(true) gives Appearing, and the end gives Appeared
    // without viewDidDisappear.
    if (appearState_ == AppearState::Appearing || appearState_ == AppearState::Appeared) return;
    // Loading comes before the state changes, so viewDidLoad still sees the controller as not
    // appearing and precedes viewWillAppear.
    loadViewIfNeeded();
    appearState_ = AppearState::Appearing;
    lastBeginAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearState_ == AppearState::Disappearing || appearState_ == AppearState::Disappeared) return;
    appearState_ = AppearState::Disappearing;
    // Kept for endAppearanceTransition, which takes no argument and passes this value to the
    // matching did callback.
    lastBeginAnimated_ = animated;
    viewWillDisappear(animated);
  }
  if (shouldAutomaticallyForwardAppearanceMethods()) {
    // The children are gathered after this controller's own callback, so a child whose view it has
    // just added is included.
    for (auto& child : childrenForAppearanceForwarding()) child->beginAppearanceTransition(isAppearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  auto keep = shared();
  if (appearState_ == AppearState::Appearing) {
    // The state settles before the callback, so isVisible() is already true inside viewDidAppear
    // and a second end call does nothing.
    appearState_ = AppearState::Appeared;
    viewDidAppear(lastBeginAnimated_);
  } else if (appearState_ == AppearState::Disappearing) {
    appearState_ = AppearState::Disappeared;
    viewDidDisappear(lastBeginAnimated_);
  } else {
    // With no transition open, the children are not told either.
    return;
  }
  if (shouldAutomaticallyForwardAppearanceMethods()) {
    for (auto& child : childrenForAppearanceForwarding()) child->endAppearanceTransition();
  }
}

// --- children ---

void ViewController::addChild(const ViewControllerPtr& child) {
  if (!child) return;
  if (child.get() == this) {
    warn("A view controller cannot be its own child: " + std::string(className()));
    return;
  }
  // Making an ancestor a child would close a loop of parents, and walks up the chain such as this
  // one would not end.
  for (auto p = parent(); p; p = p->parent()) {
    if (p == child) {
      warn("A view controller cannot be added as a child of its own descendant");
      return;
    }
  }
  // Adding a present child again changes nothing: no duplicate entry and no callback.
  if (child->parent().get() == this) return;
  // Called while the old parent is still in place, so parent() answers the old one inside it. The
  // matching didMoveToParent is not called here; it is left to the caller.
  child->willMoveToParent(this);
  if (auto old = child->parent()) {
    auto& list = old->children_;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
  }
  children_.push_back(child);
  child->parent_ = std::static_pointer_cast<ViewController>(weak_from_this().lock());
}

void ViewController::removeFromParent() {
  auto p = parent();
  if (!p) return;
  // The parent's list may hold the last strong reference; without this one, the erase could
  // destroy the controller before the steps below.
  auto keep = shared();
  auto& list = p->children_;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const ViewControllerPtr& c) { return c.get() == this; }),
             list.end());
  parent_.reset();
  setBarInsets(*this, {});  // the bars of the container it left cover it no more
  didMoveToParent(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto p = parent(); p; p = p->parent()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto p = parent(); p; p = p->parent()) {
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(p)) return tabs;
  }
  // A controller presented over a tab's content answers the tab bar controller below it.
  for (auto presenter = presentingViewController(); presenter; presenter = presenter->presentingViewController()) {
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(presenter)) return tabs;
    // The presenter may itself sit inside a tab, so its own ancestors are searched before going on
    // to the next presenter.
    if (auto tabs = presenter->tabBarController()) return tabs;
  }
  return nullptr;
}

ViewControllerPtr ViewController::presentedViewController() const {
  // Its own presentation wins over an ancestor's; after that the nearest ancestor presenting
  // something answers.
  if (presented_) return presented_;
  for (auto p = parent(); p; p = p->parent()) {
    if (p->presented_) return p->presented_;
  }
  return nullptr;
}

ViewControllerPtr ViewController::presentingViewController() const {
  for (const ViewController* vc = this; vc;) {
    if (auto presenter = vc->presenting_.lock()) return presenter;
    auto p = vc->parent();
    vc = p.get();
    if (!p) break;
  }
  return nullptr;
}

ModalPresentationStyle ViewController::effectivePresentationStyle() const {
  if (modalPresentationStyle == ModalPresentationStyle::Automatic ||
      modalPresentationStyle == ModalPresentationStyle::None) {
    return ModalPresentationStyle::PageSheet;
  }
  return modalPresentationStyle;
}

// --- status bar ---

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  // Counted even without a World, when there is no status bar to update.
  ++statusBarUpdates_;
  if (World::exists()) Application::shared().updateStatusBarFromControllers();
}

// --- responder ---

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // A root view placed in another view continues the chain there; the presenter and then the
  // parent serve only when it has no superview.
  if (view_) {
    if (auto super = view_->superview()) return super;
  }
  if (auto presenter = presenting_.lock()) return presenter;
  return parent();
}

bool ViewController::performEscape() {
  auto keep = shared();
  if (accessibilityPerformEscape()) return true;
  // presentingViewController() also answers for a presented ancestor, so the parent check keeps a
  // contained child from dismissing its whole container. Returning false leaves the escape
  // unhandled here.
  if (parent() || !presentingViewController() || modalInPresentation) return false;
  dismiss(true);
  return true;
}

std::shared_ptr<Window> ViewController::viewWindow() const { return view_ ? view_->window() : nullptr; }

// --- warnings ---

const std::vector<std::string>& ViewController::warnings() { return warningList(); }
void ViewController::clearWarnings() { warningList().clear(); }
void ViewController::warn(std::string message) { warningList().push_back(std::move(message)); }

ViewControllerPtr viewControllerOf(const View* view) {
  // Starts at the view itself, so a controller's root view answers that controller, and with
  // nested controllers the innermost one is found. A null view gives nullptr.
  for (const View* v = view; v; v = v->superviewPtr()) {
    if (auto controller = std::dynamic_pointer_cast<ViewController>(v->viewDelegate())) return controller;
  }
  return nullptr;
}

std::shared_ptr<TransitionCoordinator> ViewController::transitionCoordinator() const {
  return TransitionCoordinator::find(this);
}

}  // namespace melvo::platform
