#pragma once
// The navigation bar: shows the top controller's navigation item (title or title view, bar
// button items, a back button for the item below) with the look given by its appearances.
//
// The top item's title view and its items' custom views are the bar's subviews, placed by its
// layout (the one its drawing uses): they draw, take touches and gestures and mark their
// changes as any view of the tree. The back button, the items' titles and pictures and the
// title are the bar's own drawing: it answers which part lies under a point, and a touch that
// goes down and up on the same part taps it (the back button, an item's action).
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
  ImagePtr shadowImage;
  std::optional<NavigationBarAppearance> compactAppearance;
  // What the bar draws; each setter marks its picture.
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { setDrawn(barTint_, color); }
  const TextAttributes& titleTextAttributes() const { return titleText_; }
  void setTitleTextAttributes(TextAttributes attributes);
  const ImagePtr& backIndicatorImage() const { return backIndicator_; }
  void setBackIndicatorImage(ImagePtr image) { setDrawn(backIndicator_, std::move(image)); }
  const NavigationBarAppearance& standardAppearance() const { return standardLook_; }
  void setStandardAppearance(NavigationBarAppearance look);
  const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeLook_; }
  void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> look);
  // The appearance in force, the top item's (NavigationItem::standardAppearance and
  // scrollEdgeAppearance) before the bar's own: the scroll-edge one while the content is at its
  // top edge (when set), else the standard one.
  const NavigationBarAppearance& currentAppearance() const;
  // The colour the bar fills itself with: the current appearance's, else (a default, blurred
  // background only) barTintColor; nothing for a bar that draws no background of a colour.
  std::optional<Color> currentBackgroundColor() const;
  bool atScrollEdge() const { return atScrollEdge_; }
  void setAtScrollEdge(bool atEdge) { setDrawn(atScrollEdge_, atEdge); }

  // The items of the stack, bottom first (set by the navigation controller).
  const std::vector<NavigationItem*>& items() const { return items_; }
  void setItems(std::vector<NavigationItem*> items);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  // The title the back button shows: the back item's backBarButtonItem title, its
  // backButtonTitle, its title, else "Back". Nothing when there is no back button (no back
  // item, or the top item hides it).
  std::optional<std::string> backButtonTitle() const;

  // The top screen's way back, as Escape takes it: its first left item (a screen's own back
  // or close) unless the item only supplements the back button, else the back button. False
  // when there is neither.
  bool pressBack();

  // --- what lies where (kit_drawing.cpp lays the bar out for its drawing and for this) ---
  struct Part {
    enum class Kind { Back, LeftItem, RightItem, TitleView };
    Kind kind = Kind::Back;
    size_t index = 0;  // LeftItem, RightItem: the place in the top item's list
    Rect rect;         // in the bar's coordinates: the band of the bar's height it takes (a
                       // title view: the view's own frame)
  };
  std::vector<Part> parts() const;
  // The part under the point (in the bar's coordinates), if any.
  std::optional<Part> partAt(const Point& point) const;
  // What the bar shows of its items changed (NavigationItem and BarButtonItem setters): the
  // item views it holds as subviews follow the top item, laid out again.
  void itemsChanged();
  void layoutSubviews() override;

  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

  Size sizeThatFits(const Size& size) const override;
  std::string descriptionDetails() const override;

 private:
  std::vector<NavigationItem*> items_;
  bool atScrollEdge_ = false;
  std::optional<Color> barTint_;
  TextAttributes titleText_;
  ImagePtr backIndicator_;
  NavigationBarAppearance standardLook_;
  std::optional<NavigationBarAppearance> scrollEdgeLook_;
  // The touch on a part of the bar's own drawing, and the part it went down on.
  struct PartTouch {
    std::weak_ptr<Touch> touch;
    Part part;
  };
  std::optional<PartTouch> partTouch_;
  BarButtonItem* partItem(const Part& part) const;
  // The back button was tapped: the navigation controller the bar belongs to (the nearest up its
  // responder chain) pops. False when there is no back button or no such controller.
  bool tapBack();
  // The title view and custom views of the top item, held as subviews.
  std::vector<ViewPtr> itemViews_;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;
using NavigationBarFactory = std::function<NavigationBarPtr()>;

}  // namespace melvo::platform
