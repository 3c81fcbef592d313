/*
 * Answers layout heights by code and gives views the soft shadow. A registered port answers for
 * every valid code, 7 included; the screen-width rule is used only when there is none.
 */
#include "foundation_ui/layout_constants.h"

#include <string>

#include "foundation_ui/text_styles.h"
#include "platform/graphics/path.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace melvo::layout_metrics {

namespace {
constexpr unsigned kLastCode = 16;
constexpr platform::CGFloat kReferenceWidth = 375;
}  // namespace

double featureMetaTopMargin(platform::CGFloat rootWidth) {
  if (rootWidth < kReferenceWidth) return 28;
  // 375 is held exactly in floating point, so the equality test is reliable; 375.5 already gives
  // 34.
  if (rootWidth == kReferenceWidth) return 31;
  return 34;
}

double heightFor(unsigned code) {
  // Checked before the lookup, so a port is never asked for a code above 16.
  if (code > kLastCode || !platform::World::exists()) return 0;
  if (auto* port = platform::findPort<LayoutMetricsPort>("foundation_ui")) {
    return platform::guardedCall(
        "foundation_ui", [code] { return "the layout height of code " + std::to_string(code); }, 0.0,
        [&] { return port->heightFor(code); });
  }
  if (code == kFeatureMetaTopMarginCode) return featureMetaTopMargin(platform::Screen::main().bounds().size.width);
  return 0;
}

void addSoftShadowTo(platform::View* view) {
  if (view == nullptr) return;
  auto& layer = view->layer();
  layer.setShadowColor(Styles_n::softShadowColor());
  layer.setShadowOpacity(Styles_n::softShadowOpacity);
  layer.setShadowOffset(Styles_n::softShadowOffset);
  layer.setShadowRadius(Styles_n::softShadowRadius);
  // The path copies the current bounds and corner radius, so set both before calling this.
  layer.setShadowPath(platform::Path::roundedRect(view->bounds(), layer.cornerRadius()));
}

}  // namespace melvo::layout_metrics
