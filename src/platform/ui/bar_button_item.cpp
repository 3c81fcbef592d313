/*
 * Tells the navigation item that holds a bar button item when its look changes, and runs the
 * item's action on a press. The setters here compare first, so setting an equal value does not
 * mark the bar. The factories write the fields directly, since a new item has no holder to tell.
 */
#include "platform/ui/bar_button_item.h"

#include "platform/ui/navigation_item.h"

namespace melvo::platform {

void BarButtonItem::changed() const {
  if (heldBy_) heldBy_->changed();
}

void BarButtonItem::setTitle(std::optional<std::string> title) {
  if (title_ == title) return;
  title_ = std::move(title);
  changed();
}

void BarButtonItem::setImage(ImagePtr image) {
  if (image_ == image) return;
  image_ = std::move(image);
  changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
  if (style_ == style) return;
  style_ = style;
  changed();
}

void BarButtonItem::setCustomView(ViewPtr view) {
  if (customView_ == view) return;
  customView_ = std::move(view);
  changed();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
  if (tintColor_ == color) return;
  tintColor_ = color;
  changed();
}

void BarButtonItem::setWidth(float width) {
  if (width_ == width) return;
  width_ = width;
  changed();
}

void BarButtonItem::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed();
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImagePtr image, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

// The class has no setter for the system item, so it is chosen here, when the item is made.
std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = system;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(ViewPtr view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

// True means that the action was called. An action made by setTarget whose target is gone does
// nothing and still counts as run.
bool BarButtonItem::press() {
  if (!enabled_ || !action_) return false;
  // The action may drop the last reference to this item, so one is held until it returns. For an
  // item that no shared_ptr owns, lock gives null and the press still goes on.
  auto keep = weak_from_this().lock();
  auto action = action_;  // the action may replace itself
  action(*this);
  return true;
}

}  // namespace melvo::platform
