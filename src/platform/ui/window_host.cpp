#include "platform/ui/window_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "platform/graphics/drawing_context.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_editing.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/touch_delivery.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_renderer.h"

namespace melvo::platform {

namespace {

// The nearest scroll view from the view up that scrolls along the delta's main axis (either
// axis for a diagonal delta).
ScrollView* hostScrollTarget(View* view, const Point& delta) {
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

// The navigation controller whose stack shows in the controller: itself, the selected tab's,
// or a child's that shows.
NavigationController* hostVisibleNavigation(ViewController* controller) {
  for (int depth = 0; controller && depth < 32; ++depth) {
    if (auto* nav = dynamic_cast<NavigationController*>(controller)) return nav;
    if (auto* tabs = dynamic_cast<TabBarController*>(controller)) {
      controller = tabs->selectedViewController().get();
      continue;
    }
    ViewController* next = nullptr;
    for (const auto& child : controller->children()) {
      auto view = child->viewIfLoaded();
      if (view && view->windowPtr() && !view->isHidden()) next = child.get();
    }
    controller = next;
  }
  return nullptr;
}

// A tap on a view a bar draws detached from the tree (an item's custom view, a title view), at
// the point in its coordinates: the control under the point, else the field there takes the
// focus. False when nothing there answers.
bool hostTapDetached(View& root, const Point& point) {
  auto hit = root.hitTest(point);
  for (View* v = hit ? hit.get() : &root; v; v = v == &root ? nullptr : v->superviewPtr()) {
    if (auto* control = dynamic_cast<Control*>(v); control && control->isEnabled()) return control->tap();
    if (v->canBecomeFirstResponder()) return v->becomeFirstResponder();
  }
  return false;
}

// A bar button item tapped: its action, else the control of its custom view (at its centre,
// or at the point given in the view's coordinates).
bool hostPressBarItem(BarButtonItem& item, std::optional<Point> point = std::nullopt) {
  if (!item.customView) return item.press();
  const Rect b = item.customView->bounds();
  return hostTapDetached(*item.customView, point.value_or(Point{b.midX(), b.midY()}));
}

// The top screen's back button: its first left item (the screen's own back or close), else
// the bar's back button, else the pop it stands for.
bool hostGoBack(NavigationController& nav) {
  auto top = nav.topViewController();
  if (!top || nav.viewControllers().size() < 2) return false;
  const auto& left = top->navigationItem().leftBarButtonItems();
  if (!left.empty() && left.front() && !top->navigationItem().leftItemsSupplementBackButton) {
    return hostPressBarItem(*left.front());
  }
  if (nav.navigationBar().tapBack()) return true;
  return nav.pop(true) != nullptr;
}

// Escape on the topmost presented controller, or on the screen under it.
bool hostEscape(Window& window) {
  auto root = window.rootViewController();
  if (!root) return false;
  ViewControllerPtr top = root;
  for (int depth = 0; depth < 32; ++depth) {
    auto presented = top->presentedViewController();
    if (!presented || presented == top) break;
    top = presented;
  }
  if (auto* alert = dynamic_cast<AlertController*>(top.get())) {
    for (const auto& action : alert->actions()) {
      if (action.style == AlertActionStyle::Cancel && action.enabled) return alert->tapAction(action.title);
    }
    return false;
  }
  if (auto* nav = hostVisibleNavigation(top.get()); nav && hostGoBack(*nav)) return true;
  if (top == root) return false;
  if (top->accessibilityPerformEscape()) return true;
  if (top->modalInPresentation) return false;
  top->dismiss(true);
  return true;
}

// The part of a navigation bar drawn at the window point, when the view hit there is a bar.
struct HostBarHit {
  std::shared_ptr<NavigationBar> bar;
  DrawnBarPart part;
  Point local;  // in the bar
};

std::optional<HostBarHit> hostBarPartAt(Window& window, const Point& point) {
  auto hit = window.hitTest(point);
  for (View* v = hit.get(); v; v = v->superviewPtr()) {
    auto* bar = dynamic_cast<NavigationBar*>(v);
    if (!bar) continue;
    const Point local = bar->convertPointFrom(point, nullptr);
    for (const auto& part : drawnNavigationBarParts(*bar)) {
      if (part.rect.contains(local)) return HostBarHit{std::static_pointer_cast<NavigationBar>(bar->shared()), part, local};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// What a click on the part does.
void hostClickBarPart(const HostBarHit& hit) {
  NavigationBar& bar = *hit.bar;
  NavigationItem* item = bar.topItem();
  if (hit.part.kind == DrawnBarPart::Kind::Back) {
    bar.tapBack();
    return;
  }
  if (!item) return;
  if (hit.part.kind == DrawnBarPart::Kind::TitleView) {
    if (auto view = item->titleView) hostTapDetached(*view, {hit.local.x - hit.part.rect.minX(), hit.local.y - hit.part.rect.minY()});
    return;
  }
  const auto& items =
      hit.part.kind == DrawnBarPart::Kind::LeftItem ? item->leftBarButtonItems() : item->rightBarButtonItems();
  if (hit.part.index >= items.size() || !items[hit.part.index]) return;
  BarButtonItem& barItem = *items[hit.part.index];
  std::optional<Point> inView;
  if (barItem.customView) {
    // The custom view is drawn centred on the band's height.
    const Size size = barItem.customView->bounds().size;
    inView = Point{hit.local.x - hit.part.rect.minX(), hit.local.y - (hit.part.rect.height() - size.height) / 2};
  }
  hostPressBarItem(barItem, inView);
}

}  // namespace

WindowHost::WindowHost(std::shared_ptr<Window> window) : window_(std::move(window)) {
  // The window keeps its marks from now on; the host's handler is called through this one.
  if (window_) {
    window_->setFrameHandler([this] {
      if (frameRequest_) {
        auto request = frameRequest_;  // the handler may replace itself
        request();
      }
    });
  }
}

WindowHost::~WindowHost() {
  for (auto& [id, touch] : pointers_) TouchDelivery::touchCancel(touch);
  if (window_) window_->setFrameHandler(nullptr);
}

// --- input ---

void WindowHost::pointerDown(const Point& point, int pointer) {
  if (!window_) return;
  if (auto down = pointers_.find(pointer); down != pointers_.end()) {
    pointerUp(down->second->locationInWindow(), pointer);
  }
  barClicks_.erase(pointer);
  if (auto hit = hostBarPartAt(*window_, point)) {
    barClicks_[pointer] = {hit->bar, static_cast<int>(hit->part.kind), hit->part.index};
    return;
  }
  pointers_[pointer] = TouchDelivery::touchDown(*window_, point);
}

void WindowHost::pointerMove(const Point& point, int pointer) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  auto touch = it->second;
  if (touch->locationInWindow() == point) return;
  TouchDelivery::touchMove(touch, point);
}

void WindowHost::pointerUp(const Point& point, int pointer) {
  if (auto click = barClicks_.find(pointer); click != barClicks_.end()) {
    const BarClick began = click->second;
    barClicks_.erase(click);
    // Down and up on the same part.
    auto hit = window_ ? hostBarPartAt(*window_, point) : std::nullopt;
    if (hit && hit->bar == began.bar.lock() && static_cast<int>(hit->part.kind) == began.kind &&
        hit->part.index == began.index) {
      hostClickBarPart(*hit);
    }
    return;
  }
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  auto touch = it->second;
  pointers_.erase(it);
  if (!(touch->locationInWindow() == point)) TouchDelivery::touchMove(touch, point);
  TouchDelivery::touchUp(touch);
}

void WindowHost::pointerCancel(int pointer) {
  barClicks_.erase(pointer);
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  auto touch = it->second;
  pointers_.erase(it);
  TouchDelivery::touchCancel(touch);
}

bool WindowHost::isPointerDown(int pointer) const {
  return pointers_.count(pointer) != 0 || barClicks_.count(pointer) != 0;
}

bool WindowHost::scroll(const Point& point, const Point& delta) {
  if (!window_ || (delta.x == 0 && delta.y == 0)) return false;
  auto hit = window_->hitTest(point);
  ScrollView* scroll = hostScrollTarget(hit.get(), delta);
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

size_t WindowHost::insertText(std::string_view utf8) {
  if (utf8.empty()) return 0;
  auto responder = Responder::currentFirstResponder();
  const std::string text(utf8);
  if (auto* bar = dynamic_cast<SearchBar*>(responder.get())) return bar->typeText(text);
  if (auto* field = dynamic_cast<TextField*>(responder.get())) return field->type(text);
  if (auto* view = dynamic_cast<TextView*>(responder.get())) return view->type(text) ? text.size() : 0;
  return 0;
}

bool WindowHost::pressKey(HostKey key) {
  if (key == HostKey::Escape) return window_ && hostEscape(*window_);
  auto responder = Responder::currentFirstResponder();
  auto* bar = dynamic_cast<SearchBar*>(responder.get());
  auto* field = dynamic_cast<TextField*>(responder.get());
  auto* view = dynamic_cast<TextView*>(responder.get());
  if (key == HostKey::Backspace) {
    if (bar) return bar->deleteBackward();
    if (field) return field->deleteBackward();
    if (view) return view->replace(text_editing::lastCharacterRange(view->text()), "");
    return false;
  }
  if (bar) {
    bar->tapSearchButton();
    return true;
  }
  if (field) return field->pressReturn();
  if (view) return view->type("\n");
  return false;
}

// --- frames ---

bool WindowHost::needsFrame() const { return window_ && window_->needsFrame(); }

void WindowHost::setFrameRequestHandler(std::function<void()> handler) {
  frameRequest_ = std::move(handler);
  if (frameRequest_ && needsFrame()) {
    auto request = frameRequest_;
    request();
  }
}

double WindowHost::secondsUntilNextFrame() {
  if (!window_ || !window_->mayAnimate() || !World::exists()) return -1;
  const double wait = secondsUntilAnimatedLook(*window_, World::current().clock().monotonic(), frameDrawnAt_);
  if (wait < 0) window_->setMayAnimate(false);
  return wait;
}

bool WindowHost::framePixelSize(float scale, int* width, int* height) const {
  if (!window_ || !(scale > 0)) return false;
  return DrawingContext::pixelSizeFor(window_->bounds().size, scale, width, height);
}

bool WindowHost::drawFrame(const HostPixels& pixels, float scale) {
  int width = 0, height = 0;
  if (!pixels.data || !framePixelSize(scale, &width, &height)) return false;
  if (pixels.width != width || pixels.height != height || pixels.stride < width * 4) return false;
  // The layout pass first: what it changes belongs to this frame.
  window_->layoutIfNeeded();
  // Taken before drawing: an animation that ends while the frame is drawn gets one more.
  const double drawnAt = World::exists() ? World::current().clock().monotonic() : frameDrawnAt_;
  RenderOptions options;
  options.scale = scale;
  ImagePtr image = renderWindow(*window_, options);
  if (!image || image->pixelWidth() != width || image->pixelHeight() != height) return false;
  const auto& rgba = image->pixels().rgba;
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data + static_cast<size_t>(y) * static_cast<size_t>(pixels.stride),
                rgba.data() + static_cast<size_t>(y) * row, row);
  }
  window_->frameDrawn();
  frameDrawnAt_ = drawnAt;
  return true;
}

}  // namespace melvo::platform
