/*
 * Ties a window's visibility to its root controller's appearance calls and to the application's
 * key window and status bar. Each begin call is matched by an end call once the change between
 * them is made. The visible_ flag keeps a repeated show or hide from sending those calls twice.
 */
#include "platform/ui/window.h"

#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window_frames.h"

namespace melvo::platform {

// The constructor and setWindowSafeAreaInsets live with View (view.cpp).

std::shared_ptr<Window> Window::createForScreen() {
  Screen& screen = Screen::main();
  auto window = create(screen.bounds());
  window->setWindowSafeAreaInsets(screen.safeAreaInsets());
  return window;
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
  if (controller == root_) return;
  auto old = root_;
  // Read once before anything changes, so each begin below gets its matching end even if a
  // callback changes the visibility.
  bool shown = isVisible();
  if (old && shown) old->beginAppearanceTransition(false, false);
  if (controller && shown) controller->beginAppearanceTransition(true, false);
  if (old) {
    if (auto v = old->viewIfLoaded(); v && v->superviewPtr() == this) v->removeFromSuperview();
  }
  root_ = controller;
  if (controller) {
    auto v = controller->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(kAutoresizingFlexibleSize);
    addSubview(v);
    controller->layoutViewIfNeeded();
  }
  if (old && shown) old->endAppearanceTransition();
  if (controller && shown) controller->endAppearanceTransition();
  if (shown && World::exists()) Application::shared().updateStatusBarFromControllers();
}

void Window::makeKey() {
  if (!World::exists()) return;
  auto self = std::static_pointer_cast<Window>(shared());
  if (self) Application::shared().setKeyWindow(self);
}

bool Window::isKeyWindow() const {
  if (!World::exists()) return false;
  return Application::shared().keyWindow().get() == this;
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  makeKey();
  if (visible_) return;
  visible_ = true;
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->layoutViewIfNeeded();
    root_->endAppearanceTransition();
  }
  if (World::exists()) Application::shared().updateStatusBarFromControllers();
}

void Window::resignVisible() {
  if (!visible_) return;
  // Cleared before the callbacks, so a nested call from one of them returns at the check above;
  // the window hides only after the disappearance has ended.
  visible_ = false;
  if (root_) {
    root_->beginAppearanceTransition(false, false);
    root_->endAppearanceTransition();
  }
  setHidden(true);
}

bool Window::needsFrame() const { return !frames_ || frames_->needsFrame(); }

void Window::setFrameHandler(std::function<void()> handler) {
  if (!handler) {
    frames_.reset();
    return;
  }
  // Marks were not kept while no handler listened: the picture is unknown.
  if (!frames_) frames_ = std::make_unique<WindowFrames>(*this);
  // On new frames this finds no handler to call yet, so setHandler sees a frame pending and calls
  // the new handler at once.
  frames_->markAll();
  frames_->setHandler(std::move(handler));
}

void Window::layoutSubviews() {
  if (root_) {
    // A root view since moved under another parent keeps the frame it has there.
    if (auto v = root_->viewIfLoaded(); v && v->superviewPtr() == this) v->setFrame(bounds());
  }
}

}  // namespace melvo::platform
