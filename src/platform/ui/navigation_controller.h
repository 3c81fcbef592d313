#pragma once
// The navigation controller: a stack of controllers, the top one's view shown under a
// navigation bar, with pushes and pops that run the appearance callbacks in the platform's
// order (A.willDisappear, B.willAppear, A.didDisappear, B.didAppear, then the delegate's
// didShow), custom animation and interaction controllers from its delegate, and the
// interactive pop gesture (a pan from the left edge).
//
// Popped controllers are released: the stack is the only strong owner besides the caller.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/transition.h"
#include "platform/ui/view_controller.h"

namespace melvo::platform {

class NavigationController;
class PanGestureRecognizer;
class GestureRecognizer;
class GestureRecognizerDelegate;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShow(NavigationController& nav, const ViewControllerPtr& vc, bool animated) {
    (void)nav, (void)vc, (void)animated;
  }
  virtual void didShow(NavigationController& nav, const ViewControllerPtr& vc, bool animated) {
    (void)nav, (void)vc, (void)animated;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerFor(NavigationController& nav,
                                                                        NavigationOperation operation,
                                                                        const ViewControllerPtr& from,
                                                                        const ViewControllerPtr& to) {
    (void)nav, (void)operation, (void)from, (void)to;
    return nullptr;
  }
  virtual std::shared_ptr<InteractiveTransitioning> interactionControllerFor(
      NavigationController& nav, const std::shared_ptr<AnimatedTransitioning>& animator) {
    (void)nav, (void)animator;
    return nullptr;
  }
};

class NavigationController : public ViewController {
 public:
  // The bar comes from the factory (nothing: a plain NavigationBar).
  explicit NavigationController(NavigationBarFactory barFactory = nullptr);
  static std::shared_ptr<NavigationController> create(const ViewControllerPtr& root,
                                                      NavigationBarFactory barFactory = nullptr);
  const char* className() const override { return "NavigationController"; }

  const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
  ViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The controller presented over the top one (the topmost presented), else the top one.
  ViewControllerPtr visibleViewController() const;

  // Refused with a warning when vc is null or already in a container or stack. A push while
  // another transition runs first completes the running one.
  virtual void push(const ViewControllerPtr& vc, bool animated);
  // The popped controller; nothing when only the root is left.
  virtual ViewControllerPtr pop(bool animated);
  // Escape goes back as the top screen's back button does (NavigationBar::pressBack), when
  // there is a screen to go back to.
  bool performEscape() override;
  // Pops down to vc (which must be in the stack); the popped controllers, bottom first.
  virtual std::vector<ViewControllerPtr> popTo(const ViewControllerPtr& vc, bool animated);
  virtual std::vector<ViewControllerPtr> popToRoot(bool animated);
  // Null entries and duplicates are dropped.
  virtual void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated);

  NavigationBar& navigationBar();
  const NavigationBarPtr& navigationBarPtr();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false) { (void)animated, toolbarHidden_ = hidden; }

  std::weak_ptr<NavigationControllerDelegate> delegate;

  // The pan from the left edge that pops the top controller. Enabled by default; its
  // delegate (weak) may refuse to begin. It begins only with more than one controller.
  PanGestureRecognizer& interactivePopGestureRecognizer();
  // Progress past which a released pop finishes (else it is cancelled), and the horizontal
  // speed (points per second) that finishes it whatever the progress.
  static constexpr double kPopFinishProgress = 0.5;
  static constexpr double kPopFinishVelocity = 500;

  // The running push or pop (nothing between transitions).
  bool isTransitioning() const { return !navTransition_.expired(); }
  NavigationOperation currentOperation() const;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // As on the platform: while the bar shows, the style follows the bar (a black bar gives light
  // content) and the controller answers itself; with the bar hidden the top controller decides.
  // Visibility always follows the top controller.
  StatusBarStyle preferredStatusBarStyle() const override;
  ViewControllerPtr childViewControllerForStatusBarStyle() const override {
    return barHidden_ ? topViewController() : nullptr;
  }
  ViewControllerPtr childViewControllerForStatusBarHidden() const override { return topViewController(); }
  unsigned supportedInterfaceOrientations() const override;

  // Lays the bar and the top controller's view out in the container.
  void layoutContent();
  // How long the bar takes to hide or show when animated.
  static constexpr double kHideShowBarDuration = 0.2;

 protected:
  // Only the top controller appears and disappears with the navigation controller.
  std::vector<ViewControllerPtr> childrenForAppearanceForwarding() const override;
  void rootViewDidMoveToWindow() override;
  void layoutChildViews() override { layoutContent(); }

 private:
  struct Transition;
  void runTransition(const std::shared_ptr<Transition>& t, const std::shared_ptr<InteractiveTransitioning>& interaction);
  void finishTransition(Transition& t, bool completed);
  // Completes a running (not finger-driven) transition at once; false when a finger drives one.
  bool flushTransition();
  ViewControllerPtr popWith(bool animated, const std::shared_ptr<InteractiveTransitioning>& interaction);
  void syncBarItems();
  Rect contentFrame();
  void placeTopView();
  // Gives every controller of the stack the navigation bar's cover as its top bar inset (none
  // while the bar is hidden), so their scroll views start below it.
  void updateChildBarInsets();
  void handlePopPan(GestureRecognizer& recognizer);

  NavigationBarFactory barFactory_;
  NavigationBarPtr bar_;
  std::vector<ViewControllerPtr> stack_;
  bool barHidden_ = false;
  bool toolbarHidden_ = true;
  std::shared_ptr<PanGestureRecognizer> popGesture_;
  std::shared_ptr<PercentDrivenInteractiveTransition> popInteraction_;
  std::weak_ptr<Transition> navTransition_;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace melvo::platform
