/*
 * Keeps a list of child controllers and the index of the selected one, whose view lies beneath the
 * tab bar and fills the container. Taps and selection from code meet in select; the container
 * forwards its own appearance changes to the selected child alone. Views and the bar are placed
 * only once the container's view is loaded, while the list and the index work without it.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/runtime/world.h"
#include "platform/ui/screen.h"

namespace melvo::platform {

TabBarController::TabBarController() = default;

TabBar& TabBarController::tabBar() {
  if (!bar_) bar_ = std::make_shared<TabBar>();
  return *bar_;
}

void TabBarController::loadView() {
  auto root = makeRootView(World::exists() ? Screen::main().bounds()
                                           : Rect{0, 0, Screen::kDefaultWidth, Screen::kDefaultHeight});
  // The root is set first because layoutChildViews finds it through viewIfLoaded and returns
  // without it.
  setView(root);
  root->addSubview(std::static_pointer_cast<View>(tabBar().shared()));
  if (auto selected = selectedViewController()) {
    auto v = selected->view();
    root->insertSubview(v, 0);
  }
  layoutChildViews();
}

void TabBarController::layoutChildViews() {
  auto root = viewIfLoaded();
  if (!root) return;
  Rect b = root->bounds();
  CGFloat bottom = root->safeAreaInsets().bottom;
  // The bar grows over the bottom safe area: in a root 800 high with a bottom inset of 34 it is 83
  // high and starts at 717, while the tabs' views get only the 49 as extra inset, or 0 when the
  // bar is hidden.
  CGFloat height = TabBar::kDefaultHeight + bottom;
  tabBar().setFrame({0, b.height() - height, b.width(), height});
  // The tabs' views fill the controller's: the bar's height is added to their safe area.
  const EdgeInsets cover{0, 0, tabBar().isHidden() ? 0 : TabBar::kDefaultHeight, 0};
  // A copy, so that the loop holds if a call changes tabs_. Every tab gets the inset, not just the
  // selected one.
  auto tabs = tabs_;
  for (auto& vc : tabs) setBarInsets(*vc, cover);
  if (auto selected = selectedViewController()) {
    if (auto v = selected->viewIfLoaded(); v && v->superviewPtr() == root.get()) v->setFrame(b);
  }
  root->bringSubviewToFront(std::static_pointer_cast<View>(tabBar().shared()));
}

void TabBarController::rootViewDidMoveToWindow() {
  if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

std::vector<ViewControllerPtr> TabBarController::childrenForAppearanceForwarding() const {
  if (auto selected = selectedViewController()) return {selected};
  return {};
}

ViewControllerPtr TabBarController::selectedViewController() const {
  if (selected_ < 0 || selected_ >= static_cast<long>(tabs_.size())) return nullptr;
  return tabs_[static_cast<size_t>(selected_)];
}

// Drops nulls, repeats and the container itself, then swaps the list between the begin and end of
// the appearance changes. Index 2 stays 2 with three or more new tabs and becomes 0 with two; an
// empty list gives -1. Controllers in both lists keep their parent and get no move calls.
void TabBarController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated) {
  (void)animated;
  std::vector<ViewControllerPtr> list;
  for (auto& vc : controllers) {
    if (!vc || vc.get() == this || std::find(list.begin(), list.end(), vc) != list.end()) continue;
    list.push_back(vc);
  }
  auto oldSelected = selectedViewController();
  bool visible = appearState() == AppearState::Appeared;
  long newIndex = list.empty() ? -1 : (selected_ >= 0 && selected_ < static_cast<long>(list.size()) ? selected_ : 0);
  auto newSelected = newIndex < 0 ? nullptr : list[static_cast<size_t>(newIndex)];
  if (oldSelected && oldSelected != newSelected && visible) oldSelected->beginAppearanceTransition(false, false);
  if (newSelected && oldSelected != newSelected && visible) newSelected->beginAppearanceTransition(true, false);
  for (auto& vc : tabs_) {
    if (std::find(list.begin(), list.end(), vc) == list.end()) {
      vc->willMoveToParent(nullptr);
      if (auto v = vc->viewIfLoaded()) v->removeFromSuperview();
      vc->removeFromParent();
    }
  }
  for (auto& vc : list) {
    if (vc->parent().get() != this) {
      addChild(vc);
      vc->didMoveToParent(this);
    }
  }
  tabs_ = std::move(list);
  selected_ = newIndex;
  if (auto root = viewIfLoaded(); root && newSelected) {
    auto v = newSelected->view();
    if (v->superviewPtr() != root.get()) root->insertSubview(v, 0);
    layoutChildViews();
  }
  if (oldSelected && oldSelected != newSelected && visible) oldSelected->endAppearanceTransition();
  if (newSelected && oldSelected != newSelected && visible) newSelected->endAppearanceTransition();
}

void TabBarController::select(long index) {
  if (index < 0 || index >= static_cast<long>(tabs_.size()) || index == selected_) return;
  // Appearance callbacks may drop the last outside reference to this controller.
  auto keep = shared();
  auto oldVC = selectedViewController();
  auto newVC = tabs_[static_cast<size_t>(index)];
  bool visible = appearState() == AppearState::Appeared;
  if (visible && oldVC) oldVC->beginAppearanceTransition(false, false);
  if (visible) newVC->beginAppearanceTransition(true, false);
  selected_ = index;
  if (auto root = viewIfLoaded()) {
    if (oldVC) {
      if (auto v = oldVC->viewIfLoaded(); v && v->superviewPtr() == root.get()) v->removeFromSuperview();
    }
    // Loads the new tab's view if need be; index 0 puts it under the bar.
    root->insertSubview(newVC->view(), 0);
    layoutChildViews();
  }
  if (visible && oldVC) oldVC->endAppearanceTransition();
  if (visible) newVC->endAppearanceTransition();
}

void TabBarController::setSelectedIndex(long index) { select(index); }

void TabBarController::setSelectedViewController(const ViewControllerPtr& vc) {
  auto it = std::find(tabs_.begin(), tabs_.end(), vc);
  if (it != tabs_.end()) select(static_cast<long>(it - tabs_.begin()));
}

// The delegate is told of a tap on the current tab too, though select then changes nothing; a
// refusal or a bad index returns false.
bool TabBarController::tapTab(long index) {
  if (index < 0 || index >= static_cast<long>(tabs_.size())) return false;
  auto vc = tabs_[static_cast<size_t>(index)];
  auto d = delegate.lock();
  if (d && !d->shouldSelect(*this, vc)) return false;
  select(index);
  if (d) d->didSelect(*this, vc);
  return true;
}

}  // namespace melvo::platform
