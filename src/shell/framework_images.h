#pragma once
// The framework's own images as the shell's bars and controls draw them.
#include <string>

#include "platform/graphics/image.h"
#include "platform/graphics/image_registry.h"

namespace melvo::shell_images {

// The named image in template rendering (it takes the tint of the view that draws it).
inline platform::ImagePtr templateImage(const std::string& name) {
  return platform::ImageRegistry::shared().image(name)->withRenderingMode(platform::RenderingMode::AlwaysTemplate);
}

}  // namespace melvo::shell_images
