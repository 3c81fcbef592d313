#include "platform/ui/navigation_item.h"

#include <algorithm>

namespace melvo::platform {

namespace {
std::vector<BarButtonItemPtr> withoutNulls(std::vector<BarButtonItemPtr> items) {
  items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
  return items;
}
}  // namespace

void NavigationItem::setHidesBackButton(bool hides, bool animated) {
  if (animated && hides != hidesBackButton_) ++animatedChanges_;
  hidesBackButton_ = hides;
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool animated) {
  std::vector<BarButtonItemPtr> items;
  if (item) items.push_back(std::move(item));
  setLeftBarButtonItems(std::move(items), animated);
}

void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool animated) {
  std::vector<BarButtonItemPtr> items;
  if (item) items.push_back(std::move(item));
  setRightBarButtonItems(std::move(items), animated);
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated) {
  if (animated) ++animatedChanges_;
  left_ = withoutNulls(std::move(items));
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated) {
  if (animated) ++animatedChanges_;
  right_ = withoutNulls(std::move(items));
}

}  // namespace melvo::platform
