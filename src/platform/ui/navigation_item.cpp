/*
 * Stores what one screen contributes to a navigation bar and passes changes on to the bar showing
 * it. Setters update their field and then call changed(), which reaches the bar through a weak
 * pointer. Bar button items carry a back pointer to their holder, so code that replaces them
 * releases the old ones first and claims the new ones before notifying.
 */
#include "platform/ui/navigation_item.h"

#include <algorithm>

#include "platform/ui/navigation_bar.h"

namespace melvo::platform {

namespace {
std::vector<BarButtonItemPtr> withoutNulls(std::vector<BarButtonItemPtr> items) {
  items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
  return items;
}
}  // namespace

// The members start at their defaults, so the assignment has nothing to release and, with no bar
// set, notifies nobody.
NavigationItem::NavigationItem(const NavigationItem& other) { *this = other; }

// The bar link is not copied: the target stays with its own bar, which is told once at the end.
// Button items are shared, not cloned, and their back pointer moves to the target.
NavigationItem& NavigationItem::operator=(const NavigationItem& other) {
  if (this == &other) return *this;
  hold(left_, false);
  hold(right_, false);
  hold({backItem_}, false);
  prompt = other.prompt;
  largeTitleDisplayMode = other.largeTitleDisplayMode;
  title_ = other.title_;
  titleView_ = other.titleView_;
  backItem_ = other.backItem_;
  backButtonTitle_ = other.backButtonTitle_;
  supplementsBack_ = other.supplementsBack_;
  standardLook_ = other.standardLook_;
  scrollEdgeLook_ = other.scrollEdgeLook_;
  left_ = other.left_;
  right_ = other.right_;
  hidesBackButton_ = other.hidesBackButton_;
  animatedChanges_ = other.animatedChanges_;
  hold(left_, true);
  hold(right_, true);
  hold({backItem_}, true);
  changed();
  return *this;
}

// Button items are shared and may outlive this object, so their back pointers are cleared here.
NavigationItem::~NavigationItem() {
  hold(left_, false);
  hold(right_, false);
  hold({backItem_}, false);
}

// Releasing clears the pointer only if it still names this object, so an item since claimed by
// another holder keeps that link. Nulls are skipped because callers pass the back item unchecked.
void NavigationItem::hold(const std::vector<BarButtonItemPtr>& items, bool held) {
  for (const auto& item : items) {
    if (!item) continue;
    if (held) {
      item->heldBy_ = this;
    } else if (item->heldBy_ == this) {
      item->heldBy_ = nullptr;
    }
  }
}

void NavigationItem::changed() const {
  if (auto bar = bar_.lock()) bar->itemsChanged();
}

void NavigationItem::setTitle(std::string title) {
  if (title_ == title) return;
  title_ = std::move(title);
  changed();
}

void NavigationItem::setTitleView(ViewPtr view) {
  if (titleView_ == view) return;
  titleView_ = std::move(view);
  changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
  hold({backItem_}, false);
  backItem_ = std::move(item);
  hold({backItem_}, true);
  changed();
}

void NavigationItem::setBackButtonTitle(std::optional<std::string> title) {
  if (backButtonTitle_ == title) return;
  backButtonTitle_ = std::move(title);
  changed();
}

void NavigationItem::setLeftItemsSupplementBackButton(bool supplements) {
  if (supplementsBack_ == supplements) return;
  supplementsBack_ = supplements;
  changed();
}

void NavigationItem::setStandardAppearance(std::optional<NavigationBarAppearance> look) {
  standardLook_ = std::move(look);
  changed();
}

void NavigationItem::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> look) {
  scrollEdgeLook_ = std::move(look);
  changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool animated) {
  // Counted only when the value really changes: two animated calls with true, starting from false,
  // add one.
  if (animated && hides != hidesBackButton_) ++animatedChanges_;
  if (hidesBackButton_ == hides) return;
  hidesBackButton_ = hides;
  changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool animated) {
  std::vector<BarButtonItemPtr> items;
  // A null item leaves the list empty, which clears this side.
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
  // Release must precede the claim: going from {a, b} to {b, c}, b is let go and then claimed
  // again, ending up held.
  hold(left_, false);
  left_ = withoutNulls(std::move(items));
  hold(left_, true);
  changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated) {
  if (animated) ++animatedChanges_;
  hold(right_, false);
  right_ = withoutNulls(std::move(items));
  hold(right_, true);
  changed();
}

}  // namespace melvo::platform
