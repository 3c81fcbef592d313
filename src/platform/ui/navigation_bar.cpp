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
  const NavigationItem* item = topItem();
  if (atScrollEdge_) {
    if (item && item->scrollEdgeAppearance) return *item->scrollEdgeAppearance;
    if (scrollEdgeAppearance) return *scrollEdgeAppearance;
  }
  if (item && item->standardAppearance) return *item->standardAppearance;
  return standardAppearance;
}

std::optional<Color> NavigationBar::currentBackgroundColor() const {
  const NavigationBarAppearance& look = currentAppearance();
  if (look.backgroundColor) return look.backgroundColor;
  // The older tint colours the default (blurred) background; a transparent look draws none.
  if (look.backgroundBlurred) return barTintColor;
  return std::nullopt;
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
