#pragma once
// What the module tiles share: their nibs' image views and labels, the "load the link, else
// clear" rule, circular views and the item's own colour.
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"

namespace melvo::platform {
class ImageView;
class Label;
}  // namespace melvo::platform

namespace melvo {

class ModuleCell;

namespace module_tiles {

// Kept centred in its superview when that resizes.
inline constexpr unsigned kCentredInBoth =
    platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
    platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleBottomMargin;

// An aspect-filling, clipped image view added to the parent.
std::shared_ptr<platform::ImageView> addImageView(platform::View& parent, const platform::Rect& frame,
                                                  unsigned autoresizing = platform::kAutoresizingFlexibleSize);
// A label of that many lines (tail-truncated) added to the parent.
std::shared_ptr<platform::Label> addLabel(platform::View& parent, const platform::Rect& frame, unsigned autoresizing,
                                          int lines);
// A present, non-empty link is loaded into the view (twice its height); anything else clears it
// (and drops a load still on its way).
void loadOrClear(const std::optional<std::string>& link, const std::shared_ptr<platform::ImageView>& view);
// Corner radius half the view's width.
void makeCircular(platform::View& view);
// The device's system major version is at least `major` (stack custom spacing exists from 11).
bool systemAtLeast(int major);
// The item's more-info background colour when it reads as "#RRGGBB"; nothing otherwise.
std::optional<platform::Color> itemColour(const ModuleCell* item);

}  // namespace module_tiles

}  // namespace melvo
