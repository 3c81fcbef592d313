#pragma once
// The SDK's own pictures (the framework bundle's asset catalogue): every name the SDK asks the
// image registry for, drawn when first asked for at the size the screens show it. Icons are glyphs of
// the Material icon font (fonts-material-design-icons-iconfont) in template rendering, so
// the view that shows them tints them; fades, marks and default artwork are drawn with Cairo.
// A picture of the same name in the resources folder wins over the drawn one.
#include <span>
#include <string>

#include "platform/graphics/image.h"

namespace melvo::platform {
class ImageRegistry;
}

namespace melvo::sdk_images {

// Every name of the catalogue, in table order.
std::span<const char* const> names();
// Registers every name with the registry, each drawn on its first lookup (installFoundationUi
// does, on the World's registry).
void registerAll(platform::ImageRegistry& images);
// The picture of one name drawn now, or nullptr when the name is not in the catalogue or
// cannot be drawn (the icon font missing).
platform::ImagePtr draw(const std::string& name);

}  // namespace melvo::sdk_images
