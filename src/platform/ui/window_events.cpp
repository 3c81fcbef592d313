// The window's one dispatch of the host's events (window.h, sendEvent).
#include <algorithm>
#include <cmath>

#include "platform/ui/scroll_view.h"
#include "platform/ui/text_input.h"
#include "platform/ui/touch_delivery.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

// The nearest scroll view from the view up that scrolls along the delta's main axis (either
// axis for a diagonal delta).
ScrollView* scrollTarget(View* view, const Point& delta) {
  const bool vertical = std::fabs(delta.y) >= std::fabs(delta.x);
  const bool horizontal = std::fabs(delta.x) >= std::fabs(delta.y);
  for (View* v = view; v; v = v->superviewPtr()) {
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll || !scroll->isScrollEnabled()) continue;
    if ((vertical && delta.y != 0 && scroll->canScrollVertically()) ||
        (horizontal && delta.x != 0 && scroll->canScrollHorizontally())) {
      return scroll;
    }
  }
  return nullptr;
}

bool scrollAt(Window& window, const Point& point, const Point& delta) {
  if (delta.x == 0 && delta.y == 0) return false;
  auto hit = window.hitTest(point);
  ScrollView* scroll = scrollTarget(hit.get(), delta);
  if (!scroll) return false;
  auto keep = scroll->shared();
  const Point from = scroll->contentOffset();
  const Point to = scroll->clampedContentOffset({from.x + delta.x, from.y + delta.y});
  if (to == from) return false;
  if (!scroll->beginDragging()) return false;
  scroll->dragBy({from.x - to.x, from.y - to.y});
  scroll->endDragging();
  return !(scroll->contentOffset() == from);
}

// Whether the view shows in the window: in its tree, no hidden view on its way up.
bool showsIn(const View& view, const Window& window) {
  for (const View* v = &view; v; v = v->superviewPtr()) {
    if (v->isHidden()) return false;
    if (v == &window) return true;
  }
  return false;
}

// Whether the responder is the controller or lies in its view's tree.
bool within(const Responder& responder, const ViewController& controller) {
  if (&responder == &controller) return true;
  auto* view = dynamic_cast<const View*>(&responder);
  auto own = controller.viewIfLoaded();
  return view && own && view->isDescendantOf(own.get());
}

// The view of a responder: itself, or a controller's.
const View* viewOf(const Responder& responder) {
  if (auto* view = dynamic_cast<const View*>(&responder)) return view;
  if (auto* controller = dynamic_cast<const ViewController*>(&responder)) return controller->viewIfLoaded().get();
  return nullptr;
}

}  // namespace

ViewControllerPtr Window::presentedOnTop() const {
  ViewControllerPtr top = root_;
  while (top) {
    auto presented = top->presentedViewController();
    if (!presented || presented == top) break;
    top = presented;
  }
  return top;
}

ViewControllerPtr Window::screenShownIn(ViewControllerPtr controller) {
  while (controller) {
    ViewControllerPtr next;
    for (const auto& child : controller->children()) {
      auto view = child->viewIfLoaded();
      if (view && view->windowPtr() && !view->isHidden()) next = child;
    }
    if (!next) break;
    controller = next;
  }
  return controller;
}

bool Window::sendEvent(const WindowEvent& event) {
  auto keep = shared();
  // The window system's stamps of a pointer's events only go forward.
  MonotonicTime time = event.time;
  if (event.type != WindowEvent::Type::Scroll && event.type != WindowEvent::Type::Text &&
      event.type != WindowEvent::Type::Key) {
    time = std::max(time, lastEventTime_);
    lastEventTime_ = time;
  }
  switch (event.type) {
    case WindowEvent::Type::PointerDown: {
      if (auto down = pointers_.find(event.pointer); down != pointers_.end()) {
        // A second down of a pointer that is down lifts it first.
        auto touch = down->second;
        pointers_.erase(down);
        TouchDelivery::touchUp(touch, time);
      }
      pointers_[event.pointer] = TouchDelivery::touchDown(*this, event.point, time);
      return true;
    }
    case WindowEvent::Type::PointerMove: {
      auto it = pointers_.find(event.pointer);
      if (it == pointers_.end()) return false;  // hovering
      auto touch = it->second;
      if (touch->locationInWindow() == event.point) return false;
      TouchDelivery::touchMove(touch, event.point, time);
      return true;
    }
    case WindowEvent::Type::PointerUp:
    case WindowEvent::Type::PointerCancel: {
      auto it = pointers_.find(event.pointer);
      if (it == pointers_.end()) return false;
      auto touch = it->second;
      pointers_.erase(it);
      if (event.type == WindowEvent::Type::PointerCancel) {
        TouchDelivery::touchCancel(touch, time);
        return true;
      }
      if (!(touch->locationInWindow() == event.point)) TouchDelivery::touchMove(touch, event.point, time);
      TouchDelivery::touchUp(touch, time);
      return true;
    }
    case WindowEvent::Type::Scroll:
      return scrollAt(*this, event.point, event.delta);
    case WindowEvent::Type::Text:
      return typeInto(event);
    case WindowEvent::Type::Key:
      switch (event.key) {
        case HostKey::Return:
        case HostKey::Backspace:
          return typeInto(event);
        case HostKey::Escape:
          return escape();
      }
      return false;  // a key outside the list
  }
  return false;
}

bool Window::typeInto(const WindowEvent& event) {
  if (event.type == WindowEvent::Type::Text && event.text.empty()) return false;
  std::shared_ptr<Responder> holder;
  TextInput* input = nullptr;
  auto first = focus_.current.lock();
  for (auto r = first; r && !input; r = r->nextResponder()) {
    if ((input = r->textInput())) holder = r;
  }
  // Keys go only to a field this window shows: one that kept the focus while its screen went
  // away (a tab left, a page popped) takes nothing.
  if (input) {
    const View* view = viewOf(*holder);
    if (!view || !showsIn(*view, *this)) return false;
  }
  if (!input && !first) {
    // Nothing has the focus: the field that had it last, while it shows here, takes it back
    // (a screen gives the focus up when a row is clicked, for a phone's keyboard; a window's
    // keyboard goes on typing where it typed).
    auto last = focus_.lastTextInput.lock();
    auto* view = dynamic_cast<View*>(last.get());
    if (view && showsIn(*view, *this) && last->becomeFirstResponder()) {
      holder = last;
      input = last->textInput();
    }
  }
  if (!input) return false;
  if (event.type == WindowEvent::Type::Text) return input->insertText(event.text) > 0;
  return event.key == HostKey::Backspace ? input->deleteBackward() : input->insertReturn();
}

bool Window::escape() {
  auto top = presentedOnTop();
  if (!top) return false;
  // From the first responder when it lies on top, else from the screen that shows there.
  std::shared_ptr<Responder> start = focus_.current.lock();
  if (!start || !within(*start, *top)) start = screenShownIn(top);
  for (auto r = start; r; r = r->nextResponder()) {
    if (r->performEscape()) return true;
    if (r == top) break;  // nothing under what is presented on top
  }
  return false;
}

bool Window::isPointerDown(int pointer) const { return pointers_.count(pointer) != 0; }

void Window::cancelPointers() {
  auto pointers = std::move(pointers_);
  pointers_.clear();
  for (auto& [id, touch] : pointers) TouchDelivery::touchCancel(touch);
}

void Window::setPendingInputHandler(std::function<void(MonotonicTime until)> handler) { pendingInput_ = std::move(handler); }

void Window::deliverPendingInput(MonotonicTime until) {
  if (!pendingInput_ || deliveringPending_) return;
  auto keep = shared();
  deliveringPending_ = true;
  auto handler = pendingInput_;
  handler(until);
  deliveringPending_ = false;
}

}  // namespace melvo::platform
