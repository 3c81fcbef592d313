/*
 * Gives the module tiles their shared building blocks: nib subviews, image loading that also
 * clears, round corners, a version test and an item's colour. The two builders attach the view to
 * its parent and return it for the tile to keep as an outlet. The other helpers keep no state and
 * work on what they are passed or on the current device.
 */
#include "modules/module_tile_support.h"

#include <cstdlib>

#include "foundation_ui/color_extensions.h"
#include "foundation_ui/image_loading.h"
#include "modules/module_cell.h"
#include "platform/device/device_info.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"

namespace melvo::module_tiles {

std::shared_ptr<platform::ImageView> addImageView(platform::View& parent, const platform::Rect& frame,
                                                  unsigned autoresizing) {
  auto view = platform::ImageView::create(frame);
  view->setAutoresizingMask(autoresizing);
  view->setContentMode(platform::ContentMode::ScaleAspectFill);
  view->setClipsToBounds(true);
  parent.addSubview(view);
  return view;
}

std::shared_ptr<platform::Label> addLabel(platform::View& parent, const platform::Rect& frame, unsigned autoresizing,
                                          int lines) {
  auto label = platform::Label::create(frame);
  label->setAutoresizingMask(autoresizing);
  label->setNumberOfLines(lines);
  label->setLineBreakMode(platform::LineBreakMode::ByTruncatingTail);
  parent.addSubview(label);
  return label;
}

void loadOrClear(const std::optional<std::string>& link, const std::shared_ptr<platform::ImageView>& view) {
  if (!view) return;
  // An empty link counts as none.
  if (link && !link->empty()) {
    Util_n::loadImage(*link, view);
  } else {
    // An earlier item's load still on its way must not land on this one.
    Util_n::cancelImageLoad(view);
    view->setImage(nullptr);
  }
}

// Reads the width at the time of the call, so a resized view needs another call. Only a square
// view becomes a circle.
void makeCircular(platform::View& view) { view.layer().setCornerRadius(view.bounds().width() / 2); }

bool systemAtLeast(int major) {
  const std::string version = platform::World::current().service<platform::DeviceInfo>().systemVersion();
  // Reading stops at the first dot: "12.2" gives 12. Text without a leading number gives 0.
  return std::atoi(version.c_str()) >= major;
}

std::optional<platform::Color> itemColour(const ModuleCell* item) {
  if (!item || !item->moreInfo || !item->moreInfo->backgroundColor) return std::nullopt;
  return ColorExtension::rgbHex(*item->moreInfo->backgroundColor);
}

}  // namespace melvo::module_tiles
