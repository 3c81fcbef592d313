/*
 * Keeps track of the windows and the status bar, and passes state changes and URL outcomes to
 * whoever waits for them. Windows are held weakly, so being listed here keeps none alive. The
 * status bar follows the key window: updateStatusBarFromControllers picks one controller for the
 * style and one for the hidden flag, then uses the ordinary setters, so the update count rises
 * only on a real change. Notifications and completions go through the current World; without one,
 * nothing is posted and a completion runs at once.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/runtime/world.h"
#include "platform/ui/presentation.h"
#include "platform/ui/responder.h"
#include "platform/ui/url_opener.h"

namespace melvo::platform {

// The static object serves callers that run with no World. It is separate from a World's own
// service, so a reference taken before the World exists does not see what is set afterwards.
Application& Application::shared() {
  if (World::exists()) return World::current().service<Application>();
  static Application noWorld;
  return noWorld;
}

// Null clears the key window and leaves the list alone. Otherwise dead entries are dropped first,
// and a window already listed keeps its place, so windows() gives the order in which windows first
// became key.
void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  keyWindow_ = window;
  if (!window) return;
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                 windows_.end());
  for (const auto& w : windows_) {
    if (w.lock() == window) return;
  }
  windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& w : windows_) {
    if (auto strong = w.lock()) out.push_back(strong);
  }
  return out;
}

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
  (void)animated;
  if (style != statusBarStyle_) ++statusBarUpdates_;
  statusBarStyle_ = style;
}

void Application::setStatusBarHidden(bool hidden, bool animated) {
  (void)animated;
  if (hidden != statusBarHidden_) ++statusBarUpdates_;
  statusBarHidden_ = hidden;
}

namespace {

// The controller that decides the status bar: the topmost controller presented full screen
// (a sheet leaves it to the one below unless it captures the status bar appearance), then
// down the container chain.
ViewControllerPtr statusBarController(const ViewControllerPtr& root, bool forHidden) {
  auto vc = root;
  // p visits each presented controller while vc moves only to one that captures. If the root
  // presents a sheet and the sheet presents a full-screen controller, vc ends at the last; with
  // the sheet alone it stays at the root.
  for (auto p = root; p && p->presentedViewController();) {
    auto presented = p->presentedViewController();
    auto style = presented->effectivePresentationStyle();
    bool capture = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::OverFullScreen ||
                   style == ModalPresentationStyle::Custom || presented->modalPresentationCapturesStatusBarAppearance;
    if (capture) vc = presented;
    p = presented;
  }
  // The limit of 64 steps ends the walk when containers name each other in a circle.
  for (int guard = 0; vc && guard < 64; ++guard) {
    auto child = forHidden ? vc->childViewControllerForStatusBarHidden() : vc->childViewControllerForStatusBarStyle();
    if (!child || child == vc) break;
    vc = child;
  }
  return vc;
}

}  // namespace

void Application::updateStatusBarFromControllers() {
  auto window = keyWindow();
  if (!window) return;
  auto root = window->rootViewController();
  if (!root) return;
  if (auto vc = statusBarController(root, false)) setStatusBarStyle(vc->preferredStatusBarStyle());
  // This is a second walk because a container may name different children for the style and for
  // the hidden flag.
  if (auto vc = statusBarController(root, true)) setStatusBarHidden(vc->prefersStatusBarHidden());
}

bool Application::keyWindowShowsStatusBar() const {
  auto window = keyWindow();
  return !window || window->showsStatusBar();
}

// A top inset of 44 gives 44. With no key window, or a top inset of 0, the height is 20.
double Application::statusBarHeight() const {
  if (statusBarHidden_ || !keyWindowShowsStatusBar()) return 0;
  auto window = keyWindow();
  double top = window ? window->windowSafeAreaInsets().top : 0;
  return top > 0 ? top : 20;
}

// The "will" notifications go out while applicationState() still answers the old state, the "did"
// ones after it has changed. Background to Active posts will-enter-foreground, then
// did-become-active; setting the same state again posts nothing.
void Application::setApplicationState(ApplicationState state) {
  if (state == state_) return;
  ApplicationState old = state_;
  auto post = [](const char* name) {
    if (World::exists()) World::current().notifications().post(name);
  };
  if (old == ApplicationState::Active) post(kApplicationWillResignActiveNotification);
  if (old == ApplicationState::Background) post(kApplicationWillEnterForegroundNotification);
  state_ = state;
  if (state == ApplicationState::Background) post(kApplicationDidEnterBackgroundNotification);
  if (state == ApplicationState::Active) post(kApplicationDidBecomeActiveNotification);
}

bool Application::canOpenURL(std::string_view url) const { return UrlOpener::current().canOpen(url); }

void Application::openURL(std::string_view url, std::function<void(bool success)> completion) {
  bool ok = UrlOpener::current().open(url);
  if (!completion) return;
  if (World::exists()) {
    // Posting lets openURL return before the completion runs; the outcome is already fixed and
    // travels as a copy.
    World::current().mainLoop().post([completion = std::move(completion), ok] { completion(ok); });
  } else {
    completion(ok);
  }
}

bool Application::sendResignFirstResponder() {
  auto current = Responder::currentFirstResponder();
  if (!current) return false;
  return current->resignFirstResponder();
}

}  // namespace melvo::platform
