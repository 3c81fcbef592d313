#include "foundation_ui/foundation_ui_install.h"

#include <memory>

#include "foundation/appearance_port.h"
#include "foundation_ui/palette.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

class PaletteAppearance : public AppearancePort {
 public:
  void updateUIMode() override { Styles_n::updateUIMode(); }
};

}  // namespace

void installFoundationUi(platform::World& world) {
  world.setService<AppearancePort>(std::make_shared<PaletteAppearance>());
}

}  // namespace melvo
