#pragma once
// The framework's own images as the shell's bars and controls draw them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/graphics/image_registry.h"

namespace melvo::shell_images {

// The named image in template rendering (it takes the tint of the view that draws it). Rows and
// buttons ask for the same few names each time one is made, and making the template copy is
// most of a lookup: the copy is kept with the registry image it was made from (held, so its
// address is never another's) and made again once the name stands for another image. Images
// are immutable, so the views share it. Per thread, as a World is.
inline platform::ImagePtr templateImage(std::string_view name) {
  struct Kept {
    std::string name;
    platform::ImagePtr registered;
    platform::ImagePtr shown;
  };
  thread_local std::vector<Kept> kept;
  platform::ImagePtr registered = platform::ImageRegistry::shared().image(name);
  auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.name == name; });
  if (it == kept.end()) it = kept.insert(kept.end(), Kept{std::string(name), nullptr, nullptr});
  if (it->registered != registered || !it->shown) {
    it->shown = registered->withRenderingMode(platform::RenderingMode::AlwaysTemplate);
    it->registered = std::move(registered);
  }
  return it->shown;
}

}  // namespace melvo::shell_images
