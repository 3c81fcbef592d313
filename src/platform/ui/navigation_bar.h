#pragma once
// The navigation bar: shows the top controller's navigation item (title or title view, bar
// button items, a back button for the item below) with the look given by its appearances.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"

namespace melvo::platform {

enum class BarStyle { Default, Black };

class NavigationBar : public View {
 public:
  static constexpr CGFloat kDefaultHeight = 44;

  explicit NavigationBar(const Rect& frame = Rect::zero());
  const char* className() const override { return "NavigationBar"; }

  BarStyle barStyle = BarStyle::Default;
  bool translucent = true;
  bool prefersLargeTitles = false;
  std::optional<Color> barTintColor;
  TextAttributes titleTextAttributes;
  ImagePtr shadowImage;
  ImagePtr backIndicatorImage;

  NavigationBarAppearance standardAppearance;
  std::optional<NavigationBarAppearance> compactAppearance;
  std::optional<NavigationBarAppearance> scrollEdgeAppearance;
  // The appearance in force, the top item's (NavigationItem::standardAppearance and
  // scrollEdgeAppearance) before the bar's own: the scroll-edge one while the content is at its
  // top edge (when set), else the standard one.
  const NavigationBarAppearance& currentAppearance() const;
  // The colour the bar fills itself with: the current appearance's, else (a default, blurred
  // background only) barTintColor; nothing for a bar that draws no background of a colour.
  std::optional<Color> currentBackgroundColor() const;
  bool atScrollEdge() const { return atScrollEdge_; }
  void setAtScrollEdge(bool atEdge) { atScrollEdge_ = atEdge; }

  // The items of the stack, bottom first (set by the navigation controller).
  const std::vector<NavigationItem*>& items() const { return items_; }
  void setItems(std::vector<NavigationItem*> items);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  // The title the back button shows: the back item's backBarButtonItem title, its
  // backButtonTitle, its title, else "Back". Nothing when there is no back button (no back
  // item, or the top item hides it).
  std::optional<std::string> backButtonTitle() const;

  // Test driver: the back button was tapped (the navigation controller pops).
  std::function<void()> onBack;
  bool tapBack();

  Size sizeThatFits(const Size& size) const override;
  std::string descriptionDetails() const override;

 private:
  std::vector<NavigationItem*> items_;
  bool atScrollEdge_ = false;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;
using NavigationBarFactory = std::function<NavigationBarPtr()>;

}  // namespace melvo::platform
