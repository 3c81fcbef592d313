// The SDK's screens in a desktop host's window (include/melvo/host_window.h): the root screens in
// a tab bar, the mini player standing on it. The tab bar and its buttons are made of the view kit;
// everything inside a tab is the doorway's.
#include "melvo/host_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/text/font.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "sdk/melvo_sdk_doorway.h"

namespace melvo {

namespace pf = platform;

namespace {

// The caller-tune home hides the host's tab bar while it is about to show, by this notification.
constexpr const char* kHideTabNotification = "com.dravolen.melvo.hideTab";
constexpr double kTabButtonFontSize = 11;
constexpr long kCallerTunesTab = 4;

class HostWindowDelegate;

// The VekTunes tab's screen: the caller-tune home embedded once the tab first shows. Loading that
// home opens its socket (a TLS context reading the system's certificates) and builds its table:
// made with the window, it was half of the window's first turn, for a tab not on show.
class CallerTunesHolder : public pf::ViewController {
 public:
  explicit CallerTunesHolder(pf::ViewControllerPtr tunes) : tunes_(std::move(tunes)) {}
  const char* className() const override { return "CallerTunesHolder"; }
  void loadView() override {
    pf::ViewController::loadView();
    if (!tunes_) return;
    addChild(tunes_);
    view()->addSubview(tunes_->view());
    tunes_->view()->setFrame(view()->bounds());
    tunes_->view()->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    tunes_->didMoveToParent(this);
  }

 private:
  pf::ViewControllerPtr tunes_;
};

class HostWindowLayout : public pf::ViewController {
 public:
  static std::shared_ptr<HostWindowLayout> make(bool dark);
  const char* className() const override { return "HostWindowLayout"; }

  void selectTab(long index);
  long tabCount() const { return static_cast<long>(tabList_.size()); }
  // The tab on show, or the one being chosen (its screens appear before the bar counts it chosen).
  long shownTab() const { return choosing_ >= 0 ? choosing_ : tabs_->selectedIndex(); }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  // The status bar is the screen's on show (the SDK's screens choose it by theme).
  pf::ViewControllerPtr childViewControllerForStatusBarStyle() const override { return tabs_; }
  pf::ViewControllerPtr childViewControllerForStatusBarHidden() const override { return tabs_; }

 private:
  friend class HostWindowDelegate;
  struct Tab {
    std::string title;
    pf::ViewControllerPtr screen;  // what the tab bar holds (a navigation controller)
  };
  void addTabButtons();
  void paintTabButtons();
  // The caller-tune home asks the host to hide its tab bar while it shows; its back button (the
  // host's dismiss) brings the bar back on the tab before it.
  void setTabBarHidden(bool hidden);
  void callerTunesLeft();

  bool dark_ = false;
  std::vector<Tab> tabList_;
  std::shared_ptr<pf::TabBarController> tabs_;
  std::vector<std::shared_ptr<pf::Button>> buttons_;
  pf::ViewPtr miniPlayer_;
  long tabBeforeCallerTunes_ = 0;
  long choosing_ = -1;
  std::shared_ptr<HostWindowDelegate> host_;
  std::vector<pf::NotificationCenter::Token> observers_;
};

// The window's answers to the SDK's questions: no caller tune is known, and a screen that leaves
// (the caller-tune home's back button) takes the window back to the tab before it.
class HostWindowDelegate : public VekMelvoDelegate {
 public:
  explicit HostWindowDelegate(std::weak_ptr<HostWindowLayout> layout) : layout_(std::move(layout)) {}
  void dismissFromVekMelvo(const std::shared_ptr<pf::ViewController>& screen, bool) override {
    auto layout = layout_.lock();
    if (!layout || !screen) return;
    // Only the caller-tune home sits directly in a tab; the others leave by popping their own
    // navigation controller, which they have done already.
    if (layout->tabCount() > kCallerTunesTab && screen->parent() &&
        screen->parent()->navigationController() == layout->tabList_[kCallerTunesTab].screen) {
      layout->callerTunesLeft();
    }
  }
  void getCurrentVekTuneData() override {}
  void deactivateVekTune(const std::string&, const std::string&) override {
    MelvoSDKDoorway::doorway().deactiveVekTuneResponse(false, "no caller tune is known in this window");
  }
  Value refreshSessionTokenDict() override { return Value::object(); }

 private:
  std::weak_ptr<HostWindowLayout> layout_;
};

std::shared_ptr<HostWindowLayout> HostWindowLayout::make(bool dark) {
  auto& doorway = MelvoSDKDoorway::doorway();
  auto home = doorway.getHomeController();
  if (!home || !home->navigationController()) return nullptr;
  auto layout = std::make_shared<HostWindowLayout>();
  layout->dark_ = dark;
  layout->host_ = std::make_shared<HostWindowDelegate>(layout);
  doorway.setDelegate(layout->host_);

  // The caller-tune home comes without a navigation controller: it is embedded as the child of a
  // screen of the window's own inside one, where its back button and title go.
  auto callerTunes = std::make_shared<CallerTunesHolder>(doorway.getVekMelvoViewController(4));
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

  std::weak_ptr<HostWindowLayout> weak = layout;
  // Only the VekTunes tab brings the bar back (its home's back button): a caller-tune home shown
  // on another tab keeps the bar, or the bar would be gone from that tab for good.
  const auto hide = [weak](const pf::Notification&) {
    auto self = weak.lock();
    if (self && self->shownTab() == kCallerTunesTab) self->setTabBarHidden(true);
  };
  layout->observers_.push_back(pf::World::current().notifications().addObserver(kHideTabNotification, nullptr, hide));
  return layout;
}

void HostWindowLayout::loadView() {
  pf::ViewController::loadView();
  auto root = view();
  addChild(tabs_);
  root->addSubview(tabs_->view());
  tabs_->view()->setFrame(root->bounds());
  tabs_->view()->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  tabs_->didMoveToParent(this);
  addTabButtons();
  if (miniPlayer_) root->addSubview(miniPlayer_);
}

void HostWindowLayout::viewDidLayoutSubviews() {
  auto root = view();
  tabs_->view()->setFrame(root->bounds());
  tabs_->view()->layoutIfNeeded();
  const pf::TabBar& bar = tabs_->tabBar();
  const pf::Rect barFrame = bar.frame();
  const pf::CGFloat width = barFrame.width() / static_cast<pf::CGFloat>(std::max<std::size_t>(1, buttons_.size()));
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame({width * static_cast<pf::CGFloat>(i), 0, width, pf::TabBar::kDefaultHeight});
  }
  if (miniPlayer_) {
    // On the tab bar; at the foot of the safe area while the bar is hidden. Placed by its bounds
    // and centre, which a transform leaves alone: the bar lifts itself for a moment when a video
    // starts (a translation), and a frame set during the lift would keep it that far too low.
    const pf::CGFloat foot = bar.isHidden() ? root->bounds().height() - root->safeAreaInsets().bottom : barFrame.minY();
    const pf::CGFloat height = miniPlayer_->bounds().height();
    miniPlayer_->setUntransformedFrame({0, foot - height, root->bounds().width(), height});
    root->bringSubviewToFront(miniPlayer_);
  }
}

void HostWindowLayout::addTabButtons() {
  pf::TabBar& bar = tabs_->tabBar();
  bar.setBarTintColor(dark_ ? pf::Color::fromInt(0x161616) : pf::Color::fromInt(0xF7F7F7));
  std::weak_ptr<HostWindowLayout> weak = std::static_pointer_cast<HostWindowLayout>(shared());
  for (std::size_t i = 0; i < tabList_.size(); ++i) {
    auto button = pf::Button::create();
    button->setTitle(tabList_[i].title);
    button->titleLabel()->setFont(pf::Font::systemFont(kTabButtonFontSize, pf::FontWeight::Semibold));
    button->addAction(
        [weak, i](pf::Control&) {
          if (auto self = weak.lock()) self->selectTab(static_cast<long>(i));
        },
        pf::kControlEventTouchUpInside);
    bar.addSubview(button);
    buttons_.push_back(button);
  }
  paintTabButtons();
}

void HostWindowLayout::paintTabButtons() {
  const long selected = tabs_->selectedIndex();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const auto& button = buttons_[i];
    const bool on = static_cast<long>(i) == selected;
    button->setTitleColor(on ? (dark_ ? pf::Color::whiteColor() : pf::Color::blackColor())
                             : pf::Color::grey(dark_ ? 0.62f : 0.42f));
  }
}

void HostWindowLayout::selectTab(long index) {
  if (index < 0 || index >= tabCount()) return;
  if (index == kCallerTunesTab && tabs_->selectedIndex() != kCallerTunesTab) {
    tabBeforeCallerTunes_ = tabs_->selectedIndex();
  }
  choosing_ = index;
  tabs_->tapTab(index);
  choosing_ = -1;
  paintTabButtons();
  if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

void HostWindowLayout::setTabBarHidden(bool hidden) {
  pf::TabBar& bar = tabs_->tabBar();
  if (bar.isHidden() == hidden) return;
  bar.setHidden(hidden);
  tabs_->view()->setNeedsLayout();
  if (auto root = viewIfLoaded()) root->setNeedsLayout();
}

void HostWindowLayout::callerTunesLeft() {
  setTabBarHidden(false);
  selectTab(tabBeforeCallerTunes_);
}

// A host may let the World go before its window: calls on the window then change nothing. The
// window's screens are the main thread's: from another thread a call is refused too.
bool hostCallAllowed(const char* call) {
  if (!pf::World::exists()) {
    pf::logOnce(pf::LogLevel::Error, "sdk.host_window", std::string(call) + " called with no World in place: refused");
    return false;
  }
  if (!pf::World::current().mainLoop().isMainThread()) {
    pf::logOnce(pf::LogLevel::Error, "sdk.host_window",
                std::string(call) + " called from a thread other than the main thread: refused");
    return false;
  }
  return true;
}

}  // namespace

pf::MonotonicTime worldClockNow() {
  return pf::World::exists() ? pf::World::current().clock().monotonicTime() : pf::MonotonicTime();
}

void setScreenScale(float pixelsPerPoint) {
  // Before the World the scale went to a screen no World reads (the SDK then fetched its pictures
  // for 3 pixels a point without a word); from another thread it raced the main thread's drawing.
  if (!hostCallAllowed("setScreenScale")) return;
  // A scale the window can be drawn at: pictures made for +inf or 1e9 pixels a point would turn
  // their sizes into numbers no int holds.
  constexpr float kMostScale = float(pf::DrawingContext::kMaxPixelSide) / kHostWindowMaximumHeight;
  if (!std::isfinite(pixelsPerPoint) || !(pixelsPerPoint > 0) || pixelsPerPoint > kMostScale) {
    char said[160];
    std::snprintf(said, sizeof said,
                  "setScreenScale: %g is no display's pixels a point (a finite number above 0, at most %.1f): "
                  "refused, the scale stays as it was",
                  double(pixelsPerPoint), double(kMostScale));
    pf::logOnce(pf::LogLevel::Error, "sdk.host_window", said);
    return;
  }
  pf::Screen::main().setScale(pixelsPerPoint);
}

namespace {

// A size within the least and the most size of a host window.
pf::Size hostWindowSize(float width, float height) {
  const auto within = [](float value, float least, float most) {
    return value > 0 ? std::clamp(value, least, most) : least;  // not a number or not positive: the least
  };
  return {within(width, kHostWindowMinimumWidth, kHostWindowMaximumWidth),
          within(height, kHostWindowMinimumHeight, kHostWindowMaximumHeight)};
}

}  // namespace

std::shared_ptr<pf::Window> makeHostWindow(const HostWindowOptions& options) {
  auto layout = HostWindowLayout::make(MelvoSDKDoorway::doorway().isDarkMode());
  if (!layout) return nullptr;
  // The screens are one tree: a second window takes them from the first, which then shows its
  // tab bar over nothing. Said, as a host that made two did not know why one went black.
  const auto windows = pf::Application::shared().windows();
  if (std::any_of(windows.begin(), windows.end(), [](const std::shared_ptr<pf::Window>& made) {
        return std::dynamic_pointer_cast<HostWindowLayout>(made->rootViewController()) != nullptr;
      })) {
    pf::logOnce(pf::LogLevel::Warning, "sdk.host_window",
                "makeHostWindow: a window made before still lives; the screens move to the new one and the "
                "earlier shows none of them (drop it)");
  }
  const pf::Size size = hostWindowSize(options.width, options.height);
  // The window is the host's display: what the screens read of the screen's size is its size.
  pf::Screen::main().setBounds(size.width, size.height);
  auto window = pf::Window::create({0, 0, size.width, size.height});
  window->setWindowSafeAreaInsets({});
  window->setShowsStatusBar(false);
  window->setRootViewController(layout);
  window->makeKeyAndVisible();
  return window;
}


pf::Size resizeHostWindow(pf::Window& window, float width, float height) {
  if (!hostCallAllowed("resizeHostWindow")) return {};
  if (!std::dynamic_pointer_cast<HostWindowLayout>(window.rootViewController())) return window.bounds().size;
  const pf::Size size = hostWindowSize(width, height);
  if (size == window.bounds().size) return size;
  pf::Screen::main().setBounds(size.width, size.height);
  window.setFrame({0, 0, size.width, size.height});
  window.layoutIfNeeded();
  return size;
}

bool selectHostTab(pf::Window& window, int tab) {
  if (!hostCallAllowed("selectHostTab")) return false;
  auto layout = std::dynamic_pointer_cast<HostWindowLayout>(window.rootViewController());
  if (!layout || tab < 0 || tab >= layout->tabCount()) return false;
  layout->selectTab(tab);
  return true;
}

}  // namespace melvo
