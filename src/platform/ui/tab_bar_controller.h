#pragma once
// The tab bar controller: a row of tabs at the bottom, one child controller shown at a time.
// Selecting a tab makes the old child disappear and the new one appear (old.willDisappear,
// new.willAppear, old.didDisappear, new.didAppear) while the container is visible.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace melvo::platform {

class TabBarController;

class TabBar : public View {
 public:
  static constexpr CGFloat kDefaultHeight = 49;
  explicit TabBar(const Rect& frame = Rect::zero()) : View(frame) { coversContentAsBar = true; }
  const char* className() const override { return "TabBar"; }
  // Unset: the style's bar colour, see-through or opaque.
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { setDrawn(barTint_, color); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { setDrawn(translucent_, translucent); }
  // Kept for the items a screen draws itself (the kit draws none).
  std::optional<Color> unselectedItemTintColor;

 private:
  std::optional<Color> barTint_;
  bool translucent_ = true;
};

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool shouldSelect(TabBarController& tabs, const ViewControllerPtr& vc) {
    (void)tabs, (void)vc;
    return true;
  }
  virtual void didSelect(TabBarController& tabs, const ViewControllerPtr& vc) { (void)tabs, (void)vc; }
};

class TabBarController : public ViewController {
 public:
  TabBarController();
  const char* className() const override { return "TabBarController"; }

  const std::vector<ViewControllerPtr>& viewControllers() const { return tabs_; }
  // Null entries are dropped; the selection stays on its index when it is still valid, else 0.
  void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated = false);
  // -1 when there are no tabs.
  long selectedIndex() const { return selected_; }
  // Out-of-range indexes are ignored. Code selection does not ask the delegate.
  void setSelectedIndex(long index);
  ViewControllerPtr selectedViewController() const;
  void setSelectedViewController(const ViewControllerPtr& vc);
  // Test driver: the user taps a tab (asks the delegate's shouldSelect, then didSelect).
  bool tapTab(long index);

  TabBar& tabBar();
  std::weak_ptr<TabBarControllerDelegate> delegate;

  void loadView() override;
  ViewControllerPtr childViewControllerForStatusBarStyle() const override { return selectedViewController(); }
  ViewControllerPtr childViewControllerForStatusBarHidden() const override { return selectedViewController(); }

 protected:
  std::vector<ViewControllerPtr> childrenForAppearanceForwarding() const override;
  void rootViewDidMoveToWindow() override;
  void layoutChildViews() override;

 private:
  void select(long index);
  std::vector<ViewControllerPtr> tabs_;
  long selected_ = -1;
  std::shared_ptr<TabBar> bar_;
};

}  // namespace melvo::platform
