/*
 * Builds the desktop host's screen around the SDK's controllers: a tab bar controller with five
 * tabs, buttons of its own on the bar, and the mini player above it. make() fetches the screens
 * and registers the delegate and the hide observer; loadView() then assembles the views and
 * viewDidLayoutSubviews() places them. Tab changes made here go through selectTab(), which
 * repaints the buttons and asks for a new layout. The delegate and the callbacks hold the layout
 * only weakly.
 */
#include "desktop_layout.h"

#include <algorithm>

#include "platform/text/font.h"
#include "platform/ui/control.h"

namespace melvo::desktop {

namespace pf = platform;

// The caller-tune home hides the host's tab bar while it is about to show, by this notification.
constexpr const char* kDesktopHideTabNotification = "com.dravolen.melvo.hideTab";

// The layout keeps this object in host_, so a strong pointer back would keep both alive for good.
class DesktopHostDelegate : public VekMelvoDelegate {
 public:
  explicit DesktopHostDelegate(std::weak_ptr<DesktopLayout> layout) : layout_(std::move(layout)) {}
  void dismissFromVekMelvo(const std::shared_ptr<pf::ViewController>& screen, bool) override {
    auto layout = layout_.lock();
    if (!layout || !screen) return;
    // Only the caller-tune home sits directly in a tab of the host's; the others leave by
    // popping their own navigation controller, which they have done already.
    if (layout->tabList_.size() > 4 && screen->parent() &&
        screen->parent()->navigationController() == layout->tabList_[4].screen) {
      layout->callerTunesLeft();
    }
  }
  // The desktop user has no carrier caller tune: nothing to answer, so the tab shows none.
  void getCurrentVekTuneData() override {}
  void deactivateVekTune(const std::string&, const std::string&) override {
    MelvoSDKDoorway::doorway().deactiveVekTuneResponse(false, "no caller tune on this desktop");
  }
  Value refreshSessionTokenDict() override { return Value::object(); }

 private:
  std::weak_ptr<DesktopLayout> layout_;
};

std::shared_ptr<DesktopLayout> DesktopLayout::make(bool dark) {
  auto& doorway = MelvoSDKDoorway::doorway();
  auto home = doorway.getHomeController();
  // Left before the delegate is set or the observer added, so a failed make() registers nothing.
  if (!home || !home->navigationController()) return nullptr;
  auto layout = std::make_shared<DesktopLayout>();
  layout->dark_ = dark;
  layout->host_ = std::make_shared<DesktopHostDelegate>(layout);
  doorway.setDelegate(layout->host_);

  // The caller-tune home comes without a navigation controller: the host embeds it as the child
  // of a screen of its own inside one, where it puts its back button and title.
  auto callerTunes = std::make_shared<pf::ViewController>();
  // Without this screen the tab still exists with an empty controller, so index 4 stays valid.
  if (auto tunes = doorway.getVekMelvoViewController(4)) {
    callerTunes->addChild(tunes);
    callerTunes->view()->addSubview(tunes->view());
    tunes->view()->setFrame(callerTunes->view()->bounds());
    tunes->view()->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    tunes->didMoveToParent(callerTunes.get());
  }
  // The order is a contract: screens and buttons take their index from it, and the delegate and
  // selectTab() both rely on the caller tunes being at 4.
  layout->tabList_ = {
      {"Home", home->navigationController()},
      {"Search", doorway.getVekMelvoNavigationViewController(1)},
      {"Channels", doorway.getVekMelvoNavigationViewController(2)},
      {"Library", doorway.getVekMelvoNavigationViewController(3)},
      {"VekTunes", pf::NavigationController::create(callerTunes)},
  };
  layout->tabs_ = std::make_shared<pf::TabBarController>();
  std::vector<pf::ViewControllerPtr> screens;
  for (const auto& tab : layout->tabList_) screens.push_back(tab.screen);
  layout->tabs_->setViewControllers(screens);
  layout->miniPlayer_ = doorway.getPlayerView();

  std::weak_ptr<DesktopLayout> weak = layout;
  const auto hide = [weak](const pf::Notification&) {
    if (auto self = weak.lock()) self->setTabBarHidden(true);
  };
  layout->observers_.push_back(
      pf::World::current().notifications().addObserver(kDesktopHideTabNotification, nullptr, hide));
  return layout;
}

void DesktopLayout::loadView() {
  pf::ViewController::loadView();
  auto root = view();
  addChild(tabs_);
  root->addSubview(tabs_->view());
  tabs_->view()->setFrame(root->bounds());
  tabs_->view()->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  tabs_->didMoveToParent(this);
  addTabButtons();
  // Added after the tab view so that it lies over it; with no player the layout pass skips it too.
  if (miniPlayer_) root->addSubview(miniPlayer_);
}

void DesktopLayout::viewDidLayoutSubviews() {
  auto root = view();
  tabs_->view()->setFrame(root->bounds());
  // The bar's frame is read just below, so the tab view has to finish its own layout for the new
  // size first.
  tabs_->view()->layoutIfNeeded();
  const pf::TabBar& bar = tabs_->tabBar();
  const pf::Rect barFrame = bar.frame();
  // Equal shares of the bar: five buttons on a width of 1000 get 200 each, the third starting at
  // 400. The floor of 1 keeps an empty list from dividing by zero.
  const pf::CGFloat width = barFrame.width() / static_cast<pf::CGFloat>(std::max<std::size_t>(1, buttons_.size()));
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame({width * static_cast<pf::CGFloat>(i), 0, width, pf::TabBar::kDefaultHeight});
  }
  if (miniPlayer_) {
    // On the tab bar; at the foot of the safe area while the bar is hidden.
    const pf::CGFloat foot = bar.isHidden() ? root->bounds().height() - root->safeAreaInsets().bottom : barFrame.minY();
    // The player keeps its own height and is placed upwards from the foot: with the foot at 750
    // and a height of 60, its top is at 690. The bar's y can serve as the root's because the tab
    // view fills the root.
    const pf::CGFloat height = miniPlayer_->frame().height();
    miniPlayer_->setFrame({0, foot - height, root->bounds().width(), height});
    root->bringSubviewToFront(miniPlayer_);
  }
}

// Meant to run once per layout, from loadView(): a second call would append another set of
// buttons. It needs the layout to be owned by a shared pointer, as make() arranges.
void DesktopLayout::addTabButtons() {
  pf::TabBar& bar = tabs_->tabBar();
  bar.barTintColor = dark_ ? pf::Color::fromInt(0x161616) : pf::Color::fromInt(0xF7F7F7);
  std::weak_ptr<DesktopLayout> weak = std::static_pointer_cast<DesktopLayout>(shared());
  for (std::size_t i = 0; i < tabList_.size(); ++i) {
    auto button = pf::Button::create();
    button->setTitle(tabList_[i].title);
    button->titleLabel()->setFont(pf::Font::systemFont(kTabButtonFontSize, pf::FontWeight::Semibold));
    button->addAction(
        [weak, i](pf::Control&) {
          // The index is captured by value, so a button keeps its own tab after the loop has moved
          // on.
          if (auto self = weak.lock()) self->selectTab(static_cast<long>(i));
        },
        pf::kControlEventTouchUpInside);
    bar.addSubview(button);
    buttons_.push_back(button);
  }
  paintTabButtons();
}

// Reads the selection from the tab controller and keeps no copy, so it has to be called after a
// change of tab, not before.
void DesktopLayout::paintTabButtons() {
  const long selected = tabs_->selectedIndex();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const auto& button = buttons_[i];
    const bool on = static_cast<long>(i) == selected;
    button->setTitleColor(on ? (dark_ ? pf::Color::whiteColor() : pf::Color::blackColor())
                             : pf::Color::grey(dark_ ? 0.62f : 0.42f));
  }
}

void DesktopLayout::selectTab(long index) {
  if (index < 0 || index >= static_cast<long>(tabList_.size())) return;
  // Remembers where to return to when the caller tunes close. Going from tab 3 to 4 stores 3;
  // tapping 4 again changes nothing, as otherwise 4 would be stored and closing would lead back to
  // the same tab.
  if (index == 4 && tabs_->selectedIndex() != 4) tabBeforeCallerTunes_ = tabs_->selectedIndex();
  tabs_->tapTab(index);
  paintTabButtons();
  // viewIfLoaded() keeps a selection made before the view exists from loading it early.
  if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

long DesktopLayout::selectedTab() const { return tabs_->selectedIndex(); }

void DesktopLayout::setTabBarHidden(bool hidden) {
  pf::TabBar& bar = tabs_->tabBar();
  if (bar.isHidden() == hidden) return;
  bar.setHidden(hidden);
  // Both views need a new pass: the tab view for its own content, the root because the mini
  // player's foot depends on whether the bar is hidden.
  tabs_->view()->setNeedsLayout();
  if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

void DesktopLayout::callerTunesLeft() {
  // The bar was hidden for the caller tunes; left so, the tab returned to would have no buttons to
  // switch with.
  setTabBarHidden(false);
  selectTab(tabBeforeCallerTunes_);
}

}  // namespace melvo::desktop
