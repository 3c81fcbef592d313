#include "platform/ui/navigation_bar.h"

namespace melvo::platform {

namespace {
// The platform's back button title when the item below has no title.
constexpr const char* kBackTitle = "Back";
}  // namespace

void NavigationBarAppearance::configureWithDefaultBackground() {
  backgroundColor.reset();
  backgroundImage = nullptr;
  backgroundBlurred = true;
  shadowColor = Color::grey(0, 0.3f);
  shadowImage = nullptr;
}

void NavigationBarAppearance::configureWithOpaqueBackground() {
  backgroundColor = Color::whiteColor();
  backgroundImage = nullptr;
  backgroundBlurred = false;
  shadowColor = Color::grey(0, 0.3f);
  shadowImage = nullptr;
}

void NavigationBarAppearance::configureWithTransparentBackground() {
  backgroundColor.reset();
  backgroundImage = nullptr;
  backgroundBlurred = false;
  shadowColor.reset();
  shadowImage = nullptr;
}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
  standardAppearance.configureWithDefaultBackground();
  setAutoresizingMask(kAutoresizingFlexibleWidth);
  coversContentAsBar = true;
}

const NavigationBarAppearance& NavigationBar::currentAppearance() const {
  if (atScrollEdge_ && scrollEdgeAppearance) return *scrollEdgeAppearance;
  return standardAppearance;
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) { items_ = std::move(items); }

std::optional<std::string> NavigationBar::backButtonTitle() const {
  auto* back = backItem();
  auto* top = topItem();
  if (!back || !top || top->hidesBackButton()) return std::nullopt;
  if (back->backBarButtonItem && back->backBarButtonItem->title) return *back->backBarButtonItem->title;
  if (back->backButtonTitle) return *back->backButtonTitle;
  if (!back->title.empty()) return back->title;
  return std::string(kBackTitle);
}

bool NavigationBar::tapBack() {
  if (!backButtonTitle() || !onBack) return false;
  auto handler = onBack;
  handler();
  return true;
}

Size NavigationBar::sizeThatFits(const Size& size) const { return {size.width, kDefaultHeight}; }

std::string NavigationBar::descriptionDetails() const {
  std::string out;
  auto* top = topItem();
  if (!top) return out;
  auto back = backButtonTitle();
  if (back) out += "back \"" + *back + "\" ";
  if (top->titleView) {
    out += "titleView";
  } else {
    out += "title \"" + top->title + "\"";
  }
  for (auto& item : top->leftBarButtonItems()) {
    if (item && item->title) out += " left \"" + *item->title + "\"";
  }
  for (auto& item : top->rightBarButtonItems()) {
    if (item && item->title) out += " right \"" + *item->title + "\"";
  }
  return out;
}

}  // namespace melvo::platform
