#include "foundation_ui/foundation_ui_install.h"

#include <memory>

#include "foundation/appearance_port.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/sdk_images.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string_drawing.h"

namespace melvo {

namespace {

class PaletteAppearance : public AppearancePort {
 public:
  void updateUIMode() override { Styles_n::updateUIMode(); }
};

}  // namespace

void installFoundationUi(platform::World& world) {
  // Text drawn into pictures made here (glyph icons, knocked-out titles) is painted with the
  // text layer's glyphs; without it a drawing context only records where text would go.
  platform::installGlyphRenderer();
  sdk_images::registerAll(world.service<platform::ImageRegistry>());
  platform::setService<AppearancePort>(world, std::make_shared<PaletteAppearance>());
}

}  // namespace melvo
