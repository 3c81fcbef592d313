#pragma once
// The view controller: owns a root view loaded lazily, gets the appearance callbacks in the
// platform's order, holds child controllers, and presents and dismisses other controllers
// modally with optional custom transitions.
//
// Controllers are shared: create them with std::make_shared<T>(...) (or ViewController::
// create()). A parent holds its children strongly and a child its parent weakly; a presenting
// controller holds the presented one strongly, which knows its presenter weakly.
//
// Appearance callbacks: each controller runs a small state machine (disappeared, appearing,
// appeared, disappearing). beginAppearanceTransition(true) calls viewWillAppear only when
// the controller is not already appearing or appeared; endAppearanceTransition calls
// viewDidAppear or viewDidDisappear matching the last begin. So a cancelled dismissal gives
// willDisappear, then willAppear and didAppear, and never didDisappear. The order of a
// transition between A and B is A.willDisappear, B.willAppear, A.didDisappear, B.didAppear.
// A controller forwards its appearance to its children (containers choose which).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/responder.h"
#include "platform/ui/transition.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class NavigationController;
class TabBarController;
class Window;

enum class ModalPresentationStyle {
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
  Popover = 7,
  None = -1,
  Automatic = -2,
};

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };
enum class StatusBarAnimation { None, Fade, Slide };

enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };
enum InterfaceOrientationMask : unsigned {
  kInterfaceOrientationMaskPortrait = 1u << 1,
  kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
  kInterfaceOrientationMaskLandscapeRight = 1u << 3,
  kInterfaceOrientationMaskLandscapeLeft = 1u << 4,
  kInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
  kInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
  kInterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

// Edges under bars that a controller's view extends to.
enum RectEdge : unsigned {
  kRectEdgeNone = 0,
  kRectEdgeTop = 1u << 0,
  kRectEdgeLeft = 1u << 1,
  kRectEdgeBottom = 1u << 2,
  kRectEdgeRight = 1u << 3,
  kRectEdgeAll = 0xFu,
};

class ViewController : public Responder {
 public:
  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  static ViewControllerPtr create() { return std::make_shared<ViewController>(); }
  // This controller as a shared pointer (nullptr while being constructed).
  ViewControllerPtr shared() { return std::static_pointer_cast<ViewController>(weak_from_this().lock()); }
  std::shared_ptr<const ViewController> shared() const {
    return std::static_pointer_cast<const ViewController>(weak_from_this().lock());
  }
  // The platform class name (used in warnings and descriptions).
  virtual const char* className() const { return "ViewController"; }

  // --- the view ---
  // Loads the view when needed (loadView, then viewDidLoad, once).
  ViewPtr view();
  ViewPtr viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { (void)view(); }
  // Replaces the root view (nothing unloads it: viewDidLoad is not called again).
  void setView(ViewPtr view);
  // Creates the root view; the default makes a plain view the size of the screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  // Around the root view's layout pass (see layoutViewIfNeeded).
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Runs the root view's layout pass between viewWillLayoutSubviews and
  // viewDidLayoutSubviews. Containers call it when they place a child's view; the root view
  // made by the default loadView calls it from its own layout pass.
  void layoutViewIfNeeded();

  std::string title() const { return title_; }
  // Also the navigation item's title.
  void setTitle(std::string title);

  // --- appearance ---
  AppearState appearState() const { return appearState_; }
  bool isVisible() const { return appearState_ == AppearState::Appeared; }
  // Containers with their own rules (navigation, tabs) answer false and forward by hand.
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParent() const { return movingToParent_; }
  bool isMovingFromParent() const { return movingFromParent_; }
  // Used by containers while they move a child in or out.
  void setMovingToParent(bool moving) { movingToParent_ = moving; }
  void setMovingFromParent(bool moving) { movingFromParent_ = moving; }

  // --- children ---
  ViewControllerPtr parent() const { return parent_.lock(); }
  const std::vector<ViewControllerPtr>& children() const { return children_; }
  // Calls child->willMoveToParent(this) and takes it from its old parent. Adding the
  // controller itself or one of its ancestors is refused (a warning is recorded).
  void addChild(const ViewControllerPtr& child);
  // Calls didMoveToParent(nullptr) after leaving the parent.
  void removeFromParent();
  virtual void willMoveToParent(ViewController* parent) { (void)parent; }
  virtual void didMoveToParent(ViewController* parent) { (void)parent; }

  // --- navigation ---
  NavigationItem& navigationItem() { return navigationItem_; }
  const NavigationItem& navigationItem() const { return navigationItem_; }
  // The nearest navigation controller among the ancestors (a navigation controller's own
  // answer is the one that contains it, as on the platform).
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;
  bool hidesBottomBarWhenPushed = false;
  unsigned edgesForExtendedLayout = kRectEdgeAll;
  bool extendedLayoutIncludesOpaqueBars = false;
  bool automaticallyAdjustsScrollViewInsets = true;
  // Insets added to the safe area of the controller's view, on top of its containers' bars.
  EdgeInsets additionalSafeAreaInsets() const { return additionalSafeArea_; }
  void setAdditionalSafeAreaInsets(const EdgeInsets& insets);
  bool definesPresentationContext = false;
  bool providesPresentationContextTransitionStyle = false;
  bool modalInPresentation = false;
  Size preferredContentSize;

  // --- presentation ---
  // Presents vc over this controller's presentation context. Refused, with a recorded
  // warning and without calling the completion, when vc is null, already presented or in a
  // container, when the presenter already presents a controller, or while a transition of
  // the presenter runs. Without animation everything (callbacks, completion) happens before
  // present returns.
  virtual void present(const ViewControllerPtr& vc, bool animated, std::function<void()> completion = nullptr);
  // Dismisses the controller this one presents, or, when it presents none, the one that
  // presents this controller. Controllers presented above the dismissed one go with it. The
  // completion runs when the dismissal completes (at once when there is nothing to dismiss);
  // it does not run when an interactive dismissal is cancelled.
  virtual void dismiss(bool animated, std::function<void()> completion = nullptr);
  // The escape action (a keyboard's Escape, the platform's escape gesture) on the controller
  // presented on top: a controller that closes itself in a way of its own (its cancel button)
  // does so and answers true; false lets the kit dismiss it as a swipe down does (unless
  // modalInPresentation).
  virtual bool accessibilityPerformEscape() { return false; }
  // Escape on the responder chain (responder.h): accessibilityPerformEscape first; else a
  // controller that was itself presented is dismissed as a swipe down dismisses it (unless
  // modalInPresentation). Kinds with a road of their own (a navigation stack goes back, an
  // alert takes its cancel action) override it.
  bool performEscape() override;
  // The controller this one presents, or one of its ancestors presents (as on the platform:
  // a child of a navigation controller answers what the navigation controller presents).
  ViewControllerPtr presentedViewController() const;
  // The controller that presents this one, or the one that presents an ancestor.
  ViewControllerPtr presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::Automatic;
  ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::CoverVertical;
  // Held weakly.
  std::weak_ptr<TransitioningDelegate> transitioningDelegate;
  // The style in force (Automatic answers PageSheet, as on current systems).
  ModalPresentationStyle effectivePresentationStyle() const;
  // True while a presentation or dismissal that involves this controller runs.
  bool isInTransition() const { return !transition_.expired(); }
  // The coordinator of the present, dismiss, push or pop that involves this controller (or
  // one of its ancestors) while it runs; nothing between transitions.
  std::shared_ptr<TransitionCoordinator> transitionCoordinator() const;
  // A presentation that does not cover the screen (a sheet) takes over the status bar only
  // when the presented controller sets this.
  bool modalPresentationCapturesStatusBarAppearance = false;

  // --- status bar and orientation ---
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual StatusBarAnimation preferredStatusBarUpdateAnimation() const { return StatusBarAnimation::Fade; }
  // Containers pass the status bar questions to a child (nothing: answer themselves).
  virtual ViewControllerPtr childViewControllerForStatusBarStyle() const { return nullptr; }
  virtual ViewControllerPtr childViewControllerForStatusBarHidden() const { return nullptr; }
  // Asks the system to read the status bar values again: counted, and the Application's
  // status bar follows the window's controller that decides it.
  void setNeedsStatusBarAppearanceUpdate();
  int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }
  virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskPortrait; }
  virtual bool shouldAutorotate() const { return true; }
  virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return InterfaceOrientation::Portrait;
  }

  // --- responder ---
  // The root view's superview, else the presenting controller, else the parent.
  std::shared_ptr<Responder> nextResponder() const override;
  Window* responderWindow() const override { return view_ ? view_->windowPtr() : nullptr; }

  // --- for the window and containers ---
  // The window this controller's view is in (nothing when not loaded or not in one).
  std::shared_ptr<Window> viewWindow() const;

  // Warnings the view controllers recorded (refused presentations, misuse), per World.
  static const std::vector<std::string>& warnings();
  static void clearWarnings();
  static void warn(std::string message);

 protected:
  // Containers forward appearance to these children (the default: every child whose view is
  // in this controller's view).
  virtual std::vector<ViewControllerPtr> childrenForAppearanceForwarding() const;
  // Places the children's views; called from the root view's layout pass between
  // viewWillLayoutSubviews and viewDidLayoutSubviews (containers override it).
  virtual void layoutChildViews() {}
  // The root view made by the default loadView entered a window (nothing by default). A
  // container whose bars follow the window's safe area lays them out again here: while its
  // view was out of a window (another tab showed) a layout counted no safe area.
  virtual void rootViewDidMoveToWindow() {}
  // Makes the root view the default loadView makes (it calls the layout hooks).
  ViewPtr makeRootView(const Rect& frame);
  // Containers: the part of a child's view their bars cover (a navigation bar's height at the
  // top, a tab bar's at the bottom), added to the child's safe area.
  static void setBarInsets(ViewController& child, const EdgeInsets& insets);

 private:
  friend struct PresentationRunner;
  friend class NavigationController;
  friend class ControllerRootView;
  void runViewLayout();

  void applySafeAreaInsets();

  ViewPtr view_;
  bool loadingView_ = false;
  EdgeInsets additionalSafeArea_;
  EdgeInsets barInsets_;
  std::string title_;
  NavigationItem navigationItem_;
  std::weak_ptr<ViewController> parent_;
  std::vector<ViewControllerPtr> children_;
  AppearState appearState_ = AppearState::Disappeared;
  bool lastBeginAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  ViewControllerPtr presented_;
  std::weak_ptr<ViewController> presenting_;
  // The presentation or dismissal running on this presenter (the context is kept alive by
  // whoever runs its animation).
  std::weak_ptr<TransitionContext> transition_;
  ViewPtr detachedContainer_;  // presented controllers whose presenter is in no window
  bool presenterHidden_ = false;  // the presentation made the presenter disappear
  int statusBarUpdates_ = 0;
};

// Walks up from a controller's view to find the controller whose root view it is part of
// (nothing when none).
ViewControllerPtr viewControllerOf(const View* view);

}  // namespace melvo::platform
