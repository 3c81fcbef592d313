#pragma once
// What a view controller shows in the navigation bar while it is on top of a navigation
// stack: the title (or a title view), the bar button items and the back item that the next
// controller's bar shows to return to this one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/view.h"

namespace melvo::platform {

enum class LargeTitleDisplayMode { Automatic, Always, Never };

// The look of a bar in one state (standard, compact, scrolled to the edge).
struct NavigationBarAppearance {
  std::optional<Color> backgroundColor;
  ImagePtr backgroundImage;
  // The hairline under the bar; no colour means none is drawn.
  std::optional<Color> shadowColor;
  ImagePtr shadowImage;
  bool backgroundBlurred = true;
  TextAttributes titleTextAttributes;
  TextAttributes largeTitleTextAttributes;
  TextAttributes buttonTitleTextAttributes;

  // The platform's presets.
  void configureWithDefaultBackground();      // blurred, a light grey hairline
  void configureWithOpaqueBackground();       // system background colour, a hairline
  void configureWithTransparentBackground();  // nothing drawn, no hairline
};

class NavigationBar;

// What a bar shows of an item changes through setters that tell the bar showing it (the bar
// tells its items, NavigationBar::setItems; an item tells its bar button items).
class NavigationItem {
 public:
  NavigationItem() = default;
  explicit NavigationItem(std::string title) : title_(std::move(title)) {}
  NavigationItem(const NavigationItem& other);
  NavigationItem& operator=(const NavigationItem& other);
  ~NavigationItem();

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  std::optional<std::string> prompt;
  const ViewPtr& titleView() const { return titleView_; }
  void setTitleView(ViewPtr view);
  // The item the next controller's bar shows as its back button (nothing: a back button
  // titled with this item's title).
  const BarButtonItemPtr& backBarButtonItem() const { return backItem_; }
  void setBackBarButtonItem(BarButtonItemPtr item);
  const std::optional<std::string>& backButtonTitle() const { return backButtonTitle_; }
  void setBackButtonTitle(std::optional<std::string> title);
  bool leftItemsSupplementBackButton() const { return supplementsBack_; }
  void setLeftItemsSupplementBackButton(bool supplements);
  LargeTitleDisplayMode largeTitleDisplayMode = LargeTitleDisplayMode::Automatic;
  // The bar's look while this item is on top, in place of the bar's own (nothing: the bar's).
  // At the scroll edge: the item's scroll-edge look, else the bar's, else the item's standard.
  const std::optional<NavigationBarAppearance>& standardAppearance() const { return standardLook_; }
  void setStandardAppearance(std::optional<NavigationBarAppearance> look);
  const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeLook_; }
  void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> look);

  // The bar that shows the item (set by the bar), which its changes reach.
  void setShownIn(const std::shared_ptr<NavigationBar>& bar) { bar_ = bar; }
  // Something the bar draws of the item changed.
  void changed() const;

  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false);

  // The first of the left (right) items, nothing when there are none.
  BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  // Replaces all left (right) items with this one (nothing clears them).
  void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
  void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
  const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
  const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
  // Items are laid out from the outside in: the first left item is leftmost, the first right
  // item rightmost. Null entries are dropped.
  void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);
  void setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);

  // Counts the animated changes asked for (for tests).
  int animatedChangeCount() const { return animatedChanges_; }

 private:
  // Tells the items (and takes back from those it lets go) which navigation item holds them.
  void hold(const std::vector<BarButtonItemPtr>& items, bool held);

  std::string title_;
  ViewPtr titleView_;
  BarButtonItemPtr backItem_;
  std::optional<std::string> backButtonTitle_;
  bool supplementsBack_ = false;
  std::optional<NavigationBarAppearance> standardLook_;
  std::optional<NavigationBarAppearance> scrollEdgeLook_;
  std::weak_ptr<NavigationBar> bar_;
  std::vector<BarButtonItemPtr> left_;
  std::vector<BarButtonItemPtr> right_;
  bool hidesBackButton_ = false;
  int animatedChanges_ = 0;
};

}  // namespace melvo::platform
